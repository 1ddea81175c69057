// The definition pool: field copies, titles, lookup, the guard and the size limit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/output.h"
#include "base/params.h"
#include "commands/commands.h"
#include "definitions/definitions.h"
#include "driver/driver.h"
#include "platform/platform.h"
#include "tests/unit/test_lines.h"

namespace {

// Empties the pool, gives it back its normal size and sets the two special characters to known
// values.
void fresh_pool()
{
    reset_definitions();
    fill_stack(&params_for_tests().TC, 126);
    fill_stack(&params_for_tests().CF, 94);
}

struct FieldCase {
    const char* src;
    int delim;
    const char* stored;
    const char* left;   // what remains under the source position
};

// copy_field moves both positions: the source past the delimiter but never past a newline, so that
// the next call finds the line ended and stores an empty field.
TEST(CopyField, StopsAtDelimiterNewlineOrEnd)
{
    const FieldCase cases[] = {
        {"ab/c", '/', "ab", "c"},
        {"ab\nc", '/', "ab", "\nc"},
        {"ab", '/', "ab", ""},
        {"/x", '/', "", "x"},
        {"a b\n", 0, "a b", "\n"},     // zero delimiter: the rest of the line
        {"\n", '\n', "", "\n"},         // a newline delimiter is never passed
    };
    for (const FieldCase& c : cases) {
        char buf[32];
        // The filler shows a missing closing zero, as the comparison would run on into the Z
        // characters.
        std::memset(buf, 'Z', sizeof buf);
        const char* src = c.src;
        char* dst = buf;
        copy_field(&src, &dst, c.delim);
        EXPECT_STREQ(buf, c.stored) << c.src;
        // The target ends right behind the closing zero, where the next field is to be stored.
        EXPECT_EQ(dst, buf + std::strlen(c.stored) + 1) << c.src;
        EXPECT_STREQ(src, c.left) << c.src;
    }
}

struct TitleCase {
    const char* line;
    const char* left;
    const char* centre;
    const char* right;
};

// The first character after the command word and its blanks is the delimiter. The parts lie one
// behind another in buf: for /L/C/R/ the centre starts at buf + 2 and the right part at buf + 4.
// Missing parts are empty strings, and a fourth part is dropped.
TEST(SplitTitle, ThreeDelimitedParts)
{
    const TitleCase cases[] = {
        {".HE /L/C/R/\n", "L", "C", "R"},
        {".he\t  'a b'c d'e'\n", "a b", "c d", "e"},
        {".HE /x/\n", "x", "", ""},
        {".HE /x\n", "x", "", ""},
        {".HE   \n", "", "", ""},
        {".HE", "", "", ""},
        {".HEADER #1#2#3#4\n", "1", "2", "3"},
        {".DS /who/World/\n", "who", "World", ""},
    };
    for (const TitleCase& c : cases) {
        char buf[TITLE_SIZE];
        char* centre = nullptr;
        char* right = nullptr;
        split_title(c.line, buf, &centre, &right);
        EXPECT_STREQ(buf, c.left) << c.line;
        EXPECT_EQ(centre, buf + std::strlen(c.left) + 1) << c.line;
        EXPECT_STREQ(centre, c.centre) << c.line;
        EXPECT_EQ(right, centre + std::strlen(c.centre) + 1) << c.line;
        EXPECT_STREQ(right, c.right) << c.line;
    }
}

// All four values are written side by side before the first is read, so one that spilled over its
// two bytes would damage its neighbour. NULLPOS must survive storing, as it marks the end of a
// list.
TEST(DefinitionPool, ReferencesAndNumbersTakeTwoBytes)
{
    fresh_pool();
    pool_put_pos(10, 1999);
    pool_put_pos(12, NULLPOS);
    pool_put16(14, -32768);
    pool_put16(16, 9999);
    EXPECT_EQ(pool_get_pos(10), 1999);
    EXPECT_EQ(pool_get_pos(12), NULLPOS);
    EXPECT_EQ(pool_get16(14), -32768);
    EXPECT_EQ(pool_get16(16), 9999);
}

void define(const char* line)
{
    std::strcpy(linebuf, line);
    define_string(linebuf);
}

// A lookup starts at the head of the list, so the newest definition hides the older one, which
// stays in the pool. Names are compared with their case, and the same name may stand in several
// lists.
TEST(FindName, NewestFirstAndListsIndependent)
{
    fresh_pool();
    testing::internal::CaptureStderr();
    define(".DS /who/World/\n");
    pos_t first = string_list;
    define(".DS /who/Earth/\n");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "\aWarning: <who> was defined to be <World>\n"
                   "...now it is defined to be <Earth>\n");
    EXPECT_STREQ(pool_str(find_name("who", string_list)), "Earth");
    EXPECT_EQ(pool_get_pos(string_list), first);   // both entries stay listed
    EXPECT_EQ(find_name("Who", string_list), NULLPOS);
    // register_slot makes a missing register with the value 0 and returns the position of the
    // value, the same that find_name gives.
    pos_t reg = register_slot("who");
    EXPECT_EQ(pool_get16(reg), 0);
    EXPECT_EQ(register_slot("who"), reg);           // created once
    EXPECT_EQ(find_name("who", register_list), reg);
    EXPECT_EQ(find_name("who", macro_list), NULLPOS);
    EXPECT_EQ(find_name("who", diversion_list), NULLPOS);
}

