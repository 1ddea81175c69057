// The lexer of source lines: words taken in place, the argument of a
// command, numbers, and the recognition of a command word.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/params.h"
#include "text/chars.h"

// Whether the last word that find_word took ends a sentence (1) or not (0).
int16_t word_ends_sentence();
int16_t& sentence_end_for_tests();
// Whether the word of k bytes at line, whose last character is last, ends
// a sentence (1) or not (0): the byte behind it is line[k].
int16_t ends_sentence(int last, const char* line, int k);

// next_word is the argument reader of the command handlers: each call
// removes the leading blanks, turns the line's tabs into blanks and
// overwrites the word it takes with blanks, so successive calls on the same
// line yield its words in order. Returns 1 when it took a word, else 0.
int16_t next_word(char* line, char* word);
// The word next_word would take from the line read on from *at, without
// changing the line; *at moves past the word. Returns the word's length,
// 0 when the line has no more words; *plain tells whether all of its
// characters are plain ones (mode 1).
int take_word(const char* line, int* at, char* word, bool* plain);
// take_word without the copy: the word is the len bytes of the line from
// *start on, len the result.
int find_word(const char* line, int* at, int* start, bool* plain);
// find_word for a line whose zero byte is followed by at least LINE_PAD
// bytes that may be read (their values do not matter).
int find_word_padded(const char* line, int* at, int* start, bool* plain);
// Removes the blanks and newlines at the end of s; returns its new length.
size_t trim_trailing(char* s);
void replace_char(char* s, int from, int to);
// Removes the blanks and newlines at the start of text.
void skip_blanks(char* text);

// Decimal digits at *p, read with 16-bit wrap-around; *p moves behind them.
int16_t read_digits(const char** p);
// A decimal number after blanks, with an optional sign; no digits read as 0.
int16_t parse_number(const char* text);
// The argument of a command line: the number behind the command word, or
// NO_ARG; *sign is the argument's first character.
int16_t get_arg(const char* text, int* sign);
// Whether the line's command word (behind its period) is name, in either case.
bool is_command(const char* line, const char* name);

// Writes n in decimal into buf, at most limit characters and a zero byte;
// returns the characters written.
int16_t format_number(int16_t n, char* buf, int16_t limit);

// The lexer as a run starts.
void reset_words();
