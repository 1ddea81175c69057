// The browser module's one entry: kelvo, kelvo-check or kelvo-view, named
// by the first argument, with the arguments after it.
#include <cstdio>
#include <cstring>

#include "platform/taps.h"

int kelvo_main(int argc, char** argv);
int kelvo_check_main(int argc, char** argv);
int kelvo_view_main(int argc, char** argv);

int main(int argc, char** argv)
{
    struct Program {
        const char* name;
        int (*run)(int, char**);
    };
    static const Program programs[] = {
        {"kelvo", kelvo_main}, {"kelvo-check", kelvo_check_main}, {"kelvo-view", kelvo_view_main}};
    // A page has no keyboard: standard input reads as empty without being
    // read, so a prompt gets the answer of a run with no input, and the
    // pause neither rings nor waits.
    detach_input(true);
    for (const Program& p : programs)
        if (argc > 1 && std::strcmp(argv[1], p.name) == 0) return p.run(argc - 1, argv + 1);
    std::fprintf(stderr, "usage: kelvo-web kelvo|kelvo-check|kelvo-view ARGS...\n");
    return 2;
}
