// The SDL display's modes, surfaces, presents and gamma ramp are not written
// yet: every call must say so instead of pretending to show anything. (The
// SDL windows and painting are tested on a real X server,
// tests/host/platform/x11; the SDL sound output in test_audio_sdl.cpp.)
#include "host/platform/backend.h"
#include "host/platform/display.h"
#include "host/platform/window.h"

#include <gtest/gtest.h>

#include "host/platform/print_geometry.h"

#include <vector>

namespace {

namespace pd = plat::display;
namespace pw = plat::window;

TEST(SdlVideoAndAudio, CallsReportUnavailable) {
  plat::set_backend(plat::Backend::sdl);
  static const uint8_t pixel = 0;

  struct Case {
    const char* name;
    plat::Result (*call)();
  };
  const Case cases[] = {
      {"modes", [] { std::vector<plat::DisplayMode> v; return pd::modes(true, &v); }},
      {"current mode", [] { plat::DisplayMode m; return pd::current_mode(&m); }},
      {"set mode", [] { return pd::set_mode(640, 480, 2, 0); }},
      {"restore mode", [] { return pd::restore_mode(); }},
      {"display open", [] { return pd::open(1, pw::Form::windowed); }},
      {"create surface", [] { pd::Surface s; return pd::create_surface(4, 4, plat::format_xrgb8888, &s); }},
      {"lock", [] { pd::Locked l; return pd::lock(1, &l); }},
      {"fill black", [] { return pd::fill_black(1, {0, 0, 1, 1}); }},
      {"present 1:1", [] { return pd::present_1to1(1, 0, 0); }},
      {"present stretched", [] { return pd::present_stretch(1, {0, 0, 1, 1}, {0, 0, 2, 2}); }},
      {"present", [] { return pd::present(false); }},
      {"set gamma", [] { return pd::set_gamma_ramp({}); }},
      {"get gamma", [] { pd::GammaRamp g; return pd::get_gamma_ramp(&g); }},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), plat::err_unavailable) << c.name;

  // Before any window, the window calls answer "nothing there" (without
  // starting video), and painting into no window fails.
  EXPECT_EQ(pd::paint_image(1, {&pixel, 1, 1, 1, plat::format_indexed8, nullptr}, 0, 0), plat::err_generic);
  EXPECT_EQ(pw::get_rect(1), plat::Rect{});
  EXPECT_FALSE(pw::is_visible(1));
  EXPECT_FALSE(pw::has_focus());
}

}  // namespace
