// The escp printer model read from byte streams: a cell dump per family of
// escape codes, and what it does with codes it does not know or that the
// stream cuts off.
#include <gtest/gtest.h>

#include "viewer/model.h"
#include "viewer/tests/feed.h"

using namespace std::string_literals;

namespace {

// Supplies the setup that makes a printer read its bytes as escp; a stream's own codes, replayed
// by feed, then change its pitch, tables, margins and form length from there.
kv::Setup escp()
{
    kv::Setup s;
    s.model = kv::Model::Escp;
    return s;
}

struct Case {
    const char* name;
    // A std::string, because many codes carry a zero byte that would end a C string; literals
    // holding one need the s suffix to keep their full length.
    std::string stream;
    const char* dump;
};

// The header that a dump starts with while no form length or page number is set, so the streams
// given to check have to stay on one sheet of 66 lines.
const std::string sheet = "sheet 1 page 0 lines 66\n";

// Each case gets a new printer through dump_of, so modes set by one stream cannot reach the next;
// the trace names the case that failed, and the others still run.
void check(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kvtest::dump_of(c.stream, escp()), sheet + c.dump);
    }
}

TEST(EscpModel, Pitches)
{
    // Columns are tenths of an inch: at twelve to the inch a character is 10/12 = 5/6 wide, so the
    // third starts at 1+2/3. Literals are split after a hex escape where the next letter would be
    // read as another hex digit.
    check({
        {"ten to the inch", "ab"s, "0 0 a\n0 1 b\n"},
        {"twelve", "\x1bM" "ab\x1bP" "c"s, "0 0 a width 0+5/6\n0 0+5/6 b width 0+5/6\n0 1+2/3 c\n"},
        {"fifteen", "\x1bg" "ab"s, "0 0 a width 0+2/3\n0 0+2/3 b width 0+2/3\n"},
        {"condensed by SI, off by DC2", "\x0f" "ab\x12" "c",
         "0 0 a width 0+7/12\n0 0+7/12 b width 0+7/12\n0 1+1/6 c\n"},
        {"condensed by ESC SI at twelve", "\x1bM\x1b\x0f" "a"s, "0 0 a width 0+1/2\n"},
        {"double width, by number or digit", "\x1bW\x01" "a\x1bW0b\x1bW1c",
         "0 0 a width 2\n0 2 b\n0 3 c width 2\n"},
        {"SO is wide to the line's end, DC4 ends it", "\x0e" "a\x14" "b\x0e" "c\nd",
         "0 0 a width 2\n0 2 b\n0 3 c width 2\n1 0 d\n"},
        {"backspace goes back one character of the pitch", "\x1bW\x01" "a\b_",
         "0 0 a underline width 2\n"},
    });
}

TEST(EscpModel, Faces)
{
    // Master select takes a sum of bits and replaces the earlier choice: 60 hex is italic (40)
    // plus double width (20), and the following 01 leaves only twelve to the inch.
    check({
        {"italic", "\x1b" "4a\x1b" "5b"s, "0 0 a italic\n0 1 b\n"},
        {"emphasised and double strike are bold", "\x1b" "Ea\x1b" "F\x1bGb\x1bHc",
         "0 0 a bold\n0 1 b bold\n0 2 c\n"},
        {"underline mode takes the blanks too", "\x1b-\x01" "a b\x1b-\x00 c"s,
         "0 0 a underline\n0 1   underline\n0 2 b underline\n0 4 c\n"},
        {"superscript, subscript, neither", "\x1bS\x00" "a\x1bS\x01" "b\x1bT" "c"s,
         "0 0 a raised\n0 1 b lowered\n0 2 c\n"},
        {"double height", "\x1bw\x01" "a\x1bw\x00" "b"s, "0 0 a tall\n0 1 b\n"},
        {"master select: italic, double width, then twelve to the inch",
         "\x1b!\x60" "a\x1b!\x01" "b"s,
         "0 0 a italic width 2\n0 2 b width 0+5/6\n"},
        {"reset ends every mode", "\x1b" "4\x1b" "E\x1bW\x01" "a\x1b@\nb"s,
         "0 0 a bold italic width 2\n1 0 b\n"},
    });
}

