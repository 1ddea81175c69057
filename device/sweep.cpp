// One left-to-right sweep of the print head over the device line, and the
// classification of the characters it meets.
#include "device/device.h"
#include "driver/driver.h"
#include "platform/platform.h"
#include "translate/translate.h"

bool rescue_sweep = false;

// State of the sweep in progress.
static int16_t tcol;            // column at which the next character belongs
static int16_t hcol;            // column at which the print head stands
static int16_t cur_level;       // level reached by the level moves read so far
static int16_t sweep_level;     // level being printed
static int16_t saved_col[3];    // the three saved columns

int char_class(int c)
{
    c &= 0xFF;
    if (c == TC.s[0]) return CLS_TRANSLATION;
    if (c == CF.s[0]) return CLS_CONTROL;
    if (c > 32) return CLS_PRINTABLE;
    if (c == 32) return CLS_BLANK;
    if (c == 0 || c == 10 || c == 13) return CLS_LINE_END;
    if (c == 9) return CLS_TAB;
    return CLS_OTHER;
}

// The byte at position p of the line; past the buffer the line has ended.
static int line_at(int16_t p)
{
    return (p >= 0 && p < DEVBUF_SIZE) ? devbuf[p] : 0;
}

// True when the character at tcol cannot be printed in this sweep.
static bool must_wait()
{
    return hcol > tcol || cur_level > sweep_level;
}

static void skip_column()
{
    tcol = w16(tcol + 1);
    devpos = w16(devpos + 1);
}

// Sends blanks until the head stands at tcol.
static void move_head()
{
    while (tcol > hcol) {
        outch(' ');
        hcol = w16(hcol + 1);
    }
}

static void keep_for_restrike(int16_t pos)
{
    rsbuf[pos] = devbuf[pos];
    if (pos > rslast) rslast = pos;
}

static void mark(unsigned char* row, int16_t* last, unsigned char ch)
{
    if (tcol < 0 || tcol >= ROW_CLEAR) return;
    row[tcol] = ch;
    *last = tcol;
}

// Bookkeeping after a character or a translation pair has been printed.
static void finish_column()
{
    if (ulmode && firstsweep) mark(ulrow, &ullast, '_');
    if (xmode && firstsweep) mark(xrow, &xlast, '-');
    toprint = w16(toprint - 1);
    tcol = w16(tcol + 1);
}

static void sweep_printable(int c)
{
    if (must_wait()) {
        skip_column();
        return;
    }
    move_head();
    outch(c);
    hcol = w16(hcol + 1);
    if (strikes > passno) keep_for_restrike(devpos);
    devbuf[devpos] = ' ';
    devpos = w16(devpos + 1);
    finish_column();
}

static void sweep_translation()
{
    devpos = w16(devpos + 1);
    int x = line_at(devpos);
    if (x == 0) return;
    if (must_wait() || x == ' ') {
        skip_column();
        return;
    }
    move_head();
    emit_translation(x);
    hcol = w16(hcol + 1);
    if (strikes > passno) {
        keep_for_restrike(devpos);
        keep_for_restrike(w16(devpos - 1));
    }
    devbuf[devpos] = ' ';
    devpos = w16(devpos + 1);
    finish_column();
}

static bool has_pcode(int a)
{
    return a >= 32 && a < 32 + TABLE_CHARS && pctab[a - 32] != NULLPOS;
}

static int16_t divided_strikes(int by)
{
    int16_t s = w16(strikes / by);
    return s == 0 ? 1 : s;
}

static void restore_column(int which)
{
    tcol = saved_col[which];
}

// The built-in function of a control pair.
static void control_function(int a)
{
    switch (a) {
    case 'h': case 'H': if (tcol != 0) tcol = w16(tcol - 1); break;
    case '+': cur_level = w16(cur_level - 1); break;
    case '-': cur_level = w16(cur_level + 1); break;
    case 'U': ulmode = 1; break;
    case 'u': ulmode = 0; break;
    case 'X': xmode = 1; break;
    case 'x': xmode = 0; break;
    case 'B': strikes = w16(strikes * 3); break;
    case 'b': strikes = divided_strikes(3); break;
    case 'D': strikes = w16(strikes * 2); break;
    case 'd': strikes = divided_strikes(2); break;
    case '(': saved_col[0] = tcol; break;
    case ')': restore_column(0); break;
    case '[': saved_col[1] = tcol; break;
    case ']': restore_column(1); break;
    case '{': saved_col[2] = tcol; break;
    case '}': restore_column(2); break;
    default: break;
    }
}

// A control pair. The level moves are always built in, even when a printer
// code is defined for them; in a rescue sweep codes go out where the head is.
static void sweep_control()
{
    devpos = w16(devpos + 1);
    int a = line_at(devpos);
    if (a == 0) return;
    if (a != '+' && a != '-' && has_pcode(a)) {
        if (!rescue_sweep) move_head();
        emit_pcode(a);
    } else {
        control_function(a);
    }
    devpos = w16(devpos + 1);
}

// The next tab stop: the smallest multiple of TS above tcol.
static void sweep_tab()
{
    long ts = TS.s[0] < 1 ? 1 : TS.s[0];
    long q = tcol / ts;
    if (tcol % ts != 0 && tcol < 0) q -= 1;
    tcol = w16((q + 1) * ts);
    devpos = w16(devpos + 1);
}

static void sweep_other(int c)
{
    msg("\nweird character value[octal]: %o\n", static_cast<unsigned>(c));
    devpos = w16(devpos + 1);
}

static void sweep_char(int c)
{
    switch (char_class(c)) {
    case CLS_PRINTABLE: sweep_printable(c); break;
    case CLS_BLANK: skip_column(); break;
    case CLS_TRANSLATION: sweep_translation(); break;
    case CLS_CONTROL: sweep_control(); break;
    case CLS_TAB: sweep_tab(); break;
    case CLS_LINE_END: devbuf[devpos] = 0; break;
    default: sweep_other(c); break;
    }
}

void sweep(int16_t level)
{
    devpos = 0;
    tcol = hcol = cur_level = 0;
    saved_col[0] = saved_col[1] = saved_col[2] = 0;
    sweep_level = level;
    int16_t ul = ulmode, x = xmode, s = strikes;
    while (line_at(devpos) != 0) sweep_char(line_at(devpos));
    ulmode_end = ulmode;
    xmode_end = xmode;
    strikes_end = strikes;
    ulmode = ul;
    xmode = x;
    strikes = s;
}
