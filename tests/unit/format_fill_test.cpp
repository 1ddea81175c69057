// Filling: words taken from lines, sentence ends, leading blanks, line breaks
// and the justification surplus, checked on the rows that reach the output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/output.h"
#include "base/params.h"
#include "driver/driver.h"
#include "format/format.h"
#include "format/line_state.h"
#include "input/words.h"
#include "tests/unit/test_files.h"

namespace {

std::string out;

void tap(unsigned char b)
{
    out += static_cast<char>(b);
}

// The output split into rows of the sheet, carriage returns dropped.
std::vector<std::string> rows()
{
    return split_rows(out);
}

// resize adds empty strings when fewer rows came out and cuts off the rest, so rows after the
// first n go unchecked.
std::vector<std::string> first_rows(size_t n)
{
    std::vector<std::string> r = rows();
    r.resize(n);
    return r;
}

// Text starts on row 0, at column 1 unless a test sets an indent.
class FormatFill : public testing::Test {
protected:
    void SetUp() override
    {
        reset_formatter();
        reset_formatter();
        fill_stack(&params_for_tests().M1, 0);
        fill_stack(&params_for_tests().M2, 0);
        fill_stack(&params_for_tests().indent, 0);
        // The next line's indent is held apart from the stack and is 10 after a reset, so clearing
        // the stack alone would still leave the first line indented.
        params_for_tests().next_indent = 0;
        out.clear();
        set_output_tap(tap);
    }
    void TearDown() override { set_output_tap(nullptr); }

