// Character source with push-back, the line reader and the source-file stack.
#pragma once

#include <cstdint>

#include "base/limits.h"
#include "base/wrap.h"

// Character source.
// Entries waiting in the push-back buffer, the slots of the buffer in use
// (PUSHBACK_SLOTS, or what KELVO_PUSHBACK sets, at most PUSHBACK_MAX), and
// the prompt letter while typed lines are read (0 when none); changed only
// by input/chars.cpp.
extern const int16_t& pushback_count;
extern const int& pushback_slots;
extern const unsigned char& keyboard_letter;
// Empties the push-back buffer, the end-of-input mark included.
void clear_pushback();
// The push-back buffer has slots slots from now on (PUSHBACK_SLOTS to
// PUSHBACK_MAX); the driver sets it from KELVO_PUSHBACK, reset_input back
// to PUSHBACK_SLOTS.
void set_pushback_slots(int slots);
void set_keyboard_letter(unsigned char letter);
int next_char(int stream);
// The characters that the next calls of next_char would return, taken at
// once while they come straight from the file and are plain: stores at
// most max of them into buf and returns their count. It stops behind a
// newline, and before the character stop, a carriage return, the end of
// the file's buffer and anything that next_char must treat itself; it
// takes nothing while push-back or typed input is pending.
int next_plain_chars(int stream, char* buf, int max, int stop);
void push_back(int c);
void push_back_string(const char* s);
// Pushes back the n bytes at s, so that they are read in their order.
void push_back_bytes(const char* s, int n);
// The pushed-back characters on top of the buffer, at most max, into buf: up
// to the first carriage return, stop or the end of input's mark (left there),
// or up to and with a line feed. Returns how many it took.
int next_pushed_chars(char* buf, int max, int stop);
int keyboard_char();
// Takes away the end-of-input mark that an ended input left at the bottom
// of the push-back buffer (used when an included file is opened).
void drop_end_mark();

// Counts one expansion (a macro call or an expanded reference) and ends the
// run with "Endless expansion" when too many come without fresh input.
void count_expansion(const char* name);

// Empties the keyboard line (its read position at its start).
void clear_keyboard_line();
// Puts the expansion count back to 0.
void clear_expansion_count();
// Whether a character of a file read since the last clear_lost_char found
// no slot and was read as "?"; get_line clears it before each line.
bool lost_char_read();
void clear_lost_char();

// Line reader: fills buf (LINE_SIZE bytes); returns buf, or nullptr at the end.
char* get_line(char* buf, int stream);

// Source-file stack.
// The current input stream (-1 when none) and the files waiting below it;
// changed only by input/files.cpp.
extern const int& infile;
extern const int16_t& fstack_depth;
void set_infile(int stream);
int16_t& fstack_depth_for_tests();
// Opens the source file name (its characters beyond ASCII as UTF-8) for
// reading, with its decoder; -1 when it cannot be opened. A name from the
// command line is used as given. close_source closes it again.
int open_source(const char* name);
int open_source_as_given(const char* name);
void close_source(int h);
void source_file(char* line);  // .SO
void pop_file();
// When reading the source stream h (named name) met a read error: says so,
// naming the file and the error, and makes the run end with status 1. A
// name from the command line (outside) is shown as it stands.
void report_read_error(int h, const char* name, bool outside = false);

// The area as a run starts: no push-back, no typed line, no waiting file.
void reset_input();
