// kelvo-check's checks of how the sources are read: malformed and 7-bit bytes, the characters.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "checker/check.h"
#include "text/decode.h"

namespace kc {

struct Checker;

// Adds a diagnostic of one of the checks at the level (defined in store.cpp);
// returns its index, or -1 when the check is off.
int report(Checker& ck, const Place& at, Check check, const std::string& message,
           Level level = Level::Warning);

// A character that the charset lacks: where it first stands, how often.
struct Missing {
    Place first;
    int count = 0;
    int slot = 0;
};

// A file read at seven bits whose bytes above 127 are UTF-8: its one error,
// and the lines those bytes stand on, whose other findings it counts.
struct SevenBitFile {
    int error = -1;
    std::set<int> lines;
};

// What the encoding checks keep of a run.
struct EncodingChecks {
    std::map<int32_t, Missing> missing;
    std::vector<int32_t> missing_order;   // in the order first met
    std::map<std::string, SevenBitFile> seven_bit;   // by file name
    int limit_at = -1;                 // the char-limit error, once the limit is passed
    std::vector<int32_t> over_limit;   // the characters past the limit, in the order met
};

// The bytes of a line kept to tell whether it is valid UTF-8: enough for
// any line that the line reader takes whole, and bounded on any input.
constexpr size_t RAW_KEPT = 4096;

// What the checks keep of the source line being read.
struct LineCoding {
    std::array<char, RAW_KEPT> raw;   // its bytes as the file holds them: raw_size of them
    size_t raw_size = 0;
    bool raw_cut = false;   // the line had more bytes than were kept
    bool high_seen = false;
    Place high_at;        // its first byte above 127 read at seven bits
    int high_byte = 0;
};

// The checks start a run afresh.
void start_encoding_checks(Checker& ck);
// A piece that a decoder took, standing at at, of a source read in set.
void check_piece(Checker& ck, const Piece& p, const Place& at, const CodeSet& set,
                 LineCoding* line);
// Keeps the bytes of a piece (all of them or none, RAW_KEPT at most).
inline void keep_piece(const Piece& p, LineCoding* line)
{
    size_t n = static_cast<size_t>(p.bytes);
    if (n == 1 && line->raw_size < RAW_KEPT) {   // most pieces: a byte
        line->raw[line->raw_size++] = static_cast<char>(p.raw[0]);
    } else if (line->raw_size + n <= RAW_KEPT) {
        std::memcpy(line->raw.data() + line->raw_size, p.raw, n);
        line->raw_size += n;
    } else {
        line->raw_cut = true;
    }
}
// A piece of an ASCII character, in which check_piece finds nothing to tell:
// keep_piece does all it does.
inline bool piece_is_ascii(const Piece& p)
{
    return p.note == PIECE_CHAR && p.cp < 0x80;
}
// Keeps a byte of the line (RAW_KEPT at most), for the test of UTF-8.
inline void keep_raw(unsigned char b, LineCoding* line)
{
    if (line->raw_size < RAW_KEPT)
        line->raw[line->raw_size++] = static_cast<char>(b);
    else
        line->raw_cut = true;
}
// Keeps the first of the n bytes at p that there is room for.
inline void keep_raw_bytes(const char* p, size_t n, LineCoding* line)
{
    size_t room = RAW_KEPT - line->raw_size;
    std::memcpy(line->raw.data() + line->raw_size, p, std::min(room, n));
    line->raw_size += std::min(room, n);
    line->raw_cut = line->raw_cut || n > room;
}
// A byte that a plain run took at seven bits, standing at at.
void check_plain_byte(unsigned char b, const Place& at, LineCoding* line);
// The line ended.
void end_coding_line(Checker& ck, LineCoding* line);
// One of a file's first two lines, as read, standing at at: a declaration
// of an encoding that kelvo does not know is none.
void check_declaration(Checker& ck, const std::string& text, const Place& at);
// After the run: the characters that the charset lacks and no translation covers.
void finish_encoding_checks(Checker& ck);

}   // namespace kc
