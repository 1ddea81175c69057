// The character source: file bytes, push-back, typed lines, and their limits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/output.h"
#include "base/params.h"
#include "driver/driver.h"
#include "input/input.h"
#include "platform/platform.h"
#include "tests/unit/test_files.h"

namespace {

// Reads n characters with next_char.
std::vector<int> take(int stream, int n)
{
    std::vector<int> out;
    // The loop does not stop at EOF, so the result has n values and a test can check that the end
    // comes again and again.
    for (int i = 0; i < n; i++)
        out.push_back(next_char(stream));
    return out;
}

class CharSource : public testing::Test {
protected:
    void SetUp() override
    {
        reset_formatter();
        reset_formatter();
    }
    int open_bytes(const std::string& bytes)
    {
        int h = file_open_read(write_temp("kelvo_chars", bytes).c_str());
        // A failed open is only recorded here, because the ASSERT macros of gtest cannot be used
        // in a function that returns a value. The caller owns the handle and gives it back with
        // close_source.
        EXPECT_GE(h, 0);
        return h;
    }
};

struct FileCase {
    const char* what;
    std::string bytes;
    std::vector<int> expect;   // then EOF for ever
};

TEST_F(CharSource, FileBytes)
{
    // The stripped bit is 0x80: 0xC1 becomes 0x41 and 0xE2 becomes 0x62. Of the two carriage
    // returns without a newline behind them, one meets the end of the file, where there is no next
    // byte to look at.
    const FileCase cases[] = {
        {"CR LF folds", std::string("ab\r\ncd\n"), {'a', 'b', '\n', 'c', 'd', '\n'}},
        {"lone CR stays", std::string("a\rb"), {'a', '\r', 'b'}},
        {"CR at the very end", std::string("x\r"), {'x', '\r'}},
        {"high bit stripped", std::string("\xC1\xE2"), {0x41, 0x62}},
        {"empty file", std::string(), {}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before read up to EOF, and that end mark stays in the push-back. Without
        // clearing it, the next file would seem to be at its end before its first byte.
        clear_pushback();
        int h = open_bytes(c.bytes);
        std::vector<int> got = take(h, static_cast<int>(c.expect.size()) + 3);
        std::vector<int> want = c.expect;
        want.insert(want.end(), {EOF, EOF, EOF});
        EXPECT_EQ(got, want);
        close_source(h);
    }
}

TEST_F(CharSource, EndMarkStaysUnderPushedCharacters)
{
    int h = open_bytes("a");
    EXPECT_EQ(take(h, 2), (std::vector<int>{'a', EOF}));
    // A pushed string comes out in reading order, x before y, but the last push comes out first:
    // 0xC1 is read ahead of both. The end mark lies below them and is met again after y.
    push_back_string("xy");
    push_back(0xC1);   // pushed back: keeps its high bit
    EXPECT_EQ(take(h, 5), (std::vector<int>{0xC1, 'x', 'y', EOF, EOF}));
    clear_pushback();   // emptied: the stream is read again, and is at its end
    EXPECT_EQ(take(h, 1), (std::vector<int>{EOF}));
    close_source(h);
}

TEST_F(CharSource, PushedBackCrLfFoldsToo)
{
    // Six characters go in and five come out, because the CR LF pair becomes one newline while the
    // CR before c stays. The sixth read gives EOF.
    push_back_string("a\r\nb\rc");
    EXPECT_EQ(take(-1, 6), (std::vector<int>{'a', '\n', 'b', '\r', 'c', EOF}));
}

// This has the signature that plat_run takes, so a run ended by an overflow comes back to the test
// as the status 1 and does not end the test program.
int fill_pushback(int, char** argv)
{
    int n = std::atoi(argv[0]);
    for (int i = 0; i < n; i++)
        push_back('z');
    return 0;
}

TEST_F(CharSource, PushBackHoldsAtMost254)
{
    // The arguments are arrays because argv needs writable char pointers, which string literals do
    // not give.
    char n254[] = "254", n255[] = "255";
    char* a254[] = {n254, nullptr};
    char* a255[] = {n255, nullptr};
    testing::internal::CaptureStderr();
    EXPECT_EQ(plat_run(fill_pushback, 1, a254), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The second count has to start from an empty push-back, so that its 255th character is the
    // one that does not fit.
    reset_formatter();
    testing::internal::CaptureStderr();
    EXPECT_EQ(plat_run(fill_pushback, 1, a255), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Too many characters pushed back\n");
}

// KELVO_PUSHBACK's setting holds for its run; the reset brings back 254.
TEST_F(CharSource, LargerPushBackUntilTheReset)
{
    char n999[] = "999", n1000[] = "1000", n255[] = "255";
    char* a999[] = {n999, nullptr};
    char* a1000[] = {n1000, nullptr};
    char* a255[] = {n255, nullptr};
    testing::internal::CaptureStderr();
    // One character fewer than the number of slots fits: with 1000 slots, 999 characters pass and
    // 1000 end the run.
    set_pushback_slots(1000);
    EXPECT_EQ(plat_run(fill_pushback, 1, a999), 0);
    clear_pushback();
    EXPECT_EQ(plat_run(fill_pushback, 1, a1000), 1);
    // The reset must come before the last run: with 1000 slots still set, 255 characters would fit
    // and the run would return 0.
    reset_formatter();
    EXPECT_EQ(pushback_slots, PUSHBACK_SLOTS);
    EXPECT_EQ(plat_run(fill_pushback, 1, a255), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Too many characters pushed back\nToo many characters pushed back\n");
}

TEST_F(CharSource, KeyboardPromptsOncePerLine)
{
    // The input is three lines, abc, an empty one and the unfinished last one, which makes three
    // prompts for eight characters.
    feed_stdin("abc\n\n\xE9z");
    set_keyboard_letter('K');
    testing::internal::CaptureStderr();
    std::vector<int> got = take(-1, 8);
    std::string prompts = testing::internal::GetCapturedStderr();
    // typed characters keep their high bit; the last line gets its newline
    EXPECT_EQ(got, (std::vector<int>{'a', 'b', 'c', '\n', '\n', 0xE9, 'z', '\n'}));
    EXPECT_EQ(prompts, "KKK");
    testing::internal::CaptureStderr();
    EXPECT_EQ(next_char(-1), EOF);   // prompted once more, then the end
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "K");
    set_keyboard_letter(0);
}

TEST_F(CharSource, LongTypedLineComesInPiecesWithoutLoss)
{
    std::string line(300, 'q');
    // The two marked letters stand on both sides of the cut, so a character lost, doubled or
    // swapped there shows in the comparison. The first piece has 253 characters, the second the
    // other 47 and the newline.
    line[0] = 'A';
    line[252] = 'B';   // last of the first piece
    line[253] = 'C';   // first of the second
    std::string typed = line;
    // The zero byte is built with a count because the literal "\0" would convert to an empty
    // string and insert nothing.
    typed.insert(100, std::string(1, '\0'));   // dropped
    feed_stdin(typed + "\n");
    set_keyboard_letter('T');
    testing::internal::CaptureStderr();
    std::string got;
    for (int c = next_char(-1); c != EOF; c = next_char(-1))
        got += static_cast<char>(c);
    std::string prompts = testing::internal::GetCapturedStderr();
    set_keyboard_letter(0);
    EXPECT_EQ(got, line + "\n");
    EXPECT_EQ(prompts, "TT");   // one for the line, one that meets the end
}

TEST_F(CharSource, KeyboardWaitsWhileAnIncludedFileIsRead)
{
    feed_stdin("typed\n");
    int h = open_bytes("f\n");
    set_keyboard_letter('K');
    // A depth of 1 stands for an included file being read. Its end must then reach the reader as
    // EOF, with the typed line left for later.
    fstack_depth_for_tests() = 1;
    EXPECT_EQ(take(h, 3), (std::vector<int>{'f', '\n', EOF}));
    close_source(h);
    fstack_depth_for_tests() = 0;
    // The end mark of the included file is still held and would hide the typed line from the next
    // read.
    clear_pushback();
    testing::internal::CaptureStderr();
    EXPECT_EQ(take(-1, 2), (std::vector<int>{'t', 'y'}));
    testing::internal::GetCapturedStderr();
    set_keyboard_letter(0);
}

}  // namespace
