// The run driver: the command line, the reset of every area and one whole run.
#pragma once

// Command line.
void scan_destinations(int* argc, char** argv);
void set_page_range(const char* text);

// One whole run over a command line; returns the exit status.
int kelvo_run(int argc, char** argv);
// Puts every area back to the state a run starts with, ground to roof; the
// one place that does so. kelvo_run calls it first, so that it can be called
// again in the same process.
void reset_formatter();
