// The SDL window, display and sound services are not written yet: every call
// must say so instead of pretending to show or play anything.
#include "host/platform/audio.h"
#include "host/platform/backend.h"
#include "host/platform/display.h"
#include "host/platform/window.h"

#include <gtest/gtest.h>

#include "host/platform/print_geometry.h"

#include <array>
#include <vector>

namespace {

namespace pa = plat::audio;
namespace pd = plat::display;
namespace pw = plat::window;

TEST(SdlVideoAndAudio, CallsReportUnavailable) {
  plat::set_backend(plat::Backend::sdl);
  static std::array<pd::PaletteEntry, 256> palette{};
  static const uint8_t pixel = 0;

  struct Case {
    const char* name;
    plat::Result (*call)();
  };
  const Case cases[] = {
      {"window create",
       [] {
         pw::Window w;
         return pw::create("t", 20, 20, 100, 100, pw::Form::windowed, true, &w);
       }},
      {"work area", [] { plat::Rect r; return pw::work_area(&r); }},
      {"desktop mode", [] { plat::DisplayMode m; return pw::desktop_mode(&m); }},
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
      {"paint image", [] { return pd::paint_image(1, {&pixel, 1, 1, 1, plat::format_indexed8, nullptr}, 0, 0); }},
      {"palette", [] { return pd::set_palette(palette); }},
      {"set gamma", [] { return pd::set_gamma_ramp({}); }},
      {"get gamma", [] { pd::GammaRamp g; return pd::get_gamma_ramp(&g); }},
      {"audio open", [] { return pa::open(44100, 2, 65536); }},
      {"audio lock", [] { pa::Parts p; return pa::lock(0, 4, &p); }},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), plat::err_unavailable) << c.name;

  // The value calls answer "nothing there".
  EXPECT_EQ(pw::get_rect(1), plat::Rect{});
  EXPECT_FALSE(pw::is_visible(1));
  EXPECT_FALSE(pw::has_focus());
  EXPECT_EQ(pa::play_cursor(), 0u);
}

}  // namespace
