// The state of the line being filled, kept for the files of format/ alone
// (and their tests): the pending line and the extents of the last measures.
#pragma once

#include <cstdint>

#include "base/limits.h"
#include "base/wrap.h"
#include "text/chars.h"

// The partly filled output line.
struct PendingLine {
    char text[LINE_SIZE];
    int16_t bytes;   // characters stored
    int16_t width;   // printable width of the words placed
    int16_t words;   // words placed
    int16_t top;     // top extent: highest level reached, 0 or less
    int16_t blank_at[LINE_SIZE];   // the places of the blanks stored, from the left
    int16_t blanks;                // blanks stored
};
extern PendingLine pending;
// The way the next justified line spreads its blanks (it alternates).
extern int16_t spread_direction;

// The result pairs of the last measurement in each mode.
extern int16_t word_top, word_bottom;      // mode 1
extern int16_t line_top, line_bottom;      // mode 0

// STRLN3 of a string of len plain characters: as wide as long, on level 0.
inline int16_t plain_width(int len, int mode)
{
    if (mode == 1)
        word_top = word_bottom = 0;
    else
        line_top = line_bottom = 0;
    return w16(plain_columns(len));
}

// Within the area: the parts of reset_format.
void reset_filler();
void reset_titles();