// The entry takes 2 bytes for the link and 2 each for "a" and "b" with their zeros, so the next
// free byte is 6.
TEST(DefineString, LayoutAndDroppedThirdPart)
{
    fresh_pool();
    define(".DS /a/b/c\n");
    EXPECT_EQ(string_list, 0);
    EXPECT_EQ(pool_get_pos(0), NULLPOS);
    EXPECT_STREQ(pool_str(2), "a");
    EXPECT_STREQ(pool_str(4), "b");
    EXPECT_EQ(trtbl_free, 6);                        // the third part is not kept
    define(".DS /name/some text\n");                 // text runs to the end of line
    EXPECT_STREQ(pool_str(find_name("name", string_list)), "some text");
}

// The second call must end the run: the 0 returned here would show that the guard let it through.
int guard_body(int, char**)
{
    begin_definition();
    begin_definition();
    return 0;
}

TEST(DefinitionGuard, SecondDefinitionEndsTheRun)
{
    fresh_pool();
    testing::internal::CaptureStderr();
    int status = plat_run(guard_body, 0, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ILLEGAL double access of TRTBL\n"
              "Simultaneous creation of two definitions not possible\n");
    EXPECT_EQ(status, 1);
    // The run ended with the guard still set, so it is released by hand before the next
    // definition.
    end_definition();
    begin_definition();                              // free again once ended
    EXPECT_TRUE(defining);
    end_definition();
}

// Leaves the loop only when the pool overflows and ends the run. Each pass adds 2 + 5 + 41 = 48
// bytes, since defining a name again keeps the old entry.
int fill_body(int, char**)
{
    for (;;) {
        std::strcpy(linebuf, ".DS /name/0123456789012345678901234567890123456789/\n");
        define_string(linebuf);
    }
}

// The last byte may be written, and an end position equal to the size still passes the check.
int last_byte_body(int, char**)
{
    pool_put(TRTBL_SIZE - 1, 1);
    pool_check(TRTBL_SIZE);
    return 0;
}

int past_end_body(int, char**)
{
    pool_put(TRTBL_SIZE, 1);
    return 0;
}

// The same write at TRTBL_SIZE ends the run with the normal pool and succeeds once the pool is set
// to 4000, so the limit is the size in force, trtbl_size. fresh_pool then restores the normal
// size, which the filling below needs.
TEST(DefinitionPool, WritingPastTheEndEndsTheRun)
{
    fresh_pool();
    EXPECT_EQ(plat_run(last_byte_body, 0, nullptr), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(plat_run(past_end_body, 0, nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nTRTBL overflow\n");

    set_pool_size(4000);   // as KELVO_POOL=4000 sets it, up to the reset
    EXPECT_EQ(plat_run(past_end_body, 0, nullptr), 0);
    fresh_pool();
    EXPECT_EQ(trtbl_size, TRTBL_SIZE);
    testing::internal::CaptureStderr();
    EXPECT_EQ(plat_run(fill_body, 0, nullptr), 1);
    std::string err = testing::internal::GetCapturedStderr();
    // Compares only the last 16 characters, the length of the overflow message, because a warning
    // for each repeated definition comes before it.
    EXPECT_EQ(err.substr(err.size() - 16), "\nTRTBL overflow\n");
    // The free position must not have moved past the end when the run was stopped.
    EXPECT_LE(trtbl_free, TRTBL_SIZE);
}

}  // namespace
