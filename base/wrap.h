// The 16-bit wrap helper and the pool position type that every area shares.
#pragma once

#include <cstdint>

// Brings any integer into 16-bit signed range by wrapping around, so that
// sums, differences and products of 16-bit values never overflow in C++.
inline int16_t w16(long v)
{
    uint16_t u = static_cast<uint16_t>(static_cast<unsigned long>(v) & 0xFFFFu);
    return u < 0x8000u ? static_cast<int16_t>(u)
                       : static_cast<int16_t>(static_cast<int>(u) - 0x10000);
}

// A position in the definition pool: the byte offset from its start.
typedef uint16_t pos_t;
// The null position, different from every real offset (0 included).
constexpr pos_t NULLPOS = 0xFFFF;
