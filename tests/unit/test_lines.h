// Command lines for the unit tests: the buffer a handler is given, as the
// reading loop gives it, and .RG as the command table carries it out.
#pragma once

#include <cstdint>

#include "base/limits.h"
#include "definitions/definitions.h"
#include "format/format.h"

inline char linebuf[LINE_SIZE];

inline void set_reg(char* line)
{
    int16_t value;
    int sign;
    if (!set_register(line, &value, &sign))
        set_next_page(value, sign);
}
