// The character tests and small string helpers that every area shares; the
// header includes nothing, so that platform/ may use it too.
#pragma once

// A blank between words: a space or a tab.
inline bool is_blank(int c)
{
    return c == ' ' || c == '\t';
}

// A blank or a newline.
inline bool is_space_char(int c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// What ends a word: a blank, a newline or the end of the string.
inline bool ends_word(int c)
{
    return c == 0 || is_space_char(c);
}

inline int to_upper(int c)
{
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

inline void upcase(char* s)
{
    for (; *s != 0; s++)
        *s = static_cast<char>(to_upper(static_cast<unsigned char>(*s)));
}

// The text behind the command word of a line and the blanks after it.
template <typename Char>
inline Char* skip_command_word(Char* line)
{
    while (!ends_word(static_cast<unsigned char>(*line)))
        line++;
    while (is_blank(static_cast<unsigned char>(*line)))
        line++;
    return line;
}
