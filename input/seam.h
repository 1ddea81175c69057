// The seam: the few calls that the reading side makes up into the areas
// above it. They are declared here, in the reader's folder, and defined in
// the area named beside each; no other call goes from a lower folder to a
// higher one. The other direction is the usual one: the definers read their
// bodies with get_line and push their expansions back with push_back.
#pragma once

#include <cstdint>

// The number that "#" stands for in a line (format/page.cpp).
int16_t page_number_now();

// Pushes back the value of the reference named name: a register in
// decimal, a string's text, or, for a name that is neither, the answer to
// a prompt, which defines it as a string. name (NAME_BUF_SIZE bytes) may be
// overwritten (definitions/values.cpp).
void push_named_value(char* name);

// Closes the diversion of that name when it is open, before the file is
// read as a source (definitions/diversions.cpp).
void close_diversion_named(const char* name);
