// Taps through which a program around the formatter (kelvo-check) learns where
// the characters being read come from. Null by default: kelvo's own run never
// calls them, and they must not change what the run does.
#pragma once

// Called with the bytes taken fresh from a file stream, before they are
// folded to seven bits, whenever the character source takes some.
extern void (*fresh_tap)(int stream, const unsigned char* bytes, int n);

// Steps of the line reader and the expansions.
enum WhereEvent {
    WHERE_LINE_BEGINS,   // get_line starts a line (text: null)
    WHERE_LINE_READ,     // get_line has read a line (text: it; null at the end of input)
    WHERE_REFERENCE,     // a reference character was read; its name follows (text: null)
    WHERE_EXPANSION,     // a macro call or a reference is expanded (text: its name)
};
extern void (*where_tap)(WhereEvent event, const char* text);
