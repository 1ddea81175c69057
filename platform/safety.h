// What a document may do to the files of its reader: the folders of a run, its mode, the diversions held in memory and the budgets.
//
// A run is in one of three modes. By default a diversion writes only inside
// the folders of the run (the current folder and the folders of the sources
// named on the command line, with what lies below them), judged on the
// resolved path; reads are free, but a .SO never reads a device or a pipe
// that is the run's own output. Unsafe: no folder holds. Safe: besides the
// folders for writing, no file is written but the output file (diversions
// are held in memory and read back from there), a .SO reads only regular
// files (and /dev/null) inside the folders, judged on the opened descriptor,
// and a prompt gets an empty answer. The budgets (time, bytes diverted,
// messages of one kind) hold in a safe run and in the runs of a program that
// runs documents on its own (set_unattended).
#pragma once

#include <sys/types.h>

enum RunMode { MODE_DEFAULT, MODE_UNSAFE, MODE_SAFE };

// The mode of the run; the driver sets it at the start of every run.
void set_run_mode(RunMode mode);
RunMode run_mode();

// Set by a program that runs documents on its own (kelvo-check, kelvo-view,
// the language server) around its runs, and kept until it clears it: a .SO
// reads regular files only and the budgets hold, in every mode but unsafe.
void set_unattended(bool on);
bool budgets_hold();

// The folders of the run: begin_run_folders empties the list and adds the
// current folder; add_source_folder adds the folder of a source named on
// the command line (as named, and of the file it resolves to).
void begin_run_folders();
void add_source_folder(const char* name);
// Whether path (resolved, absolute) lies in a folder of the run, or is /dev/null.
bool inside_run_folders(const char* path);

// Why the last open that the safety rules refused was refused.
enum Refusal { REFUSED_NONE, REFUSED_OUTSIDE, REFUSED_NOT_REGULAR, REFUSED_OWN_OUTPUT, REFUSED_HELD_FULL };
Refusal last_refusal();
void clear_refusal();

// Within the layer, for the opens: whether a file may be written under name
// (false with the refusal noted); the diversions held in memory in a safe
// run (a descriptor, -1, or OPEN_NOT_TAKEN when the name is none of them);
// whether the descriptor fd that a .SO opened may be read (fd is closed and
// the refusal noted when not); the open flags of such a read.
bool write_allowed(const char* name);
int held_open(const char* name, bool writing);
bool included_read_allowed(int fd);
int included_open_flags();
// Within the layer: drops every diversion held in memory (at the end of a run).
void release_held();

// The budgets of a run, as their settings give them (time in seconds,
// diversions in KiB, messages of one kind); start_budgets takes the start
// time. Past a budget the run stops with a message (exit status 1).
void set_time_budget(int seconds);
void set_diversion_budget(int kib);
void set_message_budget(int count);
void start_budgets();
// Within the core: called for every line read, every diverted line (its
// bytes) and every message (its format).
void check_time_budget();
void charge_diverted(long bytes);
void count_message(const char* fmt);
// Within the layer: the run has ended; its budgets and folders no longer hold.
void end_run_rules();
