// The case of letters in names, commands and file names; the header includes
// nothing, so that platform/ may use it too. What a character is (blank,
// word end, printable, its class) is text/chars.h's.
#pragma once

inline int to_upper(int c)
{
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

inline void upcase(char* s)
{
    for (; *s != 0; s++)
        *s = static_cast<char>(to_upper(static_cast<unsigned char>(*s)));
}
