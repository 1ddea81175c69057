// The definition pool TRTBL: checked writes, name lookup, field copies and the guard.
#include "definitions/definitions.h"

#include <cstring>

#include "platform/platform.h"

unsigned char TRTBL[TRTBL_MAX + TRTBL_SLACK];
int trtbl_size = TRTBL_SIZE;
pos_t trtbl_free;
pos_t macro_list, string_list, register_list, diversion_list;
bool defining;

[[noreturn]] static void pool_overflow()
{
    msg("\nTRTBL overflow\n");
    plat_exit(1);
}

void pool_put(pos_t at, unsigned char b)
{
    if (at >= trtbl_size)
        pool_overflow();
    TRTBL[at] = b;
}

void pool_check(pos_t end)
{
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
    if (c == delim && c != '\n' && c != 0)
        s++;
    *src = reinterpret_cast<const char*>(s);
    *dst = d;
}

// The command word runs up to the first blank, tab or newline.
static const char* skip_command_word(const char* line)
{
    while (*line != 0 && *line != ' ' && *line != '\t' && *line != '\n')
        line++;
    while (*line == ' ' || *line == '\t')
        line++;
    return line;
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
    if (defining) {
        msg("ILLEGAL double access of TRTBL\n");
        msg("Simultaneous creation of two definitions not possible\n");
        plat_exit(1);
    }
    defining = true;
}

void end_definition()
{
    defining = false;
}

void init_pool()
{
    trtbl_free = 0;
    macro_list = NULLPOS;
    string_list = NULLPOS;
    register_list = NULLPOS;
    diversion_list = NULLPOS;
    end_definition();
}
