// Confines what a run in safe mode shows to the files of its folder.
#include "lsp/safe.h"

#include <unistd.h>

#include <algorithm>
#include <map>

#include "common/paths.h"
#include "lsp/names.h"
#include "lsp/uri.h"

namespace klsp {

namespace {

template <class T, class Test>
void drop_if(std::vector<T>& items, Test test)
{
    items.erase(std::remove_if(items.begin(), items.end(), test), items.end());
}

// The path with its links followed; for a file that is not there, its
// folder's links followed.
std::string resolved(const std::string& path)
{
    std::string normal = normal_path(path, "/");
    if (access(normal.c_str(), F_OK) == 0)
        return normal;
    return normal_path(common::folder_of(normal), "/") + "/" + common::last_part(normal);
}

}   // namespace

bool inside_folder(const std::string& path, const std::string& dir)
{
    std::string p = resolved(path);
    std::string folder = dir == "/" ? "" : dir;
    return p == dir || p.compare(0, folder.size() + 1, folder + "/") == 0;
}

void confine_to_folder(Analysis& a)
{
    std::string dir = normal_path(a.dir, "/");
    std::map<std::string, bool> known;   // by file name as the run wrote it
    auto outside = [&](const kc::Place& p) {
        auto it = known.find(p.file);
        if (it == known.end()) {
            std::string path = run_path(a, p.file);
            it = known.emplace(p.file, path != a.root_path && !inside_folder(path, dir)).first;
        }
        return it->second;
    };
    kc::Outcome& o = a.outcome;
    drop_if(o.definitions, [&](const kc::Definition& d) { return outside(d.place); });
    drop_if(o.titles, [&](const kc::TitleSet& t) { return outside(t.place); });
    drop_if(o.references, [&](const kc::Reference& r) {
        return outside(r.place) || (names_a_definition(r.kind) && definition_of(a, r) == nullptr);
    });
    for (kc::FileOpened& f : o.files)
        if (f.opened && outside(kc::Place{f.name, 1, 1}))
            f.opened = false;
    drop_if(o.diagnostics, [&](const kc::Diagnostic& d) { return outside(d.place); });
    for (kc::Diagnostic& d : o.diagnostics) {
        drop_if(d.notes, [&](const kc::Note& n) { return outside(n.place); });
        drop_if(d.fixes, [&](const kc::Fix& f) { return outside(f.place); });
    }
}

}   // namespace klsp
