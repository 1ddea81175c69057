// Terminal, plain-text and HTML renderers of the printed sheets.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "viewer/charsets.h"
#include "viewer/forms.h"
#include "viewer/render.h"

namespace kv {

namespace {

// A cell on one row of the terminal, and how far it was moved there.
struct Slot {
    // Points into the sheet's own cells, so the rows may be used only as long as that sheet stands
    // unchanged.
    const Cell* cell;
    int distance;
};
// By row, then by position in printer units across the line. The inner map hands out a row from
// left to right, which terminal_row needs to measure the gap before each cell.
typedef std::map<int, std::map<int, Slot>> Rows;

// When two cells want the same place, the one moved less is kept, and at equal distance the one
// placed first. Whole-line cells come with distance 0, so a moved cell cannot push one out.
void place(Rows& rows, int row, int x, const Cell* cell, int distance)
{
    auto& line = rows[row];
    auto it = line.find(x);
    if (it == line.end() || distance < it->second.distance) line[x] = Slot{cell, distance};
}

// The lookup adds an empty row where there was none, so a row being in the map does not mean that
// it has text; sheet_rows checks for that.
bool taken(Rows& rows, int row, int x)
{
    return rows[row].count(x) != 0;
}

// Text beside the cell on the row: none, or how many of the two neighbours.
int beside(Rows& rows, int row, int x)
{
    // Only a cell starting exactly COLUMN_UNITS to either side counts. No neighbour ranks as 3,
    // behind one (1) and two (2), so that half_line_row can simply take the smaller number.
    int n = taken(rows, row, x - COLUMN_UNITS) + taken(rows, row, x + COLUMN_UNITS);
    return n == 0 ? 3 : n;
}

// Of the two rows that a cell half a line off stands between: the one whose
// place is free; when both or neither are, the one with text next to the
// place but the fewer neighbours (a raised or lowered mark follows its own
// line's text and is seldom surrounded); at a draw, the upper.
int half_line_row(Rows& rows, int upper, int x)
{
    bool up_free = !taken(rows, upper, x), down_free = !taken(rows, upper + 1, x);
    if (up_free != down_free) return up_free ? upper : upper + 1;
    return beside(rows, upper + 1, x) < beside(rows, upper, x) ? upper + 1 : upper;
}

// Whole-line cells first; then each fractional cell on its nearest row.
Rows terminal_rows(const Sheet& sheet)
{
    Rows rows;
    // The whole-line cells must all be in place before the second pass, because half_line_row
    // chooses by which places are taken.
    for (const auto& kv : sheet.cells) {
        if (kv.first.first % UNITS_PER_LINE == 0)
            place(rows, kv.first.first / UNITS_PER_LINE, kv.first.second, &kv.second, 0);
    }
    for (const auto& kv : sheet.cells) {
        int y = kv.first.first, x = kv.first.second;
        int rest = y % UNITS_PER_LINE, upper = y / UNITS_PER_LINE;
        if (rest == 0) continue;
        // The remainder is doubled rather than the line halved, which keeps the test exact in
        // whole numbers. Below half a line the cell stays on the upper row, above half it goes to
        // the next one, and only the exact half needs half_line_row.
        int row = rest * 2 == UNITS_PER_LINE ? half_line_row(rows, upper, x)
                                             : upper + (rest * 2 > UNITS_PER_LINE ? 1 : 0);
        place(rows, row, x, &kv.second, std::abs(y - row * UNITS_PER_LINE));
    }
    return rows;
}

// The base character, followed by a combining mark for each other character struck there that has
// one; the rest are dropped. Marks are joined to letters only. A cell without characters still
// gives a blank, so that it keeps its place in the row.
std::string cell_text(const Reading& r)
{
    const Strike* base = base_glyph(r);
    if (!base) return " ";
    std::string s = utf8(base->ch);
    if (!is_letter(base->ch)) return s;
    for (const Strike& g : r.glyphs) {
        char32_t mark = combining_mark(g.ch);
        if (&g != base && mark) s += utf8(mark);
    }
    return s;
}

// Each effect adds its code with a semicolon in front, and the first semicolon is cut off: bold
// and underline make ";1;4" and so "\x1b[1;4m". No effects give an empty string, which
// terminal_row takes as nothing to switch on.
std::string sgr(const Reading& r)
{
    std::string s;
    if (r.bold) s += ";1";
    if (r.style.italic) s += ";3";
    if (r.underline) s += ";4";
    if (r.strike) s += ";9";
    return s.empty() ? "" : "\x1b[" + s.substr(1) + "m";
}

// Blanks before a cell: the distance from the end of the one before it in
// columns of ten to the inch, so narrow and wide print closes up.
int blanks_before(int x, int at)
{
    // Rounds to the nearest column: a gap of 1.4 columns gives one blank, one of 1.6 gives two. A
    // cell that starts at or before the end of the last one follows it directly.
    return x > at ? (x - at + COLUMN_UNITS / 2) / COLUMN_UNITS : 0;
}

std::string terminal_row(const std::map<int, Slot>& line, bool attributes)
{
    std::string out, active;
    int at = 0;
    for (const auto& kv : line) {
        Reading r = read_cell(*kv.second.cell);
        std::string want = attributes ? sgr(r) : "";
        int blanks = blanks_before(kv.first, at);
        // Effects are switched off before the blanks, or an underline or strike-through would run
        // on across the gap.
        if (blanks > 0 && !active.empty()) {
            out += "\x1b[0m";
            active.clear();
        }
        out.append(static_cast<size_t>(blanks), ' ');
        // Escape sequences add to what is already on, so a change of effects resets first. Cells
        // with the same effects share one sequence.
        if (want != active) {
            if (!active.empty()) out += "\x1b[0m";
            out += want;
            active = want;
        }
        out += cell_text(r);
        // Counted in the print's units, not in characters written, so the next gap is measured
        // from where the printed cell really ends.
        at = kv.first + r.style.width;
    }
    if (!active.empty()) out += "\x1b[0m";
    return out + "\n";
}

std::string sheet_rows(const Sheet& sheet, bool attributes)
{
    std::string out;
    Rows rows = terminal_rows(sheet);
    // Rows that were only looked up are empty and do not count, so no blank lines trail the text.
    // A sheet without cells gives no rows at all.
    int last = -1;
    for (const auto& kv : rows) {
        if (!kv.second.empty()) last = kv.first;
    }
    for (int row = 0; row <= last; ++row) {
        auto it = rows.find(row);
        out += it == rows.end() ? "\n" : terminal_row(it->second, attributes);
    }
    return out;
}

// Fills up with hyphens to the width: "---- page 3 " is 12 characters, so a width of 80 adds 68. A
// longer label is left whole.
std::string rule(const std::string& label, int width)
{
    std::string text = "---- " + label + " ";
    if (static_cast<int>(text.size()) < width)
        text.append(static_cast<size_t>(width) - text.size(), '-');
    return "\x1b[7m" + text + "\x1b[0m\n";
}

// Quotes pass unchanged, so the result belongs between tags and not in an attribute. Going byte by
// byte does no harm to UTF-8, whose longer sequences hold no ASCII bytes.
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

// Underline and strike-through together need a class of their own: both set text-decoration, so
// with "u" and "s" side by side only one of them would show.
std::string html_classes(const Reading& r)
{
    std::string c;
    if (r.bold) c += " b";
    if (r.style.italic) c += " i";
    if (r.underline && r.strike) c += " us";
    else if (r.underline) c += " u";
    else if (r.strike) c += " s";
    return c.empty() ? "" : " class=\"" + c.substr(1) + "\"";
}

// A length in points, without a fraction where it has none.
std::string points(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    // There are always two decimals here, so the stripping of zeros ends at the point at the
    // latest: 7.20 becomes 7.2, and 100.00 becomes 100, not 1.
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// The pitch, height and raising of print other than plain ten to the inch.
std::string html_shape(const Style& st)
{
    std::string s;
    double sx = st.width / double(COLUMN_UNITS), sy = st.tall ? 2 : 1;
    // Two thirds of the 12pt of normal print, the same ratio as set_face uses for the PDF and PNG.
    if (st.script != 0) s += ";font-size:8pt";
    // The origin holds the left edge and the baseline still while the text is scaled: 75% of the
    // 12pt box is 9pt, which is BASELINE_PT.
    if (sx != 1 || sy != 1)
        s += ";transform:scale(" + points(sx) + "," + points(sy) + ");transform-origin:0 75%";
    return s;
}

std::string html_span(int y, int x, const Reading& r, const std::string& text)
{
    double top = y_pt(y) + (r.style.script < 0 ? 4 : 0);
    char pos[64];
    std::snprintf(pos, sizeof pos, "left:%.1fpt;top:", x_pt(x));
    return "<span" + html_classes(r) + " style=\"" + pos + points(top) + "pt" +
           html_shape(r.style) + "\">" + html_escape(text) + "</span>";
}

// Consecutive cells of one position with one character each and the same
// effects make one span; an overprinted cell gets a span per character.
std::string html_sheet(const Sheet& sheet)
{
    std::string out, run, run_key;
    int run_y = -1, run_x = 0, next_x = -1;
    Reading run_reading;
    // Does nothing when no run is open, so it may be called at any point. The old position and key
    // remain, but an empty run makes the loop below ignore them.
    auto flush = [&]() {
        if (!run.empty()) out += html_span(run_y, run_x, run_reading, run);
        run.clear();
    };
    for (const auto& kv : sheet.cells) {
        int y = kv.first.first, x = kv.first.second;
        Reading r = read_cell(kv.second);
        std::string key = html_classes(r) + html_shape(r.style);
        if (r.glyphs.size() == 1) {
            if (run.empty() || y != run_y || x != next_x || key != run_key) {
                flush();
                run_y = y, run_x = x, run_key = key, run_reading = r;
            }
            run += utf8(r.glyphs[0].ch);
            next_x = x + r.style.width;
            continue;
        }
        // The open run goes out first, which keeps the spans in the order of the cells. The
        // characters of this cell then share one position and lie over each other; a cell with
        // none only ends the run.
        flush();
        for (const Strike& g : r.glyphs) out += html_span(y, x, r, utf8(g.ch));
    }
    flush();
    return out;
}

std::string html_dots(const Sheet& sheet)
{
    std::string out;
    for (const Dot& d : sheet.dots) {
        // The width is raised to d.h * 2 / 3 where d.w is smaller, so that closely spaced dots do
        // not shrink to slivers.
        out += "<i class=\"d\" style=\"left:" + points(x_pt(d.x)) + "pt;top:" + points(y_pt(d.y)) +
               "pt;width:" + points(width_pt(std::max(d.w, d.h * 2 / 3))) + "pt;height:" +
               points(y_pt(d.h)) + "pt\"></i>";
    }
    return out;
}

// The class names must match those that html_classes and html_dots write. A run is placed only by
// its first cell, so white-space:pre is needed to keep its blanks from collapsing.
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
    ".page i.d{position:absolute;background:#000;border-radius:50%}\n"
    ".b{font-weight:bold}.i{font-style:italic}.u{text-decoration:underline}"
    ".s{text-decoration:line-through}.us{text-decoration:underline line-through}\n"
    "</style></head><body>\n";

}  // namespace

// A position, with the left margin included: 0 gives 18pt, and one inch of units gives 90pt.
// Lengths go through width_pt, which adds no margin.
double x_pt(int x)
{
    return LEFT_PT + x * (72.0 / H_UNITS_PER_INCH);
}

double width_pt(int x)
{
    return x / (H_UNITS_PER_INCH / 72.0);
}

double y_pt(int y)
{
    return y * (72.0 / V_UNITS_PER_INCH);
}

// The result points into r.glyphs, so r must outlive it.
const Strike* base_glyph(const Reading& r)
{
    for (const Strike& g : r.glyphs) {
        if (is_letter(g.ch)) return &g;
    }
    return r.glyphs.empty() ? nullptr : &r.glyphs[0];
}

// Paper sizes in points: width, height (no height for auto).
static void paper_size(const Paper& paper, double* w, double* h)
{
    const PaperInfo& row = paper_info(paper.kind);
    *w = row.width_pt, *h = row.height_pt;
    // A carriage of more than 8 inches takes paper of 14.875 inches (1071pt), any other 8.5 inches
    // (612pt). The height stays 0, which leaves it to the form length in sheet_height_pt.
    if (paper.kind == PaperKind::Auto)
        *w = paper.carriage > 8 * H_UNITS_PER_INCH ? 14.875 * 72 : 612;
}

bool wider_than_paper(const Sheet& sheet, const Paper& paper)
{
    double w, h;
    paper_size(paper, &w, &h);
    return paper.kind != PaperKind::Auto && x_pt(sheet.right_units()) > w;
}

double sheet_width_pt(const Sheet& sheet, const Paper& paper)
{
    double w, h;
    paper_size(paper, &w, &h);
    double print = 2 * LEFT_PT + width_pt(sheet.right_units());
    if (paper.kind == PaperKind::Auto) return std::max(w, print);
    // Named paper gives way only when ink crosses its edge: on letter (612pt), ink ending at 600pt
    // keeps 612, while ink ending at 620pt makes the sheet 638. Auto paper grows earlier, to keep
    // the right margin as well: 600pt makes 618.
    return wider_than_paper(sheet, paper) ? print : w;
}

double sheet_height_pt(const Sheet& sheet, const Paper& paper)
{
    double w, h;
    paper_size(paper, &w, &h);
    return std::max(h, y_pt(sheet.extent_units()));
}

std::string sheet_label(const Sheet& sheet, int index)
{
    if (sheet.page != 0) return "page " + std::to_string(sheet.page);
    return "sheet " + std::to_string(index);
}

namespace {

// The terminal and the text forms: the rows of each sheet, under a rule
// for the terminal, after a form feed for text.
class RowsRenderer : public SheetRenderer {
public:
    RowsRenderer(ByteSink& out, bool terminal) : out_(out), terminal_(terminal) {}
    bool sheet(const Sheet& sheet, int index) override
    {
        std::string text;
        if (terminal_) {
            int columns = (sheet.right_units() + COLUMN_UNITS - 1) / COLUMN_UNITS;
            text = rule(sheet_label(sheet, index), std::max(80, columns));
        } else if (index > 1) {
            text = "\f";
        }
        text += sheet_rows(sheet, terminal_);
        // Once a write has failed, ok_ stays false and later sheets are no longer written.
        return ok_ = ok_ && out_.write(text.data(), text.size());
    }
    std::string finish() override { return ""; }

private:
    ByteSink& out_;
    bool terminal_;
    bool ok_ = true;
};

class HtmlRenderer : public SheetRenderer {
public:
    HtmlRenderer(ByteSink& out, const Paper& paper) : out_(out), paper_(paper) {}
    bool sheet(const Sheet& sheet, int index) override
    {
        // The head goes out with sheet 1 only, so the numbering has to start there.
        std::string label = sheet_label(sheet, index), text = index == 1 ? html_head : "";
        double width = sheet_width_pt(sheet, paper_);
        char style[96];
        std::snprintf(style, sizeof style, "width:%.1fpt;height:%.1fpt", width,
                      sheet_height_pt(sheet, paper_));
        text += "<h2 style=\"width:" + std::to_string(static_cast<int>(width)) + "pt\">" + label +
                "</h2>\n<div class=\"page\" title=\"" + label + "\" style=\"" + style + "\">" +
                html_sheet(sheet) + html_dots(sheet) + "</div>\n";
        started_ = true;
        return ok_ = ok_ && out_.write(text.data(), text.size());
    }
    std::string finish() override
    {
        static const char tail[] = "</body></html>\n";
        // Without a sheet there was no head, so no tail is written either and the output stays
        // empty.
        if (started_ && ok_) out_.write(tail, sizeof tail - 1);
        return "";
    }

private:
    ByteSink& out_;
    Paper paper_;
    bool started_ = false, ok_ = true;
};

std::string render_to_string(std::unique_ptr<SheetRenderer> (*make)(ByteSink&),
                             const std::vector<Sheet>& sheets)
{
    StringSink out;
    render_all(*make(out), sheets);
    return out.text;
}

}  // namespace

std::unique_ptr<SheetRenderer> terminal_renderer(ByteSink& out)
{
    return std::make_unique<RowsRenderer>(out, true);
}

std::unique_ptr<SheetRenderer> text_renderer(ByteSink& out)
{
    return std::make_unique<RowsRenderer>(out, false);
}

std::unique_ptr<SheetRenderer> html_renderer(ByteSink& out, const Paper& paper)
{
    return std::make_unique<HtmlRenderer>(out, paper);
}

std::string render_all(SheetRenderer& renderer, const std::vector<Sheet>& sheets)
{
    int index = 0;
    // A false from a sheet does not end the loop; the rows and HTML renderers remember the failure
    // and skip their later writes.
    for (const Sheet& sheet : sheets) renderer.sheet(sheet, ++index);
    return renderer.finish();
}

std::string render_terminal(const std::vector<Sheet>& sheets)
{
    return render_to_string(terminal_renderer, sheets);
}

std::string render_text(const std::vector<Sheet>& sheets)
{
    return render_to_string(text_renderer, sheets);
}

std::string render_html(const std::vector<Sheet>& sheets, const Paper& paper)
{
    StringSink out;
    render_all(*html_renderer(out, paper), sheets);
    return out.text;
}

}  // namespace kv
