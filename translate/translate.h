// Translation and printer-code tables, code-sequence commands, the glossary.
#pragma once

#include <cstdint>

#include "base/limits.h"
#include "base/wrap.h"

// The translation and printer-code tables, changed only by
// translate/handlers.cpp. Entry of character c is [c - 32]; NULLPOS when
// not defined.
extern const pos_t (&trtab)[TABLE_CHARS];
extern const pos_t (&pctab)[TABLE_CHARS];

// Reads a code sequence from the words of line on (and the lines after it,
// read into line) into the pool: returns '.' when it was ended properly.
// For tests: the tables, to set entries directly.
pos_t* trtab_for_tests();
pos_t* pctab_for_tests();

int GETCODE(char* line);
int16_t parse_in_base(int base, const char* word);
int digit_value(int c);
// Reads a sequence for *entry; on failure gives its room back and prints
// message with the line as it then stands. Returns true when it was stored.
bool define_code(pos_t* entry, char* line, const char* message);

void handle_tr(char* line);   // .TR
void handle_pc(char* line);   // .PC

// The area as a run starts: no translation, no printer code.
void reset_translate();
