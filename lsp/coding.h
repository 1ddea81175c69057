// The encoding a run reads each file in, and the editor's Unicode text as the bytes of that encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "text/codeset.h"

namespace klsp {

// The run's encoding: the setting (kelvo.encoding), else KELVO_ENCODING,
// else 7bit. A name that kelvo does not know keeps the run from starting
// (the run says so); it counts as 7bit here.
CodeSet run_codeset(const std::string& setting);

// The encoding a run reads a file in whose text (its bytes, or the editor's
// UTF-8) is given, as the formatter decides it: the byte-order mark, else a
// declaration on one of the first two lines, else the run's.
CodeSet file_codeset(const std::string& text, const CodeSet& run);

// Whether a run counts a file read in set by characters (else by bytes).
inline bool counts_characters(const CodeSet& set)
{
    return set.kind != CODE_7BIT;
}

// A character of the editor's text that the code page lacks: where it
// first stands (line and byte of the line, 0 on), its bytes there, how
// often it stands in the text, and the page's name.
struct Lacking {
    int32_t cp = 0;
    int line = 0;
    size_t column = 0;
    size_t bytes = 0;
    int count = 0;
    std::string encoding;
};

// What a run reads for the editor's text of a document.
struct RunText {
    std::string bytes;
    std::vector<Lacking> lacking;   // in the order first met
};

// The editor's text (UTF-8) as the run reads it in set: in a code page its
// bytes there, with "?" for a character the page lacks; else the text itself.
RunText text_for_run(const std::string& text, const CodeSet& set);

// A file's bytes, read in set, as UTF-8: a code page's bytes as their
// characters (U+FFFD for a byte the page leaves unmapped); else the bytes.
std::string text_from_bytes(const std::string& bytes, const CodeSet& set);

}   // namespace klsp
