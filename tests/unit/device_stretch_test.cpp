// Stretches of printable characters and blanks are printed as they stand
// only while that is what the sweep would do character by character.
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

std::string out;

void tap(unsigned char b)
{
    out += static_cast<char>(b);
}

// Prints text on the paper's own row with the given tab size; the bytes sent.
std::string print(const std::string& text, int16_t tab_size)
{
    reset_device();
    reset_translate();
    fill_stack(&params_for_tests().TC, '~');
    fill_stack(&params_for_tests().CF, '^');
    fill_stack(&params_for_tests().TS, tab_size);
    page_for_tests().VL = paper_for_tests().PL = 5;
    paper_for_tests().LASTBOT = 1;
    paper_for_tests().LASTVL = 4;
    reset_output();
    suppress_output(false);
    out.clear();
    set_output_tap(tap);
    std::memcpy(dev.devbuf, text.data(), text.size());
    dev.devpos = static_cast<int16_t>(text.size());
    print_line(page.VL);
    set_output_tap(nullptr);
    return out;
}

TEST(DeviceStretch, ColumnsPastTheSixteenBitLimit)
{
    // 242 tabs of 135 lead to column 32670. The blank at 32767 carries the
    // column round to -32768 while the head stays at 32767, so the y waits
    // in every sweep (their carriage returns go out as one), while the x's
    // before it print.
    std::string tabs(242, '\t');
    std::string text = tabs + std::string(97, 'x') + " y";
    EXPECT_EQ(print(text, 135), std::string(32670, ' ') + std::string(97, 'x') + "\r");
    // Without the blank, head and column go round together: all of it prints.
    text = tabs + std::string(97, 'x') + "yz";
    EXPECT_EQ(print(text, 135), std::string(32670, ' ') + std::string(97, 'x') + "yz\r");
}

}  // namespace
