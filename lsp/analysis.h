// The checking runs behind the features: the root of a run, the run, its file names.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "checker/check.h"
#include "lsp/coding.h"
#include "lsp/documents.h"

namespace klsp {

// What the client set: the encoding passed to the checker ("" for the
// document's own declaration or KELVO_ENCODING), the checks left out, and
// safe mode (the runs take --safe, and show nothing of the files outside
// the root's folder).
struct Settings {
    std::string encoding;
    std::set<std::string> disabled;
    bool safe = false;
};

// One run from a root document.
struct Analysis {
    std::string root_uri;
    std::string root_path;         // its normal path, "" for a document that is no file
    std::string dir;               // the root's folder, where the run read its files
    kc::Outcome outcome;
    std::set<std::string> files;   // the normal paths of every file the run read or tried
    // The characters of each open document (by normal path) that the code
    // page it is read in lacks: the run read "?" for them.
    std::map<std::string, std::vector<Lacking>> lacking;
    long generation = 0;           // counts the runs, for the client's eyes only
    std::map<std::string, std::string> open_folded;     // upper-case path -> open document's
    mutable std::map<std::string, std::string> paths;   // run_path's answers, by file name
};

// The normal path of a file that a run named, found as the run finds it:
// as written, else with the case of its letters ignored (on disk, then
// among the open documents).
std::string run_path(const Analysis& a, const std::string& file);

// The document that a run for d starts from: d itself, unless another open
// document's run read d through .SO; then the one of those opened first.
std::string root_of(const Document& d, const Documents& docs,
                    const std::map<std::string, Analysis>& runs);

// One checking run from root over the open documents, each handed to the
// run in the encoding the run reads it in.
Analysis analyse(const Document& root, const Documents& docs, const Settings& settings);

}   // namespace klsp
