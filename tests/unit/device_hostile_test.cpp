// Hostile device lines: full buffers, far columns, huge strike counts and far
// levels must stay inside the buffers and end.
#include <gtest/gtest.h>

#include <algorithm>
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

std::string out;

void tap(unsigned char b)
{
    out += static_cast<char>(b);
}

std::string line;

void print_it()
{
    std::memset(dev.devbuf, 0, DEVBUF_SIZE);
    size_t n = std::min(line.size(), static_cast<size_t>(DEVBUF_SIZE - 1));
    std::memcpy(dev.devbuf, line.data(), n);
    dev.devpos = static_cast<int16_t>(n);
    print_line(page.VL);
}

int body(int, char**)
{
    print_it();
    return 0;
}

// Prints the line on the paper's own row and returns the bytes sent.
std::string print(const std::string& text, int16_t tab_size = 8)
{
    reset_device();
    reset_translate();
    fill_stack(&params_for_tests().TC, '~');
    fill_stack(&params_for_tests().CF, '^');
    fill_stack(&params_for_tests().TS, tab_size);
    page_for_tests().VL = 5;
    paper_for_tests().PL = 5;
    paper_for_tests().LASTBOT = 1;
    paper_for_tests().LASTVL = 4;
    reset_output();
    suppress_output(false);
    out.clear();
    set_output_tap(tap);
    line = text;
    testing::internal::CaptureStderr();
    plat_run(body, 0, nullptr);
    testing::internal::GetCapturedStderr();
    set_output_tap(nullptr);
    return out;
}

std::string times(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; i++) r += s;
    return r;
}

TEST(DeviceHostile, FullLineUnderlinedPastTheRow)
{
    std::string text = "^U" + std::string(1021, 'x');
    std::string sent = print(text);
    EXPECT_EQ(sent, std::string(1021, 'x') + "\r" + std::string(255, '_') + "\r");
    EXPECT_EQ(dev.ullast, -1);
    EXPECT_EQ(dev.ulrow[255], 0);   // never written
}

TEST(DeviceHostile, TabsAndSavedColumnsFarRight)
{
    // TS 1 with hundreds of tabs, a saved column far right and a return to it.
    std::string text = times("\t", 600) + "^(a^U" + times("\t", 300) + "b^)c^u";
    std::string sent = print(text, 1);
    EXPECT_EQ(sent, std::string(600, ' ') + "a" + std::string(300, ' ') + "b\r" +
                        std::string(600, ' ') + "c\r");
    // Tabs of 135 that carry the column past the 16-bit range: the character
    // there is never reached, and the level ends after its rescue sweep.
    EXPECT_EQ(print(times("\t", 300) + "x", 135), "\r");
}

TEST(DeviceHostile, HugeStrikeCountsEnd)
{
    // Nine triplings: 19683 passes of the x, then back to one strike.
    std::string sent = print(times("^B", 9) + "x" + times("^b", 9));
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 'x'), 19683);
    EXPECT_EQ(dev.strikes, 1);
    // Doublings that wrap to 0 and to -32768: a single pass.
    EXPECT_EQ(print(times("^D", 16) + "x"), "x\r");
    EXPECT_EQ(dev.strikes, 0);
    EXPECT_EQ(print(times("^D", 15) + "x"), "x\r");
    EXPECT_EQ(dev.strikes, -32768);
}

TEST(DeviceHostile, LevelsFarUpAndDown)
{
    // Everything above the first level is printed on it.
    EXPECT_EQ(print(times("^+", 250) + "a" + times("^-", 200) + "b"), "ab\r");
    EXPECT_EQ(paper_for_tests().LASTBOT, 0);
    // Five hundred levels down: a fractional feed between each two.
    EXPECT_EQ(print(times("^-", 500) + "c"), times("\r\n", 500) + "c\r");
    EXPECT_EQ(paper_for_tests().LASTBOT, 500);
    EXPECT_EQ(paper_for_tests().PLF, 500);
}

TEST(DeviceHostile, BackspacesAndPairsAtTheEnd)
{
    // Many backspaces: every character lands on column 0, one sweep each.
    EXPECT_EQ(print("abc" + times("^h", 300) + "de"), "abc\rde\r");
    // A line that fills the buffer and ends on a lone translation character.
    std::string text = std::string(DEVBUF_SIZE - 2, 'y') + "~";
    EXPECT_EQ(print(text), std::string(DEVBUF_SIZE - 2, 'y') + "\r");
    text = std::string(DEVBUF_SIZE - 2, 'y') + "^";
    EXPECT_EQ(print(text), std::string(DEVBUF_SIZE - 2, 'y') + "\r");
}

}  // namespace
