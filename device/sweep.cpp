// One left-to-right sweep of the print head over the device line, and the
// classification of the characters it meets.
#include <climits>
#include <cstring>

#include "base/messages.h"
#include "base/output.h"
#include "base/params.h"
#include "device/device.h"
#include "device/line_state.h"
#include "platform/platform.h"
#include "text/scan.h"
#include "translate/translate.h"

// State of the sweep in progress.
static int16_t tcol;            // column at which the next character belongs
static int16_t hcol;            // column at which the print head stands
static int16_t cur_level;       // level reached by the level moves read so far
static int16_t sweep_level;     // level being printed
static int16_t saved_col[3];    // the three saved columns
// The class table and the stretch scan, made once a sweep: nothing that a
// sweep calls changes TC or CF.
static const uint16_t* classes;
static StretchScan stretch_ends;

// The byte at position p of the line; past the buffer the line has ended.
static int line_at(int16_t p)
{
    return (p >= 0 && p < DEVBUF_SIZE) ? dev.devbuf[p] : 0;
}

// True when the character at tcol cannot be printed in this sweep.
static bool must_wait()
{
    return hcol > tcol || cur_level > sweep_level;
}

static void skip_column()
{
    tcol = w16(tcol + 1);
    dev.devpos = w16(dev.devpos + 1);
}

// Sends blanks from the head at column from to column to, and returns to
// (from when to is not right of it).
static int16_t blanks_to(int16_t from, int16_t to)
{
    if (to <= from) return from;
    outch_blanks(to - from);
    return to;
}

// Sends blanks until the head stands at tcol.
static void move_head()
{
    hcol = blanks_to(hcol, tcol);
}

static void keep_for_restrike(int16_t pos)
{
    dev.rsbuf[pos] = dev.devbuf[pos];
    if (pos > dev.rslast) dev.rslast = pos;
}

static void mark(unsigned char* row, int16_t* last, int16_t col, unsigned char ch)
{
    if (col < 0 || col >= ROW_CLEAR) return;
    row[col] = ch;
    *last = col;
}

// After a printable character at pos and column col has been printed: the
// restrike copy and the marks, when the modes ask for them.
static void __attribute__((noinline)) restrike_and_mark(int pos, int16_t col)
{
    if (dev.strikes > dev.passno) keep_for_restrike(static_cast<int16_t>(pos));
    if (dev.ulmode && dev.firstsweep) mark(dev.ulrow, &dev.ullast, col, '_');
    if (dev.xmode && dev.firstsweep) mark(dev.xrow, &dev.xlast, col, '-');
}

// Bookkeeping after a translation pair has been printed.
static void finish_column()
{
    if (dev.ulmode && dev.firstsweep) mark(dev.ulrow, &dev.ullast, tcol, '_');
    if (dev.xmode && dev.firstsweep) mark(dev.xrow, &dev.xlast, tcol, '-');
    dev.toprint = w16(dev.toprint - 1);
    tcol = w16(tcol + 1);
}

// A stretch of the device line (find_stretch, text/scan.h) holds no
// control pair, so the modes and the level stay as they are all along it,
// and outch changes none of the sweep's state.
//
// The stretches of the device line that the count of print_level found, in
// the order of their positions, for the first sweep after it: the line does
// not change ahead of the sweep, so it takes them instead of finding them
// again. Kept only between keep_stretches and forget_stretches.
static struct {
    int at[STRETCH_MEMO];
    Stretch found[STRETCH_MEMO];
    int n;          // kept
    int next;       // the first one the sweep has not passed
    bool keeping;   // the count keeps what it finds
    bool taking;    // the sweep takes what was kept
} memo;

void keep_stretches()
{
    memo.n = memo.next = 0;
    memo.keeping = true;
}

void forget_stretches()
{
    memo.n = memo.next = 0;
    memo.keeping = memo.taking = false;
}

static void keep_stretch(int at, const Stretch& s)
{
    if (!memo.keeping || memo.n >= STRETCH_MEMO) return;
    memo.at[memo.n] = at;
    memo.found[memo.n++] = s;
}

// The stretch at position at of the device line: the kept one when there
// is one, else found.
static Stretch stretch_at(int at)
{
    if (memo.taking) {
        int k = memo.next, n = memo.n;
        while (k < n && memo.at[k] < at) k++;
        memo.next = k < n && memo.at[k] == at ? k + 1 : k;
        if (memo.next > k) return memo.found[k];
    }
    return find_stretch(stretch_ends, dev.devbuf + at, DEVBUF_SIZE - at);
}

