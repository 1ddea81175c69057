// The definition listings of the -I, -M, -R and -D options, on the message stream.
#include "definitions/definitions.h"

#include <cstring>

#include "platform/platform.h"

static const char* entry_name(pos_t e)
{
    return pool_str(static_cast<pos_t>(e + 2));
}

// The value behind an entry's name.
static pos_t entry_value(pos_t e)
{
    return static_cast<pos_t>(e + 2 + std::strlen(entry_name(e)) + 1);
}

void list_separator()
{
    msg("-----------\n");
}

void list_strings()
{
    msg("ENTRIES:\n");
    for (pos_t e = string_list; e != NULLPOS; e = pool_get_pos(e)) {
        msg("%u: ", static_cast<unsigned>(e));
        msg("<%s>", entry_name(e));
        msg(" <%s>\n", pool_str(entry_value(e)));
    }
    list_separator();
}

void list_macros()
{
    msg("MACROS DEFINED:\n");
    for (pos_t e = macro_list; e != NULLPOS; e = pool_get_pos(e)) {
        msg("%u  .%s\n", static_cast<unsigned>(e), entry_name(e));
        msg("%s\n", pool_str(entry_value(e)));
    }
    list_separator();
}

void list_registers()
{
    msg("REGISTERS and <values>:\n");
    for (pos_t e = register_list; e != NULLPOS; e = pool_get_pos(e)) {
        msg("%s ", entry_name(e));
        msg("<%d>\n", pool_get16(entry_value(e)));
    }
    list_separator();
}

void list_diversions()
{
    msg("Diversion files:\n");
    for (pos_t e = diversion_list; e != NULLPOS; e = pool_get_pos(e)) {
        pos_t v = entry_value(e);
        msg("%s: ", entry_name(e));
        msg("%d characters, %d lines [", pool_get16(static_cast<pos_t>(v + 2)),
            pool_get16(static_cast<pos_t>(v + 4)));
        msg("%s", pool_get_pos(static_cast<pos_t>(v + 6)) != NULLPOS ? "open]\n" : "closed]\n");
    }
    list_separator();
}