    void text(const std::vector<std::string>& lines)
    {
        for (const std::string& l : lines) {
            char buf[LINE_SIZE];
            std::strcpy(buf, l.c_str());
            process_text_line(buf);
        }
        // Puts out what is still pending; a line ended this way is not spread to the margin.
        break_line();
    }
};

struct Taken {
    std::string word;
    int sentence_end;
    bool operator==(const Taken& o) const
    {
        return word == o.word && sentence_end == o.sentence_end;
    }
};

std::ostream& operator<<(std::ostream& os, const Taken& t)
{
    return os << "{" << t.word << "," << t.sentence_end << "}";
}

std::vector<Taken> words_of(const char* line)
{
    char buf[LINE_SIZE], word[LINE_SIZE];
    std::strcpy(buf, line);
    std::vector<Taken> taken;
    while (next_word(buf, word) == 1) taken.push_back({word, sentence_end_for_tests()});
    // At the end of the line next_word leaves an empty word and clears the sentence flag.
    EXPECT_STREQ(word, "");
    EXPECT_EQ(sentence_end_for_tests(), 0);
    return taken;
}

TEST_F(FormatFill, WordsAndSentenceEnds)
{
    // A full stop ends a sentence before two blanks or at the end of the line: "Mr." with one
    // blank does not count, "went." does, and so does "Home.", with only a blank before the
    // newline.
    EXPECT_EQ(words_of("Mr. Smith went.  Home. \n"),
              (std::vector<Taken>{{"Mr.", 0}, {"Smith", 0}, {"went.", 1}, {"Home.", 1}}));
    EXPECT_EQ(words_of("Why? so! a; b: c\n"),
              (std::vector<Taken>{{"Why?", 1}, {"so!", 1}, {"a;", 1}, {"b:", 1}, {"c", 0}}));
    // A bracket behind the stop cancels it, two tabs count like two blanks, and a stop at the very
    // end of the string counts without a newline.
    EXPECT_EQ(words_of("(end.) x.\t\ty.\tz last."),
              (std::vector<Taken>{{"(end.)", 0}, {"x.", 1}, {"y.", 0}, {"z", 0}, {"last.", 1}}));
    EXPECT_EQ(words_of(" \t\n"), (std::vector<Taken>{}));
    EXPECT_EQ(words_of("a. "), (std::vector<Taken>{{"a.", 0}}));   // a blank, then the end
}

// Command handlers rely on the line as next_word leaves it.
TEST_F(FormatFill, WordIsTakenInPlace)
{
    char line[LINE_SIZE] = "  .SA\tInsert\t paper \n";
    char word[LINE_SIZE];
    EXPECT_EQ(next_word(line, word), 1);
    EXPECT_STREQ(word, ".SA");
    // The taken word is gone from the line, and tabs further on have already become blanks.
    EXPECT_STREQ(line, "    Insert  paper \n");
    EXPECT_EQ(next_word(line, word), 1);
    EXPECT_STREQ(line, "        paper \n");
}

TEST_F(FormatFill, TrimAndReplace)
{
    char s[] = " a b \t\n \n";
    trim_trailing(s);
    EXPECT_STREQ(s, " a b");
    char blank[] = " \t\n";
    trim_trailing(blank);
    EXPECT_STREQ(blank, "");
    char r[] = "a_b__c";
    replace_char(r, '_', ' ');
    EXPECT_STREQ(r, "a b  c");
}

TEST_F(FormatFill, LeadingBlanksAndTabStops)
{
    // Tab stops lie eight columns apart, counted from the start of the line and not from the
    // indent: two blanks and a tab add 8 to the indent of 10. The margin limits the tabs by that
    // same count, so at margin 20 three tabs add 20 and the indent becomes 30.
    struct {
        const char* line;
        int16_t margin;
        int added;
        const char* rest;
    } cases[] = {
        {"   x\n", 70, 3, "x\n"},
        {"  \tx y\n", 70, 8, "x y\n"},
        {"\t   x\n", 70, 11, "x\n"},
        {"\t\t\tx\n", 20, 20, "x\n"},      // the third stop, 24, is cut to the margin
        {"\t\t\t   x\n", 20, 23, "x\n"},   // blanks are not limited
        {" \t \n", 70, 0, "\n"},           // blanks only: the indent stays
    };
    for (auto& c : cases) {
        fill_stack(&params_for_tests().right_margin, c.margin);
        params_for_tests().next_indent = 10;
        char buf[LINE_SIZE];
        std::strcpy(buf, c.line);
        take_leading_blanks(buf);
        EXPECT_EQ(params_for_tests().next_indent, 10 + c.added) << c.line;
        EXPECT_STREQ(buf, c.rest) << c.line;
    }
}

struct SpreadCase {
    std::string text;
    int16_t extra, words;
    int16_t direction;   // before the call
    std::string result;
    int16_t direction_after;
};

TEST_F(FormatFill, SpreadLine)
{
    const std::string a(120, 'a'), b(64, 'b'), c(64, 'c');
    // The trailing blank is dropped and the extra blanks are shared over the gaps: 3 over two gaps
    // gives 2 and 1, the larger share on the left when the direction is 0. With nothing to insert
    // or a single word, the text, its trailing blank and the direction stay as they were.
    const SpreadCase cases[] = {
        {"aa bb cc ", 3, 3, 0, "aa   bb  cc", 1},
        {"aa bb cc ", 3, 3, 1, "aa  bb   cc", 0},
        {"aa bb cc ", 3, 3, 7, "aa  bb   cc", 0},      // anything but 0 flips to 0
        {"a b c d e ", 2, 5, 0, "a  b  c d e", 1},
        {"a b c d e ", 2, 5, 1, "a b c  d  e", 0},
        {"a.  b c  ", 2, 3, 0, "a.   b  c", 1},        // each blank is a gap of its own
        {"aa bb ", 0, 2, 0, "aa bb ", 0},               // nothing to insert
        {"aa bb ", -1, 2, 1, "aa bb ", 1},
        {"aaaa ", 5, 1, 0, "aaaa ", 0},                 // one word cannot be spread
        {"aa bb cc dd ", 9, 4, 0, "aa    bb    cc    dd", 1},   // more blanks than gaps
        {"a.  b c.  d ", 5, 4, 1, "a.  b  c.      d", 0},
        {"a.  b c.  d ", 5, 4, 0, "a.  b   c.     d", 1},
        {"w1 w2 w3 w4 w5 w6 ", 4, 6, 0, "w1  w2  w3  w4  w5 w6", 1},
        {"w1 w2 w3 w4 w5 w6 ", 4, 6, 1, "w1 w2  w3  w4  w5  w6", 0},
        {a + " " + b + " " + c + "  ", 10, 3, 0, a + "   " + b + "   " + c, 1},   // held at 254
        // full already
        {a + " " + b + " " + c + "cccc", 10, 3, 0, a + " " + b + " " + c + "cccc", 1},
    };
    for (const SpreadCase& sc : cases) {
        char buf[LINE_SIZE];
        std::strcpy(buf, sc.text.c_str());
        spread_direction = sc.direction;
        spread_line(buf, sc.extra, sc.words);
        EXPECT_EQ(std::string(buf), sc.result) << sc.text;
        EXPECT_EQ(spread_direction, sc.direction_after) << sc.text;
        EXPECT_LE(std::strlen(buf), 254u);
    }
}

TEST_F(FormatFill, JustifiedLinesAlternateTheirSurplus)
{
    fill_stack(&params_for_tests().right_margin, 30);
    // Seven words take 27 columns and an eighth would need 31. The surplus of 3 goes to the first
    // three gaps of one row and the last three of the next; "ooo" is put out by the break and not
    // spread.
    text({"aaa bbb ccc ddd eee fff ggg hhh iii jjj kkk lll mmm nnn ooo\n"});
    EXPECT_EQ(first_rows(3), (std::vector<std::string>{
                                 "aaa  bbb  ccc  ddd eee fff ggg",
                                 "hhh iii jjj kkk  lll  mmm  nnn",
                                 "ooo",
                             }));
}

// Words that end on the margin, one column short of it and one past it, a
// word longer than the line, a temporary indent and then ragged lines: the
// room is found again behind every line put out.
TEST_F(FormatFill, WordsFitUpToTheMarginAndTheRoomFollowsTheIndent)
{
    fill_stack(&params_for_tests().right_margin, 12);
    // A word that would end on the margin itself moves on: "aaa bbb cccc" is 12 wide and breaks
    // before "cccc", while "cccc dd. ee" takes 11 and gains one blank.
    text({"aaa bbb cccc dd. ee\n", "eeeeeeeeeeeeee f gg. hh\n"});
    // Holds for one row: three columns of indent and "ii jj kk" make 11, and the row after starts
    // at column 1 again.
    put_param(P_TI, 3);
    text({"ii jj kk ll mm nn oo pp\n"});
    params_for_tests().justify_flag = 0;
    text({"qq rr ss tt uu vv ww\n"});
    EXPECT_EQ(first_rows(8), (std::vector<std::string>{
                                 "aaa      bbb",
                                 "cccc dd.  ee",
                                 "eeeeeeeeeeeeee",
                                 "f gg. hh",
                                 "   ii  jj kk",
                                 "ll mm nn  oo",
                                 "pp",
                                 "qq rr ss tt",
                             }));
}

TEST_F(FormatFill, RaggedLinesEndShortOfTheMargin)
{
    fill_stack(&params_for_tests().right_margin, 30);
    params_for_tests().justify_flag = 0;
    text({"aaa bbb ccc ddd eee fff ggg hhh iii jjj kkk lll mmm nnn.\n", "ooo\n"});
    EXPECT_EQ(first_rows(3), (std::vector<std::string>{
                                 "aaa bbb ccc ddd eee fff ggg",
                                 "hhh iii jjj kkk lll mmm nnn.",
                                 "ooo",
                             }));
}

TEST_F(FormatFill, SentenceEndsInFilledText)
{
    // The single blank after "Three?" becomes two, while "One." and "Mr." keep one; "end." closes
    // its input line and so gets two.
    text({"One. Two.  Three? Mr. X end.\n", "Next (so.) on\n"});
    EXPECT_EQ(first_rows(1),
              (std::vector<std::string>{"One. Two.  Three?  Mr. X end.  Next (so.) on"}));
}

TEST_F(FormatFill, LongWordStandsAlone)
{
    fill_stack(&params_for_tests().right_margin, 10);
    text({"ab cdefghijklmnop qr st\n"});
    EXPECT_EQ(first_rows(3), (std::vector<std::string>{"ab", "cdefghijklmnop", "qr st"}));
}

TEST_F(FormatFill, LeadingBlanksBreakAndIndentOneLine)
{
    fill_stack(&params_for_tests().right_margin, 12);
    // The leading blanks end the pending line, so "aa" stands alone though "bb" would fit behind
    // it.
    text({"aa\n", "   bb cc dd ee ff gg\n"});
    EXPECT_EQ(first_rows(3), (std::vector<std::string>{"aa", "   bb  cc dd", "ee ff gg"}));
}

TEST_F(FormatFill, EmptyLinesSpaceByTheLineSpacing)
{
    text({"aa\n", "\n", "bb\n", "  \t\n", "cc\tdd\n"});
    EXPECT_EQ(first_rows(5), (std::vector<std::string>{"aa", "", "bb", "", "cc dd"}));
    out.clear();
    // The reset brings back the initial M1 and M2 of 2 each and the indent of 10, so "aa" stands
    // on row 4. At spacing 2, "aa" and the empty line take two rows each, which puts "bb" on row
    // 8.
    reset_formatter();
    fill_stack(&params_for_tests().line_spacing, 2);
    text({"aa\n", "\n", "bb\n"});
    EXPECT_EQ(first_rows(8),
              (std::vector<std::string>{"", "", "", "", "          aa", "", "", ""}));
    EXPECT_EQ(rows()[8], "          bb");
}

TEST_F(FormatFill, CentredLinesIncludingAnEmptyOne)
{
    // The empty line uses up one of the two; "abc" gets half of its 17 spare columns, rounded down
    // to 8, and "de" is filled as usual.
    params_for_tests().centre_count = 2;
    fill_stack(&params_for_tests().right_margin, 20);
    text({"\n", "abc\n", "de\n"});
    EXPECT_EQ(first_rows(3), (std::vector<std::string>{"", "        abc", "de"}));
    EXPECT_EQ(params_for_tests().centre_count, 0);
}

TEST_F(FormatFill, NoFillPassesLinesUnchanged)
{
    params_for_tests().fill_mode.s[0] = 0;
    // No-fill text keeps its runs of blanks, and the tab after five characters runs to the stop at
    // 8, giving three blanks.
    text({"a   b\tc\n", "  d\n"});
    EXPECT_EQ(first_rows(2), (std::vector<std::string>{"a   b   c", "  d"}));
}

TEST_F(FormatFill, JustifyAndBreak)
{
    fill_stack(&params_for_tests().right_margin, 20);
    char line[LINE_SIZE] = "aaa bbb.\n";
    process_text_line(line);
    // "aaa bbb." is 8 wide, so 12 blanks join the one in its only gap. The spreading also flips
    // spread_direction to 1, the value checked at the end.
    justify_and_break();
    // ends on column 20
    EXPECT_EQ(first_rows(1), (std::vector<std::string>{"aaa" + std::string(13, ' ') + "bbb."}));

    std::strcpy(line, "one two\n");
    process_text_line(line);
    params_for_tests().fill_mode.s[0] = 0;
    justify_and_break();   // no effect at all in no-fill mode
    EXPECT_STREQ(pending.text, "one two ");
    EXPECT_EQ(spread_direction, 1);
}

// Words full of zero-width pairs fill the bytes of the pending text before
// its width: the line is broken before its text would pass 254 characters.
TEST_F(FormatFill, PendingTextNeverPasses254Bytes)
{
    params_for_tests().justify_flag = 0;
    std::string word = "a";
    // The word has 101 bytes but is one column wide. With a blank behind each, two words take 204
    // bytes; a third would make 306, so the first two are put out and the third stays pending with
    // 102.
    for (int i = 0; i < 50; i++) word += "^u";
    add_word(word.c_str());
    add_word(word.c_str());
    EXPECT_EQ(pending.bytes, 204);
    EXPECT_EQ(out, "");
    add_word(word.c_str());
    EXPECT_EQ(pending.bytes, 102);
    EXPECT_EQ(pending.width, 2);
    EXPECT_EQ(first_rows(1), (std::vector<std::string>{"a a"}));

    break_line();
    std::string huge(254, 'x');
    // The sentence end asks for two blanks: they count in the width, 254 and 2, but find no room
    // among the bytes.
    sentence_end_for_tests() = 1;
    add_word(huge.c_str());   // stored without the blanks that do not fit
    EXPECT_EQ(pending.bytes, 254);
    EXPECT_EQ(pending.width, 256);
    EXPECT_EQ(std::string(pending.text), huge);
}

TEST_F(FormatFill, IllFormedWordIsPlacedWithItsByteLength)
{
    fill_stack(&params_for_tests().right_margin, 10);
    testing::internal::CaptureStderr();
    // The bad word counts as 4 columns, so "ab^q cd" is 7 wide and gains 3 blanks, and "ef" would
    // end on the margin and moves on. "^q" is not printed, which leaves the row at 8 columns.
    text({"ab^q cd ef\n"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "STRLN3:<ab^q> is illegally formed\n");
    EXPECT_EQ(first_rows(2), (std::vector<std::string>{"ab    cd", "ef"}));
}

}  // namespace
