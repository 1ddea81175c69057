// The renderers: terminal attributes and rows, HTML positions, PNG ink where
// each effect should be, and the text and pages of a PDF read back.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "viewer/render.h"
#include "viewer/tests/feed.h"

using namespace std::string_literals;

namespace {

std::vector<kv::Sheet> sheets_of(const std::string& script, const kv::Setup& setup = kv::Setup())
{
    kv::Printer p(setup);
    kvtest::feed(p, script);
    p.finish();
    return p.sheets();
}

// The bytes of a renderer fed the sheets, written to path.
void render_to_file(kv::SheetRenderer& renderer, const std::vector<kv::Sheet>& sheets,
                    const kv::StringSink& bytes, const std::string& path)
{
    EXPECT_EQ(kv::render_all(renderer, sheets), "");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.text.data(), 1, bytes.text.size(), f);
    std::fclose(f);
}

std::string rule(const std::string& label)
{
    std::string text = "---- " + label + " ";
    return "\x1b[7m" + text + std::string(80 - text.size(), '-') + "\x1b[0m\n";
}

TEST(TerminalRenderer, AttributesAndSeparators)
{
    std::string out = kv::render_terminal(
        sheets_of("[N1]ab cd\r__   \r   --\ra\r\nx\r\"\r\f[N2]\n\nz"));
    EXPECT_EQ(out, rule("page 1") +
                       "\x1b[1;4ma\x1b[0m\x1b[4mb\x1b[0m \x1b[9mcd\x1b[0m\n"
                       "x\xCC\x88\n" +
                       rule("page 2") + "\n\nz\n");
}

