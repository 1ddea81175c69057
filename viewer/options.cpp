// kelvo-view's options, its usage, and the checks made before the formatter runs.
#include "viewer/options.h"

#include <cstdio>
#include <cstdlib>

#include "common/options.h"
#include "base/version.h"
#include "driver/driver.h"
#include "driver/sizes.h"

namespace kv {

namespace {

// The usage: its synopsis and options, with the names of the tables
// (forms.cpp) and the lines of the forms where the markers stand; the
// words on the printers and papers are held to their tables by a test.
const char* const USAGE =
    "usage: kelvo-view [--to @FORMS] [--out FILE] [--dpi N]\n"
    "                  [--printer @PRINTERS] [--overprint] [--paper @PAPERS]\n"
    "                  [--carriage 8|13.6] [--encoding NAME] [--charset NAME] [--watch]\n"
    "                  [--quiet] [--safe | --unsafe] [--] [file | -option] ...\n"
    "       kelvo-view --help | --version\n"
    "Formats the files as kelvo does, with the same files and options, and shows\n"
    "the pages that the printer would print instead of sending them anywhere.\n"
    "  --to FORM       the form of the preview:\n"
    "@FORM-LINES"
    "                  With no --to and standard output a terminal, the pages go\n"
    "                  through the pager ($PAGER, else less -R).\n"
    "  --out FILE      where to write; \"-\" is standard output, where terminal,\n"
    "                  text and html go without --out. pdf and png need --out;\n"
    "                  --out - writes the PDF to standard output. A file is\n"
    "                  written beside its name and takes it when the preview is\n"
    "                  complete; a file that the run reads is refused. png writes\n"
    "                  a file per page: --out page.png gives page.png for one\n"
    "                  page and page-1.png, page-2.png ... for more, numbered by\n"
    "                  the page each prints when a page range (-O) is given; a\n"
    "                  \"%d\" in FILE stands for that number\n"
    "  --dpi N         resolution of png pages, 20 to 600 (default 100)\n"
    "  --printer MODEL generic (the default: plain characters, backspace, the line\n"
    "                  and form feeds) or escp (the escape codes of the common\n"
    "                  dot-matrix printers: pitches, faces, character sets,\n"
    "                  spacing, tabs, bit images)\n"
    "  --overprint     draw an accent struck over a letter as the two characters,\n"
    "                  not as the accented letter\n"
    "  --paper SIZE    letter, a4, legal, or auto (the default: as long as the\n"
    "                  page); print wider than the paper widens its sheet\n"
    "  --carriage IN   width of the carriage in inches, 8 (the default) or 13.6\n"
    "  --encoding NAME read the sources as kelvo --encoding=NAME does\n"
    "  --charset NAME  kelvo's --charset=NAME: characters beyond ASCII are sent,\n"
    "                  and read back, in NAME (utf-8, the default, or a code page)\n"
    "  --quiet         kelvo --quiet: no sign-on, progress lines or [O.K.], and\n"
    "                  no count of the pages at the end\n"
    "  --safe, --unsafe kelvo --safe (a .SO reads only regular files in the\n"
    "                  folders of the run, nothing typed is asked) or --unsafe\n"
    "  --watch         preview again whenever a file that the run read changes,\n"
    "                  until Ctrl-C; a run that fails keeps the last good preview\n"
    "  --help          this text;  --version  the program's name and version\n"
    "  --              ends the options of kelvo-view\n"
    "The destination marks of kelvo (+, ) and &name) are not taken, and the\n"
    "document's diversions are kept in memory: the preview writes no file but\n"
    "its own.\n";

// The options whose value may stand as a separate argument. answer_help_or_version steps over that
// value, so in "--out --help" the second word is a file name and prints no help. An option given a
// value in parse_option belongs here too, or its value would be read as an option there.
const char* const VALUED[] = {"--to", "--out", "--dpi", "--printer", "--paper", "--carriage",
                              "--encoding", "--charset"};

// Status 2 marks a wrong command line. Since it never returns, callers use a looked-up row right
// after their null check, and parse_carriage needs no return after its last line. It is also
// handed to the common option readers as their way to report an error.
[[noreturn]] void fail_usage(const std::string& why)
{
    std::fprintf(stderr, "kelvo-view: %s\n%s", why.c_str(), usage_text().c_str());
    std::exit(2);
}

// Only the model is set, so the carriage and the overprint choice in the same Setup survive,
// whichever order the options come in.
void parse_printer(const std::string& name, Setup* setup)
{
    const PrinterInfo* printer = find_printer(name);
    if (!printer)
        fail_usage("unknown printer \"" + name + "\" (" + names_of(printers(), ", ", " or ") + ")");
    setup->model = printer->model;
}

// Sets the kind alone; the carriage width, also kept in Paper, comes from --carriage and is left
// as it is.
void parse_paper(const std::string& name, Paper* paper)
{
    const PaperInfo* row = find_paper(name);
    if (!row)
        fail_usage("unknown paper \"" + name + "\" (" + names_of(papers(), ", ", " or ") + ")");
    paper->kind = row->kind;
}

// The text is compared as it stands, so "8.0" is refused although it is the same number.
int parse_carriage(const std::string& text)
{
    if (text == "8") return 8 * H_UNITS_PER_INCH;
    // 13.6 is taken as 136 tenths to stay in whole numbers; multiplying before dividing loses no
    // more than the final remainder.
    if (text == "13.6") return 136 * H_UNITS_PER_INCH / 10;
    fail_usage("--carriage is 8 or 13.6 (inches), not \"" + text + "\"");
}

double parse_dpi(const std::string& text)
{
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // An empty text needs its own test because strtod then leaves end at the terminating zero, as
    // after a good number. "100x" fails because end stops at the x. The range is written as a
    // negated "inside" test so that NaN, for which each comparison is false, is refused as well.
    if (text.empty() || *end != '\0' || !(v >= 20 && v <= 600))
        fail_usage("--dpi needs a number from 20 to 600, not \"" + text + "\"");
    return v;
}

// --help and --version among the options of kelvo-view answer before
// anything else is looked at.
void answer_help_or_version(int argc, char** argv)
{
    // This pass runs ahead of the real parsing and judges no values, so "--dpi 5 --help" prints
    // the help with status 0 instead of refusing the 5. It ends at the first argument without a
    // leading "--", where the formatter's arguments begin.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--" || arg.compare(0, 2, "--") != 0) return;
        for (const char* valued : VALUED) {
            // Only the form with a separate value matches here; "--to=pdf" carries its value
            // within itself and nothing is skipped.
            if (arg == valued) ++i;
        }
        if (arg == "--help") {
            std::fputs(usage_text().c_str(), stdout);
            std::exit(0);
        }
        if (arg == "--version") {
            std::puts("kelvo-view " KELVO_VERSION);
            std::exit(0);
        }
    }
}

// An option of kelvo-view with its value, as "--to pdf" or "--to=pdf".
bool take_value(const std::string& arg, const char* name, int argc, char** argv, int* i,
                std::string* value)
{
    return common::take_value(arg, name, argc, argv, i, value, fail_usage);
}

// form_given keeps an explicit "--to terminal" apart from the same form by default: the preview
// goes through the pager only when no form was asked for.
void parse_form(Options& o, const std::string& name)
{
    const FormInfo* form = find_form(name);
    if (!form) fail_usage("unknown output form \"" + name + "\" (" + names_of(forms(), ", ") + ")");
    o.form = form->form;
    o.form_given = true;
}

// One option of kelvo-view at argv[*i]; false when it is none.
bool parse_option(Options& o, const std::string& arg, int argc, char** argv, int* i)
{
    std::string value;
    if (take_value(arg, "--to", argc, argv, i, &value)) {
        parse_form(o, value);
    } else if (take_value(arg, "--out", argc, argv, i, &value)) {
        // An empty name is refused because an empty out means that --out was not given, which
        // to_stdout() takes as standard output.
        if (value.empty()) fail_usage("--out needs a file name");
        o.out = value;
    } else if (take_value(arg, "--dpi", argc, argv, i, &value)) {
        o.dpi = parse_dpi(value);
    } else if (take_value(arg, "--printer", argc, argv, i, &value)) {
        parse_printer(value, &o.setup);
    } else if (take_value(arg, "--paper", argc, argv, i, &value)) {
        parse_paper(value, &o.paper);
    } else if (take_value(arg, "--carriage", argc, argv, i, &value)) {
        // The width is needed twice: the printer model gets it through the setup, the renderer
        // through the paper. Both must hold the same value.
        o.setup.carriage = o.paper.carriage = parse_carriage(value);
    } else if (common::take_coding(arg, argc, argv, i, &o.passed_on, fail_usage)) {
        // --encoding and --charset go to the formatter's run
    } else if (arg == "--overprint") {
        o.setup.compose = false;
    } else if (arg == "--watch") {
        o.watch = true;
    } else if (arg == "--quiet") {
        o.quiet = true;
        // The flag silences kelvo-view's own page count, and the copy in passed_on silences the
        // formatter's run.
        o.passed_on.push_back(arg);
    } else if (arg == "--safe" || arg == "--unsafe") {
        o.passed_on.push_back(arg);
    } else {
        // Nothing has been consumed at this point; parse_options turns the false into the "unknown
        // option" message.
        return false;
    }
    return true;
}

// The formatter takes files and -letter options; a long option or a
// destination mark among them is refused here, in kelvo-view's words.
void check_formatter_args(Options& o)
{
    for (const std::string& a : o.args) {
        // The test for an empty argument comes first because a[0] is looked at next.
        if (!a.empty() && is_destination_mark(a[0]))
            fail_usage("\"" + a + "\" is a destination mark; kelvo-view sends the pages to "
                       "no destination (use --out FILE)");
        // This also catches long options placed after a "--", which ends kelvo-view's options but
        // does not let others through to the formatter.
        if (a.compare(0, 2, "--") == 0)
            fail_usage("\"" + a + "\" is among the formatter's arguments, which are files "
                       "and -letter options (kelvo-view's own options come before them)");
        // Any argument starting with -O or -o counts, with or without a range attached. The flag
        // lets Destination::names number PNG files by printed page: sheets with pages 5 and 6 get
        // the numbers 5 and 6, but two sheets both with page 5 fall back to 1 and 2.
        if (a.size() >= 2 && a[0] == '-' && (a[1] == 'O' || a[1] == 'o')) o.page_range = true;
    }
    if (o.args.empty()) fail_usage("no file or option to format");
    const FormInfo& form = form_info(o.form);
    // "--out -" passes this test, as the name is not empty; the next one refuses it for forms that
    // write a file per sheet.
    if (form.needs_file && o.out.empty())
        fail_usage(std::string("--to ") + form.name + " needs --out FILE" +
                   (form.file_per_sheet ? "" : " (--out - for standard output)"));
    if (form.file_per_sheet && o.out == "-")
        fail_usage(std::string(form.name) + " pages cannot go to standard output");
}

// The formatter's size settings, checked before the run by the formatter's
// own rule, so that a wrong one is told in kelvo-view's name, in the words
// that kelvo uses.
void check_size_settings()
{
    // The size itself is not used here; the call is made for its verdict, and text is read only
    // after a failure, to quote the setting in the message.
    for (const SizeSetting& s : size_settings) {
        int size;
        const char* text;
        if (size_from_environment(s, &size, &text)) continue;
        std::fprintf(stderr, "kelvo-view: %s must be a number from %ld to %ld, not <%s>\n",
                     s.name, s.lo, s.hi, text);
        std::exit(2);
    }
}

}  // namespace

