// Reading the bytes of a source as characters: the file's declaration or byte-order mark, seven bits, UTF-8, the code pages, composed marks.
//
// Each source being read (a file of the file stack, or the typed lines) has
// a decoder. A file's decoder first holds its first two lines back to find a
// declaration (a comment line with "coding: NAME" or "coding=NAME") or the
// UTF-8 byte-order mark; either sets its encoding, else the run's holds.
// Then each step takes one piece of the source: a character, or bytes that
// are dropped (a byte that is zero after the mask, the byte-order mark).
// A malformed byte becomes U+FFFD; a letter and the combining marks behind
// it are composed (NFC) where Unicode has a precomposed character.
#pragma once

#include <cstdint>

#include "base/limits.h"
#include "text/codeset.h"

// What became of the bytes of one piece.
enum PieceNote {
    PIECE_CHAR,        // a character
    PIECE_MALFORMED,   // a malformed byte, read as U+FFFD
    PIECE_ZERO,        // a byte that is zero after the mask, dropped
    PIECE_BOM,         // the byte-order mark, dropped
    PIECE_LIMIT,       // a character for which no slot was left, read as "?"
    PIECE_HIGH,        // at seven bits, a byte above 127 read as its low seven bits
};

// The character of a piece that gives none (its bytes are dropped).
constexpr int PIECE_NONE = -3;

// One step of a decoder: the raw bytes it took (none for the second and
// later characters of a composed group), the internal character it gives
// (PIECE_NONE for none, EOF at the end) and the character's code point.
struct Piece {
    const unsigned char* raw;
    int bytes;
    int ch;
    int32_t cp;
    PieceNote note;
};

// The piece that the latest step of any decoder took (a const view for the
// taps: kelvo-check reads it in its fresh tap).
extern const Piece& last_piece;

// The stream h starts being read as a source file; set names the encoding
// it is read in unless it declares its own.
void begin_source(int h, const CodeSet& set);
// The source h is no longer read: its decoder is free again.
void end_source(int h);
// The encoding that the source h is read in (the run's when h has no
// decoder).
const CodeSet& source_codeset(int h);
// What a plain run may take straight from the file buffer of source h:
// nothing before its decoder is made and has looked at the first lines,
// nor while it holds bytes or characters that it has taken and not yet
// handed out; else any byte at seven bits, ASCII otherwise.
enum PlainRun { RUN_NONE, RUN_SEVEN_BIT, RUN_ASCII };
int plain_run_mode(int h);
// The length of the UTF-8 sequence that lead byte b begins and the range
// its second byte must be in (*lo to *hi: no overlong form, no surrogate,
// nothing past U+10FFFF); 0 for a byte that begins none.
inline int utf8_lead(int b, int* lo, int* hi)
{
    *lo = 0x80;
    *hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF)
        return 2;
    if (b >= 0xE0 && b <= 0xEF) {
        if (b == 0xE0)
            *lo = 0xA0;
        if (b == 0xED)
            *hi = 0x9F;   // no surrogates
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0)
            *lo = 0x90;
        if (b == 0xF4)
            *hi = 0x8F;
        return 4;
    }
    return 0;
}

// Whether cp is a combining mark (its category one of Mn, Mc, Me).
bool is_combining_mark(int32_t cp);

// Whether the byte b of a source read in set may begin a combining mark:
// in UTF-8 the marks begin with U+0300, whose lead byte is 0xCC; a code
// page may map any byte above 127 to one.
inline bool utf8_may_begin_mark(int b)
{
    return b >= 0xCC && b <= 0xF4;
}
inline bool may_begin_mark(const CodeSet& set, int b)
{
    return set.kind == CODE_UTF8 ? utf8_may_begin_mark(b) : set.kind == CODE_PAGE && b >= 0x80;
}
// Whether the n bytes at p (UTF-8) may begin with a combining mark: false
// only when they begin with a character that is known to be none, or with
// a byte that the decoder reads as no mark; true when they are too few to
// tell (none at all, or a character cut short).
bool utf8_mark_at(const unsigned char* p, int n);

// The plain run at the n bytes at p of a UTF-8 source, at most max
// characters into buf: ASCII as scan takes it and, between, the characters
// beyond ASCII as their internal bytes, each one that the decoder has
// handed out alone before (which gave it its slot), none of them a mark
// nor changed by NFC. The last one is left to the decoder when what
// follows it may begin a combining mark (or the bytes end there): the marks
// are composed with it. The bytes taken into *taken; returns the characters.
struct RunScan;
int utf8_plain_run(const RunScan& scan, const unsigned char* p, int n, char* buf, int max,
                   int* taken);

// The next step of source h: its piece is last_piece; returns its ch.
int decode_step(int h);

// A byte typed while the run reads seven bits: a byte above 127 stands
// for itself through its raw slot ("?" when no slot is left).
int typed_raw(int b);
// The next typed character when typed text is read as UTF-8: the
// keyboard's own decoder pulls the bytes from get. A character or EOF.
int typed_char(int (*get)());

// Whether the line (n bytes) is a comment line that names an encoding
// with "coding:" or "coding=", as a declaration does; the name into name
// (whether it is known is find_codeset's to say).
bool declared_coding(const unsigned char* line, int n, char name[CODESET_NAME_SIZE]);

// No decoder in use.
void reset_decoders();
