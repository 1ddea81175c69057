// Printing one device line: vertical levels, sweeps of the print head,
// overstrike passes, printer codes and the paper advance.
#pragma once

#include <cstdint>

#include "driver/base.h"
#include "driver/driver.h"
#include "driver/limits.h"

// Device line.
extern unsigned char devbuf[DEVBUF_SIZE];
extern int16_t devpos;

// Print modes, live and as recorded at the end of the latest sweep.
extern int16_t ulmode, xmode, strikes;
extern int16_t ulmode_end, xmode_end, strikes_end;

// Rows and restrike buffer.
extern unsigned char xrow[ROW_SIZE], ulrow[ROW_SIZE];
extern int16_t xlast, ullast;
extern unsigned char rsbuf[DEVBUF_SIZE];
extern int16_t rslast;
extern int16_t passno, toprint;
extern bool firstsweep;

// Line-to-line and paper state.
extern int16_t LASTVL, LASTBOT;
extern int16_t PL, PLF, VLF;
extern int16_t FRSTEPS;
extern bool FRMODE;
extern pos_t FRCODE, WHCODE;

// Character classes.
enum CharClass {
    CLS_TRANSLATION = 2, CLS_PRINTABLE = 1, CLS_BLANK = 0, CLS_CONTROL = -1,
    CLS_LINE_END = -2, CLS_TAB = -3, CLS_OTHER = -4
};
// Inline: the device scans call it for every character of every line.
inline int char_class(int c)
{
    c &= 0xFF;
    if (c == TC.s[0]) return CLS_TRANSLATION;
    if (c == CF.s[0]) return CLS_CONTROL;
    if (c > 32) return CLS_PRINTABLE;
    if (c == 32) return CLS_BLANK;
    if (c == 0 || c == 10 || c == 13) return CLS_LINE_END;
    if (c == 9) return CLS_TAB;
    return CLS_OTHER;
}

void print_line();
void find_levels(const unsigned char* line, int16_t* top, int16_t* bottom);
int16_t count_printable(int16_t level, const unsigned char* line);
void print_level(int16_t level);
int take_restrikes();
void adopt_end_modes();
void reset_rows();

// Set by print_level while a level is in its rescue sweeps: printer codes
// are then sent where the head stands, without moving it to their column.
extern bool rescue_sweep;
void sweep(int16_t level);
void emit_code(pos_t p);
void emit_translation(int x);
void emit_pcode(int a);

void padv();
void to_fractional();
void to_whole();

// When set, emit_code calls it with 1 before and 0 after the bytes of the
// user code sequence at position code (the printer preview uses it).
extern void (*code_tap)(int begin, pos_t code);

void init_device();                        // step 4 of init_formatter
