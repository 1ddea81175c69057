// Positions in a document: the client's lines and code units, and byte offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace klsp {

// How a position's character counts: UTF-16 code units (the protocol's
// default) or bytes of UTF-8. A byte that is no part of a well-formed UTF-8
// sequence counts as one unit in both.
enum class Encoding { Utf16, Utf8 };

struct Position {
    int line = 0;
    int character = 0;
};

// The byte offset of a position; a character past the end of its line
// stands at the line's end, a line past the last at the end of the text.
size_t offset_at(const std::string& text, Position p, Encoding e);

// The position of a byte offset (one inside a character counts from its start).
Position position_at(const std::string& text, size_t offset, Encoding e);

// The code units of the bytes of a line before byte `column` (a character
// that the column cuts counts from its start).
int units_in(const std::string& row, size_t column, Encoding e);

// The length of the well-formed UTF-8 sequence at text[at], or 1 when none is there.
size_t sequence_length(const std::string& text, size_t at);

// The character at text[at] (U+FFFD for a byte that begins none), its length into *length.
int32_t code_point_at(const std::string& text, size_t at, size_t* length);

// The byte of a line (UTF-8, without its line end) at which a run's place
// stands when `columns` columns of the run come before it: a run that reads
// the file at seven bits counts a column a byte, one that reads characters
// (`chars`) a column a character as its decoder makes them, a letter and
// the marks behind it composed and a zero character dropped. The line's end
// at most.
size_t run_column_offset(const std::string& row, size_t columns, bool chars);

// Where line `line` (0 on) begins and ends (before its line end), in bytes.
size_t line_start(const std::string& text, int line);
size_t line_end(const std::string& text, size_t start);

}   // namespace klsp
