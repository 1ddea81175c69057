// Runs the checker from a root document, in the root's folder, and keeps
// what the run read.
#include "lsp/analysis.h"

#include <fcntl.h>
#include <unistd.h>

#include "lsp/uri.h"

namespace klsp {

namespace {

// Runs f with the working folder set to dir, and returns to the folder before.
template <typename F>
void in_folder(const std::string& dir, F f)
{
    int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool moved = chdir(dir.c_str()) == 0;
    f();
    if (moved && here >= 0 && fchdir(here) != 0) {
        // The folder before is gone; the next run changes folder itself.
    }
    if (here >= 0)
        close(here);
}

}   // namespace

std::string run_path(const Analysis& a, const std::string& file)
{
    return normal_path(file, a.dir);
}

std::string root_of(const Document& d, const Documents& docs,
                    const std::map<std::string, Analysis>& runs)
{
    const Document* best = nullptr;
    for (const auto& [uri, run] : runs) {
        const Document* r = docs.find(uri);
        if (r == nullptr || uri == d.uri || d.path.empty() || !run.files.count(d.path))
            continue;
        if (best == nullptr || r->opened < best->opened)
            best = r;
    }
    return best != nullptr ? best->uri : d.uri;
}

Analysis analyse(const Document& root, const Documents& docs, const Settings& settings)
{
    (void)docs;
    Analysis a;
    a.root_uri = root.uri;
    a.root_path = root.path;
    a.dir = root.path.empty() ? normal_path(".", "/") : dir_of(root.path);
    if (root.path.empty())
        return a;
    std::vector<std::string> args{base_of(root.path)};
    in_folder(a.dir, [&] { a.outcome = kc::run_check(args, settings.disabled); });
    a.files.insert(root.path);
    for (const kc::Diagnostic& d : a.outcome.diagnostics)
        a.files.insert(run_path(a, d.place.file));
    return a;
}

}   // namespace klsp
