// PDF and PNG renderers: the sheets drawn with cairo in a monospace font,
// every strike drawn where the head struck it, so overstrikes overprint.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "viewer/render.h"

namespace kv {

namespace {

// A restrike lands a little beside the first one, as a worn head does; the
// glyph grows heavier, which is how double strikes look on paper.
constexpr double RESTRIKE_SHIFT_PT = 0.5;
constexpr int RESTRIKES_DRAWN = 3;
// The printer's underline, below the baseline of the line.
constexpr double UNDERLINE_PT = 10.5;
constexpr double UNDERLINE_THICKNESS_PT = 0.6;
// Cairo holds the points of a path in fixed point, 8 bits of a unit.
constexpr double PEN_GRID = 256.0;

// The glyph of a character in one font, its advance and the character's
// UTF-8, which the text of a run carries beside it. A plain glyph is one
// that the PDF's map from glyphs back to characters already gives as this
// character (see FontGlyphs), so that the run needs no text for it.
struct Glyph {
    unsigned long index = 0;
    double advance = 0;
    char utf8[4] = {};
    int utf8_length = 0;   // 0 until the glyph is found
    bool plain = false;
};

// The glyphs of the font of one style, each found once: ASCII in a table,
// the rest by character.
class FontGlyphs {
public:
    // The glyph of ch; cr is set to the font.
    const Glyph& glyph(cairo_t* cr, char32_t ch)
    {
        if (ch < ASCII_GLYPHS) {
            Glyph& g = ascii_[ch];
            if (g.utf8_length == 0) g = find(cr, ch);
            return g;
        }
        auto found = others_.find(ch);
        if (found != others_.end()) return found->second;
        return others_[ch] = find(cr, ch);
    }

private:
    static constexpr char32_t ASCII_GLYPHS = 128;
    Glyph find(cairo_t* cr, char32_t ch)
    {
        std::string u = utf8(ch);
        cairo_glyph_t* g = nullptr;
        int n = 0;
        cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
        cairo_scaled_font_text_to_glyphs(font, 0, 0, u.data(), static_cast<int>(u.size()), &g, &n,
                                         nullptr, nullptr, nullptr);
        Glyph made;
        if (n > 0) {
            made.index = g[0].index;
            g[0].x = g[0].y = 0;
            cairo_text_extents_t e;
            cairo_scaled_font_glyph_extents(font, g, 1, &e);
            made.advance = e.x_advance;
        }
        cairo_glyph_free(g);
        std::copy(u.begin(), u.end(), made.utf8);
        made.utf8_length = static_cast<int>(u.size());
        made.plain = n == 1 && ch > ' ' && ch < 0x7F && first_code(font, made.index) == ch;
        return made;
    }
    // The lowest character below 128 that the font's character map sends to
    // the glyph (128 when none): the character that the PDF's map back
    // from the glyph gives, which cairo finds as the lowest in that map.
    char32_t first_code(cairo_scaled_font_t* font, unsigned long index)
    {
        if (!codes_read_) read_codes(font);
        auto found = first_codes_.find(index);
        return found == first_codes_.end() ? ASCII_GLYPHS : found->second;
    }
    void read_codes(cairo_scaled_font_t* font)
    {
        codes_read_ = true;
        FT_Face face = cairo_ft_scaled_font_lock_face(font);
        if (!face) return;
        FT_UInt index = 0;
        for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0 && code < ASCII_GLYPHS;
             code = FT_Get_Next_Char(face, code, &index))
            first_codes_.emplace(index, static_cast<char32_t>(code));
        cairo_ft_scaled_font_unlock_face(font);
    }
    Glyph ascii_[ASCII_GLYPHS];
    std::unordered_map<char32_t, Glyph> others_;
    bool codes_read_ = false;
    std::unordered_map<unsigned long, char32_t> first_codes_;   // by glyph
};

// The monospace family in its four faces, each made once for the whole
// rendering, and the size at which its characters are a tenth of an inch
// wide (the faces of other pitches and heights are scaled from it).
class Faces {
public:
    Faces()
    {
        for (int i = 0; i < 4; ++i)
            faces_[i] = cairo_toy_font_face_create(
                "monospace", i & 1 ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                i & 2 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    }
    ~Faces()
    {
        for (cairo_font_face_t* f : faces_) cairo_font_face_destroy(f);
    }
    Faces(const Faces&) = delete;
    Faces& operator=(const Faces&) = delete;
    cairo_font_face_t* of(const Style& st) const { return faces_[index(st)]; }
    // The glyphs of the font of st: its face, width, height and size.
    FontGlyphs& font(const Style& st)
    {
        uint32_t key = static_cast<uint32_t>(st.width) << 5 |
                       static_cast<uint32_t>(st.script + 1) << 3 | (st.tall ? 4u : 0u) |
                       static_cast<uint32_t>(index(st));
        return fonts_[key];
    }
    // Sets the font options of cr (no hinting, so that the advances are
    // exact) and gives the base size, measured on the first call.
    double prepare(cairo_t* cr)
    {
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
        if (base_ > 0) return base_;
        cairo_set_font_face(cr, faces_[0]);
        cairo_set_font_size(cr, 12.0);
        cairo_text_extents_t e;
        cairo_text_extents(cr, "M", &e);
        return base_ = e.x_advance > 0 ? 12.0 * COLUMN_PT / e.x_advance : 12.0;
    }

private:
    static int index(const Style& st) { return (st.italic ? 1 : 0) + (st.bold ? 2 : 0); }
    cairo_font_face_t* faces_[4];
    double base_ = 0;
    std::unordered_map<uint32_t, FontGlyphs> fonts_;   // by style; a font stays where it was made
};

// Italic, bold and bold italic of the same family, at the width of the
// pitch, the height of the print and the size of raised and lowered text.
void set_face(cairo_t* cr, const Faces& faces, double base, const Style& st)
{
    cairo_set_font_face(cr, faces.of(st));
    double size = st.script != 0 ? base * 2 / 3 : base;
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, size * st.width / COLUMN_UNITS, size * (st.tall ? 2 : 1));
    cairo_set_font_matrix(cr, &m);
}

// The baseline of print in the style on the line whose top is at y: raised
// text stands higher, lowered text lower, double-height text takes this
// line and the one below.
double baseline(int y, const Style& st)
{
    double b = y_pt(y) + BASELINE_PT;
    if (st.script > 0) b -= 3;
    if (st.script < 0) b += 2;
    if (st.tall) b += 12;
    return b;
}

// A cell struck once, in no underline mode: its one character, drawn as
// text, is all there is of it.
bool struck_once(const Cell& cell)
{
    return cell.strikes.size() == 1 && cell.strikes[0].count == 1 &&
        !cell.strikes[0].style.underline;
}

// The character of the cell drawn as text (read into *reading unless the
// cell was struck once), or null; *more is set when the cell has more to
// draw than that character.
const Strike* main_strike(const Cell& cell, Reading* reading, bool* more)
{
    if (struck_once(cell)) return &cell.strikes[0];
    *more = true;
    *reading = read_cell(cell);
    return base_glyph(*reading);
}

// The text of a sheet in the glyphs of one face, each where its
// character was struck, drawn in one operation: few operations keep
// cairo's work, and the regions it keeps of them, small. The characters
// that the glyphs stand for go with them, unless every glyph is plain,
// which the PDF maps back to its character all the same. Drawn, the run
// keeps its room for the next one.
class TextRun {
public:
    // Room for up to most glyphs, which the sheet's cells bound.
    void make_room(size_t most)
    {
        if (glyphs_.size() < most) glyphs_.resize(most), found_.resize(most);
    }
    // The glyph, where it stands; g stays where it is until the run is drawn.
    void add(cairo_glyph_t glyph, const Glyph& g)
    {
        glyphs_[used_] = glyph;
        found_[used_++] = &g;
        plain_ = plain_ && g.plain;
    }
    bool empty() const { return used_ == 0; }
    void draw(cairo_t* cr)
    {
        if (used_ == 0) return;
        if (plain_)
            cairo_show_glyphs(cr, glyphs_.data(), static_cast<int>(used_));
        else
            draw_with_text(cr);
        used_ = 0;
        plain_ = true;
    }

private:
    void draw_with_text(cairo_t* cr)
    {
        for (size_t i = 0; i < used_; ++i) {
            const Glyph* g = found_[i];
            clusters_.push_back(cairo_text_cluster_t{g->utf8_length, 1});
            text_.append(g->utf8, static_cast<size_t>(g->utf8_length));
        }
        cairo_show_text_glyphs(cr, text_.data(), static_cast<int>(text_.size()), glyphs_.data(),
                               static_cast<int>(used_), clusters_.data(),
                               static_cast<int>(clusters_.size()), cairo_text_cluster_flags_t(0));
        clusters_.clear(), text_.clear();
    }
    std::vector<cairo_glyph_t> glyphs_;   // the first used_ are the run's
    std::vector<const Glyph*> found_;     // the glyph of each, with its character
    size_t used_ = 0;
    std::vector<cairo_text_cluster_t> clusters_;
    std::string text_;
    bool plain_ = true;   // every glyph of the run is plain
};

// Where cairo holds a point that the pen is moved to on a surface drawn at
// its own scale: on the grid of 1/256 of a unit, the nearest point, a tie
// to the even one.
double on_pen_grid(double v)
{
    return std::nearbyint(v * PEN_GRID) / PEN_GRID;
}

// The first strike of each cell's base character is drawn as text, so
// that the page's text can be searched and copied: a run of glyphs for
// each stretch of cells in one style. A word (cells next to each other on
// a line) is placed as text is: its first glyph where the pen is moved to
// (which cairo holds in 1/256 of a unit), each next one an advance on. A
// picture draws each word on its own, since glyphs drawn in one operation
// that touch each other add their edges where separate ones lay them over;
// it is scaled, so cairo moves its pen. Gives whether a cell has more to
// draw than its character's first strike.
bool draw_text(cairo_t* cr, Faces& faces, TextRun& run, double base, const Sheet& sheet)
{
    bool more = false;
    Style run_style;
    FontGlyphs* font = nullptr;
    Reading reading;
    bool by_word = cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
    int word_y = -1, next_x = -1;
    double pen_x = 0, pen_y = 0;
    run.make_room(sheet.cells.size());
    for (const auto& kv : sheet.cells) {
        int y = kv.first.first, x = kv.first.second;
        const Strike* main = main_strike(kv.second, &reading, &more);
        if (!main) continue;
        bool same_style = !run.empty() && main->style == run_style;
        if (!same_style) {
            run.draw(cr);
            run_style = main->style;
            set_face(cr, faces, base, run_style);
            font = &faces.font(run_style);
        }
        if (!same_style || y != word_y || x != next_x) {
            if (by_word) {
                run.draw(cr);
                cairo_move_to(cr, x_pt(x), baseline(y, run_style));
                cairo_get_current_point(cr, &pen_x, &pen_y);
            } else {
                pen_x = on_pen_grid(x_pt(x)), pen_y = on_pen_grid(baseline(y, run_style));
            }
            word_y = y;
        }
        const Glyph& g = font->glyph(cr, main->ch);
        run.add(cairo_glyph_t{g.index, pen_x, pen_y}, g);
        pen_x += g.advance;
        next_x = x + main->style.width;
    }
    run.draw(cr);
    return more;
}

void draw_glyph_path(cairo_t* cr, const Faces& faces, double base, double x, int y,
                     const Strike& s)
{
    set_face(cr, faces, base, s.style);
    cairo_move_to(cr, x, baseline(y, s.style));
    cairo_text_path(cr, utf8(s.ch).c_str());
    cairo_fill(cr);
}

// Every other strike: restrikes, the underscores and hyphens struck over
// characters, other characters overprinted in the same cell, and the
// printer's own underline.
void draw_overstrikes(cairo_t* cr, const Faces& faces, double base, const Sheet& sheet)
{
    Reading reading;
    for (const auto& kv : sheet.cells) {
        if (struck_once(kv.second)) continue;
        int y = kv.first.first;
        double x = x_pt(kv.first.second);
        reading = read_cell(kv.second);
        const Strike* main = base_glyph(reading);
        for (const Strike& s : kv.second.strikes) {
            int drawn = std::min(s.count, RESTRIKES_DRAWN + 1);
            for (int k = main && s.ch == main->ch ? 1 : 0; k < drawn; ++k)
                draw_glyph_path(cr, faces, base, x + k * RESTRIKE_SHIFT_PT, y, s);
        }
        if (reading.style.underline) {
            cairo_rectangle(cr, x, y_pt(y) + UNDERLINE_PT, width_pt(reading.style.width),
                            UNDERLINE_THICKNESS_PT);
            cairo_fill(cr);
        }
    }
}

// The dots of bit images, round as the pins strike them.
void draw_dots(cairo_t* cr, const Sheet& sheet)
{
    for (const Dot& d : sheet.dots) {
        double r = std::max(y_pt(d.h), width_pt(d.w)) * 0.6;
        cairo_new_sub_path(cr);
        cairo_arc(cr, x_pt(d.x) + width_pt(d.w) / 2, y_pt(d.y) + y_pt(d.h) / 2, r, 0, 2 * M_PI);
    }
    cairo_fill(cr);
}

// What the sheets of one rendering share: the fonts and their glyphs, and
// the room of a run of text.
struct Drawing {
    Faces faces;
    TextRun run;
};

void draw_sheet(cairo_t* cr, Drawing& drawing, const Sheet& sheet)
{
    cairo_set_source_rgb(cr, 0, 0, 0);
    Faces& faces = drawing.faces;
    double base = faces.prepare(cr);
    if (draw_text(cr, faces, drawing.run, base, sheet)) draw_overstrikes(cr, faces, base, sheet);
    draw_dots(cr, sheet);
}

cairo_status_t write_sink(void* sink, const unsigned char* data, unsigned int length)
{
    return static_cast<ByteSink*>(sink)->write(data, length) ? CAIRO_STATUS_SUCCESS
                                                              : CAIRO_STATUS_WRITE_ERROR;
}

std::string cairo_problem(cairo_status_t status)
{
    return std::string("cairo: ") + cairo_status_to_string(status);
}

// The PDF surface is made with the first sheet, at its size; each later
// sheet sets its own size before it is drawn.
class PdfRenderer : public SheetRenderer {
public:
    PdfRenderer(ByteSink& out, const Paper& paper) : out_(out), paper_(paper) {}
    ~PdfRenderer() override { close(); }
    bool sheet(const Sheet& sheet, int) override
    {
        double w = sheet_width_pt(sheet, paper_), h = sheet_height_pt(sheet, paper_);
        if (!surface_) {
            surface_ = cairo_pdf_surface_create_for_stream(write_sink, &out_, w, h);
            cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "kelvo-view");
            cr_ = cairo_create(surface_);
        }
        cairo_pdf_surface_set_size(surface_, w, h);
        draw_sheet(cr_, drawing_, sheet);
        cairo_show_page(cr_);
        return cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
    }
    std::string finish() override
    {
        cairo_status_t status = close();
        return status == CAIRO_STATUS_SUCCESS ? "" : cairo_problem(status);
    }

private:
    cairo_status_t close()
    {
        if (!surface_) return CAIRO_STATUS_SUCCESS;
        cairo_status_t status = cairo_status(cr_);
        cairo_destroy(cr_);
        cairo_surface_finish(surface_);
        if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface_);
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
        cr_ = nullptr;
        return status;
    }

    ByteSink& out_;
    Paper paper_;
    Drawing drawing_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

