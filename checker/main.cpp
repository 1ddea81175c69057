// kelvo-check: runs the formatting run as kelvo would, writes nothing, and
// reports every message and every check with the file, line and column of
// its cause, as compilers do.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/version.h"
#include "checker/check.h"
#include "common/options.h"
#include "driver/driver.h"
#include "platform/platform.h"

namespace {

// Standard output, written as kelvo writes its console: a short write
// continued, a descriptor that is not ready waited for. A write error is
// told on standard error and ends the program with status 2.
class Output {
public:
    // Text gathers here and goes out once the buffer holds 65536 bytes or more. Nothing writes the
    // rest when the program ends, so a path that has put text must end through finish().
    void put(const std::string& s)
    {
        buf_ += s;
        if (buf_.size() >= 65536)
            flush();
    }
    void flush()
    {
        int error = write_all(1, reinterpret_cast<const unsigned char*>(buf_.data()),
                              static_cast<long>(buf_.size()));
        // The buffer is emptied before the error is looked at, so the same bytes are not sent
        // twice whatever the write returned.
        buf_.clear();
        if (error != 0) {
            std::fprintf(stderr, "kelvo-check: cannot write standard output: %s\n",
                         std::strerror(error));
            // This status replaces the one finish() was given: a run that found nothing still ends
            // with 2 when its last write fails.
            std::exit(2);
        }
    }

private:
    std::string buf_;
};

Output out;

const char* usage_head =
    "usage: kelvo-check [--format text|json] [-W no-NAME]... [--encoding NAME]\n"
    "                   [--charset NAME] [--safe | --unsafe] [--] [file | -option] ...\n"
    "       kelvo-check --list-checks | --help | --version\n"
    "Runs the formatting run of kelvo over the same files and options, sends\n"
    "nothing anywhere and reads no standard input, and reports each message of\n"
    "the formatter and each finding of its own checks as\n"
    "  FILE:LINE:COL: LEVEL: TEXT [NAME]\n"
    "on standard output, then a summary line. Exit status: 0 nothing found,\n"
    "1 warnings only, 2 errors (such as a fault that ends the run), a wrong\n"
    "option, or standard output that cannot be written.\n"
    "  --format FORM  text (the default) or json (one object per line)\n"
    "  -W no-NAME     leave out the check NAME (--list-checks lists them)\n"
    "  --list-checks  the names of the checks, one a line, with what each finds\n"
    "  --encoding NAME  read the sources as kelvo --encoding=NAME does\n"
    "  --charset NAME   check the characters against kelvo's --charset=NAME\n"
    "  --safe, --unsafe run as kelvo --safe (the document trusted in nothing) or --unsafe\n"
    "  --help         this text;  --version  the program's name and version\n"
    "  --             ends the options of kelvo-check\n"
    "Destination marks (+, ) and &name) and every argument after them are left out.\n"
    "KELVO_POOL, KELVO_PUSHBACK, KELVO_ENCODING and KELVO_CHARSET are taken as by kelvo.\n";

struct Options {
    // --encoding=NAME, --charset=NAME, --safe, --unsafe: passed on to the run
    std::vector<std::string> encodings;
    bool json = false;
    std::set<std::string> disabled;
    std::vector<std::string> args;
};

// Also handed to the common option readers as their way to report a bad value. It does not flush
// out, and callers rely on it not coming back.
[[noreturn]] void fail_usage(const std::string& why)
{
    std::fprintf(stderr, "kelvo-check: %s\n%s", why.c_str(), usage_head);
    std::exit(2);
}

[[noreturn]] void finish(int status)
{
    // The flush must come first, since exit() knows nothing of the text in out; a failed flush
    // ends the program here with 2.
    out.flush();
    std::exit(status);
}

void list_checks()
{
    for (const kc::CheckInfo& c : kc::check_table()) {
        std::string name = c.name;
        // Pads the name to 24 columns, and keeps two blanks after a long one: a name of 10
        // characters gets 14 blanks, one of 23 becomes 25 wide.
        name.resize(std::max<size_t>(name.size() + 2, 24), ' ');
        out.put(name + c.finds + "\n");
    }
    finish(0);
}

void set_format(const std::string& form, Options* o)
{
    if (form != "text" && form != "json")
        fail_usage("unknown form \"" + form + "\" (text or json)");
    o->json = form == "json";
}

void disable(const std::string& value, Options* o)
{
    // "no-abc" gives "abc"; a value without the prefix gives an empty name, so that "-W abc" is
    // not taken for "-W no-abc".
    std::string name = value.compare(0, 3, "no-") == 0 ? value.substr(3) : "";
    if (!kc::is_check(name))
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
        // Leaves *i on the value just taken; the loop in parse_options then steps past it.
        return std::string(argv[++*i]);
    };
    if (arg == "--help") {
        out.put(usage_head);
        finish(0);
    }
    if (arg == "--version") {
        out.put("kelvo-check " KELVO_VERSION "\n");
        finish(0);
    }
    if (arg == "--list-checks")
        list_checks();
    // Stands before the test for a leading "--" below, which would refuse the coding options as
    // unknown.
    if (common::take_coding(arg, argc, argv, i, &o->encodings, fail_usage))
        return true;
    // In the chain below the exact "-W" comes before its prefix form, so both "-W no-NAME" and
    // "-Wno-NAME" work. An argument with a single dash, such as "-x", falls to the end and is left
    // for the run.
    std::string form;
    if (arg == "--safe" || arg == "--unsafe")
        o->encodings.push_back(arg);
    else if (common::take_value(arg, "--format", argc, argv, i, &form, fail_usage))
        set_format(form, o);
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

Options parse_options(int argc, char** argv)
{
    Options o;
    int i = 1;
    for (; i < argc; ++i) {
        // Tested before take_option, which would call a bare "--" an unknown option.
        if (std::string(argv[i]) == "--") {
            ++i;
            break;
        }
        if (!take_option(argc, argv, &i, &o))
            break;
    }
    // From the first file on, nothing is read as an option of kelvo-check: "--format" after a file
    // is refused here, and so is a long option after "--".
    for (; i < argc && !is_destination_mark(argv[i][0]); ++i) {
        if (std::string(argv[i]).compare(0, 2, "--") == 0)
            fail_usage("\"" + std::string(argv[i]) +
                       "\" is a long option of kelvo, which a check does not take");
        o.args.push_back(argv[i]);
    }
    // Tested before the coding options are put in front, since they alone give the run nothing to
    // check.
    if (o.args.empty())
        fail_usage("no file or option to check");
    o.args.insert(o.args.begin(), o.encodings.begin(), o.encodings.end());
    return o;
}

}   // namespace

int main(int argc, char** argv)
{
    Options o = parse_options(argc, argv);
    kc::RunOptions run;
    run.args = o.args;
    run.disabled = o.disabled;
    run.names = false;
    kc::Outcome result = kc::run_check(run);
    // The text already begins with the program's name. No diagnostic and no summary line is
    // printed in this case.
    if (!result.setup_error.empty()) {
        std::fprintf(stderr, "%s\n", result.setup_error.c_str());
        return 2;
    }
    int errors = 0, warnings = 0;
    for (const kc::Diagnostic& d : result.diagnostics) {
        (d.level == kc::Level::Error ? errors : warnings)++;
        out.put(o.json ? kc::json_line(d) + "\n" : kc::text_lines(d));
    }
    out.put(o.json ? kc::json_summary(errors, warnings) + "\n"
                   : kc::text_summary(errors, warnings));
    // A fatal run gives 2 even with no error counted, as when the check that would tell it is left
    // out. Otherwise 0 errors and 3 warnings give 1.
    finish(errors > 0 || result.fatal ? 2 : warnings > 0 ? 1 : 0);
}
