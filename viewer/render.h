// The renderers of the printed sheets: terminal, plain text, HTML, PDF and PNG.
//
// The paper is laid out as the printer lays it: column 0 a quarter inch
// from the left edge, a character as wide as its pitch makes it, and a
// sheet as high as its form length (or the paper chosen, when that is
// larger).
#pragma once

#include <functional>
#include <memory>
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
// The width of the sheet: the paper's, unless the print needs more (a
// quarter inch beyond the rightmost ink, as on the left).
double sheet_width_pt(const Sheet& sheet, const Paper& paper = Paper());
// Whether the print of the sheet is wider than the paper that was named.
bool wider_than_paper(const Sheet& sheet, const Paper& paper);
double sheet_height_pt(const Sheet& sheet, const Paper& paper = Paper());
// "page 3", or "sheet 2" for a sheet on which no page was printed.
std::string sheet_label(const Sheet& sheet, int index);
// The character that stands for a cell where text must be one character:
// the letter or digit among the characters struck, else the first one.
const Strike* base_glyph(const Reading& r);

// Where rendered bytes go. write is false once they could not be written;
// the sink itself knows why.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool write(const void* data, size_t n) = 0;
};

// The bytes kept in a string (for the tests).
class StringSink : public ByteSink {
public:
    bool write(const void* data, size_t n) override
    {
        text.append(static_cast<const char*>(data), n);
        return true;
    }
    std::string text;
};

// One form of the preview, fed each sheet as soon as it is finished, so
// that no more than one sheet is held at a time.
class SheetRenderer {
public:
    virtual ~SheetRenderer() = default;
    // The next sheet, numbered from 1; false once the output has failed.
    virtual bool sheet(const Sheet& sheet, int index) = 0;
    // After the last sheet: an empty string, or what went wrong beyond a
    // write of the sink.
    virtual std::string finish() = 0;
};

// Terminal: faces and effects as escape sequences, a rule between the
// sheets, raised and lowered text on the nearest row.
std::unique_ptr<SheetRenderer> terminal_renderer(ByteSink& out);
// Plain UTF-8: the rows of the terminal without attributes, a form feed
// between the sheets.
std::unique_ptr<SheetRenderer> text_renderer(ByteSink& out);
// HTML: one positioned block per sheet.
std::unique_ptr<SheetRenderer> html_renderer(ByteSink& out, const Paper& paper = Paper());
// PDF, one page per sheet.
std::unique_ptr<SheetRenderer> pdf_renderer(ByteSink& out, const Paper& paper = Paper());
// PNG, one file per sheet at dpi dots per inch, each into the sink that
// page_sink gives for it (null: the output has failed).
using PageSinks = std::function<ByteSink*(const Sheet& sheet, int index)>;
std::unique_ptr<SheetRenderer> png_renderer(PageSinks page_sink, double dpi,
                                            const Paper& paper = Paper());

// The sheets all at once, through one of the renderers above.
std::string render_all(SheetRenderer& renderer, const std::vector<Sheet>& sheets);
std::string render_terminal(const std::vector<Sheet>& sheets);
std::string render_text(const std::vector<Sheet>& sheets);
std::string render_html(const std::vector<Sheet>& sheets, const Paper& paper = Paper());

// The file of a sheet: "%d" in pattern is replaced by number; otherwise a
// single file takes the name as it is, and one of several gets
// "-<number>" before the extension.
std::string png_name(const std::string& pattern, int number, bool single);

// Gives back what the font machinery keeps for the whole process; called
// once at the end, after the last rendering.
void release_fonts();

}  // namespace kv
