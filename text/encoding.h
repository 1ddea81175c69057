// The run's character sets: the one sources are read in (unless a file says its own), the output's.
#pragma once

#include "text/codeset.h"

// The run's encoding (7bit unless --encoding or KELVO_ENCODING says
// otherwise) and charset (utf-8 unless --charset or KELVO_CHARSET says
// otherwise); changed only by text/encoding.cpp.
extern const CodeSet& run_encoding;
extern const CodeSet& run_charset;
void set_run_encoding(const CodeSet& set);
void set_run_charset(const CodeSet& set);

// The set utf-8.
const CodeSet& utf8_codeset();

// The files that this run has written characters beyond ASCII to, in
// UTF-8 (diversions): read back through .SO, they are read as UTF-8
// whatever the run's encoding. note_written_in_utf8 is told each one's
// name (as the file system has it) once it is closed.
void note_written_in_utf8(const char* name);
bool written_in_utf8(const char* name);

// 7bit in, utf-8 out, no slot given, no source being decoded (a part of
// reset_text).
void reset_encodings();
