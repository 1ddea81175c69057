// The store of a run's diagnostics: a repeat counted where it was met
// before, and the findings of one check past their limits counted in a note.
#include "checker/engine.h"

#include <utility>

namespace kc {

namespace {

// Counts a diagnostic past a limit in a note of the last one kept; returns its index.
int overflow(Checker& ck, Findings& f, const Place& at, const std::string& what)
{
    Diagnostic& last = ck.store.out.diagnostics[static_cast<size_t>(f.last)];
    f.more++;
    if (f.note < 0) {
        f.note = static_cast<int>(last.notes.size());
        last.notes.push_back({at, ""});
    }
    last.notes[static_cast<size_t>(f.note)].message = "and " + std::to_string(f.more) + " more " +
        what + ", not shown";
    return f.last;
}

// The keys of a diagnostic: its source line and check (for the count of
// one check on one line), and its place, check and text (for a repeat).
std::string line_key(const Place& at, Check check)
{
    return at.file + ":" + std::to_string(at.line) + ":" + check_name(check);
}

std::string seen_key(const Place& at, Check check, const std::string& message)
{
    return at.file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ":" +
        check_name(check) + ":" + message;
}

// A diagnostic met before at the same place with the same text (seen, its
// key) is counted; past LINE_FINDINGS_MAX of one check on one source line
// (line, the key of their count), or CHECK_FINDINGS_MAX of one check in the
// run, the rest are counted in a note of the last one kept. Returns its
// index, or -1 for a new one.
int repeated(Checker& ck, const Place& at, Check check, const std::string& seen,
             const std::string& line)
{
    auto same = ck.store.seen.find(seen);
    ck.store.last_repeated = true;
    if (same != ck.store.seen.end()) {
        ck.store.out.diagnostics[static_cast<size_t>(same->second)].count++;
        return same->second;
    }
    Findings& all = ck.store.per_check[static_cast<size_t>(check)];
    std::string name = check_name(check);
    if (all.kept >= CHECK_FINDINGS_MAX)
        return overflow(ck, all, at, "[" + name + "] in the run");
    auto on_line = ck.store.per_line.find(line);
    if (on_line != ck.store.per_line.end() && on_line->second.kept >= LINE_FINDINGS_MAX)
        return overflow(ck, on_line->second, at, "[" + name + "] on this line");
    return -1;
}

}   // namespace

int add_noted(Checker& ck, const Place& at, Check check, const std::string& message,
              const Chain& chain, const Place& via)
{
    if (check != Check::FORMATTER && ck.store.disabled[static_cast<size_t>(check)])
        return -1;
    std::string seen = seen_key(at, check, message), line = line_key(at, check);
    int known = repeated(ck, at, check, seen, line);
    if (known >= 0)
        return known;
    ck.store.last_repeated = false;
    Diagnostic d;
    d.place = at;
    d.check = check_name(check);
    d.message = message;
    const std::vector<Origin>& expansions = origins(chain);
    for (auto o = expansions.rbegin(); o != expansions.rend(); ++o) {
        const auto& defs = o->macro ? ck.names.macro_defs : ck.names.string_defs;
        auto def = defs.find(o->name);
        if (def == defs.end())
            continue;
        d.notes.push_back({def->second,
                           std::string("in ") + (o->macro ? "macro " : "string ") +
                               outside(o->name) + " defined here"});
    }
    if (via.line > 0)
        d.notes.push_back({via, "read back from the diversion " + via.file + " here"});
    if (d.notes.size() > CHAIN_MAX)
        d.notes.resize(CHAIN_MAX);
    int index = static_cast<int>(ck.store.out.diagnostics.size());
    ck.store.out.diagnostics.push_back(std::move(d));
    ck.store.seen[seen] = index;
    Findings& in_run = ck.store.per_check[static_cast<size_t>(check)];
    for (Findings* f : {&ck.store.per_line[line], &in_run}) {
        f->kept++;
        f->last = index;
    }
    return index;
}

int add(Checker& ck, const Place& at, Check check, const std::string& message,
        const Chain& chain)
{
    return add_noted(ck, at, check, message, chain, read_back_from(ck, at));
}

int add_plain(Checker& ck, const Place& at, Check check, const std::string& message)
{
    return add(ck, at, check, message, nullptr);
}

int report(Checker& ck, const Place& at, Check check, const std::string& message, Level level)
{
    int i = add_plain(ck, at, check, message);
    if (i >= 0)
        ck.store.out.diagnostics[static_cast<size_t>(i)].level = level;
    return i;
}

}   // namespace kc
