// The size settings of a run, KELVO_POOL and KELVO_PUSHBACK: their ranges and what value is valid.
#include "driver/sizes.h"

#include "base/limits.h"
#include "definitions/definitions.h"
#include "input/input.h"
#include "platform/platform.h"

const SizeSetting size_settings[SIZE_SETTINGS] = {
    {"KELVO_POOL", TRTBL_SIZE, TRTBL_MAX, set_pool_size},
    {"KELVO_PUSHBACK", PUSHBACK_SLOTS, PUSHBACK_MAX, set_pushback_slots},
};

bool size_from_environment(const SizeSetting& s, int* value, const char** text)
{
    *value = static_cast<int>(s.lo);
    *text = env_value(s.name);
    if (*text == nullptr)
        return true;
    long v = 0;
    const char* p = *text;
    while (*p >= '0' && *p <= '9' && v <= s.hi)
        v = v * 10 + (*p++ - '0');
    if (p == *text || *p != 0 || v < s.lo || v > s.hi)
        return false;
    *value = static_cast<int>(v);
    return true;
}
