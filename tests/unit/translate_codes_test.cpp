// Code sequences: digits, bases, continuation lines and the .TR/.PC/.FR/.WH handlers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>
#include <vector>

#include "base/output.h"
#include "base/params.h"
#include "commands/commands.h"
#include "definitions/definitions.h"
#include "device/device.h"
#include "driver/driver.h"
#include "input/input.h"
#include "platform/platform.h"
#include "tests/unit/test_lines.h"
#include "translate/translate.h"

namespace {

// Checks how code sequences are parsed, stored in the pool TRTBL and sent. Most tests empty the
// tables with fresh_tables, then pass a command line to run, which puts the continuation lines in
// a file and calls the handler inside plat_run. The handler's messages come back as text, and the
// stored codes are read through the positions in trtab, pctab, FRCODE or WHCODE. Tables keep their
// contents from one run to the next, so a test can build on its earlier commands.
TEST(DigitValue, DigitsLettersAndTheRest)
{
    const struct {
        int c;
        int value;
    } cases[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'a', 10}, {'Z', 35}, {'z', 35},
                 {'/', -1}, {' ', -16}, {0, -48}, {':', -1}, {'@', -1}, {'[', -1},
                 {'{', -1}, {200, -1}};
    // A character below '0' gives its distance from '0', such as 32 - 48 = -16 for a blank, so a
    // bad digit is any negative value and not just -1.
    for (const auto& c : cases)
        EXPECT_EQ(digit_value(c.c), c.value) << c.c;
}

