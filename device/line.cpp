// Printing one device line: its vertical levels, the sweeps and passes of
// each level, the strike-through and underline rows, and the device state.
#include <cstring>

#include "device/device.h"

#include "base/output.h"
#include "base/params.h"
#include "device/line_state.h"
#include "input/where.h"
#include "text/scan.h"

DeviceLine dev;

// +1 for the level move down, -1 for up, 0 for any other control letter.
static int16_t level_move(int a)
{
    if (a == '-') return 1;
    if (a == '+') return -1;
    return 0;
}

// The characters that start a pair, TC and CF, as a byte set for strcspn
// (only 1 to 255 can stand in a line).
static void pair_starts(char set[3])
{
    int n = 0, tc = pair_char(params.TC.s[0]), cf = pair_char(params.CF.s[0]);
    if (tc > 0) set[n++] = static_cast<char>(tc);
    if (cf > 0) set[n++] = static_cast<char>(cf);
    set[n] = 0;
}

// The scans test a character against TC and CF before anything else, as
// char_class does; between pairs they pass over whole stretches at once.
void find_levels(const unsigned char* line, int16_t* top, int16_t* bottom)
{
    const char* s = reinterpret_cast<const char*>(line);
    const uint16_t* bits = char_bits();
    char starts[3];
    pair_starts(starts);
    int16_t cur = 0, hi = 0, lo = 0;
    for (size_t i = strcspn(s, starts); line[i] != 0; i += strcspn(s + i, starts)) {
        if (line[i + 1] == 0) break;
        if (!(bits[line[i]] & CH_TC)) {
            cur = w16(cur + level_move(line[i + 1]));
            if (cur > lo) lo = cur;
            if (cur < hi) hi = cur;
        }
        i += 2;
    }
    *top = hi;
    *bottom = lo;
}

// Between pairs the count passes over whole stretches; a byte below 32 that
// ends one is then taken on its own.
int16_t count_printable(int16_t level, const unsigned char* line)
{
    const uint16_t* bits = char_bits();
    bool skips = !(bits[0] & CH_PAIR);   // a zero byte that starts a pair is taken one by one
    const StretchScan scan = stretch_scan();
    int16_t cur = 0, n = 0;
    int16_t counts = cur <= level ? 1 : 0;   // 1 while the current level is at or above level
    for (size_t i = 0;; i++) {
        if (skips) {
            int shown;
            i += static_cast<size_t>(stretch_length(scan, line, i, &shown));
            n = w16(n + counts * shown);
        }
        uint16_t b = bits[line[i]];
        if (!(b & CH_PAIR)) {
            if (b & CH_LINE_ENDS) break;
            if (b & CH_GRAPHIC) n = w16(n + counts);
            continue;
        }
        int x = line[i + 1];
        if (x == 0) break;
        i++;
        if (!(b & CH_TC)) {
            cur = w16(cur + level_move(x));
            counts = cur <= level ? 1 : 0;
        } else if (x != ' ') {
            n = w16(n + counts);
        }
    }
    return n;
}

static void send_row(const unsigned char* row, int16_t last)
{
    outch_run(row, last < ROW_SIZE ? last + 1 : ROW_SIZE);
    outch(13);
}

static void send_rows()
{
    bool sent = false;
    if (dev.xlast >= 0) { send_row(dev.xrow, dev.xlast); sent = true; }
    if (dev.ullast >= 0) { send_row(dev.ulrow, dev.ullast); sent = true; }
    if (sent) reset_rows();
}

// Sweeps until the level's toprint characters are printed, each sweep made
// by sweep_once. A sweep that prints nothing turns the later sweeps into
// rescue sweeps; a rescue sweep that prints nothing ends it.
static void sweep_level(int16_t level, int16_t toprint, void (*sweep_once)(int16_t))
{
    dev.toprint = toprint;
    dev.firstsweep = true;
    dev.rescue_sweep = false;
    while (dev.toprint > 0) {
        int16_t before = dev.toprint;
        sweep_once(level);
        outch(13);
        dev.firstsweep = false;
        if (dev.toprint != before) continue;
        if (dev.rescue_sweep) break;
        dev.rescue_sweep = true;
    }
    dev.rescue_sweep = false;
    forget_stretches();
    send_rows();
}

void print_level(int16_t level)
{
    keep_stretches();
    sweep_level(level, count_printable(level, dev.devbuf), sweep);
}

