// PDF and PNG renderers: the sheets drawn with cairo in a monospace font,
// every strike drawn where the head struck it, so overstrikes overprint.
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "viewer/render.h"

namespace kv {

namespace {

// A restrike lands a little beside the first one, as a worn head does; the
// glyph grows heavier, which is how double strikes look on paper.
constexpr double RESTRIKE_SHIFT_PT = 0.5;
constexpr int RESTRIKES_DRAWN = 3;

void setup_font(cairo_t* cr)
{
    cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_set_font_size(cr, 12.0);
    cairo_text_extents_t e;
    cairo_text_extents(cr, "M", &e);
    if (e.x_advance > 0) cairo_set_font_size(cr, 12.0 * COLUMN_PT / e.x_advance);
}

double column_x(int col)
{
    return LEFT_PT + col * COLUMN_PT;
}

// The first strike of each cell's base character is drawn as text, in
// runs along a line, so that the page's text can be searched and copied.
void draw_text(cairo_t* cr, const Sheet& sheet)
{
    std::string run;
    int run_y = -1, run_col = 0, next_col = -1;
    auto flush = [&]() {
        if (run.empty()) return;
        cairo_move_to(cr, column_x(run_col), run_y + BASELINE_PT);
        cairo_show_text(cr, run.c_str());
        run.clear();
    };
    for (const auto& kv : sheet.cells) {
        int y = kv.first.first, col = kv.first.second;
        Reading reading = read_cell(kv.second);
        const Strike* base = base_glyph(reading);
        if (run.empty() || y != run_y || col != next_col) {
            flush();
            run_y = y, run_col = col;
        }
        run += glyph_utf8(base->ch);
        next_col = col + 1;
    }
    flush();
}

void draw_glyph_path(cairo_t* cr, double x, int y, unsigned char ch)
{
    cairo_move_to(cr, x, y + BASELINE_PT);
    cairo_text_path(cr, glyph_utf8(ch).c_str());
    cairo_fill(cr);
}

// Every other strike: restrikes, the underscores and hyphens struck over
// characters, and other characters overprinted in the same cell.
void draw_overstrikes(cairo_t* cr, const Sheet& sheet)
{
    for (const auto& kv : sheet.cells) {
        int y = kv.first.first;
        double x = column_x(kv.first.second);
        Reading reading = read_cell(kv.second);
        unsigned char base = base_glyph(reading)->ch;
        for (const Strike& s : kv.second.strikes) {
            int drawn = std::min(s.count, RESTRIKES_DRAWN + 1);
            for (int k = s.ch == base ? 1 : 0; k < drawn; ++k)
                draw_glyph_path(cr, x + k * RESTRIKE_SHIFT_PT, y, s.ch);
        }
    }
}

void draw_sheet(cairo_t* cr, const Sheet& sheet)
{
    cairo_set_source_rgb(cr, 0, 0, 0);
    setup_font(cr);
    draw_text(cr, sheet);
    draw_overstrikes(cr, sheet);
}

cairo_status_t write_stdout(void*, const unsigned char* data, unsigned int length)
{
    return std::fwrite(data, 1, length, stdout) == length ? CAIRO_STATUS_SUCCESS
                                                          : CAIRO_STATUS_WRITE_ERROR;
}

std::string cairo_problem(cairo_status_t status, const std::string& name)
{
    return "cannot write " + name + ": " + cairo_status_to_string(status);
}

}  // namespace

std::string render_pdf(const std::vector<Sheet>& sheets, const std::string& path)
{
    double width = paper_width_pt(sheets);
    double first = sheets.empty() ? 792.0 : sheet_height_pt(sheets[0]);
    cairo_surface_t* surface =
        path == "-" ? cairo_pdf_surface_create_for_stream(write_stdout, nullptr, width, first)
                    : cairo_pdf_surface_create(path.c_str(), width, first);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "kelvo-view");
    cairo_t* cr = cairo_create(surface);
    for (const Sheet& sheet : sheets) {
        cairo_pdf_surface_set_size(surface, width, sheet_height_pt(sheet));
        draw_sheet(cr, sheet);
        cairo_show_page(cr);
    }
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (path == "-") std::fflush(stdout);
    return status == CAIRO_STATUS_SUCCESS ? "" : cairo_problem(status, path);
}

std::string png_name(const std::string& pattern, int index, int count)
{
    std::string n = std::to_string(index);
    size_t mark = pattern.find("%d");
    if (mark != std::string::npos) return pattern.substr(0, mark) + n + pattern.substr(mark + 2);
    if (count == 1) return pattern;
    size_t dot = pattern.rfind('.');
    size_t slash = pattern.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return pattern + "-" + n;
    return pattern.substr(0, dot) + "-" + n + pattern.substr(dot);
}

std::string render_png(const std::vector<Sheet>& sheets, const std::string& pattern,
                       double dpi, std::vector<std::string>* written)
{
    double scale = dpi / 72.0;
    double width = paper_width_pt(sheets);
    int index = 0;
    for (const Sheet& sheet : sheets) {
        std::string name = png_name(pattern, ++index, static_cast<int>(sheets.size()));
        int w = static_cast<int>(std::ceil(width * scale));
        int h = static_cast<int>(std::ceil(sheet_height_pt(sheet) * scale));
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_scale(cr, scale, scale);
        draw_sheet(cr, sheet);
        cairo_status_t status = cairo_status(cr);
        cairo_destroy(cr);
        if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png(surface, name.c_str());
        cairo_surface_destroy(surface);
        if (status != CAIRO_STATUS_SUCCESS) return cairo_problem(status, name);
        if (written) written->push_back(name);
    }
    return "";
}

void release_fonts()
{
    cairo_debug_reset_static_data();
    FcFini();
}

}  // namespace kv
