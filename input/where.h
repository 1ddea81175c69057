// Taps through which a program around the formatter (kelvo-check) learns where
// the characters being read come from. Off by default: kelvo's own run never
// sets them, and they must not change what the run does (see ARCHITECTURE.md).
#pragma once

// Called with the bytes taken fresh from a file stream, before they are
// folded or decoded, whenever the character source takes some. A plain run
// gives one character a byte; a character decoded on its own comes as the
// piece of its decoder (last_piece of text/decode.h, whose raw bytes these
// are; none for the second and later characters of a composed group).
using FreshTap = void (*)(int stream, const unsigned char* bytes, int n);

// Steps of the line reader and the expansions.
enum WhereEvent {
    WHERE_LINE_BEGINS,   // get_line starts a line (text: null)
    WHERE_LINE_READ,     // get_line has read a line (text: it; null at the end of input)
    WHERE_REFERENCE,     // a reference character was read; its name follows (text: null)
    WHERE_EXPANSION,     // a macro call or a reference is expanded (text: its name)
    WHERE_TITLE_BEGINS,  // a page's title is printed (text: EH, OH, EF or OF, its kind)
    WHERE_TITLE_ENDS,    // the title is printed (text: null)
    WHERE_LINE_PRINTS,   // a device line is about to be printed (text: it, as its sweeps read it)
};
using WhereTap = void (*)(WhereEvent event, const char* text);

// Sets both taps; nullptr turns one off. Owned by input/chars.cpp.
void set_where_taps(FreshTap fresh, WhereTap where);
// The where tap in use (nullptr when off), for the line reader.
extern const WhereTap& where_tap;
