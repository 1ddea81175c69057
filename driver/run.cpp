// The run driver: destination marks, the sign-on, and the arguments in order.
#include "driver/driver.h"

#include <cstring>

#include "base/letter_case.h"
#include "base/messages.h"
#include "base/output.h"
#include "base/params.h"
#include "commands/commands.h"
#include "definitions/definitions.h"
#include "device/device.h"
#include "driver/sizes.h"
#include "format/format.h"
#include "input/input.h"
#include "input/names_tap.h"
#include "input/seam.h"
#include "input/words.h"
#include "platform/platform.h"
#include "platform/safety.h"
#include "text/chars.h"
#include "text/encoding.h"
#include "translate/translate.h"

// The arguments up to the destination marks: the sources (and options).
static char** source_args = nullptr;
static int source_count = 0;

// Opens the printer the first time it is selected; ends the run when it cannot.
static void select_printer()
{
    if (!destinations.printer && !printer_open()) {
        msg_outside(MSG_NO_PRINTER, printer_name());
        plat_exit(1);
    }
    select_printer_destination();
}

// "&name": the rest of the argument is the output file, created or emptied
// (a file is written beside its old text, which it replaces at the end).
static void select_file(const char* name)
{
    if (name[0] == 0) {
        msg(MSG_BAD_REDIRECTION);
        plat_exit(1);
    }
    int stream = file_open_output(name);
    if (stream < 0) {
        msg_outside(MSG_CANNOT_CREATE_OUTPUT, name);
        plat_exit(1);
    }
    select_output_file(name, stream);
}

// Ends the run, before anything is created or emptied, when a destination
// would write a source named on the command line.
static void refuse_source(const char* what, const char* name)
{
    for (int i = 1; i < source_count; i++) {
        if (source_args[i][0] != '-' && same_file(name, source_args[i])) {
            msg_outside(MSG_DESTINATION_IS_SOURCE, what, name, source_args[i]);
            plat_exit(1);
        }
    }
}

