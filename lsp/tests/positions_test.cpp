// Positions in both encodings, incremental changes, and file: URIs.
#include <gtest/gtest.h>

#include "lsp/documents.h"
#include "lsp/positions.h"
#include "lsp/uri.h"

namespace klsp {
namespace {

// "é" is two bytes and one UTF-16 unit, "𝄞" four bytes and two units; the
// lone byte 0xE9 (Latin-1 "é") and a cut sequence count one unit each.
const std::string TEXT = "a\xC3\xA9\xF0\x9D\x84\x9E" "b\r\n\xE9x\xE2\x82\n";

TEST(Positions, OffsetsAndCharactersInBothEncodings)
{
    struct Case {
        size_t offset;
        Position utf16, utf8;
    };
    const Case cases[] = {
        {0, {0, 0}, {0, 0}},  {1, {0, 1}, {0, 1}},   {3, {0, 2}, {0, 3}},
        {7, {0, 4}, {0, 7}},  {8, {0, 5}, {0, 8}},   {11, {1, 1}, {1, 1}},
        {12, {1, 2}, {1, 2}}, {14, {1, 4}, {1, 4}}, {15, {2, 0}, {2, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(offset_at(TEXT, c.utf16, Encoding::Utf16), c.offset) << c.offset;
        EXPECT_EQ(offset_at(TEXT, c.utf8, Encoding::Utf8), c.offset) << c.offset;
        Position p = position_at(TEXT, c.offset, Encoding::Utf16);
        EXPECT_EQ(p.line * 100 + p.character, c.utf16.line * 100 + c.utf16.character) << c.offset;
        p = position_at(TEXT, c.offset, Encoding::Utf8);
        EXPECT_EQ(p.line * 100 + p.character, c.utf8.line * 100 + c.utf8.character) << c.offset;
    }
    // Past a line's end (before its CR LF) and past the last line.
    EXPECT_EQ(offset_at(TEXT, {0, 99}, Encoding::Utf16), 8u);
    EXPECT_EQ(offset_at(TEXT, {9, 0}, Encoding::Utf16), TEXT.size());
    // Inside a character: from its start.
    EXPECT_EQ(position_at(TEXT, 5, Encoding::Utf16).character, 2);
}

// A run's columns: bytes at seven bits; else characters as the decoder
// makes them, a letter and the marks it composes with one, a zero none.
TEST(Positions, RunColumnsAsBytesOfTheLine)
{
    const std::string row = "\xC3\xA9" "e\xCC\x81" "q\xCC\x81" "\xF0\x9D\x84\x9E" "a" + std::string(1, '\0') + "b";
    struct Case {
        size_t columns;
        bool chars;
        size_t offset;
    };
    const Case cases[] = {
        {0, true, 0},  {1, true, 2},  {2, true, 5},    // é, then e + acute composed
        {3, true, 6},  {4, true, 8},                    // q and its acute apart
        {5, true, 12}, {6, true, 14},                   // a wide one; the zero takes no column
        {7, true, 15}, {99, true, 15},
        {3, false, 3}, {99, false, 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run_column_offset(row, c.columns, c.chars), c.offset) << c.columns << c.chars;
}

TEST(Documents, IncrementalChangesApplyInOrder)
{
    Documents docs;
    docs.open("file:///tmp/d.txt", "one\ntwo\nthree\n", 1);
    std::vector<Change> changes(3);
    changes[0] = Change{false, {1, 0}, {1, 3}, "2"};            // two -> 2
    changes[1] = Change{false, {0, 3}, {1, 0}, " "};            // join the lines
    changes[2] = Change{false, {1, 5}, {1, 0}, "\xF0\x9D\x84\x9E"};   // reversed range
    ASSERT_TRUE(docs.change("file:///tmp/d.txt", 2, changes, Encoding::Utf16));
    EXPECT_EQ(docs.find("file:///tmp/d.txt")->text, "one 2\n\xF0\x9D\x84\x9E\n");
    EXPECT_EQ(docs.find("file:///tmp/d.txt")->version, 2);
    ASSERT_TRUE(docs.change("file:///tmp/d.txt", 3, {Change{true, {}, {}, "all"}}, Encoding::Utf8));
    EXPECT_EQ(docs.find("file:///tmp/d.txt")->text, "all");
    EXPECT_FALSE(docs.change("file:///tmp/other.txt", 1, changes, Encoding::Utf16));
}

TEST(Uris, PathsAndBack)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/tmp/a b/r\xC3\xA9sum\xC3\xA9.txt", "file:///tmp/a%20b/r%C3%A9sum%C3%A9.txt"},
        {"/x/#1%?.txt", "file:///x/%231%25%3F.txt"},
    };
    for (const auto& [path, uri] : cases) {
        EXPECT_EQ(path_to_uri(path), uri);
        EXPECT_EQ(uri_to_path(uri), path);
    }
    EXPECT_EQ(uri_to_path("file://localhost/etc/x"), "/etc/x");
    EXPECT_EQ(uri_to_path("untitled:Untitled-1"), "");
    EXPECT_EQ(normal_path("../b/./c.txt", "/no/such/a"), "/no/such/b/c.txt");
}

}   // namespace
}   // namespace klsp
