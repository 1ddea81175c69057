// The dot commands and control pairs as hover, completion and kelvo-lsp(1) tell them.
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

// The man page kelvo-lsp(1) lists this table; a test holds the two together.
const std::vector<CommandInfo>& commands();
const std::vector<PairInfo>& control_pairs();

// The command of a command word (".sp", ".SPACE"), or null.
const CommandInfo* command_of(const std::string& word);
// The built-in function of the character after the control character, or null.
const PairInfo* pair_of(char c);

}   // namespace klsp
