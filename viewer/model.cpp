// The printer model: reads the byte stream as a character printer would and
// keeps every strike at its column and vertical position.
#include "viewer/model.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace kv {

namespace {

// Code page 437, bytes 128 to 255, as Unicode code points.
const unsigned short cp437_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

std::string utf8(unsigned cp)
{
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

bool is_struck(unsigned char b)
{
    return (b >= 33 && b <= 126) || b >= 128;
}

// A sequence made only of what every character printer prints as it
// stands (characters, blanks and backspaces) is read like plain output.
bool is_plain_text(const std::vector<unsigned char>& bytes)
{
    for (unsigned char b : bytes) {
        if (b != 8 && (b < 32 || b > 126)) return false;
    }
    return true;
}

void remove_glyph(std::vector<Strike>& glyphs, unsigned char ch)
{
    glyphs.erase(std::remove_if(glyphs.begin(), glyphs.end(),
                                [ch](const Strike& s) { return s.ch == ch; }),
                 glyphs.end());
}

bool has_glyph(const std::vector<Strike>& glyphs, unsigned char ch)
{
    for (const Strike& s : glyphs) {
        if (s.ch == ch) return true;
    }
    return false;
}

std::string hex_bytes(const std::vector<unsigned char>& bytes)
{
    std::string s;
    char buf[4];
    for (unsigned char b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        if (!s.empty()) s += ' ';
        s += buf;
    }
    return s;
}

std::string kind_name(const Unknown& u)
{
    std::string c(1, static_cast<char>(u.ch));
    switch (u.kind) {
    case CodeKind::Translation: return "translation of '" + c + "'";
    case CodeKind::PrinterCode: return "printer code of '" + c + "'";
    default: return "output code";
    }
}

}  // namespace

std::string glyph_utf8(unsigned char ch)
{
    if (ch >= 128) return utf8(cp437_high[ch - 128]);
    return std::string(1, static_cast<char>(ch));
}

std::string format_position(int y)
{
    int whole = y / UNITS_PER_LINE;
    int rest = y % UNITS_PER_LINE;
    std::string s = std::to_string(whole);
    if (rest == 0) return s;
    int g = std::gcd(rest, UNITS_PER_LINE);
    return s + "+" + std::to_string(rest / g) + "/" + std::to_string(UNITS_PER_LINE / g);
}

Reading read_cell(const Cell& cell)
{
    Reading r;
    r.glyphs = cell.strikes;
    if (r.glyphs.size() > 1 && has_glyph(r.glyphs, '_')) {
        r.underline = true;
        remove_glyph(r.glyphs, '_');
    }
    if (r.glyphs.size() > 1 && has_glyph(r.glyphs, '-')) {
        r.strike = true;
        remove_glyph(r.glyphs, '-');
    }
    for (const Strike& s : r.glyphs) {
        if (s.count >= 2) r.bold = true;
    }
    return r;
}

int Sheet::last_column() const
{
    int last = -1;
    for (const auto& kv : cells) last = std::max(last, kv.first.second);
    return last;
}

int Sheet::extent_units() const
{
    int h = lines * UNITS_PER_LINE;
    for (const auto& kv : cells) h = std::max(h, kv.first.first + UNITS_PER_LINE);
    return h;
}

Printer::Printer()
{
    sheets_.emplace_back();
}

void Printer::set_page_length(int lines)
{
    page_length_ = std::max(lines, 1);
}

void Printer::set_page_number(int page)
{
    page_ = page;
}

void Printer::put(unsigned char b)
{
    if (finished_) return;
    if (in_code_) {
        code_bytes_.push_back(b);
        return;
    }
    switch (b) {
    case 13: column_ = 0; break;
    case 10: line_feed(); break;
    case 12: next_sheet(); y_ = 0; column_ = 0; break;
    case 8: if (column_ > 0) --column_; break;
    case 32: ++column_; break;
    default:
        if (is_struck(b)) {
            strike(b);
            ++column_;
        } else {
            note_unknown(CodeKind::Output, 0, true, {b});
        }
    }
}

void Printer::strike(unsigned char ch)
{
    Sheet& sheet = sheets_.back();
    if (sheet.cells.empty()) sheet.page = page_;
    Cell& cell = sheet.cells[CellKey(y_, column_)];
    for (Strike& s : cell.strikes) {
        if (s.ch == ch) {
            ++s.count;
            return;
        }
    }
    cell.strikes.push_back(Strike{ch, 1});
}

void Printer::line_feed()
{
    y_ += fractional_ ? step_ : UNITS_PER_LINE;
    while (y_ >= page_length_ * UNITS_PER_LINE) {
        y_ -= page_length_ * UNITS_PER_LINE;
        next_sheet();
    }
}

void Printer::next_sheet()
{
    sheets_.back().lines = page_length_;
    sheets_.emplace_back();
}

void Printer::code_begin(const CodeInfo& info)
{
    if (finished_) return;
    if (in_code_) code_end();
    in_code_ = true;
    code_ = info;
    code_bytes_.clear();
}

void Printer::code_end()
{
    if (!in_code_) return;
    in_code_ = false;
    interpret_code();
}

// A sequence that never reached the printer does nothing. The two switches
// of the line feed are known; a sequence of plain text is printed; anything
// else is listed, and a translation still takes its one column.
void Printer::interpret_code()
{
    if (code_bytes_.empty()) return;
    if (code_.kind == CodeKind::Fractional) {
        fractional_ = true;
        step_ = UNITS_PER_LINE / std::min(std::max(code_.steps, 1), 4);
        return;
    }
    if (code_.kind == CodeKind::Whole) {
        fractional_ = false;
        return;
    }
    if (is_plain_text(code_bytes_)) {
        for (unsigned char b : code_bytes_) put(b);
        return;
    }
    if (code_.kind == CodeKind::Translation) ++column_;
    note_unknown(code_.kind, code_.ch, false, code_bytes_);
}

void Printer::note_unknown(CodeKind kind, unsigned char ch, bool control,
                           const std::vector<unsigned char>& bytes)
{
    for (Unknown& u : unknowns_) {
        if (u.kind == kind && u.ch == ch && u.control_byte == control && u.bytes == bytes) {
            ++u.times;
            return;
        }
    }
    unknowns_.push_back(Unknown{kind, ch, control, bytes, 1});
}

// The sheet in progress is kept when anything was struck on it or the paper
// has moved on it; a paper that waits at the top of an unused sheet is not
// a printed page.
void Printer::finish()
{
    if (finished_) return;
    code_end();
    finished_ = true;
    Sheet& last = sheets_.back();
    last.lines = page_length_;
    if (last.cells.empty() && y_ == 0) sheets_.pop_back();
}

std::string Printer::dump() const
{
    std::string out;
    int n = 0;
    for (const Sheet& sheet : sheets_) {
        out += "sheet " + std::to_string(++n) + " page " + std::to_string(sheet.page) +
               " lines " + std::to_string(sheet.lines) + "\n";
        for (const auto& kv : sheet.cells) {
            Reading r = read_cell(kv.second);
            out += format_position(kv.first.first) + " " + std::to_string(kv.first.second) + " ";
            for (const Strike& s : r.glyphs) {
                out += glyph_utf8(s.ch);
                if (s.count > 1) out += "*" + std::to_string(s.count);
            }
            if (r.bold) out += " bold";
            if (r.underline) out += " underline";
            if (r.strike) out += " strike";
            out += "\n";
        }
    }
    return out;
}

std::string Printer::summary() const
{
    if (unknowns_.empty()) return "";
    std::string out = "kelvo-view: not shown, since the preview cannot interpret them:\n";
    for (const Unknown& u : unknowns_) {
        std::string what = u.control_byte ? "control byte" : kind_name(u) + ":";
        out += "  " + what + " " + hex_bytes(u.bytes) + " (" + std::to_string(u.times) +
               (u.times == 1 ? " time)\n" : " times)\n");
    }
    return out;
}

}  // namespace kv
