// Strings (.DS) and number registers (.RG), both kept in the definition pool.
#include "definitions/definitions.h"

#include <cstring>

#include "commands/commands.h"
#include "driver/driver.h"
#include "format/format.h"
#include "platform/platform.h"

static pos_t pool_pos(const char* p)
{
    return static_cast<pos_t>(reinterpret_cast<const unsigned char*>(p) - TRTBL);
}

void define_string()
{
    pos_t entry = trtbl_free;
    pool_put_pos(entry, string_list);
    char* name = pool_str(static_cast<pos_t>(entry + 2));
    char* text;
    char* rest;
    split_title(linebuf, name, &text, &rest);
    pool_check(static_cast<pos_t>(pool_pos(rest) + std::strlen(rest) + 1));
    pos_t old = find_name(name, string_list);
    if (old != NULLPOS) {
        msg("%cWarning: <%s> was defined to be <%s>\n", 7, name, pool_str(old));
        msg("...now it is defined to be <%s>\n", text);
    }
    string_list = entry;
    trtbl_free = pool_pos(rest);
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
    register_list = entry;
    trtbl_free = static_cast<pos_t>(value + 2);
    return value;
}

// The word at s, up to a blank, tab, newline or the end, copied into word.
static void take_name(const char* s, char word[LINE_SIZE])
{
    int n = 0;
    while (n < LINE_SIZE - 1 && s[n] != 0 && s[n] != ' ' && s[n] != '\t' && s[n] != '\n') {
        word[n] = s[n];
        n++;
    }
    word[n] = 0;
}

void set_register()
{
    const char* s = linebuf;
    while (*s != 0 && *s != ' ' && *s != '\t' && *s != '\n')
        s++;
    while (*s == ' ' || *s == '\t')
        s++;
    char name[LINE_SIZE];
    take_name(s, name);
    int sign = 0;
    int16_t value = NO_ARG;
    if (name[0] != 0)
        value = get_arg(s, &sign);   // reads the word behind the name
    if (std::strcmp(name, "#") == 0) {
        set_param(&next_page, value, sign, next_page, 1, MAX_PAGE);
        return;
    }
    pos_t slot = register_slot(name);
    int16_t v = pool_get16(slot);
    set_param(&v, value, sign, 0, 0, MAX_PAGE);
    pool_put16(slot, v);
}
