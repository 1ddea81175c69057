// Titles with their page numbers.
#include <cstring>

#include "base/output.h"
#include "base/params.h"
#include "definitions/definitions.h"
#include "device/device.h"
#include "format/format.h"
#include "format/line_state.h"
#include "input/words.h"

// Keeps a left, centre and right part for each title kind and prints them as one line of
// title_width columns. page.cpp sets VL first, then calls put_title, which measures all three
// parts, shares the columns left over between two gaps, and places each piece against the room
// that remains.
static Title titles[TITLE_KINDS];

const Title& title_of(TitleKind kind)
{
    return titles[kind];
}

void reset_titles()
{
    // By reference: centre and right point into the buf of their own Title, so those of a copy
    // would still point into the original.
    for (Title& t : titles) {
        t.buf[0] = 0;
        t.centre = t.buf;
        t.right = t.buf;
    }
}

void put_page_number(int16_t number)
{
    char text[NUMBER_DIGITS + 1];
    format_number(number, text, NUMBER_DIGITS);
    put_device_text(text);
}

void put_title_part(const char* part, int16_t number)
{
    for (const char* p = part; *p != 0; p++) {
        if (is_number_mark(static_cast<unsigned char>(*p)))
            put_page_number(number);
        else
            put_device_char(static_cast<unsigned char>(*p));
    }
}

// Width of one title part; its top level joins the top extent.
static int16_t part_width(const char* part, int16_t number, bool first)
{
    int16_t w = STRLN3(part, 0, number);
    // Levels above the line are negative, so the smallest is the highest. The left part replaces
    // whatever pending.top held.
    if (first || line_top < pending.top) pending.top = line_top;
    return w;
}

// Places a part when it fits the room left; returns the room then left.
static int16_t place_part(const char* part, int16_t w, int16_t room, int16_t number)
{
    // A part that is too wide is dropped whole; a narrower one after it may still be printed.
    if (w > room) return room;
    put_title_part(part, number);
    return w16(static_cast<long>(room) - w);
}

static int16_t place_gap(int16_t g, int16_t room)
{
    // A gap that would use up the room is left out, so with an empty right part no blanks trail
    // the centre.
    if (g >= room) return room;
    put_blanks(g);
    return w16(static_cast<long>(room) - g);
}

void put_title(const char* left, const char* centre, const char* right, int16_t number)
{
    int16_t wl = part_width(left, number, true);
    int16_t wc = part_width(centre, number, false);
    int16_t wr = part_width(right, number, false);
    // With title_width 60 and parts of 10, 7 and 6 columns, gap is 37, g1 18 and g2 19; room goes
    // 60, 50, 32, 25, 6, 0.
    int16_t gap = w16(static_cast<long>(params.title_width.s[0]) - wl - wc - wr);
    if (gap < 0) gap = 0;
    int16_t g1 = static_cast<int16_t>(gap / 2);
    int16_t g2 = static_cast<int16_t>(gap - g1);
    int16_t room = params.title_width.s[0];
    room = place_part(left, wl, room, number);
    room = place_gap(g1, room);
    room = place_part(centre, wc, room, number);
    room = place_gap(g2, room);
    place_part(right, wr, room, number);
    print_line(page.VL);
    outch(13);
}

void set_title(TitleKind kind, const char* line)
{
    Title& t = titles[kind];
    split_title(line, t.buf, &t.centre, &t.right);
}
