// The preview driven by the real formatter: what the printer model receives
// from a run, and kelvo-view used from the command line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "viewer/hooks.h"
#include "viewer/model.h"
#include "viewer/tests/cli.h"

namespace {

using kvtest::Folder;
using kvtest::read_file;

// One formatter run in the folder over the source text, into a model.
struct FormatterOutput {
    kv::Printer printer;
    int status = -1;
    // The whole run happens in the constructor, so a test can read printer and status as soon as
    // the object exists. The first argument stands in the program's place, as in argv, and the
    // options go before the source file.
    FormatterOutput(const Folder& f, const std::string& source,
                    std::vector<std::string> options = {})
    {
        f.write("doc.txt", source);
        std::vector<std::string> args{"kelvo-view"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(f.file("doc.txt"));
        status = kv::run_formatter(printer, args).status;
    }
};

// The lines of the dump that stand on the given line of the first sheet,
// the fractions around it included.
std::string dump_near(const kv::Printer& p, int line)
{
    std::istringstream in(p.dump());
    // The first sheet's own heading is read and dropped here, so the next row that begins with
    // "sheet" is the second sheet's and ends the search.
    std::string out, row;
    std::getline(in, row);
    while (std::getline(in, row)) {
        if (row.compare(0, 5, "sheet") == 0) break;
        // atoi stops at the first character that is no digit, so "3+1/2 10 2" gives 3 and "4 12 H"
        // gives 4.
        int at = std::atoi(row.c_str());
        // Only a plus before the first space marks a fraction; a printed "+" comes later in its
        // row. Without a plus, find gives npos, which is larger than any position, so the test is
        // false.
        bool fraction = row.find('+') < row.find(' ');
        if (at == line || (at == line - 1 && fraction)) out += row + "\n";
    }
    return out;
}

// The expectations of EffectsOfOneLine depend on this set-up. The .OU, .PC E and .TR L codes are
// the three its summary must list, the .TR e bytes make the struck-over é, and .IN 0 starts the
// text at column 0, not at the column 10 that the tests without it expect.
const char* printer_setup =
    ".OU H 1B 40 .\n"
    ".FR 2 H 1B 33 12 .\n"
    ".WH H 1B 32 .\n"
    ".PC E H 1B 45 .\n"
    ".TR e H 65 08 27 .\n"
    ".TR L H 1B 52 03 23 1B 52 00 .\n"
    ".IN 0\n"
    ".NF\n";

// Every effect of one line, as the formatter's sweeps, rows, passes and
// fractional feeds put them on the paper.
TEST(FormatterRun, EffectsOfOneLine)
{
    Folder f;
    FormatterOutput run(
        f, std::string(printer_setup) + "^Bab^b ^Ucd^u ^Xef^x x^+2^- H^-2^+O caf~e ~L1 ^Eo^H/^e\n");
    EXPECT_EQ(run.status, 0);
    // Columns count every place in the source line, though blanks have no row of their own: "ab"
    // is at 0 and 1, the space at 2, "cd" at 3 and 4. The raised 2 takes column 10 and the lowered
    // one column 13. The ~L takes column 21 but prints nothing, so the 1 after it stands at 22.
    // Bold is seen as three strikes on one place.
    EXPECT_EQ(dump_near(run.printer, 4),
              "3+1/2 10 2\n"
              "4 0 a*3 bold\n"
              "4 1 b*3 bold\n"
              "4 3 c underline\n"
              "4 4 d underline\n"
              "4 6 e strike\n"
              "4 7 f strike\n"
              "4 9 x\n"
              "4 12 H\n"
              "4 14 O\n"
              "4 16 c\n"
              "4 17 a\n"
              "4 18 f\n"
              "4 19 \xC3\xA9\n"     // e struck over with an apostrophe: é
              
              "4 22 1\n"
              "4 24 \xC3\xB8\n"     // o struck over with a slash: ø
              
              "4+1/2 13 2\n");
    // The .FR and .WH codes must be missing from this list, since the model acts on them, and so
    // must the .TR e bytes, which are an ordinary overstrike.
    EXPECT_EQ(run.printer.summary(),
              "kelvo-view: not shown, since the preview cannot interpret them:\n"
              "  output code: 1B 40 (1 time)\n"
              "  printer code of 'E': 1B 45 (6 times)\n"
              "  translation of 'L': 1B 52 03 23 1B 52 00 (1 time)\n");
}

std::string three_pages()
{
    return ".PL 12\n.M1 1\n.M2 0\n.M3 0\n.M4 1\n.OH /odd #//\n.EH /even #//\n.FO //- # -/\n"
           "one\n.BP\ntwo\n.BP\nthree\n";
}

// Writes each sheet as page/lines, with the length turned from the model's units into lines. A
// space follows every sheet, the last included, so the expected strings end in one too.
std::string sheets_of(const kv::Printer& p)
{
    std::string out;
    for (const kv::Sheet& s : p.sheets())
        out += std::to_string(s.page) + "/" + std::to_string(s.length / kv::UNITS_PER_LINE) + " ";
    return out;
}

// The page number must be the document's, not the sheet's place in the run: -O2 gives one sheet,
// numbered 2. The form feed case expects the same sheets as the first case, so a feed must neither
// add an empty sheet nor split one.
TEST(FormatterRun, PagesRangesAndFormFeeds)
{
    struct Case {
        const char* name;
        std::string source;
        std::vector<std::string> options;
        const char* sheets;
    } cases[] = {
        {"every page a sheet", three_pages(), {}, "1/12 2/12 3/12 "},
        {"a single page", three_pages(), {"-O2"}, "2/12 "},
        {"a range of pages", three_pages(), {"-O2-3"}, "2/12 3/12 "},
        {"form feeds end the sheets", ".FF 1\n" + three_pages(), {}, "1/12 2/12 3/12 "},
        {"page length of each sheet", ".PL 20\none\n.BP\n.PL 30\ntwo\n", {}, "1/20 2/30 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder f;
        FormatterOutput run(f, c.source, c.options);
        EXPECT_EQ(sheets_of(run.printer), c.sheets);
    }
}

// A switch sent while a page outside the range is laid out never reaches
// the printer: with no .WH code the formatter cannot switch back, but the
// printer, still in whole line feeds, puts page 2 where it belongs.
TEST(FormatterRun, SwitchesOfSuppressedPagesDoNothing)
{
    Folder f;
    FormatterOutput run(f, ".FR 2 H 1B 33 12 .\none^+1^-\n.BP\ntwo\n", {"-O2"});
    // The sheet is the first printed, but its page is 2. Comparing the full dump also proves that
    // nothing of page 1 was printed.
    EXPECT_EQ(run.printer.dump(), "sheet 1 page 2 lines 66\n4 10 t\n4 11 w\n4 12 o\n");
}

TEST(FormatterRun, TitlesStandWhereTheLayoutPutsThem)
{
    Folder f;
    FormatterOutput run(f, three_pages(), {"-O2"});
    std::string dump = run.printer.dump();
    // The even header on line 0, the text on line 1 at the indent, and the
    // footer centred on line 11 of the sheet.
    EXPECT_EQ(dump,
              "sheet 1 page 2 lines 12\n"
              "0 0 e\n0 1 v\n0 2 e\n0 3 n\n0 5 2\n"
              "1 10 t\n1 11 w\n1 12 o\n"
              "11 37 -\n11 39 2\n11 41 -\n");
}

// kelvo-view itself (or kelvo), run as a user runs it, with the
// environment settings given.
struct Cli {
    // The exit code, or -1 when the shell did not exit normally.
    int status;
    std::string out, err;
};

// Runs the program through the shell inside the test's folder. Each call overwrites stdout.txt and
// stderr.txt there, and both are read back before it returns, so one folder can serve several
// runs.
Cli run_program(const char* program, const Folder& f, const std::string& args,
                const std::string& env)
{
    // The settings stand directly before the program, so the shell applies them to that one
    // command. The args are not quoted here: the shell splits them, and a case with a special
    // character must bring its own quotes. Output goes to a file, so the program does not see a
    // terminal, and its input is empty.
    std::string command = "cd '" + f.path() + "' && " + env + " '" + program + "' " + args +
                          " >stdout.txt 2>stderr.txt </dev/null";
    int rc = std::system(command.c_str());
    Cli r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, read_file(f.file("stdout.txt")),
          read_file(f.file("stderr.txt"))};
    return r;
}

Cli kelvo_view(const Folder& f, const std::string& args, const std::string& env = "")
{
    return run_program(KELVO_VIEW_BINARY, f, args, env);
}

// The shell's "command -v" ends with 0 when it finds the name, so tests that need an outside
// program can skip themselves where it is not installed.
bool have_tool(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Every refusal has the same shape: status 2, the reason and the usage on standard error, and
// nothing on standard output, where a caller might take it for pages.
TEST(KelvoView, RefusesWhatItCannotDo)
{
    Folder f;
    f.write("a.txt", "text\n");
    // The args are shell text, which is why &out.lst is in quotes: a bare & would put the command
    // in the background.
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {
        {"a.txt '&out.lst'", "is a destination mark"},
        {"a.txt +", "is a destination mark"},
        {"--to pdf a.txt", "--to pdf needs --out FILE"},
        {"--to png --out - a.txt", "png pages cannot go to standard output"},
        {"--to gif a.txt", "unknown output form \"gif\""},
        {"--dpi 5000 --to png --out a.png a.txt", "--dpi needs a number from 20 to 600"},
        {"--colour a.txt", "unknown option \"--colour\""},
        {"--printer laser a.txt", "unknown printer \"laser\""},
        {"--paper b5 a.txt", "unknown paper \"b5\""},
        {"--carriage 10 a.txt", "--carriage is 8 or 13.6"},
        {"", "no file or option to format"},
        {"-- --help", "\"--help\" is among the formatter's arguments"},
        {"a.txt --version", "\"--version\" is among the formatter's arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Cli r = kelvo_view(f, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage: kelvo-view"), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
    // Checked after all the cases, so no refused command may have created the file that the
    // destination mark names.
    EXPECT_FALSE(exists(f.file("out.lst")));
}

// A wrong setting of the formatter is told in kelvo-view's name, before
// the run; kelvo-view takes and refuses the values that kelvo does, and
// says why in kelvo's words.
TEST(KelvoView, SettingsAreCheckedInItsOwnName)
{
    Folder f;
    f.write("a.txt", "text\n");
    Cli r = kelvo_view(f, "a.txt", "KELVO_PUSHBACK=12");
    EXPECT_EQ(r.status, 2);
    // The whole of standard error is compared, so the formatter's sign-on, which a real run writes
    // there, must not have appeared.
    EXPECT_EQ(r.err, "kelvo-view: KELVO_PUSHBACK must be a number from 255 to 32767, not <12>\n");
    EXPECT_EQ(r.out, "");
    // These values sit on both sides of the limits or are badly formed. What kelvo does with each
    // is the expected result, so the limits are not repeated here. The last entry sets both
    // variables, so the two programs must also agree on which one to report.
    const char* settings[] = {"KELVO_POOL=65023", "KELVO_POOL=2000", "KELVO_PUSHBACK=32767",
                              "KELVO_POOL=65024", "KELVO_POOL=1999", "KELVO_POOL=",
                              "KELVO_PUSHBACK=2k", "KELVO_PUSHBACK=+300",
                              "KELVO_PUSHBACK=99999999999999999999",
                              "KELVO_POOL=1 KELVO_PUSHBACK=1"};
    for (const char* env : settings) {
        SCOPED_TRACE(env);
        Cli formatter = run_program(KELVO_BINARY, f, "a.txt", env);
        Cli view = kelvo_view(f, "--to text a.txt", env);
        EXPECT_EQ(view.status, formatter.status);
        const std::string own = "kelvo: ";
        // A refusal must match after the name is exchanged: "kelvo: X" becomes "kelvo-view: X".
        // Any other outcome has to be a run that ended with 0, so a failure of kelvo for another
        // reason is not passed over.
        if (formatter.status == 2 && formatter.err.compare(0, own.size(), own) == 0)
            EXPECT_EQ(view.err, "kelvo-view: " + formatter.err.substr(own.size()));
        else
            EXPECT_EQ(formatter.status, 0) << formatter.err;
    }
}

// --help and --version answer before anything else is looked at.
TEST(KelvoView, HelpAndVersion)
{
    Folder f;
    // An unknown form is refused with status 2 elsewhere and nothing.txt does not exist, so status
    // 0 here shows that --help is answered before either is examined.
    Cli help = kelvo_view(f, "--to gif --help nothing.txt");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.compare(0, 18, "usage: kelvo-view "), 0) << help.out;
    EXPECT_NE(help.out.find("--printer"), std::string::npos);
    EXPECT_EQ(help.err, "");
    Cli version = kelvo_view(f, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "kelvo-view 1.0\n");
    EXPECT_EQ(version.err, "");
}

// With no --to and standard output a terminal, the pages go through $PAGER.
TEST(KelvoView, PagerOnATerminal)
{
    if (!have_tool("script")) GTEST_SKIP() << "script (bsdutils) is not installed";
    Folder f;
    f.write("a.txt", "text\n");
    // script gives the program a pseudo-terminal, and its -e option hands back the program's exit
    // status. The sed pager marks each line that passes through it. KELVO_VIEW_BINARY must be a
    // string literal, since it is joined to its neighbours at compile time.
    std::string command = "cd '" + f.path() + "' && PAGER='sed s/^/PAGED:/' script -qec \"'"
                          KELVO_VIEW_BINARY "' a.txt\" /dev/null </dev/null >tty.txt 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::string tty = read_file(f.file("tty.txt"));
    EXPECT_NE(tty.find("PAGED:\x1b[7m---- page 1"), std::string::npos) << tty;
    EXPECT_NE(tty.find("PAGED:          text"), std::string::npos) << tty;
}

TEST(KelvoView, TerminalAndHtml)
{
    Folder f;
    // The word "bold" is only text; ^U underlines it, hence the terminal code 4 and the class "u"
    // below.
    f.write("a.txt", "^Ubold^u text\n");
    Cli term = kelvo_view(f, "a.txt");
    EXPECT_EQ(term.status, 0);
    EXPECT_NE(term.out.find("---- page 1 ---"), std::string::npos) << term.out;
    EXPECT_NE(term.out.find("\x1b[4mbold\x1b[0m text\n"), std::string::npos) << term.out;
    EXPECT_NE(term.err.find("KELVO batch text formatter"), std::string::npos);
    EXPECT_NE(term.err.find("kelvo-view: 1 page\n"), std::string::npos) << term.err;

    Cli html = kelvo_view(f, "--to html --out a.html a.txt");
    EXPECT_EQ(html.status, 0);
    EXPECT_EQ(html.out, "");
    std::string page = read_file(f.file("a.html"));
    EXPECT_NE(page.find("<span class=\"u\" style=\"left:90.0pt;top:48pt\">bold</span>"),
              std::string::npos) << page;
    EXPECT_NE(html.err.find("kelvo-view: 1 page to a.html\n"), std::string::npos) << html.err;
}

TEST(KelvoView, PngFilesPerPage)
{
    Folder f;
    // Six lines to the page, at six lines to the inch, make a sheet 72 points high.
    f.write("a.txt", ".M1 0\n.M2 0\n.M3 0\n.M4 0\n.PL 6\none\n.BP\ntwo\n");
    Cli r = kelvo_view(f, "--to png --dpi 72 --out p.png a.txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("kelvo-view: 2 pages to p-1.png ... p-2.png\n"), std::string::npos)
        << r.err;
    std::string png = read_file(f.file("p-2.png"));
    // A PNG has an 8-byte signature, then the first chunk's length and type, so the width is at
    // byte 16 and the height at 20, both with the high byte first. The test has to stop here on a
    // short file, as be32 would read past its end.
    ASSERT_GT(png.size(), 24u);
    // Width and height from the header: 612 by 72 points at 72 dots per inch.
    auto be32 = [&](size_t at) {
        // The casts keep a byte above 127 from becoming negative and filling the upper bits. For
        // 612 the last two bytes are 2 and 100, and 2 * 256 + 100 = 612.
        return (unsigned char)png[at] << 24 | (unsigned char)png[at + 1] << 16 |
               (unsigned char)png[at + 2] << 8 | (unsigned char)png[at + 3];
    };
    EXPECT_EQ(be32(16), 612u);
    EXPECT_EQ(be32(20), 72u);
}

// With a page range, the pictures are named by the pages they print.
TEST(KelvoView, PngFilesOfARangeAreNamedByTheirPages)
{
    Folder f;
    f.write("a.txt", ".M1 0\n.M2 0\n.M3 0\n.M4 0\n.PL 6\none\n.BP\ntwo\n.BP\nthree\n");
    Cli r = kelvo_view(f, "--to png --dpi 20 --out p.png -O2-3 a.txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("kelvo-view: 2 pages to p-2.png ... p-3.png\n"), std::string::npos)
        << r.err;
    EXPECT_TRUE(exists(f.file("p-2.png")) && exists(f.file("p-3.png")));
    EXPECT_FALSE(exists(f.file("p-1.png")));
    // A %d in the name is replaced by the page number, so page 3 alone is written to q3.png.
    EXPECT_EQ(kelvo_view(f, "--to png --dpi 20 --out q%d.png -O3 a.txt").status, 0);
    EXPECT_TRUE(exists(f.file("q3.png")));
}

// The bundled examples, previewed as a PDF and read back.
TEST(KelvoView, BundledExamplesAsPdf)
{
    if (!have_tool("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    Folder f;
    // The * is left outside the quotes so that the shell expands it, while the folders on both
    // sides stay quoted.
    ASSERT_EQ(std::system(("cp '" KELVO_SOURCE_DIR "'/examples/*.txt '" + f.path() + "'").c_str()),
              0);
    Cli all = kelvo_view(f, "--to pdf --out fancy.pdf fancy.txt");
    EXPECT_EQ(all.status, 0) << all.err;
    ASSERT_EQ(
        std::system(("cd '" + f.path() + "' && pdftotext -layout fancy.pdf fancy.out").c_str()), 0);
    std::string text = read_file(f.file("fancy.out"));
    EXPECT_NE(text.find("Underlining"), std::string::npos) << text;
    EXPECT_NE(text.find("E = mc"), std::string::npos) << text;
    // Underlining must not come back from the PDF as a row of underscore characters.
    EXPECT_EQ(text.find("____"), std::string::npos);

    Cli one = kelvo_view(f, "--to pdf --out one.pdf -O2 report.txt");
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_NE(one.err.find("kelvo-view: 1 page to one.pdf\n"), std::string::npos) << one.err;
}

// The done test of the printer's own language: fancy.txt with its set-up
// file, through the escp model, as PDF and as text.
TEST(KelvoView, FancyThroughTheEscpModel)
{
    if (!have_tool("pdftotext") || !have_tool("pdffonts"))
        GTEST_SKIP() << "pdftotext and pdffonts (poppler-utils) are not installed";
    Folder f;
    ASSERT_EQ(std::system(("cp '" KELVO_SOURCE_DIR "'/examples/*.txt '" + f.path() + "'").c_str()),
              0);
    Cli pdf = kelvo_view(f, "--printer escp --to pdf --out fancy.pdf fancy.txt");
    EXPECT_EQ(pdf.status, 0) << pdf.err;
    // The summary of uninterpreted codes begins with "not shown", so its absence means that the
    // escp model understood every code sent.
    EXPECT_EQ(pdf.err.find("not shown"), std::string::npos) << pdf.err;
    ASSERT_EQ(std::system(("cd '" + f.path() + "' && pdftotext fancy.pdf fancy.out && "
                           "pdffonts fancy.pdf >fonts.out").c_str()), 0);
    std::string text = read_file(f.file("fancy.out")), fonts = read_file(f.file("fonts.out"));
    // Some words are split because a hex escape takes in every hex digit that follows: "\xA7ade"
    // would be read as one oversized number. "M\xC3\xA4rchen" can stay whole, as r is no hex
    // digit.
    for (const char* word : {"caf\xC3\xA9",
                             "pi\xC3\xB1"
                             "ata",
                             "fa\xC3\xA7"
                             "ade",
                             "M\xC3\xA4rchen",
                             "\xC2\xA3"
                             "3",
                             "emphasised", "italic", "wide", "condensed print"}) {
        EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
    }
    EXPECT_NE(fonts.find("Bold"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("Oblique"), std::string::npos) << fonts;

    Cli plain = kelvo_view(f, "--printer escp --to text fancy.txt");
    EXPECT_EQ(plain.status, 0);
    EXPECT_NE(plain.out.find("caf\xC3\xA9  on  the"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find("costs \xC2\xA3" "3 a ream."), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find("E = mc2"), std::string::npos) << plain.out;
    // The text form must carry no escape sequences, unlike the terminal form tested next.
    EXPECT_EQ(plain.out.find('\x1b'), std::string::npos);
    Cli term = kelvo_view(f, "--printer escp --to terminal fancy.txt");
    EXPECT_NE(term.out.find("\x1b[3mitalic\x1b[0m"), std::string::npos) << term.out;
    EXPECT_NE(term.out.find("caf\xC3\xA9  on  the"), std::string::npos);

    // The generic model lists the codes it cannot read; --overprint keeps the
    // accent as a second character.
    Cli generic = kelvo_view(f, "--overprint --to text fancy.txt");
    EXPECT_NE(generic.err.find("printer code of 'I': 1B 34"), std::string::npos) << generic.err;
    // Here the accent is the combining acute, U+0301, after a plain e, where the escp run gave the
    // single character é.
    EXPECT_NE(generic.out.find("cafe\xCC\x81"), std::string::npos) << generic.out;
}

bool starts_with(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

TEST(KelvoView, PdfToStandardOutputAndPaper)
{
    if (!have_tool("pdfinfo")) GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    Folder f;
    f.write("a.txt", "text\n");
    Cli out = kelvo_view(f, "--to pdf --out - a.txt");
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_TRUE(starts_with(out.out, "%PDF-"));
    EXPECT_NE(out.err.find("kelvo-view: 1 page\n"), std::string::npos) << out.err;
    struct Case {
        const char* options;
        const char* pages;
        const char* size;
    } cases[] = {
        {"", "-O1", "612 x 792 pts (letter)"},
        {"--paper a4", "-O1", "595.28 x 841.89 pts (A4)"},
        {"--paper legal", "-O1", "612 x 1008 pts"},
        {"--carriage 13.6", "-O1", "1071 x 792 pts"},
        {"--paper a4", "-O2", "595.28 x 841.89 pts (A4)"},   // 80 columns fit on A4
        {"--paper a4", "-O3", "756 x 841.89 pts"},           // 100 columns widen the sheet
        {"--paper letter", "-O3", "756 x 792 pts"},
        {"", "-O3", "756 x 792 pts"},
    };
    // Page 1 is short, page 2 has 80 columns and page 3 has 100. At 7.2 points a column these make
    // 576 points, which fit on A4's 595.28, and 720, which do not; with 36 points of margins page
    // 3 needs 756.
    f.write("a.txt", ".NF\n.IN 0\n.RM 100\ntext\n.BP\n" + std::string(80, 'x') + "\n.BP\n" +
                         std::string(100, 'w') + "\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options) + " " + c.pages);
        Cli r = kelvo_view(f,
                           std::string(c.options) + " --to pdf --out a.pdf " + c.pages + " a.txt");
        EXPECT_EQ(r.status, 0) << r.err;
        std::system(("cd '" + f.path() + "' && pdfinfo a.pdf >info.txt").c_str());
        // The redirection empties info.txt before pdfinfo starts, so if the tool fails, the search
        // below finds nothing and the test stops, rather than reading the previous case's size.
        std::string info = read_file(f.file("info.txt"));
        size_t at = info.find("Page size:");
        ASSERT_NE(at, std::string::npos) << info;
        // Ten is the length of "Page size:"; the padding after it is skipped, and the value runs
        // to the end of the line.
        at = info.find_first_not_of(' ', at + 10);
        EXPECT_EQ(info.substr(at, info.find('\n', at) - at), c.size);
        // The warning belongs to a named paper that was too narrow. With no option the sheet still
        // grows to 756 points, but nothing is said.
        bool widened = std::string(c.pages) == "-O3" && *c.options;   // a paper was named
        EXPECT_EQ(r.err.find("kelvo-view: the print of page 3 is wider than ") != std::string::npos,
                  widened) << r.err;
    }
}

}  // namespace
