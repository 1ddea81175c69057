// Page layout: the page's rows, titles and their gaps, page numbers, the
// clearance between raised and lowered lines, page ends and page selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/output.h"
#include "base/params.h"
#include "device/device.h"
#include "device/line_state.h"
#include "driver/driver.h"
#include "format/format.h"
#include "format/line_state.h"
#include "input/words.h"
#include "tests/unit/test_files.h"

namespace {

std::string out;
int16_t row_of_y;   // the line position at which a "y" was sent

void tap(unsigned char b)
{
    out += static_cast<char>(b);
    if (b == 'y') row_of_y = page_for_tests().VL;
}

std::vector<std::string> rows()
{
    return split_rows(out);
}

size_t count(const std::string& s, const std::string& what)
{
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) n++;
    return n;
}

void title(TitleKind t, const char* line)
{
    char buf[LINE_SIZE];
    std::strcpy(buf, line);
    set_title(t, buf);
}

void all_titles(const char* header, const char* footer)
{
    title(ODD_HEADER, header);
    title(EVEN_HEADER, header);
    title(ODD_FOOTER, footer);
    title(EVEN_FOOTER, footer);
}

// Puts one filled line: its words are measured, so raised and lowered text counts.
void filled(const char* text)
{
    char buf[LINE_SIZE];
    std::strcpy(buf, text);
    process_text_line(buf);
    break_line();
}

class FormatPage : public testing::Test {
protected:
    void SetUp() override
    {
        reset_formatter();
        reset_formatter();
        out.clear();
        set_output_tap(tap);
    }
    void TearDown() override { set_output_tap(nullptr); }
};

TEST_F(FormatPage, FormatNumber)
{
    struct {
        int16_t n, limit;
        const char* text;
    } cases[] = {
        {0, 10, "0"},        {7, 10, "7"},         {12, 10, "12"},     {-5, 10, "-5"},
        {9999, 10, "9999"},  {32767, 10, "32767"}, {-32768, 10, "-32768"},
        {12345, 3, "345"},   // the least significant digits are kept
        {-12, 2, "12"},      // no room left for the sign
        {-12, 3, "-12"},
    };
    for (auto& c : cases) {
        char buf[16];
        std::memset(buf, 'z', sizeof buf);
        EXPECT_EQ(format_number(c.n, buf, c.limit), static_cast<int16_t>(std::strlen(c.text)))
            << c.n;
        EXPECT_STREQ(buf, c.text) << c.n;
    }
}

TEST_F(FormatPage, DeviceCharacters)
{
    fill_stack(&params_for_tests().SC, '_');
    put_device_char('a');
    put_device_char('_');
    put_blanks(2);
    put_blanks(-3);
    put_device_char('b');
    EXPECT_EQ(dev.devpos, 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dev.devbuf)), "a   b");
    put_device_char('\n');
    EXPECT_EQ(dev.devbuf[5], 0);

    dev.devpos = 0;
    for (int i = 0; i < DEVBUF_SIZE + 50; i++) put_device_char('x');
    EXPECT_EQ(dev.devpos, DEVBUF_SIZE - 1);   // what would follow the 1023rd character is dropped
    EXPECT_EQ(dev.devbuf[DEVBUF_SIZE - 2], 'x');
    EXPECT_EQ(dev.devbuf[DEVBUF_SIZE - 1], 0);
    dev.devpos = 0;
    dev.devbuf[0] = 0;
}

// With the initial values: header on row 1, text on rows 4 to 61, footer on
// row 64, and the paper fed to the top of the next sheet (66 rows).
TEST_F(FormatPage, DefaultPage)
{
    all_titles(".HE /head///\n", ".FO ///foot/\n");
    params_for_tests().fill_mode.s[0] = 0;
    for (int i = 1; i <= 59; i++) put_line(("line " + std::to_string(i) + "\n").c_str());
    std::vector<std::string> r = rows();
    ASSERT_GE(r.size(), 67u);
    EXPECT_EQ(r[0], "");
    EXPECT_EQ(r[1], "head");
    EXPECT_EQ(r[2] + r[3], "");
    EXPECT_EQ(r[4], "          line 1");
    EXPECT_EQ(r[61], "          line 58");
    EXPECT_EQ(r[62] + r[63] + r[65], "");
    EXPECT_EQ(r[64], std::string(76, ' ') + "foot");
    EXPECT_EQ(r[66 + 1], "head");
    EXPECT_EQ(r[66 + 4], "          line 59");
    EXPECT_EQ(page_for_tests().current_page, 2);
}

