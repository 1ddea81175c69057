// The run driver: destination marks, the sign-on, and the arguments in order.
#include "driver/driver.h"

#include <cstring>

#include "commands/commands.h"
#include "definitions/definitions.h"
#include "format/format.h"
#include "input/input.h"
#include "platform/platform.h"
#include "translate/translate.h"

static bool run_failed = false;
// The arguments up to the destination marks: the sources (and options).
static char** source_args = nullptr;
static int source_count = 0;

void note_failure()
{
    run_failed = true;
}

// Opens the printer the first time it is selected; ends the run when it cannot.
static void select_printer()
{
    if (!dest_printer && !printer_open()) {
        msg("\nCan't open printer <%s>\n", printer_name());
        plat_exit(1);
    }
    dest_printer = true;
}

// "&name": the rest of the argument is the output file, created or emptied.
static void select_file(const char* name)
{
    if (name[0] == 0) {
        msg("Bad redirection specifier\n");
        plat_exit(1);
    }
    outfile_name = name;
    outfile = file_open_write(name);
    if (outfile < 0) {
        msg("\nCan't create <%s>\n", name);
        plat_exit(1);
    }
    dest_file = true;
}

// Ends the run, before anything is created or emptied, when a destination
// would write a source named on the command line.
static void refuse_source(const char* what, const char* name)
{
    for (int i = 1; i < source_count; i++) {
        if (source_args[i][0] != '-' && same_file(name, source_args[i])) {
            msg("%s <%s> is the source <%s>; nothing written\n", what, name, source_args[i]);
            plat_exit(1);
        }
    }
}

// Checks every destination of the marks against the sources.
static void check_marks(const char* arg)
{
    for (const char* p = arg;; p++) {
        if (*p == ')') {
            refuse_source("Printer", printer_name());
        } else if (*p == '&') {
            refuse_source("Output file", p + 1);
            return;
        } else if (*p != '+') {
            return;
        }
    }
}

// Reads the marks of one argument, up to a character that is no mark.
static void read_marks(const char* arg)
{
    for (const char* p = arg;; p++) {
        if (*p == '+') {
            dest_console = true;
        } else if (*p == ')') {
            select_printer();
        } else if (*p == '&') {
            select_file(p + 1);
            return;
        } else {
            return;
        }
    }
}

static bool is_mark(int c)
{
    return c == '&' || c == '+' || c == ')';
}

void scan_destinations(int* argc, char** argv)
{
    dest_file = dest_console = dest_printer = false;
    int kept = *argc < 1 ? *argc : 1;
    while (kept < *argc && !is_mark(argv[kept][0]))
        kept++;
    source_args = argv;
    source_count = kept;
    if (kept < *argc) {
        check_marks(argv[kept]);
        read_marks(argv[kept]);
    }
    *argc = kept;
    argv[kept] = nullptr;
}

// Decimal digits at *p, read with 16-bit wrap-around; *p moves behind them.
static int16_t read_digits(const char** p)
{
    int16_t n = 0;
    while (**p >= '0' && **p <= '9') {
        n = w16(static_cast<long>(n) * 10 + (**p - '0'));
        (*p)++;
    }
    return n;
}

void set_page_range(const char* text)
{
    const char* p = text;
    int16_t n = read_digits(&p);
    if (n != 0)
        first_page = n;
    if (*p == '-') {
        p++;
        int16_t m = read_digits(&p);
        if (m != 0)
            last_page = m;
    } else {
        last_page = first_page;
    }
}

// Typed lines from standard input, each prompted with the letter.
static void keyboard_input(unsigned char letter)
{
    keyboard_letter = letter;
    infile = -1;
    stdin_clear_eof();
    main_loop();
    msg("End of keyboard input <%c>\n", letter);
    keyboard_letter = 0;
}

static void option(const char* arg)
{
    unsigned char letter = static_cast<unsigned char>(arg[1]);
    if (letter == 0)
        return;  // a lone hyphen: announced, nothing more
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<unsigned char>(letter - 'a' + 'A');
    switch (letter) {
    case 'M': list_macros(); break;
    case 'D': list_diversions(); break;
    case 'F': outch(12); break;
    case 'G': print_glossary(); break;
    case 'I': list_strings(); break;
    case 'R': list_registers(); break;
    case 'S': set_param(&pause_flag, 1, '0', 1, 0, 1); break;
    case 'O': set_page_range(arg + 2); break;
    default: keyboard_input(letter); break;
    }
}

// A diversion of the same name (in upper case) is closed before it is read.
// No diversion name is as long as a line, so a longer argument has none.
static void close_same_diversion(const char* name)
{
    static char upper[LINE_SIZE];
    if (std::strlen(name) >= sizeof upper)
        return;
    std::strcpy(upper, name);
    upcase(upper);
    pos_t value = find_name(upper, diversion_list);
    if (value != NULLPOS)
        close_diversion(value);
}

// Ends the page in progress: the last partial line and the rest of the page.
static void end_page()
{
    if (VL > 0 || pending.bytes != 0)
        space_lines(MAX_LINES);
}

