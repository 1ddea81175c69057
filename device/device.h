// Printing one device line: vertical levels, sweeps of the print head,
// overstrike passes, printer codes and the paper advance.
#pragma once

#include <cstdint>

#include "base/limits.h"
#include "base/params.h"
#include "base/wrap.h"
#include "text/chars.h"

// The device line: page layout appends the characters of one line (the
// space character made a blank, a newline a zero byte), then prints it.
void put_device_char(int ch);
// Before the device line is printed: a character beyond ASCII that has a
// translation becomes a translation pair where it stands without the
// translation character (the glossary turns this off while it lists).
void translate_plain_chars();
void plain_translations(bool on);
void put_device_text(const char* s);
void put_blanks(int16_t n);           // put_device_char(' ') n times
void end_device_text();               // a zero byte behind the last character
// Prints the device line as the line at vl of the page, then empties it.
void print_line(int16_t vl);

// Print modes: plain (no underline, no strike-through, one strike), and the
// exchange with the saved copy that titles print with.
void reset_print_modes();
void swap_print_attributes();

// Paper state, changed only by device/paper.cpp: where the paper stands
// (PL whole lines and PLF steps from the top of the sheet), the fractional
// part of the position wanted (VLF), where the last line lay (LASTVL, -1 at
// the top of a sheet) and how far down it reached (LASTBOT), and the
// fractional line feed (FRSTEPS steps to the line, sent with the codes at
// FRCODE and WHCODE, FRMODE while it is on).
struct PaperState {
    int16_t PL, PLF, VLF;
    int16_t LASTVL, LASTBOT;
    int16_t FRSTEPS;
    bool FRMODE;
    pos_t FRCODE, WHCODE;
};
extern const PaperState& paper;
PaperState& paper_for_tests();

// Moves the paper to line vl and step vlf of the page.
void padv(int16_t vl, int16_t vlf);
void to_fractional();
void to_whole();
// A new sheet is at the head: nothing printed on it; paper_new_sheet also
// forgets how low the last line reached.
void paper_top_of_sheet();
void paper_new_sheet();
void paper_clear_fraction();
void set_fractional_code(int16_t steps, pos_t code);
void set_whole_code(pos_t code);

// The built-in control pairs: the letter behind the control character and
// what it does. The one table of them: the printer's sweep, the width
// measure and kelvo-check all read it.
enum PairFunction {
    PAIR_BACK,                                   // back one column
    PAIR_RAISE, PAIR_LOWER,                      // half a line up, down
    PAIR_UNDERLINE_ON, PAIR_UNDERLINE_OFF,
    PAIR_STRIKE_ON, PAIR_STRIKE_OFF,             // strike-through
    PAIR_TRIPLE_ON, PAIR_TRIPLE_OFF,             // three strikes (bold)
    PAIR_DOUBLE_ON, PAIR_DOUBLE_OFF,             // two strikes
    PAIR_SAVE, PAIR_RESTORE,                     // keep the column in a slot, go back to it
};
struct PairRule {
    char letter;
    PairFunction function;
    int slot;           // the column slot of PAIR_SAVE and PAIR_RESTORE (0 to 2)
    const char* what;   // what it does, in a few words
};
extern const PairRule control_pairs[];
extern const int control_pair_count;
// The built-in pair of the letter, or null.
const PairRule* control_pair(int letter);

// Code sequences of the pool sent to the printer.
void emit_code(pos_t p);
void emit_translation(int x);
void emit_pcode(int a);
// When set, emit_code calls tap with 1 before and 0 after the bytes of the
// user code sequence at position code (the printer preview uses it).
void set_code_tap(void (*tap)(int begin, pos_t code));

// The commands that send a sequence or set the line-feed codes: .OU, .FR, .WH.
void handle_ou(char* line);
void handle_fr(char* line);
void handle_wh(char* line);

// The area as a run starts: an empty line, plain modes, the paper at the
// top of a sheet with whole line feeds.
void reset_device();
