// How the message stream shows the internal bytes of characters beyond ASCII: each in UTF-8.
#include "platform/platform.h"

#include <cstdio>

// The UTF-8 bytes of each internal byte from 128 on that the character
// layer has given to a character (or to a typed byte that stands elsewhere).
struct Shown {
    unsigned char bytes[4];
    int n;   // 0: shown as it stands
};
static Shown shown[CHAR_SLOTS];
static bool in_use = false;

void set_message_bytes(int b, const unsigned char* bytes, int n)
{
    Shown& s = shown[b - 128];
    s.n = n < 4 ? n : 4;
    for (int i = 0; i < s.n; i++)
        s.bytes[i] = bytes[i];
    in_use = true;
}

void clear_message_bytes()
{
    for (Shown& s : shown)
        s.n = 0;
    in_use = false;
}

bool message_bytes_in_use()
{
    return in_use;
}

int show_text(const char* text, char* out, int size)
{
    int k = 0, whole = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; p++) {
        const Shown* s = *p >= 128 && shown[*p - 128].n > 0 ? &shown[*p - 128] : nullptr;
        int n = s != nullptr ? s->n : 1;
        if (whole == k && k + n < size) {
            for (int i = 0; i < n; i++)
                out[k++] = static_cast<char>(s != nullptr ? s->bytes[i] : *p);
        }
        whole += n;
    }
    out[k] = 0;
    return whole;
}
