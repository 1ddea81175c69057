// A model of the character printer: a head that moves over the paper in fine
// steps, the faces and pitches it prints in, and the sheets it has struck.
//
// Protocol: the byte stream goes in through put(). A user code sequence is
// bracketed by code_begin() and code_end(), so the model knows which bytes
// belong to it; set_page_length() and set_page_number() tell the model the
// formatter's page length (for form feeds and the sheet's end) and the number
// of the page being printed. finish() closes the sheet in progress; the
// model takes nothing after it. Each sheet is finished when the paper
// leaves it: with a sheet sink set, it is handed on then and forgotten, so
// the model holds one sheet at a time; without one, sheets() keeps them.
//
// Two models read the stream. The generic one knows only what every
// character printer does (characters, blanks, backspace, carriage return,
// line and form feed) and the formatter's two line-feed switches. The escp
// one reads the stream and the code sequences as a dot-matrix printer of the
// common escape-code language does: pitches, faces, character sets, line
// spacing, feeds, margins, tabs and bit images.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "viewer/stream_charset.h"

namespace kv {

// Vertical positions are counted in 1/1080 inch, which holds the printer's
// 1/216 and 1/360 inch steps and the formatter's halves, thirds and quarters
// of a line at six lines per inch without remainder.
constexpr int V_UNITS_PER_INCH = 1080;
constexpr int UNITS_PER_LINE = V_UNITS_PER_INCH / 6;
// Horizontal positions in 1/720 inch: every pitch and every bit-image
// density of the printer is a whole number of them.
constexpr int H_UNITS_PER_INCH = 720;
constexpr int COLUMN_UNITS = H_UNITS_PER_INCH / 10;  // ten characters per inch

enum class Model { Generic, Escp };

// How a character was printed.
struct Style {
    int width = COLUMN_UNITS;  // advance: pitch, condensed, double width
    bool bold = false;         // emphasised or double-strike mode
    bool italic = false;
    bool underline = false;    // the printer's own underline mode
    bool tall = false;         // double height
    int script = 0;            // 1 superscript, -1 subscript
    // The fields leave no padding (a static_assert below holds it), so the
    // bytes compare as the fields do, in two loads instead of six tests.
    bool operator==(const Style& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
    bool operator!=(const Style& o) const { return !(*this == o); }
};
static_assert(sizeof(Style) == 3 * sizeof(int), "Style's fields leave no padding");

// One character (a Unicode code point) struck into a cell, and how often.
struct Strike {
    char32_t ch;
    int count;
    Style style;
};

// Everything struck at one position, in the order in which the characters
// were first struck.
struct Cell {
    std::vector<Strike> strikes;
};

// What a cell shows: the characters drawn (overprinted when more than one),
// the style of its main character and the effects that the underscore, the
// hyphen and restrikes make.
struct Reading {
    std::vector<Strike> glyphs;
    Style style;
    bool bold = false;
    bool underline = false;
    bool strike = false;
};
Reading read_cell(const Cell& cell);

// Key of a cell: vertical position, then horizontal position, in units.
typedef std::pair<int, int> CellKey;

// The cells of a sheet in the order of their keys, kept in one array: the
// head strikes left to right and down the sheet, so a new cell nearly
// always comes last, and a restrike finds its cell by a binary search.
// Cleared, the array keeps its cells (and their room) for the next sheet.
class Cells {
public:
    using Entry = std::pair<CellKey, Cell>;
    // The cell at key, made empty when there is none.
    Cell& operator[](const CellKey& key)
    {
        if (used_ == 0 || entries_[used_ - 1].first < key) return add_last(key);
        return at_or_before(key);
    }
    // A new empty cell at key when key comes after every cell, else null.
    Cell* fresh_last(const CellKey& key)
    {
        if (used_ != 0 && !(entries_[used_ - 1].first < key)) return nullptr;
        return &add_last(key);
    }
    // An empty cell at key after the cells in use (one kept from an earlier
    // sheet when there is one); key must follow the last of them.
    Cell& add_last(const CellKey& key)
    {
        if (used_ == entries_.size()) entries_.emplace_back();
        Entry& e = entries_[used_++];
        e.first = key;
        e.second.strikes.clear();
        return e.second;
    }
    bool empty() const { return used_ == 0; }
    size_t size() const { return used_; }
    std::vector<Entry>::iterator begin() { return entries_.begin(); }
    std::vector<Entry>::iterator end() { return entries_.begin() + static_cast<long>(used_); }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const
    {
        return entries_.begin() + static_cast<long>(used_);
    }
    void clear() { used_ = 0; }

private:
    // The cell at key, which is not after the last one.
    Cell& at_or_before(const CellKey& key);
    std::vector<Entry> entries_;   // the cells in use first, then those kept
    size_t used_ = 0;
};

// A dot of a bit image: its top left corner and size, in units.
struct Dot {
    int y, x, w, h;
};

struct Sheet {
    int page = 0;                        // page number the formatter gave it; 0 when none
    int length = 66 * UNITS_PER_LINE;    // form length in vertical units
    Cells cells;
    std::vector<Dot> dots;
    int right_units() const;    // right edge of the rightmost ink, 0 when blank
    int extent_units() const;   // height in units, ink below the form included
};

enum class CodeKind { Translation, PrinterCode, Output, Fractional, Whole };

// What the formatter says about the code sequence that follows.
struct CodeInfo {
    CodeKind kind = CodeKind::Output;
    unsigned char ch = 0;  // the character of a translation or printer code
    int steps = 1;         // fractional steps per line, for Fractional
};

// A code sequence, escape sequence or control byte that the model did not
// interpret.
struct Unknown {
    CodeKind kind;
    unsigned char ch;
    bool control_byte;     // bytes outside any code sequence
    bool cut_off;          // an escape sequence the stream ended in
    std::vector<unsigned char> bytes;
    int times;
};

struct Setup {
    Model model = Model::Generic;
    bool compose = true;                   // accents struck over letters become one letter
    int carriage = 8 * H_UNITS_PER_INCH;   // printable width of the carriage
};

// Takes each finished sheet (its accents already composed).
using SheetSink = std::function<void(const Sheet& sheet)>;

class Printer {
public:
    explicit Printer(const Setup& setup = Setup());
    // From now on the bytes above 127 outside code sequences are read in
    // this charset (kelvo sent the characters of a decoded source in it) by
    // the generic model; the escp one prints them from its table, as the
    // printer does.
    void read_text_in(const StreamCharset& charset) { charset_ = charset; }
    bool reads_text_charset() const { return charset_.on(); }
    // The escp model printed from its table a byte above 127 of text sent
    // in the run's charset.
    bool text_from_table() const { return text_from_table_; }
    void set_sheet_sink(SheetSink sink) { sink_ = std::move(sink); }
    void set_page_length(int lines);
    void set_page_number(int page);
    void put(unsigned char b);
    // Puts the bytes from the first up to one above 127, as put would each,
    // and gives how many it took.
    int put_ascii(const unsigned char* bytes, int n);
    void code_begin(const CodeInfo& info);
    void code_end();
    void finish();