TEST(EscpModel, CharacterSets)
{
    // The German case has no '[', which feed would take as the start of a code sequence. In the
    // italic table E1 prints as E1 - 80 = 61 hex, an italic a.
    check({
        {"the British pound, then the American set", "\x1bR\x03#\x1bR\x00#"s,
         "0 0 \xC2\xA3\n0 1 #\n"},
        {"German letters", "\x1bR\x02@\\]{|}~"s,
         "0 0 \xC2\xA7\n0 1 \xC3\x96\n0 2 \xC3\x9C\n0 3 \xC3\xA4\n"
         "0 4 \xC3\xB6\n0 5 \xC3\xBC\n0 6 \xC3\x9F\n"},
        {"graphics table by default", "\x9c\xc4"s, "0 0 \xC2\xA3\n0 1 \xE2\x94\x80\n"},
        {"italic table: the upper half prints the lower in italic", "\x1bt\x00\xe1\x1bt\x01\xe1"s,
         "0 0 a italic\n0 1 \xC3\x9F\n"},
        {"a translation through the national set", "[TL:1B 52 03 23 1B 52 00]3"s,
         "0 0 \xC2\xA3\n0 1 3\n"},
    });
}

TEST(EscpModel, LineSpacingAndFeeds)
{
    // A line is 1/6 inch, or 36/216, so 18/216 is half a line. ESC 0, 1, A 6 and + 30 feed 3/4,
    // 7/12, 1/2 and 1/2 line, adding up to 2+1/3. Dumps go by position, not by time of printing,
    // which puts c before b in the fine feed case.
    check({
        {"a line feed returns the carriage", "ab\nc"s, "0 0 a\n0 1 b\n1 0 c\n"},
        {"ESC 3 18: 18/216 inch", "\x1b" "3\x12\r\na"s, "0+1/2 0 a\n"},
        {"the formatter's switches move the paper by their bytes",
         "[F2:1B 33 12]\r\na[W:1B 32]\r\nb",
         "0+1/2 0 a\n1+1/2 0 b\n"},
        {"ESC 0, ESC 1, ESC A 6, ESC + 30", "\x1b" "0\na\x1b" "1\nb\x1b" "A\x06\nc\x1b+\x1e\nd",
         "0+3/4 0 a\n1+1/3 0 b\n1+5/6 0 c\n2+1/3 0 d\n"},
        {"fine feed forward keeps the column; reverse feed", "a\x1bJ\x24" "b\x1bj\x12" "c",
         "0 0 a\n0+1/2 2 c\n1 1 b\n"},
        {"reverse feed stops at the top of the sheet", "\x1bj\xff" "a"s, "0 0 a\n"},
    });
}

TEST(EscpModel, FormLengthAndMargins)
{
    // These two change the form length and so the header, which check fixes at 66 lines. With two
    // lines a form, the second line feed already reaches the next sheet.
    EXPECT_EQ(kvtest::dump_of("\x1b" "C\x02" "a\n\nb"s, escp()),
              "sheet 1 page 0 lines 2\n0 0 a\nsheet 2 page 0 lines 2\n0 0 b\n");
    // A zero after ESC C means that the length follows in inches: one inch is 6 lines.
    EXPECT_EQ(kvtest::dump_of("\x1b" "C\x00\x01" "a\x0c" "b"s, escp()),
              "sheet 1 page 0 lines 6\n0 0 a\nsheet 2 page 0 lines 6\n0 0 b\n");
    check({
        {"left margin: the carriage returns to it", "\x1bl\x05" "a\r\nb"s, "0 5 a\n1 5 b\n"},
        {"right margin: the line goes on below", "\x1bQ\x02" "abc"s, "0 0 a\n0 1 b\n1 0 c\n"},
        {"absolute and relative position", "\x1b$\x1e\x00" "a\x1b\\\xc4\xff" "b"s,
         "0 1 b\n0 5 a\n"},
    });
}

