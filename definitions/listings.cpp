// The definition listings of the -I, -M, -R and -D options, on the message stream.
#include "definitions/definitions.h"

#include <cstring>

#include "base/messages.h"
#include "platform/platform.h"

// An entry starts with the 2-byte link to the next one; its name follows, ended by a zero byte.
static const char* entry_name(pos_t e)
{
    return pool_str(static_cast<pos_t>(e + 2));
}

// The value behind an entry's name.
static pos_t entry_value(pos_t e)
{
    // For the name "AB" in an entry at 100, the name starts at 102 and the value at 102 + 2 + 1 =
    // 105.
    return static_cast<pos_t>(e + 2 + std::strlen(entry_name(e)) + 1);
}

void list_separator()
{
    msg(MSG_LIST_SEPARATOR);
}

void list_strings()
{
    msg(MSG_LIST_STRINGS);
    for (pos_t e = string_list; e != NULLPOS; e = pool_get_pos(e)) {
        msg(MSG_LIST_STRING_AT, static_cast<unsigned>(e));
        msg(MSG_LIST_STRING_NAME, entry_name(e));
        msg(MSG_LIST_STRING_TEXT, pool_str(entry_value(e)));
    }
    list_separator();
}

void list_macros()
{
    msg(MSG_LIST_MACROS);
    // A new macro is linked in front of the old head, so the latest definition is listed first.
    for (pos_t e = macro_list; e != NULLPOS; e = pool_get_pos(e)) {
        msg(MSG_LIST_MACRO_NAME, static_cast<unsigned>(e), entry_name(e));
        // The body is one zero-terminated text with a newline behind each of its lines, so a
        // single message prints all of it.
        msg(MSG_LIST_MACRO_BODY, pool_str(entry_value(e)));
    }
    list_separator();
}

void list_registers()
{
    msg(MSG_LIST_REGISTERS);
    for (pos_t e = register_list; e != NULLPOS; e = pool_get_pos(e)) {
        msg(MSG_LIST_REGISTER_NAME, entry_name(e));
        // A register's value is a 16-bit number stored in the pool, not text as for strings and
        // macros.
        msg(MSG_LIST_REGISTER_VALUE, pool_get16(entry_value(e)));
    }
    list_separator();
}

void list_diversions()
{
    msg(MSG_LIST_DIVERSIONS);
    for (pos_t e = diversion_list; e != NULLPOS; e = pool_get_pos(e)) {
        pos_t v = entry_value(e);
        msg(MSG_LIST_DIVERSION_NAME, entry_name(e));
        // The offsets 2, 4 and 6 are DIV_CHARS, DIV_LINES and DIV_STREAM of diversions.cpp; the
        // two files must change together.
        msg(MSG_LIST_DIVERSION_COUNTS, pool_get16(static_cast<pos_t>(v + 2)),
            pool_get16(static_cast<pos_t>(v + 4)));
        // A diversion whose close failed keeps its stream slot, so it is still listed as open.
        msg(MSG_LIST_DIVERSION_STATE,
            pool_get_pos(static_cast<pos_t>(v + 6)) != NULLPOS ? MSG_LIST_OPEN : MSG_LIST_CLOSED);
    }
    list_separator();
}
