// One preview: a formatter run whose sheets are drawn as each is finished
// and written to the preview's destination.
#pragma once

#include <vector>

#include "viewer/options.h"
#include "viewer/output.h"

namespace kv {

struct PreviewResult {
    int status = 0;                // kelvo-view's exit status
    bool fatal = false;            // the formatter's run was ended by an error
    bool written = false;          // the preview was put in its place
    std::vector<ReadFile> read;    // the files the run read from disk
    std::vector<std::string> missing;   // the names it could not open for reading
};

// Previews the document once. With keep_on_fatal, a run ended by an error
// writes nothing, and what stood at --out stays. When to is given, the
// terminal, text and HTML forms without --out go there instead of to
// standard output. Without sign_on the run's sign-on is left out.
PreviewResult preview(const Options& o, bool keep_on_fatal, int to = -1, bool sign_on = true);

}  // namespace kv
