// The scanners of many characters at once against the class table, on random
// bytes: each portable path and, on x86-64, each SSE2 path.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/params.h"
#include "text/chars.h"
#include "text/scan.h"

namespace {

// Random bytes, most of them the ones that the rules name: blanks, line
// ends, "#", the pair characters, codes, the end byte, high bytes and the
// images of all of these with the high bit.
struct Bytes {
    std::mt19937 rng{20261226};

    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    unsigned char one()
    {
        static const unsigned char named[] = {' ', '\t', '\n', '\r', 0,   '#', '~', '^',  '!', 1,
                                              31,  32,   33,   26,   127, 'a', 'Z', '\\', '+', '-'};
        int r = pick(10);
        if (r < 6) return named[pick(sizeof named)];
        unsigned char c = static_cast<unsigned char>(r < 8 ? 'a' + pick(26) : pick(256));
        return pick(4) == 0 ? static_cast<unsigned char>(c | 0x80) : c;
    }

    std::vector<unsigned char> some(int n)
    {
        std::vector<unsigned char> v(static_cast<size_t>(n));
        for (auto& c : v) c = one();
        return v;
    }

    // TC and CF as a run may have them, the glossary's TC above 127 too.
    void pair_characters()
    {
        static const int16_t tcs[] = {'~', '^', '#', '!', 126 + 128, 33, 127};
        static const int16_t cfs[] = {'^', '~', '#', 33, 127};
        params_for_tests().TC.s[0] = tcs[pick(sizeof tcs / sizeof tcs[0])];
        params_for_tests().CF.s[0] = cfs[pick(sizeof cfs / sizeof cfs[0])];
    }
};

constexpr int ROUNDS = 20000;

// Puts TC and CF back as a run starts when a test ends.
struct RestoreParams {
    ~RestoreParams() { reset_params(); }
};

struct Word {
    int length;
    bool plain;
};

Word word_by_table(const unsigned char* p)
{
    Word w = {0, true};
    for (; !ends_word(p[w.length]); w.length++)
        if (!is_plain(char_bits(), not_plain_mask(1), p[w.length])) w.plain = false;
    return w;
}

TEST(TextScan, WordsAsTheTableHasThem)
{
    RestoreParams restore;
    Bytes b;
    for (int round = 0; round < ROUNDS; round++) {
        b.pair_characters();
        std::vector<unsigned char> line = b.some(b.pick(70));
        line.push_back(0);
        std::vector<unsigned char> pad = b.some(LINE_PAD);
        line.insert(line.end(), pad.begin(), pad.end());
        const char* p = reinterpret_cast<const char*>(line.data());
        Word want = word_by_table(line.data());
        bool plain = !want.plain;
        EXPECT_EQ(word_scan_bytes(p, &plain), want.length) << round;
        EXPECT_EQ(plain, want.plain) << round;
#if defined(__SSE2__)
        plain = !want.plain;
        EXPECT_EQ(word_scan_blocks(p, &plain), want.length) << round;
        EXPECT_EQ(plain, want.plain) << round;
#endif
    }
}

// The marks of a whole line: a word ends, or a character is not plain, where
// the table says so, and every place from the zero byte on ends a word.
void expect_marks(const LineMarks& m, const std::vector<unsigned char>& line, int n, int round)
{
    auto bit = [](const uint64_t* bits, int i) { return (bits[i / 64] >> (i % 64)) & 1; };
    for (int i = 0; i < LINE_MARK_WORDS * 64; i++) {
        SCOPED_TRACE("round " + std::to_string(round) + " place " + std::to_string(i));
        EXPECT_EQ(bit(m.ends, i), i >= n - 1 || ends_word(line[static_cast<size_t>(i)]) ? 1u : 0u);
        if (i < n - 1) {
            EXPECT_EQ(bit(m.odd, i), is_plain(char_bits(), not_plain_mask(1), line[static_cast<size_t>(i)]) ? 0u : 1u);
        }
    }
    EXPECT_EQ(next_clear_mark(m.ends, n - 1), LINE_MARK_WORDS * 64);
}

TEST(TextScan, LineMarksAsTheTableHasThem)
{
    RestoreParams restore;
    Bytes b;
    for (int round = 0; round < ROUNDS / 20; round++) {
        b.pair_characters();
        std::vector<unsigned char> line = b.some(b.pick(LINE_SIZE));
        for (auto& c : line) c = c == 0 ? 'z' : c;
        line.push_back(0);
        int n = static_cast<int>(line.size());
        std::vector<unsigned char> pad = b.some(LINE_PAD);
        line.insert(line.end(), pad.begin(), pad.end());
        LineMarks m;
        mark_line_bytes(reinterpret_cast<const char*>(line.data()), n, &m);
        expect_marks(m, line, n, round);
#if defined(__SSE2__)
        mark_line_blocks(reinterpret_cast<const char*>(line.data()), n, &m);
        expect_marks(m, line, n, round);
#endif
    }
}

// The word list of a marked line holds each word that the table finds, in
// order, and the places of all-plain words within it: lines of every length
// up to the buffer's, so that words cross the 64-bit words of the marks, and
// lines of one letter words or none.
TEST(TextScan, LineWordsAsTheTableHasThem)
{
    RestoreParams restore;
    Bytes b;
    for (int round = 0; round < ROUNDS / 20; round++) {
        b.pair_characters();
        std::vector<unsigned char> line = b.some(b.pick(LINE_SIZE));
        int form = b.pick(3);
        for (auto& c : line) {
            if (form == 1) c = b.pick(2) == 0 ? ' ' : 'x';
            if (form == 2) c = b.pick(9) == 0 ? '\t' : 'y';
            c = c == 0 ? 'z' : c;
        }
        line.push_back(0);
        int n = static_cast<int>(line.size());
        std::vector<unsigned char> pad = b.some(LINE_PAD);
        line.insert(line.end(), pad.begin(), pad.end());
        LineMarks m;
        mark_line(reinterpret_cast<const char*>(line.data()), n, &m);
        LineWords words;
        line_words(&m, n, &words);
        std::vector<std::pair<int, int>> want, got;
        for (int i = 0; i < n - 1;) {
            if (ends_word(line[static_cast<size_t>(i)])) {
                i++;
                continue;
            }
            int start = i;
            while (!ends_word(line[static_cast<size_t>(i)])) i++;
            want.emplace_back(start, i);
        }
        for (int k = 0; k < words.count; k++) got.emplace_back(words.edge[2 * k], words.edge[2 * k + 1]);
        EXPECT_EQ(got, want) << round;
        bool odd = false;
        for (auto& w : want)
            odd = odd || next_set_mark(m.odd, w.first) < w.second;
        EXPECT_EQ(any_odd_in_words(&m), odd) << round;
    }
}

Stretch stretch_by_table(const unsigned char* p, int room)
{
    Stretch s = {0, -1, 0};
    for (; s.length < room; s.length++) {
        int cls = char_class(p[s.length]);
        if (cls != CLS_PRINTABLE && cls != CLS_BLANK) break;
        if (cls == CLS_PRINTABLE) {
            s.printable++;
            s.last = s.length;
        }
    }
    return s;
}

void expect_stretch(const Stretch& got, const Stretch& want, int round)
{
    EXPECT_EQ(got.length, want.length) << round;
    EXPECT_EQ(got.last, want.last) << round;
    EXPECT_EQ(got.printable, want.printable) << round;
}

TEST(TextScan, StretchesAsTheTableHasThem)
{
    RestoreParams restore;
    Bytes b;
    for (int round = 0; round < ROUNDS; round++) {
        b.pair_characters();
        std::vector<unsigned char> line = b.some(1 + b.pick(90));
        if (b.pick(2) == 0)   // long stretches of letters and blanks as well
            for (auto& c : line)
                c = b.pick(5) == 0 ? ' ' : static_cast<unsigned char>('a' + b.pick(26));
        line[static_cast<size_t>(b.pick(static_cast<int>(line.size())))] = b.one();
        int room = b.pick(static_cast<int>(line.size()) + 1);
        Stretch want = stretch_by_table(line.data(), room);
        expect_stretch(stretch_bytes(line.data(), room, Stretch{0, -1, 0}), want, round);
        int last = -2;
        EXPECT_EQ(find_stretch_end(line.data(), room, &last), want.length) << round;
        EXPECT_EQ(last, want.last) << round;
#if defined(__SSE2__)
        Stretch s = {0, -1, 0};
        if (!stretch_blocks(stretch_scan(), line.data(), room, &s)) s = stretch_bytes(line.data(), room, s);
        expect_stretch(s, want, round);
#endif
    }
}

// The run a byte-by-byte reading takes: folded bytes up to a zero, a
// carriage return, the stop or the end byte (and, ascii, a byte above
// 127), or up to and with a line feed.
std::string run_by_table(const std::vector<unsigned char>& bytes, int stop, bool ascii)
{
    std::string run;
    for (unsigned char raw : bytes) {
        int c = fold_fresh_byte(raw);
        if (raw == FILE_END_BYTE || c == 0 || c == '\r' || c == stop || (ascii && raw >= 128))
            break;
        run += static_cast<char>(c);
        if (c == '\n') break;
    }
    return run;
}

TEST(TextScan, RunsOfFileBytesAsTheFoldMakesThem)
{
    Bytes b;
    static const int stops[] = {'\\', '#', '~', 33, 127, -1, 200};
    for (int round = 0; round < ROUNDS; round++) {
        std::vector<unsigned char> bytes = b.some(b.pick(80));
        if (b.pick(2) == 0)
            for (auto& c : bytes)
                c = b.pick(8) == 0 ? b.one() : static_cast<unsigned char>('a' + b.pick(26));
        int stop = stops[b.pick(sizeof stops / sizeof stops[0])];
        bool ascii = b.pick(2) == 0;
        int n = static_cast<int>(bytes.size());
        std::string want = run_by_table(bytes, stop, ascii);
        std::vector<char> buf(bytes.size() + 16);
        int k = run_bytes(bytes.data(), buf.data(), n, stop, ascii, 0);
        EXPECT_EQ(std::string(buf.data(), static_cast<size_t>(k)), want) << round;
#if defined(__SSE2__)
        std::vector<char> blocks(bytes.size() + 16);
        k = run_bytes(bytes.data(), blocks.data(), n, stop, ascii,
                      run_blocks(bytes.data(), blocks.data(), n, stop, ascii));
        EXPECT_EQ(std::string(blocks.data(), static_cast<size_t>(k)), want) << round;
#endif
    }
}

}  // namespace
