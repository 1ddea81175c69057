// The state of the device line, kept for the files of device/ alone (and
// their tests): the line itself, the print modes, the rows and the passes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/limits.h"

struct StretchScan;   // text/scan.h

struct DeviceLine {
    unsigned char devbuf[DEVBUF_SIZE];
    int16_t devpos;
    // Print modes, live, as recorded at the end of the latest sweep, and the
    // copy that titles swap in.
    int16_t ulmode, xmode, strikes;
    int16_t ulmode_end, xmode_end, strikes_end;
    int16_t saved_ulmode, saved_xmode, saved_strikes;
    // Strike-through and underline rows, restrike buffer, passes.
    unsigned char xrow[ROW_SIZE], ulrow[ROW_SIZE];
    int16_t xlast, ullast;
    unsigned char rsbuf[DEVBUF_SIZE];
    int16_t rslast;
    int16_t passno, toprint;
    bool firstsweep;
    // Set by print_level while a level is in its rescue sweeps: printer codes
    // are then sent where the head stands, without moving it to their column.
    bool rescue_sweep;
};
extern DeviceLine dev;

// Within the area: the steps of printing one line.
void find_levels(const unsigned char* line, int16_t* top, int16_t* bottom);
int16_t count_printable(int16_t level, const unsigned char* line);
void print_level(int16_t level);
int take_restrikes();
// The modes as they stand become those that the line leaves (sweep and
// sweep_simple call it as they end); adopt_end_modes makes those live.
void keep_end_modes();
void adopt_end_modes();
void reset_rows();
void sweep(int16_t level);
// Whether the device line is simple: only blanks and characters above 32,
// no TC or CF (neither of them the zero byte), no underline or
// strike-through mode and a strike count of at most 1. Its one level is
// printed as print_level would print it, in the one sweep of sweep_simple:
// all of the line up to its last printable character and the carriage
// return in one run, or nothing (false) when it has no printable character.
// The characters printed stay in the line (no later sweep reads them),
// which print_line then empties.
bool simple_line();
bool sweep_simple();
// The characters from line[i] on up to the first byte below 32, TC or CF,
// and in *printable those above 32. The device line itself is read 16 bytes
// at a time (never past its buffer), with scan, any other line byte by byte.
int stretch_length(const StretchScan& scan, const unsigned char* line, size_t i, int* printable);
// From keep_stretches on, stretch_length keeps the stretches of the device
// line it finds, and the next sweep takes them where it meets them; that
// sweep or forget_stretches drops them. Nothing may change the line between.
void keep_stretches();
void forget_stretches();
void reset_paper();
// The paper has moved one fractional step (the feed between two levels).
void paper_step_taken();
// The line at vl has been printed down to level bottom.
void paper_line_printed(int16_t vl, int16_t bottom);
