// The printer model read from byte streams: where the head puts each strike,
// and what a cell's strikes show.
#include <gtest/gtest.h>

#include "viewer/model.h"
#include "viewer/tests/feed.h"

namespace {

using kvtest::dump_of;

struct Case {
    const char* name;
    // A C string is enough here, as zero bytes occur only as hex text inside brackets, where
    // feed() turns them into bytes.
    const char* stream;
    // The whole dump with its sheet headers, so a case may produce several sheets, other lengths
    // or nothing.
    const char* dump;
};

// The array arrives as a pointer, hence the separate count. Each stream goes to a new printer with
// the default setup, and the trace names the case that failed.
void check_cases(const Case* cases, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(dump_of(cases[i].stream), cases[i].dump);
    }
}

// Sweeps ended by carriage returns, and what the strikes of one cell mean.
TEST(PrinterModel, OverstrikesOfOneRow)
{
    const Case cases[] = {
        {"blanks move the head", "a  b\r", "sheet 1 page 0 lines 66\n0 0 a\n0 3 b\n"},
        {"underline row", "ab c\r__ _\r",
         "sheet 1 page 0 lines 66\n0 0 a underline\n0 1 b underline\n0 3 c underline\n"},
        {"strike-through row", "ab\r--\r", "sheet 1 page 0 lines 66\n0 0 a strike\n0 1 b strike\n"},
        {"restrike passes make bold", "x\rx\rx\r", "sheet 1 page 0 lines 66\n0 0 x*3 bold\n"},
        {"bold, underlined and struck through", "ab\rab\r--\r__\r",
         "sheet 1 page 0 lines 66\n0 0 a*2 bold underline strike\n0 1 b*2 bold underline strike\n"},
        {"an accent over a letter composes", "o\r\"\r", "sheet 1 page 0 lines 66\n0 0 \xC3\xB6\n"},
        {"two characters that make no letter overprint", "x\r\"\r",
         "sheet 1 page 0 lines 66\n0 0 x\"\n"},
        {"an underscore or hyphen alone is a character", "_-\r",
         "sheet 1 page 0 lines 66\n0 0 _\n0 1 -\n"},
        {"an underlined hyphen", "-\r_\r", "sheet 1 page 0 lines 66\n0 0 - underline\n"},
        {"backspace strikes the column before", "a\b_",
         "sheet 1 page 0 lines 66\n0 0 a underline\n"},
        {"backspace stops at the left edge", "\b\ba", "sheet 1 page 0 lines 66\n0 0 a\n"},
    };
    check_cases(cases, sizeof cases / sizeof cases[0]);
}

// Line feeds in whole and fractional mode, as switched by the two codes.
TEST(PrinterModel, WholeAndFractionalLineFeeds)
{
    const Case cases[] = {
        {"whole line feeds", "a\r\n\nb", "sheet 1 page 0 lines 66\n0 0 a\n2 0 b\n"},
        {"a line feed keeps the column", "ab\nc", "sheet 1 page 0 lines 66\n0 0 a\n0 1 b\n1 2 c\n"},
        {"raised and lowered at half lines", "[F2:1B 33 12] 2\r\nx\r\n 3\r[W:1B 32]\r\ny",
         "sheet 1 page 0 lines 66\n0 1 2\n0+1/2 0 x\n1 1 3\n2 0 y\n"},
        {"thirds and quarters", "[F3:01]\r\na\r\nb[F4:02]\r\n  c",
         "sheet 1 page 0 lines 66\n0+1/3 0 a\n0+2/3 0 b\n0+11/12 2 c\n"},
        {"no switch reached the printer: whole feeds", "[F2:]\r\na",
         "sheet 1 page 0 lines 66\n1 0 a\n"},
        {"a whole switch alone changes nothing", "[W:1B 32]\r\na",
         "sheet 1 page 0 lines 66\n1 0 a\n"},
    };
    check_cases(cases, sizeof cases / sizeof cases[0]);
}

