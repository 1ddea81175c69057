// kelvo-view: formats as kelvo does and shows the pages that the printer
// would print, on the terminal, in HTML, in PDF or in PNG.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "viewer/hooks.h"
#include "viewer/model.h"
#include "viewer/render.h"

namespace {

const char* usage_text =
    "usage: kelvo-view [--to terminal|html|pdf|png|text] [--out FILE] [--dpi N]\n"
    "                  [--printer generic|escp] [--overprint] [--paper letter|a4|legal|auto]\n"
    "                  [--carriage 8|13.6] [--] [file | -option] ...\n"
    "       kelvo-view --help | --version\n"
    "Formats the files as kelvo does, with the same files and options, and shows\n"
    "the pages that the printer would print instead of sending them anywhere.\n"
    "  --to FORM       terminal (the default; through the pager when standard\n"
    "                  output is a terminal and no --to is given), text, html,\n"
    "                  pdf or png\n"
    "  --out FILE      where to write; \"-\" is standard output, where terminal,\n"
    "                  text and html go without --out. pdf and png need --out;\n"
    "                  --out - writes the PDF to standard output. png writes a\n"
    "                  file per page: --out page.png gives page.png for one page\n"
    "                  and page-1.png, page-2.png ... for more; a \"%d\" in FILE\n"
    "                  stands for the number of the page's file\n"
    "  --dpi N         resolution of png pages, 20 to 600 (default 100)\n"
    "  --printer MODEL generic (the default: plain characters, backspace, the line\n"
    "                  and form feeds) or escp (the escape codes of the common\n"
    "                  dot-matrix printers: pitches, faces, character sets,\n"
    "                  spacing, tabs, bit images)\n"
    "  --overprint     draw an accent struck over a letter as the two characters,\n"
    "                  not as the accented letter\n"
    "  --paper SIZE    letter, a4, legal, or auto (the default: as long as the page)\n"
    "  --carriage IN   width of the carriage in inches, 8 (the default) or 13.6\n"
    "  --encoding NAME read the sources as kelvo --encoding=NAME does\n"
    "  --charset NAME  kelvo's --charset=NAME: characters beyond ASCII are sent,\n"
    "                  and read back, in NAME (utf-8, the default, or a code page)\n"
    "  --help          this text;  --version  the program's name and version\n"
    "  --              ends the options of kelvo-view\n"
    "The destination marks of kelvo (+, ) and &name) are not taken.\n";

enum class Form { Terminal, Text, Html, Pdf, Png };

struct Options {
    Form form = Form::Terminal;
    bool form_given = false;
    std::string out;
    double dpi = 100;
    kv::Setup setup;
    kv::Paper paper;
    std::vector<std::string> encodings;   // --encoding=NAME and --charset=NAME for the run
    std::vector<std::string> args;
};

[[noreturn]] void fail_usage(const std::string& why)
{
    std::fprintf(stderr, "kelvo-view: %s\n%s", why.c_str(), usage_text);
    std::exit(2);
}

bool parse_form(const std::string& name, Form* form)
{
    if (name == "terminal") *form = Form::Terminal;
    else if (name == "text") *form = Form::Text;
    else if (name == "html") *form = Form::Html;
    else if (name == "pdf") *form = Form::Pdf;
    else if (name == "png") *form = Form::Png;
    else return false;
    return true;
}

void parse_printer(const std::string& name, kv::Setup* setup)
{
    if (name == "generic") setup->model = kv::Model::Generic;
    else if (name == "escp") setup->model = kv::Model::Escp;
    else fail_usage("unknown printer \"" + name + "\" (generic or escp)");
}

void parse_paper(const std::string& name, kv::Paper* paper)
{
    if (name == "auto") paper->kind = kv::PaperKind::Auto;
    else if (name == "letter") paper->kind = kv::PaperKind::Letter;
    else if (name == "a4") paper->kind = kv::PaperKind::A4;
    else if (name == "legal") paper->kind = kv::PaperKind::Legal;
    else fail_usage("unknown paper \"" + name + "\" (letter, a4, legal or auto)");
}

int parse_carriage(const std::string& text)
{
    if (text == "8") return 8 * kv::H_UNITS_PER_INCH;
    if (text == "13.6") return 136 * kv::H_UNITS_PER_INCH / 10;
    fail_usage("--carriage is 8 or 13.6 (inches), not \"" + text + "\"");
}

double parse_dpi(const std::string& text)
{
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(v >= 20 && v <= 600))
        fail_usage("--dpi needs a number from 20 to 600, not \"" + text + "\"");
    return v;
}