int stretch_length(const StretchScan& scan, const unsigned char* line, size_t i, int* printable)
{
    bool own = line == dev.devbuf && i < DEVBUF_SIZE;
    Stretch s = own ? find_stretch(scan, line + i, DEVBUF_SIZE - static_cast<int>(i))
                    : stretch_bytes(line + i, INT_MAX, Stretch{0, -1, 0});
    if (own) keep_stretch(static_cast<int>(i), s);
    *printable = s.printable;
    return s.length;
}

// The position of the last printable character of the line that
// simple_line found simple, -1 when it has none.
static int simple_last = -1;

bool simple_line()
{
    if (char_bits()[0] & CH_PAIR) return false;   // a zero byte would start a pair
    if (dev.ulmode != 0 || dev.xmode != 0 || dev.strikes > 1) return false;
    return dev.devbuf[find_stretch_end(dev.devbuf, DEVBUF_SIZE, &simple_last)] == 0;
}

bool sweep_simple()
{
    dev.toprint = 0;
    if (simple_last < 0) return false;
    outch_run_cr(dev.devbuf, simple_last + 1);
    keep_end_modes();
    return true;
}

// The stretch of n characters at p, one by one: each printable character
// printed or left waiting, each blank passed over. The sweep takes this way
// where the columns reach the 16-bit limit and wrap.
static void sweep_stretch(unsigned char* p, int n)
{
    bool extras = dev.strikes > dev.passno || (dev.firstsweep && (dev.ulmode || dev.xmode));
    int16_t t = tcol, h = hcol;
    for (int i = 0; i < n; i++, t = w16(t + 1)) {
        if (p[i] == ' ' || h > t) continue;
        h = blanks_to(h, t);
        outch(p[i]);
        h = w16(h + 1);
        if (extras) restrike_and_mark(static_cast<int>(p + i - dev.devbuf), t);
        p[i] = ' ';
        dev.toprint = w16(dev.toprint - 1);
    }
    tcol = t;
    hcol = h;
}

// sweep_stretch for a stretch that is printed as it stands: the head has
// not passed tcol and the columns stay below the 16-bit limit (the restrike
// copies and marks are mark_stretch's). Everything from the stretch's start to its last
// printable character then goes out, blanks included, after the blanks
// that bring the head to tcol.
static void print_stretch(unsigned char* p, const Stretch& s)
{
    if (s.last >= 0) {
        move_head();
        outch_run(p, s.last + 1);
        memset(p, ' ', static_cast<size_t>(s.last + 1));
        hcol = w16(tcol + s.last + 1);
        dev.toprint = w16(dev.toprint - s.printable);
    }
    tcol = w16(tcol + s.length);
}

// The restrike copies and marks of a stretch that print_stretch is about to
// print, made before it blanks the stretch, as sweep_stretch makes them.
static void mark_stretch(const unsigned char* p, const Stretch& s)
{
    for (int i = 0; i <= s.last; i++)
        if (p[i] != ' ')
            restrike_and_mark(static_cast<int>(p + i - dev.devbuf), static_cast<int16_t>(tcol + i));
}

// A stretch that the head has passed into, the columns below the 16-bit
// limit: its characters wait, one by one, until the first printable one
// that the head has not passed; from there on sweep_stretch would print
// every one, so the rest goes as print_stretch prints a stretch.
static void catch_up_stretch(unsigned char* p, const Stretch& s, bool extras)
{
    int i = 0;
    while (i <= s.last && (p[i] == ' ' || hcol > tcol + i)) i++;
    if (i > s.last) {
        tcol = w16(tcol + s.length);
        return;
    }
    Stretch rest = {s.length - i, s.last - i, 0};
    for (int k = i; k <= s.last; k++) rest.printable += p[k] != ' ';
    p += i;
    tcol = w16(tcol + i);
    if (extras) mark_stretch(p, rest);
    print_stretch(p, rest);
}

static void sweep_printables()
{
    unsigned char* p = dev.devbuf + dev.devpos;
    Stretch s = stretch_at(dev.devpos);
    bool extras = dev.strikes > dev.passno || (dev.firstsweep && (dev.ulmode || dev.xmode));
    if (cur_level > sweep_level) {   // the stretch lies lower: all of it waits
        tcol = w16(tcol + s.length);
    } else if (hcol <= tcol && tcol + s.length <= INT16_MAX) {
        if (extras) mark_stretch(p, s);
        print_stretch(p, s);
    } else if (tcol + s.length <= INT16_MAX) {
        catch_up_stretch(p, s, extras);
    } else {
        sweep_stretch(p, s.length);
    }
    dev.devpos = w16(dev.devpos + s.length);
}

