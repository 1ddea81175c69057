// The run's character sets: the one sources are read in (unless a file declares its own) and the one output is sent in.
#pragma once

#include "text/codeset.h"

// The run's encoding (7bit unless --encoding or KELVO_ENCODING says
// otherwise) and charset (utf-8 unless --charset or KELVO_CHARSET says
// otherwise); changed only by text/encoding.cpp.
extern const CodeSet& run_encoding;
extern const CodeSet& run_charset;
void set_run_encoding(const CodeSet& set);
void set_run_charset(const CodeSet& set);

// The area as a run starts: 7bit in, utf-8 out, no slot given, no source
// being decoded.
void reset_text();
