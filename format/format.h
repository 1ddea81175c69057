// Filling and justification, printable width and centring, page layout.
#pragma once

#include <cstdint>

#include "driver/driver.h"
#include "driver/limits.h"

// The partly filled output line.
struct PendingLine {
    char text[LINE_SIZE];
    int16_t bytes;   // characters stored
    int16_t width;   // printable width of the words placed
    int16_t words;   // words placed
    int16_t top;     // top extent: highest level reached, 0 or less
};
extern PendingLine pending;
extern int16_t sentence_end;
extern int16_t spread_direction;

// Filling.
void process_text_line(char* line);
void take_leading_blanks(char* line);
int16_t next_word(char* line, char* word);
// The word next_word would take from the line read on from *at, without
// changing the line; *at moves past the word. Returns the word's length,
// 0 when the line has no more words; *plain tells whether all of its
// characters are plain ones (mode 1).
int take_word(const char* line, int* at, char* word, bool* plain);
// take_word without the copy: the word is the len bytes of the line from
// *start on, len the result.
int find_word(const char* line, int* at, int* start, bool* plain);
void add_word(const char* word);
void spread_line(char* text, int16_t extra, int16_t words);
void break_line();
void justify_and_break();                  // .BJ
void trim_trailing(char* s);
void replace_char(char* s, int from, int to);

// Printable width: the result pairs of the last measurement in each mode.
extern int16_t word_top, word_bottom;      // mode 1
extern int16_t line_top, line_bottom;      // mode 0
int16_t STRLN3(const char* s, int mode, int16_t number);
// The plain characters of a measurement, those that STRLN3 counts as one
// column and nothing more: all but the zero byte, "#", TC and CF and, in
// mode 1, the blank and the control codes. PlainChars holds the test's
// values, taken once for a whole string.
struct PlainChars {
    int low, tc, cf;
};
inline PlainChars plain_chars(int mode)
{
    return {mode == 1 ? 32 : 0, TC.s[0] & 0xFF, CF.s[0] & 0xFF};
}
inline bool is_plain(const PlainChars& pc, int c)
{
    return c > pc.low && c != '#' && c != pc.tc && c != pc.cf;
}
// STRLN3 of a string of len plain characters: as wide as long, on level 0.
inline int16_t plain_width(int len, int mode)
{
    if (mode == 1)
        word_top = word_bottom = 0;
    else
        line_top = line_bottom = 0;
    return w16(len);
}
void center_line(const char* line);

// Page state.
extern int16_t VL;
extern int16_t current_page, next_page;
extern int16_t text_bottom;
extern int16_t page_suppressed;
// Saved copy of the print modes, swapped in for titles.
extern int16_t saved_ulmode, saved_xmode, saved_strikes;

// A title: left, centre and right parts in one buffer.
struct Title {
    char buf[TITLE_SIZE];
    char* centre;
    char* right;
};
extern Title even_header, odd_header, even_footer, odd_footer;

void put_line(const char* line);
void emit_line(const char* line);
void space_lines(int16_t n);
void need_lines(int16_t n);
void page_top();
void page_bottom();
void put_title(const char* left, const char* centre, const char* right, int16_t number);
void put_title_part(const char* part, int16_t number);
void put_page_number(int16_t number);
int16_t format_number(int16_t n, char* buf, int16_t limit);
void put_device_char(int ch);
void put_device_text(const char* s);
void put_blanks(int16_t n);
void swap_print_attributes();
void set_title(Title* t, const char* line); // split_title of a command line into t

void init_page_state();                    // step 2 of init_formatter
void init_filler();                        // step 3 of init_formatter
// Puts back the values that start at zero with the program (the saved print
// modes and the result pairs of STRLN3).
void program_reset_format();
