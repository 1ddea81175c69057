// The printer model: reads the byte stream as a character printer would and
// keeps every strike at its position, with the style it was printed in.
#include "viewer/model.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "viewer/charsets.h"

namespace kv {

namespace {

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

void remove_glyph(std::vector<Strike>& glyphs, char32_t ch)
{
    glyphs.erase(std::remove_if(glyphs.begin(), glyphs.end(),
                                [ch](const Strike& s) { return s.ch == ch; }),
                 glyphs.end());
}

bool has_glyph(const std::vector<Strike>& glyphs, char32_t ch)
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
    case CodeKind::Fractional: return "fractional line-feed code";
    case CodeKind::Whole: return "whole line-feed code";
    default: return "output code";
    }
}

std::string fraction(int v, int per)
{
    int whole = v / per, rest = v % per;
    std::string s = std::to_string(whole);
    if (rest == 0) return s;
    int g = std::gcd(rest, per);
    return s + "+" + std::to_string(rest / g) + "/" + std::to_string(per / g);
}

std::string style_words(const Reading& r)
{
    std::string s;
    if (r.bold) s += " bold";
    if (r.style.italic) s += " italic";
    if (r.underline) s += " underline";
    if (r.strike) s += " strike";
    if (r.style.width != COLUMN_UNITS) s += " width " + format_column(r.style.width);
    if (r.style.tall) s += " tall";
    if (r.style.script > 0) s += " raised";
    if (r.style.script < 0) s += " lowered";
    return s;
}

}  // namespace

std::string format_position(int y)
{
    return fraction(y, UNITS_PER_LINE);
}

std::string format_column(int x)
{
    return fraction(x, COLUMN_UNITS);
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
    const Strike* main = nullptr;
    for (const Strike& s : r.glyphs) {
        if (s.count >= 2 || s.style.bold) r.bold = true;
        if (!main || (is_letter(s.ch) && !is_letter(main->ch))) main = &s;
    }
    if (main) r.style = main->style;
    if (r.style.underline) r.underline = true;
    return r;
}

Cell& Cells::at_or_before(const CellKey& key)
{
    auto at = std::lower_bound(begin(), end(), key,
                               [](const Entry& e, const CellKey& k) { return e.first < k; });
    if (at->first == key) return at->second;
    long i = at - begin();
    add_last(key);
    std::rotate(begin() + i, end() - 1, end());
    return entries_[static_cast<size_t>(i)].second;
}

int Sheet::right_units() const
{
    int right = 0;
    for (const auto& kv : cells) {
        int width = kv.second.strikes.empty() ? COLUMN_UNITS : kv.second.strikes[0].style.width;
        right = std::max(right, kv.first.second + width);
    }
    for (const Dot& d : dots) right = std::max(right, d.x + d.w);
    return right;
}

int Sheet::extent_units() const
{
    int h = length;
    if (!cells.empty()) h = std::max(h, (cells.end() - 1)->first.first + UNITS_PER_LINE);   // the lowest
    for (const Dot& d : dots) h = std::max(h, d.y + d.h);
    return h;
}

Printer::Printer(const Setup& setup) : setup_(setup)
{
    sheets_.emplace_back();
    escp_.right = setup_.carriage;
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
    if (setup_.model == Model::Escp) {
        put_escp(b);
        return;
    }
    if (in_code_) {
        code_bytes_.push_back(b);
        return;
    }
    put_generic(b);
}

int Printer::put_ascii(const unsigned char* bytes, int n)
{
    int i = 0;
    if (finished_ || in_code_ || setup_.model != Model::Generic) {
        for (; i < n && bytes[i] < 128; ++i) put(bytes[i]);
        return i;
    }
    if (n > 0 && bytes[0] < 128) charset_.interrupt();
    while (i < n && bytes[i] < 128) {
        i = strike_line(bytes, i, n);
        if (i < n && bytes[i] < 128) put_generic(bytes[i++]);
    }
    return i;
}

