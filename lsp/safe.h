// Safe mode: a run shows nothing it read from outside the folder it runs in.
#pragma once

#include <string>

#include "lsp/analysis.h"

namespace klsp {

// Whether path, its links followed, is the folder dir or lies below it
// (dir in normal form).
bool inside_folder(const std::string& path, const std::string& dir);

// Takes out of a run's outcome what stands in files outside the run's
// folder: their definitions, titles, diagnostics and notes, the references
// to what they define, and the opening of such a file (kept as not opened,
// so that no answer leads to it).
void confine_to_folder(Analysis& a);

}   // namespace klsp