// --help and --version among the options of kelvo-view answer before
// anything else is looked at.
void answer_help_or_version(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--" || arg.compare(0, 2, "--") != 0) return;
        for (const char* valued : {"--to", "--out", "--dpi", "--printer", "--paper", "--carriage",
                                   "--encoding", "--charset"}) {
            if (arg == valued) ++i;
        }
        if (arg == "--help") {
            std::fputs(usage_text, stdout);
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
    std::string n(name);
    if (arg == n) {
        if (*i + 1 >= argc) fail_usage(n + " needs a value");
        *value = argv[++*i];
        return true;
    }
    if (arg.compare(0, n.size() + 1, n + "=") == 0) {
        *value = arg.substr(n.size() + 1);
        return true;
    }
    return false;
}

void check_formatter_args(const Options& o)
{
    for (const std::string& a : o.args) {
        if (!a.empty() && (a[0] == '&' || a[0] == '+' || a[0] == ')'))
            fail_usage("\"" + a + "\" is a destination mark; kelvo-view sends the pages to "
                       "no destination (use --out FILE)");
    }
    if (o.args.empty()) fail_usage("no file or option to format");
    if ((o.form == Form::Pdf || o.form == Form::Png) && o.out.empty())
        fail_usage(std::string("--to ") + (o.form == Form::Pdf ? "pdf" : "png") +
                   " needs --out FILE (--out - for standard output)");
    if (o.form == Form::Png && o.out == "-") fail_usage("png pages cannot go to standard output");
}

// One option of kelvo-view at argv[*i]; false when it is none.
bool parse_option(Options& o, const std::string& arg, int argc, char** argv, int* i)
{
    std::string value;
    if (take_value(arg, "--to", argc, argv, i, &value)) {
        if (!parse_form(value, &o.form)) fail_usage("unknown output form \"" + value + "\"");
        o.form_given = true;
    } else if (take_value(arg, "--out", argc, argv, i, &value)) {
        if (value.empty()) fail_usage("--out needs a file name");
        o.out = value;
    } else if (take_value(arg, "--dpi", argc, argv, i, &value)) {
        o.dpi = parse_dpi(value);
    } else if (take_value(arg, "--printer", argc, argv, i, &value)) {
        parse_printer(value, &o.setup);
    } else if (take_value(arg, "--paper", argc, argv, i, &value)) {
        parse_paper(value, &o.paper);
    } else if (take_value(arg, "--carriage", argc, argv, i, &value)) {
        o.setup.carriage = o.paper.carriage = parse_carriage(value);
    } else if (take_value(arg, "--encoding", argc, argv, i, &value)) {
        o.encodings.push_back("--encoding=" + value);
    } else if (take_value(arg, "--charset", argc, argv, i, &value)) {
        o.encodings.push_back("--charset=" + value);
    } else if (arg == "--overprint") {
        o.setup.compose = false;
    } else {
        return false;
    }
    return true;
}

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
        if (!parse_option(o, arg, argc, argv, &i)) fail_usage("unknown option \"" + arg + "\"");
    }
    for (; i < argc; ++i) o.args.push_back(argv[i]);
    check_formatter_args(o);
    return o;
}

// Writes text to the file, or to standard output for "" and "-".
std::string write_text(const std::string& out, const std::string& text)
{
    bool to_stdout = out.empty() || out == "-";
    FILE* f = to_stdout ? stdout : std::fopen(out.c_str(), "wb");
    if (!f) return "cannot write " + out + ": " + std::strerror(errno);
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = (to_stdout ? std::fflush(f) : std::fclose(f)) == 0 && ok;
    if (!ok) return "cannot write " + (to_stdout ? std::string("standard output") : out);
    return "";
}

// The terminal pages through the pager ($PAGER, else less -R) when no form
// was asked for and standard output is a terminal.
std::string show_terminal(const Options& o, const std::string& text)
{
    if (o.form_given || !o.out.empty() || !isatty(STDOUT_FILENO)) return write_text(o.out, text);
    const char* pager = std::getenv("PAGER");
    std::string command = pager && *pager ? pager : "less -R";
    std::fflush(stdout);
    FILE* p = popen(command.c_str(), "w");
    if (!p) return write_text(o.out, text);
    std::fwrite(text.data(), 1, text.size(), p);
    pclose(p);
    return "";
}

std::string render(const Options& o, const std::vector<kv::Sheet>& sheets, std::string* where)
{
    bool to_stdout = o.out.empty() || o.out == "-";
    *where = to_stdout ? "" : " to " + o.out;
    switch (o.form) {
    case Form::Terminal: return show_terminal(o, kv::render_terminal(sheets));
    case Form::Text: return write_text(o.out, kv::render_text(sheets));
    case Form::Html: return write_text(o.out, kv::render_html(sheets, o.paper));
    case Form::Pdf: return kv::render_pdf(sheets, o.out, o.paper);
    case Form::Png: {
        std::vector<std::string> written;
        std::string problem = kv::render_png(sheets, o.out, o.dpi, &written, o.paper);
        if (!written.empty())
            *where = " to " + written.front() + (written.size() > 1 ? " ... " + written.back() : "");
        return problem;
    }
    }
    return "";
}

}  // namespace

int main(int argc, char** argv)
{
    Options o = parse_options(argc, argv);
    std::vector<std::string> args{"kelvo-view"};
    args.insert(args.end(), o.encodings.begin(), o.encodings.end());
    args.insert(args.end(), o.args.begin(), o.args.end());
    kv::Printer printer(o.setup);
    int status = kv::run_formatter(printer, args);
    std::fputs(printer.summary().c_str(), stderr);
    const std::vector<kv::Sheet>& sheets = printer.sheets();
    if (sheets.empty()) {
        std::fputs("kelvo-view: nothing was printed; nothing written\n", stderr);
        return status;
    }
    std::string where;
    std::string problem = render(o, sheets, &where);
    kv::release_fonts();
    if (!problem.empty()) {
        std::fprintf(stderr, "kelvo-view: %s\n", problem.c_str());
        return 1;
    }
    std::fprintf(stderr, "kelvo-view: %zu %s%s\n", sheets.size(),
                 sheets.size() == 1 ? "page" : "pages", where.c_str());
    return status;
}
