// What a character is: the class table and its tests, the columns and the fold of file bytes.
//
// Every area asks here: the lexer (word ends, plain characters), the filler
// and the width measure (blanks, "#", the pairs), the device (the class of a
// character, printable ones), the names of definitions, the character
// source (the fold) and kelvo-check. The classes of the translation
// character TC and the control character CF follow those parameters: the
// table is made again when either differs from the values it was made for.
#pragma once

#include <cstdint>

#include "base/limits.h"
#include "base/params.h"

// The bits of one entry of the class table.
constexpr uint16_t CH_ZERO = 1 << 0;      // the zero byte: the end of a string
constexpr uint16_t CH_SPACE = 1 << 1;     // the space
constexpr uint16_t CH_TAB = 1 << 2;       // the tab
constexpr uint16_t CH_NEWLINE = 1 << 3;   // the line feed that ends a source line
constexpr uint16_t CH_RETURN = 1 << 4;    // the carriage return
constexpr uint16_t CH_CODE = 1 << 5;      // any other byte below 32
constexpr uint16_t CH_GRAPHIC = 1 << 6;   // above 32: one column, sent as it stands
constexpr uint16_t CH_NUMBER = 1 << 7;    // "#": the page number in a title and a measure
constexpr uint16_t CH_TC = 1 << 8;        // the translation character: starts a translation pair
constexpr uint16_t CH_CF = 1 << 9;        // the control character: starts a control pair

// The device's class of a character (see char_class).
enum CharClass {
    CLS_TRANSLATION = 2, CLS_PRINTABLE = 1, CLS_BLANK = 0, CLS_CONTROL = -1,
    CLS_LINE_END = -2, CLS_TAB = -3, CLS_OTHER = -4
};

// Masks of the bits that the tests below read.
constexpr uint16_t CH_BLANKS = CH_SPACE | CH_TAB;
constexpr uint16_t CH_SPACES = CH_SPACE | CH_TAB | CH_NEWLINE;
constexpr uint16_t CH_WORD_END = CH_ZERO | CH_SPACE | CH_TAB | CH_NEWLINE;
constexpr uint16_t CH_PAIR = CH_TC | CH_CF;
// What ends the device line.
constexpr uint16_t CH_LINE_ENDS = CH_ZERO | CH_NEWLINE | CH_RETURN;
constexpr uint16_t CH_BELOW_SPACE = CH_ZERO | CH_TAB | CH_NEWLINE | CH_RETURN | CH_CODE;
// What keeps a character of a word from being plain (see is_plain).
constexpr uint16_t CH_NOT_PLAIN = CH_BELOW_SPACE | CH_SPACE | CH_NUMBER | CH_PAIR;
// The entry's device class is kept above its bits, offset to be positive.
constexpr int CH_CLASS_SHIFT = 12;
constexpr int CH_CLASS_OFFSET = 4;

// The bits of byte c that do not depend on any parameter.
constexpr uint16_t fixed_char_bits(int c)
{
    return c == 0      ? CH_ZERO
           : c == ' '  ? CH_SPACE
           : c == '\t' ? CH_TAB
           : c == '\n' ? CH_NEWLINE
           : c == '\r' ? CH_RETURN
           : c < 32    ? CH_CODE
           : c == '#'  ? static_cast<uint16_t>(CH_GRAPHIC | CH_NUMBER)
                       : CH_GRAPHIC;
}

// The bits of every byte that do not follow a parameter, made by the compiler.
struct FixedCharBits {
    uint16_t bits[256];
};
constexpr FixedCharBits make_fixed_char_bits()
{
    FixedCharBits t{};
    for (int c = 0; c < 256; c++) t.bits[c] = fixed_char_bits(c);
    return t;
}
inline constexpr FixedCharBits FIXED_CHAR_BITS = make_fixed_char_bits();

// The class table: the fixed bits, TC and CF as the parameters stand, and
// the device class of each byte; made again by remake_char_table when TC
// or CF has changed. Changed only by text/chars.cpp.
struct CharTable {
    uint16_t bits[256];
    int tc, cf;   // the parameter values it was made for
};
extern const CharTable& char_table;
void remake_char_table();

