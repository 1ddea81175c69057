// Commands driven through dispatch_command: stacks, bounds, signs and the page commands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/output.h"
#include "base/params.h"
#include "commands/commands.h"
#include "driver/driver.h"
#include "format/format.h"
#include "format/line_state.h"
#include "platform/platform.h"
#include "tests/unit/test_lines.h"

namespace {

// Drives single command lines through dispatch_command and checks the parameter stacks, page
// counters, pending line and messages they leave behind. run puts a line in the shared linebuf and
// dispatches it; after_each does so for a sequence and samples one field after each line. This
// state is global, so within a test the lines build on the ones before them and their order is
// part of the expectation. The fixture resets the formatter before each test, and some loops reset
// it again for each case.
void run(const char* line)
{
    std::strcpy(linebuf, line);
    dispatch_command(linebuf);
}

// Runs the lines and records the value of *p after each one.
std::vector<int> after_each(const std::vector<const char*>& lines, const int16_t* p)
{
    std::vector<int> seen;
    for (const char* l : lines) {
        run(l);
        seen.push_back(*p);
    }
    return seen;
}

class Commands : public testing::Test {
protected:
    void SetUp() override
    {
        reset_formatter();
        reset_formatter();
        testing::internal::CaptureStdout();   // pages started by .SP and .BP
    }
    // Ends the capture begun in SetUp and drops its text. Google Test allows one stdout capture at
    // a time, so without this the next SetUp would abort.
    void TearDown() override { testing::internal::GetCapturedStdout(); }
};

TEST_F(Commands, StacksPushAndPop)
{
    EXPECT_EQ(after_each({".IN 5\n", ".IN 3\n", ".IN\n", ".IN\n", ".IN\n"},
                         &params_for_tests().indent.s[0]),
              (std::vector<int>{5, 3, 5, 10, 10}));
    EXPECT_EQ(params_for_tests().next_indent, 10);   // .IN sets the next-line indent too
    // Five pushes are more than the stack remembers: the pops give 5, 4 and 3, and the fourth
    // gives 1, because the 2 has been lost.
    EXPECT_EQ(after_each({".LS 2\n", ".LS 3\n", ".LS 4\n", ".LS 5\n", ".LS 6\n", ".LS\n", ".LS\n",
                          ".LS\n", ".LS\n"},
                         &params_for_tests().line_spacing.s[0]),
              (std::vector<int>{2, 3, 4, 5, 6, 5, 4, 3, 1}));
    EXPECT_EQ(after_each({".IN +5\n", ".IN\n"}, &params_for_tests().indent.s[0]),
              (std::vector<int>{15, 10}));
}

TEST_F(Commands, BoundsNamedByOtherParameters)
{
    EXPECT_EQ(after_each({".TI -3\n", ".TI -30\n"}, &params_for_tests().next_indent),
              (std::vector<int>{7, 0}));
    run(".RM +100\n");
    EXPECT_EQ(params_for_tests().right_margin.s[0], 80);   // held at the title width
    run(".RM 60\n");
    // Narrower than the 80 still on the stack under the 60, so the pop that follows has a value to
    // cut down to the new title width.
    run(".OW 65\n");
    run(".RM\n");
    EXPECT_EQ(params_for_tests().right_margin.s[0], 65);   // the popped 80 is bounded too
    run(".OW 80\n");
    run(".RM 80\n");
    // The right margin must lie at least one column beyond the next-line indent, so an indent of
    // 80 asks for 81, more than the title width of 80 allows.
    run(".TI 80\n");
    run(".RM 50\n");
    // minimum 81, maximum 80: the maximum wins
    EXPECT_EQ(params_for_tests().right_margin.s[0], 80);
    // The sign counts from the next-line indent, not from .IN: 80 + 5 is held at 80, where 10 + 5
    // would have given 15. A bare .TI gives 0, as there is no stack to pop.
    EXPECT_EQ(after_each({".TI +5\n", ".TI\n"}, &params_for_tests().next_indent),
              (std::vector<int>{80, 0}));
}

TEST_F(Commands, PageLengthAgainstTheMargins)
{
    run(".M1 10\n");
    run(".M2 10\n");
    run(".M3 5\n");
    run(".M4 5\n");
    run(".PL 20\n");
    EXPECT_EQ(params_for_tests().page_length.s[0], 31);   // the margins and one line of text
    // 31 less the lower margins, 5 + 5. The upper margins take 20, so one line is left for text.
    EXPECT_EQ(page_for_tests().text_bottom, 21);
    run(".PL\n");
    EXPECT_EQ(params_for_tests().page_length.s[0], 66);
}

TEST_F(Commands, AbsoluteAndCharacterArguments)
{
    run(".OW +10\n");
    EXPECT_EQ(params_for_tests().title_width.s[0], 70);   // 10, raised to the right margin
    run(".TS +4\n");
    EXPECT_EQ(params_for_tests().TS.s[0], 4);
    EXPECT_EQ(
        after_each({".ST 5\n", ".ST 0\n", ".ST\n", ".ST -1\n"}, &params_for_tests().pause_flag),
        (std::vector<int>{1, 0, 1, 1}));
    EXPECT_EQ(after_each({".FF +1\n", ".FF 0\n", ".FF\n"}, &params_for_tests().ff_flag),
              (std::vector<int>{1, 0, 1}));
    // A bare .CE centres one line, 200 is held at 135, and the minus sign counts from there: 135 -
    // 150 is below zero and gives 0.
    EXPECT_EQ(after_each({".CE\n", ".CE 200\n", ".CE -150\n"}, &params_for_tests().centre_count),
              (std::vector<int>{1, 135, 0}));
    run(".TC 5\n");
    EXPECT_EQ(params_for_tests().TC.s[0], '5');   // the character, not the number
    EXPECT_EQ(after_each({".SC _\n", ".SC\n"}, &params_for_tests().SC.s[0]),
              (std::vector<int>{'_', 32}));
    EXPECT_EQ(
        after_each({".IC +\n", ".IC -\n", ".IC\n", ".IC\n"}, &params_for_tests().ref_char.s[0]),
        (std::vector<int>{'+', '-', '+', 92}));
    run(".CF \x01\n");
    EXPECT_EQ(params_for_tests().CF.s[0], 33);   // below the minimum
}

TEST_F(Commands, SpaceCountsFromTheLatestSpacing)
{
    // A sign counts from the latest count, so +1 after 3 gives 4. An argument without digits
    // counts as 1, and reading stops at the first character after the digits, so 3x is 3.
    EXPECT_EQ(after_each({".SP +2\n", ".SP 3\n", ".SP +1\n", ".SP x\n", ".SP 3x\n"},
                         &params_for_tests().space_count),
              (std::vector<int>{2, 3, 4, 1, 3}));
    // the first .SP starts page 1 at M1 + M2
    EXPECT_EQ(page_for_tests().VL, 4 + 2 + 3 + 4 + 1 + 3);
}

TEST_F(Commands, MarginsRecomputeTheTextBottom)
{
    run(".M3 5\n");
    EXPECT_EQ(page_for_tests().text_bottom, 66 - 5 - 2);
    run(".M4 +1\n");
    EXPECT_EQ(page_for_tests().text_bottom, 66 - 5 - 3);
    run(".M1 10\n");
    EXPECT_EQ(page_for_tests().text_bottom, 58);   // .M1 leaves it alone
    run(".M1 35\n");
    run(".M2 35\n");
    run(".M3 35\n");
    run(".M4 35\n");
    run(".PL 100\n");
    EXPECT_EQ(params_for_tests().page_length.s[0], 135);   // minimum 141, maximum 135
    EXPECT_EQ(page_for_tests().text_bottom, 65);
}

TEST_F(Commands, PageLengthBetweenPagesMovesTheLinePosition)
{
    struct Case {
        const char* what;
        int16_t vl_before;
        int16_t vl_after;
    } cases[] = {
        {"before the first page", -1, -1},
        {"inside a page", 30, 30},
        {"between two pages", 66, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_formatter();
        page_for_tests().VL = c.vl_before;
        run(".PL 80\n");
        EXPECT_EQ(params_for_tests().page_length.s[0], 80);
        EXPECT_EQ(page_for_tests().text_bottom, 76);
        // A line position equal to the page length means that the page has ended. .PL must carry
        // it from 66 to 80, or position 66 would count as inside a page of 80 lines.
        EXPECT_EQ(page_for_tests().VL, c.vl_after);
    }
}

TEST_F(Commands, BeginPage)
{
    run(".BP\n");   // no page yet: nothing
    EXPECT_EQ(page_for_tests().current_page, 0);
    EXPECT_EQ(page_for_tests().next_page, 1);
    run(".BP 5\n");   // numbers the first page
    EXPECT_EQ(page_for_tests().current_page, 5);
    EXPECT_EQ(page_for_tests().next_page, 5);
    page_for_tests().current_page = 3;
    page_for_tests().next_page = 4;
    page_for_tests().VL = 20;   // inside page 3
    // +2 counts from the page being printed, 3 + 2 = 5, and not from next_page, which would give
    // 6.
    run(".BP +2\n");
    EXPECT_EQ(page_for_tests().VL, params_for_tests().page_length.s[0]);   // page 3 ended
    EXPECT_EQ(page_for_tests().current_page, 5);
    EXPECT_EQ(page_for_tests().next_page, 5);
    run(".BP\n");   // right after the page end: no empty page
    EXPECT_EQ(page_for_tests().current_page, 5);
    EXPECT_EQ(page_for_tests().next_page, 5);
}

TEST_F(Commands, WhichCommandsPrintThePendingLineFirst)
{
    const char* breaking[] = {".FI\n", ".NF\n", ".BR\n", ".CE 1\n", ".TI 5\n", ".BP\n", ".SP\n"};
    const char* keeping[] = {".JU\n",      ".NJ\n",    ".IN 5\n", ".RM 60\n", ".LS 2\n",
                             ".TS 4\n",    ".PL 60\n", ".M1 3\n", ".M2 3\n",  ".M3 3\n",
                             ".M4 3\n",    ".FF 0\n",  ".ST 0\n", ".OW 70\n", ".HE /h//\n",
                             ".FO /f//\n", ".SC _\n",  ".TC +\n", ".CF +\n",  ".IC @\n",
                             ".SA x\n",    ".IG\n",    ".EM\n",   ".ED\n",    ".NE 2\n"};
    for (const char* line : breaking) {
        SCOPED_TRACE(line);
        reset_formatter();
        char text[] = "word\n";
        process_text_line(text);   // a pending line of one word
        page_for_tests().VL = 20;   // inside a page, so that .BP has a page to end
        testing::internal::CaptureStderr();
        run(line);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(pending.bytes, 0);
    }
    for (const char* line : keeping) {
        SCOPED_TRACE(line);
        reset_formatter();
        char text[] = "word\n";
        process_text_line(text);   // a pending line of one word
        page_for_tests().VL = 20;
        testing::internal::CaptureStderr();
        run(line);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(pending.bytes, 5);
    }
}

TEST_F(Commands, NeedLinesIgnoresTheSign)
{
    struct Case {
        const char* line;
        bool ends_page;
    } cases[] = {
        {".NE -3\n", true},   // needs 3, like .NE 3
        {".NE +3\n", true},
        {".NE\n", false},     // needs 2
        {".NE 2\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        reset_formatter();
        // three line positions left on page 1
        page_for_tests().VL = w16(page_for_tests().text_bottom - 3);
        page_for_tests().current_page = 1;
        page_for_tests().next_page = 2;
        // The text bottom is 62 and the position 59. A need of 3 reaches 62 and ends the page; a
        // need of 2 reaches 61 and stays.
        run(c.line);
        EXPECT_EQ(page_for_tests().VL >= page_for_tests().text_bottom, c.ends_page);
        // .NE numbers the next page
        EXPECT_EQ(page_for_tests().current_page, c.ends_page ? 2 : 1);
    }
}

TEST_F(Commands, MessagesOfTheCommandLine)
{
    // The message of an unknown command holds the whole line, newline included. .SA drops the
    // blanks at both ends and turns a tab into a blank, but keeps double blanks between words.
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {". SP\n", "UNKNOWN COMMAND: <. SP\n>\n"},
        {".\n", "UNKNOWN COMMAND: <.\n>\n"},
        {".SA   Insert  paper  \n", "<Insert  paper>\n"},
        {".SA Insert\tpaper\n", "<Insert paper>\n"},
        {".SA\n", "<>\n"},
        {".IG whatever\n", ""},
        {"..SA comment\n", ""},
        {".EM\n", ""},
        {".ED\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        testing::internal::CaptureStderr();
        run(c.line);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
}

int abort_body(int, char**)
{
    // Must not come back: the 0 below would then be the status, and the test expects 1.
    run(".AB\n");
    return 0;
}

TEST_F(Commands, AbortEndsTheRun)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(plat_run(abort_body, 0, nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n***USER ABORT***\n");
}

}  // namespace