// Checks every destination of the marks against the sources.
static void check_marks(const char* arg)
{
    for (const char* p = arg;; p++) {
        if (*p == ')') {
            refuse_source(MSG_WHAT_PRINTER, printer_name());
        } else if (*p == '&') {
            refuse_source(MSG_WHAT_OUTPUT_FILE, p + 1);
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
            select_console();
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

bool is_destination_mark(int c)
{
    return c == '&' || c == '+' || c == ')';
}

static bool is_long_option(const char* arg)
{
    return arg[0] == '-' && arg[1] == '-';
}

void scan_destinations(int* argc, char** argv)
{
    clear_destinations();
    int kept = *argc < 1 ? *argc : 1;
    while (kept < *argc && !is_destination_mark(argv[kept][0]))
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

void set_page_range(const char* text)
{
    const char* p = text;
    int16_t n = read_digits(&p);
    if (n != 0)
        put_param(P_FIRST_PAGE, n);
    if (*p == '-') {
        p++;
        int16_t m = read_digits(&p);
        if (m != 0)
            put_param(P_LAST_PAGE, m);
    } else {
        put_param(P_LAST_PAGE, params.first_page);
    }
}

// Typed lines from standard input, each prompted with the letter.
static void keyboard_input(unsigned char letter)
{
    set_keyboard_letter(letter);
    set_infile(-1);
    stdin_clear_eof();
    main_loop();
    msg(MSG_END_OF_KEYBOARD, letter);
    set_keyboard_letter(0);
}

static void option(const char* arg)
{
    unsigned char letter = static_cast<unsigned char>(arg[1]);
    if (letter == 0)
        return;  // a lone hyphen: announced, nothing more
    letter = static_cast<unsigned char>(to_upper(letter));
    switch (letter) {
    case 'M': list_macros(); break;
    case 'D': list_diversions(); break;
    case 'F': outch(12); break;
    case 'G': print_glossary(); break;
    case 'I': list_strings(); break;
    case 'R': list_registers(); break;
    case 'S': set_plain_by_rule(P_ST, 1, '0'); break;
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
    close_diversion_named(upper);
}

// Ends the page in progress: the last partial line and the rest of the page.
static void end_page()
{
    if (page.VL > 0 || line_pending())
        space_lines(MAX_LINES);
}

static void source(const char* name)
{
    close_same_diversion(name);
    int h = open_source_as_given(name);
    tell_name(NAME_FILE, NAMED_ARGUMENT, name, nullptr, h);
    if (h < 0) {
        msg_outside(MSG_CANNOT_OPEN_SOURCE, name);
        note_failure();
        return;
    }
    set_infile(h);
    main_loop();
    report_read_error(infile, name, true);
    end_page();
    if (!quiet_messages)
        msg_outside(MSG_DONE_PROCESSING, name);
    close_source(infile);
    set_infile(-1);
}

// Writes s to the standard output.
static void print_out(const char* s)
{
    for (; *s != 0; s++)
        console_put(static_cast<unsigned char>(*s));
    console_flush();
}

// The set named by the option or variable what; the run ends (status 2)
// when name names none.
static void set_codeset(const char* what, const char* name, bool encoding)
{
    CodeSet set;
    if (!find_codeset(name, encoding, &set)) {
        msg_outside(encoding ? MSG_BAD_ENCODING : MSG_BAD_CHARSET, "kelvo", what, name);
        plat_exit(2);
    }
    if (encoding)
        set_run_encoding(set);
    else
        set_run_charset(set);
}

// The value of an argument --name=VALUE, or nullptr when arg is not one.
static const char* option_value(const char* arg, const char* name)
{
    size_t n = std::strlen(name);
    return std::strncmp(arg, name, n) == 0 && arg[n] == '=' ? arg + n + 1 : nullptr;
}

static bool encoding_given, charset_given, mode_given;

// --encoding=NAME and --charset=NAME; false for any other argument.
static bool encoding_option(const char* arg)
{
    if (const char* v = option_value(arg, "--encoding")) {
        set_codeset("--encoding", v, true);
        encoding_given = true;
        return true;
    }
    if (const char* v = option_value(arg, "--charset")) {
        set_codeset("--charset", v, false);
        charset_given = true;
        return true;
    }
    return false;
}

// KELVO_ENCODING and KELVO_CHARSET, where no option has given them.
static void read_encodings()
{
    const char* v = env_value("KELVO_ENCODING");
    if (!encoding_given && v != nullptr)
        set_codeset("KELVO_ENCODING", v, true);
    v = env_value("KELVO_CHARSET");
    if (!charset_given && v != nullptr)
        set_codeset("KELVO_CHARSET", v, false);
}

// --safe and --unsafe (the later one holds); false for any other argument.
static bool mode_option(const char* arg)
{
    bool safe = std::strcmp(arg, "--safe") == 0;
    if (!safe && std::strcmp(arg, "--unsafe") != 0)
        return false;
    set_run_mode(safe ? MODE_SAFE : MODE_UNSAFE);
    mode_given = true;
    return true;
}

// Whether the environment variable name is set to something other than
// nothing or 0.
static bool env_on(const char* name)
{
    const char* v = env_value(name);
    return v != nullptr && v[0] != 0 && std::strcmp(v, "0") != 0;
}

// KELVO_SAFE and KELVO_UNSAFE, where no option has given the mode; safe
// holds when both are set.
static void read_mode()
{
    if (mode_given)
        return;
    if (env_on("KELVO_SAFE"))
        set_run_mode(MODE_SAFE);
    else if (env_on("KELVO_UNSAFE"))
        set_run_mode(MODE_UNSAFE);
}

// An argument that begins with two hyphens: --help, --version, --quiet, the
// encodings, the modes, or refused.
static void long_option(const char* arg)
{
    if (encoding_option(arg) || mode_option(arg))
        return;
    if (std::strcmp(arg, "--quiet") == 0) {
        set_quiet_messages(true);
        return;
    }
    if (std::strcmp(arg, "--help") == 0) {
        print_out(TEXT_HELP);
        plat_exit(0);
    }
    if (std::strcmp(arg, "--version") == 0) {
        print_out(TEXT_VERSION);
        plat_exit(0);
    }
    msg_outside(MSG_UNKNOWN_LONG_OPTION, arg);
    plat_exit(2);
}

// The long options among the arguments that the run would read; they are
// taken out of the arguments.
static void long_options(int* argc, char** argv)
{
    set_quiet_messages(false);
    set_run_mode(MODE_DEFAULT);
    encoding_given = charset_given = mode_given = false;
    int kept = 1, i = 1;
    for (; i < *argc && !is_destination_mark(argv[i][0]); i++) {
        if (is_long_option(argv[i]))
            long_option(argv[i]);
        else
            argv[kept++] = argv[i];
    }
    for (; i < *argc; i++)
        argv[kept++] = argv[i];
    *argc = kept;
    argv[kept] = nullptr;
    read_encodings();
    read_mode();
}

// The size of setting s from the environment, or the run ends.
static int read_size(const SizeSetting& s)
{
    int size;
    const char* text;
    if (!size_from_environment(s, &size, &text)) {
        msg_outside(MSG_BAD_SIZE_SETTING, s.name, s.lo, s.hi, text);
        plat_exit(2);
    }
    return size;
}

static void read_sizes()
{
    for (const SizeSetting& s : size_settings)
        s.set(read_size(s));
}

static void sign_on()
{
    if (quiet_messages)
        return;
    msg(MSG_SIGN_ON_1);
    msg(MSG_SIGN_ON_2);
    msg(MSG_SIGN_ON_3);
}

// The folders of the run: the current one and those of the sources.
static void run_folders(int argc, char** argv)
{
    begin_run_folders();
    for (int i = 1; i < argc && !is_destination_mark(argv[i][0]); i++) {
        if (argv[i][0] != '-')
            add_source_folder(argv[i]);
    }
}

static int run(int argc, char** argv)
{
    long_options(&argc, argv);
    read_sizes();
    run_folders(argc, argv);
    start_budgets();
    scan_destinations(&argc, argv);
    sign_on();
    if (argc <= 1) {
        msg(MSG_USAGE);
        plat_exit(1);
    }
    for (int i = 1; i < argc; i++) {
        if (!quiet_messages)
            msg_outside(MSG_NOW_PROCESSING, argv[i]);
        if (argv[i][0] == '-')
            option(argv[i]);
        else
            source(argv[i]);
    }
    end_page();
    close_all_diversions();
    close_output();
    return run_failed() ? 1 : 0;
}

void reset_formatter()
{
    reset_params();
    reset_output();
    reset_text();
    reset_input();
    reset_definitions();
    reset_translate();
    reset_device();
    reset_format();
}

int kelvo_run(int argc, char** argv)
{
    reset_formatter();
    return plat_run(run, argc, argv);
}
