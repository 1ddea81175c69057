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

#include "base/limits.h"
#include "base/params.h"
#include "base/wrap.h"

extern unsigned char TRTBL[TRTBL_MAX + TRTBL_SLACK];
// The pool's size in use: TRTBL_SIZE, or what KELVO_POOL sets (at most
// TRTBL_MAX); changed through set_pool_size.
extern const int& trtbl_size;
// The first free byte of the pool; changed through pool_set_free.
extern const pos_t& trtbl_free;
// The heads of the four named lists, and whether a definition is being
// written; changed only by definitions/pool.cpp.
extern const pos_t& macro_list;
extern const pos_t& string_list;
extern const pos_t& register_list;
extern const pos_t& diversion_list;
extern const bool& defining;
enum ListKind { MACRO_LIST, STRING_LIST, REGISTER_LIST, DIVERSION_LIST, LIST_KINDS };
// The entry at entry, which links to the old head, becomes the list's head.
void set_list_head(ListKind list, pos_t entry);
// Counts every change of the macro list (a new head, a reset), so that a
// program around the core may keep what it found in the list until the
// count moves; it never stands still across a change.
unsigned macro_list_changes();
// The pool holds size bytes from now on (TRTBL_SIZE to TRTBL_MAX); the
// driver sets it from KELVO_POOL, reset_definitions back to TRTBL_SIZE.
void set_pool_size(int size);

void pool_set_free(pos_t at);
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
void define_macro(char* line);             // .DM; reads its body into line
pos_t find_macro(const char* line);        // body position or NULLPOS
void expand_macro(pos_t body, const char* line);
void split_args(char* line, char* args[MACRO_ARGS]);

// Strings and number registers.
void define_string(char* line);            // .DS
// .RG: sets the named register and returns true; for the name "#" returns
// false with the value and sign for the page number.
bool set_register(char* line, int16_t* value, int* sign);
pos_t register_slot(const char* name);
// The word at s, up to a blank, tab, newline or the end, copied into word
// (at most LINE_SIZE - 1 characters of it).
void take_name(const char* s, char word[LINE_SIZE]);

// Diversions.
void divert(char* line);                   // .DI; reads the lines into line
int close_diversion(pos_t value);
void close_all_diversions();

// Listings (-I -M -R -D).
void list_strings();
void list_macros();
void list_registers();
void list_diversions();
void list_separator();

// The area as a run starts: an empty pool, every diversion slot free.
void reset_definitions();
void reset_diversion_slots();              // within the area
