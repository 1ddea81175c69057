// One run of the formatter: the jump target of plat_exit and the clean-up.
#include "platform/platform.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "platform/safety.h"
#include "platform/taps.h"

static std::jmp_buf run_end;
static bool in_run = false;
static int exit_status = 0;

static ExitTap exit_tap = nullptr;
static void* taps_context = nullptr;

void set_tap_context(void* context)
{
    taps_context = context;
}

void* tap_context()
{
    return taps_context;
}

void set_exit_tap(ExitTap tap)
{
    exit_tap = tap;
}

// Flushes and closes every stream and makes the layer ready for a new run;
// false when the console or the printer could not take what was left.
static bool reset_layer()
{
    bool ok = console_reset();
    files_reset();
    release_held();
    ok = beside_end_run() && ok;
    release_end_signals();
    return ok;
}

// plat_exit's longjmp skips the frames of the run without running any
// destructor; the longjmp rule (platform.h) keeps that safe.
int plat_run(int (*body)(int, char**), int argc, char** argv)
{
    guard_standard_fds();
    reset_layer();
    exit_status = 0;
    in_run = true;
    if (setjmp(run_end) == 0) {
        exit_status = body(argc, argv);
        files_settle();
    }
    in_run = false;
    end_run_rules();
    if (!reset_layer())
        exit_status = 1;
    return exit_status;
}

const char* env_value(const char* name)
{
    return std::getenv(name);
}

void plat_exit(int status)
{
    files_settle();
    if (exit_tap)
        exit_tap(taps_context, status);
    exit_status = status;
    if (in_run)
        std::longjmp(run_end, 1);
    // Called outside a run: nothing to return to, so end the process.
    reset_layer();
    std::fflush(stderr);
    std::exit(status);
}
