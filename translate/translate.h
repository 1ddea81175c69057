// Translation and printer-code tables, code-sequence commands, the glossary.
#pragma once

#include <cstdint>

#include "driver/base.h"
#include "driver/limits.h"

// Entry of character c is [c - 32]; NULLPOS when not defined.
extern pos_t trtab[TABLE_CHARS];
extern pos_t pctab[TABLE_CHARS];

int GETCODE();
int16_t parse_in_base(int base, const char* word);
int digit_value(int c);

void handle_tr();   // .TR
void handle_pc();   // .PC
void OCODE();       // .OU
void handle_fr();   // .FR
void handle_wh();   // .WH

void print_glossary();  // -G

void init_tables();     // step 5 of init_formatter
