// The decoders: what UTF-8, the code pages and seven bits make of a file's bytes; the slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/output.h"
#include "driver/driver.h"
#include "input/input.h"
#include "tests/unit/test_files.h"
#include "text/charmap.h"
#include "text/decode.h"
#include "text/encoding.h"

namespace {

// A piece as the tests write it: the code point and what became of it.
struct Want {
    int32_t cp;
    PieceNote note;
};

bool operator==(const Want& a, const Want& b)
{
    return a.cp == b.cp && a.note == b.note;
}

std::ostream& operator<<(std::ostream& o, const Want& w)
{
    return o << "{U+" << std::hex << w.cp << std::dec << ", " << w.note << "}";
}

// The pieces that a file with the given bytes is read as (up to the end),
// with the run's encoding set to encoding.
std::vector<Want> pieces(const std::string& bytes, const char* encoding)
{
    reset_formatter();
    CodeSet set;
    EXPECT_TRUE(find_codeset(encoding, true, &set)) << encoding;
    set_run_encoding(set);
    int h = open_source(write_temp("kelvo_decode", bytes).c_str());
    std::vector<Want> got;
    for (int c; (c = decode_step(h)) != EOF;)
        got.push_back({last_piece.cp, last_piece.note});
    close_source(h);
    return got;
}

constexpr PieceNote C = PIECE_CHAR, BAD = PIECE_MALFORMED;

TEST(Decode, PiecesOfEachEncoding)
{
    const struct {
        const char* what;
        const char* encoding;
        std::string bytes;
        std::vector<Want> want;
    } cases[] = {
        {"two-byte letter", "utf-8", "f\xc3\xa9", {{'f', C}, {0xE9, C}}},
        {"four bytes", "utf-8", "\xf0\x9f\x98\x80", {{0x1F600, C}}},
        {"a lead byte cut short", "utf-8", "\xc3(", {{0xFFFD, BAD}, {'(', C}}},
        {"overlong", "utf-8", "\xc0\xaf", {{0xFFFD, BAD}, {0xFFFD, BAD}}},
        {"overlong three", "utf-8", "\xe0\x80\xaf", {{0xFFFD, BAD}, {0xFFFD, BAD}, {0xFFFD, BAD}}},
        {"surrogate", "utf-8", "\xed\xa0\x80", {{0xFFFD, BAD}, {0xFFFD, BAD}, {0xFFFD, BAD}}},
        {"above U+10FFFF", "utf-8", "\xf4\x90\x80\x80",
         {{0xFFFD, BAD}, {0xFFFD, BAD}, {0xFFFD, BAD}, {0xFFFD, BAD}}},
        {"cut by the end", "utf-8", "a\xe2\x80", {{'a', C}, {0xFFFD, BAD}, {0xFFFD, BAD}}},
        {"a U+FFFD of the source", "utf-8", "\xef\xbf\xbd", {{0xFFFD, C}}},
        {"composed", "utf-8", "e\xcc\x81!", {{0xE9, C}, {'!', C}}},
        {"two marks in order", "utf-8", "a\xcc\xa3\xcc\x82", {{0x1EAD, C}}},
        {"no precomposed", "utf-8", "q\xcc\x87", {{'q', C}, {0x307, C}}},
        {"zero dropped", "utf-8", std::string("a\0b", 3), {{'a', C}, {-1, PIECE_ZERO}, {'b', C}}},
        {"byte-order mark", "7bit", "\xef\xbb\xbf\xc3\xa9", {{-1, PIECE_BOM}, {0xE9, C}}},
        {"declared on line 2", "7bit", "x\n.. -*- coding: cp437 -*-\n\x82",
         {{'x', C}, {'\n', C}}},   // checked by its last piece below
        {"cp437", "cp437", "\x82\x9b", {{0xE9, C}, {0xA2, C}}},
        {"unmapped in windows-1252", "windows-1252", "\x80\x81", {{0x20AC, C}, {0xFFFD, BAD}}},
        {"seven bits", "7bit", std::string("\xe9\x80\x00z", 4),
         {{'i', PIECE_HIGH}, {-1, PIECE_ZERO}, {-1, PIECE_ZERO}, {'z', C}}},
    };
    for (const auto& c : cases) {
        std::vector<Want> got = pieces(c.bytes, c.encoding);
        if (std::string(c.what) == "declared on line 2") {
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got.back(), (Want{0xE9, C})) << c.what;
            continue;
        }
        EXPECT_EQ(got, c.want) << c.what;
    }
}

TEST(Decode, UnknownOrWrongNames)
{
    CodeSet set;
    EXPECT_FALSE(find_codeset("klingon", true, &set));
    EXPECT_FALSE(find_codeset("utf-16", true, &set));   // not one byte a character
    EXPECT_FALSE(find_codeset("7bit", false, &set));    // not a charset
    EXPECT_FALSE(find_codeset("", true, &set));
    EXPECT_TRUE(find_codeset("UTF8", false, &set));
    EXPECT_EQ(set.kind, CODE_UTF8);
}

TEST(Charmap, SlotsOfCharactersAndTypedBytes)
{
    reset_formatter();
    int e = slot_of_char(0xE9);
    EXPECT_EQ(e, 128);
    EXPECT_EQ(slot_of_char(0xE9), e);
    EXPECT_EQ(char_of_slot(e), 0xE9);
    // A typed byte whose own slot is taken stands elsewhere and is sent as itself.
    int raw = slot_of_raw(128);
    EXPECT_NE(raw, 128);
    unsigned char out[4];
    ASSERT_EQ(outside_bytes(raw, out), 1);
    EXPECT_EQ(out[0], 128);
    EXPECT_EQ(slot_of_raw(200), 200);
    EXPECT_EQ(char_of_slot(200), -1);
    // The slots run out after 128 characters and typed bytes.
    int given = 3;
    for (int32_t cp = 0x400; given < CHAR_SLOTS; cp++, given++)
        EXPECT_GE(slot_of_char(cp), 128);
    EXPECT_EQ(slot_of_char(0x3000), -1);
}

}  // namespace
