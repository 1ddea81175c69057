// kelvo-check: runs the formatting run as kelvo would, writes nothing, and
// reports every message and every check with the file, line and column of
// its cause, as compilers do.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "checker/check.h"

namespace {

const char* usage_text =
    "usage: kelvo-check [--format text|json] [-W no-NAME]... [--encoding NAME]\n"
    "                   [--charset NAME] [--] [file | -option] ...\n"
    "Runs the formatting run of kelvo over the same files and options, sends\n"
    "nothing anywhere and reads no standard input, and reports each message of\n"
    "the formatter and each finding of its own checks as\n"
    "  FILE:LINE:COL: LEVEL: TEXT [NAME]\n"
    "on standard output, then a summary line. Exit status: 0 nothing found,\n"
    "1 warnings only, 2 the run would end fatally (or a wrong option).\n"
    "  --format FORM  text (the default) or json (one object per line)\n"
    "  -W no-NAME     leave out the check NAME: undefined-string, unclosed,\n"
    "                 long-line, long-word, open-mode, missing-file, high-byte,\n"
    "                 near-limit, malformed, zero-byte, charset, char-width,\n"
    "                 char-limit, coding\n"
    "  --encoding NAME  read the sources as kelvo --encoding=NAME does\n"
    "  --charset NAME   check the characters against kelvo's --charset=NAME\n"
    "  --help         this text;  --version  the program's name and version\n"
    "  --             ends the options of kelvo-check\n"
    "Destination marks (+, ) and &name) and every argument after them are left out.\n"
    "KELVO_POOL, KELVO_PUSHBACK, KELVO_ENCODING and KELVO_CHARSET are taken as by kelvo.\n";

struct Options {
    std::vector<std::string> encodings;   // --encoding=NAME and --charset=NAME for the run
    bool json = false;
    std::set<std::string> disabled;
    std::vector<std::string> args;
};

[[noreturn]] void fail_usage(const std::string& why)
{
    std::fprintf(stderr, "kelvo-check: %s\n%s", why.c_str(), usage_text);
    std::exit(2);
}

void set_format(const std::string& form, Options* o)
{
    if (form != "text" && form != "json")
        fail_usage("unknown form \"" + form + "\" (text or json)");
    o->json = form == "json";
}

void disable(const std::string& value, Options* o)
{
    const std::vector<std::string>& names = kc::check_names();
    std::string name = value.compare(0, 3, "no-") == 0 ? value.substr(3) : "";
    bool known = false;
    for (const std::string& n : names)
        known = known || n == name;
    if (!known)
        fail_usage("-W takes no-NAME with the name of a check, not \"" + value + "\"");
    o->disabled.insert(name);
}

// One option of kelvo-check at argv[*i]; false when argv[*i] is none.
bool take_option(int argc, char** argv, int* i, Options* o)
{
    std::string arg = argv[*i];
    auto value = [&](const std::string& name) {
        if (*i + 1 >= argc)
            fail_usage(name + " needs a value");
        return std::string(argv[++*i]);
    };
    if (arg == "--help") {
        std::fputs(usage_text, stdout);
        std::exit(0);
    }
    if (arg == "--version") {
        std::puts("kelvo-check " KELVO_VERSION);
        std::exit(0);
    }
    for (const char* name : {"--encoding", "--charset"}) {
        if (arg == name) {
            o->encodings.push_back(arg + "=" + value(arg));
            return true;
        }
        if (arg.compare(0, std::strlen(name) + 1, std::string(name) + "=") == 0) {
            o->encodings.push_back(arg);
            return true;
        }
    }
    if (arg == "--format")
        set_format(value(arg), o);
    else if (arg.compare(0, 9, "--format=") == 0)
        set_format(arg.substr(9), o);
    else if (arg == "-W")
        disable(value(arg), o);
    else if (arg.compare(0, 2, "-W") == 0)
        disable(arg.substr(2), o);
    else if (arg.compare(0, 2, "--") == 0)
        fail_usage("unknown option \"" + arg + "\"");
    else
        return false;
    return true;
}

bool is_mark(char c)
{
    return c == '&' || c == '+' || c == ')';
}

Options parse_options(int argc, char** argv)
{
    Options o;
    int i = 1;
    for (; i < argc; ++i) {
        if (std::string(argv[i]) == "--") {
            ++i;
            break;
        }
        if (!take_option(argc, argv, &i, &o))
            break;
    }
    for (; i < argc && !is_mark(argv[i][0]); ++i) {
        if (std::string(argv[i]).compare(0, 2, "--") == 0)
            fail_usage("\"" + std::string(argv[i]) +
                       "\" is a long option of kelvo, which a check does not take");
        o.args.push_back(argv[i]);
    }
    if (o.args.empty())
        fail_usage("no file or option to check");
    o.args.insert(o.args.begin(), o.encodings.begin(), o.encodings.end());
    return o;
}

}   // namespace

int main(int argc, char** argv)
{
    Options o = parse_options(argc, argv);
    kc::Outcome out = kc::run_check(o.args, o.disabled);
    if (!out.setup_error.empty()) {
        std::fprintf(stderr, "%s\n", out.setup_error.c_str());
        return 2;
    }
    int errors = 0, warnings = 0;
    for (const kc::Diagnostic& d : out.diagnostics) {
        (d.level == kc::Level::Error ? errors : warnings)++;
        std::fputs(o.json ? (kc::json_line(d) + "\n").c_str() : kc::text_lines(d).c_str(), stdout);
    }
    std::fputs(o.json ? (kc::json_summary(errors, warnings) + "\n").c_str()
                      : kc::text_summary(errors, warnings).c_str(),
               stdout);
    if (errors > 0 || out.fatal)
        return 2;
    return warnings > 0 ? 1 : 0;
}
