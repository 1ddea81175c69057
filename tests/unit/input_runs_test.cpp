// The line reader takes plain characters straight out of the file's buffer:
// a line must come out the same where its bytes meet a buffer end or one of
// the bytes that the character source treats itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/output.h"
#include "base/params.h"
#include "commands/commands.h"
#include "definitions/definitions.h"
#include "driver/driver.h"
#include "input/input.h"
#include "platform/platform.h"
#include "tests/unit/test_files.h"
#include "tests/unit/test_lines.h"

namespace {

// Lines of 99 letters that fill the first 8100 bytes of the file.
std::string filler()
{
    std::string s;
    for (int i = 0; i < 81; i++)
        s += std::string(99, 'a') + "\n";
    return s;
}

TEST(LineRuns, BytesTheCharacterSourceTreatsItself)
{
    reset_formatter();
    std::strcpy(linebuf, ".RG x 12\n");
    int16_t value;
    int sign;
    set_register(linebuf, &value, &sign);
    struct Case {
        const char* what;
        std::string input;
        std::vector<std::string> tail;   // the last lines read
    };
    const std::string b91(91, 'b');
    const Case cases[] = {
        {"CR LF split by the end of a buffer", filler() + b91 + "\r\nc\n", {b91 + "\n", "c\n"}},
        {"CR at a buffer's end, no LF", filler() + b91 + "\rc\n", {b91 + "\rc\n"}},
        {"high-bit CR LF", "x\x8D\x8Ay\n", {"x\n", "y\n"}},
        {"high-bit newline", "x\x8Ay\n", {"x\n", "y\n"}},
        {"high-bit reference character", "a\xDCx\xDC!\n", {"a12!\n"}},
        {"byte 26 ends the input", "ab\x1A" "cd\n", {"ab"}},
        // Within and behind blocks of 16 bytes.
        {"newline late in a long run", std::string(37, 'd') + "\ne\n", {std::string(37, 'd') + "\n", "e\n"}},
        {"high-bit CR LF in a long run", std::string(20, 'd') + "\x8D\x8A" + std::string(20, 'e') + "\n",
         {std::string(20, 'd') + "\n", std::string(20, 'e') + "\n"}},
        {"reference character in the second block", std::string(17, 'd') + "\\x\\!\n",
         {std::string(17, 'd') + "12!\n"}},
        {"byte 26 with the high bit is read as 26", std::string(18, 'd') + "\x9A" "e\n",
         {std::string(18, 'd') + "\x1A" "e\n"}},
        {"a line cut after 254 steps runs across a buffer's end",
         filler().substr(0, 7900) + std::string(292, 'b') + "\n",
         {std::string(254, 'b'), std::string(38, 'b') + "\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = read_lines(c.input);
        ASSERT_GE(lines.size(), c.tail.size());
        std::vector<std::string> tail(lines.end() - static_cast<long>(c.tail.size()), lines.end());
        EXPECT_EQ(tail, c.tail);
    }
}

}  // namespace