// Form feeds, the end of the paper at the page length, and page numbers.
TEST(PrinterModel, Sheets)
{
    const Case cases[] = {
        {"form feed starts the next sheet", "[N1]a\r\f[N2]b",
         "sheet 1 page 1 lines 66\n0 0 a\nsheet 2 page 2 lines 66\n0 0 b\n"},
        {"the paper passes the page length", "[L3][N1]a\r\n\n\n[N2]b\r\n\nc",
         "sheet 1 page 1 lines 3\n0 0 a\nsheet 2 page 2 lines 3\n0 0 b\n2 0 c\n"},
        {"fractional feeds cross the sheet's end", "[L1][F2:01]a\r\n\r\n\r\nb",
         "sheet 1 page 0 lines 1\n0 0 a\nsheet 2 page 0 lines 1\n0+1/2 0 b\n"},
        {"form feed on an empty sheet leaves a blank one", "\f[N1]a",
         "sheet 1 page 0 lines 66\nsheet 2 page 1 lines 66\n0 0 a\n"},
        {"an unused sheet at the end is no page", "[L2]a\r\n\n[W:1B 32]\r",
         "sheet 1 page 0 lines 2\n0 0 a\n"},
        {"a sheet the paper moved on is kept", "a\r\f\n",
         "sheet 1 page 0 lines 66\n0 0 a\nsheet 2 page 0 lines 66\n"},
        {"nothing at all", "", ""},
    };
    check_cases(cases, sizeof cases / sizeof cases[0]);
}

// Each cell of a sheet: its place, first character and number of strikes.
std::string cells_of(const kv::Sheet& sheet)
{
    std::string out = "sheet page " + std::to_string(sheet.page) + "\n";
    for (const auto& cell : sheet.cells)
        out += kv::format_position(cell.first.first) + " " + kv::format_column(cell.first.second) +
               " " + kv::utf8(cell.second.strikes[0].ch) + "*" +
               std::to_string(cell.second.strikes.size()) + "\n";
    return out;
}

// A model that hands each sheet to a sink makes the one sheet it holds
// blank again for the next: what it hands on is what it would have kept,
// a later sheet with fewer cells, or with cells struck out of order, too.
TEST(PrinterModel, SheetsHandedToASinkAreTheSheetsKept)
{
    struct Row {
        kv::Model model;
        const char* stream;
    };
    const Row rows[] = {
        {kv::Model::Generic, "abc\r__\r\ndef\r\f[N2]x\r\fg\bh"},
        {kv::Model::Generic, "ab\r\n\nc\f[F2:1B 33 12]\r\na\r\f[L1]q\r\nr"},
        {kv::Model::Escp, "abcdef\n\fa\x1bJ\x24" "b\x1bj\x12" "c\r\x1bj\x24" "d"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stream);
        kv::Setup setup;
        setup.model = r.model;
        kv::Printer kept(setup), sunk(setup);
        std::string expected, handed;
        sunk.set_sheet_sink([&](const kv::Sheet& sheet) { handed += cells_of(sheet); });
        kvtest::feed(kept, r.stream);
        kvtest::feed(sunk, r.stream);
        kept.finish();
        sunk.finish();
        for (const kv::Sheet& sheet : kept.sheets()) expected += cells_of(sheet);
        EXPECT_EQ(handed, expected);
        EXPECT_EQ(sunk.sheet_count(), kept.sheet_count());
    }
}

// A run of output bytes taken whole by put_ascii is struck as the same
// bytes put one at a time: blanks, restrikes into cells already struck,
// cells struck before the last one, controls and the bytes it stops at.
TEST(PrinterModel, RunOfBytesIsPutAsEachByte)
{
    const char* runs[] = {
        "ab  cd\r__ _\r\n",
        "x\rx\rxy z\r",
        "abc\r\n\nd\x1b" "ef\x7fg\bh",
        "  \r a\f\fb",
        "wide line\rwi\b\b\b  e\xe9 after",
        "\x85" "a",
        "",
    };
    for (const char* run : runs) {
        SCOPED_TRACE(run);
        std::string bytes(run);
        size_t ascii = bytes.find_first_of("\x80\x85\xe9");
        if (ascii == std::string::npos) ascii = bytes.size();
        kv::Printer whole, each;
        whole.set_page_number(4), each.set_page_number(4);
        int taken = whole.put_ascii(reinterpret_cast<const unsigned char*>(bytes.data()),
                                    static_cast<int>(bytes.size()));
        for (size_t i = 0; i < ascii; ++i) each.put(static_cast<unsigned char>(bytes[i]));
        EXPECT_EQ(taken, static_cast<int>(ascii));
        whole.finish(), each.finish();
        EXPECT_EQ(whole.dump(), each.dump());
        EXPECT_EQ(whole.summary(), each.summary());
    }
}