// Raised and lowered text on the nearest row, kept on its own line.
TEST(TerminalRenderer, FractionsOnTheNearestRow)
{
    struct Case {
        const char* name;
        const char* stream;
        const char* rows;
    } cases[] = {
        {"superscript, nothing above", "[F2:01]\r\n 2\r\nx", "\nx2\n"},
        {"superscript under a full line", "ab\r[F2:01]\n 2\r\nx", "ab\nx2\n"},
        {"subscript over a full line", "\r\nH O[F2:01]\r\n 2\r\ncd", "\nH2O\ncd\n"},
        {"note mark after the last word", "xy zw\r[F2:01]\n  1\r\nab", "xy zw\nab1\n"},
        {"thirds go to the nearer row", "[F3:01]\r\na\r\nb", "a\nb\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kv::render_terminal(sheets_of(c.stream)), rule("sheet 1") + c.rows);
    }
}

// Plain text: composed letters kept, attributes and raised text on their
// nearest rows, narrow and wide print closed up, a form feed between sheets.
TEST(TextRenderer, RowsWithoutAttributes)
{
    EXPECT_EQ(kv::render_text(sheets_of("[N1]ab\r__\r\ne\b'[F2:01]\r\n  2\f[N2]z")),
              "ab\n\xC3\xA9" " 2\n\fz\n");
    kv::Setup escp;
    escp.model = kv::Model::Escp;
    EXPECT_EQ(kv::render_text(
                  sheets_of("\x0f" "condensed\x12 \x1bW\x01wide\x1bW\x00 plain"s, escp)),
              "condensed wide plain\n");
    escp.compose = false;
    EXPECT_EQ(kv::render_text(sheets_of("e\b'", escp)), "e\xCC\x81\n");
}

TEST(HtmlRenderer, OneBlockPerSheetAtTruePositions)
{
    std::string html = kv::render_html(
        sheets_of("[L66][N1]a<b\r_\r\n[F2:01]\r\n x\r \"\f[N2]c"));
    EXPECT_NE(html.find("<h2 style=\"width:612pt\">page 1</h2>"), std::string::npos);
    EXPECT_NE(html.find("title=\"page 2\" style=\"width:612.0pt;height:792.0pt\""),
              std::string::npos);
    EXPECT_NE(html.find("<span class=\"u\" style=\"left:18.0pt;top:0pt\">a</span>"
                        "<span style=\"left:25.2pt;top:0pt\">&lt;b</span>"),
              std::string::npos);
    // Line 1 and a half: the overprinted pair, one span each, at 18 points.
    EXPECT_NE(html.find("<span style=\"left:25.2pt;top:18pt\">x</span>"
                        "<span style=\"left:25.2pt;top:18pt\">\"</span>"),
              std::string::npos) << html;
}

// A PNG of one small sheet with the stream, at 100 dots per inch.
class PngInk {
public:
    explicit PngInk(const std::string& script, const kv::Setup& setup = kv::Setup())
    {
        char dir[] = "/tmp/kelvo-view-png-XXXXXX";
        EXPECT_NE(mkdtemp(dir), nullptr);
        path_ = std::string(dir) + "/sheet.png";
        kv::StringSink bytes;
        auto png = kv::png_renderer([&](const kv::Sheet&, int) { return &bytes; }, 100);
        render_to_file(*png, sheets_of("[L2]" + script, setup), bytes, path_);
        surface_ = cairo_image_surface_create_from_png(path_.c_str());
        std::remove(path_.c_str());
        rmdir(dir);
    }
    ~PngInk() { cairo_surface_destroy(surface_); }
    int width() { return cairo_image_surface_get_width(surface_); }
    int height() { return cairo_image_surface_get_height(surface_); }
    // Ink in the box given in points from the top left of cell (line, col),
    // in pixels' worth of black.
    double ink(int line, int col, double x0, double y0, double x1, double y1)
    {
        double ox = kv::LEFT_PT + col * kv::COLUMN_PT, oy = line * 12.0, s = 100.0 / 72.0;
        double n = 0;
        unsigned char* data = cairo_image_surface_get_data(surface_);
        int stride = cairo_image_surface_get_stride(surface_);
        for (int y = int((oy + y0) * s); y < int((oy + y1) * s) && y < height(); ++y) {
            for (int x = int((ox + x0) * s); x < int((ox + x1) * s) && x < width(); ++x) {
                unsigned char* px = data + y * stride + x * 4;
                n += (3 * 255 - px[0] - px[1] - px[2]) / (3 * 255.0);
            }
        }
        return n;
    }
    double cell_ink(int line, int col) { return ink(line, col, 0, 0, 7.2, 12); }
    // Left and right edge of the ink on line 0, in points from column 0.
    std::pair<double, double> extent()
    {
        double first = -1, last = -1;
        for (double x = 0; x < 100 * 7.2; x += 0.36) {
            if (ink(0, 0, x, 0, x + 0.36, 12) < 0.05) continue;
            if (first < 0) first = x;
            last = x + 0.36;
        }
        return {first, last};
    }
    // Mean height of the ink in the column, in points.
    double ink_middle(int col)
    {
        double sum = 0, n = 0;
        for (double y = 0; y < 24; y += 0.5) {
            double k = ink(0, col, 0, y, 7.2, y + 0.5);
            sum += k * (y + 0.25);
            n += k;
        }
        return n != 0 ? sum / n : -1;
    }

private:
    std::string path_;
    cairo_surface_t* surface_ = nullptr;
};

TEST(PngRenderer, SizeOfTheSheet)
{
    PngInk png("a");
    EXPECT_EQ(png.width(), 850);   // 8.5 inches
    EXPECT_EQ(png.height(), 34);   // two lines of a sixth of an inch
    PngInk wide(std::string(100, 'w'));
    EXPECT_EQ(wide.width(), 1050); // 100 columns and the two quarter-inch edges
}

TEST(PngRenderer, InkWhereTheTextIs)
{
    PngInk png("  H\r\n   H");
    EXPECT_GT(png.cell_ink(0, 2), 20);
    EXPECT_GT(png.cell_ink(1, 3), 20);
    EXPECT_LT(png.cell_ink(0, 3), 0.5);
    EXPECT_LT(png.cell_ink(1, 2), 0.5);
    EXPECT_LT(png.cell_ink(0, 0) + png.cell_ink(0, 1), 0.5);
}

TEST(PngRenderer, BoldIsHeavierThanOneStrike)
{
    PngInk png("H H\rH");
    EXPECT_GT(png.cell_ink(0, 0), png.cell_ink(0, 2) * 5 / 4);
}

TEST(PngRenderer, UnderlineAndStrikeThrough)
{
    PngInk png("ooo\r_ -");
    // Below the baseline only the underscore has ink.
    EXPECT_GT(png.ink(0, 0, 0, 10, 7.2, 13), 4);
    EXPECT_LT(png.ink(0, 1, 0, 10, 7.2, 13), 0.5);
    // Inside the bowl of the o only the hyphen has ink.
    EXPECT_GT(png.ink(0, 2, 2.6, 4.5, 4.6, 7.0), 2);
    EXPECT_LT(png.ink(0, 1, 2.6, 4.5, 4.6, 7.0), 0.5);
}

TEST(PngRenderer, OverprintDrawsBothCharacters)
{
    PngInk png("o o\r/");
    EXPECT_GT(png.cell_ink(0, 0), png.cell_ink(0, 2) + 5);
}

TEST(PngRenderer, RaisedAndLoweredStandAtTheirFraction)
{
    PngInk png("[F2:01] x\r\nx\r\n  x");
    double high = png.ink_middle(1), mid = png.ink_middle(0), low = png.ink_middle(2);
    EXPECT_NEAR(mid - high, 6.0, 1.0);
    EXPECT_NEAR(low - mid, 6.0, 1.0);
}

// Each face of the escp model: ink, the slant of italic, the weight of
// bold, and condensed and double width at their true width.
TEST(PngRenderer, FacesAndPitches)
{
    kv::Setup escp;
    escp.model = kv::Model::Escp;
    struct Face {
        const char* name;
        std::string codes;
        double width;  // of four characters, in points
    } faces[] = {
        {"plain", "", 28.8},
        {"italic", "\x1b" "4", 28.8},
        {"bold", "\x1b" "E", 28.8},
        {"bold italic", "\x1b" "E\x1b" "4", 28.8},
        {"condensed", "\x0f", 16.8},
        {"double width", "\x1bW\x01", 57.6},
        {"twelve to the inch", "\x1bM", 24},
    };
    double plain_ink = PngInk("HHHH", escp).cell_ink(0, 0);
    for (const Face& f : faces) {
        SCOPED_TRACE(f.name);
        PngInk png(f.codes + "HHHH", escp);
        auto edges = png.extent();
        EXPECT_GT(edges.first, -0.01);
        // The ink of the last character ends a little before its cell does.
        EXPECT_NEAR(edges.second, f.width, f.width / 8);
        EXPECT_LT(edges.second - edges.first, f.width);
    }
    EXPECT_GT(PngInk("\x1b" "EHHHH", escp).cell_ink(0, 0), plain_ink * 1.2);
    // Italic leans: its top half lies further right than its bottom half.
    PngInk upright("I", escp), italic("\x1b" "4I", escp);
    auto lean = [](PngInk& p) {
        double top = 0, bottom = 0, tn = 0, bn = 0;
        for (double x = 0; x < 7.2; x += 0.36) {
            double t = p.ink(0, 0, x, 1, x + 0.36, 5), b = p.ink(0, 0, x, 5, x + 0.36, 9);
            top += t * x, tn += t, bottom += b * x, bn += b;
        }
        return top / tn - bottom / bn;
    };
    EXPECT_NEAR(lean(upright), 0, 0.2);
    EXPECT_GT(lean(italic), 0.5);
}

TEST(PngRenderer, BitImageDots)
{
    kv::Setup escp;
    escp.model = kv::Model::Escp;
    // Eight columns of all eight pins at 60 dots per inch: a block of dots
    // 8/60 inch wide and 8/72 inch high at the head.
    PngInk png("\x1bK\x08" + std::string(1, '\0') + std::string(8, '\xff'), escp);
    EXPECT_GT(png.ink(0, 0, 1, 1, 8, 7), 60);
    EXPECT_LT(png.ink(0, 2, 2, 0, 7.2, 12), 0.5);
}

TEST(PngRenderer, FileNames)
{
    EXPECT_EQ(kv::png_name("out.png", 1, true), "out.png");
    EXPECT_EQ(kv::png_name("out.png", 2, false), "out-2.png");
    EXPECT_EQ(kv::png_name("dir.d/out", 1, false), "dir.d/out-1");
    EXPECT_EQ(kv::png_name("p%d.png", 1, true), "p1.png");
    EXPECT_EQ(kv::png_name(".png", 3, false), ".png-3");
}

bool have_tool(const char* name)
{
    std::string probe = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

std::string command_output(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// The value of a field of pdfinfo's report.
std::string info_field(const std::string& info, const std::string& name)
{
    size_t at = info.find(name + ":");
    if (at == std::string::npos) return "";
    size_t begin = info.find_first_not_of(' ', at + name.size() + 1);
    return info.substr(begin, info.find('\n', begin) - begin);
}

TEST(PdfRenderer, TextAndPagesReadBack)
{
    if (!have_tool("pdftotext") || !have_tool("pdfinfo"))
        GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are not installed";
    char dir[] = "/tmp/kelvo-view-pdf-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string pdf = std::string(dir) + "/out.pdf";
    kv::StringSink bytes;
    render_to_file(*kv::pdf_renderer(bytes),
                   sheets_of("[N1]Plain Bold Under Struck\r      Bold\r"
                             "           _____ ------\r\n"
                             "[F2:01]\r\nx\r\n[W:01]\r\n"
                             "\f[L33][N2]second caf\x82"),
                   bytes, pdf);
    std::string text = command_output("pdftotext -layout " + pdf + " -");
    std::string info = command_output("pdfinfo " + pdf);
    std::remove(pdf.c_str());
    rmdir(dir);
    EXPECT_NE(text.find("Plain Bold Under Struck\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("BBold"), std::string::npos);
    EXPECT_EQ(text.find('_'), std::string::npos);
    // A sheet of ASCII alone and one with a character beyond it, whose text
    // goes beside its glyphs, read back alike.
    EXPECT_NE(text.find("second caf\xC3\xA9"), std::string::npos) << text;
    EXPECT_EQ(info_field(info, "Pages"), "2") << info;
    EXPECT_EQ(info_field(info, "Page size"), "612 x 792 pts (letter)") << info;
}

}  // namespace