static void sweep_translation()
{
    dev.devpos = w16(dev.devpos + 1);
    int x = line_at(dev.devpos);
    if (x == 0) return;
    if (must_wait() || x == ' ') {
        skip_column();
        return;
    }
    move_head();
    emit_translation(x);
    hcol = w16(hcol + 1);
    if (dev.strikes > dev.passno) {
        keep_for_restrike(dev.devpos);
        keep_for_restrike(w16(dev.devpos - 1));
    }
    dev.devbuf[dev.devpos] = ' ';
    dev.devpos = w16(dev.devpos + 1);
    finish_column();
}

static int16_t divided_strikes(int by)
{
    int16_t s = w16(dev.strikes / by);
    return s == 0 ? 1 : s;
}

static void restore_column(int which)
{
    tcol = saved_col[which];
}

// The built-in function of a control pair.
static void control_function(int a)
{
    const PairRule* r = control_pair(a);
    if (r == nullptr) return;
    switch (r->function) {
    case PAIR_BACK: if (tcol != 0) tcol = w16(tcol - 1); break;
    case PAIR_RAISE: cur_level = w16(cur_level - 1); break;
    case PAIR_LOWER: cur_level = w16(cur_level + 1); break;
    case PAIR_UNDERLINE_ON: dev.ulmode = 1; break;
    case PAIR_UNDERLINE_OFF: dev.ulmode = 0; break;
    case PAIR_STRIKE_ON: dev.xmode = 1; break;
    case PAIR_STRIKE_OFF: dev.xmode = 0; break;
    case PAIR_TRIPLE_ON: dev.strikes = w16(dev.strikes * 3); break;
    case PAIR_TRIPLE_OFF: dev.strikes = divided_strikes(3); break;
    case PAIR_DOUBLE_ON: dev.strikes = w16(dev.strikes * 2); break;
    case PAIR_DOUBLE_OFF: dev.strikes = divided_strikes(2); break;
    case PAIR_SAVE: saved_col[r->slot] = tcol; break;
    case PAIR_RESTORE: restore_column(r->slot); break;
    }
}

// A control pair. The level moves are always built in, even when a printer
// code is defined for them; in a rescue sweep codes go out where the head is.
static void sweep_control()
{
    dev.devpos = w16(dev.devpos + 1);
    int a = line_at(dev.devpos);
    if (a == 0) return;
    if (a != '+' && a != '-' && has_printer_code(a)) {
        if (!dev.rescue_sweep) move_head();
        emit_pcode(a);
    } else {
        control_function(a);
    }
    dev.devpos = w16(dev.devpos + 1);
}

// The next tab stop: the smallest multiple of TS above tcol.
static void sweep_tab()
{
    long ts = params.TS.s[0] < 1 ? 1 : params.TS.s[0];
    long q = tcol / ts;
    if (tcol % ts != 0 && tcol < 0) q -= 1;
    tcol = w16((q + 1) * ts);
    dev.devpos = w16(dev.devpos + 1);
}

static void sweep_other(int c)
{
    msg(MSG_WEIRD_CHARACTER, static_cast<unsigned>(c));
    dev.devpos = w16(dev.devpos + 1);
}

// Tests in the order of how often a line has each class, rather than one
// jump through a table: a stretch and a pair take turns along a line, and
// such a jump's target is then mispredicted at every turn.
static void sweep_char(int c)
{
    int cls = class_in(classes, c);
    if (cls == CLS_PRINTABLE || cls == CLS_BLANK)
        sweep_printables();
    else if (cls == CLS_CONTROL)
        sweep_control();
    else if (cls == CLS_TRANSLATION)
        sweep_translation();
    else if (cls == CLS_TAB)
        sweep_tab();
    else if (cls == CLS_LINE_END)
        dev.devbuf[dev.devpos] = 0;
    else
        sweep_other(c);
}

void sweep(int16_t level)
{
    dev.devpos = 0;
    tcol = hcol = cur_level = 0;
    saved_col[0] = saved_col[1] = saved_col[2] = 0;
    sweep_level = level;
    classes = char_bits();
    stretch_ends = stretch_scan();
    memo.taking = memo.keeping;
    memo.keeping = false;
    int16_t ul = dev.ulmode, x = dev.xmode, s = dev.strikes;
    while (line_at(dev.devpos) != 0) sweep_char(line_at(dev.devpos));
    forget_stretches();
    keep_end_modes();
    dev.ulmode = ul;
    dev.xmode = x;
    dev.strikes = s;
}
