// Files held in memory only, with no name in any folder: for the programs
// that run the formatter and must write nothing on disk.
#pragma once

// A new, empty file open for reading and writing at its start; the name is
// only a label for the system's view of it. -1 (with errno) on failure.
int memory_file_create(const char* name);

// A second descriptor on the same file, open for reading from its start
// with a position of its own; it reads what is written through the first
// one later too. -1 (with errno) on failure.
int memory_file_reopen(int fd);