// Each sheet drawn on a picture of its own, written out and dropped.
class PngRenderer : public SheetRenderer {
public:
    PngRenderer(PageSinks page_sink, double dpi, const Paper& paper)
        : page_sink_(std::move(page_sink)), scale_(dpi / 72.0), paper_(paper)
    {
    }
    bool sheet(const Sheet& sheet, int index) override
    {
        if (!problem_.empty()) return false;
        int w = static_cast<int>(std::ceil(sheet_width_pt(sheet, paper_) * scale_));
        int h = static_cast<int>(std::ceil(sheet_height_pt(sheet, paper_) * scale_));
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_scale(cr, scale_, scale_);
        draw_sheet(cr, drawing_, sheet);
        cairo_status_t status = cairo_status(cr);
        cairo_destroy(cr);
        ByteSink* out = status == CAIRO_STATUS_SUCCESS ? page_sink_(sheet, index) : nullptr;
        if (out) status = cairo_surface_write_to_png_stream(surface, write_sink, out);
        cairo_surface_destroy(surface);
        if (status != CAIRO_STATUS_SUCCESS) problem_ = cairo_problem(status);
        return out && problem_.empty();
    }
    std::string finish() override { return problem_; }

private:
    PageSinks page_sink_;
    double scale_;
    Paper paper_;
    Drawing drawing_;
    std::string problem_;
};

}  // namespace

std::unique_ptr<SheetRenderer> pdf_renderer(ByteSink& out, const Paper& paper)
{
    return std::make_unique<PdfRenderer>(out, paper);
}

std::unique_ptr<SheetRenderer> png_renderer(PageSinks page_sink, double dpi, const Paper& paper)
{
    return std::make_unique<PngRenderer>(std::move(page_sink), dpi, paper);
}

std::string png_name(const std::string& pattern, int number, bool single)
{
    std::string n = std::to_string(number);
    size_t mark = pattern.find("%d");
    if (mark != std::string::npos) return pattern.substr(0, mark) + n + pattern.substr(mark + 2);
    if (single) return pattern;
    size_t dot = pattern.rfind('.');
    size_t slash = pattern.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return pattern + "-" + n;
    return pattern.substr(0, dot) + "-" + n + pattern.substr(dot);
}

void release_fonts()
{
    cairo_debug_reset_static_data();
    FcFini();
}

}  // namespace kv
