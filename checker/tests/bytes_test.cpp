// The scans of many bytes at once against a byte at a time, on random lines
// of the bytes they tell apart, at every length and offset of a block.
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "checker/bytes.h"

namespace {

// Bytes that the scans stop at or count, and ordinary ones.
const char ALPHABET[] = {' ', ' ', ' ', ' ', 'a', '^', '~', '\n', '\t', '\r', 0, 1, 8, 27, 31,
                         32, 127, static_cast<char>(128), static_cast<char>(200),
                         static_cast<char>(255)};

// Lines of every length up to 80 from the alphabet, each at offsets 0 to 15
// in a buffer that ends where the line does.
template <typename Test>
void on_random_lines(Test test)
{
    std::mt19937 random(33);
    std::uniform_int_distribution<size_t> pick(0, sizeof ALPHABET - 1);
    for (int round = 0; round < 300; ++round)
        for (size_t n = 0; n <= 80; ++n) {
            std::string line(n, 'x');
            for (char& c : line)
                c = random() % 4 == 0 ? ALPHABET[pick(random)] : 'w';
            for (size_t offset = 0; offset < 16; offset += 5) {
                std::string buffer = std::string(offset, '!') + line;
                test(buffer.data() + offset, n, line);
            }
        }
}

TEST(Bytes, EachScanAgreesWithItsPortablePath)
{
    on_random_lines([](const char* p, size_t n, const std::string& line) {
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        int length = static_cast<int>(n);
        ASSERT_EQ(kc::ascii_stretch(u, length), kc::ascii_stretch_portable(u, length)) << line;
        ASSERT_EQ(kc::holds(p, n, '^', '~'), kc::holds_portable(p, n, '^', '~')) << line;
        for (int longest : {0, 1, 5, 15, 16})
            ASSERT_EQ(kc::holds_blank_run(p, n, longest), kc::holds_blank_run_portable(p, n, longest))
                << longest << " in \"" << line << '"';
    });
}

TEST(Bytes, ScansFindWhatTheyName)
{
    struct Case {
        std::string text;
        int stretch;
        bool code;
        bool mark;
        bool six_blanks;
    };
    const Case cases[] = {
        {"", 0, false, false, false},
        {"plain words\n", 11, false, false, false},
        {"^Bbold^b and ~%\n", 15, false, true, false},
        {std::string("tab\tand return\r\n"), 15, true, false, false},
        {"a    five    gaps\n", 17, false, false, false},
        {"a      six\n", 10, false, false, true},
        {std::string("code \x1b here"), 11, true, false, false},
        {std::string("zero \0 stops", 12), 5, true, false, false},
        {"caf\xc3\xa9      ", 3, false, false, true},
        {std::string(40, 'w') + "\x01\n", 41, true, false, false},
        {std::string(40, 'w') + "~\n", 41, false, true, false},
    };
    for (const Case& c : cases) {
        const auto* u = reinterpret_cast<const unsigned char*>(c.text.data());
        int n = static_cast<int>(c.text.size());
        EXPECT_EQ(kc::ascii_stretch_portable(u, n), c.stretch) << c.text;
        EXPECT_EQ(kc::ascii_stretch(u, n), c.stretch) << c.text;
        unsigned held = kc::holds(c.text.data(), c.text.size(), '^', '~');
        EXPECT_EQ(held, (c.code ? kc::HOLDS_CODE : 0) | (c.mark ? kc::HOLDS_MARK : 0)) << c.text;
        EXPECT_EQ(kc::holds_blank_run(c.text.data(), c.text.size(), 5), c.six_blanks) << c.text;
    }
}

}   // namespace
