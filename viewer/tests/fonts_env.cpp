// Gives the font caches back after the last test, so that a leak check at
// the end of the process sees only what the tests themselves left.
#include <gtest/gtest.h>

#include "viewer/render.h"

namespace {

class Fonts : public ::testing::Environment {
public:
    void TearDown() override { kv::release_fonts(); }
};

::testing::Environment* const fonts = ::testing::AddGlobalTestEnvironment(new Fonts);

}  // namespace
