// Appending characters to the device line, as the page layout builds it.
#include <cstring>

#include "base/params.h"
#include "device/device.h"
#include "device/line_state.h"
#include "translate/translate.h"

void put_device_char(int ch)
{
    if (ch == (params.SC.s[0] & 0xFF)) ch = ' ';
    if (ch == '\n') ch = 0;
    if (dev.devpos < 0 || dev.devpos >= DEVBUF_SIZE - 1) return;
    dev.devbuf[dev.devpos] = static_cast<unsigned char>(ch);
    dev.devbuf[dev.devpos + 1] = 0;
    dev.devpos = w16(dev.devpos + 1);
}

static void replace_bytes(unsigned char* p, size_t n, int from, int to)
{
    if (from == to) return;
    unsigned char* end = p + n;
    while ((p = static_cast<unsigned char*>(
                memchr(p, from, static_cast<size_t>(end - p)))) != nullptr)
        *p++ = static_cast<unsigned char>(to);
}

// put_device_char for each character of s: the characters that fit are
// copied, the space character made a blank, a newline a zero byte.
void put_device_text(const char* s)
{
    if (dev.devpos < 0 || dev.devpos >= DEVBUF_SIZE - 1) return;
    unsigned char* d = dev.devbuf + dev.devpos;
    size_t n = strnlen(s, static_cast<size_t>(DEVBUF_SIZE - 1 - dev.devpos));
    if (n == 0) return;
    memcpy(d, s, n);
    replace_bytes(d, n, params.SC.s[0] & 0xFF, ' ');
    replace_bytes(d, n, '\n', 0);
    d[n] = 0;
    dev.devpos = static_cast<int16_t>(dev.devpos + static_cast<int>(n));
}

// put_device_char(' ') n times.
void put_blanks(int16_t n)
{
    if (n <= 0 || dev.devpos < 0 || dev.devpos >= DEVBUF_SIZE - 1) return;
    int room = DEVBUF_SIZE - 1 - dev.devpos;
    int k = n < room ? n : room;
    memset(dev.devbuf + dev.devpos, ' ', static_cast<size_t>(k));
    dev.devpos = static_cast<int16_t>(dev.devpos + k);
    dev.devbuf[dev.devpos] = 0;
}

static bool plain_translations_off;

void plain_translations(bool on)
{
    plain_translations_off = !on;
}

// Puts the translation character in before the character at i of the line
// of n bytes, when there is room.
static bool pair_up(int i, int n)
{
    if (n + 1 >= DEVBUF_SIZE) return false;
    memmove(dev.devbuf + i + 1, dev.devbuf + i, static_cast<size_t>(n - i + 1));
    dev.devbuf[i] = static_cast<unsigned char>(params.TC.s[0]);
    return true;
}

void translate_plain_chars()
{
    if (plain_translations_off || !translates_high_chars() || pair_char(params.TC.s[0]) < 0) return;
    const uint16_t* bits = char_bits();
    int n = static_cast<int>(strnlen(reinterpret_cast<char*>(dev.devbuf), DEVBUF_SIZE - 1));
    for (int i = 0; i < n; i++) {
        unsigned char c = dev.devbuf[i];
        if (bits[c] & CH_PAIR) {
            i++;   // the pair's second character
        } else if (c >= 128 && table_entry(trtab, c) != NULLPOS && pair_up(i, n)) {
            n++;
            i++;
        }
    }
}

void end_device_text()
{
    if (dev.devpos >= 0 && dev.devpos < DEVBUF_SIZE) dev.devbuf[dev.devpos] = 0;
}
