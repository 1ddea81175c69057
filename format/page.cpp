// Page layout: placing lines on the page, spacing, and the tops and bottoms of pages.
#include "device/device.h"
#include "driver/driver.h"
#include "format/format.h"
#include "platform/platform.h"

int16_t VL = -1;
int16_t current_page = 0, next_page = 1;
int16_t text_bottom = 62;
int16_t page_suppressed = 0;

// Raises VL until the new line's top clears the lowest level of the line
// printed before it, but never beyond limit.
static void clear_last_line(int16_t limit)
{
    int16_t a = w16((static_cast<long>(VL) - LASTVL) * FRSTEPS);
    int16_t b = w16(static_cast<long>(LASTBOT) - pending.top);
    if (LASTBOT == 0 || pending.top == 0) b = w16(b + 1);
    while (a < b && VL < limit) {
        a = w16(static_cast<long>(a) + FRSTEPS);
        VL = w16(VL + 1);
    }
}

// The clearance step; a line pushed onto or past the foot of the text area
// goes onto the next page instead, at its first text line or lower.
static void make_clearance()
{
    bool on_page = VL < text_bottom;
    clear_last_line(INT16_MAX);
    if (!on_page || VL < text_bottom) return;
    page_bottom();
    page_top();
    clear_last_line(w16(text_bottom - 1));
}

void put_line(const char* line)
{
    if (VL < 0 || VL >= text_bottom) page_top();
    make_clearance();
    need_lines(0);
    emit_line(line);
    next_indent = indent.s[0];
    VL = w16(static_cast<long>(VL) + line_spacing.s[0]);
    if (VL >= text_bottom) page_bottom();
}

void emit_line(const char* line)
{
    put_blanks(next_indent);
    put_device_text(line);
    if (devpos >= 0 && devpos < DEVBUF_SIZE) devbuf[devpos] = 0;
    print_line();
}

void space_lines(int16_t n)
{
    break_line();
    if (VL >= text_bottom) return;
    if (VL < 0) page_top();
    VL = w16(static_cast<long>(VL) + n);
    if (VL >= text_bottom) page_bottom();
}

void need_lines(int16_t n)
{
    if (w16(static_cast<long>(text_bottom) - n) <= VL && VL < text_bottom) {
        space_lines(MAX_LINES);
        current_page = w16(current_page + 1);
        next_page = current_page;
    }
}

static bool is_odd(int16_t n) { return n % 2 != 0; }

void page_top()
{
    swap_print_attributes();
    current_page = next_page;
    next_page = w16(next_page + 1);
    ulmode = 0;
    xmode = 0;
    strikes = 1;
    page_suppressed = current_page < first_page || current_page > last_page ? 1 : 0;
    LASTVL = -1;
    if (pause_flag != 0) pause_for_key();
    PL = 0;
    PLF = 0;
    if (M1.s[0] > 0) {
        VL = w16(M1.s[0] - 1);
        const Title* t = is_odd(current_page) ? &odd_header : &even_header;
        put_title(t->buf, t->centre, t->right, current_page);
    }
    VL = w16(static_cast<long>(M1.s[0]) + M2.s[0]);
    VLF = 0;
    swap_print_attributes();
}

// The end of the sheet: a form feed, or line feeds down to the next sheet.
static void feed_to_next_sheet()
{
    if (ff_flag != 0)
        outch(12);
    else
        padv();
    to_whole();
}

void page_bottom()
{
    swap_print_attributes();
    strikes = 1;
    ulmode = 0;
    xmode = 0;
    VLF = 0;
    VL = w16(static_cast<long>(text_bottom) + M3.s[0]);
    if (M4.s[0] > 0) {
        const Title* t = is_odd(current_page) ? &odd_footer : &even_footer;
        put_title(t->buf, t->centre, t->right, current_page);
    }
    VLF = 0;
    VL = page_length.s[0];
    feed_to_next_sheet();
    LASTVL = -1;
    LASTBOT = 0;
    PL = 0;
    PLF = 0;
    swap_print_attributes();
}

static void empty_title(Title* t)
{
    t->buf[0] = 0;
    t->centre = t->buf;
    t->right = t->buf;
}

void init_page_state()
{
    VL = -1;
    text_bottom = w16(static_cast<long>(page_length.s[0]) - M3.s[0] - M4.s[0]);
    current_page = 0;
    next_page = 1;
    empty_title(&even_header);
    empty_title(&odd_header);
    empty_title(&even_footer);
    empty_title(&odd_footer);
}
