// Printing device lines: levels, sweeps, passes, rows, printer codes and the
// paper advance, checked byte by byte against what reaches the output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/output.h"
#include "base/params.h"
#include "definitions/definitions.h"
#include "device/device.h"
#include "device/line_state.h"
#include "driver/driver.h"
#include "format/format.h"
#include "platform/platform.h"
#include "translate/translate.h"

namespace {

// Bytes sent since fresh_device last cleared it. It is still readable after the run because run()
// removes the tap but leaves this string alone.
std::string out;

void tap(unsigned char b)
{
    out += static_cast<char>(b);
}

// Where the paper stands relative to the line (VL 5 unless said otherwise).
enum Paper {
    AT_LINE,     // paper on the line's row, the previous line went one level down
    ONE_ABOVE,   // paper one line above, previous line without lowered text
    FAR_ABOVE,   // paper at the top of the sheet, line on row 10
    SHEET_TOP,   // nothing printed on this sheet yet, line on row 0
    SAME_ROW,    // paper on the row of the previous line, which had no lowered text
};

void place_paper(Paper p)
{
    switch (p) {
    case AT_LINE:
        page_for_tests().VL = 5;
        paper_for_tests().PL = 5;
        paper_for_tests().LASTBOT = 1;
        paper_for_tests().LASTVL = 4;
        break;
    case ONE_ABOVE:
        page_for_tests().VL = 5;
        paper_for_tests().PL = 4;
        paper_for_tests().LASTBOT = 0;
        paper_for_tests().LASTVL = 4;
        break;
    case FAR_ABOVE:
        page_for_tests().VL = 10;
        paper_for_tests().PL = 0;
        paper_for_tests().LASTBOT = 0;
        paper_for_tests().LASTVL = 9;
        break;
    case SHEET_TOP:
        page_for_tests().VL = 0;
        paper_for_tests().PL = 0;
        paper_for_tests().LASTBOT = 0;
        paper_for_tests().LASTVL = -1;
        break;
    case SAME_ROW:
        page_for_tests().VL = 5;
        paper_for_tests().PL = 5;
        paper_for_tests().LASTBOT = 0;
        paper_for_tests().LASTVL = 5;
        break;
    }
    paper_for_tests().PLF = 0;
    paper_for_tests().VLF = 0;
}

// Index of the next free byte in TRTBL. fresh_device puts it back to 0, and a test may move it
// forward to store its codes elsewhere in the pool.
pos_t pool_end;

// Stores a code sequence in the pool and returns its position.
pos_t store_code(const std::string& bytes)
{
    // A sequence is stored as one length byte followed by its bytes, so two bytes stored at 0
    // occupy 0 to 2 and the next sequence starts at 3. An empty sequence still takes its length
    // byte and gets a position of its own. The length must fit in one byte, so 255 is the limit.
    pos_t at = pool_end;
    TRTBL[at] = static_cast<unsigned char>(bytes.size());
    std::memcpy(TRTBL + at + 1, bytes.data(), bytes.size());
    pool_end = static_cast<pos_t>(at + 1 + bytes.size());
    return at;
}

// Codes written as entries separated by '|': "Tc=bytes" a translation of c,
// "Pc=bytes" a printer code of c, "F=bytes" FRCODE, "W=bytes" WHCODE.
void store_codes(const std::string& list)
{
    size_t i = 0;
    while (i < list.size()) {
        size_t end = list.find('|', i);
        if (end == std::string::npos) end = list.size();
        std::string e = list.substr(i, end - i);
        i = end + 1;
        if (e[0] == 'T')
            trtab_for_tests()[static_cast<unsigned char>(e[1]) - 32] = store_code(e.substr(3));
        if (e[0] == 'P')
            pctab_for_tests()[static_cast<unsigned char>(e[1]) - 32] = store_code(e.substr(3));
        if (e[0] == 'F') paper_for_tests().FRCODE = store_code(e.substr(2));
        if (e[0] == 'W') paper_for_tests().WHCODE = store_code(e.substr(2));
    }
}

// Call this before setting FRSTEPS, FRCODE, the strike count or the paper, since reset_device
// would undo them. It is also needed before each run whose bytes are checked: run() takes the
// output tap away, and this puts it back.
void fresh_device()
{
    reset_device();
    reset_translate();
    fill_stack(&params_for_tests().TC, '~');
    fill_stack(&params_for_tests().CF, '^');
    fill_stack(&params_for_tests().TS, 8);
    pool_end = 0;
    reset_output();
    suppress_output(false);
    set_output_tap(tap);
    out.clear();
}

// There is no bounds check, so the text and its closing zero must fit in devbuf. The zero matters
// because the scans stop at a line end, and bytes of a longer earlier line may still follow.
void put_line_text(const std::string& s)
{
    std::memcpy(dev.devbuf, s.data(), s.size());
    dev.devpos = static_cast<int16_t>(s.size());
    dev.devbuf[dev.devpos] = 0;
}

// plat_run gets a plain function, so the action reaches body() through this variable. For the same
// reason the actions take no arguments and the lambdas in the tests capture nothing: their input
// lives in globals or static locals.
void (*body_action)();

int body(int, char**)
{
    body_action();
    return 0;
}

// Runs the action as one run and returns what it printed on the message stream.
std::string run(void (*action)())
{
    // The action must be set before plat_run, which calls body(). Afterwards the tap is removed,
    // so printing outside a run does not add to the bytes under test.
    body_action = action;
    testing::internal::CaptureStderr();
    plat_run(body, 0, nullptr);
    set_output_tap(nullptr);
    return testing::internal::GetCapturedStderr();
}

// One printing case: the input, the state before it, and what must come out. codes uses the
// notation of store_codes, expect holds the printed bytes, and err holds the message stream. The
// two end values are the live strike count and underline mode after the last line printed, so
// line2 when there is one.
struct LineCase {
    const char* name;
    const char* line;
    const char* line2;   // printed next, one line further down, or null
    Paper paper;
    int16_t frsteps;
    const char* codes;
    int16_t strikes;     // live strike count before the line
    const char* expect;
    const char* err;
    int16_t end_strikes;
    int16_t end_ulmode;
};

// The case that print_case and print_one work on. It must be set before run().
const LineCase* current;

void print_case()
{
    put_line_text(current->line);
    print_line(page.VL);
    // A second line shows what the first one left behind. With "a^U" then "b", underlining is
    // still on, so b gets a row of its own underneath: "a\r\nb\r_\r".
    if (!current->line2) return;
    page_for_tests().VL = w16(page_for_tests().VL + 1);
    put_line_text(current->line2);
    print_line(page.VL);
}

const std::string ESC = "\x1b";

const LineCase line_cases[] = {
    {"plain line one line below the paper", "ab", nullptr, ONE_ABOVE, 1, "", 1,
     "\r\nab\r", "", 1, 0},
    {"backspace overstrikes in a second sweep", "a^h_", nullptr, AT_LINE, 1, "", 1,
     "a\r_\r", "", 1, 0},
    {"strike count three gives three passes", "^Bx^b", nullptr, AT_LINE, 1, "", 1,
     "x\rx\rx\r", "", 1, 0},
    {"underline row after the sweep", "^Uab^u", nullptr, AT_LINE, 1, "", 1,
     "ab\r__\r", "", 1, 0},
    {"underlining left on carries into the next line", "a^U", "b", AT_LINE, 1, "", 1,
     "a\r\nb\r_\r", "", 1, 1},
    {"raised text with fractional steps, FRCODE sent once", "x^+2^-", nullptr, FAR_ABOVE, 2,
     "F=\x1b" "F|W=\x1b" "W", 1,
     "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\x1b" "F\r\n 2\r\nx\r", "", 1, 0},
    {"raised text without FRCODE", "x^+2^-", nullptr, FAR_ABOVE, 2, "", 1,
     "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n 2\r\nx\r", "", 1, 0},
    {"text above the first level prints on its row", "a^+b", nullptr, AT_LINE, 1, "", 1,
     "ab\r", "", 1, 0},
    {"line wholly above the first level moves only the paper", "a^+b", nullptr, SAME_ROW, 1,
     "", 1, "\r\n", "", 1, 0},
    {"printer codes without printable characters are not sent", "^P^P", nullptr, ONE_ABOVE, 1,
     "PP=\x1b" "p", 1, "\r\n", "", 1, 0},
    {"first line of a sheet on row 0 is printed", "ab", nullptr, SHEET_TOP, 1, "", 1,
     "ab\r", "", 1, 0},
    {"blanks only in front of a character", "ab  c  ", nullptr, AT_LINE, 1, "", 1,
     "ab  c\r", "", 1, 0},
    {"tab to the next stop", "abc\tx", nullptr, AT_LINE, 1, "", 1,
     "abc     x\r", "", 1, 0},
    {"translation pair sends its code in one column", "~ab", nullptr, AT_LINE, 1,
     "Ta=\x1b" "E!", 1, "\x1b" "E!b\r", "", 1, 0},
    {"translation pair without a translation", "~q", nullptr, AT_LINE, 1, "", 1,
     "~?\r", "", 1, 0},
    {"translation pair with a blank takes a column", "~ x", nullptr, AT_LINE, 1, "", 1,
     " x\r", "", 1, 0},
    {"translation character before a control code", "~\x01" "a", nullptr, AT_LINE, 1, "", 1,
     "~\x01" "a\r", "", 1, 0},
    {"translation character before a carriage return", "~\rab", nullptr, AT_LINE, 1, "", 1,
     "~\rab\r", "", 1, 0},
    {"translation character at the line's end", "ab~", nullptr, AT_LINE, 1, "", 1,
     "ab\r", "", 1, 0},
    {"saved column overstrikes three characters", "^(abc^)___", nullptr, AT_LINE, 1, "", 1,
     "abc\r___\r", "", 1, 0},
    {"second and third saved columns", "^[a^{bc^]_^}-", nullptr, AT_LINE, 1, "", 1,
     "abc\r_-\r", "", 1, 0},
    {"printer code for U is sent in every sweep", "^Ua^h_", nullptr, AT_LINE, 1,
     "PU=\x1b" "-", 1, "\x1b-a\r\x1b-_\r", "", 1, 0},
    {"undefined control letter does nothing", "a^zb", nullptr, AT_LINE, 1, "", 1,
     "ab\r", "", 1, 0},
    {"raw backspace reported in every sweep", "a\x08^hb", nullptr, AT_LINE, 1, "", 1,
     "a\rb\r",
     "\nweird character value[octal]: 10\n\nweird character value[octal]: 10\n", 1, 0},
    {"codes 127 to 255 are printable", "\x7f\x80\xff", nullptr, AT_LINE, 1, "", 1,
     "\x7f\x80\xff\r", "", 1, 0},
    {"b keeps a strike count of 1", "x^b", nullptr, AT_LINE, 1, "", 1, "x\r", "", 1, 0},
    {"d halves a strike count of 5 after five passes", "x^d", nullptr, AT_LINE, 1, "", 5,
     "x\rx\rx\rx\rx\r", "", 2, 0},
    {"strike-through row before the underline row", "^X^Ua^x^u", nullptr, AT_LINE, 1, "", 1,
     "a\r-\r_\r", "", 1, 0},
    {"carriage return ends the line for every sweep", "a^hb\rcd", nullptr, AT_LINE, 1, "", 1,
     "a\rb\r", "", 1, 0},
    {"translation pair struck again in the next pass", "^D~a^d", nullptr, AT_LINE, 1,
     "Ta=<>", 1, "<>\r<>\r", "", 1, 0},
    {"rescue sweep reaches characters left of a printer code", "^Pab^Q^H^H__", nullptr,
     AT_LINE, 1, "PP={|PQ=}", 1, "{ab}\r{  }\r{}__\r", "", 1, 0},
    {"translation pair hides the control character from the levels", "~^-x", nullptr,
     AT_LINE, 1, "", 1, "~?-x\r", "", 1, 0},
    {"level moves win over a printer code for the hyphen", "a^-b", nullptr, AT_LINE, 1,
     "P-=!", 1, "a\r\n b\r", "", 1, 0},
    // Lines longer than one 16-byte block, for the scans that take 16 at a time.
    {"long simple line up to its last printable character",
     "  0123456789 abcdefghij klmnopqrst    ", nullptr, AT_LINE, 1, "", 1,
     "  0123456789 abcdefghij klmnopqrst\r", "", 1, 0},
    {"long line with a pair behind the first block", "0123456789abcdefghij^Uxy^u k", nullptr,
     AT_LINE, 1, "", 1, "0123456789abcdefghijxy k\r                    __\r", "", 1, 0},
    {"bold word late in a long line struck in three passes", "0123456789abcdefghij ^Bxy^b z",
     nullptr, AT_LINE, 1, "", 1,
     "0123456789abcdefghij xy z\r                     xy\r                     xy\r", "", 1, 0},
    {"a tab after the first block ends the simple path", "0123456789abcdefghij\tx", nullptr,
     AT_LINE, 1, "", 1, "0123456789abcdefghij    x\r", "", 1, 0},
    {"strike count two on a long simple line", "0123456789abcdefghij", nullptr, AT_LINE, 1, "", 2,
     "0123456789abcdefghij\r0123456789abcdefghij\r", "", 2, 0},
    // A stretch that the head has passed into: its characters wait up to the
    // first one at or right of the head, and all from there print at once.
    {"characters behind the head wait for the next sweep", "abcd^H^H^Hxyz w", nullptr,
     AT_LINE, 1, "", 1, "abcd w\r xyz\r", "", 1, 0},
    {"with underline marks and a second stretch", "^Uabcd^H^H^Hxyz wv^u^Hk", nullptr,
     AT_LINE, 1, "", 1, "abcd wv\r xyz  k\r____ __\r", "", 1, 0},
    {"in bold, struck again in every pass", "^Babcd^H^Hxy z^b", nullptr, AT_LINE, 1, "", 1,
     "abcd z\r  xy\rabcd z\r  xy\rabcd z\r  xy\r", "", 1, 0},
    // The sweep takes the stretches the count found: those of its own line.
    {"next line's stretches differ at the same positions", "ab^Ucd^u", "wxyz^Ue^u", AT_LINE, 1,
     "", 1, "abcd\r  __\r\nwxyze\r    _\r", "", 1, 0},
};

TEST(DeviceLine, ByteStreamsAndEndState)
{
    for (const auto& c : line_cases) {
        // The order matters: the reset comes first, and steps, strikes, codes and paper are then
        // laid over its defaults.
        fresh_device();
        paper_for_tests().FRSTEPS = c.frsteps;
        dev.strikes = c.strikes;
        store_codes(c.codes);
        place_paper(c.paper);
        // Worked out before the run, because print_case itself raises VL when there is a second
        // line.
        int16_t vl = w16(page_for_tests().VL + (c.line2 ? 1 : 0));
        current = &c;
        std::string err = run(print_case);
        EXPECT_EQ(out, std::string(c.expect)) << c.name;
        EXPECT_EQ(err, std::string(c.err)) << c.name;
        EXPECT_EQ(dev.strikes, c.end_strikes) << c.name;
        EXPECT_EQ(dev.ulmode, c.end_ulmode) << c.name;
        // print_line must leave the device line empty, ready for the next text, and record the
        // printed row in LASTVL without changing VL itself.
        EXPECT_EQ(dev.devbuf[0], 0) << c.name;
        EXPECT_EQ(dev.devpos, 0) << c.name;
        EXPECT_EQ(page_for_tests().VL, vl) << c.name;
        EXPECT_EQ(paper_for_tests().LASTVL, vl) << c.name;
        EXPECT_EQ(paper_for_tests().VLF, 0) << c.name;
    }
}

void print_one()
{
    put_line_text(current->line);
    print_line(page.VL);
}

// A line that prints nothing is not swept, so the modes that the line's end
// leaves in force are still those of the last sweep: after a title swapped
// underlining off, a blank line brings it back, and a printed one does not.
TEST(DeviceLine, EndModesOfSimpleLines)
{
    // The blank and the empty line take over ulmode_end, which is 1, as the live mode. "ab " is
    // swept, and since that sweep starts with underlining off and meets no ^U, it ends with 0.
    const struct {
        const char* line;
        const char* expect;
        int16_t end_ulmode;
    } cases[] = {{"    ", "", 1}, {"", "", 1}, {"ab ", "ab\r", 0}};
    for (const auto& c : cases) {
        fresh_device();
        place_paper(AT_LINE);
        dev.ulmode_end = 1;   // left by an earlier sweep; the live mode is off
        // Static so that the lambda can read it without a capture. It is one object for all
        // rounds, assigned anew in each.
        static const char* text;
        text = c.line;
        run([] {
            put_line_text(text);
            print_line(page.VL);
        });
        EXPECT_EQ(out, c.expect) << '"' << c.line << '"';
        EXPECT_EQ(dev.ulmode, c.end_ulmode) << '"' << c.line << '"';
    }
}

// The state a line leaves behind: its bytes, the pass, the sweep's flags,
// the modes the line's end leaves and the restrike copy.
std::string device_after()
{
    // Everything goes into one string, so a single comparison covers it all and a failure shows
    // both states side by side.
    return out + "|" + std::to_string(dev.passno) + " " + std::to_string(dev.toprint) + " " +
           std::to_string(dev.firstsweep) + std::to_string(dev.rescue_sweep) + " " +
           std::to_string(dev.ulmode_end) + std::to_string(dev.xmode_end) +
           std::to_string(dev.strikes_end) + " " + std::to_string(dev.rslast);
}

// A simple line goes out in one copy, yet as print_level prints a level:
// the same bytes and the same state as the full sweep of the same line.
TEST(DeviceLine, SimpleLinesAsTheFullSweep)
{
    static const char* text;
    const char* lines[] = {"", "    ", "ab ", "  0123456789 abcdefghij klmnopqrst    "};
    // Strike counts of 0 and 1 both give a single pass, so either may take the simple path.
    for (int16_t strikes : {int16_t{0}, int16_t{1}}) {
        for (const char* line : lines) {
            std::string got[2];
            // Round 0 goes through print_line and round 1 calls print_level directly. Both start
            // from the same reset state, and the two results must match.
            for (int full = 0; full < 2; full++) {
                fresh_device();
                place_paper(AT_LINE);
                dev.strikes = strikes;
                dev.ulmode_end = 1;   // left by an earlier sweep
                text = line;
                // Neither lambda captures anything, so both convert to the same function pointer
                // type, which lets the conditional choose between them.
                run(full ? [] {
                    put_line_text(text);
                    // This branch enters below print_line, so it sets the pass number before the
                    // level and collects the restrikes after it by itself.
                    dev.passno = 1;
                    print_level(0);
                    take_restrikes();
                } : [] {
                    put_line_text(text);
                    // Brings the paper to the row first and drops any bytes that took, so that
                    // only those of the line itself are compared with the other branch.
                    padv(page.VL, 0);
                    out.clear();
                    print_line(page.VL);
                });
                got[full] = device_after();
            }
            EXPECT_EQ(got[0], got[1]) << '"' << line << "\" strikes " << strikes;
        }
    }
}

// More stretches than the count keeps for the sweep: the later ones are
// found again, and the line prints as any other.
TEST(DeviceLine, MoreStretchesThanKept)
{
    // Static for the lambda's sake, and cleared because their contents would survive if the test
    // ran again in the same process.
    static std::string line, expect, row;
    line.clear();
    expect.clear();
    row.clear();
    // Each round adds two stretches, a and b, separated by the mode changes, so the line holds
    // twice as many as the count keeps. Its underline row has a blank under each a and a mark
    // under each b.
    for (int i = 0; i < STRETCH_MEMO; i++) {
        line += "a^Ub^u";
        expect += "ab";
        row += " _";
    }
    fresh_device();
    place_paper(AT_LINE);
    run([] {
        put_line_text(line);
        print_line(page.VL);
    });
    EXPECT_EQ(out, expect + "\r" + row + "\r");
}

TEST(DeviceLine, PaperAndLevelsAfterRaisedText)
{
    fresh_device();
    paper_for_tests().FRSTEPS = 2;
    store_codes("F=f|W=w");
    place_paper(FAR_ABOVE);
    // print_one reads nothing but the line text. The paper and step values here have no effect;
    // the calls above set them.
    static const LineCase c = {"", "x^+2^-^-y", nullptr, FAR_ABOVE, 2, "", 1, "", "", 1, 0};
    current = &c;
    run(print_one);
    std::string nine_lines;
    for (int i = 0; i < 9; i++) nine_lines += "\r\n";
    // x is on level 0, the 2 on level -1 and y on level 1, so with half steps they stand at 9.5,
    // 10 and 10.5 in printing order. FRCODE goes out once, before the first half step, and WHCODE
    // does not appear because no whole line follows.
    EXPECT_EQ(out, nine_lines + "f\r\n 2\r\nx\r\n  y\r");
    EXPECT_EQ(paper_for_tests().LASTBOT, 1);
    EXPECT_EQ(paper_for_tests().PL, 9);
    // 9 lines and 3 half steps make 10.5, where y was printed.
    EXPECT_EQ(paper_for_tests().PLF, 3);   // folded by the next paper move
    EXPECT_TRUE(paper_for_tests().FRMODE);
}

// vl and vlf are the target, pl and plf the paper's place before the move, each as whole lines
// plus fractional steps. The end values say where the paper must stand afterwards and in which
// mode.
struct PadvCase {
    const char* name;
    int16_t frsteps;
    bool frmode;
    const char* codes;
    int16_t vl, vlf, pl, plf;
    const char* expect;
    const char* err;
    int16_t end_pl, end_plf;
    bool end_frmode;
};

// The mode in force decides which part of a move goes first, which saves a switch. From 4 to 5 and
// a half, whole mode feeds the line, sends f and then feeds the half; fractional mode feeds the
// half, sends w and then feeds the line. Steps that add up to a line are folded without output: PL
// 4 with PLF 2 of 2 becomes PL 5, PLF 0. A target above the paper gives a message, and the paper
// stays where it is.
const PadvCase padv_cases[] = {
    {"three whole lines", 1, false, "F=f|W=w", 5, 0, 2, 0, "\r\n\r\n\r\n", "", 5, 0, false},
    {"line and a half from whole mode", 2, false, "F=f|W=w", 5, 1, 4, 0, "\r\nf\r\n", "", 5, 1,
     true},
    {"line and a half from fractional mode", 2, true, "F=f|W=w", 5, 1, 4, 0, "\r\nw\r\n", "", 5,
     1, false},
    {"target where the paper stands", 2, false, "F=f|W=w", 5, 1, 5, 1, "", "", 5, 1, false},
    {"half a line without FRCODE", 2, false, "W=w", 5, 1, 5, 0, "\r\n", "", 5, 1, false},
    {"fractional steps folded into lines", 2, false, "F=f|W=w", 5, 0, 4, 2, "", "", 5, 0,
     false},
    {"one step of 1 is no fractional switch", 1, false, "F=f|W=w", 5, 0, 5, 0, "", "", 5, 0,
     false},
    {"target above the paper", 1, false, "", 3, 0, 4, 0, "", "padv():VL=3,PL=4\n", 4, 0,
     false},
    {"target above by a fraction", 2, false, "", 4, 0, 4, 1, "", "padv():VL=4,PL=4\n", 4, 1,
     false},
};

const PadvCase* padv_current;

void run_padv()
{
    padv(page.VL, paper.VLF);
}

TEST(DevicePadv, MovesInTheOrderOfTheMode)
{
    for (const auto& c : padv_cases) {
        fresh_device();
        paper_for_tests().FRSTEPS = c.frsteps;
        paper_for_tests().FRMODE = c.frmode;
        store_codes(c.codes);
        page_for_tests().VL = c.vl;
        paper_for_tests().VLF = c.vlf;
        paper_for_tests().PL = c.pl;
        paper_for_tests().PLF = c.plf;
        padv_current = &c;
        std::string err = run(run_padv);
        EXPECT_EQ(out, std::string(c.expect)) << c.name;
        EXPECT_EQ(err, std::string(c.err)) << c.name;
        EXPECT_EQ(paper_for_tests().PL, c.end_pl) << c.name;
        EXPECT_EQ(paper_for_tests().PLF, c.end_plf) << c.name;
        EXPECT_EQ(paper_for_tests().FRMODE, c.end_frmode) << c.name;
        // The target is input alone; padv must change the paper's place and not the line's.
        EXPECT_EQ(page_for_tests().VL, c.vl) << c.name;
        EXPECT_EQ(paper_for_tests().VLF, c.vlf) << c.name;
    }
}

TEST(DeviceLevels, FindLevelsAndCountPrintable)
{
    fresh_device();
    // The count takes in characters on the given level and above it. In "a^+b^+c^-^-^-d" the
    // levels are 0, -1, -2 and 1, so level -1 counts b and c, and level 1 counts all four. In
    // "~^-x" the first two bytes are a pair, which leaves the hyphen as an ordinary character:
    // pair, hyphen and x make 3.
    const struct {
        const char* line;
        int16_t top, bottom;
        int16_t level;
        int16_t count;
    } cases[] = {
        {"ab c", 0, 0, 0, 3},
        {"a^+b^+c^-^-^-d", -2, 1, -1, 2},
        {"a^+b^+c^-^-^-d", -2, 1, 1, 4},
        {"a^-b\r^-^-c", 0, 3, 3, 2},        // a carriage return ends the count only
        {"~a~ ~", 0, 0, 0, 1},               // a pair with a blank is skipped
        {"~^-x", 0, 0, 0, 3},                // translation pair read as one
        {"~^", 0, 0, 0, 1},
        {"a^", 0, 0, 0, 1},
        {"^x^Ua\t\x01" "b", 0, 0, 0, 2},
        {"\x80\xff", 0, 0, 0, 2},
    };
    for (const auto& c : cases) {
        // Values that no case expects, so a result left unwritten would show up.
        int16_t top = 99, bottom = 99;
        const unsigned char* line = reinterpret_cast<const unsigned char*>(c.line);
        find_levels(line, &top, &bottom);
        EXPECT_EQ(top, c.top) << c.line;
        EXPECT_EQ(bottom, c.bottom) << c.line;
        EXPECT_EQ(count_printable(c.level, line), c.count) << c.line;
    }
}

// The count reads the device line 16 bytes at a time and any other line
// byte by byte: both give the same count wherever the pairs and the control
// bytes fall within the blocks.
TEST(DeviceLevels, CountInTheDeviceLineAndElsewhere)
{
    fresh_device();
    const std::string head = "0123456789abcdefghijklmn";   // one block and a half
    const char* tails[] = {"",        " x",        "^Ux^u", "~a~ b", "^-x^+y",
                           "\t\x01z", "\x80\xff ", "a\rb",  "^"};
    for (const char* tail : tails) {
        for (size_t cut = 0; cut <= head.size(); cut += 5) {
            std::string line = head.substr(0, cut) + tail + head;
            for (int16_t level = -1; level <= 1; level++) {
                put_line_text(line);
                int16_t own = count_printable(level, dev.devbuf);
                EXPECT_EQ(
                    count_printable(level, reinterpret_cast<const unsigned char*>(line.c_str())),
                    own)
                    << line << " level " << level;
            }
        }
    }
}

// When one character has both roles, translation wins. "~-" is then a pair and not a move down, so
// the bottom level stays 0 and the count is 2: the pair and the x. With no translation stored for
// the hyphen, the pair prints as "~?".
TEST(DeviceLevels, SameTranslationAndControlCharacter)
{
    fresh_device();
    fill_stack(&params_for_tests().CF, '~');
    EXPECT_EQ(char_class('~'), CLS_TRANSLATION);
    const unsigned char* line = reinterpret_cast<const unsigned char*>("~-x");
    int16_t top, bottom;
    find_levels(line, &top, &bottom);
    EXPECT_EQ(bottom, 0);
    EXPECT_EQ(count_printable(0, line), 2);
    static const LineCase c = {"", "~-x", nullptr, AT_LINE, 1, "", 1, "", "", 1, 0};
    current = &c;
    place_paper(AT_LINE);
    run(print_one);
    EXPECT_EQ(out, "~?x\r");
}

TEST(DeviceCharClass, Classes)
{
    fresh_device();
    // -1 is what byte 255 turns into when it is passed as a signed char, so it must get the same
    // class as 255.
    const struct {
        int c;
        int cls;
    } cases[] = {{'~', CLS_TRANSLATION}, {'^', CLS_CONTROL}, {'!', CLS_PRINTABLE},
                 {127, CLS_PRINTABLE}, {255, CLS_PRINTABLE}, {-1, CLS_PRINTABLE},
                 {' ', CLS_BLANK}, {0, CLS_LINE_END}, {10, CLS_LINE_END},
                 {13, CLS_LINE_END}, {9, CLS_TAB}, {8, CLS_OTHER}, {1, CLS_OTHER},
                 {31, CLS_OTHER}, {12, CLS_OTHER}};
    for (const auto& c : cases)
        EXPECT_EQ(char_class(c.c), c.cls) << c.c;
}

// Every letter finds the row of the table that has it, and no other value
// finds one (the zero byte, the bytes above 127, values outside a byte).
TEST(DevicePairs, EveryLetterFindsItsRow)
{
    for (int c = -300; c < 300; c++) {
        const PairRule* want = nullptr;
        for (int i = 0; i < control_pair_count && want == nullptr; i++)
            if (c != 0 && control_pairs[i].letter == c) want = &control_pairs[i];
        EXPECT_EQ(control_pair(c), want) << c;
    }
    EXPECT_EQ(control_pair('H')->function, PAIR_BACK);
    EXPECT_EQ(control_pair('}')->slot, 2);
}

std::string tapped;

// Writes "[" or "]" and the pool position, so the log shows both the order of the calls and which
// sequence each belongs to.
void note_code(int begin, pos_t code)
{
    tapped += begin ? "[" : "]";
    tapped += std::to_string(code);
}

// Covers three cases: a stored sequence sent by its position, a character without a translation,
// and a printer code.
void emit_all()
{
    emit_code(trtab['a' - 32]);
    emit_translation('b');
    emit_pcode('P');
}

TEST(DeviceEmit, BytesAndTap)
{
    fresh_device();
    store_codes("Ta=\x1b\xc8|PP=");
    set_code_tap(note_code);
    tapped.clear();
    run(emit_all);
    set_code_tap(nullptr);
    EXPECT_EQ(out, "\x1b\xc8~?");
    // The sequence for a sits at 0 and takes three bytes, so the empty one for P sits at 3. The
    // empty code sends no bytes but is still reported to the tap, while the "~?" put in for b is
    // not reported.
    EXPECT_EQ(tapped, "[0]0[3]3");
}

TEST(DeviceEmit, SequencesBeyondTheDefaultPoolSizeWithALargerPool)
{
    fresh_device();
    // The pool has to grow before store_codes writes at position 3000. Its usual size is put back
    // before the check, so that a failure does not leave the larger pool to later tests.
    set_pool_size(4000);
    pool_end = 3000;
    store_codes("Ta=\x1b" "E");
    run(emit_all);
    set_pool_size(TRTBL_SIZE);
    EXPECT_EQ(out, "\x1b" "E~?");
}

void init_and_read()
{
    reset_device();
}

TEST(DeviceInit, StartingState)
{
    fresh_device();
    // Each of these starts with a value other than its default, so a field that reset_device
    // skipped would fail its check below.
    dev.ulmode = dev.xmode = 1;
    dev.strikes = dev.strikes_end = 9;
    dev.rsbuf[3] = 'x';
    dev.rslast = 3;
    dev.xlast = 4;
    paper_for_tests().FRMODE = true;
    paper_for_tests().FRSTEPS = 3;
    paper_for_tests().FRCODE = 7;
    dev.devpos = 12;
    paper_for_tests().LASTVL = 5;
    run(init_and_read);
    EXPECT_EQ(dev.ulmode | dev.xmode | dev.ulmode_end | dev.xmode_end, 0);
    EXPECT_EQ(dev.strikes, 1);
    EXPECT_EQ(dev.strikes_end, 1);
    EXPECT_EQ(dev.rsbuf[3], 0);
    EXPECT_EQ(dev.rslast, -1);
    EXPECT_EQ(dev.xlast, -1);
    EXPECT_EQ(dev.ullast, -1);
    EXPECT_EQ(dev.xrow[0], ' ');
    EXPECT_EQ(dev.ulrow[254], ' ');
    EXPECT_FALSE(paper_for_tests().FRMODE);
    EXPECT_EQ(paper_for_tests().FRSTEPS, 1);
    // A missing code is NULLPOS and not 0, since 0 is a real pool position: the first stored
    // sequence goes there.
    EXPECT_EQ(paper_for_tests().FRCODE, NULLPOS);
    EXPECT_EQ(paper_for_tests().WHCODE, NULLPOS);
    EXPECT_EQ(dev.devpos, 0);
    EXPECT_EQ(dev.devbuf[0], 0);
    EXPECT_EQ(paper_for_tests().LASTVL, 0);
    EXPECT_EQ(paper_for_tests().LASTBOT, 0);
    // The values are joined with OR, so the result is 0 only when every one of them is 0.
    EXPECT_EQ(paper_for_tests().PL | paper_for_tests().PLF | paper_for_tests().VLF, 0);
}

}  // namespace
