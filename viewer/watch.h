// kelvo-view --watch: the preview made again whenever a file that its run
// read changes, until a signal ends the program.
#pragma once

#include "viewer/options.h"

namespace kv {

[[noreturn]] void watch(const Options& o);

}  // namespace kv