// Values wrap to 16 bits: 65537 gives 1, and FFFF gives -1, the same answer as a bad word. A
// blank, tab or line feed ends the word, and an empty word is 0.
TEST(ParseInBase, ValuesWrapAndBadWords)
{
    const struct {
        int base;
        const char* word;
        int16_t value;
    } cases[] = {
        {16, "1B", 27},   {16, "1b", 27},  {16, "45", 69},    {10, "300", 300},
        {2, "101", 5},    {8, "17", 15},   {16, "FFFF", -1},  {16, "1G", -1},
        {10, "12 ", 12},  {10, "7\n", 7},  {10, "7\t", 7},    {10, "", 0},
        {2, "102", -1},   {16, "7FFF", 32767}, {16, "10000", 0}, {10, "65537", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_in_base(c.base, c.word), c.value) << c.word;
}

std::string source_path;
const char* command_line;
// These three carry the arguments of run to handler_body, whose parameters are fixed by plat_run.
void (*handler)(char*);

void fresh_tables()
{
    reset_definitions();
    reset_translate();
    fill_stack(&params_for_tests().TC, 126);
    fill_stack(&params_for_tests().CF, 94);
    clear_pushback();
    paper_for_tests().FRSTEPS = 1;
    paper_for_tests().FRCODE = NULLPOS;
    paper_for_tests().WHCODE = NULLPOS;
}

int handler_body(int, char**)
{
    set_infile(file_open_read(source_path.c_str()));
    // The handler takes a char* and uses up the words it reads, so it gets a writable copy and not
    // the literal.
    std::strcpy(linebuf, command_line);
    handler(linebuf);
    close_source(infile);
    set_infile(-1);
    clear_pushback();
    return 0;
}

// Runs one command with the given following input; returns its messages.
std::string run(const char* line, void (*h)(char*), const char* following = "")
{
    source_path = testing::TempDir() + "kelvo_code_source_" + std::to_string(getpid()) + ".txt";
    std::FILE* f = std::fopen(source_path.c_str(), "wb");
    std::fputs(following, f);
    std::fclose(f);
    command_line = line;
    handler = h;
    testing::internal::CaptureStderr();
    int status = plat_run(handler_body, 0, nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    return err;
}

std::vector<int> sequence(pos_t at)
{
    std::vector<int> bytes;
    if (at == NULLPOS)
        return bytes;
    // The entry at the position is the count, and the loop includes it: two codes come back as {2,
    // 27, 69} and occupy three entries, while an empty sequence is {0}.
    for (int i = 0; i <= TRTBL[at]; i++)
        bytes.push_back(TRTBL[at + i]);
    return bytes;
}

// All spellings must give 27 and 69: 1B is 16 + 11, octal 105 is 64 + 5, and O and Q both mean
// octal. Only the first letter of "abc" counts, a word that starts with a period ends the
// sequence, and blank lines between codes are skipped.
TEST(TranslateCommand, SequencesOverLinesInAnyCase)
{
    const struct {
        const char* line;
        const char* following;
    } cases[] = {
        {".TR a H 1B 45 .\n", ""},
        {".tr a hex 1b 45 .\n", ""},
        {".TR a H 1B ; ignored\n", "45 .\n"},
        {".TR a H 1B\n", "\n   \n45 .\n"},
        {".TR abc H 1B 45 .SP\n", ""},
        {".TR a O 33 105 .\n", ""},
        {".TR a Q 33 105 .\n", ""},
        {".TR a B 11011 1000101 .\n", ""},
        {".TR a D 27 69 .\n", ""},
    };
    for (const auto& c : cases) {
        fresh_tables();
        EXPECT_EQ(run(c.line, handle_tr, c.following), "") << c.line;
        // The tables start at the blank, character 32, so 'a' (97) has index 65.
        EXPECT_EQ(sequence(trtab['a' - 32]), (std::vector<int>{2, 27, 69})) << c.line;
        EXPECT_EQ(trtbl_free, 3) << c.line;
        EXPECT_FALSE(defining);
    }
}

TEST(TranslateCommand, LowEightBitsAndRedefinition)
{
    fresh_tables();
    run(".TR a D 300 .\n", handle_tr);
    // 300 is 256 + 44, and only the 44 is kept.
    EXPECT_EQ(sequence(trtab['a' - 32]), (std::vector<int>{1, 44}));
    run(".TR a D .\n", handle_tr);
    EXPECT_EQ(trtab['a' - 32], 2);                    // the new one; the old stays
    EXPECT_EQ(sequence(2), (std::vector<int>{0}));
    EXPECT_EQ(trtbl_free, 3);
    run(".PC ~ H 7F .\n", handle_pc);
    EXPECT_EQ(sequence(pctab['~' - 32]), (std::vector<int>{1, 127}));
    EXPECT_EQ(trtab['~' - 32], NULLPOS);
}

// FFFF fails although its digits are good, because its value wraps to -1. The base must stand on
// the command's own line, and input that ends before the period is an error. Whatever the cause,
// the pool mark returns to 0 and no table entry is set.
TEST(TranslateCommand, ErrorsGiveTheRoomBack)
{
    const struct {
        const char* line;
        const char* following;
        const char* message;
    } cases[] = {
        // The words taken are gone; the last one is blanks, then the rest.
        {".TR a H FFFF .\n", "", "\nError for .TR; error in line:\n     .\n\n"},
        {".TR a H 1G .\n", "", "\nError for .TR; error in line:\n   .\n\n"},
        {".TR a Z 1 .\n", "", "\nError for .TR; error in line:\n  1 .\n\n"},
        {".TR a\n", "H 1B .\n", "\nError for .TR; error in line:\n\n"},
        {".TR a H 1B\n", "", "\nError for .TR; error in line:\n\n"},
        {".TR a H 1B ;\n", "", "\nError for .TR; error in line:\n \n\n"},
        {".PC \x01 H 1B .\n", "", "\nError for .PC; error in line:\n  H 1B .\n\n"},
        {".PC \xC1 H 1B .\n", "", "\nError for .PC; error in line:\n  H 1B .\n\n"},
    };
    for (const auto& c : cases) {
        fresh_tables();
        bool pc = c.line[1] == 'P';
        std::string err = run(c.line, pc ? handle_pc : handle_tr, c.following);
        EXPECT_EQ(err, c.message) << c.line;
        EXPECT_EQ(trtbl_free, 0) << c.line;
        EXPECT_FALSE(defining) << c.line;
        for (int i = 0; i < TABLE_CHARS; i++)
            EXPECT_EQ(pc ? pctab[i] : trtab[i], NULLPOS) << c.line;
    }
}

TEST(TranslateCommand, NoWordsDoNothing)
{
    fresh_tables();
    EXPECT_EQ(run(".TR\n", handle_tr), "");
    EXPECT_EQ(run(".FR   \n", handle_fr), "");
    EXPECT_EQ(paper_for_tests().FRSTEPS, 1);
    EXPECT_EQ(trtbl_free, 0);
}

// A .TR of n codes of 1, ten to a continuation line, then the period.
std::string codes_input(int n)
{
    std::string text;
    for (int i = 0; i < n; i++)
        text += (i % 10 == 9) ? "1\n" : "1 ";
    return text + ".\n";
}

TEST(TranslateCommand, AtMost126Codes)
{
    fresh_tables();
    std::string input = codes_input(126);
    EXPECT_EQ(run(".TR a D\n", handle_tr, input.c_str()), "");
    EXPECT_EQ(TRTBL[trtab['a' - 32]], 126);
    // 126 codes and their count take 127 entries. One code more drops the whole sequence, not just
    // the last code.
    EXPECT_EQ(trtbl_free, 127);

    fresh_tables();
    input = codes_input(127);
    EXPECT_EQ(run(".TR a D\n", handle_tr, input.c_str()),
              "\nGETCODE: code sequence too long"
              "\nError for .TR; error in line:\n  .\n\n");
    EXPECT_EQ(trtab['a' - 32], NULLPOS);
    EXPECT_EQ(trtbl_free, 0);
    EXPECT_FALSE(defining);
}

TEST(TranslateCommand, NearlyFullPoolWarnsAndStillStores)
{
    fresh_tables();
    // Moves the free mark without storing anything, to reach the limit quickly. At TRTBL_WARN
    // itself there is no message; one entry further the warning comes, yet the sequence is stored.
    pool_set_free(TRTBL_WARN);
    EXPECT_EQ(run(".TR a D 1 .\n", handle_tr), "");
    pool_set_free(TRTBL_WARN + 1);
    EXPECT_EQ(run(".TR b D 2 .\n", handle_tr), "\nTR table full\n");
    EXPECT_EQ(trtab['b' - 32], TRTBL_WARN + 1);
    EXPECT_EQ(sequence(trtab['b' - 32]), (std::vector<int>{1, 2}));
}

TEST(TranslateCommand, LargerPoolWarnsAtTheSameRoomBeforeItsEnd)
{
    fresh_tables();
    set_pool_size(4000);
    pool_set_free(4000 - TRTBL_WARN_ROOM);
    EXPECT_EQ(run(".TR a D 1 .\n", handle_tr), "");
    pool_set_free(4000 - TRTBL_WARN_ROOM + 1);
    EXPECT_EQ(run(".TR b D 2 .\n", handle_tr), "\nTR table full\n");
    EXPECT_EQ(sequence(trtab['b' - 32]), (std::vector<int>{1, 2}));
    // The tests after this one count on the usual size.
    set_pool_size(TRTBL_SIZE);
}

// The number is held between 1 and 4, so 9 becomes 4, and 0, -3 and x become 1. It is set even
// when the codes then fail, as "2" without codes shows, while FRCODE keeps its old value.
TEST(FractionalSteps, NumberIsHeldAndKeptOnFailure)
{
    const struct {
        const char* line;
        int16_t steps;
        bool stored;
    } cases[] = {
        {".FR 9 H 1B 33 .\n", 4, true}, {".FR 0 H 1B 33 .\n", 1, true},
        {".FR x H 1B 33 .\n", 1, true}, {".FR -3 H 1B 33 .\n", 1, true},
        {".FR +3 H 1B 33 .\n", 3, true}, {".FR 2\n", 2, false},
        {".FR 3 H 1B 1Z .\n", 3, false},
    };
    for (const auto& c : cases) {
        fresh_tables();
        // A marker that no handler stored; finding it again after a failure proves that FRCODE was
        // left alone.
        paper_for_tests().FRCODE = 77;
        std::string err = run(c.line, handle_fr);
        EXPECT_EQ(paper_for_tests().FRSTEPS, c.steps) << c.line;
        if (c.stored) {
            EXPECT_EQ(err, "") << c.line;
            EXPECT_EQ(sequence(paper_for_tests().FRCODE), (std::vector<int>{2, 27, 51})) << c.line;
        } else {
            EXPECT_EQ(err.substr(0, 19), "\nError for .FR in:\n") << c.line;
            EXPECT_EQ(paper_for_tests().FRCODE, 77) << c.line;
            EXPECT_EQ(trtbl_free, 0) << c.line;
        }
    }
}

TEST(WholeSteps, StoresOrReports)
{
    fresh_tables();
    EXPECT_EQ(run(".WH H 1B 32 .\n", handle_wh), "");
    EXPECT_EQ(sequence(paper_for_tests().WHCODE), (std::vector<int>{2, 27, 50}));
    pos_t before = trtbl_free;
    // X is no base letter, so the command fails, and the sequence from the first command must
    // survive with the pool mark unmoved.
    EXPECT_EQ(run(".WH X 1 .\n", handle_wh), "\nError for .WH in:\n  1 .\n\n");
    EXPECT_EQ(sequence(paper_for_tests().WHCODE), (std::vector<int>{2, 27, 50}));
    EXPECT_EQ(trtbl_free, before);
}

TEST(SendCodeCommand, SentAtOnceAndNothingKept)
{
    fresh_tables();
    testing::internal::CaptureStdout();
    std::string err = run(".OU D 75 86 .\n", handle_ou);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(err, "");
    // 75 and 86 are the ASCII codes of K and V; they go to standard output during the command, and
    // the pool mark is back at 0 afterwards.
    EXPECT_EQ(out, "KV");
    EXPECT_EQ(trtbl_free, 0);
    EXPECT_EQ(run(".OU D 7x .\n", handle_ou), "\nOCODE: error in:\n   .\n\n");
    EXPECT_EQ(trtbl_free, 0);
}

}  // namespace
