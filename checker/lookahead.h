// Looking ahead in a source: does a closing command (.EM, .ED) still follow?
#pragma once

#include <string>

namespace kc {

// True when a line from line `from` on (1 on) of the text begins with a
// period and the two letters of command (in either case), as the line
// reader would read it: bytes folded to seven bits, long lines cut as kelvo
// cuts them.
bool command_follows(const std::string& text, long from, const char* command);
// The same over a descriptor read from its start with pread; only regular
// files and files in memory are read (at most LOOKAHEAD_MAX bytes), so a
// device or a pipe gives false.
bool command_follows_fd(int fd, long from, const char* command);

}   // namespace kc
