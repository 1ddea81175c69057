// kelvo-check's own words for the formatter's messages that name one of its
// routines or tables (STRLN3, TRTBL, GETCODE, OCODE, FSTACK, padv).
#pragma once

#include <string>
#include <vector>

namespace kc {

struct Reworded {
    std::string check;     // the check that reports it
    std::string message;   // the sentence a writer reads
};

// The part of a message between its first "<" and its last ">" (all of it without them).
std::string bracketed(const std::string& s);
// The writer's words for the message of format fmt with text (one line);
// false when the message is not one of them.
bool reword(const char* fmt, const std::string& text, Reworded* out);
// Of names (all in UTF-8), the one nearest to name (fewest characters to
// change, add or take away, a change of case counted as half), when it is
// near enough to be what the writer meant; empty otherwise.
std::string nearest_name(const std::string& name, const std::vector<std::string>& names);
// What stands after a full table's message: the setting that enlarges it.
std::string limit_hint(const char* fmt);

}   // namespace kc
