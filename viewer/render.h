// The renderers of the printed sheets: terminal, plain text, HTML, PDF and PNG.
//
// The paper is laid out as the printer lays it: column 0 a quarter inch
// from the left edge, a character as wide as its pitch makes it, and a
// sheet as high as its form length (or the paper chosen, when that is
// larger).
#pragma once

#include <string>
#include <vector>

#include "viewer/model.h"

namespace kv {

constexpr double COLUMN_PT = 7.2;        // ten characters per inch
constexpr double LEFT_PT = 18.0;         // left edge to column 0
constexpr double BASELINE_PT = 9.0;      // top of a line to its baseline

enum class PaperKind { Auto, Letter, A4, Legal };

// The paper drawn on: a named size, or (auto) as high as the form and as
// wide as the carriage takes; either grows where the print needs more.
struct Paper {
    PaperKind kind = PaperKind::Auto;
    int carriage = 8 * H_UNITS_PER_INCH;
};

double x_pt(int x);
// A width of x units in points.
double width_pt(int x);
double y_pt(int y);
double paper_width_pt(const std::vector<Sheet>& sheets, const Paper& paper = Paper());
double sheet_height_pt(const Sheet& sheet, const Paper& paper = Paper());
// "page 3", or "sheet 2" for a sheet on which no page was printed.
std::string sheet_label(const Sheet& sheet, int index);
// The character that stands for a cell where text must be one character:
// the letter or digit among the characters struck, else the first one.
const Strike* base_glyph(const Reading& r);

// Terminal: faces and effects as escape sequences, a rule between the
// sheets, raised and lowered text on the nearest row.
std::string render_terminal(const std::vector<Sheet>& sheets);
// Plain UTF-8: the rows of the terminal without attributes, a form feed
// between the sheets.
std::string render_text(const std::vector<Sheet>& sheets);
// HTML: one positioned block per sheet.
std::string render_html(const std::vector<Sheet>& sheets, const Paper& paper = Paper());

// PDF, one page per sheet, to path ("-" is standard output). Returns an
// empty string, or what went wrong.
std::string render_pdf(const std::vector<Sheet>& sheets, const std::string& path,
                       const Paper& paper = Paper());
// PNG, one file per sheet at dpi dots per inch; names from png_name.
std::string render_png(const std::vector<Sheet>& sheets, const std::string& pattern,
                       double dpi, std::vector<std::string>* written,
                       const Paper& paper = Paper());
// The file of sheet index (from 1) of count: "%d" in pattern is replaced by
// the index; otherwise one sheet takes the name as it is, and several get
// "-<index>" before the extension.
std::string png_name(const std::string& pattern, int index, int count);

// Gives back what the font machinery keeps for the whole process; called
// once at the end, after the last rendering.
void release_fonts();

}  // namespace kv
