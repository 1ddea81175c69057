// Formatter parameters with their stacks, the output sink and the run driver.
#pragma once

#include <cstdint>

#include "driver/base.h"
#include "driver/limits.h"

// A stacked parameter: slot 0 is the current value, slots 1..3 the earlier ones.
struct ParamStack {
    int16_t s[PARAM_SLOTS];
};

// Stacked parameters.
extern ParamStack line_spacing;  // .LS
extern ParamStack indent;        // .IN
extern ParamStack right_margin;  // .RM
extern ParamStack page_length;   // .PL
extern ParamStack M1, M2, M3, M4;  // .M1 .. .M4
extern ParamStack title_width;   // .OW
extern ParamStack TS;            // .TS tab size
extern ParamStack SC;            // .SC space character
extern ParamStack TC;            // .TC translation character
extern ParamStack CF;            // .CF control character
extern ParamStack ref_char;      // .IC reference character
extern ParamStack fill_mode;     // .FI / .NF (only the top is used)

// Plain parameters.
extern int16_t next_indent;   // .TI, also set by .IN
extern int16_t centre_count;  // .CE
extern int16_t space_count;   // .SP (starts at 0 with the program)
extern int16_t pause_flag;    // .ST, -S
extern int16_t ff_flag;       // .FF
extern int16_t justify_flag;  // .JU / .NJ
extern int16_t first_page;    // -O
extern int16_t last_page;     // -O

void set_param(int16_t* place, int16_t value, int sign, int16_t dflt, int16_t min, int16_t max);
void set_stacked_param(ParamStack* stack, int16_t value, int sign, int16_t fill, int16_t min, int16_t max);
void fill_stack(ParamStack* stack, int16_t value);
void init_formatter();

// Output sink.
extern bool dest_file, dest_console, dest_printer;
extern unsigned char last_sent;
// The output file's stream (-1 when none) and its name as given.
extern int outfile;
extern const char* outfile_name;
// When set, outch hands every byte it would send to this function instead
// of the destinations (the printer preview uses it).
extern void (*output_tap)(unsigned char byte);
void outch(int byte);
// Sends the n bytes at p as n calls of outch would; none of them may be a
// carriage return or a line feed.
void outch_run(const unsigned char* p, int n);
void close_output();

// Remembers that something failed (a file that could not be opened, a bad
// close), so that the normal end of the run has exit status 1.
void note_failure();

// Command line.
void scan_destinations(int* argc, char** argv);
void set_page_range(const char* text);

// One whole run over a command line; returns the exit status.
int kelvo_run(int argc, char** argv);
// Puts back every value that starts at zero with the program, so that
// kelvo_run can be called again in the same process.
void program_reset();
