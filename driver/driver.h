// The run driver: the command line, the reset of every area and one whole run.
#pragma once

// Command line.
// Whether c, the first character of an argument, makes it the destinations:
// + the console, ) the printer, & a file. The run reads no argument after
// it; kelvo-check and kelvo-view use the same test.
bool is_destination_mark(int c);
void scan_destinations(int* argc, char** argv);
void set_page_range(const char* text);

// One whole run over a command line; returns the exit status.
int kelvo_run(int argc, char** argv);
// Puts every area back to the state a run starts with, ground to roof; the
// one place that does so. kelvo_run calls it first, so that it can be called
// again in the same process.
void reset_formatter();
