// Runs the formatter with its output going into a printer model.
#pragma once

#include <string>
#include <vector>

#include "base/wrap.h"
#include "viewer/model.h"

namespace kv {

// What the formatter's code sequence at pool position code is: one of the
// two line-feed switches, a translation, a printer code, or an output code.
CodeInfo classify_code(pos_t code);

// One whole formatter run over args (args[0] is the program's name): every
// byte it prints goes into printer, which is finished afterwards. Returns
// the formatter's exit status.
int run_formatter(Printer& printer, const std::vector<std::string>& args);

}  // namespace kv
