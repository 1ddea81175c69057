// The command line of kelvo-view: its own options, then the formatter's.
#pragma once

#include <string>
#include <vector>

#include "viewer/forms.h"
#include "viewer/model.h"
#include "viewer/render.h"

namespace kv {

struct Options {
    Form form = Form::Terminal;
    bool form_given = false;
    std::string out;
    double dpi = 100;
    Setup setup;
    Paper paper;
    bool watch = false;
    bool quiet = false;                  // --quiet: no sign-on, progress or page count
    std::vector<std::string> passed_on;   // --encoding=NAME, --charset=NAME, --quiet: for the run
    std::vector<std::string> args;   // the formatter's arguments
    bool page_range = false;         // among them a -O
    bool to_stdout() const { return out.empty() || out == "-"; }
};

// The options, or the end of the program: --help and --version (status 0),
// a wrong option or setting (status 2).
Options parse_options(int argc, char** argv);

const std::string& usage_text();

}  // namespace kv