namespace {

// The lines of a table in the usage: each name and its help.
template <typename Row>
std::string usage_lines(Rows<Row> rows)
{
    std::string lines;
    for (const Row& r : rows) {
        std::string name = r.name;
        // Pads the name to ten characters so that the help texts line up: "pdf" gets seven spaces.
        // A name in the table must not exceed ten characters, since the subtraction is unsigned
        // and would wrap to a huge count.
        lines += "                    " + name + std::string(10 - name.size(), ' ') + r.help + "\n";
    }
    return lines;
}

// Replaces the first occurrence only, and the marker must be present: with find returning npos,
// replace throws std::out_of_range.
void put_in(std::string& text, const std::string& marker, const std::string& what)
{
    text.replace(text.find(marker), marker.size(), what);
}

}  // namespace

const std::string& usage_text()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. A text that is not empty serves as the sign that it is built.
    static std::string text;
    if (!text.empty()) return text;
    text = USAGE;
    put_in(text, "@FORMS", names_of(forms(), "|"));
    put_in(text, "@PRINTERS", names_of(printers(), "|"));
    put_in(text, "@PAPERS", names_of(papers(), "|"));
    put_in(text, "@FORM-LINES", usage_lines(forms()));
    return text;
}

// Reads the command line in two parts: kelvo-view's options up to the first argument without "--"
// or just past a lone "--", then the rest, word for word, for the formatter.
Options parse_options(int argc, char** argv)
{
    answer_help_or_version(argc, argv);
    Options o;
    int i = 1;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.compare(0, 2, "--") != 0) break;
        if (arg == "--") {
            ++i;
            break;
        }
        // parse_option gets the address of i so that a value given as a separate argument can be
        // stepped over.
        if (!parse_option(o, arg, argc, argv, &i)) fail_usage("unknown option \"" + arg + "\"");
    }
    for (; i < argc; ++i) o.args.push_back(argv[i]);
    // The checks wait until all options are read, because they weigh the form against the output
    // name and "--out" may come before or after "--to".
    check_formatter_args(o);
    check_size_settings();
    return o;
}

}  // namespace kv
