// Filling and justification, printable width and centring, page layout.
#pragma once

#include <cstdint>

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
void put_blanks(int16_t n);
void swap_print_attributes();
void set_title(Title* t, const char* line); // split_title of a command line into t

void init_page_state();                    // step 2 of init_formatter
void init_filler();                        // step 3 of init_formatter
// Puts back the values that start at zero with the program (the saved print
// modes and the result pairs of STRLN3).
void program_reset_format();
