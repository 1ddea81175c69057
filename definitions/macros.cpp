// Macros: the .DM definer, the lookup of a call and its expansion with arguments.
#include "definitions/definitions.h"

#include <cstring>

#include "base/messages.h"
#include "base/params.h"
#include "input/input.h"
#include "input/names_tap.h"
#include "input/words.h"
#include "platform/platform.h"
#include "text/chars.h"

// Stores the bytes of s up to its newline or end, at p onwards; returns the next position.
static pos_t store_line(pos_t p, const char* s)
{
    for (; *s != 0 && *s != '\n'; s++)
        pool_put(p++, static_cast<unsigned char>(*s));
    pool_put(p++, '\n');
    return p;
}

// Reads body lines up to .EM or the end of input into the pool from p on.
static pos_t read_body(char* line, pos_t p, const char* name)
{
    while (get_line(line, infile) != nullptr) {
        if (line[0] == '.' && is_command(line, "EM")) {
            tell_name(NAME_CLOSES, NAMED_MACRO, name, nullptr, 1);
            return p;
        }
        tell_name(NAME_BODY_LINE, NAMED_MACRO, name, line);
        p = store_line(p, line);
    }
    tell_name(NAME_CLOSES, NAMED_MACRO, name, nullptr, 0);
    return p;
}

// Begins a named entry at trtbl_free and returns the position behind the name.
static pos_t begin_macro_entry(const unsigned char* name)
{
    pos_t p = trtbl_free;
    pool_put_pos(p, macro_list);
    set_list_head(MACRO_LIST, p);
    p = static_cast<pos_t>(p + 2);
    for (; is_name_char(*name); name++)
        pool_put(p++, *name);
    pool_put(p++, 0);
    return p;
}

void define_macro(char* line)
{
    const unsigned char* s = skip_command_word(reinterpret_cast<const unsigned char*>(line));
    begin_definition();
    pos_t p;
    const char* name = "";
    if (*s == '\n' || *s == 0) {
        msg(MSG_MACRO_UNNAMED);
        p = trtbl_free;
        pool_put(p++, 0);
    } else {
        p = begin_macro_entry(s);
        name = pool_str(static_cast<pos_t>(trtbl_free + 2));
    }
    tell_name(NAME_OPENS, NAMED_MACRO, name);
    p = read_body(line, p, name);
    pool_put(p++, 0);
    pool_set_free(p);
    end_definition();
}

// The name a call line invokes: its run of name characters after the period.
static void call_name(const char* line, char name[LINE_SIZE])
{
    int n = 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(line) + 1;
    while (n < LINE_SIZE - 1 && is_name_char(s[n])) {
        name[n] = static_cast<char>(s[n]);
        n++;
    }
    name[n] = 0;
}

pos_t find_macro(const char* line)
{
    char name[LINE_SIZE];
    if (line[0] == 0)
        return NULLPOS;
    call_name(line, name);
    return find_name(name, macro_list);
}

static char no_arg[1];

static bool starts_plain(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
           || c == '+' || c == '-';
}

// Takes one argument at *p and zero-terminates it in place. *carried is the
// delimiter that ended the argument before (0 when none): it stands, now
// overwritten, under *p and is taken again as this argument's delimiter.
static char* take_arg(char** p, int* carried)
{
    char* s = *p;
    int d = *carried;
    if (d == 0) {
        int c = static_cast<unsigned char>(*s);
        if (c == '\n' || c == 0)
            return no_arg;
        if (!starts_plain(c))
            d = c;
    }
    if (d != 0)
        s++;
    char* e = s;
    while (*e != 0 && *e != '\n' && (d != 0 ? static_cast<unsigned char>(*e) != d : !is_blank(*e)))
        e++;
    int ended = static_cast<unsigned char>(*e);
    *e = 0;
    *carried = (d != 0 && ended == d) ? d : 0;
    if (d == 0 && is_blank(ended)) {
        e++;
        while (is_blank(*e))
            e++;
    }
    *p = e;
    return s;
}

void split_args(char* line, char* args[MACRO_ARGS])
{
    char* p = skip_command_word(line);
    int carried = 0;
    for (int i = 0; i < MACRO_ARGS; i++)
        args[i] = take_arg(&p, &carried);
}

// Pushes back the body with each "$0" to "$9" as its argument: from its
// end, the text between two of them in one push each.
static void push_back_body(const char* b, char* const args[MACRO_ARGS])
{
    long end = static_cast<long>(std::strlen(b));
    for (long i = end - 1; i > 0; i--) {
        if (b[i] < '0' || b[i] > '9' || b[i - 1] != '$') continue;
        push_back_bytes(b + i + 1, static_cast<int>(end - i - 1));
        push_back_string(args[b[i] - '0']);
        end = --i;
    }
    push_back_bytes(b, static_cast<int>(end));
}

void expand_macro(pos_t body, const char* line)
{
    char name[LINE_SIZE];
    call_name(line, name);
    count_expansion(name);
    tell_name(NAME_RESOLVED, NAMED_MACRO, name);
    char copy[ARGCOPY_SIZE];
    size_t n = strnlen(line, ARGCOPY_SIZE - 1);
    std::memcpy(copy, line, n);
    copy[n] = 0;
    char* args[MACRO_ARGS];
    split_args(copy, args);
    push_back_body(pool_str(body), args);
}
