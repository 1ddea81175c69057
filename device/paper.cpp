// Paper advance: moving the paper forward in whole lines and fractional
// steps, and switching the printer between the two kinds of line feed.
#include "device/device.h"
#include "driver/driver.h"
#include "format/format.h"
#include "platform/platform.h"

int16_t PL = 0, PLF = 0, VLF = 0;
int16_t FRSTEPS = 1;
bool FRMODE = false;
pos_t FRCODE = NULLPOS, WHCODE = NULLPOS;

// Steps in one line as the arithmetic uses it (FRSTEPS is always 1 to 4).
static int16_t steps()
{
    if (FRSTEPS < 1) return 1;
    return FRSTEPS > FRSTEPS_MAX ? FRSTEPS_MAX : FRSTEPS;
}

static void line_feed()
{
    outch(13);
    outch(10);
}

static void feed_steps(int16_t f)
{
    for (int16_t i = 0; i < f; i++) {
        line_feed();
        PLF = w16(PLF + 1);
    }
}

static void feed_lines(int16_t d)
{
    for (int16_t i = 0; i < d; i++) {
        line_feed();
        PL = w16(PL + 1);
    }
}

void padv()
{
    int16_t fs = steps();
    int16_t d = w16(VL - PL), f = w16(VLF - PLF);
    while (f < 0) { f = w16(f + fs); d = w16(d - 1); }
    while (f >= fs) { f = w16(f - fs); d = w16(d + 1); }
    if (d < 0) {
        msg("padv():VL=%d,PL=%d\n", VL, PL);
        return;
    }
    if (FRMODE) {
        feed_steps(f);
        if (d != 0) { to_whole(); feed_lines(d); }
    } else {
        feed_lines(d);
        if (f != 0) { to_fractional(); feed_steps(f); }
    }
    while (PLF >= fs) { PLF = w16(PLF - fs); PL = w16(PL + 1); }
}

void to_fractional()
{
    if (FRMODE || FRCODE == NULLPOS || FRSTEPS == 1) return;
    emit_code(FRCODE);
    FRMODE = true;
}

void to_whole()
{
    if (!FRMODE || WHCODE == NULLPOS) return;
    emit_code(WHCODE);
    FRMODE = false;
}
