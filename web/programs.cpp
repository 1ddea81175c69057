// The browser module's one entry: kelvo, kelvo-check or kelvo-view, named
// by the first argument, with the arguments after it.
#include <cstdio>
#include <cstring>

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
    for (const Program& p : programs)
        if (argc > 1 && std::strcmp(argv[1], p.name) == 0) return p.run(argc - 1, argv + 1);
    std::fprintf(stderr, "usage: kelvo-web kelvo|kelvo-check|kelvo-view ARGS...\n");
    return 2;
}
