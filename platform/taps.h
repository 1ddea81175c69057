// Taps through which a program around the formatter (kelvo-check, kelvo-view)
// takes a run's messages, its end and its files, and the context they are
// handed. All off by default: kelvo's own run never sets them. Each is set
// through its function and kept by the file named beside it; no reset turns
// them off (the program that set one ends it).
#pragma once

// The state of the program that set the taps, handed to each tap of this
// header as its first argument and read by the taps of the other folders
// through tap_context, so that the program keeps no global of its own for
// them. Null by default. platform/run.cpp.
void set_tap_context(void* context);
void* tap_context();

// When set, msg hands each message to it instead of printing it: fmt is the
// format, text the formatted message (at most MSG_TEXT_SIZE - 1 bytes).
// platform/console.cpp.
using MessageTap = void (*)(void* context, const char* fmt, const char* text);
void set_message_tap(MessageTap tap);

// When set, plat_exit calls it with the exit status before the run ends.
// platform/run.cpp.
using ExitTap = void (*)(void* context, int status);
void set_exit_tap(ExitTap tap);

// When set, the file opens ask open first. It returns a descriptor open for
// reading or for writing (the stream takes it over), -1 when the name
// cannot be opened, or OPEN_NOT_TAKEN to leave the name to the file system.
// read_open, when set, is called with the name and the handle of each file
// opened for reading. platform/files.cpp.
constexpr int OPEN_NOT_TAKEN = -2;
using OpenTap = int (*)(void* context, const char* name, bool writing);
using ReadOpenTap = void (*)(void* context, const char* name, int handle);
void set_open_taps(OpenTap open, ReadOpenTap read_open);

// While on, standard input reads as empty without being read, and the page
// pause neither rings nor waits. platform/console.cpp.
void detach_input(bool on);

// While on, the page pause rings its bell and echoes its key on standard
// error, not on the console: for a program whose standard output is its own
// (kelvo-view's preview). platform/console.cpp.
void pause_on_stderr(bool on);
