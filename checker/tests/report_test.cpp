// The two report forms: the line form that editors read and JSON Lines.
#include <gtest/gtest.h>

#include "checker/check.h"

namespace {

// Checks the exact text of both report forms against one hand-built diagnostic, so a changed space
// or comma fails a test. note fills a single note, with_notes hangs two of them on an error, and
// both form tests render that same value. The string and summary tests call their functions
// directly.
kc::Note note(const char* file, int line, const char* message)
{
    kc::Note n;
    n.place.file = file;
    n.place.line = line;
    n.message = message;
    return n;
}

kc::Diagnostic with_notes()
{
    kc::Diagnostic d;
    d.place.file = "doc.txt";
    d.place.line = 12;
    d.place.column = 3;
    d.level = kc::Level::Error;
    d.check = "formatter";
    d.message = "TRTBL overflow";
    // The notes run from the inner macro to the outer one; both forms must print them in this
    // order, without sorting by file or line.
    d.notes.push_back(note("defs.txt", 4, "in macro inner defined here"));
    d.notes.push_back(note("doc.txt", 2, "in macro outer defined here"));
    return d;
}

TEST(Report, TextFormHasNoteLinesWithoutColumns)
{
    EXPECT_EQ(kc::text_lines(with_notes()),
              "doc.txt:12:3: error: TRTBL overflow [formatter]\n"
              "defs.txt:4: note: in macro inner defined here\n"
              "doc.txt:2: note: in macro outer defined here\n");
}

TEST(Report, JsonFormIsOneLineWithNotes)
{
    // Unlike the text form, the expected object has no newline at its end.
    EXPECT_EQ(
        kc::json_line(with_notes()),
        "{\"file\": \"doc.txt\", \"line\": 12, \"column\": 3, \"level\": \"error\", "
        "\"check\": \"formatter\", \"message\": \"TRTBL overflow\", \"notes\": ["
        "{\"file\": \"defs.txt\", \"line\": 4, \"message\": \"in macro inner defined here\"}, "
        "{\"file\": \"doc.txt\", \"line\": 2, \"message\": \"in macro outer defined here\"}]}");
}

TEST(Report, JsonStringsEscapeQuotesBackslashesAndControlBytes)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a \"b\" c", "\"a \\\"b\\\" c\""},
        {"back\\slash", "\"back\\\\slash\""},
        {std::string("bell\x07"
                     "tab\t",
                     9),
         "\"bell\\u0007tab\\u0009\""},
        {"del\x7f", "\"del\\u007f\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kc::json_string(c.in), c.out) << c.in;
}

TEST(Report, SummaryCountsTakeTheSingularForOne)
{
    // Zero takes the plural, as in "0 warnings".
    EXPECT_EQ(kc::text_summary(1, 0), "kelvo-check: 1 error, 0 warnings\n");
    EXPECT_EQ(kc::text_summary(2, 1), "kelvo-check: 2 errors, 1 warning\n");
    EXPECT_EQ(kc::json_summary(0, 3), "{\"summary\": {\"errors\": 0, \"warnings\": 3}}");
}

}   // namespace
