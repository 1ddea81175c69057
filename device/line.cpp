// Printing one device line: its vertical levels, the sweeps and passes of
// each level, the strike-through and underline rows, and the device state.
#include <cstring>

#include "device/device.h"
#include "driver/driver.h"
#include "format/format.h"

unsigned char devbuf[DEVBUF_SIZE];
int16_t devpos = 0;

int16_t ulmode = 0, xmode = 0, strikes = 1;
int16_t ulmode_end = 0, xmode_end = 0, strikes_end = 1;

unsigned char xrow[ROW_SIZE], ulrow[ROW_SIZE];
int16_t xlast = -1, ullast = -1;
unsigned char rsbuf[DEVBUF_SIZE];
int16_t rslast = -1;
int16_t passno = 0, toprint = 0;
bool firstsweep = false;

int16_t LASTVL = 0, LASTBOT = 0;

// +1 for the level move down, -1 for up, 0 for any other control letter.
static int16_t level_move(int a)
{
    if (a == '-') return 1;
    if (a == '+') return -1;
    return 0;
}

void find_levels(const unsigned char* line, int16_t* top, int16_t* bottom)
{
    int16_t cur = 0;
    *top = *bottom = 0;
    for (int i = 0; line[i] != 0; i++) {
        int k = char_class(line[i]);
        if (k != CLS_TRANSLATION && k != CLS_CONTROL) continue;
        if (line[i + 1] == 0) return;
        i++;
        if (k == CLS_TRANSLATION) continue;
        cur = w16(cur + level_move(line[i]));
        if (cur > *bottom) *bottom = cur;
        if (cur < *top) *top = cur;
    }
}

int16_t count_printable(int16_t level, const unsigned char* line)
{
    int16_t cur = 0, n = 0;
    for (int i = 0; line[i] != 0; i++) {
        int k = char_class(line[i]);
        if (k == CLS_LINE_END) break;
        if (k == CLS_PRINTABLE && cur <= level) n = w16(n + 1);
        if (k != CLS_TRANSLATION && k != CLS_CONTROL) continue;
        int x = line[i + 1];
        if (x == 0) break;
        i++;
        if (k == CLS_CONTROL) cur = w16(cur + level_move(x));
        else if (x != ' ' && cur <= level) n = w16(n + 1);
    }
    return n;
}

static void send_row(const unsigned char* row, int16_t last)
{
    for (int i = 0; i <= last && i < ROW_SIZE; i++) outch(row[i]);
    outch(13);
}

static void send_rows()
{
    bool sent = false;
    if (xlast >= 0) { send_row(xrow, xlast); sent = true; }
    if (ullast >= 0) { send_row(ulrow, ullast); sent = true; }
    if (sent) reset_rows();
}

// Sweeps until the level is printed. A sweep that prints nothing turns the
// later sweeps into rescue sweeps; a rescue sweep that prints nothing ends it.
void print_level(int16_t level)
{
    toprint = count_printable(level, devbuf);
    firstsweep = true;
    rescue_sweep = false;
    while (toprint > 0) {
        int16_t before = toprint;
        sweep(level);
        outch(13);
        firstsweep = false;
        if (toprint != before) continue;
        if (rescue_sweep) break;
        rescue_sweep = true;
    }
    rescue_sweep = false;
    send_rows();
}

int take_restrikes()
{
    if (rslast < 0) return 0;
    for (int i = 0; i <= rslast && i < DEVBUF_SIZE; i++) {
        if (rsbuf[i] == 0) continue;
        devbuf[i] = rsbuf[i];
        rsbuf[i] = 0;
    }
    rslast = -1;
    return 1;
}

void adopt_end_modes()
{
    ulmode = ulmode_end;
    xmode = xmode_end;
    strikes = strikes_end;
}

void reset_rows()
{
    xlast = ullast = -1;
    memset(xrow, ' ', ROW_CLEAR);
    memset(ulrow, ' ', ROW_CLEAR);
}

// The first level that the paper can still reach, before the line's top
// is taken into account.
static int16_t first_level()
{
    int16_t first = w16(FRSTEPS * (PL - VL) + PLF - VLF);
    if (LASTBOT == 0) first = w16(first + 1);
    if (LASTVL == -1 && first > 0) first = 0;
    return first;
}

// All passes over one level, and the fractional feed to the next level.
static void print_passes(int16_t level, int16_t bottom)
{
    passno = 0;
    do {
        passno = w16(passno + 1);
        print_level(level);
    } while (take_restrikes());
    if (level >= bottom) return;
    to_fractional();
    outch(13);
    outch(10);
    PLF = w16(PLF + 1);
}

// Ends the line at devpos; the buffer's last byte always ends it too.
static void close_line()
{
    if (devpos >= 0 && devpos < DEVBUF_SIZE) devbuf[devpos] = 0;
    devbuf[DEVBUF_SIZE - 1] = 0;
}

void print_line()
{
    close_line();
    int16_t vl = VL, vlf = VLF;
    int16_t first = first_level();
    int16_t top, bottom;
    find_levels(devbuf, &top, &bottom);
    if (top > first) first = top;
    VLF = w16(VLF + first);
    padv();
    for (int level = first; level <= bottom; level++) print_passes(static_cast<int16_t>(level), bottom);
    adopt_end_modes();
    devbuf[0] = 0;
    devpos = 0;
    LASTBOT = bottom;
    VLF = vlf;
    VL = vl;
    LASTVL = vl;
}

void init_device()
{
    LASTVL = LASTBOT = 0;
    PL = PLF = VLF = 0;
    FRMODE = false;
    FRCODE = WHCODE = NULLPOS;
    FRSTEPS = 1;
    memset(devbuf, 0, sizeof devbuf);
    devpos = 0;
    reset_rows();
    ulmode = xmode = 0;
    strikes = 1;
    ulmode_end = xmode_end = 0;
    strikes_end = 1;
    memset(rsbuf, 0, sizeof rsbuf);
    rslast = -1;
}
