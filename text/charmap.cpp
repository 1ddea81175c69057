// The slots of the characters beyond ASCII: which character each internal byte stands for, found by a small hash.
#include "text/charmap.h"

#include <utf8proc.h>

#include <cstring>

#include "base/limits.h"
#include "base/output.h"
#include "base/letter_case.h"
#include "platform/platform.h"
#include "text/codeset.h"
#include "text/encoding.h"

// What each slot (internal byte 128 + i) stands for: a character (cp, from
// 128 on), a raw byte sent as it is (raw, from 128 on), or nothing yet
// (both 0, as a slot starts).
struct Slot {
    int32_t cp;
    int16_t raw;
};
static Slot slots[CHAR_SLOTS];
static int chars_given;
// Open hashing of the characters given: the slot index + 1, 0 when empty.
constexpr int HASH_SIZE = 2 * CHAR_SLOTS;
static uint8_t hash_slot[HASH_SIZE];

static int hash_of(int32_t cp)
{
    return static_cast<int>((static_cast<uint32_t>(cp) * 2654435761u) >> 24) & (HASH_SIZE - 1);
}

void reset_charmap()
{
    for (Slot& s : slots)
        s = Slot{0, 0};
    for (uint8_t& h : hash_slot)
        h = 0;
    chars_given = 0;
    clear_message_bytes();
    set_name_case_match(nullptr);
}

static int free_slot()
{
    for (int i = 0; i < CHAR_SLOTS; i++)
        if (slots[i].cp == 0 && slots[i].raw == 0)
            return i;
    return -1;
}

// Whether a message may show character cp itself: not a control, a line
// or paragraph separator, a surrogate, an unassigned or private one.
static bool shows_in_text(int32_t cp)
{
    switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_CC: case UTF8PROC_CATEGORY_CS: case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_CO: case UTF8PROC_CATEGORY_ZL: case UTF8PROC_CATEGORY_ZP:
        return false;
    default:
        return true;
    }
}

// Whether the file name a (ended by its zero) and the n bytes at b differ at
// most in the case of their characters: an ASCII letter against an ASCII
// letter as at seven bits, a character beyond ASCII by its upper case and
// only against another beyond ASCII; a byte that is no UTF-8 stands for itself.
static bool same_chars_but_case(const char* a, const char* b, size_t n)
{
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(a);
    const auto* q = reinterpret_cast<const utf8proc_uint8_t*>(b);
    size_t la = std::strlen(a), i = 0, j = 0;
    while (i < la && j < n) {
        int32_t ca, cb;
        utf8proc_ssize_t ka = utf8proc_iterate(p + i, static_cast<utf8proc_ssize_t>(la - i), &ca);
        utf8proc_ssize_t kb = utf8proc_iterate(q + j, static_cast<utf8proc_ssize_t>(n - j), &cb);
        if (ka < 0 || kb < 0) {
            ca = p[i], cb = q[j], ka = kb = 1;
        } else if ((ca < 128) != (cb < 128)) {
            return false;
        } else if (ca >= 128) {
            ca = utf8proc_toupper(ca), cb = utf8proc_toupper(cb);
        }
        if (ca != cb && (ca >= 128 || to_upper(ca) != to_upper(cb)))
            return false;
        i += static_cast<size_t>(ka), j += static_cast<size_t>(kb);
    }
    return i == la && j == n;
}

// Tells the sink and the message stream what slot i stands for outside;
// from the first character on, names are matched by characters.
static void announce(int i)
{
    unsigned char shown[4], sent[4];
    int b = 128 + i;
    int n = outside_bytes(b, shown);
    set_message_bytes(b, shown, n);
    if (slots[i].cp == 0) {
        set_byte_output(b, shown, n, -1, nullptr);
        return;
    }
    set_name_case_match(same_chars_but_case);
    int m = encode_char(run_charset, slots[i].cp, sent);
    set_byte_output(b, sent, m, slots[i].cp, run_charset.name, shows_in_text(slots[i].cp));
}

int slot_of_char(int32_t cp)
{
    int h = hash_of(cp);
    while (hash_slot[h] != 0) {
        if (slots[hash_slot[h] - 1].cp == cp)
            return 128 + hash_slot[h] - 1;
        h = (h + 1) & (HASH_SIZE - 1);
    }
    int i = free_slot();
    if (i < 0)
        return -1;
    slots[i].cp = cp;
    hash_slot[h] = static_cast<uint8_t>(i + 1);
    chars_given++;
    announce(i);
    return 128 + i;
}

int slot_of_raw(int b)
{
    Slot& own = slots[b - 128];
    if (own.raw == b || (own.cp == 0 && own.raw == 0)) {
        own.raw = static_cast<int16_t>(b);
        return b;
    }
    for (int i = 0; i < CHAR_SLOTS; i++)
        if (slots[i].raw == b)
            return 128 + i;
    int i = free_slot();
    if (i < 0)
        return -1;
    slots[i].raw = static_cast<int16_t>(b);
    announce(i);
    return 128 + i;
}

int32_t char_of_slot(int b)
{
    return b >= 128 && b < 256 && slots[b - 128].cp != 0 ? slots[b - 128].cp : -1;
}

bool slots_in_use()
{
    return chars_given > 0;
}

int outside_bytes(int b, unsigned char out[4])
{
    int32_t cp = char_of_slot(b);
    if (cp >= 0)
        return utf8_bytes(cp, out);
    int raw = b >= 128 && b < 256 && slots[b - 128].raw != 0 ? slots[b - 128].raw : b;
    out[0] = static_cast<unsigned char>(raw);
    return 1;
}

bool outside_text(const char* s, char* out, int size)
{
    int k = 0;
    for (; *s != 0; s++) {
        unsigned char bytes[4];
        int n = outside_bytes(static_cast<unsigned char>(*s), bytes);
        if (k + n >= size)
            return false;
        for (int i = 0; i < n; i++)
            out[k++] = static_cast<char>(bytes[i]);
    }
    out[k] = 0;
    return true;
}
