// The definition pool TRTBL: checked writes, name lookup, field copies and the guard.
#include "definitions/definitions.h"

#include <cstring>

#include "base/messages.h"
#include "platform/platform.h"
#include "text/chars.h"

// Keeps definitions of several kinds in one byte array, threaded into one linked list per kind. An
// entry starts with a two-byte link to the next entry, then its zero-terminated name, then its
// value. Callers write an entry at trtbl_free, publish it with set_list_head and then move the
// free position behind it with pool_set_free. Checked writes end the run when the pool is full.
unsigned char TRTBL[TRTBL_MAX + TRTBL_SLACK];
static int size_in_use = TRTBL_SIZE;
const int& trtbl_size = size_in_use;
static pos_t free_at;
const pos_t& trtbl_free = free_at;
static pos_t heads[LIST_KINDS];
const pos_t& macro_list = heads[MACRO_LIST];
const pos_t& string_list = heads[STRING_LIST];
const pos_t& register_list = heads[REGISTER_LIST];
const pos_t& diversion_list = heads[DIVERSION_LIST];
static bool writing;
const bool& defining = writing;
static unsigned macro_changes;

void set_list_head(ListKind list, pos_t entry)
{
    heads[list] = entry;
    // The count lets a caller notice a changed macro list by comparing two results of
    // macro_list_changes.
    if (list == MACRO_LIST)
        macro_changes++;
}

unsigned macro_list_changes()
{
    return macro_changes;
}

void set_pool_size(int size)
{
    size_in_use = size;
}

[[noreturn]] static void pool_overflow()
{
    msg(MSG_POOL_OVERFLOW);
    plat_exit(1);
}

void pool_set_free(pos_t at)
{
    free_at = at;
}

void pool_put(pos_t at, unsigned char b)
{
    if (at >= trtbl_size)
        pool_overflow();
    TRTBL[at] = b;
}

void pool_check(pos_t end)
{
    // end is the position behind the last byte, so end == trtbl_size still fits, while pool_put
    // refuses a write there.
    if (end > trtbl_size)
        pool_overflow();
}

// References and numbers take two bytes, low byte first.
void pool_put_pos(pos_t at, pos_t v)
{
    pool_put(at, static_cast<unsigned char>(v & 0xFFu));
    pool_put(static_cast<pos_t>(at + 1), static_cast<unsigned char>(v >> 8));
}

pos_t pool_get_pos(pos_t at)
{
    return static_cast<pos_t>(TRTBL[at] | (TRTBL[at + 1] << 8));
}

void pool_put16(pos_t at, int16_t v)
{
    pool_put_pos(at, static_cast<pos_t>(static_cast<uint16_t>(v)));
}

int16_t pool_get16(pos_t at)
{
    return w16(pool_get_pos(at));
}

pos_t find_name(const char* name, pos_t list)
{
    for (pos_t e = list; e != NULLPOS; e = pool_get_pos(e)) {
        const char* entry = pool_str(static_cast<pos_t>(e + 2));
        // The first match wins, so an entry put at the head hides older ones of the same name. For
        // "ab" in an entry at 100 the result is 100 + 2 + 2 + 1 = 105, where the value starts.
        if (std::strcmp(entry, name) == 0)
            return static_cast<pos_t>(e + 2 + std::strlen(entry) + 1);
    }
    return NULLPOS;
}

void copy_field(const char** src, char** dst, int delim)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(*src);
    char* d = *dst;
    int c = *s;
    while (c != delim && c != '\n' && c != 0) {
        *d++ = static_cast<char>(c);
        c = *++s;
    }
    *d++ = 0;
    // Only a real delimiter is stepped over. At a newline or zero byte the source stays put, so
    // further calls give empty fields: "/a/b" splits into "a", "b" and "".
    if (c == delim && c != '\n' && c != 0)
        s++;
    *src = reinterpret_cast<const char*>(s);
    *dst = d;
}

void split_title(const char* line, char* dest, char** centre, char** right)
{
    const char* src = skip_command_word(line);
    int delim = static_cast<unsigned char>(*src);
    if (delim != '\n' && delim != 0)
        src++;   // the parts begin behind the delimiter
    char* d = dest;
    copy_field(&src, &d, delim);
    *centre = d;
    copy_field(&src, &d, delim);
    *right = d;
    copy_field(&src, &d, delim);
}

void begin_definition()
{
    // Definitions cannot nest: a second begin before end_definition stops the run.
    if (writing) {
        msg(MSG_DOUBLE_ACCESS_1);
        msg(MSG_DOUBLE_ACCESS_2);
        plat_exit(1);
    }
    writing = true;
}

void end_definition()
{
    writing = false;
}

void reset_definitions()
{
    reset_diversion_slots();
    size_in_use = TRTBL_SIZE;
    free_at = 0;
    for (pos_t& head : heads)
        head = NULLPOS;
    // The heads were cleared without set_list_head, so the change is counted here.
    macro_changes++;
    end_definition();
}
