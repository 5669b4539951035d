// A binary that does not link the SDL backends (as the core's test binaries
// and the benchmarks): headless is the only choice, whatever is asked.
#include "src/host/platform/backend.h"

#include "src/host/platform/audio.h"
#include "src/host/platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using plat::Backend;

TEST(BackendWithoutSdl, EveryChoiceIsHeadless) {
  struct Case {
    const char* name;
    const char* env;  // null: unset
  };
  const Case cases[] = {{"unset", nullptr}, {"headless", "headless"}, {"sdl", "sdl"}};
  for (const Case& c : cases) {
    if (c.env) setenv("PLEN_PLATFORM", c.env, 1);
    else unsetenv("PLEN_PLATFORM");
    plat::backend_choose_again();
    EXPECT_EQ(plat::backend(), Backend::headless) << c.name;
    EXPECT_TRUE(plat::program_run()) << c.name << ": the environment chose";
  }
  unsetenv("PLEN_PLATFORM");
}

TEST(BackendWithoutSdl, ATestAskingForSdlGetsTheHeadlessServices) {
  plat::set_backend(Backend::sdl);
  EXPECT_EQ(plat::backend(), Backend::headless);
  EXPECT_FALSE(plat::program_run());
  plat::clock::headless::reset();
  plat::clock::headless::set_now(777);
  EXPECT_EQ(plat::clock::ticks(), 777u);
  plat::audio::headless::reset();
  EXPECT_EQ(plat::audio::open(44100, 2, 4096), plat::ok);
  plat::audio::close();
}

}  // namespace
