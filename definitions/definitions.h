// The definition pool TRTBL with its named lists: macros, strings, number
// registers and diversions, and their listings.
//
// Protocol: positions are byte offsets into TRTBL (NULLPOS is null) and every
// reference stored in the pool takes 2 bytes. Every byte written into the pool
// goes through pool_put, or, for a bounded copy of one line (copy_field,
// split_title), lands in the slack behind the pool and is checked with
// pool_check before anything else happens; either ends the run with
// "TRTBL overflow" when the pool's size (2000 bytes unless KELVO_POOL sets
// another) would be exceeded.
#pragma once

#include <cstdint>

#include "driver/base.h"
#include "driver/limits.h"

extern unsigned char TRTBL[TRTBL_MAX + TRTBL_SLACK];
// The pool's size in use: TRTBL_SIZE, or what KELVO_POOL sets (at most TRTBL_MAX).
extern int trtbl_size;
extern pos_t trtbl_free;
extern pos_t macro_list, string_list, register_list, diversion_list;
extern bool defining;

void pool_put(pos_t at, unsigned char b);
void pool_check(pos_t end);       // end: one past the last byte written
void pool_put_pos(pos_t at, pos_t v);
pos_t pool_get_pos(pos_t at);
void pool_put16(pos_t at, int16_t v);
int16_t pool_get16(pos_t at);
inline char* pool_str(pos_t at) { return reinterpret_cast<char*>(TRTBL + at); }

pos_t find_name(const char* name, pos_t list);
void copy_field(const char** src, char** dst, int delim);
void split_title(const char* line, char* dest, char** centre, char** right);
void begin_definition();
void end_definition();

// Macros.
void define_macro();                       // .DM
pos_t find_macro(const char* line);        // body position or NULLPOS
void expand_macro(pos_t body, const char* line);
void split_args(char* line, char* args[MACRO_ARGS]);
bool is_name_char(int c);

// Strings and number registers.
void define_string();                      // .DS
void set_register();                       // .RG
pos_t register_slot(const char* name);

// Diversions.
void divert();                             // .DI
int close_diversion(pos_t value);
void close_all_diversions();

// Listings (-I -M -R -D).
void list_strings();
void list_macros();
void list_registers();
void list_diversions();
void list_separator();

void init_pool();                          // step 6 of init_formatter
void program_reset_definitions();
