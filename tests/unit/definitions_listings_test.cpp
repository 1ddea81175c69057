// The -I, -M, -R and -D listings, exactly as printed on the message stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/output.h"
#include "base/params.h"
#include "commands/commands.h"
#include "definitions/definitions.h"
#include "driver/driver.h"
#include "format/format.h"
#include "tests/unit/test_lines.h"

namespace {

// Empties the pool and sets two special characters, 126 (~) and 94 (^), to known values, so that
// no test depends on what an earlier one left there.
void fresh_pool()
{
    reset_definitions();
    fill_stack(&params_for_tests().TC, 126);
    fill_stack(&params_for_tests().CF, 94);
}

std::string captured(void (*listing)())
{
    testing::internal::CaptureStderr();
    listing();
    return testing::internal::GetCapturedStderr();
}

// Calls the handler directly, without dispatch_command, on a writable copy of the line.
void command(const char* line, void (*handler)(char*))
{
    std::strcpy(linebuf, line);
    handler(linebuf);
}

TEST(DefinitionListings, EmptyListsPrintHeadingAndSeparator)
{
    fresh_pool();
    EXPECT_EQ(captured(list_strings), "ENTRIES:\n-----------\n");
    EXPECT_EQ(captured(list_macros), "MACROS DEFINED:\n-----------\n");
    EXPECT_EQ(captured(list_registers), "REGISTERS and <values>:\n-----------\n");
    EXPECT_EQ(captured(list_diversions), "Diversion files:\n-----------\n");
}

// An entry is a two-byte link, the name and the text, each with its closing zero: 2 + 4 + 6 = 12
// bytes for who/World, then 2 + 2 + 1 = 5 for the empty text, which puts the third at 17.
TEST(DefinitionListings, StringsNewestFirstWithTheirOffsets)
{
    fresh_pool();
    command(".DS /who/World/\n", define_string);       // entry at 0, 12 bytes
    command(".DS /e//\n", define_string);              // entry at 12
    // Defining a name again prints a warning, which is caught and dropped here to keep it out of
    // the listing below.
    testing::internal::CaptureStderr();
    command(".DS /who/Earth/\n", define_string);       // entry at 17
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(captured(list_strings),
              "ENTRIES:\n17: <who> <Earth>\n12: <e> <>\n0: <who> <World>\n-----------\n");
}

// .RG without a name makes a register whose name is empty, listed as " <0>". The +3 changes x in
// place, 42 + 3 = 45, so x keeps its place below the newer entry.
TEST(DefinitionListings, RegistersInDecimal)
{
    fresh_pool();
    command(".RG x 42\n", set_reg);
    command(".RG\n", set_reg);                    // the empty name
    command(".RG x +3\n", set_reg);
    EXPECT_EQ(captured(list_registers), "REGISTERS and <values>:\n <0>\nx <45>\n-----------\n");
}

// The steps build on each other: 5 + 3 = 8, then 8 - 10 is held at 0, and 12000 at 9999. A missing
// or unreadable number sets 0.
TEST(RegisterCommand, SignsBoundsAndDefaults)
{
    fresh_pool();
    struct Step {
        const char* line;
        int16_t value;
    } steps[] = {
        {".RG x 5\n", 5},   {".RG x +3\n", 8},   {".RG x -10\n", 0}, {".RG x 12000\n", 9999},
        {".RG x\n", 0},     {".RG x 7z\n", 7},   {".RG x z\n", 0},   {".RG\tx\t+\n", 0},
    };
    for (const Step& s : steps) {
        command(s.line, set_reg);
        EXPECT_EQ(pool_get16(find_name("x", register_list)), s.value) << s.line;
    }
    // The link of the newest entry leads nowhere, so the list has a single entry.
    EXPECT_EQ(pool_get_pos(register_list), NULLPOS);   // one entry, changed in place
}

// The name # stands for the next page number and never enters the register list. Without a number
// it changes nothing; the value is held between 1 and 9999.
TEST(RegisterCommand, HashSetsTheNextPageNumber)
{
    fresh_pool();
    page_for_tests().next_page = 1;
    command(".RG # 7\n", set_reg);
    EXPECT_EQ(page_for_tests().next_page, 7);
    command(".RG #\n", set_reg);
    EXPECT_EQ(page_for_tests().next_page, 7);
    command(".RG # 0\n", set_reg);
    EXPECT_EQ(page_for_tests().next_page, 1);
    command(".RG # +20000\n", set_reg);
    EXPECT_EQ(page_for_tests().next_page, 9999);
    EXPECT_EQ(register_list, NULLPOS);
    // The page state is shared by the tests of this program, so the first page number is put back.
    page_for_tests().next_page = 1;
}

TEST(DefinitionListings, MacrosWithTheirBodies)
{
    fresh_pool();
    // Two macros laid out by hand: "A" with an empty body, then "BB" with one line.
    const unsigned char pool[] = {0xFF, 0xFF, 'A', 0, 0,
                                  0, 0, 'B', 'B', 0, 'x', '\n', 0};
    // The entry of "A" fills bytes 0 to 4, its link 0xFF 0xFF being NULLPOS. "BB" starts at 5 and
    // links back to 0. The list head and the free position must be set to match, as no definition
    // command ran.
    std::memcpy(TRTBL, pool, sizeof pool);
    set_list_head(MACRO_LIST, 5);
    pool_set_free(sizeof pool);
    EXPECT_EQ(captured(list_macros), "MACROS DEFINED:\n5  .BB\nx\n\n0  .A\n\n-----------\n");
}

}  // namespace
