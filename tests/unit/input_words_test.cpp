// The word scan that reads 16 bytes at a time against the one that reads a
// byte at a time: the same words, starts, plain flags and sentence ends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/limits.h"
#include "base/params.h"
#include "input/words.h"

namespace {

// What one call of a scan leaves behind; at is the position from which the next call goes on.
struct Word {
    int len, start, at;
    bool plain;
    int16_t sentence_end;
};

Word next(bool padded, const char* line, int* at)
{
    Word w{};
    w.len = padded ? find_word_padded(line, at, &w.start, &w.plain)
                   : find_word(line, at, &w.start, &w.plain);
    w.at = *at;
    // Takes no argument and so reports on the scan just made; it has to be asked before the other
    // scan runs.
    w.sentence_end = word_ends_sentence();
    return w;
}

TEST(WordScan, SixteenAtATimeFindsWhatOneAtATimeFinds)
{
    const std::string long_word(40, 'w');
    // The lengths lie around the block size: words of 15, 16, 17 and 40 letters, and a lead of
    // blanks longer than 16.
    const std::string lines[] = {
        "ab cd.  ef\n",
        long_word + " x. " + long_word + "\n",
        "\t\t                    lead " + long_word.substr(0, 15) + " " + long_word.substr(0, 16) +
            "!",
        long_word.substr(0, 17) + "#x " + long_word.substr(0, 20) + "^Ux^u " +
            long_word.substr(0, 30) + "~a",
        "abcdefghijklmnopq\x01rs \x80\xff\xfe" + long_word + "?\tend.",
        std::string(LINE_BUDGET - 1, 'z') + ".",
        "",
        "   \n",
    };
    // With x as the special character, an ordinary letter of these lines changes its meaning, so a
    // scan with a fixed ~ would differ.
    for (int tc : {'~', 'x'}) {
        fill_stack(&params_for_tests().TC, static_cast<int16_t>(tc));
        fill_stack(&params_for_tests().CF, '^');
        for (const std::string& line : lines) {
            // The LINE_PAD bytes give a 16-byte read room to go past the zero byte. They hold
            // letters, so a scan that missed the end would return a longer word.
            char padded[LINE_SIZE + LINE_PAD];
            // what lies behind the zero byte does not matter
            std::memset(padded, 'q', sizeof padded);
            std::memcpy(padded, line.c_str(), line.size() + 1);
            int at_one = 0, at_block = 0;
            // The bound only stops a scan that never reports the end.
            for (int n = 0; n < LINE_SIZE; n++) {
                Word one = next(false, line.c_str(), &at_one);
                Word block = next(true, padded, &at_block);
                SCOPED_TRACE(line + " word " + std::to_string(n));
                EXPECT_EQ(block.len, one.len);
                EXPECT_EQ(block.start, one.start);
                EXPECT_EQ(block.at, one.at);
                EXPECT_EQ(block.plain, one.plain);
                EXPECT_EQ(block.sentence_end, one.sentence_end);
                // Leaving after the comparisons means the empty result at the line's end is
                // compared too.
                if (one.len == 0) break;
            }
        }
    }
    // There is no fixture to undo the changed TC and CF for later tests.
    reset_params();
}

}  // namespace
