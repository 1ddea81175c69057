// A model of the character printer: a head that moves over the paper by
// columns and by fractional line steps, and the sheets it has struck.
//
// Protocol: the byte stream goes in through put(). A user code sequence is
// bracketed by code_begin() and code_end(), so the model knows which bytes
// belong to it; set_page_length() and set_page_number() tell the model the
// formatter's page length (for form feeds and the sheet's end) and the number
// of the page being printed. finish() closes the sheet in progress; the
// model takes nothing after it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kv {

// Vertical positions are counted in twelfths of a line, so that one, two,
// three or four fractional steps make a line without remainder. At six lines
// per inch one unit is one point (1/72 inch).
constexpr int UNITS_PER_LINE = 12;

// One character struck into a cell, and how often.
struct Strike {
    unsigned char ch;
    int count;
};

// Everything struck at one column and vertical position, in the order in
// which the characters were first struck.
struct Cell {
    std::vector<Strike> strikes;
};

// What a cell shows: the characters drawn (overprinted when more than one)
// and the effects that the underscore, the hyphen and restrikes make.
struct Reading {
    std::vector<Strike> glyphs;
    bool bold = false;
    bool underline = false;
    bool strike = false;
};
Reading read_cell(const Cell& cell);

// Key of a cell: vertical position in units, then column.
typedef std::pair<int, int> CellKey;

struct Sheet {
    int page = 0;        // page number the formatter gave it; 0 when none
    int lines = 66;      // page length in lines
    std::map<CellKey, Cell> cells;
    int last_column() const;    // highest column struck, -1 when blank
    int extent_units() const;   // height in units, ink below the page included
};

enum class CodeKind { Translation, PrinterCode, Output, Fractional, Whole };

// What the formatter says about the code sequence that follows.
struct CodeInfo {
    CodeKind kind = CodeKind::Output;
    unsigned char ch = 0;  // the character of a translation or printer code
    int steps = 1;         // fractional steps per line, for Fractional
};

// A code sequence or control byte that the model did not interpret.
struct Unknown {
    CodeKind kind;
    unsigned char ch;
    bool control_byte;     // a control byte outside any code sequence
    std::vector<unsigned char> bytes;
    int times;
};

class Printer {
public:
    Printer();
    void set_page_length(int lines);
    void set_page_number(int page);
    void put(unsigned char b);
    void code_begin(const CodeInfo& info);
    void code_end();
    void finish();

    const std::vector<Sheet>& sheets() const { return sheets_; }
    const std::vector<Unknown>& unknowns() const { return unknowns_; }
    // The cells of every sheet with their reading, one line each.
    std::string dump() const;
    // The list of what was not interpreted, for the message stream.
    std::string summary() const;

private:
    void strike(unsigned char ch);
    void line_feed();
    void next_sheet();
    void interpret_code();
    void note_unknown(CodeKind kind, unsigned char ch, bool control,
                      const std::vector<unsigned char>& bytes);

    std::vector<Sheet> sheets_;
    std::vector<Unknown> unknowns_;
    bool finished_ = false;
    int column_ = 0;
    int y_ = 0;                // units from the top of the sheet
    bool fractional_ = false;
    int step_ = UNITS_PER_LINE;
    int page_length_ = 66;
    int page_ = 0;
    bool in_code_ = false;
    CodeInfo code_;
    std::vector<unsigned char> code_bytes_;
};

// The vertical position y (units) written as lines and a fraction: "4", "4+1/2".
std::string format_position(int y);
// A byte of the printer's character set as UTF-8 (code page 437 above 127).
std::string glyph_utf8(unsigned char ch);

}  // namespace kv