TEST(EscpModel, Tabs)
{
    // With the last stop at 10 passed, a further tab does not move the head, so c follows b at
    // once.
    check({
        {"every eight columns until set", "\ta\tb"s, "0 8 a\n0 16 b\n"},
        {"set stops", "\x1b" "D\x03\x0a\x00\ta\tb\tc"s, "0 3 a\n0 10 b\n0 11 c\n"},
        {"vertical stops, a line feed while none", "\x0b" "a\x1b" "B\x03\x05\x00\x0b" "b\x0b" "c"s,
         "1 0 a\n3 0 b\n5 0 c\n"},
    });
}

TEST(EscpModel, BitImages)
{
    // At 60 dots per inch a dot column is 1/6 of a character, so two of them leave the head at
    // 1/3. The lowest of eight pins is 7/72 inch down, 7/12 of a line; the lowest of 24 is 23/180
    // inch, or 23/30.
    check({
        {"eight pins at 60 dots per inch", "\x1bK\x02\x00\x80\x01" "a"s,
         "0 0+1/3 a\ndot 0 0\ndot 0+7/12 0+1/6\n"},
        {"24 pins at 180 dots per inch", "\x1b*\x27\x01\x00\x80\x00\x01"s,
         "dot 0 0\ndot 0+23/30 0\n"},
    });
}

// Text that the run sent in UTF-8 is printed a byte a character from the
// table selected, as the printer prints it; the generic model reads the
// characters, and the escp one says it took the text from its table.
TEST(EscpModel, TextInTheRunsCharsetIsPrintedFromTheTable)
{
    struct Row {
        kv::Model model;
        std::string stream;
        const char* dump;
        // Expected of text_from_table(): true only for plain text bytes above 127 in the escp
        // model. The same bytes inside a translation print alike but do not count.
        bool from_table;
    };
    const Row rows[] = {
        {kv::Model::Escp, "\xc3\xa9"s, "0 0 \xE2\x94\x9C\n0 1 \xE2\x8C\x90\n", true},
        {kv::Model::Escp, "\x1bt\x00\xc3"s, "0 0 C italic\n", true},
        {kv::Model::Escp, "[TE:C3 A9]"s, "0 0 \xE2\x94\x9C\n0 1 \xE2\x8C\x90\n", false},
        {kv::Model::Generic, "\xc3\xa9"s, "0 0 \xC3\xA9\n", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stream);
        kv::Setup setup;
        setup.model = r.model;
        kv::Printer p(setup);
        kv::StreamCharset utf8;
        utf8.use_utf8();
        // Has to come before the feed, since the charset applies to bytes as they are read.
        p.read_text_in(utf8);
        kvtest::feed(p, r.stream);
        p.finish();
        EXPECT_EQ(p.dump(), sheet + r.dump);
        EXPECT_EQ(p.text_from_table(), r.from_table);
    }
}

// Unknown codes are listed and never stop the preview; a sequence the stream
// ends in is listed as cut off.
TEST(EscpModel, UnknownAndCutOffSequences)
{
    kv::Printer p(escp());
    // ESC R with 63 hex names no national set. The printer code holding a lone ESC is completed by
    // the plain x after it, so x is not printed and is listed under that code. ESC K announces
    // five data bytes but gets one.
    kvtest::feed(p, "\x1bz" "a\x07[PE:1B 52 63]b[PE:1B]x\x1bK\x05\x00\x01"s);
    // Only the end of the stream shows that the bit image is incomplete, so the summary is read
    // after this call.
    p.finish();
    EXPECT_EQ(p.dump(), sheet + "0 0 a\n0 1 b\n");
    EXPECT_EQ(p.summary(),
              "kelvo-view: not shown, since the preview cannot interpret them:\n"
              "  control bytes 1B 7A (1 time)\n"
              "  control byte 07 (1 time)\n"
              "  printer code of 'E': 1B 52 63 (1 time)\n"
              "  printer code of 'E': 1B 78 (1 time)\n"
              "  cut off by the end, control bytes 1B 4B 05 00 01 (1 time)\n");
}

}  // namespace
