// Printable width of words, lines and title parts, and the indent of centred lines.
#include <gtest/gtest.h>

#include <string>

#include "base/output.h"
#include "base/params.h"
#include "definitions/definitions.h"
#include "driver/driver.h"
#include "format/format.h"
#include "format/line_state.h"
#include "translate/translate.h"

namespace {

class FormatWidth : public testing::Test {
protected:
    void SetUp() override
    {
        reset_formatter();
        reset_formatter();
    }
    void TearDown() override { pctab_for_tests()['q' - 32] = NULLPOS; }
};

struct WidthCase {
    const char* text;
    int mode;
    int16_t number;
    int width;
    bool ill_formed;
    int top, bottom;   // only checked when the string is well formed
};

TEST_F(FormatWidth, MeasuresColumnsAndLevels)
{
    const WidthCase cases[] = {
        {"abc", 1, 1, 3, false, 0, 0},
        {"abc", 0, 1, 3, false, 0, 0},
        {"a b", 0, 1, 3, false, 0, 0},
        {"a b", 1, 1, 3, true, 0, 0},
        {"a\x01" "b", 1, 1, 3, true, 0, 0},       // a control character inside a word
        {"\xe9t\xe9", 1, 1, 3, false, 0, 0},       // codes above 127 take a column
        {"x^-2^+", 1, 1, 2, false, 0, 1},
        {"x^+2^-", 0, 1, 2, false, -1, 0},
        {"x^+2", 1, 1, 4, true, 0, 0},             // ends one level up
        {"a^Hb", 1, 1, 1, false, 0, 0},            // b overprints a
        {"^Hb", 1, 1, 3, true, 0, 0},              // backspace at column 0
        {"ab^H", 1, 1, 4, true, 0, 0},             // backward move not made good
        {"abc^H^Hxy", 1, 1, 3, false, 0, 0},       // back over the plain characters before
        {"ab^(cd^)__", 1, 1, 4, false, 0, 0},      // a mark behind plain characters
        {"pg #", 0, 123, 6, false, 0, 0},          // the number behind plain characters
        {"^(abc^)___", 1, 1, 3, false, 0, 0},
        {"^[ab^]__^{c^}d", 1, 1, 3, false, 0, 0},
        {"^)", 1, 1, 2, true, 0, 0},               // returns to an unset mark
        {"~e", 1, 1, 1, false, 0, 0},
        {"~~", 1, 1, 2, true, 0, 0},
        {"~ ", 0, 1, 2, true, 0, 0},
        {"~", 0, 1, 1, true, 0, 0},
        {"^~", 1, 1, 2, true, 0, 0},
        {"^u^Ua^b^B^d^D^x^X", 1, 1, 1, false, 0, 0},
        {"^q", 1, 1, 2, true, 0, 0},               // no printer code for q
        {"ab^", 1, 1, 3, true, 0, 0},
        {"Page #", 0, 12, 7, false, 0, 0},
        {"Page #", 0, 5, 6, false, 0, 0},
        {"#", 0, 999, 3, false, 0, 0},
        {"#", 0, 1000, 4, false, 0, 0},
        {"#", 0, 30000, 4, false, 0, 0},
        {"#", 0, -20, 1, false, 0, 0},
        {"line\n", 0, 1, 5, false, 0, 0},          // line mode counts the newline
    };
    for (const WidthCase& c : cases) {
        testing::internal::CaptureStderr();
        int16_t w = STRLN3(c.text, c.mode, c.number);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(w, c.width) << c.text;
        std::string expected = c.ill_formed
            ? "STRLN3:<" + std::string(c.text) + "> is illegally formed\n"
            : "";
        EXPECT_EQ(err, expected) << c.text;
        if (!c.ill_formed) {
            EXPECT_EQ(c.mode == 1 ? word_top : line_top, c.top) << c.text;
            EXPECT_EQ(c.mode == 1 ? word_bottom : line_bottom, c.bottom) << c.text;
        }
        if (c.mode != 1) continue;
        // kelvo-check's measure: the same width, no message, the extents kept.
        word_top = word_bottom = 7;
        testing::internal::CaptureStderr();
        EXPECT_EQ(word_width(c.text), c.width) << c.text;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.text;
        EXPECT_EQ(word_top, 7) << c.text;
        EXPECT_EQ(word_bottom, 7) << c.text;
    }
}

TEST_F(FormatWidth, PrinterCodeMakesAControlPairValid)
{
    pctab_for_tests()['q' - 32] = 0;
    EXPECT_EQ(STRLN3("a^qb", 1, 1), 2);
}

TEST_F(FormatWidth, OtherSpecialCharacters)
{
    fill_stack(&params_for_tests().TC, '@');
    fill_stack(&params_for_tests().CF, '%');
    testing::internal::CaptureStderr();
    EXPECT_EQ(STRLN3("@e%Ha%u~^", 1, 1), 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The pair of a mode keeps the last good measurement when one fails before
// its end, but a backward move that was not made good comes after the store.
TEST_F(FormatWidth, ResultPairsOfFailedMeasurements)
{
    testing::internal::CaptureStderr();
    STRLN3("x^-2^+", 1, 1);
    STRLN3("y^+3^-", 0, 1);
    STRLN3("x^+^-^q", 1, 1);          // fails in the middle
    EXPECT_EQ(word_top, 0);
    EXPECT_EQ(word_bottom, 1);
    EXPECT_EQ(line_top, -1);            // the other mode's pair is untouched
    STRLN3("ab^H", 1, 1);              // fails after the store
    EXPECT_EQ(word_bottom, 0);
    testing::internal::GetCapturedStderr();
}

TEST_F(FormatWidth, CentredLineIndent)
{
    struct {
        std::string line;
        int indent;
    } cases[] = {
        {"abcd\n", 37},
        {"abcde\n", 37},
        {"abc\n", 38},
        {std::string(80, 'x') + "\n", 0},
        {"\n", 39},
    };
    for (auto& c : cases) {
        params_for_tests().next_indent = 10;
        center_line(c.line.c_str());
        EXPECT_EQ(params_for_tests().next_indent, c.indent) << c.line;
    }
}

TEST_F(FormatWidth, CentredLineSetsTheTopExtent)
{
    center_line("x^+2^-\n");
    EXPECT_EQ(pending.top, -1);
    center_line("plain\n");
    EXPECT_EQ(pending.top, 0);
}

}  // namespace
