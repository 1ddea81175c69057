// Taps through which a program around the formatter (kelvo-check) takes a
// run's messages, its end and its files. All off by default: kelvo's own run
// never sets them.
#pragma once

// When set, msg hands each message to it instead of printing it: fmt is the
// format, text the formatted message (at most MSG_TEXT_SIZE - 1 bytes).
extern void (*message_tap)(const char* fmt, const char* text);

// When set, plat_exit calls it with the exit status before the run ends.
extern void (*exit_tap)(int status);

// When set, the file opens ask it first. It returns a descriptor open for
// reading or for writing (the stream takes it over), -1 when the name
// cannot be opened, or OPEN_NOT_TAKEN to leave the name to the file system.
constexpr int OPEN_NOT_TAKEN = -2;
extern int (*open_tap)(const char* name, bool writing);
// When set, called with the name and the handle of each file opened for reading.
extern void (*read_open_tap)(const char* name, int handle);

// When set, standard input reads as empty without being read, and the page
// pause neither rings nor waits.
extern bool input_detached;
