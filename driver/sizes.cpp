// The size settings of a run, KELVO_POOL, KELVO_PUSHBACK and the budgets: their ranges and what value is valid.
#include "driver/sizes.h"

#include "base/limits.h"
#include "definitions/definitions.h"
#include "input/input.h"
#include "platform/platform.h"
#include "platform/safety.h"

// Ties each environment variable to its range, setter and default; size_from_environment parses
// and checks the text, and the run then hands the result to the row's setter. For the first two
// rows the default is also the minimum, so the environment can only raise them.
const SizeSetting size_settings[SIZE_SETTINGS] = {
    {"KELVO_POOL", TRTBL_SIZE, TRTBL_MAX, set_pool_size, TRTBL_SIZE},
    {"KELVO_PUSHBACK", PUSHBACK_SLOTS, PUSHBACK_MAX, set_pushback_slots, PUSHBACK_SLOTS},
    {"KELVO_TIME_BUDGET", 1, TIME_BUDGET_MAX, set_time_budget, TIME_BUDGET},
    {"KELVO_DIVERSION_BUDGET", 1, DIVERSION_BUDGET_MAX, set_diversion_budget, DIVERSION_BUDGET},
    {"KELVO_MESSAGE_BUDGET", 1, MESSAGE_BUDGET_MAX, set_message_budget, MESSAGE_BUDGET},
};

bool size_from_environment(const SizeSetting& s, int* value, const char** text)
{
    *value = static_cast<int>(s.dflt);
    *text = env_value(s.name);
    if (*text == nullptr)
        return true;
    long v = 0;
    const char* p = *text;
    // Stopping once v passes s.hi keeps a long digit string from overflowing: with hi 100, "5000"
    // stops at 500.
    while (*p >= '0' && *p <= '9' && v <= s.hi)
        v = v * 10 + (*p++ - '0');
    // An empty text, a sign or a leading blank leaves p unmoved; "12k" stops at the k. *value then
    // still holds the default.
    if (p == *text || *p != 0 || v < s.lo || v > s.hi)
        return false;
    *value = static_cast<int>(v);
    return true;
}
