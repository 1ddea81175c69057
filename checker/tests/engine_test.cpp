// The engine as a language server calls it: names with their places, editor
// buffers read instead of files, and one run after another in one process.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "checker/check.h"

namespace {

const char* doc =
    ".DM ITEM\n"
    "Item $1.\n"
    ".EM\n"
    ".DS /who/World/\n"
    ".RG n 5\n"
    ".HE //Head//\n"
    ".DI notes\n"
    "A note.\n"
    ".ED\n"
    "Hello \\who\\ and \\n\\ on page \\#\\.\n"
    ".ITEM one\n"
    ".SO part.txt\n"
    ".SO notes\n";

kc::Outcome run_doc()
{
    kc::RunOptions o;
    o.args = {"unsaved-doc.txt"};
    o.overlays["unsaved-doc.txt"] = doc;
    // Spelled unlike the ".SO part.txt" that asks for it, so each run also needs the match to
    // ignore case and a leading "./".
    o.overlays["./PART.TXT"] = "Part text.\n";
    return kc::run_check(o);
}

int open_descriptors()
{
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    // The count includes "." and ".." and the descriptor of this very listing. They are the same
    // at each call, so only a difference between two counts means anything.
    while (d != nullptr && readdir(d) != nullptr)
        n++;
    if (d != nullptr)
        closedir(d);
    return n;
}

TEST(Engine, DefinitionsCarryTheirPlacesValuesAndBodies)
{
    kc::Outcome out = run_doc();
    EXPECT_TRUE(out.diagnostics.empty());
    // Asserted rather than expected, because the indexing below would run past the end of a
    // shorter list.
    ASSERT_EQ(out.definitions.size(), 4u);
    const kc::Definition& m = out.definitions[0];
    EXPECT_EQ(m.kind, kc::DefinitionKind::Macro);
    EXPECT_EQ(m.name, "ITEM");
    EXPECT_EQ(m.place.file, "unsaved-doc.txt");
    EXPECT_EQ(m.place.line, 1);
    EXPECT_EQ(m.end.line, 3);
    EXPECT_TRUE(m.closed);
    EXPECT_EQ(m.body, std::vector<std::string>{"Item $1."});
    EXPECT_EQ(out.definitions[1].value, "World");
    EXPECT_EQ(out.definitions[1].place.line, 4);
    EXPECT_EQ(out.definitions[2].kind, kc::DefinitionKind::Register);
    EXPECT_EQ(out.definitions[2].number, 5);
    const kc::Definition& d = out.definitions[3];
    EXPECT_EQ(d.kind, kc::DefinitionKind::Diversion);
    // The document writes "notes" in small letters; the diversion is listed in capitals.
    EXPECT_EQ(d.name, "NOTES");
    EXPECT_EQ(d.place.line, 7);
    EXPECT_EQ(d.end.line, 9);
    EXPECT_EQ(d.lines, 1);
}

TEST(Engine, ReferencesHaveColumnsAndLengths)
{
    kc::Outcome out = run_doc();
    ASSERT_EQ(out.references.size(), 4u);
    const kc::Reference& s = out.references[0];
    EXPECT_EQ(s.kind, kc::ReferenceKind::String);
    EXPECT_EQ(s.name, "who");
    EXPECT_EQ(s.place.line, 10);
    // "Hello " fills columns 1 to 6, so the reference starts at 7. Its length of 5 takes in both
    // backslashes of \who\, and the next reference starts at 17.
    EXPECT_EQ(s.place.column, 7);
    EXPECT_EQ(s.length, 5);
    EXPECT_EQ(s.value, "World");
    EXPECT_EQ(out.references[1].kind, kc::ReferenceKind::Register);
    EXPECT_EQ(out.references[1].number, 5);
    EXPECT_EQ(out.references[1].place.column, 17);
    EXPECT_EQ(out.references[2].kind, kc::ReferenceKind::PageNumber);
    EXPECT_EQ(out.references[2].number, 1);
    const kc::Reference& call = out.references[3];
    EXPECT_EQ(call.kind, kc::ReferenceKind::Macro);
    EXPECT_EQ(call.name, "ITEM");
    EXPECT_EQ(call.place.line, 11);
    // The period counts: ".ITEM" is five characters, its argument left out.
    EXPECT_EQ(call.length, 5);
}

// The diagnostics of one check that a document alone gives.
std::vector<kc::Diagnostic> found(const std::string& text, const std::string& check)
{
    kc::RunOptions o;
    o.args = {"doc.txt"};
    o.overlays["doc.txt"] = text;
    std::vector<kc::Diagnostic> of_check;
    for (const kc::Diagnostic& d : kc::run_check(o).diagnostics)
        if (d.check == check)
            of_check.push_back(d);
    return of_check;
}

// A macro called from many others is noted, at each call, with the macros
// that call came through, however many calls of others stand between.
TEST(Engine, EachCallIsNotedWithTheMacrosItCameThrough)
{
    std::string doc = ".DM inner\nInner ^Qm text.\n.EM\n";
    const std::vector<std::string> outer = {"outa", "outb", "outc", "outd", "oute"};
    for (const std::string& name : outer)
        doc += ".DM " + name + "\n.inner\n.EM\n";
    for (const std::string& name : outer)
        doc += "." + name + "\n";
    doc += ".outa\n.inner\n";
    auto pairs = found(doc, "unknown-pair");
    ASSERT_EQ(pairs.size(), 7u);
    for (size_t i = 0; i < pairs.size(); ++i) {
        const std::vector<kc::Note>& notes = pairs[i].notes;
        std::string calls = i < outer.size() ? outer[i] : i == outer.size() ? "outa" : "";
        ASSERT_EQ(notes.size(), calls.empty() ? 1u : 2u) << i;
        EXPECT_EQ(notes[0].message, "in macro inner defined here");
        if (!calls.empty()) {
            EXPECT_EQ(notes[1].message, "in macro " + calls + " defined here") << i;
        }
    }
}

// The text checks pass over most lines without measuring them: a word wider
// than the line, and a gap wider than a loose line's, are told wherever on
// the line they stand, and one just within the limit never is.
TEST(Engine, WideWordsAndLooseGapsAreToldWhereverTheyStand)
{
    for (int before = 0; before <= 40; ++before) {
        for (int length : {20, 21}) {
            std::string prefix = before > 20 ? std::string(20, 'c') + " " : "";
            int rest = before > 20 ? before - 20 : before;
            prefix += rest == 0 ? "" : std::string(static_cast<size_t>(rest), 'a') + " ";
            std::string line = prefix + std::string(static_cast<size_t>(length), 'w') + " cd";
            auto words = found(".RM 20\n.IN 0\n" + line + "\n", "long-word");
            SCOPED_TRACE(line);
            ASSERT_EQ(words.size(), length > 20 ? 1u : 0u);
            if (!words.empty()) {
                EXPECT_EQ(words[0].place.column, static_cast<int>(prefix.size()) + 1);
            }
        }
    }
    for (int first = 1; first <= 16; ++first) {
        std::string text = ".RM 20\n.IN 0\n" + std::string(static_cast<size_t>(first), 'w') +
            " cd\n" + std::string(19, 'x') + " yy\n";
        auto loose = found(text, "loose-line");
        SCOPED_TRACE(first);
        ASSERT_EQ(loose.size(), 18 - first > 5 ? 1u : 0u);
        if (!loose.empty()) {
            EXPECT_NE(loose[0].message.find("gaps of " + std::to_string(18 - first) + " blanks"),
                      std::string::npos);
        }
    }
}

// Past its limit on one line, and past its limit in the run, a check's
// findings are counted in a note of the last one kept.
TEST(Engine, FindingsPastTheirLimitsAreCountedInANote)
{
    const std::string word(13, 'w');
    std::string text = ".RM 12\n.IN 0\n";
    for (int i = 0; i < 18; ++i)
        text += word + (i < 17 ? " " : "\n");
    for (int i = 0; i < 1001; ++i)
        text += word + "\n";
    auto words = found(text, "long-word");
    ASSERT_EQ(words.size(), 1000u);
    ASSERT_EQ(words[15].notes.size(), 1u);
    EXPECT_EQ(words[15].notes[0].message, "and 2 more [long-word] on this line, not shown");
    EXPECT_EQ(words[999].place.line, 987);
    ASSERT_EQ(words[999].notes.size(), 1u);
    EXPECT_EQ(words[999].notes[0].message, "and 17 more [long-word] in the run, not shown");
}

TEST(Engine, FilesAndTitlesAreTold)
{
    kc::Outcome out = run_doc();
    ASSERT_EQ(out.files.size(), 3u);
    EXPECT_EQ(out.files[0].name, "unsaved-doc.txt");
    EXPECT_FALSE(out.files[0].included);
    EXPECT_EQ(out.files[1].name, "part.txt");
    EXPECT_TRUE(out.files[1].included);
    EXPECT_TRUE(out.files[1].opened);
    EXPECT_EQ(out.files[1].place.line, 12);
    EXPECT_EQ(out.files[2].name, "notes");
    EXPECT_TRUE(out.files[2].opened);   // the diversion, from memory
    ASSERT_EQ(out.titles.size(), 1u);
    EXPECT_EQ(out.titles[0].command, "HE");
    EXPECT_EQ(out.titles[0].text, ".HE //Head//");
    EXPECT_EQ(out.titles[0].place.line, 6);
}

TEST(Engine, OverlayMatchesByPathAndCaseAndMissesOtherNames)
{
    kc::RunOptions o;
    o.args = {"sub/../Doc.txt"};
    // The overlay names a file that does not exist, so the one diagnostic expected below shows
    // that the overlay itself was found and read.
    o.overlays["doc.TXT"] = ".SO nothere.txt\n";
    kc::Outcome out = kc::run_check(o);
    ASSERT_EQ(out.diagnostics.size(), 1u);
    EXPECT_EQ(out.diagnostics[0].check, "missing-file");
    // The place keeps the path as the argument gave it, not the resolved form or the overlay's
    // spelling.
    EXPECT_EQ(out.diagnostics[0].place.file, "sub/../Doc.txt");
    // The same document again, now with the lists turned off.
    o.names = false;
    out = kc::run_check(o);
    EXPECT_TRUE(out.files.empty());
    EXPECT_TRUE(out.definitions.empty());
}

TEST(Engine, RunsAgainAndAgainWithTheSameResultAndNoDescriptorLeft)
{
    // Run once before the descriptors are counted, so that anything opened once for the whole
    // process is not taken for a leak.
    kc::Outcome first = run_doc();
    int before = open_descriptors();
    for (int i = 0; i < 200; ++i) {
        kc::Outcome again = run_doc();
        ASSERT_EQ(again.references.size(), first.references.size());
        ASSERT_EQ(again.definitions.size(), first.definitions.size());
    }
    kc::RunOptions fatal;
    fatal.args = {"f.txt"};
    // A .DM inside a definition that is still open, with no .EM at all. The outcome is not looked
    // at, only the descriptors left behind.
    fatal.overlays["f.txt"] = ".DM A\n.DM B\n.AB\n";
    for (int i = 0; i < 50; ++i)
        kc::run_check(fatal);
    EXPECT_EQ(open_descriptors(), before);
    // An ordinary run after those must still give the full result, which shows that they left no
    // state behind that changes it.
    EXPECT_EQ(run_doc().references.size(), first.references.size());
}

// Each diagnostic that a quick fix mends carries its edit, in the run's
// columns (characters in a UTF-8 file), and a reference its length.
TEST(Engine, FixesEditTheSourceWhereTheFaultStands)
{
    struct Case {
        const char* doc;
        const char* check;
        int line, column, length;   // of the fix
        const char* text;
        int covers;   // the diagnostic's length
    } cases[] = {
        {".DS /president/P/\nx \\presidnet\\, qui\n", "undefined-string", 2, 4, 9, "president",
         11},
        {".. coding: utf-8\n.DS /pr\xc3\xa9sident/P/\nLe pr\xc3\xa9sident \xc3\xa9lu, "
         "\\pr\xc3\xa9sidnet\\, qui\n",
         "undefined-string", 3, 20, 9, "pr\xc3\xa9sident", 11},
        {".DM TITRE\n$0\n.EM\n.TITER /x/\n", "mistyped-macro", 4, 2, 5, "TITRE", 5},
        {".DM TITRE\n$0\n.EM\n.titre /x/\n", "mistyped-macro", 4, 2, 5, "TITRE", 5},
        {".DM POINT\n$0\n.EM\n.PIONT a\n", "formatter", 4, 2, 5, "POINT", 0},
        {"Caf\xc3\xa9 au lait.\n", "high-byte", 1, 1, 0, ".. coding: utf-8\n", 0},
        {"Am 31.\\ Marz auf das Konto\n", "reference-name", 1, 7, 0, "\\", 20},
    };
    for (const Case& c : cases) {
        kc::RunOptions o;
        o.args = {"doc.txt"};
        o.overlays["doc.txt"] = c.doc;
        kc::Outcome out = kc::run_check(o);
        const kc::Diagnostic* found = nullptr;
        for (const kc::Diagnostic& d : out.diagnostics)
            if (d.check == c.check && !d.fixes.empty())
                found = &d;
        ASSERT_NE(found, nullptr) << c.doc;
        const kc::Fix& f = found->fixes[0];
        EXPECT_EQ(f.place.line, c.line) << c.doc;
        EXPECT_EQ(f.place.column, c.column) << c.doc;
        EXPECT_EQ(f.length, c.length) << c.doc;
        EXPECT_EQ(f.text, c.text) << c.doc;
        EXPECT_FALSE(f.title.empty());
        EXPECT_EQ(found->length, c.covers) << c.doc;
    }
}

// A fix is offered only where the fault stands as written: a mistyped call
// that a macro's body makes has no edit of the line that calls it.
TEST(Engine, NoFixForTextThatAnExpansionMade)
{
    kc::RunOptions o;
    o.args = {"doc.txt"};
    o.overlays["doc.txt"] = ".DM TITRE\n$0\n.EM\n.DM OUTER\n.TITER /x/\n.EM\n.OUTER\n";
    kc::Outcome out = kc::run_check(o);
    ASSERT_EQ(out.diagnostics.size(), 1u);
    EXPECT_EQ(out.diagnostics[0].check, "mistyped-macro");
    EXPECT_TRUE(out.diagnostics[0].fixes.empty());
}

// A call is judged by the macro of its name as the list stands at that
// line: before the macro is defined, after it, after it is defined again to
// read fewer arguments, and for a name too long for the table of calls.
TEST(Engine, CallsFollowTheMacroListAsItChanges)
{
    kc::RunOptions o;
    o.args = {"doc.txt"};
    o.overlays["doc.txt"] =
        ".XYZ a b c\n.DM XYZ\n$1\n.EM\n.XYZ a b c\n.DM XYZ\n$0\n.EM\n.XYZ a b c\n"
        ".DM LONGNAMEOFAMACRO\n$0\n.EM\n.LONGNAMEOFAMACRO a b\n.LONGNAMEOFAMACRO a\n";
    kc::Outcome out = kc::run_check(o);
    std::vector<std::pair<int, std::string>> found;
    for (const kc::Diagnostic& d : out.diagnostics)
        found.emplace_back(d.place.line, d.check + ": " + d.message);
    std::vector<std::pair<int, std::string>> expected = {
        {1, "formatter: UNKNOWN COMMAND: <.XYZ a b c>"},
        {5, "ignored-argument: macro XYZ reads $0 to $1, so \"c\" of this call is ignored"},
        {9, "ignored-argument: macro XYZ reads $0 only, so \"b\", \"c\" of this call are "
            "ignored"},
        {13, "ignored-argument: macro LONGNAMEOFAMACRO reads $0 only, so \"b\" of this call is "
             "ignored"},
    };
    EXPECT_EQ(found, expected);
}

// A title whose bytes fit the title width can still be wider than it: each
// "#" takes the page number's columns (79 bytes, 85 columns on page 1000).
TEST(Engine, TitleWidthCountsThePageNumbersColumns)
{
    const std::string footer = ".FO /" + std::string(40, 'L') + "/" + std::string(37, 'C') + "#/#/\n";
    for (const char* page : {"9", "1000"}) {
        kc::RunOptions o;
        o.args = {"doc.txt"};
        o.overlays["doc.txt"] = footer + ".BP " + page + "\nText.\n";
        kc::Outcome out = kc::run_check(o);
        bool wide = std::string(page) == "1000";
        ASSERT_EQ(out.diagnostics.size(), wide ? 1u : 0u) << page;
        if (wide) {
            EXPECT_NE(out.diagnostics[0].message.find("title of 85 columns"), std::string::npos);
        }
    }
}

// A name of one of kelvo-check's own descriptors is never opened, and the
// refusal says which descriptor it is.
TEST(Engine, OwnDescriptorsAreRefusedByWhatTheyAre)
{
    struct Case {
        const char* name;
        const char* said;
    } cases[] = {
        {"/dev/stdin", "it is standard input,"},
        {"/dev/stdout", "it is kelvo-check's standard output (descriptor 1),"},
        {"/proc/self/fd/1", "it is kelvo-check's standard output (descriptor 1),"},
        {"/dev/fd/2", "it is kelvo-check's standard error (descriptor 2),"},
        {"/proc/thread-self/fd/0", "it is standard input,"},
        {"/proc/thread-self/status", "it is a file of kelvo-check's own process"},
    };
    for (const Case& c : cases) {
        kc::RunOptions o;
        o.args = {"doc.txt"};
        o.overlays["doc.txt"] = std::string(".SO ") + c.name + "\nText.\n";
        kc::Outcome out = kc::run_check(o);
        ASSERT_EQ(out.diagnostics.size(), 1u) << c.name;
        EXPECT_NE(out.diagnostics[0].message.find(c.said), std::string::npos)
            << out.diagnostics[0].message;
    }
    int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 3);
    kc::RunOptions o;
    o.args = {"doc.txt"};
    o.overlays["doc.txt"] = ".SO /dev/fd/" + std::to_string(fd) + "\nText.\n";
    kc::Outcome out = kc::run_check(o);
    close(fd);
    ASSERT_EQ(out.diagnostics.size(), 1u);
    EXPECT_NE(out.diagnostics[0].message.find("it is descriptor " + std::to_string(fd) +
                                              " of kelvo-check's own process"),
              std::string::npos)
        << out.diagnostics[0].message;
}

}   // namespace

// Macros that call each other many times resolve the same names at the same
// places again and again: each is told once, so that what a language server
// keeps of a run stays the size of the document, not of its expansion.
TEST(Engine, AReferenceMadeAgainAtItsPlaceIsToldOnce)
{
    std::string text = ".DM A\nText.\n.EM\n";
    const char* names = "BCDE";
    for (int i = 0; i < 4; ++i) {
        text += std::string(".DM ") + names[i] + "\n";
        for (int k = 0; k < 8; ++k)
            text += std::string(".") + (i == 0 ? 'A' : names[i - 1]) + "\n";
        text += ".EM\n";
    }
    for (int k = 0; k < 20; ++k)
        text += ".E\n";
    kc::RunOptions o;
    o.args = {"expanding.txt"};
    o.overlays["expanding.txt"] = text;
    kc::Outcome out = kc::run_check(o);
    // The 20 calls of E, and at each of them the calls of D, C, B and A.
    EXPECT_EQ(out.references.size(), 20u * 5u);
}