// The table for the present TC and CF.
inline const uint16_t* char_bits()
{
    if (char_table.tc != params.TC.s[0] || char_table.cf != params.CF.s[0]) remake_char_table();
    return char_table.bits;
}

// The bits of character c (a byte value; any other value has none).
inline uint16_t bits_of(int c)
{
    return static_cast<unsigned>(c) < 256 ? char_bits()[c] : 0;
}

// The same for the bits that do not follow TC and CF.
inline uint16_t fixed_bits_of(int c)
{
    return static_cast<unsigned>(c) < 256 ? FIXED_CHAR_BITS.bits[c] : 0;
}

// A blank between words: a space or a tab.
inline bool is_blank(int c)
{
    return (fixed_bits_of(c) & CH_BLANKS) != 0;
}

// A blank or a newline.
inline bool is_space_char(int c)
{
    return (fixed_bits_of(c) & CH_SPACES) != 0;
}

// What ends a word: a blank, a newline or the end of the string.
inline bool ends_word(int c)
{
    return (fixed_bits_of(c) & CH_WORD_END) != 0;
}

// The text behind the command word of a line and the blanks after it.
template <typename Char>
inline Char* skip_command_word(Char* line)
{
    while (!ends_word(static_cast<unsigned char>(*line)))
        line++;
    while (is_blank(static_cast<unsigned char>(*line)))
        line++;
    return line;
}

// char_class read from a class table that char_bits gave, for a caller
// that takes many characters while TC and CF stay as they are.
inline int class_in(const uint16_t* bits, int c)
{
    return (bits[c & 0xFF] >> CH_CLASS_SHIFT) - CH_CLASS_OFFSET;
}

// The device's class of character c, of its low eight bits: TC and CF
// first, then printable (above 32), blank, line end (the zero byte, line
// feed, carriage return), tab, and any other code below 32.
inline int char_class(int c)
{
    return class_in(char_bits(), c);
}

// A character that prints as it stands in one column: above 32, neither
// TC nor CF. Names of definitions are made of these.
inline bool is_printable(int c)
{
    return (bits_of(c) & (CH_GRAPHIC | CH_PAIR)) == CH_GRAPHIC;
}

inline bool is_name_char(int c)
{
    return is_printable(c);
}

// "#": in a title it stands for the page number, and a measure gives it
// the number's columns.
inline bool is_number_mark(int c)
{
    return (fixed_bits_of(c) & CH_NUMBER) != 0;
}

// A plain character of a measurement, one that the width measure counts as
// one column and nothing more: any but the zero byte, "#", TC and CF and,
// in mode 1, the blank and the codes below it.
inline uint16_t not_plain_mask(int mode)
{
    return mode == 1 ? CH_NOT_PLAIN : static_cast<uint16_t>(CH_ZERO | CH_NUMBER | CH_PAIR);
}
inline bool is_plain(const uint16_t* bits, uint16_t not_plain, int c)
{
    return (bits[c & 0xFF] & not_plain) == 0;
}

// The columns that n characters of plain text take: one each.
inline int plain_columns(int n)
{
    return n;
}

// The slot of character c in the translation and printer-code tables
// (TABLE_FIRST to TABLE_FIRST + TABLE_CHARS - 1), -1 for one they do not hold.
inline int table_slot(int c)
{
    return c >= TABLE_FIRST && c < TABLE_FIRST + TABLE_CHARS ? c - TABLE_FIRST : -1;
}

// TC or CF as the byte to compare with. Both are bytes: their rules hold
// them to 33 to 127, and the glossary sets TC 128 higher while it lists.
inline int pair_char(int16_t value)
{
    return value & 0xFF;
}

// How the bytes of a source file are read, the encoding in force, is each
// source's own: text/decode.h keeps it with the source's decoder, and the
// run's encodings are in text/encoding.h.

// The fold of fresh file bytes read at seven bits: the character that one
// byte of a source file is read as (0 means the byte is dropped). Typed and
// pushed-back characters are not folded; other encodings are decoded. At
// seven bits a byte keeps these bits.
constexpr int SEVEN_BITS = 0x7F;
inline int fold_fresh_byte(int byte)
{
    return byte & SEVEN_BITS;
}

// The area as a run starts: seven bits in, UTF-8 out, no character beyond
// ASCII given a byte, no source being decoded.
void reset_text();
