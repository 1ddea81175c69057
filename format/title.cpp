// Titles with their page numbers, and the appending of characters to the device line.
#include <cstring>

#include "definitions/definitions.h"
#include "device/device.h"
#include "driver/driver.h"
#include "format/format.h"

int16_t saved_ulmode = 0, saved_xmode = 0, saved_strikes = 0;
Title even_header, odd_header, even_footer, odd_footer;

static void swap16(int16_t* a, int16_t* b)
{
    int16_t t = *a;
    *a = *b;
    *b = t;
}

void swap_print_attributes()
{
    swap16(&ulmode, &saved_ulmode);
    swap16(&xmode, &saved_xmode);
    swap16(&strikes, &saved_strikes);
}

void put_device_char(int ch)
{
    if (ch == (SC.s[0] & 0xFF)) ch = ' ';
    if (ch == '\n') ch = 0;
    if (devpos < 0 || devpos >= DEVBUF_SIZE - 1) return;
    devbuf[devpos] = static_cast<unsigned char>(ch);
    devbuf[devpos + 1] = 0;
    devpos = w16(devpos + 1);
}

static void replace_bytes(unsigned char* p, size_t n, int from, int to)
{
    if (from == to) return;
    unsigned char* end = p + n;
    while ((p = static_cast<unsigned char*>(memchr(p, from, static_cast<size_t>(end - p)))) != nullptr)
        *p++ = static_cast<unsigned char>(to);
}

// put_device_char for each character of s: the characters that fit are
// copied, the space character made a blank, a newline a zero byte.
void put_device_text(const char* s)
{
    if (devpos < 0 || devpos >= DEVBUF_SIZE - 1) return;
    unsigned char* d = devbuf + devpos;
    size_t n = strnlen(s, static_cast<size_t>(DEVBUF_SIZE - 1 - devpos));
    if (n == 0) return;
    memcpy(d, s, n);
    replace_bytes(d, n, SC.s[0] & 0xFF, ' ');
    replace_bytes(d, n, '\n', 0);
    d[n] = 0;
    devpos = static_cast<int16_t>(devpos + static_cast<int>(n));
}

// put_device_char(' ') n times.
void put_blanks(int16_t n)
{
    if (n <= 0 || devpos < 0 || devpos >= DEVBUF_SIZE - 1) return;
    int room = DEVBUF_SIZE - 1 - devpos;
    int k = n < room ? n : room;
    memset(devbuf + devpos, ' ', static_cast<size_t>(k));
    devpos = static_cast<int16_t>(devpos + k);
    devbuf[devpos] = 0;
}

int16_t format_number(int16_t n, char* buf, int16_t limit)
{
    if (limit < 1) {
        buf[0] = 0;
        return 0;
    }
    int v = n < 0 ? -static_cast<int>(n) : n;
    int i = 0;
    buf[0] = 0;
    do {
        buf[++i] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0 && i < limit);
    if (n < 0 && i < limit) buf[++i] = '-';
    for (int a = 0, b = i; a < b; a++, b--) {
        char t = buf[a];
        buf[a] = buf[b];
        buf[b] = t;
    }
    return static_cast<int16_t>(i);
}

void put_page_number(int16_t number)
{
    char text[NUMBER_DIGITS + 1];
    format_number(number, text, NUMBER_DIGITS);
    for (const char* p = text; *p != 0; p++) put_device_char(static_cast<unsigned char>(*p));
}

void put_title_part(const char* part, int16_t number)
{
    for (const char* p = part; *p != 0; p++) {
        if (*p == '#')
            put_page_number(number);
        else
            put_device_char(static_cast<unsigned char>(*p));
    }
}

// Width of one title part; its top level joins the top extent.
static int16_t part_width(const char* part, int16_t number, bool first)
{
    int16_t w = STRLN3(part, 0, number);
    if (first || line_top < pending.top) pending.top = line_top;
    return w;
}

// Places a part when it fits the room left; returns the room then left.
static int16_t place_part(const char* part, int16_t w, int16_t room, int16_t number)
{
    if (w > room) return room;
    put_title_part(part, number);
    return w16(static_cast<long>(room) - w);
}

static int16_t place_gap(int16_t g, int16_t room)
{
    if (g >= room) return room;
    put_blanks(g);
    return w16(static_cast<long>(room) - g);
}

void put_title(const char* left, const char* centre, const char* right, int16_t number)
{
    int16_t wl = part_width(left, number, true);
    int16_t wc = part_width(centre, number, false);
    int16_t wr = part_width(right, number, false);
    int16_t gap = w16(static_cast<long>(title_width.s[0]) - wl - wc - wr);
    if (gap < 0) gap = 0;
    int16_t g1 = static_cast<int16_t>(gap / 2);
    int16_t g2 = static_cast<int16_t>(gap - g1);
    int16_t room = title_width.s[0];
    room = place_part(left, wl, room, number);
    room = place_gap(g1, room);
    room = place_part(centre, wc, room, number);
    room = place_gap(g2, room);
    place_part(right, wr, room, number);
    print_line();
    outch(13);
}

void set_title(Title* t, const char* line)
{
    split_title(line, t->buf, &t->centre, &t->right);
}

void program_reset_format()
{
    saved_ulmode = saved_xmode = saved_strikes = 0;
    word_top = word_bottom = line_top = line_bottom = 0;
}
