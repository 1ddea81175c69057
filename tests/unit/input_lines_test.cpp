// The line reader: references, the step budget, joined lines and the prompt.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/output.h"
#include "base/params.h"
#include "commands/commands.h"
#include "definitions/definitions.h"
#include "driver/driver.h"
#include "format/format.h"
#include "input/input.h"
#include "platform/platform.h"
#include "tests/unit/test_files.h"
#include "tests/unit/test_lines.h"

namespace {

// Carries out one command line as the handler of its command would see it.
void command(const char* line, void (*handler)(char*))
{
    // The handlers take a char* and the tests pass string literals, so the line is copied into the
    // shared linebuf first. It does not go through the line reader, so a reference inside it
    // reaches the handler unexpanded.
    std::strcpy(linebuf, line);
    handler(linebuf);
}

class LineReader : public testing::Test {
protected:
    void SetUp() override
    {
        reset_formatter();
        reset_formatter();
        command(".RG x 12\n", set_reg);
        command(".DS /s/<\\x\\>/\n", define_string);
        // x now names both a register and a string. The cases that expect 12 for a reference to x
        // hold only if the register is found first.
        command(".DS /x/hidden/\n", define_string);
        command(".DS /y/12345/\n", define_string);
        command(".DS /r/a\rb\r/\n", define_string);
    }
};

struct LineCase {
    const char* what;
    std::string input;
    std::vector<std::string> lines;
};

TEST_F(LineReader, References)
{
    // Backslashes are doubled for C++: the third input has three in a row before x, of which two
    // give one literal backslash and the third opens the reference, so 12 follows. One that opens
    // a name right before a newline drops both and joins the next line, whose first character is
    // then taken literally.
    const LineCase cases[] = {
        {"register between text", "a\\x\\b\n", {"a12b\n"}},
        {"doubled reference character", "\\\\\n", {"\\\n"}},
        {"three in a row: literal, then a reference", "\\\\\\x\\\n", {"\\12\n"}},
        {"string holding a reference", "p\\s\\q\n", {"p<12>q\n"}},
        {"carriage returns of a string stay, the last one before the line feed", "\\r\\\nz\n",
         {"a\rb\n", "z\n"}},
        {"unclosed at the line's end keeps the newline", "a\\x\nb\n", {"a12\n", "b\n"}},
        {"reference character at the end joins lines", "one \\\ntwo\n", {"one two\n"}},
        {"joined line's first character is literal", "a\\\n\\x\n", {"a\\x\n"}},
        {"join at the end of input", "ab\\\n", {"ab"}},
        {"name cut by the end of input", "a\\x", {"a12"}},
        {"reference character as the last byte", "a\\", {"a"}},
        {"last line without newline", "one\ntwo", {"one\n", "two"}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_lines(c.input), c.lines);
    }
}

TEST_F(LineReader, OtherReferenceCharacter)
{
    params_for_tests().ref_char.s[0] = '@';
    EXPECT_EQ(read_lines("\\x\\ @x@ @@\n"), (std::vector<std::string>{"\\x\\ 12 @\n"}));
}

TEST_F(LineReader, PageNumber)
{
    page_for_tests().next_page = 7;
    page_for_tests().current_page = 6;
    page_for_tests().VL = -1;   // before the first page
    EXPECT_EQ(read_lines("\\#\\\n")[0], "7\n");
    page_for_tests().VL = 10;   // inside page 6
    EXPECT_EQ(read_lines("\\#\\\n")[0], "6\n");
    // A VL equal to the page length already counts as between pages, so the number is next_page
    // again, as it was with -1.
    page_for_tests().VL = params_for_tests().page_length.s[0];   // between pages
    EXPECT_EQ(read_lines("\\#\\\n")[0], "7\n");
}

TEST_F(LineReader, BudgetOf254Steps)
{
    std::string a300(300, 'a');
    EXPECT_EQ(read_lines(a300 + "\n"),
              (std::vector<std::string>{std::string(254, 'a'), std::string(46, 'a') + "\n"}));
    // the reference costs one step besides the characters of its value
    std::string a250(250, 'a');
    // 250 letters and the reference take 251 of the 254 steps, which leaves room for 123. The rest
    // of the value must survive until the next call, which begins with 45.
    EXPECT_EQ(read_lines(a250 + "\\y\\\n"),
              (std::vector<std::string>{a250 + "123", "45\n"}));
}

TEST_F(LineReader, UndefinedStringIsAskedForOnce)
{
    feed_stdin("Earth\nnot read\n");
    testing::internal::CaptureStderr();
    std::vector<std::string> lines = read_lines("\\who\\ and \\who\\\n");
    // Comparing the whole of stderr shows that the second reference did not prompt: it finds the
    // definition that the first answer made.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n\aPlease define <who>:");
    EXPECT_EQ(lines, (std::vector<std::string>{"Earth and Earth\n"}));
    pos_t v = find_name("who", string_list);
    ASSERT_NE(v, NULLPOS);
    EXPECT_STREQ(pool_str(v), "Earth");
    // The prompt must not leave the reader in its defining state once the answer is stored.
    EXPECT_FALSE(defining);
}

TEST_F(LineReader, PromptAnswers)
{
    struct Case {
        const char* what;
        std::string typed;
        std::string value;
    } cases[] = {
        {"empty line", "\n", ""},
        {"standard input at its end: the name", "", "nobody"},
        {"long answer keeps 254", std::string(300, 'w') + "\n", std::string(254, 'w')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a reset the answer of the case before would still define the name, and no prompt
        // would come.
        reset_formatter();
        reset_formatter();
        feed_stdin(c.typed);
        testing::internal::CaptureStderr();
        // The lines read are of no interest here; only the value stored under the name is checked.
        // An empty answer still defines the string, while the end of standard input gives it its
        // own name as value.
        read_lines("\\nobody\\\n");
        testing::internal::GetCapturedStderr();
        pos_t v = find_name("nobody", string_list);
        ASSERT_NE(v, NULLPOS);
        EXPECT_EQ(std::string(pool_str(v)), c.value);
    }
}

TEST_F(LineReader, OverlongNameKeepsItsFirst255Characters)
{
    feed_stdin("v\n");
    testing::internal::CaptureStderr();
    // The 45 characters beyond the limit are dropped, not read as text: the closing reference
    // character still ends the name, so the line is just the value and the exclamation mark.
    std::vector<std::string> lines = read_lines("\\" + std::string(300, 'n') + "\\!\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\n\aPlease define <" + std::string(255, 'n') + ">:");
    EXPECT_EQ(lines, (std::vector<std::string>{"v!\n"}));
}

// Has the shape plat_run calls, with the file's path in argv[0]. The lines are thrown away, since
// only the way the reading ends matters.
int read_all(int, char** argv)
{
    int h = file_open_read(argv[0]);
    char buf[LINE_SIZE];
    while (get_line(buf, h) != nullptr) {
    }
    return 0;
}

TEST_F(LineReader, SelfReferenceEndsTheRun)
{
    // The value refers to itself, so each expansion brings up the next and the input never gets
    // past the reference.
    command(".DS /loop/a\\loop\\/\n", define_string);
    std::string path = write_temp("kelvo_loop", "\\loop\\\n");
    char* argv[] = {&path[0], nullptr};
    testing::internal::CaptureStderr();
    // read_all itself can only return 0, so a status of 1 means the run was ended from inside the
    // reader.
    EXPECT_EQ(plat_run(read_all, 1, argv), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nEndless expansion of <loop>\n");
}

TEST_F(LineReader, FreshInputResetsTheExpansionCount)
{
    std::string many;
    // One reference to a line, 12000 in all: a count that ran on through the whole file could take
    // these harmless expansions for an endless one.
    for (int i = 0; i < 12000; i++)
        many += "\\x\\\n";
    std::string path = write_temp("kelvo_many", many);
    char* argv[] = {&path[0], nullptr};
    testing::internal::CaptureStderr();
    EXPECT_EQ(plat_run(read_all, 1, argv), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
