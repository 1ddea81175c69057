// The source-file stack: .SO reads a file in place of its line, and the end of
// an included file goes back to the file that named it.
#include "input/input.h"

#include <cstring>

#include "base/letter_case.h"
#include "base/messages.h"
#include "base/output.h"
#include "input/names_tap.h"
#include "input/seam.h"
#include "input/words.h"
#include "platform/platform.h"
#include "platform/safety.h"
#include "text/charmap.h"
#include "text/decode.h"
#include "text/encoding.h"

static int stream = -1;
static int16_t depth;
const int& infile = stream;
const int16_t& fstack_depth = depth;

void set_infile(int h)
{
    stream = h;
}

int16_t& fstack_depth_for_tests()
{
    return depth;
}

// The streams that wait for an included file to end; the bottom one is the
// file named on the command line.
static int FSTACK[FSTACK_DEPTH];
// The name of each included file being read, by its depth (1 and on).
static char include_names[FSTACK_DEPTH + 1][LINE_SIZE];

static NamesTap names_step = nullptr;
const NamesTap& names_tap = names_step;

void set_names_tap(NamesTap tap)
{
    names_step = tap;
}

void tell_name(NameEvent event, NameKind kind, const char* name, const char* text, long number)
{
    if (names_step)
        names_step(NameInfo{event, kind, name ? name : "", text ? text : "", number});
}

void report_read_error(int h, const char* name, bool outside)
{
    int error = file_read_error(h);
    if (error == 0)
        return;
    if (outside)
        msg_outside(MSG_READ_ERROR, name, std::strerror(error));
    else
        msg(MSG_READ_ERROR, name, std::strerror(error));
    note_failure();
}

void pop_file()
{
    if (depth > 0) {
        if (stream >= 0) {
            report_read_error(stream, include_names[depth]);
            close_source(stream);
        }
        depth = w16(depth - 1);
        stream = FSTACK[depth];
    }
    clear_pushback();
}

// Begins the decoder of h, a source opened under name; h is -1 when it was not opened.
static int begun(int h, const char* name)
{
    if (h >= 0)
        begin_source(h, written_in_utf8(name) ? utf8_codeset() : run_encoding);
    return h;
}

int open_source_as_given(const char* name)
{
    return begun(file_open_read(name), name);
}

int open_source(const char* name)
{
    char outside[OUTSIDE_NAME_SIZE];
    clear_refusal();
    if (!outside_text(name, outside, sizeof outside))
        return -1;
    return begun(file_open_included(outside), outside);
}

// Why a .SO of name could not be opened.
static void tell_not_opened(const char* name)
{
    switch (last_refusal()) {
    case REFUSED_OUTSIDE: msg(MSG_INCLUDED_OUTSIDE, name); break;
    case REFUSED_NOT_REGULAR: msg(MSG_INCLUDED_NOT_REGULAR, name); break;
    case REFUSED_OWN_OUTPUT: msg(MSG_INCLUDED_OWN_OUTPUT, name); break;
    default: msg(MSG_CANNOT_OPEN_INCLUDED, name); break;
    }
}

void close_source(int h)
{
    end_source(h);
    file_close(h);
}

void source_file(char* line)
{
    char name[LINE_SIZE];
    next_word(line, name);   // the command word
    if (next_word(line, name) == 0) {
        msg(MSG_SO_NO_NAME);
        return;
    }
    char written[LINE_SIZE];
    if (names_step)
        std::strcpy(written, name);
    upcase(name);
    close_diversion_named(name);
    if (depth >= FSTACK_DEPTH) {
        msg(MSG_FSTACK_OVERFLOW);
        plat_exit(1);
    }
    FSTACK[depth] = stream;
    depth = w16(depth + 1);
    stream = open_source(name);
    std::strcpy(include_names[depth], name);
    if (names_step)
        tell_name(NAME_FILE, NAMED_SOURCE, written, nullptr, stream);
    if (stream < 0) {
        tell_not_opened(name);
        note_failure();
        pop_file();
        return;
    }
    drop_end_mark();
}

void reset_input()
{
    clear_pushback();
    set_pushback_slots(PUSHBACK_SLOTS);
    clear_expansion_count();
    clear_keyboard_line();
    set_keyboard_letter(0);
    depth = 0;
    stream = -1;
    for (int i = 0; i < FSTACK_DEPTH; i++)
        FSTACK[i] = -1;
    reset_words();
}
