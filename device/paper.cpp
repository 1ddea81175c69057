// Paper advance: moving the paper forward in whole lines and fractional
// steps, and switching the printer between the two kinds of line feed.
#include "device/device.h"

#include "base/messages.h"
#include "base/output.h"
#include "device/line_state.h"
#include "platform/platform.h"

// Keeps the paper's position as whole lines (PL) plus fractional steps (PLF), and reaches a new
// one by sending line feeds. padv works out the distance, switches modes through to_fractional and
// to_whole, and counts each feed as it is sent.
static PaperState state;
const PaperState& paper = state;

PaperState& paper_for_tests()
{
    return state;
}

void reset_paper()
{
    state = PaperState{};
    // With no codes set, to_fractional and to_whole send nothing and leave the mode alone.
    state.FRCODE = state.WHCODE = NULLPOS;
    state.FRSTEPS = 1;
}

void paper_top_of_sheet()
{
    state.LASTVL = -1;
    state.PL = 0;
    state.PLF = 0;
}

void paper_new_sheet()
{
    paper_top_of_sheet();
    state.LASTBOT = 0;
}

void paper_clear_fraction()
{
    state.VLF = 0;
}

void paper_step_taken()
{
    // Counts a step without feeding; PLF may reach a full line here, which the last loop of padv
    // carries into PL.
    state.PLF = w16(state.PLF + 1);
}

void paper_line_printed(int16_t vl, int16_t bottom)
{
    state.LASTBOT = bottom;
    state.LASTVL = vl;
}

void set_fractional_code(int16_t steps, pos_t code)
{
    state.FRSTEPS = steps;
    state.FRCODE = code;
}

void set_whole_code(pos_t code)
{
    state.WHCODE = code;
}

// Steps in one line as the arithmetic uses it (FRSTEPS is always 1 to 4).
static int16_t steps()
{
    // Zero must not get through: the loops in padv add or subtract this value and would never end.
    if (state.FRSTEPS < 1) return 1;
    return state.FRSTEPS > FRSTEPS_MAX ? FRSTEPS_MAX : state.FRSTEPS;
}

// f fractional steps, d whole lines: as many line ends, each counted.
static void feed_steps(int16_t f)
{
    if (f <= 0) return;
    outch_line_feeds(f);
    state.PLF = w16(state.PLF + f);
}

static void feed_lines(int16_t d)
{
    if (d <= 0) return;
    outch_line_feeds(d);
    state.PL = w16(state.PL + d);
}

void padv(int16_t vl, int16_t vlf)
{
    int16_t fs = steps();
    int16_t d = w16(vl - state.PL), f = w16(vlf - state.PLF);
    while (f < 0) { f = w16(f + fs); d = w16(d - 1); }
    while (f >= fs) { f = w16(f - fs); d = w16(d + 1); }
    if (d < 0) {
        msg(MSG_PADV_ABOVE, vl, state.PL);
        return;
    }
    // The current mode's feeds go first, so one call changes mode at most once.
    if (state.FRMODE) {
        feed_steps(f);
        if (d != 0) { to_whole(); feed_lines(d); }
    } else {
        feed_lines(d);
        if (f != 0) { to_fractional(); feed_steps(f); }
    }
    // In the example above PL is now 11 and PLF 5, which this turns into 12 and 1.
    while (state.PLF >= fs) { state.PLF = w16(state.PLF - fs); state.PL = w16(state.PL + 1); }
}

void to_fractional()
{
    if (state.FRMODE || state.FRCODE == NULLPOS || state.FRSTEPS == 1) return;
    emit_code(state.FRCODE);
    state.FRMODE = true;
}

void to_whole()
{
    if (!state.FRMODE || state.WHCODE == NULLPOS) return;
    emit_code(state.WHCODE);
    state.FRMODE = false;
}
