// Printable width of words, lines and title parts, and the indent of centred lines.
#include <cstring>

#include "base/messages.h"
#include "base/params.h"
#include "device/device.h"
#include "format/format.h"
#include "format/line_state.h"
#include "input/words.h"
#include "platform/platform.h"
#include "translate/translate.h"

// Finds how many columns a string takes and how far it rises above or sinks below its line. A
// string of plain characters is as wide as it is long; any other is walked by measure_chars, which
// keeps its position in a Measure and hands control pairs to measure_control. STRLN3 leaves the
// levels in the word or line pair, by mode, and the next measurement in that mode may overwrite
// them.
int16_t word_top = 0, word_bottom = 0;
int16_t line_top = 0, line_bottom = 0;

// The working values of one measurement.
struct Measure {
    int16_t column;
    // Rightmost column that a backward move has left; a string ending short of it is ill-formed.
    int16_t furthest;
    int16_t mark[3];
    // 0 is the line itself and up is negative; the string must come back to 0 by its end.
    int16_t level;
    int16_t top;
    int16_t bottom;
};

static int16_t larger(int16_t a, int16_t b) { return a > b ? a : b; }

// The columns a "#" takes for the number it stands for.
static int16_t number_columns(int16_t number)
{
    int16_t n = 1;
    if (number > 9) n++;
    if (number > 99) n++;
    if (number > 999) n++;
    return n;
}

// One control pair; returns false when the string is ill-formed by it.
static bool measure_control(Measure* m, int nx)
{
    if ((bits_of(nx) & CH_TC) || nx == 0) return false;
    const PairRule* r = control_pair(nx);
    if (r == nullptr) return has_printer_code(nx);
    switch (r->function) {
    case PAIR_BACK:
        m->furthest = larger(m->furthest, m->column);
        if (m->column == 0) return false;
        m->column = w16(m->column - 1);
        return true;
    case PAIR_RAISE:
        m->level = w16(m->level - 1);
        if (m->level < m->top) m->top = m->level;
        return true;
    case PAIR_LOWER:
        m->level = w16(m->level + 1);
        if (m->level > m->bottom) m->bottom = m->level;
        return true;
    case PAIR_SAVE:
        m->mark[r->slot] = m->column;
        return true;
    case PAIR_RESTORE:
        m->furthest = larger(m->furthest, m->column);
        m->column = m->mark[r->slot];
        return true;
    default: return true;
    }
}

// Walks the string; returns false at the first ill-formed character.
static bool measure_chars(Measure* m, const unsigned char* s, int mode, int16_t number)
{
    const uint16_t* bits = char_bits();
    for (int i = 0; s[i] != 0; i++) {
        uint16_t b = bits[s[i]];
        if (b & CH_NUMBER) {
            m->column = w16(m->column + number_columns(number));
        } else if (!(b & CH_PAIR)) {
            if (mode == 1 && !(b & CH_GRAPHIC)) return false;
            m->column = w16(m->column + plain_columns(1));
        } else if (b & CH_TC) {
            // i stays on the first character of the pair, so the next turn measures the second
            // one, and only that one adds columns.
            if (char_class(s[i + 1]) != CLS_PRINTABLE) return false;
        } else {
            int nx = s[i + 1];
            // The zero byte is not stepped over, or the loop would run past the end;
            // measure_control rejects the pair.
            if (nx != 0) i++;
            if (!measure_control(m, nx)) return false;
        }
    }
    return true;
}

static int16_t ill_formed(const char* s)
{
    msg(MSG_ILL_FORMED, s);
    // The width falls back to the byte count, control characters included.
    return w16(static_cast<long>(std::strlen(s)));
}

// The plain characters at the start of s.
static int plain_stretch(const unsigned char* s, int mode)
{
    const uint16_t* bits = char_bits();
    uint16_t not_plain = not_plain_mask(mode);
    // The count stays inside the string only as long as the zero byte is not plain; callers test
    // s[n] for zero to see whether all of it was.
    int n = 0;
    while (is_plain(bits, not_plain, s[n])) n++;
    return n;
}

// The measure of a string whose first plain characters (plain_stretch) are
// behind it: they take a column each, the walk starts at the first other.
static Measure measure_from(int plain)
{
    return {w16(plain_columns(plain)), 0, {-255, -255, -255}, 0, 0, 0};
}

// STRLN3 for a string that is not all plain, the first plain ones of them.
static int16_t __attribute__((noinline)) measure_string(const char* s, int mode, int16_t number, int plain)
{
    const unsigned char* u = reinterpret_cast<const unsigned char*>(s);
    Measure m = measure_from(plain);
    if (!measure_chars(&m, u + plain, mode, number) || m.level != 0)
        return ill_formed(s);
    if (mode == 1) {
        word_top = m.top;
        word_bottom = m.bottom;
    } else {
        line_top = m.top;
        line_bottom = m.bottom;
    }
    if (m.column < m.furthest)
        return ill_formed(s);
    return m.column;
}

int16_t STRLN3(const char* s, int mode, int16_t number)
{
    const unsigned char* u = reinterpret_cast<const unsigned char*>(s);
    int n = plain_stretch(u, mode);
    if (u[n] != 0)
        return measure_string(s, mode, number, n);
    return plain_width(n, mode);
}

// STRLN3's width in the mode, without its message and its extents.
static int16_t quiet_width(const char* s, int mode, int16_t number)
{
    const unsigned char* u = reinterpret_cast<const unsigned char*>(s);
    int n = plain_stretch(u, mode);
    if (u[n] == 0)
        return w16(n);
    Measure m = measure_from(n);
    if (!measure_chars(&m, u + n, mode, number) || m.level != 0 || m.column < m.furthest)
        return w16(static_cast<long>(std::strlen(s)));
    return m.column;
}

int16_t word_width(const char* s)
{
    return quiet_width(s, 1, 1);
}

int16_t line_width(const char* s, int16_t number)
{
    return quiet_width(s, 0, number);
}

void center_line(const char* line)
{
    int16_t w = STRLN3(line, 0, 1);
    int16_t ind = static_cast<int16_t>(
        w16(static_cast<long>(params.right_margin.s[0]) + params.next_indent - w) / 2);
    put_param(P_TI, ind > 0 ? ind : 0);
    pending.top = line_top;
}
