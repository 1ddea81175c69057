// The character sets of sources and output: seven bits, UTF-8 and the 8-bit code pages of iconv.
#pragma once

#include <cstdint>

#include "base/limits.h"

enum CodeKind {
    CODE_7BIT,   // each byte one character, its low seven bits
    CODE_UTF8,
    CODE_PAGE,   // an 8-bit code page whose low half is ASCII
};

// A character set: its kind, for a code page the character of each byte
// from 128 on (-1 for a byte the page leaves unmapped), and its name as
// it was given.
struct CodeSet {
    CodeKind kind;
    int32_t high[CODE_PAGE_HIGH];
    char name[CODESET_NAME_SIZE];
};

// Fills *set with the set that name names: "7bit" (only when seven_bit is
// allowed), "utf-8" or "utf8" in either case, or a code page that iconv
// knows, read in one byte per character with ASCII in its low half. False
// when name is none of them.
bool find_codeset(const char* name, bool seven_bit, CodeSet* set);

// The names of the sets that the messages, the manual and the completion
// offer, in their order and ending in a null pointer: 7bit, utf-8 and a few
// common code pages (iconv knows many more).
const char* const* codeset_names();

// The bytes of character cp in set, at most 4, into out; their count, 0
// when the set has no such character.
int encode_char(const CodeSet& set, int32_t cp, unsigned char out[4]);

// The UTF-8 bytes of cp (a character up to U+10FFFF) into out; their count.
int utf8_bytes(int32_t cp, unsigned char out[4]);
