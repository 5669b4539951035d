// This binary tests the SDL backends as well as the headless ones: like the
// program, it registers them before anything else runs.
#include "src/host/platform/backend_sdl.h"

#include <gtest/gtest.h>

namespace {

class SdlBackends : public ::testing::Environment {
 public:
  void SetUp() override { plat::sdl_backends_register(); }
};

[[maybe_unused]] ::testing::Environment* const sdl_backends = ::testing::AddGlobalTestEnvironment(new SdlBackends);

}  // namespace
