// The renderers of the printed sheets: terminal, HTML, PDF and PNG.
//
// The paper is laid out as the printer lays it: ten columns to the inch,
// six lines to the inch (so one vertical unit of the model is one point),
// column 0 a quarter inch from the left edge, and a sheet as high as its
// page length.
#pragma once

#include <string>
#include <vector>

#include "viewer/model.h"

namespace kv {

constexpr double COLUMN_PT = 7.2;        // ten characters per inch
constexpr double LEFT_PT = 18.0;         // left edge to column 0
constexpr double PAPER_WIDTH_PT = 612.0; // 8.5 inches
constexpr double BASELINE_PT = 9.0;      // top of a line to its baseline

// Width of the paper: 8.5 inches, or wider when a line needs it.
double paper_width_pt(const std::vector<Sheet>& sheets);
double sheet_height_pt(const Sheet& sheet);
// "page 3", or "sheet 2" for a sheet on which no page was printed.
std::string sheet_label(const Sheet& sheet, int index);
// The character that stands for a cell where text must be one character:
// the letter or digit among the characters struck, else the first one.
const Strike* base_glyph(const Reading& r);

// Terminal: attributes as escape sequences, a rule between the sheets,
// raised and lowered text on the nearest row.
std::string render_terminal(const std::vector<Sheet>& sheets);
// HTML: one positioned block per sheet.
std::string render_html(const std::vector<Sheet>& sheets);

// PDF, one page per sheet, to path ("-" is standard output). Returns an
// empty string, or what went wrong.
std::string render_pdf(const std::vector<Sheet>& sheets, const std::string& path);
// PNG, one file per sheet at dpi dots per inch; names from png_name.
std::string render_png(const std::vector<Sheet>& sheets, const std::string& pattern,
                       double dpi, std::vector<std::string>* written);
// The file of sheet index (from 1) of count: "%d" in pattern is replaced by
// the index; otherwise one sheet takes the name as it is, and several get
// "-<index>" before the extension.
std::string png_name(const std::string& pattern, int index, int count);

// Gives back what the font machinery keeps for the whole process; called
// once at the end, after the last rendering.
void release_fonts();

}  // namespace kv
