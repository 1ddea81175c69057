// Terminal and HTML renderers of the printed sheets.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "viewer/render.h"

namespace kv {

namespace {

// Accents that a printer makes by striking a mark over a letter, and the
// combining characters that show them on a terminal.
unsigned combining_mark(unsigned char ch)
{
    switch (ch) {
    case '"': return 0x0308;
    case '\'': return 0x0301;
    case '`': return 0x0300;
    case '^': return 0x0302;
    case '~': return 0x0303;
    case ',': return 0x0327;
    case '/': return 0x0338;
    default: return 0;
    }
}

std::string utf8_mark(unsigned cp)
{
    std::string s;
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
    return s;
}

// A cell on one row of the terminal, and how far it was moved there.
struct Slot {
    const Cell* cell;
    int distance;
};
typedef std::map<int, std::map<int, Slot>> Rows;

void place(Rows& rows, int row, int col, const Cell* cell, int distance)
{
    auto& line = rows[row];
    auto it = line.find(col);
    if (it == line.end() || distance < it->second.distance) line[col] = Slot{cell, distance};
}

bool taken(Rows& rows, int row, int col)
{
    return rows[row].count(col) != 0;
}

// Text beside the column on the row: none, or how many of the two neighbours.
int beside(Rows& rows, int row, int col)
{
    int n = taken(rows, row, col - 1) + taken(rows, row, col + 1);
    return n == 0 ? 3 : n;
}

// Of the two rows that a cell half a line off stands between: the one whose
// column is free; when both or neither are, the one with text next to the
// column but the fewer neighbours (a raised or lowered mark follows its own
// line's text and is seldom surrounded); at a draw, the upper.
int half_line_row(Rows& rows, int upper, int col)
{
    bool up_free = !taken(rows, upper, col), down_free = !taken(rows, upper + 1, col);
    if (up_free != down_free) return up_free ? upper : upper + 1;
    return beside(rows, upper + 1, col) < beside(rows, upper, col) ? upper + 1 : upper;
}

// Whole-line cells first; then each fractional cell on its nearest row.
Rows terminal_rows(const Sheet& sheet)
{
    Rows rows;
    for (const auto& kv : sheet.cells) {
        if (kv.first.first % UNITS_PER_LINE == 0)
            place(rows, kv.first.first / UNITS_PER_LINE, kv.first.second, &kv.second, 0);
    }
    for (const auto& kv : sheet.cells) {
        int y = kv.first.first, col = kv.first.second;
        int rest = y % UNITS_PER_LINE, upper = y / UNITS_PER_LINE;
        if (rest == 0) continue;
        int row = rest * 2 == UNITS_PER_LINE ? half_line_row(rows, upper, col)
                                             : upper + (rest * 2 > UNITS_PER_LINE ? 1 : 0);
        place(rows, row, col, &kv.second, std::abs(y - row * UNITS_PER_LINE));
    }
    return rows;
}

std::string terminal_text(const Reading& r)
{
    const Strike* base = base_glyph(r);
    if (!base) return " ";
    std::string s = glyph_utf8(base->ch);
    if (!std::isalnum(base->ch)) return s;
    for (const Strike& g : r.glyphs) {
        unsigned mark = combining_mark(g.ch);
        if (&g != base && mark) s += utf8_mark(mark);
    }
    return s;
}

std::string sgr(const Reading& r)
{
    std::string s;
    if (r.bold) s += ";1";
    if (r.underline) s += ";4";
    if (r.strike) s += ";9";
    return s.empty() ? "" : "\x1b[" + s.substr(1) + "m";
}

std::string terminal_row(const std::map<int, Slot>& line)
{
    std::string out, active;
    int at = 0;
    for (const auto& kv : line) {
        Reading r = read_cell(*kv.second.cell);
        std::string want = sgr(r);
        if (kv.first > at && !active.empty()) {
            out += "\x1b[0m";
            active.clear();
        }
        out.append(static_cast<size_t>(kv.first - at), ' ');
        if (want != active) {
            if (!active.empty()) out += "\x1b[0m";
            out += want;
            active = want;
        }
        out += terminal_text(r);
        at = kv.first + 1;
    }
    if (!active.empty()) out += "\x1b[0m";
    return out + "\n";
}

std::string rule(const std::string& label, int width)
{
    std::string text = "---- " + label + " ";
    if (static_cast<int>(text.size()) < width) text.append(static_cast<size_t>(width) - text.size(), '-');
    return "\x1b[7m" + text + "\x1b[0m\n";
}

std::string html_escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

std::string html_classes(const Reading& r)
{
    std::string c;
    if (r.bold) c += " b";
    if (r.underline && r.strike) c += " us";
    else if (r.underline) c += " u";
    else if (r.strike) c += " s";
    return c.empty() ? "" : " class=\"" + c.substr(1) + "\"";
}

std::string html_span(int y, int col, const std::string& classes, const std::string& text)
{
    char pos[96];
    std::snprintf(pos, sizeof pos, " style=\"left:%.1fpt;top:%dpt\"", LEFT_PT + col * COLUMN_PT, y);
    return "<span" + classes + pos + ">" + html_escape(text) + "</span>";
}

// Consecutive cells of one position with one character each and the same
// effects make one span; an overprinted cell gets a span per character.
std::string html_sheet(const Sheet& sheet)
{
    std::string out, run, run_classes;
    int run_y = -1, run_col = 0, next_col = -1;
    auto flush = [&]() {
        if (!run.empty()) out += html_span(run_y, run_col, run_classes, run);
        run.clear();
    };
    for (const auto& kv : sheet.cells) {
        int y = kv.first.first, col = kv.first.second;
        Reading r = read_cell(kv.second);
        std::string classes = html_classes(r);
        if (r.glyphs.size() == 1) {
            if (run.empty() || y != run_y || col != next_col || classes != run_classes) {
                flush();
                run_y = y, run_col = col, run_classes = classes;
            }
            run += glyph_utf8(r.glyphs[0].ch);
            next_col = col + 1;
            continue;
        }
        flush();
        for (const Strike& g : r.glyphs) out += html_span(y, col, classes, glyph_utf8(g.ch));
    }
    flush();
    return out;
}

const char* html_head =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>kelvo-view</title>\n"
    "<style>\n"
    "body{background:#777;margin:0;padding:12pt;font-family:sans-serif}\n"
    "h2{color:#fff;font-size:10pt;font-weight:normal;margin:0 auto 4pt}\n"
    ".page{position:relative;background:#fff;margin:0 auto 18pt;overflow:hidden;"
    "box-shadow:0 2pt 6pt #333}\n"
    ".page span{position:absolute;font-family:\"DejaVu Sans Mono\",\"Liberation Mono\","
    "\"Courier New\",monospace;font-size:12pt;line-height:12pt;height:12pt;white-space:pre;"
    "color:#000}\n"
    ".b{font-weight:bold}.u{text-decoration:underline}.s{text-decoration:line-through}"
    ".us{text-decoration:underline line-through}\n"
    "</style></head><body>\n";

}  // namespace

const Strike* base_glyph(const Reading& r)
{
    for (const Strike& g : r.glyphs) {
        if (std::isalnum(g.ch)) return &g;
    }
    return r.glyphs.empty() ? nullptr : &r.glyphs[0];
}

double paper_width_pt(const std::vector<Sheet>& sheets)
{
    int last = -1;
    for (const Sheet& s : sheets) last = std::max(last, s.last_column());
    return std::max(PAPER_WIDTH_PT, 2 * LEFT_PT + (last + 1) * COLUMN_PT);
}

double sheet_height_pt(const Sheet& sheet)
{
    return sheet.extent_units() * (72.0 / (6 * UNITS_PER_LINE));
}

std::string sheet_label(const Sheet& sheet, int index)
{
    if (sheet.page != 0) return "page " + std::to_string(sheet.page);
    return "sheet " + std::to_string(index);
}

std::string render_terminal(const std::vector<Sheet>& sheets)
{
    std::string out;
    int index = 0;
    for (const Sheet& sheet : sheets) {
        out += rule(sheet_label(sheet, ++index), std::max(80, sheet.last_column() + 1));
        Rows rows = terminal_rows(sheet);
        int last = -1;
        for (const auto& kv : rows) {
            if (!kv.second.empty()) last = kv.first;
        }
        for (int row = 0; row <= last; ++row) {
            auto it = rows.find(row);
            out += it == rows.end() ? "\n" : terminal_row(it->second);
        }
    }
    return out;
}

std::string render_html(const std::vector<Sheet>& sheets)
{
    std::string out = html_head;
    double width = paper_width_pt(sheets);
    int index = 0;
    char style[96];
    for (const Sheet& sheet : sheets) {
        std::string label = sheet_label(sheet, ++index);
        std::snprintf(style, sizeof style, "width:%.1fpt;height:%.1fpt", width, sheet_height_pt(sheet));
        out += "<h2 style=\"width:" + std::to_string(static_cast<int>(width)) + "pt\">" + label +
               "</h2>\n<div class=\"page\" title=\"" + label + "\" style=\"" + style + "\">" +
               html_sheet(sheet) + "</div>\n";
    }
    return out + "</body></html>\n";
}

}  // namespace kv
