// What the language server says about the input language's own words: the
// dot commands and the built-in control pairs. The man page kelvo-lsp(1)
// shows the same table; a test holds the two together.
#pragma once

#include <string>
#include <vector>

namespace klsp {

struct CommandInfo {
    const char* name;        // the two letters, upper case, or ".." for the comment
    const char* arguments;   // as the man page writes them, "" for none
    const char* summary;     // one line
};

struct PairInfo {
    const char* letters;   // the characters after the control character
    const char* summary;
};

const std::vector<CommandInfo>& commands();
const std::vector<PairInfo>& control_pairs();

// The command of a command word (".sp", ".SPACE"), or null.
const CommandInfo* command_of(const std::string& word);
// The built-in function of the character after the control character, or null.
const PairInfo* pair_of(char c);

}   // namespace klsp
