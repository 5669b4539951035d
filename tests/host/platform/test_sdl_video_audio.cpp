// The SDL display under SDL's dummy video driver: the mode list in the four
// virtual depths, surfaces that keep their contents, presents, and the calls
// refused without an opened display. (The SDL windows and pictures are
// tested on a real X server, tests/host/platform/x11; the SDL sound output in
// test_audio_sdl.cpp.)
#include "src/host/platform/backend.h"
#include "src/host/platform/display.h"
#include "src/host/platform/window.h"

#include <gtest/gtest.h>

#include "tests/host/platform/print_geometry.h"

#include <cstring>
#include <vector>

namespace {

namespace pd = plat::display;
namespace pw = plat::window;

// Each case is a captureless lambda, which converts to a plain function pointer, so one loop can
// check calls with different parameters. The handles 1 and 12345 come from no create call in this
// test.
TEST(SdlVideoAndAudio, WithoutAnOpenedDisplayTheDisplayCallsFail) {
  plat::set_backend(plat::Backend::sdl);
  static const uint8_t pixel = 0;
  struct Case {
    const char* name;
    plat::Result (*call)();
  };
  const Case cases[] = {
      {"set mode", [] { return pd::set_mode(640, 480, 2, 0); }},
      {"display open on no window", [] { return pd::open(12345, pw::Form::windowed); }},
      {"create surface", [] { pd::Surface s; return pd::create_surface(4, 4, plat::format_xrgb8888, &s); }},
      {"lock", [] { pd::Locked l; return pd::lock(1, &l); }},
      {"fill black", [] { return pd::fill_black(1, {0, 0, 1, 1}); }},
      {"present 1:1", [] { return pd::present_1to1(1, 0, 0); }},
      {"present stretched", [] { return pd::present_stretch(1, {0, 0, 1, 1}, {0, 0, 2, 2}); }},
      {"present", [] { return pd::present(false); }},
      {"set gamma", [] { return pd::set_gamma_ramp({}); }},
      {"get gamma", [] { pd::GammaRamp g; return pd::get_gamma_ramp(&g); }},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), plat::err_generic) << c.name;
  EXPECT_EQ(pd::restore_mode(), plat::ok);  // nothing to restore
  // A well-formed 1 x 1 image, so the unknown window is what gets refused. The window queries
  // below have no result code: they answer with an empty rectangle and false.
  EXPECT_EQ(pd::paint_image(12345, {&pixel, 1, 1, 1, plat::format_indexed8, nullptr}, 0, 0), plat::err_generic);
  EXPECT_EQ(pw::get_rect(12345), plat::Rect{});
  EXPECT_FALSE(pw::is_visible(12345));
}

TEST(SdlVideoAndAudio, TheDisplayOffersEverySizeInFourDepthsAndKeepsSurfaces) {
  plat::set_backend(plat::Backend::sdl);
  std::vector<plat::DisplayMode> list;
  ASSERT_EQ(pd::modes(false, &list), plat::ok);
  ASSERT_FALSE(list.empty());
  // The list holds groups of four entries, one per depth. For i = 6, i % 4 is 2, so the format
  // must be RGB888, and the width must equal that of entry 4, the first of its group.
  ASSERT_EQ(list.size() % 4, 0u);
  const plat::PixelFormat depths[] = {plat::format_indexed8, plat::format_rgb565, plat::format_rgb888,
                                      plat::format_xrgb8888};
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].format, depths[i % 4]) << "mode " << i;
    EXPECT_EQ(list[i].width, list[i - i % 4].width) << "mode " << i;
  }

  pw::Window w = pw::no_window;
  ASSERT_EQ(pw::create("PLEN: sdl [t]", 0, 0, 64, 48, pw::Form::windowed, false, &w), plat::ok);
  ASSERT_EQ(pd::open(w, pw::Form::windowed), plat::ok);
  for (const plat::PixelFormat& f : depths) {
    SCOPED_TRACE(f.bits);
    pd::Surface s = pd::no_surface;
    ASSERT_EQ(pd::create_surface(10, 6, f, &s), plat::ok);
    pd::Locked l;
    ASSERT_EQ(pd::lock(s, &l), plat::ok);
    EXPECT_EQ(l.format, f);
    // Rows are padded: 10 pixels of 3 bytes take 30 bytes, so the pitch is at least 32. Offsets
    // into the surface must use the pitch, not width times bytes.
    EXPECT_EQ(l.pitch % 16, 0);
    std::memset(l.base, 0x5a, size_t(l.pitch) * l.height);
    pd::unlock(s);
    EXPECT_EQ(pd::present_1to1(s, 3, 2), plat::ok);
    EXPECT_EQ(pd::present_stretch(s, {0, 0, 10, 6}, {0, 0, 64, 48}), plat::ok);
    // The source is one column wider than the 10 x 6 surface, and the call is refused, not
    // clipped.
    EXPECT_EQ(pd::present_stretch(s, {0, 0, 11, 6}, {0, 0, 64, 48}), plat::err_generic);
    EXPECT_EQ(pd::present(false), plat::ok);
    EXPECT_EQ(pd::present(true), plat::ok);
    // The rectangle is left, top, right, bottom, so columns 2 and 3 of rows 1 and 2 turn black.
    // Pixel (0, 0) lies outside and keeps the 0x5a fill, while pixel (2, 1), at one pitch plus two
    // pixels, reads 0.
    ASSERT_EQ(pd::fill_black(s, {2, 1, 4, 3}), plat::ok);
    ASSERT_EQ(pd::lock(s, &l), plat::ok);
    EXPECT_EQ(l.base[0], 0x5a) << "the contents stay after presents";
    EXPECT_EQ(l.base[l.pitch + 2 * f.bytes], 0);
    pd::unlock(s);
    pd::release_surface(s);
    // A released handle is refused, not reused.
    EXPECT_EQ(pd::lock(s, &l), plat::err_generic);
  }
  pw::destroy(w);
  EXPECT_EQ(pd::present(false), plat::err_generic) << "the display closes with its window";
}

}  // namespace