// The usual bytes of a line, printable characters and blanks, from bytes[i]
// on, struck where the head stands as put_generic would strike each; gives
// where they end. The head only moves right, so each next cell is nearly
// always after the last one of the sheet, and once one is, so is every
// next one of the line.
int Printer::strike_line(const unsigned char* bytes, int i, int n)
{
    for (; i < n && bytes[i] == ' '; ++i) x_ += COLUMN_UNITS;
    if (i == n || bytes[i] <= ' ' || bytes[i] >= 127) return i;
    Cells& cells = inked_sheet().cells;
    bool last = false;   // the cells of the line struck so far came last
    for (; i < n; ++i, x_ += COLUMN_UNITS) {
        unsigned char b = bytes[i];
        if (b == ' ') continue;
        if (b < ' ' || b >= 127) break;
        Cell* fresh = last ? &cells.add_last(CellKey(y_, x_)) : cells.fresh_last(CellKey(y_, x_));
        last = fresh != nullptr;
        if (fresh)
            fresh->strikes.push_back(Strike{b, 1, Style()});
        else
            strike(b, Style());
    }
    return i;
}

void Printer::put_generic(unsigned char b)
{
    if (b >= 128 && charset_.on()) {
        char32_t ch;
        if (!charset_.take(b, &ch)) return;   // part of an unfinished character
        strike(ch, Style());
        x_ += COLUMN_UNITS;
        return;
    }
    charset_.interrupt();
    switch (b) {
    case 13: x_ = 0; break;
    case 10: line_feed(); break;
    case 12: form_feed(); break;
    case 8: x_ = std::max(0, x_ - COLUMN_UNITS); break;
    case 32: x_ += COLUMN_UNITS; break;
    default:
        if (is_struck(b)) {
            strike(cp437(b), Style());
            x_ += COLUMN_UNITS;
        } else {
            note_unknown_as(CodeKind::Output, 0, true, false, {b});
        }
    }
}

// The sheet in progress, about to take ink: its first ink gives it the
// number of the page being printed.
Sheet& Printer::inked_sheet()
{
    Sheet& sheet = sheets_.back();
    if (sheet.cells.empty() && sheet.dots.empty()) sheet.page = page_;
    return sheet;
}

void Printer::strike(char32_t ch, const Style& style)
{
    Cell& cell = inked_sheet().cells[CellKey(y_, x_)];
    for (Strike& s : cell.strikes) {
        if (s.ch == ch) {
            ++s.count;
            s.style.bold = s.style.bold || style.bold;
            return;
        }
    }
    cell.strikes.push_back(Strike{ch, 1, style});
}

int Printer::form_length() const
{
    if (setup_.model == Model::Escp && escp_.form > 0) return escp_.form;
    return page_length_ * UNITS_PER_LINE;
}

// Moves the paper on by units; past the form's length it goes on to the
// next sheet.
void Printer::feed(int units)
{
    y_ += units;
    int length = form_length();
    while (y_ >= length) {
        y_ -= length;
        next_sheet();
    }
}

void Printer::line_feed()
{
    feed(fractional_ ? step_ : UNITS_PER_LINE);
}

void Printer::form_feed()
{
    next_sheet();
    y_ = 0;
    x_ = setup_.model == Model::Escp ? escp_.left : 0;
}

// With a sink, the one sheet is made blank again, keeping its room.
void Printer::next_sheet()
{
    end_sheet();
    if (!sink_) {
        sheets_.emplace_back();
        return;
    }
    Sheet& sheet = sheets_.back();
    sheet.cells.clear();
    sheet.dots.clear();
    sheet.page = 0;
    sheet.length = Sheet().length;
}

// The sheet in progress is done: its length is the form's, its accents are
// composed, and a sink takes it.
void Printer::end_sheet()
{
    Sheet& sheet = sheets_.back();
    sheet.length = form_length();
    if (setup_.compose) compose_accents(sheet);
    ++finished_sheets_;
    if (sink_) sink_(sheet);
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
    if (setup_.model == Model::Generic) interpret_code();
    in_code_ = false;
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
        for (unsigned char b : code_bytes_) put_generic(b);
        return;
    }
    if (code_.kind == CodeKind::Translation) x_ += COLUMN_UNITS;
    note_unknown(code_bytes_);
}

