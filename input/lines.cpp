// The line reader: one source line with its in-line references expanded.
//
// A reference is a name between two reference characters; its value (a
// register in decimal, the page number for "#", or a string's text) is pushed
// back and read on as if it stood in the source. A name that is neither is
// asked for at the console and defined as a string.
#include "input/input.h"

#include <cstdio>

#include "base/params.h"
#include "input/names_tap.h"
#include "input/seam.h"
#include "input/where.h"
#include "input/words.h"
#include "platform/safety.h"

// How reading a reference ended.
enum RefEnd { REF_CLOSED, REF_NEWLINE, REF_END };

// The characters that the next calls of next_char would return up to the
// reference character, a carriage return or behind a newline, at most max,
// taken at once: pushed back ones first, else plain ones of the file.
static int next_run(int stream, char* buf, int max, int stop)
{
    if (pushback_count > 0)
        return next_pushed_chars(buf, max, stop);
    return next_plain_chars(stream, buf, max, stop);
}

// Reads a name up to the reference character, a newline or the end of input.
// Characters past the 255th are read and dropped.
static RefEnd read_name(int stream, int ref, char* name)
{
    int n = next_run(stream, name, NAME_BUF_SIZE - 1, ref);
    if (n > 0 && name[n - 1] == '\n') {
        name[n - 1] = 0;
        return REF_NEWLINE;
    }
    for (;;) {
        int c = next_char(stream);
        if (c == ref || c == '\n' || c == EOF) {
            name[n] = 0;
            return c == ref ? REF_CLOSED : (c == '\n' ? REF_NEWLINE : REF_END);
        }
        if (n < NAME_BUF_SIZE - 1)
            name[n++] = static_cast<char>(c);
    }
}

// Pushes back the value of the reference named name (not empty).
static void expand_reference(char* name)
{
    count_expansion(name);
    if (name[0] == '#' && name[1] == 0) {
        int16_t number = page_number_now();
        tell_name(NAME_RESOLVED, NAMED_PAGE_NUMBER, name, nullptr, number);
        format_number(number, name, NUMBER_DIGITS);
        push_back_string(name);
        return;
    }
    push_named_value(name);
}

// What a reference left to store: nothing (its value was pushed back),
// one character, or the end of the line.
enum RefResult { REF_EXPANDED, REF_STORE, REF_ENDS_LINE };

// Reads and treats one reference; the reference character has been read.
// For REF_STORE the character to store is left in *store.
static RefResult take_reference(int stream, int ref, int* store)
{
    char name[NAME_BUF_SIZE];
    if (where_tap)
        where_tap(WHERE_REFERENCE, nullptr);
    RefEnd end = read_name(stream, ref, name);
    if (name[0] != 0) {
        if (end == REF_NEWLINE)
            push_back('\n');
        expand_reference(name);
        return REF_EXPANDED;
    }
    if (end == REF_END)
        return REF_ENDS_LINE;
    if (end == REF_CLOSED)
        push_back(ref);
    *store = next_char(stream);   // the literal reference character, or the joined line's first
    return *store == EOF ? REF_ENDS_LINE : REF_STORE;
}

// get_line itself; get_line adds the taps around it.
static char* read_line(char* buf, int stream)
{
    int n = next_run(stream, buf, LINE_BUDGET, params.ref_char.s[0]);
    int steps = n;
    if (n > 0 && (buf[n - 1] == '\n' || steps >= LINE_BUDGET)) {
        buf[n] = 0;
        return buf;
    }
    int c = next_char(stream);
    if (c == EOF && n == 0)
        return nullptr;
    for (; c != EOF;) {
        int stored = c;
        bool has_stored = true;
        if (c == params.ref_char.s[0]) {
            RefResult r = take_reference(stream, c, &stored);
            if (r == REF_ENDS_LINE)
                break;
            has_stored = r == REF_STORE;
        }
        if (has_stored) {
            buf[n++] = static_cast<char>(stored);
            if (stored == '\n')
                break;
        }
        if (++steps >= LINE_BUDGET)
            break;
        int k = next_run(stream, buf + n, LINE_BUDGET - steps, params.ref_char.s[0]);
        n += k;
        steps += k;
        if (k > 0 && (buf[n - 1] == '\n' || steps >= LINE_BUDGET))
            break;
        c = next_char(stream);
        if (c == EOF)
            break;
    }
    buf[n] = 0;
    return buf;
}

char* get_line(char* buf, int stream)
{
    check_time_budget();
    clear_lost_char();
    if (!where_tap)
        return read_line(buf, stream);
    where_tap(WHERE_LINE_BEGINS, nullptr);
    char* line = read_line(buf, stream);
    where_tap(WHERE_LINE_READ, line);
    return line;
}
