// A run's findings as the protocol's diagnostics, file by file.
#pragma once

#include <map>
#include <string>

#include "lsp/sources.h"

namespace klsp {

// The diagnostics of a run by the normal path of the file they stand in.
std::map<std::string, Json> diagnostics_by_file(const Analysis& a, Sources& sources);

// The data a diagnostic is published with (null for none), which the
// client sends back with it.
Json diagnostic_data(const kc::Diagnostic& d);
// The line (0 on) a diagnostic is published on.
int published_line(const kc::Diagnostic& d);

}   // namespace klsp