// Bytes not interpreted, listed under the code sequence they came in, or
// as control bytes of the text.
void Printer::note_unknown(const std::vector<unsigned char>& bytes, bool cut_off)
{
    bool in_code = setup_.model == Model::Escp ? escape_in_code_ : in_code_;
    const CodeInfo& code = setup_.model == Model::Escp ? escape_code_ : code_;
    if (in_code) note_unknown_as(code.kind, code.ch, false, cut_off, bytes);
    else note_unknown_as(CodeKind::Output, 0, true, cut_off, bytes);
}

void Printer::note_unknown_as(CodeKind kind, unsigned char ch, bool control, bool cut_off,
                              const std::vector<unsigned char>& bytes)
{
    for (Unknown& u : unknowns_) {
        if (u.kind == kind && u.ch == ch && u.control_byte == control && u.cut_off == cut_off &&
            u.bytes == bytes) {
            ++u.times;
            return;
        }
    }
    unknowns_.push_back(Unknown{kind, ch, control, cut_off, bytes, 1});
}

// A letter with one accent mark struck over it becomes the one letter.
void Printer::compose_accents(Sheet& sheet)
{
    for (auto& kv : sheet.cells) {
        std::vector<Strike>& s = kv.second.strikes;
        if (s.size() < 2) continue;   // most cells: one character struck
        size_t shown[2], count = 0;
        for (size_t i = 0; i < s.size() && count <= 2; ++i) {
            if (s[i].ch != '_' && s[i].ch != '-') {
                if (count < 2) shown[count] = i;
                ++count;
            }
        }
        if (count != 2) continue;
        size_t a = shown[0], b = shown[1];
        if (is_accent_mark(s[a].ch) && !is_accent_mark(s[b].ch)) std::swap(a, b);
        char32_t c = compose(s[a].ch, s[b].ch);
        if (c == 0) continue;
        s[a].ch = c;
        s.erase(s.begin() + static_cast<long>(b));
    }
}

// The sheet in progress is kept when anything was struck on it or the paper
// has moved on it; a paper that waits at the top of an unused sheet is not
// a printed page.
void Printer::finish()
{
    if (finished_) return;
    code_end();
    if (!escape_.empty()) {
        note_unknown(escape_, true);
        escape_.clear();
    }
    finished_ = true;
    const Sheet& last = sheets_.back();
    if (last.cells.empty() && last.dots.empty() && y_ == 0) sheets_.pop_back();
    else end_sheet();
    if (sink_) sheets_.clear();
}

std::string Printer::dump() const
{
    std::string out;
    int n = 0;
    for (const Sheet& sheet : sheets_) {
        out += "sheet " + std::to_string(++n) + " page " + std::to_string(sheet.page) +
               " lines " + format_position(sheet.length) + "\n";
        for (const auto& kv : sheet.cells) {
            Reading r = read_cell(kv.second);
            out += format_position(kv.first.first) + " " + format_column(kv.first.second) + " ";
            for (const Strike& s : r.glyphs) {
                out += utf8(s.ch);
                if (s.count > 1) out += "*" + std::to_string(s.count);
            }
            out += style_words(r) + "\n";
        }
        for (const Dot& d : sheet.dots)
            out += "dot " + format_position(d.y) + " " + format_column(d.x) + "\n";
    }
    return out;
}

std::string Printer::summary() const
{
    if (unknowns_.empty()) return "";
    std::string out = "kelvo-view: not shown, since the preview cannot interpret them:\n";
    for (const Unknown& u : unknowns_) {
        std::string what = u.control_byte ? (u.bytes.size() > 1 ? "control bytes" : "control byte")
                                          : kind_name(u) + ":";
        if (u.cut_off) what = "cut off by the end, " + what;
        out += "  " + what + " " + hex_bytes(u.bytes) + " (" + std::to_string(u.times) +
               (u.times == 1 ? " time)\n" : " times)\n");
    }
    return out;
}

}  // namespace kv
