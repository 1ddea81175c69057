// kelvo-view: formats as kelvo does and shows the pages that the printer
// would print, on the terminal, in HTML, in PDF or in PNG.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "viewer/hooks.h"
#include "viewer/model.h"
#include "viewer/render.h"

namespace {

const char* usage_text =
    "usage: kelvo-view [--to terminal|html|pdf|png] [--out FILE] [--dpi N] [--]\n"
    "                  [file | -option] ...\n"
    "Formats the files as kelvo does, with the same files and options, and shows\n"
    "the pages that the printer would print instead of sending them anywhere.\n"
    "  --to FORM   terminal (the default), html, pdf or png\n"
    "  --out FILE  where to write; \"-\" is standard output, where terminal and\n"
    "              html go without --out. pdf and png need --out. png writes a\n"
    "              file per page: --out page.png gives page.png for one page and\n"
    "              page-1.png, page-2.png ... for more; a \"%d\" in FILE stands\n"
    "              for the number of the page's file\n"
    "  --dpi N     resolution of png pages, 20 to 600 (default 100)\n"
    "  --          ends the options of kelvo-view\n"
    "The destination marks of kelvo (+, ) and &name) are not taken.\n";

enum class Form { Terminal, Html, Pdf, Png };

struct Options {
    Form form = Form::Terminal;
    std::string out;
    double dpi = 100;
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
    else if (name == "html") *form = Form::Html;
    else if (name == "pdf") *form = Form::Pdf;
    else if (name == "png") *form = Form::Png;
    else return false;
    return true;
}

double parse_dpi(const std::string& text)
{
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(v >= 20 && v <= 600))
        fail_usage("--dpi needs a number from 20 to 600, not \"" + text + "\"");
    return v;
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
                   " needs --out FILE");
    if (o.form == Form::Png && o.out == "-") fail_usage("png pages cannot go to standard output");
}

Options parse_options(int argc, char** argv)
{
    Options o;
    int i = 1;
    for (; i < argc; ++i) {
        std::string arg = argv[i], value;
        if (arg.compare(0, 2, "--") != 0) break;
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--help") {
            std::fputs(usage_text, stdout);
            std::exit(0);
        }
        if (take_value(arg, "--to", argc, argv, &i, &value)) {
            if (!parse_form(value, &o.form)) fail_usage("unknown output form \"" + value + "\"");
        } else if (take_value(arg, "--out", argc, argv, &i, &value)) {
            if (value.empty()) fail_usage("--out needs a file name");
            o.out = value;
        } else if (take_value(arg, "--dpi", argc, argv, &i, &value)) {
            o.dpi = parse_dpi(value);
        } else {
            fail_usage("unknown option \"" + arg + "\"");
        }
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

std::string render(const Options& o, const std::vector<kv::Sheet>& sheets, std::string* where)
{
    bool to_stdout = o.out.empty() || o.out == "-";
    *where = to_stdout ? "" : " to " + o.out;
    switch (o.form) {
    case Form::Terminal: return write_text(o.out, kv::render_terminal(sheets));
    case Form::Html: return write_text(o.out, kv::render_html(sheets));
    case Form::Pdf: return kv::render_pdf(sheets, o.out);
    case Form::Png: {
        std::vector<std::string> written;
        std::string problem = kv::render_png(sheets, o.out, o.dpi, &written);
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
    args.insert(args.end(), o.args.begin(), o.args.end());
    kv::Printer printer;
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