// User code sequences: plain text is printed, the rest is not drawn.
TEST(PrinterModel, CodeSequences)
{
    const Case cases[] = {
        {"translation in plain text overprints", "n[Ta:61 08 22]ve",
         "sheet 1 page 0 lines 66\n0 0 n\n0 1 \xC3\xA4\n0 2 v\n0 3 e\n"},
        {"unknown translation keeps its column", "n[TL:1B 52 03 23 1B 52 00]ve",
         "sheet 1 page 0 lines 66\n0 0 n\n0 2 v\n0 3 e\n"},
        {"printer code takes no column", "a[PE:1B 45]b[Pe:1B 46]c",
         "sheet 1 page 0 lines 66\n0 0 a\n0 1 b\n0 2 c\n"},
        {"bytes of a code are never struck", "[O:1B 40 41 42]a",
         "sheet 1 page 0 lines 66\n0 0 a\n"},
        {"an empty translation is nothing", "n[Ta:]v", "sheet 1 page 0 lines 66\n0 0 n\n0 1 v\n"},
        {"a control byte outside a code", "a\x07" "b",
         "sheet 1 page 0 lines 66\n0 0 a\n0 1 b\n"},
    };
    check_cases(cases, sizeof cases / sizeof cases[0]);
}

TEST(PrinterModel, SummaryListsWhatWasNotShown)
{
    kv::Printer p;
    // The same code for E comes twice and is listed once with its count. The switch to fractional
    // feeds is understood, so it must not appear in the list.
    kvtest::feed(p, "[PE:1B 45]a[PE:1B 45][TL:1B 52 03 23][O:1B 40]\x07\r[F2:1B 33 12]\r\n");
    p.finish();
    EXPECT_EQ(p.summary(),
              "kelvo-view: not shown, since the preview cannot interpret them:\n"
              "  printer code of 'E': 1B 45 (2 times)\n"
              "  translation of 'L': 1B 52 03 23 (1 time)\n"
              "  output code: 1B 40 (1 time)\n"
              "  control byte 07 (1 time)\n");
    // This translation consists of plain characters and a backspace, all of which can be drawn, so
    // nothing is left to report.
    kv::Printer plain;
    kvtest::feed(plain, "a[Ta:61 08 22]");
    plain.finish();
    EXPECT_EQ(plain.summary(), "");
}

// Positions are built from the unit constants instead of fixed numbers, so the expected texts hold
// if the resolution changes. Fractions come out in lowest terms.
TEST(PrinterModel, PositionsAndGlyphs)
{
    EXPECT_EQ(kv::format_position(0), "0");
    const int line = kv::UNITS_PER_LINE;
    EXPECT_EQ(kv::format_position(2 * line), "2");
    EXPECT_EQ(kv::format_position(2 * line + line / 2), "2+1/2");
    EXPECT_EQ(kv::format_position(2 * line + line / 4), "2+1/4");
    EXPECT_EQ(kv::format_column(3 * kv::COLUMN_UNITS + kv::COLUMN_UNITS / 2), "3+1/2");
    EXPECT_EQ(kv::glyph_utf8('a'), "a");
    // Bytes above 127 are read as code page 437, where 84 is an a with diaeresis.
    EXPECT_EQ(kv::glyph_utf8(0x84), "\xC3\xA4");      // a with diaeresis
    EXPECT_EQ(kv::glyph_utf8(0xC4), "\xE2\x94\x80");  // box rule
}

TEST(PrinterModel, NothingAfterFinish)
{
    kv::Printer p;
    kvtest::feed(p, "a");
    p.finish();
    // Finishing twice must leave the dump as it was.
    p.finish();
    // Had the form feed been taken, the dump would show a second sheet with the b on it. The code
    // sequence checks that code_begin and code_end are harmless by then too.
    kvtest::feed(p, "\fb[O:1B]");
    EXPECT_EQ(p.dump(), "sheet 1 page 0 lines 66\n0 0 a\n");
}

}  // namespace
