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
#include "input/where.h"
#include "platform/platform.h"
#include "text/codeset.h"
#include "text/encoding.h"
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

// The lines of a UTF-8 file, read with the plain runs as kelvo reads them,
// or (pieces) with a fresh tap set, which leaves every character beyond
// ASCII to the decoder one piece at a time, as kelvo-check reads them.
void ignore_fresh(int, const unsigned char*, int) {}

std::vector<std::string> utf8_lines(const std::string& input, bool pieces)
{
    reset_formatter();
    std::strcpy(linebuf, ".RG x 12\n");
    set_reg(linebuf);
    CodeSet set;
    EXPECT_TRUE(find_codeset("utf-8", false, &set));
    set_run_encoding(set);
    set_where_taps(pieces ? ignore_fresh : nullptr, nullptr);
    std::vector<std::string> lines = read_lines(input);
    set_where_taps(nullptr, nullptr);
    return lines;
}

TEST(LineRuns, CharactersBeyondAsciiInARunReadAsTheDecoderReadsThem)
{
    std::string many;   // 130 different letters: the slots run out inside a run
    for (int cp = 0xC0; cp < 0xC0 + 130; cp++)
        many += std::string("w") + static_cast<char>(0xC0 | (cp >> 6)) + static_cast<char>(0x80 | (cp & 0x3F));
    // The decoder holds a file's first two lines back (a declaration may be
    // there): the runs begin behind them.
    const std::string two = "1\n2\n", e = "\xC3\xA9", mark = "\xCC\x81";
    struct Case {
        const char* what;
        std::string input;
    };
    std::string lone;   // a letter and a quote between ASCII at each place of a block
    for (int k = 0; k < 20; k++)
        lone += std::string(static_cast<size_t>(k), 'a') + e + "b\xE2\x80\x9C" "c" + e + "\\x\\" + e + "\n" +
                std::string(static_cast<size_t>(k), 'd') + e + e + "\xE2\x80\x9C" + e + mark + "f" + e + "\r\n";
    const Case cases[] = {
        {"lone letters and quotes at each place of a block", two + lone},
        {"letters between ASCII runs", two + "caf" + e + " na\xC3\xAFve " + e + e + "\xC5\x93\n"},
        {"letters followed by marks", two + "caf" + e + mark + " \xC3\xBC\xCC\x84 e" + mark + "x" + e + "\xCD\x82\n"},
        {"a letter split by the buffer's end", filler() + std::string(91, 'b') + e + "c\n"},
        {"a letter as the buffer's last bytes", filler() + std::string(90, 'b') + e + "\nc\n"},
        {"a letter before a CR LF and the end byte", two + "a" + e + "\r\n" + e + e + "\x1A" + e + "\n"},
        {"letters in a line cut after 254 steps", two + std::string(250, 'a') + e + e + e + e + e + e + "\n"},
        {"letters around a reference", two + "ab" + e + "\\x\\" + e + "!" + e + "\\x\\\n"},
        {"more letters than slots", two + many + "\n"},
        {"a malformed pair and a long character", two + "a\xC3(b\xC0\xAF" + e + "\xE2\x80\x94" + e + "\n"},
        // Each character is read a second time, when the run may take it.
        {"Greek and Cyrillic words, a line begun with one",
         two + "\xCE\xB1\xCE\xB2 \xD0\xB6\xD0\xB8\n\xCE\xB1\xCE\xB2 \xD0\xB6\xD0\xB8\xCE\xB1\n"},
        {"Greek letters followed by marks", two + "\xCE\xB1\xCE\xB2 \xCE\xB1\xCC\x81\xCE\xB2\xCD\x85 \xCE\xB1\xCE\xB1\xCC\x81\n"},
        {"quotes and dashes, one followed by a mark",
         two + "\xE2\x80\x9C" "ab\xE2\x80\x9D \xE2\x80\x94 \xE2\x80\x9C" "ab\xE2\x80\x9D\xCC\x81 \xE2\x80\x94\xE2\x80\x94\n"},
        {"letters and quotes in a row, none, one or two ASCII bytes between",
         two + "\xCE\xB1\xE2\x80\x9C\xCE\xB2\xE2\x80\x94\xE2\x80\x9D a\xCE\xB1 ab\xCE\xB2, \xE2\x80\x9C\n" +
             "\xCE\xB1\xE2\x80\x9C\xCE\xB2\xE2\x80\x94\xE2\x80\x9D a\xCE\xB1 ab\xCE\xB2, \xE2\x80\x9C\xCE\xB1\n"},
        {"a CR LF, a reference and the end byte right behind letters",
         two + "\xCE\xB1\xE2\x80\x94\n\xCE\xB1\r\n\xE2\x80\x94\\x\\\xCE\xB1\r\xE2\x80\x94\x1A\n"},
        {"three-byte characters of one row and of others, a new one among them",
         two + "\xE2\x80\x93\xE2\x80\x94\xE2\x82\x82\xE2\x82\xAC\xE4\xB8\xAD\n\xE2\x80\x93\xE2\x80\x95\xE2\x80\x94" +
             "\xE2\x82\xAC\xE2\x82\xAD\xE4\xB8\xAD\xE2\x80\x95\n"},
        {"quotes in a line cut after 254 steps",
         two + "\xE2\x80\x9C\xCE\xB1\n" + std::string(250, 'a') + "\xE2\x80\x9C\xCE\xB1\xE2\x80\x9C\xCE\xB1\xE2\x80\x9C\xCE\xB1\n"},
        {"characters that NFC changes alone", two + "\xE2\x84\xA6\xE2\x84\xAB\xE0\xA5\x98 \xE2\x84\xA6\xE2\x84\xAB\xE0\xA5\x98\n"},
        {"a mark that begins a line", two + "\xCC\x81" + e + "\n\xCC\x81" + e + "\xCC\x81\n"},
        {"a four-byte character and a surrogate's bytes",
         two + e + "\xF0\x9F\x98\x80" + e + "\xED\xA0\x80" + e + "\xF0\x9F\x98\x80\n"},
        {"a quote split by the buffer's end",
         two + "\xE2\x80\x9C\n" + filler().substr(4) + std::string(90, 'b') + "\xE2\x80\x9C" + "c\n"},
        {"a Greek letter before a mark split by the buffer's end",
         two + "\xCE\xB1\n" + filler().substr(4) + std::string(89, 'b') + "\xCE\xB1\xCC\x81" + "c\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(utf8_lines(c.input, false), utf8_lines(c.input, true));
    }
    // A run of Greek letters, the last followed by a mark, meets the
    // buffer's end at each of its bytes, and the line's last step in it.
    std::string alphas;
    for (int i = 0; i < 8; i++)
        alphas += "\xCE\xB1\xCE\xB2";
    for (size_t k = 70; k < 90; k++) {
        SCOPED_TRACE(k);
        std::string input = two + "\xCE\xB1\xCE\xB2\n" + filler().substr(6) + std::string(k, 'b') +
                            alphas + mark + "c\n" + std::string(240 - k, 'a') + alphas + "\n";
        EXPECT_EQ(utf8_lines(input, false), utf8_lines(input, true));
    }
}

}  // namespace
