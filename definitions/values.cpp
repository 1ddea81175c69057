// Strings (.DS) and number registers (.RG), both kept in the definition pool.
#include "definitions/definitions.h"

#include <cstdio>
#include <cstring>

#include "base/messages.h"
#include "base/params.h"
#include "input/input.h"
#include "input/names_tap.h"
#include "input/seam.h"
#include "input/words.h"
#include "platform/platform.h"
#include "platform/safety.h"
#include "text/decode.h"
#include "text/encoding.h"
#include "text/chars.h"

static pos_t pool_pos(const char* p)
{
    return static_cast<pos_t>(reinterpret_cast<const unsigned char*>(p) - TRTBL);
}

void define_string(char* line)
{
    pos_t entry = trtbl_free;
    pool_put_pos(entry, string_list);
    char* name = pool_str(static_cast<pos_t>(entry + 2));
    char* text;
    char* rest;
    split_title(line, name, &text, &rest);
    pool_check(static_cast<pos_t>(pool_pos(rest) + std::strlen(rest) + 1));
    pos_t old = find_name(name, string_list);
    if (old != NULLPOS) {
        msg(MSG_STRING_REDEFINED_1, 7, name, pool_str(old));
        msg(MSG_STRING_REDEFINED_2, text);
    }
    set_list_head(STRING_LIST, entry);
    pool_set_free(pool_pos(rest));
    tell_name(NAME_SETS, NAMED_STRING, name, text);
}

pos_t register_slot(const char* name)
{
    pos_t found = find_name(name, register_list);
    if (found != NULLPOS)
        return found;
    pos_t entry = trtbl_free;
    pool_put_pos(entry, register_list);
    const char* src = name;
    char* dst = pool_str(static_cast<pos_t>(entry + 2));
    copy_field(&src, &dst, 0);
    pos_t value = pool_pos(dst);
    pool_check(value);
    pool_put16(value, 0);
    set_list_head(REGISTER_LIST, entry);
    pool_set_free(static_cast<pos_t>(value + 2));
    return value;
}

void take_name(const char* s, char word[LINE_SIZE])
{
    int n = 0;
    while (n < LINE_SIZE - 1 && !ends_word(static_cast<unsigned char>(s[n]))) {
        word[n] = s[n];
        n++;
    }
    word[n] = 0;
}

bool set_register(char* line, int16_t* value, int* sign)
{
    const char* s = skip_command_word(line);
    char name[LINE_SIZE];
    take_name(s, name);
    *sign = 0;
    *value = NO_ARG;
    if (name[0] != 0)
        *value = get_arg(s, sign);   // reads the word behind the name
    if (std::strcmp(name, "#") == 0)
        return false;
    pos_t slot = register_slot(name);
    int16_t v = pool_get16(slot);
    set_param(&v, *value, *sign, 0, 0, MAX_PAGE);
    pool_put16(slot, v);
    tell_name(NAME_SETS, NAMED_REGISTER, name, nullptr, v);
    return true;
}

// Stores s (with its zero byte) in the pool at p; returns the position behind it.
static pos_t put_pool_string(pos_t p, const char* s)
{
    do {
        pool_put(p, static_cast<unsigned char>(*s));
        p = static_cast<pos_t>(p + 1);
    } while (*s++ != 0);
    return p;
}

// The next character of an answer: UTF-8 decoded when the run or the file
// being read reads characters, else the byte (one above 127 standing for
// itself).
static int answer_char(bool decoded)
{
    return decoded ? typed_char(stdin_getc) : typed_raw(stdin_getc());
}

// Reads the answer to the prompt into buf: the typed line without its
// newline, its first ANSWER_MAX characters kept, zero bytes dropped.
// Returns false when the standard input was at its end.
static bool read_answer(char* buf)
{
    int n = 0;
    bool decoded = run_encoding.kind != CODE_7BIT || source_codeset(infile).kind != CODE_7BIT;
    int c = answer_char(decoded);
    if (c == EOF)
        return false;
    while (c != EOF && c != '\n') {
        if (c != 0 && n < ANSWER_MAX)
            buf[n++] = static_cast<char>(c);
        c = answer_char(decoded);
    }
    buf[n] = 0;
    return true;
}

// Asks for the value of an undefined string, defines it and pushes it back.
// name holds the name and receives the answer.
static void prompt_for_string(char* name)
{
    begin_definition();
    pos_t entry = trtbl_free;
    pool_put_pos(entry, string_list);
    pos_t p = put_pool_string(static_cast<pos_t>(entry + 2), name);
    if (run_mode() == MODE_SAFE) {
        msg(MSG_NO_PROMPT, name);
        name[0] = 0;            // a safe run asks nothing: the empty answer
    } else {
        msg(MSG_PLEASE_DEFINE, 7, name);
        stdin_clear_eof();
        if (!read_answer(name))
            name[ANSWER_MAX] = 0;   // no answer: the name stands for itself
    }
    p = put_pool_string(p, name);
    set_list_head(STRING_LIST, entry);
    pool_set_free(p);
    end_definition();
    tell_name(NAME_RESOLVED, NAMED_UNDEFINED, pool_str(static_cast<pos_t>(entry + 2)), name);
    push_back_string(name);
}

void push_named_value(char* name)
{
    pos_t v = find_name(name, register_list);
    if (v != NULLPOS) {
        tell_name(NAME_RESOLVED, NAMED_REGISTER, name, nullptr, pool_get16(v));
        format_number(pool_get16(v), name, NUMBER_DIGITS);
        push_back_string(name);
        return;
    }
    v = find_name(name, string_list);
    if (v != NULLPOS) {
        tell_name(NAME_RESOLVED, NAMED_STRING, name, pool_str(v));
        push_back_string(pool_str(v));
    } else {
        prompt_for_string(name);
    }
}
