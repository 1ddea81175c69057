// The watching preview: a run, then a look at the files it read every
// tenth of a second, and a new run once a change has settled.
#include "viewer/watch.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/memory_file.h"
#include "platform/platform.h"
#include "viewer/hooks.h"
#include "viewer/preview.h"

namespace kv {

namespace {

// How often the files are looked at; a change is taken once two looks in
// a row agree, so a preview follows a save within about two of these.
constexpr long LOOK_EVERY_NS = 100 * 1000 * 1000;

// What a look at a file sees; a change of any of it is a change.
struct Stamp {
    bool exists = false;
    unsigned long long dev = 0, ino = 0;
    long long size = 0, sec = 0, nsec = 0;
    bool operator==(const Stamp& o) const
    {
        return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
               sec == o.sec && nsec == o.nsec;
    }
};

// The file at path, found as the run finds a name to read.
Stamp stamp_of(const std::string& path)
{
    struct stat st;
    if (stat(found_path(path.c_str()).c_str(), &st) != 0) return Stamp();
    return Stamp{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

std::vector<Stamp> look(const std::vector<std::string>& paths)
{
    std::vector<Stamp> stamps;
    for (const std::string& p : paths) stamps.push_back(stamp_of(p));
    return stamps;
}

void pause_a_look()
{
    struct timespec t = {0, LOOK_EVERY_NS};
    while (nanosleep(&t, &t) != 0) {
    }
}

void wait_for_change(const std::vector<std::string>& paths)
{
    std::vector<Stamp> before = look(paths), now = before;
    while (now == before) {
        pause_a_look();
        now = look(paths);
    }
    for (;;) {
        pause_a_look();
        std::vector<Stamp> again = look(paths);
        if (again == now) return;
        now = again;
    }
}

void add_path(std::vector<std::string>& paths, const std::string& path)
{
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
}

// The files to watch: those the run read, the names it could not open
// for reading (a .SO file not yet written) and the sources named on the
// command line, so that one that is missing is seen when it comes.
std::vector<std::string> watched(const Options& o, const PreviewResult& run)
{
    std::vector<std::string> paths;
    for (const ReadFile& f : run.read) add_path(paths, f.path);
    for (const std::string& name : run.missing) add_path(paths, name);
    for (const std::string& a : o.args) {
        if (!a.empty() && a[0] != '-') add_path(paths, a);
    }
    return paths;
}

void copy_out(int fd)
{
    static unsigned char buf[1 << 16];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) write_all(1, buf, n);
}

// A preview for standard output is made in memory and shown once its run
// has ended well (the terminal cleared first); a failed run shows the
// last good one again.
PreviewResult preview_to_stdout(const Options& o, int* fresh, int* good, bool sign_on)
{
    if (o.form == Form::Terminal)
        write_all(1, reinterpret_cast<const unsigned char*>("\x1b[H\x1b[2J"), 7);
    ftruncate(*fresh, 0);
    lseek(*fresh, 0, SEEK_SET);
    PreviewResult run = preview(o, true, *fresh, sign_on);
    if (run.written) std::swap(*fresh, *good);
    copy_out(*good);
    return run;
}

// "kelvo-view: watching 3 files for changes, 1 of them not there yet (Ctrl-C ends)"
void tell_watched(const std::vector<Stamp>& stamps)
{
    size_t absent = 0;
    for (const Stamp& s : stamps) absent += s.exists ? 0 : 1;
    std::string missing = absent ? ", " + std::to_string(absent) + " of them not there yet" : "";
    if (absent && stamps.size() == 1) missing = ", not there yet";
    std::fprintf(stderr, "kelvo-view: watching %zu %s for changes%s (Ctrl-C ends)\n",
                 stamps.size(), stamps.size() == 1 ? "file" : "files", missing.c_str());
}

}  // namespace

void watch(const Options& o)
{
    int fresh = memory_file_create("kelvo-view"), good = memory_file_create("kelvo-view");
    // The sign-on is shown by the first run alone.
    for (bool first = true;; first = false) {
        PreviewResult run = o.to_stdout() ? preview_to_stdout(o, &fresh, &good, first)
                                          : preview(o, true, -1, first);
        std::vector<std::string> paths = watched(o, run);
        tell_watched(look(paths));
        wait_for_change(paths);
    }
}

}  // namespace kv