int take_restrikes()
{
    if (dev.rslast < 0) return 0;
    size_t n = dev.rslast < DEVBUF_SIZE ? static_cast<size_t>(dev.rslast) + 1 : DEVBUF_SIZE;
    for (size_t i = 0; i < n; i++) {   // without a branch, so that it takes many bytes at once
        unsigned char r = dev.rsbuf[i];
        dev.devbuf[i] = r != 0 ? r : dev.devbuf[i];
    }
    memset(dev.rsbuf, 0, n);
    dev.rslast = -1;
    return 1;
}

void keep_end_modes()
{
    dev.ulmode_end = dev.ulmode;
    dev.xmode_end = dev.xmode;
    dev.strikes_end = dev.strikes;
}

void adopt_end_modes()
{
    dev.ulmode = dev.ulmode_end;
    dev.xmode = dev.xmode_end;
    dev.strikes = dev.strikes_end;
}

void reset_rows()
{
    dev.xlast = dev.ullast = -1;
    memset(dev.xrow, ' ', ROW_CLEAR);
    memset(dev.ulrow, ' ', ROW_CLEAR);
}

// The first level that the paper can still reach, before the line's top
// is taken into account.
static int16_t first_level(int16_t vl)
{
    int16_t first = w16(paper.FRSTEPS * (paper.PL - vl) + paper.PLF - paper.VLF);
    if (paper.LASTBOT == 0) first = w16(first + 1);
    if (paper.LASTVL == -1 && first > 0) first = 0;
    return first;
}

// All passes over one level, each printed by print, and the fractional
// feed to the next level.
static void print_passes(int16_t level, int16_t bottom, void (*print)(int16_t))
{
    dev.passno = 0;
    do {
        dev.passno = w16(dev.passno + 1);
        print(level);
    } while (take_restrikes());
    if (level >= bottom) return;
    to_fractional();
    outch(13);
    outch(10);
    paper_step_taken();
}

// Ends the line at devpos; the buffer's last byte always ends it too.
static void close_line()
{
    if (dev.devpos >= 0 && dev.devpos < DEVBUF_SIZE) dev.devbuf[dev.devpos] = 0;
    dev.devbuf[DEVBUF_SIZE - 1] = 0;
    translate_plain_chars();
}

// The one level of a simple line, as print_passes and print_level would
// print it: one pass of one sweep, which prints every character (so that
// there is nothing to restrike and no row to send), and the carriage
// return behind it in the same run.
static void print_simple_level()
{
    dev.passno = 1;
    dev.rescue_sweep = false;
    dev.firstsweep = !sweep_simple();
    forget_stretches();
}

// Prints the levels of the line, the paper at vl, and returns the bottom
// level. A simple line lies on level 0 alone.
static int16_t print_levels(int16_t vl, int16_t first)
{
    if (simple_line()) {
        if (first < 0) first = 0;
        padv(vl, w16(paper.VLF + first));
        if (first == 0) print_simple_level();
        return 0;
    }
    int16_t top, bottom;
    find_levels(dev.devbuf, &top, &bottom);
    if (top > first) first = top;
    padv(vl, w16(paper.VLF + first));
    for (int level = first; level <= bottom; level++)
        print_passes(static_cast<int16_t>(level), bottom, print_level);
    return bottom;
}

void print_line(int16_t vl)
{
    close_line();
    if (where_tap) where_tap(WHERE_LINE_PRINTS, reinterpret_cast<const char*>(dev.devbuf));
    int16_t bottom = print_levels(vl, first_level(vl));
    adopt_end_modes();
    forget_stretches();
    dev.devbuf[0] = 0;
    dev.devpos = 0;
    paper_line_printed(vl, bottom);
}

void reset_print_modes()
{
    dev.ulmode = 0;
    dev.xmode = 0;
    dev.strikes = 1;
}

static void swap16(int16_t* a, int16_t* b)
{
    int16_t t = *a;
    *a = *b;
    *b = t;
}

void swap_print_attributes()
{
    swap16(&dev.ulmode, &dev.saved_ulmode);
    swap16(&dev.xmode, &dev.saved_xmode);
    swap16(&dev.strikes, &dev.saved_strikes);
}

void reset_device()
{
    dev = DeviceLine{};
    reset_paper();
    reset_rows();
    dev.strikes = 1;
    dev.strikes_end = 1;
    dev.rslast = -1;
    plain_translations(true);
}
