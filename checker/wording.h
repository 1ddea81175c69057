// kelvo-check's own words for the formatter's messages that name one of its
// routines or tables (STRLN3, TRTBL, GETCODE, OCODE, FSTACK, padv).
#pragma once

#include <string>
#include <vector>

#include "checker/message_rules.h"

namespace kc {

// The part of a message between its first "<" and its last ">" (all of it without them).
std::string bracketed(const std::string& s);
// Of names (all in UTF-8), the one nearest to name (fewest characters to
// change, add or take away, a change of case counted as half), when it is
// near enough to be what the writer meant; empty otherwise.
std::string nearest_name(const std::string& name, const std::vector<std::string>& names);
// What stands after a full table's message: the setting that enlarges it.
std::string limit_hint(MessageLimit limit);

// The writer's words for the messages that name a routine or a table of
// the formatter, each the Words of its row (checker/message_rules.cpp).
std::string ill_formed_words(const std::string& text, Check* check);
std::string pool_full_words(const std::string& text, Check* check);
std::string pool_room_words(const std::string& text, Check* check);
std::string nested_words(const std::string& text, Check* check);
std::string code_too_long_words(const std::string& text, Check* check);
std::string bad_code_words(const std::string& text, Check* check);
std::string include_depth_words(const std::string& text, Check* check);
std::string paper_words(const std::string& text, Check* check);

}   // namespace kc
