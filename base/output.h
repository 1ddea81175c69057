// The output sink: every byte of formatted output leaves through outch, to
// the destinations selected on the command line or to a tap.
#pragma once

#include "base/wrap.h"

// Destinations.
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

// While set, outch drops every byte: a page outside the selected range is
// being laid out. Page layout sets it at the top of every page.
void suppress_output(bool on);
bool output_suppressed();

// Remembers that something failed (a file that could not be opened, a bad
// close), so that the normal end of the run has exit status 1.
void note_failure();
bool run_failed();

// The sink with no destination, nothing sent, nothing failed.
void reset_output();
