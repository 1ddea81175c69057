// The national character sets of the printer and the accent marks that
// compose with letters (the rest of the tables is declared in model.h).
#pragma once

#include <string>

namespace kv {

constexpr int NATIONAL_SETS = 14;    // USA to Korea, numbered 0 to 13
constexpr int NATIONAL_PLACES = 12;  // # $ @ [ \ ] ^ ` { | } ~

// What byte ch prints as in national set number set (0: the American set).
char32_t national(int set, unsigned char ch);
// A character that composes with a letter struck under it.
bool is_accent_mark(char32_t ch);
// The combining character that shows the accent mark ch over a letter, 0
// for a character that is no accent mark.
char32_t combining_mark(char32_t ch);

}  // namespace kv
