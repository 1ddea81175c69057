// Page layout: placing lines on the page, spacing, and the tops and bottoms of pages.
#include "base/output.h"
#include "base/params.h"
#include "device/device.h"
#include "format/format.h"
#include "format/line_state.h"
#include "input/seam.h"
#include "input/where.h"
#include "platform/platform.h"

static PageState state = {-1, 0, 1, 62};
const PageState& page = state;

PageState& page_for_tests()
{
    return state;
}

// Raises VL until the new line's top clears the lowest level of the line
// printed before it, but never beyond limit.
static void clear_last_line(int16_t limit)
{
    int16_t a = w16((static_cast<long>(state.VL) - paper.LASTVL) * paper.FRSTEPS);
    int16_t b = w16(static_cast<long>(paper.LASTBOT) - pending.top);
    if (paper.LASTBOT == 0 || pending.top == 0) b = w16(b + 1);
    while (a < b && state.VL < limit) {
        a = w16(static_cast<long>(a) + paper.FRSTEPS);
        state.VL = w16(state.VL + 1);
    }
}

// The clearance step; a line pushed onto or past the foot of the text area
// goes onto the next page instead, at its first text line or lower.
static void make_clearance()
{
    bool on_page = state.VL < state.text_bottom;
    clear_last_line(INT16_MAX);
    if (!on_page || state.VL < state.text_bottom) return;
    page_bottom();
    page_top();
    clear_last_line(w16(state.text_bottom - 1));
}

void put_line(const char* line)
{
    if (state.VL < 0 || state.VL >= state.text_bottom) page_top();
    make_clearance();
    need_lines(0);
    emit_line(line);
    put_param(P_TI, params.indent.s[0]);
    state.VL = w16(static_cast<long>(state.VL) + params.line_spacing.s[0]);
    if (state.VL >= state.text_bottom) page_bottom();
}

void emit_line(const char* line)
{
    put_blanks(params.next_indent);
    put_device_text(line);
    end_device_text();
    print_line(state.VL);
}

void space_lines(int16_t n)
{
    break_line();
    if (state.VL >= state.text_bottom) return;
    if (state.VL < 0) page_top();
    state.VL = w16(static_cast<long>(state.VL) + n);
    if (state.VL >= state.text_bottom) page_bottom();
}

void need_lines(int16_t n)
{
    if (w16(static_cast<long>(state.text_bottom) - n) <= state.VL && state.VL < state.text_bottom) {
        space_lines(MAX_LINES);
        state.current_page = w16(state.current_page + 1);
        state.next_page = state.current_page;
    }
}

static bool is_odd(int16_t n) { return n % 2 != 0; }

// The title of the kind for the page being filled, on the line at VL.
static void put_page_title(TitleKind kind)
{
    static const char* const names[TITLE_KINDS] = {"EH", "OH", "EF", "OF"};
    const Title& t = title_of(kind);
    if (where_tap)
        where_tap(WHERE_TITLE_BEGINS, names[kind]);
    put_title(t.buf, t.centre, t.right, state.current_page);
    if (where_tap)
        where_tap(WHERE_TITLE_ENDS, nullptr);
}

void page_top()
{
    swap_print_attributes();
    state.current_page = state.next_page;
    state.next_page = w16(state.next_page + 1);
    reset_print_modes();
    suppress_output(state.current_page < params.first_page ||
                    state.current_page > params.last_page);
    if (params.pause_flag != 0) pause_for_key();
    paper_top_of_sheet();
    if (params.M1.s[0] > 0) {
        state.VL = w16(params.M1.s[0] - 1);
        put_page_title(is_odd(state.current_page) ? ODD_HEADER : EVEN_HEADER);
    }
    state.VL = w16(static_cast<long>(params.M1.s[0]) + params.M2.s[0]);
    paper_clear_fraction();
    swap_print_attributes();
}

// The end of the sheet: a form feed, or line feeds down to the next sheet.
static void feed_to_next_sheet()
{
    if (params.ff_flag != 0)
        outch(12);
    else
        padv(state.VL, paper.VLF);
    to_whole();
}

void page_bottom()
{
    swap_print_attributes();
    reset_print_modes();
    paper_clear_fraction();
    state.VL = w16(static_cast<long>(state.text_bottom) + params.M3.s[0]);
    if (params.M4.s[0] > 0) put_page_title(is_odd(state.current_page) ? ODD_FOOTER : EVEN_FOOTER);
    state.VL = params.page_length.s[0];
    feed_to_next_sheet();
    paper_new_sheet();
    swap_print_attributes();
}

bool between_pages()
{
    return state.VL >= 0 && state.VL >= state.text_bottom;
}

void recompute_text_bottom()
{
    state.text_bottom = w16(static_cast<long>(params.page_length.s[0]) - params.M3.s[0] -
                            params.M4.s[0]);
}

void page_length_changed(bool between)
{
    recompute_text_bottom();
    if (between)
        state.VL = params.page_length.s[0];
}

// .BP: ends the page in progress and numbers the next one.
void break_page(int16_t value, int sign)
{
    if (value == NO_ARG && (state.VL <= 0 || state.VL >= state.text_bottom))
        return;
    if (state.VL > 0)
        space_lines(MAX_LINES);
    set_param(&state.current_page, value, sign, w16(state.current_page + 1), 0, MAX_PAGE);
    state.next_page = state.current_page;
}

void set_next_page(int16_t value, int sign)
{
    set_param(&state.next_page, value, sign, state.next_page, 1, MAX_PAGE);
}

// The number that "#" stands for: the next page's between pages and before
// the first, else the number of the page being filled.
int16_t page_number_now()
{
    if (state.VL < 0 || state.VL >= params.page_length.s[0])
        return state.next_page;
    return state.current_page;
}

void reset_format()
{
    state.VL = -1;
    recompute_text_bottom();
    state.current_page = 0;
    state.next_page = 1;
    reset_titles();
    reset_filler();
}
