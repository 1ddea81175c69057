// The character sets by name: seven bits, UTF-8 and the code pages, read through iconv.
#include "text/codeset.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

#include "base/letter_case.h"

// Whether a and b are the same name, ignoring the case of letters.
static bool same_name(const char* a, const char* b)
{
    for (; *a != 0 && *b != 0; a++, b++)
        if (to_upper(static_cast<unsigned char>(*a)) != to_upper(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// The one character that iconv makes of the byte b, -1 when the set has
// none for it, -2 when b alone is not a whole character.
static int32_t page_char(iconv_t cd, int b)
{
    char in = static_cast<char>(b);
    uint32_t out[2] = {0, 0};
    char* ip = &in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 1, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    if (r == static_cast<size_t>(-1))
        return errno == EINVAL ? -2 : -1;
    if (sizeof out - ol != sizeof(uint32_t))
        return -2;
    return static_cast<int32_t>(out[0]);
}

#ifdef __EMSCRIPTEN__
// The pages that the WebAssembly build's C library reads otherwise than
// glibc does (TIS-620 with a character at 0xA0; 1255 and 1258 as plain
// pages, where glibc composes their marks), by their names there: letters
// and digits alone, in upper case. The build refuses them, as it refuses a
// page that its C library lacks, so that no page gives other bytes there.
static const char* const PAGES_READ_OTHERWISE[] = {"TIS620", "CP1255", "WINDOWS1255",
                                                    "CP1258", "WINDOWS1258"};

static bool read_otherwise(const char* name)
{
    char key[CODESET_NAME_SIZE];
    int n = 0;
    for (; *name != 0 && n < CODESET_NAME_SIZE - 1; name++)
        if ((*name >= '0' && *name <= '9') || ((*name | 32) >= 'a' && (*name | 32) <= 'z'))
            key[n++] = static_cast<char>(to_upper(static_cast<unsigned char>(*name)));
    key[n] = 0;
    for (const char* page : PAGES_READ_OTHERWISE)
        if (std::strcmp(key, page) == 0)
            return true;
    return false;
}
#endif

// Reads the code page name into set; false unless it is an 8-bit page
// with ASCII in its low half.
static bool read_page(const char* name, CodeSet* set)
{
#ifdef __EMSCRIPTEN__
    if (read_otherwise(name))
        return false;
#endif
    iconv_t cd = iconv_open("UTF-32LE", name);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    bool ok = true;
    for (int b = 1; b < 128 && ok; b++)
        ok = page_char(cd, b) == b;
    for (int b = 128; b < 256 && ok; b++) {
        int32_t c = page_char(cd, b);
        ok = c != -2;
        set->high[b - 128] = c;
    }
    iconv_close(cd);
    return ok;
}

const char* const* codeset_names()
{
    static const char* const names[] = {"7bit",       "utf-8",       "cp437",        "cp850",
                                        "iso-8859-1", "iso-8859-15", "windows-1252", nullptr};
    return names;
}

bool find_codeset(const char* name, bool seven_bit, CodeSet* set)
{
    if (std::strlen(name) >= sizeof set->name || name[0] == 0)
        return false;
    std::strcpy(set->name, name);
    for (int i = 0; i < CODE_PAGE_HIGH; i++)
        set->high[i] = -1;
    if (seven_bit && same_name(name, "7bit")) {
        set->kind = CODE_7BIT;
        return true;
    }
    if (same_name(name, "utf-8") || same_name(name, "utf8")) {
        set->kind = CODE_UTF8;
        return true;
    }
    set->kind = CODE_PAGE;
    return read_page(name, set);
}

int utf8_bytes(int32_t cp, unsigned char out[4])
{
    if (cp < 0x80) {
        out[0] = static_cast<unsigned char>(cp);
        return 1;
    }
    int n = cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    static const unsigned char lead[5] = {0, 0, 0xC0, 0xE0, 0xF0};
    for (int i = n - 1; i > 0; i--) {
        out[i] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        cp >>= 6;
    }
    out[0] = static_cast<unsigned char>(lead[n] | cp);
    return n;
}

int encode_char(const CodeSet& set, int32_t cp, unsigned char out[4])
{
    if (cp < 0x80) {
        out[0] = static_cast<unsigned char>(cp);
        return cp >= 0 ? 1 : 0;
    }
    if (set.kind == CODE_UTF8)
        return utf8_bytes(cp, out);
    for (int i = 0; i < CODE_PAGE_HIGH; i++) {
        if (set.high[i] == cp) {
            out[0] = static_cast<unsigned char>(128 + i);
            return 1;
        }
    }
    return 0;
}