static void source(const char* name)
{
    close_same_diversion(name);
    int h = file_open_read(name);
    if (h < 0) {
        msg("can't open <%s>\n", name);
        note_failure();
        return;
    }
    infile = h;
    main_loop();
    report_read_error(infile, name);
    end_page();
    msg("Done processing <%s>\n", name);
    file_close(infile);
    infile = -1;
}

// Text of kelvo --help.
static const char usage_text[] =
    "usage: kelvo [file | -option]... [+ | ) | &name ...]\n"
    "Formats the files and runs the options in the order given.\n"
    "Options (either case):\n"
    "  -M -D -I -R  list the macros, diversions, strings or number registers\n"
    "  -G           print the glossary of the translations (.TR)\n"
    "  -F           send a form feed\n"
    "  -S           pause before every later page: the bell, then wait for a key\n"
    "  -O<range>    print only the pages of the range: -O5, -O5-9, -O-9, -O5-\n"
    "  -<letter>    any other letter: read typed lines, prompted with the letter,\n"
    "               up to the end of the standard input\n"
    "  -            a lone hyphen does nothing\n"
    "  --help       this text;  --version  the program's name and version\n"
    "Destinations, in the first argument that begins with a mark (and no\n"
    "argument after it is read); none given: the console:\n"
    "  +            the console (standard output)\n"
    "  )            the printer: KELVO_PRINTER, else /dev/lp0\n"
    "  &name        the file name, created or emptied\n"
    "Environment:\n"
    "  KELVO_PRINTER   the printer's device or file\n"
    "  KELVO_POOL      the definition pool in bytes, 2000 (the default) to 65023\n"
    "  KELVO_PUSHBACK  the push-back buffer in characters, 255 (the default) to 32767\n";

// Writes s to the standard output.
static void print_out(const char* s)
{
    for (; *s != 0; s++)
        console_put(static_cast<unsigned char>(*s));
    console_flush();
}

// An argument that begins with two hyphens: --help, --version, or refused.
static void long_option(const char* arg)
{
    if (std::strcmp(arg, "--help") == 0) {
        print_out(usage_text);
        plat_exit(0);
    }
    if (std::strcmp(arg, "--version") == 0) {
        print_out("kelvo 1.0\n");
        plat_exit(0);
    }
    msg("kelvo: unknown option <%s>; kelvo --help lists the options\n", arg);
    plat_exit(2);
}

// The long options among the arguments that the run would read.
static void long_options(int argc, char** argv)
{
    for (int i = 1; i < argc && !is_mark(argv[i][0]); i++)
        if (argv[i][0] == '-' && argv[i][1] == '-')
            long_option(argv[i]);
}

// A size from the environment variable name: lo (the default) when it is
// not set, else a decimal number from lo to hi, or the run ends.
static int read_size(const char* name, long lo, long hi)
{
    const char* text = env_value(name);
    if (text == nullptr)
        return static_cast<int>(lo);
    long v = 0;
    const char* p = text;
    while (*p >= '0' && *p <= '9' && v <= hi)
        v = v * 10 + (*p++ - '0');
    if (p == text || *p != 0 || v < lo || v > hi) {
        msg("kelvo: %s must be a number from %ld to %ld, not <%s>\n", name, lo, hi, text);
        plat_exit(2);
    }
    return static_cast<int>(v);
}

static void read_sizes()
{
    trtbl_size = read_size("KELVO_POOL", TRTBL_SIZE, TRTBL_MAX);
    pushback_slots = read_size("KELVO_PUSHBACK", PUSHBACK_SLOTS, PUSHBACK_MAX);
}

static void sign_on()
{
    msg("KELVO batch text formatter 1.0\n");
    msg("Fills, justifies and pages dot-command source files for a character printer.\n");
    msg("Output: + console, ) printer, &name file; listings -M -D -I -R; glossary -G; -F -S -O<range>.\n");
}

static int run(int argc, char** argv)
{
    last_sent = 0;
    long_options(argc, argv);
    read_sizes();
    scan_destinations(&argc, argv);
    sign_on();
    if (argc <= 1) {
        msg("USAGE:  KELVO file1\n  more than one file OK\n");
        plat_exit(1);
    }
    init_formatter();
    for (int i = 1; i < argc; i++) {
        msg("Now processing <%s>\n", argv[i]);
        if (argv[i][0] == '-')
            option(argv[i]);
        else
            source(argv[i]);
    }
    end_page();
    close_all_diversions();
    close_output();
    return run_failed ? 1 : 0;
}

void program_reset()
{
    space_count = 0;
    last_sent = 0;
    dest_file = dest_console = dest_printer = false;
    outfile = -1;
    outfile_name = nullptr;
    run_failed = false;
    page_suppressed = 0;
    program_reset_input();
    program_reset_definitions();
    program_reset_format();
}

int kelvo_run(int argc, char** argv)
{
    program_reset();
    return plat_run(run, argc, argv);
}
