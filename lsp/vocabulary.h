// The dot commands as hover, completion and kelvo-lsp(1) tell them.
#pragma once

#include <string>
#include <vector>

namespace klsp {

struct CommandInfo {
    const char* name;        // the two letters, upper case, or ".." for the comment
    const char* arguments;   // as the man page writes them, "" for none
    const char* summary;     // one line
};

// The man page kelvo-lsp(1) lists this table; a test holds the two together.
const std::vector<CommandInfo>& commands();

// The command of a command word (".sp", ".SPACE"), or null.
const CommandInfo* command_of(const std::string& word);

}   // namespace klsp
