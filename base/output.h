// The output sink: every byte of formatted output leaves through outch, to
// the destinations selected on the command line or to a tap.
#pragma once

#include <cstdint>

#include "base/wrap.h"

// The destinations selected, changed only by base/output.cpp: the output
// file (its stream, -1 when none, and its name as given), the console and
// the printer. With none selected, the output goes to the console.
struct Destinations {
    bool file, console, printer;
    int outfile;
    const char* outfile_name;
};
extern const Destinations& destinations;
void select_console();
void select_printer_destination();     // the printer has been opened
void select_output_file(const char* name, int stream);
void clear_destinations();
// Whether name (resolved for writing) is the file that the output file
// destination, or the printer destination, writes.
bool output_file_is(const char* name);
bool printer_file_is(const char* name);

// When set, outch hands every byte it would send to tap instead of the
// destinations (the printer preview and the tests use it); nullptr ends it.
void set_output_tap(void (*tap)(unsigned char byte));
// When set beside the byte tap, outch_run hands each run it would send to
// tap whole, in place of a call of the byte tap for each of its bytes (a
// run holds no carriage return or line feed); nullptr ends it.
void set_output_run_tap(void (*tap)(const unsigned char* bytes, int n));
// While set, the output is dropped where it enters the sink, before a
// destination or a tap is asked; only a byte sent as the stand-in still
// takes its way, for its message. Like a tap, no reset clears it. A program
// that keeps none of the output (kelvo-check) sets it beside its byte tap.
void set_output_dropped(bool on);
// The last byte sent (0 before the first; not kept while dropped).
unsigned char last_byte_sent();
void outch(int byte);
// A byte of a code sequence (.TR, .PC, .OU, .FR, .WH): sent as it was
// defined, never mapped.
void outch_code(int byte);
// From now on outch sends the internal byte b (128 to 255) as the n bytes
// given (at most 4): the character cp in the charset named charset. With n
// 0 the charset has no such character: it is sent as "?", and the first
// time also named in a message (by its number alone unless shown: a
// control is not written into a message). A byte never given is sent as it
// stands. Set by the character layer when it gives a byte to a character.
void set_byte_output(int b, const unsigned char* bytes, int n, int32_t cp, const char* charset,
                     bool shown = true);
// Sends the n bytes at p as n calls of outch would; none of them may be a
// carriage return or a line feed.
void outch_run(const unsigned char* p, int n);
// outch_run of the n bytes at p, then a carriage return as outch(13) sends it.
void outch_run_cr(const unsigned char* p, int n);
// n blanks, as n calls of outch(' ') would send them.
void outch_blanks(int n);
// n line ends, each a carriage return and a line feed as outch sends them.
void outch_line_feeds(int n);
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
