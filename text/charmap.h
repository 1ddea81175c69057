// The characters beyond ASCII of a run: each stands inside the formatter as a byte from 128 to 255.
//
// The formatter works on bytes: a character of a decoded source that is not
// ASCII is given an internal byte (a slot) the first time it is read, and
// keeps it for the whole run. The output sink sends each slot in the
// charset, messages show it in UTF-8. A byte above 127 typed at the keyboard
// while the run reads seven bits stands for itself: it keeps its own slot
// when that is free, and else gets another slot that is sent as that byte.
// Changed only by text/charmap.cpp.
#pragma once

#include <cstdint>

// The internal byte of character cp (above 127): its slot, given on the
// first call; -1 when every slot is taken.
int slot_of_char(int32_t cp);
// The internal byte that a raw byte b (128 to 255) typed at seven bits
// stands as; -1 when it needs a slot and none is free.
int slot_of_raw(int b);
// The character that internal byte b stands for, -1 when it is no
// character of a decoded source (ASCII, a raw byte, a free slot).
int32_t char_of_slot(int b);
// Whether any slot stands for a character: while none does, every byte
// leaves the formatter as it stands.
bool slots_in_use();
// The bytes that internal byte b stands for outside the formatter (UTF-8
// for a character, the byte itself otherwise) into out; their count.
int outside_bytes(int b, unsigned char out[4]);
// The text s (internal bytes) as it is outside (UTF-8), into out of size
// bytes; false when it does not fit.
bool outside_text(const char* s, char* out, int size);

// No slot given.
void reset_charmap();
