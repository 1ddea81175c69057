// The dot commands as hover, completion and kelvo-lsp(1) tell them.
#pragma once

#include <string>
#include <vector>

#include "commands/commands.h"

namespace klsp {

struct CommandInfo {
    int id;                  // the command (enum Command), or CMD_NONE for the comment ".."
    const char* name;        // the two letters as the command table has them, or ".."
    const char* arguments;   // as the man page writes them, "" for none
    std::string summary;     // one line; a parameter's numbers are those of its rule,
                             // the bounds of .FR and .RG those of base/limits.h
};

// Every command, in the order of enum Command, and the comment ".." last.
// The man page kelvo-lsp(1) lists them; a test holds the two together.
const std::vector<CommandInfo>& commands();

// The command of a command word (".sp", ".SPACE"), found as the formatter
// finds it, or null.
const CommandInfo* command_of(const std::string& word);

}   // namespace klsp
