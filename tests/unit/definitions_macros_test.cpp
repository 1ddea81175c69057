// Macros: argument splitting, definition from the input, expansion of a call.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "base/output.h"
#include "base/params.h"
#include "commands/commands.h"
#include "definitions/definitions.h"
#include "driver/driver.h"
#include "input/input.h"
#include "platform/platform.h"
#include "tests/unit/test_lines.h"
#include "text/chars.h"

namespace {

// Takes macros through their three steps: split_args cuts a call line into arguments, define_macro
// reads a body from the source into the pool, and find_macro with expand_macro puts that body,
// arguments filled in, back in front of the input. define_from writes a source file and defines
// from it under plat_run; expand drains the pushback into a string. The pool outlives a test, so
// fresh_pool comes before each definition.
void fresh_pool()
{
    reset_definitions();
    // 126 is ~ and 94 is ^. They are set again here because NameChars leaves TC at !, which would
    // change where a name such as PP~Q ends.
    fill_stack(&params_for_tests().TC, 126);
    fill_stack(&params_for_tests().CF, 94);
    clear_pushback();
}

struct ArgsCase {
    const char* line;
    const char* args[4];   // the first four arguments; the rest must be empty
};

TEST(SplitArgs, WordsDelimitersAndMissingArguments)
{
    // The first character after the name decides: / ' or " delimits arguments that may hold
    // blanks, while a letter, digit or sign starts words split at blanks and tabs, so x/y stays
    // whole.
    const ArgsCase cases[] = {
        {".XX /one/two/\n", {"one", "two", "", ""}},
        {".XX x  y\n", {"x", "y", "", ""}},
        {".XX\n", {"", "", "", ""}},
        {".XX", {"", "", "", ""}},
        {".XX\t-3 +4 a5\n", {"-3", "+4", "a5", ""}},
        {".XX 'a b' c\n", {"a b", " c", "", ""}},      // the closing ' opens the next
        {".XX /a/b\n", {"a", "b", "", ""}},             // unclosed: ends at the newline
        {".XX x/y z\n", {"x/y", "z", "", ""}},
        {".XX \"\" q\n", {"", " q", "", ""}},
        {".XX a\tb\n", {"a", "b", "", ""}},
    };
    for (const ArgsCase& c : cases) {
        char copy[ARGCOPY_SIZE];
        std::strcpy(copy, c.line);
        char* args[MACRO_ARGS];
        split_args(copy, args);
        // Unused entries must be empty strings, as a null pointer would fail EXPECT_STREQ.
        for (int i = 0; i < MACRO_ARGS; i++)
            EXPECT_STREQ(args[i], i < 4 ? c.args[i] : "") << c.line << " arg " << i;
    }
}

TEST(SplitArgs, TenArgumentsAtMost)
{
    char copy[ARGCOPY_SIZE];
    std::strcpy(copy, ".M 0 1 2 3 4 5 6 7 8 9 10 11\n");
    char* args[MACRO_ARGS];
    split_args(copy, args);
    EXPECT_STREQ(args[0], "0");
    EXPECT_STREQ(args[9], "9");
}

TEST(NameChars, ExcludeBlankControlsAndTheSpecialCharacters)
{
    fresh_pool();
    EXPECT_TRUE(is_name_char('A'));
    EXPECT_TRUE(is_name_char('.'));
    EXPECT_TRUE(is_name_char(200));
    EXPECT_FALSE(is_name_char(' '));
    EXPECT_FALSE(is_name_char('\t'));
    EXPECT_FALSE(is_name_char('~'));
    EXPECT_FALSE(is_name_char('^'));
    fill_stack(&params_for_tests().TC, '!');
    EXPECT_TRUE(is_name_char('~'));
    EXPECT_FALSE(is_name_char('!'));
}

// Handed over in globals, since the body function that plat_run calls has no parameter for them.
std::string source_path;
const char* dm_line;

void write_source(const char* text)
{
    source_path = testing::TempDir() + "kelvo_macro_source_" + std::to_string(getpid()) + ".txt";
    std::FILE* f = std::fopen(source_path.c_str(), "wb");
    std::fputs(text, f);
    std::fclose(f);
}

int define_body(int, char**)
{
    set_infile(file_open_read(source_path.c_str()));
    std::strcpy(linebuf, dm_line);
    define_macro(linebuf);
    close_source(infile);
    set_infile(-1);
    clear_pushback();
    return 0;
}

void define_from(const char* dm, const char* body_lines)
{
    write_source(body_lines);
    dm_line = dm;
    ASSERT_EQ(plat_run(define_body, 0, nullptr), 0);
}

std::string expand(const char* call)
{
    pos_t body = find_macro(call);
    if (body == NULLPOS)
        return "<none>";
    clear_pushback();
    expand_macro(body, call);
    std::string out;
    // Stops with the last pushed byte, so next_char takes nothing from a source.
    while (pushback_count > 0)
        out += static_cast<char>(next_char(-1));
    return out;
}

TEST(DefineMacro, BodyUpToEmInEitherCase)
{
    fresh_pool();
    define_from(".DM XX junk\n", "A $1 B $0\n.sp 2\n.em\nafter\n");
    EXPECT_EQ(macro_list, 0);
    EXPECT_STREQ(pool_str(2), "XX");
    EXPECT_STREQ(pool_str(5), "A $1 B $0\n.sp 2\n");
    // Two bytes before the name, XX with its zero, the 16 bytes of the body and its zero: the next
    // free position is 22. Neither junk nor the line after .em is stored.
    EXPECT_EQ(trtbl_free, 5 + std::strlen("A $1 B $0\n.sp 2\n") + 1);
}

TEST(DefineMacro, NameStopsAtTheSpecialCharacters)
{
    fresh_pool();
    define_from(".DM PP~Q\n", "x\n.EM\n");
    EXPECT_STREQ(pool_str(2), "PP");
    EXPECT_EQ(expand(".PP~Q\n"), "x\n");
    EXPECT_EQ(expand(".PPQ\n"), "<none>");
    EXPECT_EQ(expand(".pp\n"), "<none>");        // macros are case-sensitive
}

TEST(DefineMacro, NestedDmIsStoredAndTheLastLineGetsANewline)
{
    fresh_pool();
    define_from(".DM OUT\n", ".DM IN\nin\n.EM\nrest\n.EM\nlast");
    // The first .EM ends OUT, as nested definitions are not counted, so the stored body has an
    // inner .DM without its .EM.
    EXPECT_EQ(expand(".OUT\n"), ".DM IN\nin\n");
    fresh_pool();
    define_from(".DM E\n", "one\nlast");        // no .EM before the end
    EXPECT_EQ(expand(".E\n"), "one\nlast\n");
}

TEST(DefineMacro, UnnamedIsReportedReadAndNeverFound)
{
    fresh_pool();
    testing::internal::CaptureStderr();
    define_from(".DM   \n", "body\n.EM\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ".DM is UNnamed\n");
    // Position 0 is a valid entry, so an empty list needs NULLPOS instead.
    EXPECT_EQ(macro_list, NULLPOS);
    EXPECT_EQ(trtbl_free, 1 + 5 + 1);            // zero, "body\n", zero
    EXPECT_FALSE(defining);
}

TEST(DefineMacro, EmptyBody)
{
    fresh_pool();
    define_from(".DM NIL\n", ".EM\n");
    EXPECT_EQ(expand(".NIL\n"), "");
    EXPECT_EQ(trtbl_free, 2 + 4 + 1);
}

TEST(ExpandMacro, ArgumentsReplaceDollarDigits)
{
    fresh_pool();
    define_from(".DM XX\n", "A $1 B $0\n.EM\n");
    EXPECT_EQ(expand(".XX /one/two/\n"), "A two B one\n");
    EXPECT_EQ(expand(".XX x y\n"), "A y B x\n");
    EXPECT_EQ(expand(".XX\n"), "A  B \n");
    EXPECT_EQ(expand(".XX /$1/q/\n"), "A q B $1\n");  // argument text is not searched again
    fresh_pool();
    define_from(".DM D\n", "$$0 $ 5$ $9 9\n.EM\n");
    // The first $ has no digit after it and stays, $0 becomes z, and $9 is the empty tenth
    // argument, which leaves two blanks before the 9.
    EXPECT_EQ(expand(".D z\n"), "$z $ 5$  9\n");
    fresh_pool();
    define_from(".DM E\n", "$1$0$\n.EM\n");   // at the start, side by side, a "$" last
    EXPECT_EQ(expand(".E a b\n"), "ba$\n");
}

TEST(FindMacro, EmptyLineAndNoMacro)
{
    fresh_pool();
    EXPECT_EQ(find_macro(""), NULLPOS);
    EXPECT_EQ(find_macro(".SP\n"), NULLPOS);
}

}  // namespace
