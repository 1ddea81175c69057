// Filling and justification, printable width and centring, page layout,
// titles and the glossary.
#pragma once

#include <cstdint>

#include "base/limits.h"
#include "base/params.h"

// Filling.
void process_text_line(char* line);
void take_leading_blanks(char* line);
void add_word(const char* word);
void spread_line(char* text, int16_t extra, int16_t words);
void break_line();
void justify_and_break();                  // .BJ
// Whether a partly filled line waits for more words.
bool line_pending();

// Printable width of a string (mode 1: a word, mode 0: a line or a title
// part, with "#" as wide as number).
int16_t STRLN3(const char* s, int mode, int16_t number);
// The width STRLN3(s, 1, 1) finds for a word, without its message and
// without keeping the word's extents: changes nothing (kelvo-check's taps).
int16_t word_width(const char* s);
// The same for a line or a title part (STRLN3(s, 0, number)).
int16_t line_width(const char* s, int16_t number);
void center_line(const char* line);

// Page state, changed only by format/page.cpp: the line of the page that the
// next line goes to (VL, -1 before the first page), the number of the page
// being filled and of the next, and the first line below the text area.
struct PageState {
    int16_t VL;
    int16_t current_page, next_page;
    int16_t text_bottom;
};
extern const PageState& page;
PageState& page_for_tests();

void put_line(const char* line);
void emit_line(const char* line);
void space_lines(int16_t n);
void need_lines(int16_t n);
void page_top();
void page_bottom();
// At or past the foot of the text area, between two pages.
bool between_pages();
void recompute_text_bottom();
// .PL has set a new page length; between pages the next page starts at it,
// so its lines go onto a fresh sheet.
void page_length_changed(bool between);
void break_page(int16_t value, int sign);          // .BP
void set_next_page(int16_t value, int sign);       // .RG #

// Titles: left, centre and right parts in one buffer.
enum TitleKind { EVEN_HEADER, ODD_HEADER, EVEN_FOOTER, ODD_FOOTER, TITLE_KINDS };
struct Title {
    char buf[TITLE_SIZE];
    char* centre;
    char* right;
};
const Title& title_of(TitleKind kind);
void set_title(TitleKind kind, const char* line); // split_title of a command line
void put_title(const char* left, const char* centre, const char* right, int16_t number);
void put_title_part(const char* part, int16_t number);
void put_page_number(int16_t number);

void print_glossary();  // -G

// The area as a run starts: nothing pending, no page begun, empty titles.
void reset_format();
