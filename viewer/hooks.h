// Runs the formatter with its output going into a printer model.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/wrap.h"
#include "viewer/model.h"
#include "viewer/output.h"

namespace kv {

// What the formatter's code sequence at pool position code is: one of the
// two line-feed switches, a translation, a printer code, or an output code.
CodeInfo classify_code(pos_t code);

// What a run did besides printing.
struct RunResult {
    int status = 0;                // the formatter's exit status
    bool fatal = false;            // the run was ended by an error
    std::vector<ReadFile> read;    // the files it read from disk, each once
    // The names it could not open for reading, each once: what --watch waits
    // for, and what an output name must not be found by next time.
    std::vector<std::string> missing;
    // The escp printer printed from its table text that the run sent in
    // another charset: what to tell of it, once; else empty.
    std::string charset_note;
};

// Told of each file as the run opens it for reading.
using ReadSeen = std::function<void(const ReadFile& file)>;

// The path at which a run finds name to read: as written, or else the one
// that ignoring the case of letters gives (so that a missing part.txt is
// found once PART.TXT comes); name itself when neither is there.
std::string found_path(const char* name);

// The files named among the formatter's arguments that exist, found as
// the run would find them: the sources it would read.
std::vector<ReadFile> named_sources(const std::vector<std::string>& args);

// One whole formatter run over args (args[0] is the program's name): every
// byte it prints goes into printer, which is finished afterwards. Its
// diversions are written to memory and read back from there, so the run
// changes no file. Without sign_on its three lines are left out (the later
// runs of --watch); every other message is as kelvo's.
RunResult run_formatter(Printer& printer, const std::vector<std::string>& args,
                        const ReadSeen& seen = nullptr, bool sign_on = true);

}  // namespace kv
