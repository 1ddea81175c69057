// Translation and printer-code tables, code-sequence commands, the glossary.
#pragma once

#include <cstdint>

#include "base/limits.h"
#include "base/wrap.h"
#include "text/chars.h"

// The translation and printer-code tables, changed only by
// translate/handlers.cpp. Entry of character c is [table_slot(c)]; NULLPOS
// when not defined.
extern const pos_t (&trtab)[TABLE_CHARS];
extern const pos_t (&pctab)[TABLE_CHARS];

// The entry of character c in trtab or pctab, NULLPOS when it has none.
inline pos_t table_entry(const pos_t* table, int c)
{
    int slot = table_slot(c);
    return slot >= 0 ? table[slot] : NULLPOS;
}

// Whether a character beyond ASCII (an internal byte from 128 on) has a
// translation: it then prints its code sequence even where it stands
// without the translation character.
bool translates_high_chars();

// Whether a printer code is defined for the control letter c.
inline bool has_printer_code(int c)
{
    return table_entry(pctab, c) != NULLPOS;
}

// Reads a code sequence from the words of line on (and the lines after it,
// read into line) into the pool: returns '.' when it was ended properly.
// For tests: the tables, to set entries directly.
pos_t* trtab_for_tests();
pos_t* pctab_for_tests();

int GETCODE(char* line);
int16_t parse_in_base(int base, const char* word);
// The base named by the first character of a base word (B, O or Q, D, H,
// case ignored), or 0.
int code_base(int c);
int digit_value(int c);
// Reads a sequence for *entry; on failure gives its room back and prints
// message with the line as it then stands. Returns true when it was stored.
bool define_code(pos_t* entry, char* line, const char* message);

void handle_tr(char* line);   // .TR
void handle_pc(char* line);   // .PC

// The area as a run starts: no translation, no printer code.
void reset_translate();
