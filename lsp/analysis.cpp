// Runs the checker from a root document, in its folder, and keeps what the run read.
#include "lsp/analysis.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "base/limits.h"
#include "platform/platform.h"

#include "lsp/safe.h"
#include "common/paths.h"
#include "lsp/uri.h"

namespace klsp {

namespace {

// Runs f(moved) with the working folder set to dir (moved false when that
// failed), and returns to the folder before.
template <typename F>
void in_folder(const std::string& dir, F f)
{
    int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool moved = chdir(dir.c_str()) == 0;
    f(moved);
    if (moved && here >= 0 && fchdir(here) != 0) {
        // The folder before is gone; the next run changes folder itself.
    }
    if (here >= 0)
        close(here);
}

// The run's arguments: the root's file, after --safe in safe mode.
std::vector<std::string> run_args(const std::string& root, const Settings& settings)
{
    if (settings.safe)
        return {"--safe", root};
    return {root};
}

}   // namespace

std::string run_path(const Analysis& a, const std::string& file)
{
    auto known = a.paths.find(file);
    if (known != a.paths.end())
        return known->second;
    std::string path = normal_path(file, a.dir);
    char found[PATH_BUF_SIZE];
    bool last_missing = false;
    if (access(path.c_str(), F_OK) == 0) {
        // as written
    } else if (resolve_name(path.c_str(), found, sizeof found, &last_missing) && !last_missing) {
        path = normal_path(found, "/");
    } else if (auto open = a.open_folded.find(common::upper_case(path)); open != a.open_folded.end()) {
        path = open->second;
    }
    a.paths[file] = path;
    return path;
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

// The encoding setting, given to the run as KELVO_ENCODING while it lasts.
class EncodingForRun {
public:
    explicit EncodingForRun(const std::string& encoding) : set_(!encoding.empty())
    {
        if (!set_)
            return;
        const char* before = std::getenv("KELVO_ENCODING");
        had_ = before != nullptr;
        before_ = had_ ? before : "";
        setenv("KELVO_ENCODING", encoding.c_str(), 1);
    }
    ~EncodingForRun()
    {
        if (set_ && had_)
            setenv("KELVO_ENCODING", before_.c_str(), 1);
        else if (set_)
            unsetenv("KELVO_ENCODING");
    }

private:
    bool set_, had_ = false;
    std::string before_;
};

Analysis analyse(const Document& root, const Documents& docs, const Settings& settings)
{
    Analysis a;
    a.root_uri = root.uri;
    a.root_path = root.path;
    a.dir = common::folder_of(root.path);
    kc::RunOptions options;
    options.args = run_args(common::last_part(root.path), settings);
    options.disabled = settings.disabled;
    CodeSet run = run_codeset(settings.encoding);
    for (const auto& [uri, d] : docs.all()) {
        RunText t = text_for_run(d.text, file_codeset(d.text, run));
        options.overlays[d.path] = std::move(t.bytes);
        if (!t.lacking.empty())
            a.lacking[d.path] = std::move(t.lacking);
        a.open_folded[common::upper_case(d.path)] = d.path;
    }
    {
        EncodingForRun encoding(settings.encoding);
        in_folder(a.dir, [&](bool moved) {
            if (!moved) {   // the folder is gone: the root by its whole path, from here
                options.args = run_args(root.path, settings);
                a.dir = normal_path(".", "/");
            }
            a.outcome = kc::run_check(options);
        });
    }
    a.files.insert(root.path);
    for (const kc::FileOpened& f : a.outcome.files)   // those it could not open too
        a.files.insert(run_path(a, f.name));
    if (settings.safe)
        confine_to_folder(a);
    return a;
}

}   // namespace klsp
