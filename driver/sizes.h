// The sizes of a run that the environment sets, and the rule of the values they may take.
#pragma once

// A size setting: its environment variable, the range of its value, its
// default (kept when the variable is not set) and the setter of the area
// that owns the size.
struct SizeSetting {
    const char* name;
    long lo;
    long hi;
    void (*set)(int size);
    long dflt;
};

// The size settings, in the order a run reads them: KELVO_POOL,
// KELVO_PUSHBACK, and the budgets KELVO_TIME_BUDGET (seconds),
// KELVO_DIVERSION_BUDGET (KiB) and KELVO_MESSAGE_BUDGET (messages of one kind).
constexpr int SIZE_SETTINGS = 5;
extern const SizeSetting size_settings[SIZE_SETTINGS];

// The value that the environment gives s, into *value (s.dflt when it is not
// set), with its text in *text (null when it is not set). false when that
// text is not a decimal number from s.lo to s.hi.
bool size_from_environment(const SizeSetting& s, int* value, const char** text);
