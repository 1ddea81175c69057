// Command recognition and the argument reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/limits.h"
#include "commands/commands.h"
#include "input/words.h"

namespace {

TEST(RecogniseCommand, NamesInEitherCaseAndComments)
{
    struct Case {
        const char* line;
        int cmd;
    } cases[] = {
        {".SP 2\n", CMD_SP},   {".sp\n", CMD_SP},     {".Sp\n", CMD_SP},
        {".SPACE 2\n", CMD_SP}, {".m3 4\n", CMD_M3},  {".ig x\n", CMD_IG},
        {"..anything\n", CMD_IG}, {"..", CMD_IG},     {". SP\n", CMD_NONE},
        {".\n", CMD_NONE},     {".", CMD_NONE},       {".S\n", CMD_NONE},
        {".XY\n", CMD_NONE},   {".M5\n", CMD_NONE},   {".bj", CMD_BJ},
        {".\xd3P\n", CMD_NONE}, {".S\xd0\n", CMD_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(recognise_command(c.line), c.cmd);
    }
}

// Expects the index of each row back, so the CMD_ values must follow the order of command_table,
// and no two rows may share a name.
TEST(RecogniseCommand, EveryTableRowIsFound)
{
    for (int i = 0; i < CMD_COUNT; i++) {
        char line[8] = {'.', command_table[i].name[0], command_table[i].name[1], '\n', 0};
        EXPECT_EQ(recognise_command(line), i) << line;
    }
}

TEST(GetArg, ValueAndSign)
{
    struct Case {
        const char* text;
        int16_t value;
        int sign;
    } cases[] = {
        {".SP 2\n", 2, '2'},
        {".SP\t 12x\n", 12, '1'},
        {".SP +3\n", 3, '+'},
        {".SP -3\n", 3, '-'},
        {".SP + 5\n", 5, '+'},          // blanks between sign and digits
        {".SP +-5\n", -5, '+'},         // the second sign belongs to the number
        {".SP +\n", 0, '+'},
        {".SP x\n", NO_ARG, 'x'},
        {".SP\n", NO_ARG, 0},
        {".SP", NO_ARG, 0},
        {".SP2\n", NO_ARG, 0},          // digits glued to the command word
        {".SP 70000\n", 4464, '7'},     // 16-bit wrap
        {".SP 32776\n", NO_ARG, '3'},   // wraps onto the no-argument value
        {"name 7\n", 7, '7'},           // a first word that is not a command
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char copy[LINE_SIZE];
        std::strcpy(copy, c.text);
        int sign = -99;
        EXPECT_EQ(get_arg(copy, &sign), c.value);
        EXPECT_EQ(sign, c.sign);
        EXPECT_STREQ(copy, c.text);   // the text stays as it was
    }
    // only the first 255 bytes are read: digits across that bound are cut
    std::string blanks(ARGCOPY_SIZE - 6, ' ');
    int sign = -99;
    EXPECT_EQ(get_arg((".SP" + blanks + "123\n").c_str(), &sign), 12);
    EXPECT_EQ(get_arg((".SP" + blanks + " 123\n").c_str(), &sign), 1);
    EXPECT_EQ(get_arg((".SP" + blanks + "  123\n").c_str(), &sign), NO_ARG);
    EXPECT_EQ(sign, 0);
}

// Text without digits gives 0, and larger numbers keep their low 16 bits: 99999 - 131072 = -31073.
TEST(ParseNumber, SignsBlanksAndWrap)
{
    EXPECT_EQ(parse_number(" \t\n-42abc"), -42);
    EXPECT_EQ(parse_number("+7"), 7);
    EXPECT_EQ(parse_number("x"), 0);
    EXPECT_EQ(parse_number("32768"), -32768);
    EXPECT_EQ(parse_number("-32768"), -32768);
    EXPECT_EQ(parse_number("99999"), -31073);
}

TEST(SkipBlanks, MovesTheRestToTheFront)
{
    char s[] = " \t\n word \n";
    skip_blanks(s);
    EXPECT_STREQ(s, "word \n");
    char e[] = "  ";
    skip_blanks(e);
    EXPECT_STREQ(e, "");
}

}  // namespace