TEST_F(FormatPage, TitleGapsAndPartsThatDoNotFit)
{
    struct {
        const char* line;
        int16_t width, page;
        std::string row;
    } cases[] = {
        {".HE /L/CCCCC/RRRRRR/\n", 80, 1,
         "L" + std::string(34, ' ') + "CCCCC" + std::string(34, ' ') + "RRRRRR"},
        {".HE /x/#/y/\n", 11, 12, "x   12    y"},     // the odd column goes to the right gap
        {".HE /x/#/y/\n", 11, 7, "x    7    y"},
        {".HE /abc/m//\n", 11, 1, "abc   m"},          // centred between the left and right parts
        {".HE /aaaaaa/bbbbbb/cc/\n", 10, 1, "aaaaaacc"}, // the centre part is left out
        {".HE /abcdef/x/yz/\n", 5, 1, "xyz"},
        {".HE /##/-#-/\n", 20, 3, "33       -3-"},
        {".HE \n", 80, 1, ""},
    };
    for (auto& c : cases) {
        reset_formatter();
        out.clear();
        all_titles(c.line, ".FO ///\n");
        fill_stack(&params_for_tests().title_width, c.width);
        page_for_tests().next_page = c.page;
        space_lines(MAX_LINES);
        EXPECT_EQ(rows()[1], c.row) << c.line;
    }
}

TEST_F(FormatPage, OddAndEvenTitles)
{
    title(ODD_HEADER, ".OH /odd #//\n");
    title(EVEN_HEADER, ".EH /even #//\n");
    title(ODD_FOOTER, ".OF /of #//\n");
    title(EVEN_FOOTER, ".EF /ef #//\n");
    for (int p = 0; p < 3; p++) {
        put_line("x\n");
        space_lines(MAX_LINES);
    }
    std::vector<std::string> r = rows();
    EXPECT_EQ(r[1], "odd 1");
    EXPECT_EQ(r[64], "of 1");
    EXPECT_EQ(r[66 + 1], "even 2");
    EXPECT_EQ(r[66 + 64], "ef 2");
    EXPECT_EQ(r[132 + 1], "odd 3");
}

// Titles start plain and their modes stay with the titles; the body keeps its own.
TEST_F(FormatPage, TitlesKeepTheirOwnPrintModes)
{
    all_titles(".HE /^UH//\n", ".FO /F//\n");
    dev.ulmode = 0;
    dev.strikes = 2;
    page_top();
    EXPECT_EQ(dev.ulmode, 0);
    EXPECT_EQ(dev.strikes, 2);
    EXPECT_EQ(dev.saved_ulmode, 1);
    dev.strikes = 1;
    out.clear();
    page_bottom();
    EXPECT_EQ(count(out, "_"), 0u);   // the footer starts plain
    EXPECT_EQ(dev.ulmode, 0);
}

struct Clearance {
    int16_t steps;
    const char* first;
    const char* second;
    int16_t second_row;
};

TEST_F(FormatPage, ClearanceAfterLoweredText)
{
    const Clearance cases[] = {
        {2, "a\n", "y^+3^-\n", 5},
        {2, "x^-^-2^+^+\n", "y^+3^-\n", 6},   // two levels down need one more line
        {2, "x^-2^+\n", "y^+3^-\n", 5},       // both non-zero: no level added
        {1, "x^-2^+\n", "y^+3^-\n", 6},
        {1, "a\n", "b\n", 5},
    };
    for (const Clearance& c : cases) {
        reset_formatter();
        paper_for_tests().FRSTEPS = c.steps;
        filled(c.first);
        EXPECT_EQ(paper_for_tests().LASTVL, 4);
        filled(c.second);
        EXPECT_EQ(paper_for_tests().LASTVL, c.second_row) << c.first << c.second;
        paper_for_tests().FRSTEPS = 1;
    }
}

// A page of ten lines, one for each margin, text on rows 2 to 7, with two
// fractional steps a line.
void ten_line_page()
{
    fill_stack(&params_for_tests().page_length, 10);
    fill_stack(&params_for_tests().M1, 1);
    fill_stack(&params_for_tests().M2, 1);
    fill_stack(&params_for_tests().M3, 1);
    fill_stack(&params_for_tests().M4, 1);
    page_for_tests().text_bottom = 8;
    paper_for_tests().FRSTEPS = 2;
}

