// The backend choice with the SDL backends registered (this binary's set-up
// registers them, as the program does first thing).
#include "src/host/platform/backend.h"

#include "src/host/platform/audio.h"
#include "src/host/platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using plat::Backend;

const char* name_of(Backend b) { return b == Backend::headless ? "headless" : "sdl"; }

class BackendChoice : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv("PLEN_PLATFORM");
    plat::set_backend(Backend::headless);
  }
};

TEST_F(BackendChoice, TheEnvironmentPicksHeadlessElseSdl) {
  struct Case {
    const char* name;
    const char* env;  // null: unset
    Backend chosen;
  };
  const Case cases[] = {
      {"unset", nullptr, Backend::sdl},
      {"headless", "headless", Backend::headless},
      {"anything else", "sdl", Backend::sdl},
      {"only the exact word", "Headless", Backend::sdl},
      {"empty", "", Backend::sdl},
  };
  for (const Case& c : cases) {
    if (c.env) setenv("PLEN_PLATFORM", c.env, 1);
    else unsetenv("PLEN_PLATFORM");
    plat::backend_choose_again();
    EXPECT_EQ(name_of(plat::backend()), name_of(c.chosen)) << c.name;
    EXPECT_TRUE(plat::program_run()) << c.name;
  }
}

// The choice is read once: a later change of the environment is not seen.
TEST_F(BackendChoice, TheEnvironmentIsReadAtTheFirstQueryOnly) {
  setenv("PLEN_PLATFORM", "headless", 1);
  plat::backend_choose_again();
  EXPECT_EQ(plat::backend(), Backend::headless);
  unsetenv("PLEN_PLATFORM");
  EXPECT_EQ(plat::backend(), Backend::headless);
}

// A test's choice is not the program's run, and the services follow it at once.
TEST_F(BackendChoice, ATestsChoiceRoutesEveryService) {
  plat::clock::headless::reset();
  plat::clock::headless::set_rate(12345);
  plat::audio::headless::reset();
  // SDL's sound answers for certain: with a driver that is not there.
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  const std::string saved_driver = driver ? driver : "";
  setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
  for (Backend b : {Backend::sdl, Backend::headless, Backend::sdl}) {
    plat::set_backend(b);
    EXPECT_EQ(plat::backend(), b);
    EXPECT_FALSE(plat::program_run()) << name_of(b);
    bool fake = b == Backend::headless;
    EXPECT_EQ(plat::clock::ticks_per_second() == 12345u, fake) << name_of(b);
    EXPECT_EQ(plat::audio::open(44100, 2, 4096), fake ? plat::ok : plat::audio::err_no_device) << name_of(b);
    plat::audio::close();
  }
  if (driver) setenv("SDL_AUDIODRIVER", saved_driver.c_str(), 1);
  else unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(plat::audio::headless::state().opens, 1u);
}

}  // namespace
