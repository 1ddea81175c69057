// The printer's character tables as Unicode: code page 437, the national
// character sets, and the letters that an accent struck over a letter makes.
#include <cctype>

#include "viewer/charsets.h"
#include "viewer/model.h"

namespace kv {

namespace {

// Code page 437, bytes 128 to 255, as Unicode code points.
const char16_t cp437_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The twelve places that the national sets change, and what each set
// prints there (one row per set, in the order of their numbers).
const char national_places[NATIONAL_PLACES + 1] = "#$@[\\]^`{|}~";
const char16_t national_sets[NATIONAL_SETS][NATIONAL_PLACES] = {
    {'#', '$', '@', '[', '\\', ']', '^', '`', '{', '|', '}', '~'},             // USA
    {'#', '$', 0xE0, 0xB0, 0xE7, 0xA7, '^', '`', 0xE9, 0xF9, 0xE8, 0xA8},      // France
    {'#', '$', 0xA7, 0xC4, 0xD6, 0xDC, '^', '`', 0xE4, 0xF6, 0xFC, 0xDF},      // Germany
    {0xA3, '$', '@', '[', '\\', ']', '^', '`', '{', '|', '}', '~'},            // UK
    {'#', '$', '@', 0xC6, 0xD8, 0xC5, '^', '`', 0xE6, 0xF8, 0xE5, '~'},        // Denmark I
    {'#', 0xA4, 0xC9, 0xC4, 0xD6, 0xC5, 0xDC, 0xE9, 0xE4, 0xF6, 0xE5, 0xFC},   // Sweden
    {'#', '$', '@', 0xB0, '\\', 0xE9, '^', 0xF9, 0xE0, 0xF2, 0xE8, 0xEC},      // Italy
    {0x20A7, '$', '@', 0xA1, 0xD1, 0xBF, '^', '`', 0xA8, 0xF1, '}', '~'},      // Spain I
    {'#', '$', '@', '[', 0xA5, ']', '^', '`', '{', '|', '}', '~'},             // Japan
    {'#', 0xA4, 0xC9, 0xC6, 0xD8, 0xC5, 0xDC, 0xE9, 0xE6, 0xF8, 0xE5, 0xFC},   // Norway
    {'#', '$', 0xC9, 0xC6, 0xD8, 0xC5, 0xDC, 0xE9, 0xE6, 0xF8, 0xE5, 0xFC},    // Denmark II
    {'#', '$', 0xE1, 0xA1, 0xD1, 0xBF, 0xE9, '`', 0xED, 0xF1, 0xF3, 0xFA},     // Spain II
    {'#', '$', 0xE1, 0xA1, 0xD1, 0xBF, 0xE9, 0xFC, 0xED, 0xF1, 0xF3, 0xFA},    // Latin America
    {'#', '$', '@', '[', 0x20A9, ']', '^', '`', '{', '|', '}', '~'},           // Korea
};

// Accent marks: the mark as ASCII and as the spacing accent of the
// national sets (0 when none), the combining character that shows it over
// any letter, and the letters it makes: base letters, then the composed
// letters in the same order.
struct Accent {
    char32_t mark, alt, combining;
    const char* letters;
    const char16_t* composed;
};

const Accent accents[] = {
    {'\'', 0xB4, 0x0301, "aeiouyAEIOUYcnszCNSZ",
     u"\u00E1\u00E9\u00ED\u00F3\u00FA\u00FD\u00C1\u00C9\u00CD\u00D3\u00DA\u00DD"
     u"\u0107\u0144\u015B\u017A\u0106\u0143\u015A\u0179"},
    {'`', 0, 0x0300, "aeiouAEIOU",
     u"\u00E0\u00E8\u00EC\u00F2\u00F9\u00C0\u00C8\u00CC\u00D2\u00D9"},
    {'"', 0xA8, 0x0308, "aeiouyAEIOUY",
     u"\u00E4\u00EB\u00EF\u00F6\u00FC\u00FF\u00C4\u00CB\u00CF\u00D6\u00DC\u0178"},
    {'^', 0, 0x0302, "aeiouAEIOU",
     u"\u00E2\u00EA\u00EE\u00F4\u00FB\u00C2\u00CA\u00CE\u00D4\u00DB"},
    {'~', 0, 0x0303, "anoANO", u"\u00E3\u00F1\u00F5\u00C3\u00D1\u00D5"},
    {',', 0xB8, 0x0327, "cCsS", u"\u00E7\u00C7\u015F\u015E"},
    {'/', 0, 0x0338, "oOlL", u"\u00F8\u00D8\u0142\u0141"},
};

// The accent that ch is the mark of, or null.
const Accent* accent_of(char32_t ch)
{
    for (const Accent& a : accents) {
        if (ch == a.mark || (a.alt != 0 && ch == a.alt)) return &a;
    }
    return nullptr;
}

}  // namespace

char32_t cp437(unsigned char ch)
{
    return ch >= 128 ? cp437_high[ch - 128] : ch;
}

char32_t national(int set, unsigned char ch)
{
    if (set <= 0 || set >= NATIONAL_SETS) return ch;
    for (int i = 0; i < NATIONAL_PLACES; ++i) {
        if (national_places[i] == static_cast<char>(ch)) return national_sets[set][i];
    }
    return ch;
}

std::string utf8(char32_t cp)
{
    std::string s;
    if (cp > 0x10FFFF) cp = 0xFFFD;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

std::string glyph_utf8(unsigned char ch)
{
    return utf8(cp437(ch));
}

bool is_letter(char32_t ch)
{
    if (ch < 128) return std::isalnum(static_cast<int>(ch)) != 0;
    if (ch == 0xD7 || ch == 0xF7) return false;
    return (ch >= 0xC0 && ch <= 0x24F) || (ch >= 0x370 && ch <= 0x3FF);
}

char32_t compose(char32_t letter, char32_t mark)
{
    const Accent* a = accent_of(mark);
    if (letter >= 128 || !a) return 0;
    for (int i = 0; a->letters[i]; ++i) {
        if (static_cast<char32_t>(a->letters[i]) == letter) return a->composed[i];
    }
    return 0;
}

bool is_accent_mark(char32_t ch)
{
    return accent_of(ch) != nullptr;
}

char32_t combining_mark(char32_t ch)
{
    const Accent* a = accent_of(ch);
    return a ? a->combining : 0;
}

}  // namespace kv