    const std::vector<Sheet>& sheets() const { return sheets_; }
    // The sheets finished so far, handed on or kept.
    int sheet_count() const { return finished_sheets_; }
    const std::vector<Unknown>& unknowns() const { return unknowns_; }
    // The cells of every sheet with their reading, one line each.
    std::string dump() const;
    // The list of what was not interpreted, for the message stream.
    std::string summary() const;

private:
    struct Escp {
        int pitch = 10;
        bool condensed = false, wide = false, wide_line = false, tall = false;
        bool emphasised = false, double_strike = false, italic = false, underline = false;
        int script = 0;
        int charset = 0;
        bool graphics_table = true;
        int spacing = UNITS_PER_LINE;
        int form = 0;              // form length set by the codes, 0 when none
        int left = 0, right = 0;   // margins in horizontal units
        std::vector<int> htabs, vtabs;
        bool htabs_set = false, vtabs_set = false;
    };

    void put_generic(unsigned char b);
    int strike_line(const unsigned char* bytes, int i, int n);
    void put_escp(unsigned char b);
    void control_escp(unsigned char b);
    void print_escp(unsigned char b);
    void escape_byte(unsigned char b);
    void run_escape();
    bool run_escape_mode(unsigned char c, int n);
    void master_select(int n);
    bool run_escape_motion(unsigned char c, const std::vector<unsigned char>& s);
    bool run_escape_layout(unsigned char c, const std::vector<unsigned char>& s);
    void bit_image(int dx, int pins, size_t at);
    void set_tabs(std::vector<int>& stops, bool& set, size_t at, int unit);
    void horizontal_tab();
    void vertical_tab();
    int char_width() const;
    Style escp_style() const;
    Sheet& inked_sheet();
    void strike(char32_t ch, const Style& style);
    void feed(int units);
    void line_feed();
    void form_feed();
    void next_sheet();
    void end_sheet();
    int form_length() const;
    void interpret_code();
    void compose_accents(Sheet& sheet);
    void note_unknown(const std::vector<unsigned char>& bytes, bool cut_off = false);
    void note_unknown_as(CodeKind kind, unsigned char ch, bool control, bool cut_off,
                         const std::vector<unsigned char>& bytes);

    Setup setup_;
    SheetSink sink_;
    std::vector<Sheet> sheets_;   // the finished ones when no sink is set, and the one in progress
    int finished_sheets_ = 0;
    std::vector<Unknown> unknowns_;
    bool finished_ = false;
    int x_ = 0;                // units from column 0
    int y_ = 0;                // units from the top of the sheet
    bool fractional_ = false;
    int step_ = UNITS_PER_LINE;
    int page_length_ = 66;
    int page_ = 0;
    bool in_code_ = false;
    CodeInfo code_;
    std::vector<unsigned char> code_bytes_;
    Escp escp_;
    StreamCharset charset_;
    bool text_from_table_ = false;
    std::vector<unsigned char> escape_;   // an escape sequence being read
    bool escape_in_code_ = false;
    CodeInfo escape_code_;
};

// A vertical position (units) written as lines and a fraction: "4", "4+1/2".
std::string format_position(int y);
// A horizontal position (units) written as columns of ten to the inch.
std::string format_column(int x);
// A code point as UTF-8.
std::string utf8(char32_t cp);
// A byte of the printer's character set as UTF-8 (code page 437 above 127).
std::string glyph_utf8(unsigned char ch);
// The code point that a byte prints as in code page 437.
char32_t cp437(unsigned char ch);
// A letter or digit (the main character of an overprinted cell).
bool is_letter(char32_t ch);
// The letter that a letter struck over with an accent mark makes, 0 if none.
char32_t compose(char32_t letter, char32_t mark);

}  // namespace kv