// A line pushed onto the foot of the text area by the clearance goes onto
// the next page; each footer keeps its own page number.
TEST_F(FormatPage, LinePushedPastTheTextArea)
{
    all_titles(".HE /H #//\n", ".FO /F #//\n");
    ten_line_page();
    for (const char* t : {"a\n", "b\n", "c\n", "d\n", "x^-^-2^+^+\n"}) filled(t);
    EXPECT_EQ(paper_for_tests().LASTVL, 6);
    filled("y^+3^-\n");
    EXPECT_EQ(paper_for_tests().LASTVL, 2);
    EXPECT_EQ(page_for_tests().current_page, 2);
    EXPECT_EQ(page_for_tests().next_page, 3);
    space_lines(MAX_LINES);
    paper_for_tests().FRSTEPS = 1;
    EXPECT_EQ(count(out, "y"), 1u);
    size_t f1 = out.find("F 1"), h2 = out.find("H 2"), y = out.find("y"), f2 = out.find("F 2");
    ASSERT_NE(f2, std::string::npos);
    EXPECT_TRUE(f1 < h2 && h2 < y && y < f2);
}

TEST_F(FormatPage, PushedLineStaysAboveTheFoot)
{
    all_titles(".HE /h^-^-^-^-^-^-^-^-^-^-^-^-^-^-x^+^+^+^+^+^+^+^+^+^+^+^+^+^+//\n", ".FO ///\n");
    ten_line_page();
    // the first page is even, with a plain header; the next one is odd
    page_for_tests().next_page = 2;
    title(EVEN_HEADER, ".EH ///\n");
    for (const char* t : {"a\n", "b\n", "c\n", "d\n", "x^-^-2^+^+\n", "y^+3^-\n"}) filled(t);
    EXPECT_EQ(row_of_y, 7);   // text_bottom - 1, not in the bottom margin
    EXPECT_GE(page_for_tests().VL, page_for_tests().text_bottom);
    paper_for_tests().FRSTEPS = 1;
}

TEST_F(FormatPage, NeedLines)
{
    page_top();
    page_for_tests().VL = 59;
    need_lines(2);
    EXPECT_EQ(page_for_tests().VL, 59);   // three left: nothing
    page_for_tests().VL = 60;
    need_lines(2);
    EXPECT_EQ(page_for_tests().VL, 66);   // two left: the page ends
    EXPECT_EQ(page_for_tests().current_page, 2);
    EXPECT_EQ(page_for_tests().next_page, 2);
    need_lines(0);
    EXPECT_EQ(page_for_tests().VL, 66);

    reset_formatter();
    out.clear();
    need_lines(63);   // before the first page: a page with only its titles
    EXPECT_EQ(count(out, "\n"), 66u);
    EXPECT_EQ(page_for_tests().current_page, 2);
    EXPECT_EQ(page_for_tests().next_page, 2);
}

TEST_F(FormatPage, SpacingAfterAPageEndIsDropped)
{
    put_line("x\n");
    space_lines(MAX_LINES);
    EXPECT_EQ(page_for_tests().VL, 66);
    space_lines(3);
    EXPECT_EQ(page_for_tests().VL, 66);
    put_line("y\n");
    EXPECT_EQ(paper_for_tests().LASTVL, 4);
}

TEST_F(FormatPage, FormFeedEndsThePage)
{
    params_for_tests().ff_flag = 1;
    all_titles(".HE ///\n", ".FO /f//\n");
    put_line("x\n");
    space_lines(MAX_LINES);
    EXPECT_EQ(count(out, "\n"), 64u);
    EXPECT_EQ(out.substr(out.size() - 3), "f\r\f");
}

TEST_F(FormatPage, PagesOutsideTheRangeAreLaidOutButNotSent)
{
    title(ODD_HEADER, ".OH /P #//\n");
    title(EVEN_HEADER, ".EH /P #//\n");
    params_for_tests().first_page = 2;
    params_for_tests().last_page = 2;
    for (int p = 0; p < 3; p++) {
        put_line("x\n");
        space_lines(MAX_LINES);
    }
    EXPECT_EQ(count(out, "P"), 1u);
    EXPECT_EQ(count(out, "P 2"), 1u);
    EXPECT_EQ(count(out, "\n"), 66u);
    EXPECT_EQ(page_for_tests().current_page, 3);
    EXPECT_TRUE(output_suppressed());
    suppress_output(false);
}

}  // namespace
