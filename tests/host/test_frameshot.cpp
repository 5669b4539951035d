// The frame shot: PLEN_FRAME_SHOT read once, the frame of its count written
// once as a PNG of the visible area in its real colours (the UI's pens too,
// also in a snapshot), and values that are not "<frame>:<file>" refused with a
// message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "src/host/frameshot.h"
#include "src/host/options.h"
#include "src/host/pens.h"
#include "src/drawing/element.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/ui/uifont.h"
#include "src/video/snapshot.h"
#include "support/png_check.h"

namespace {

namespace fs = std::filesystem;

// Presents hand-drawn bitmaps to the frame shot in this process, decodes the PNG it leaves and
// compares the pixels with the expected colours. The fixture gives each test an empty folder, a
// bitmap and a fresh reading of PLEN_FRAME_SHOT. screen() has to come before draw(), and arm()
// before the first present, since the value read then stays in force until frame_shot_reset(). The
// tests share the global Machine and the environment variable, so what one test sets there must
// not reach the next.
class FrameShot : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(testing::TempDir()) / ("plen_frameshot_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    shot = (dir / "shot.png").string();
  }
  void TearDown() override {
    osd_release_bitmap(bitmap);
    unsetenv("PLEN_FRAME_SHOT");
    frame_shot_reset();
    fs::remove_all(dir);
  }
  void arm(const std::string& value) {
    // Both steps are needed: without the reset the value read for the case before would still hold
    // and the new one would be ignored.
    setenv("PLEN_FRAME_SHOT", value.c_str(), 1);
    frame_shot_reset();
  }
  // A screen whose every pixel tells its frame and place.
  void draw(int frame) {
    // Depths other than 8 are written as 32-bit pixels, so a 16-bit bitmap must not come here; the
    // UI pens test draws its own.
    for (int y = 0; y < bitmap->height; ++y)
      for (int x = 0; x < bitmap->width; ++x) {
        uint32_t v = value(frame, x, y);
        if (bitmap->depth == 8)
          static_cast<uint8_t*>(bitmap->line[y])[x] = static_cast<uint8_t>(v);
        else
          static_cast<uint32_t*>(bitmap->line[y])[x] = v;
      }
  }
  static uint32_t value(int frame, int x, int y) {
    // An 8-bit bitmap keeps the low byte, the sum modulo 256: frame 3, x 8, y 16 gives 150 + 24 +
    // 112 = 286 and so pen 30. The same place in frame 2 gives 236, so a shot of a neighbouring
    // frame cannot pass.
    return static_cast<uint32_t>(frame * 50 + x * 3 + y * 7) * 0x010301u;
  }
  void screen(int depth, Rect visible) {
    Machine->colour_depth = depth;
    bitmap = osd_alloc_bitmap(256, 192, depth);
    ASSERT_NE(bitmap, nullptr);
    Machine->visible_rect = Machine->screen_visible_rect = visible;
  }

  png_check::ShotMachine machine;
  Bitmap* bitmap = nullptr;
  fs::path dir;
  std::string shot;
};

TEST_F(FrameShot, TheFrameOfTheCountIsWrittenOnceInItsColours) {
  struct Case {
    const char* name;
    int depth;
    Rect visible;
    Rect written;  // the visible area cut to the bitmap
  };
  // A Rect reads min x, max x, min y, max y, both ends included. The last area is cut to 0-255 by
  // 100-191 in a bitmap of 256 by 192, which makes a PNG of 256 by 92.
  const Case cases[] = {
      {"8-bit, part of the screen", 8, {8, 247, 16, 183}, {8, 247, 16, 183}},
      {"32-bit, whole screen", 32, {0, 255, 0, 191}, {0, 255, 0, 191}},
      {"an area past the bitmap is cut", 8, {-4, 300, 100, 250}, {0, 255, 100, 191}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    osd_release_bitmap(bitmap);
    screen(c.depth, c.visible);
    png_check::ShotPens pens(c.depth);
    arm("3:" + shot);
    for (int frame = 0; frame < 6; ++frame) {
      draw(frame);
      frame_shot_on_present(bitmap, frame);
      EXPECT_EQ(fs::exists(shot), frame == 3) << "after frame " << frame << " (the shot is removed once checked)";
      if (frame == 3) {
        png_check::Decoded d = png_check::decode(png_check::read_file(shot));
        ASSERT_EQ(d.error, "");
        ASSERT_EQ(d.width, static_cast<uint32_t>(c.written.max_x - c.written.min_x + 1));
        ASSERT_EQ(d.height, static_cast<uint32_t>(c.written.max_y - c.written.min_y + 1));
        int wrong = 0;
        for (uint32_t y = 0; y < d.height; ++y)
          for (uint32_t x = 0; x < d.width; ++x) {
            // PNG coordinates start at the corner of the written area, so its offset is added
            // back: the first pixel of the cut case is x 0, y 100, whose sum 150 + 700 = 850 is
            // pen 82.
            uint32_t v = value(3, c.written.min_x + x, c.written.min_y + y);
            png_check::Rgb want = png_check::expected_colour(c.depth, c.depth == 8 ? v & 0xff : v);
            if (d.at(x, y) != want && wrong++ < 3)
              ADD_FAILURE() << "x " << x << " y " << y << ": " << d.at(x, y) << ", expected " << want;
          }
        EXPECT_EQ(wrong, 0);
        // With the file gone, a second write at frame 4 or 5 would make it exist again and fail
        // the check above.
        fs::remove(shot);
      }
    }
  }
}

// The pens the host allocates itself: the UI's black and white beside the
// game's colours, for the depths whose pens are not colours. The frame shot
// and a snapshot both show each in its colour.
TEST_F(FrameShot, TheUiPensShowInTheirColoursBesideTheGamePens) {
  struct Case {
    const char* name;
    int depth;
    int colours;  // handed to the host's pen allocation
  };
  const Case cases[] = {
      {"8-bit, a few colours: the UI pens are the host's own", 8, 16},
      {"8-bit, a full palette: the UI pens are the darkest and brightest colours", 8, 256},
      {"16-bit: the UI pens are the host's own", 16, 16},
  };
  testsupport::GlobalsGuard globals;
  globals.keep(pen_state, ui_font_state, host_options);
  // Colours are compared byte for byte with those handed in, so the gamma has to leave them
  // unchanged.
  host_options.gamma = 1.0f;
  ElementSet font{};
  font.colortable = ui_font_state.ui_font_colortable;
  Machine->ui_font = &font;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    osd_release_bitmap(bitmap);
    screen(c.depth, {0, 255, 0, 191});
    std::vector<uint8_t> rgb;
    // Each channel stays within 30 to 239, so no game colour is black or white by itself; colour
    // 15, for example, is 55, 37, 185.
    for (int k = 0; k < c.colours; ++k)
      rgb.insert(rgb.end(), {static_cast<uint8_t>(40 + k % 200), static_cast<uint8_t>(30 + k / 2),
                             static_cast<uint8_t>(200 - k % 150)});
    if (c.colours == 256) {  // the darkest and the brightest colour take the UI's places
      std::fill_n(&rgb[3 * 7], 3, uint8_t{0});
      std::fill_n(&rgb[3 * 9], 3, uint8_t{255});
    }
    // Lives for one pass, while Machine->pen_table points into it; each pass sets the pointer
    // again and the end of the test clears it.
    std::vector<uint32_t> pens(c.colours);
    pens_open_display(c.depth, 0);
    ASSERT_EQ(osd_setup_colors(c.colours, rgb.data(), pens.data(), 0, nullptr, nullptr), 0);
    Machine->pen_table = pens.data();
    machine.setup.total_colors = c.colours;
    const uint32_t background = ui_font_state.ui_font_colortable[0], foreground = ui_font_state.ui_font_colortable[1];
    // left half: game colour x % count by columns; right half: UI text on its background
    for (int y = 0; y < bitmap->height; ++y)
      for (int x = 0; x < bitmap->width; ++x) {
        // On row 0, column 128 is background (128 % 3 = 2) and 129 is foreground (129 % 3 = 0);
        // the check below looks at these two. With 256 colours the left half shows the first 128,
        // among them 7 and 9.
        uint32_t pen = x < 128 ? pens[x % c.colours] : (x + y) % 3 ? background : foreground;
        if (c.depth == 8)
          static_cast<uint8_t*>(bitmap->line[y])[x] = static_cast<uint8_t>(pen);
        else
          static_cast<uint16_t*>(bitmap->line[y])[x] = static_cast<uint16_t>(pen);
      }
    auto expect_colours = [&](const std::string& writer, const std::vector<uint8_t>& written) {
      SCOPED_TRACE(writer);
      png_check::Decoded d = png_check::decode(written);
      ASSERT_EQ(d.error, "");
      ASSERT_EQ(d.width, 256u);
      const png_check::Rgb white{255, 255, 255}, black{0, 0, 0};
      EXPECT_EQ(d.at(129, 0), white) << "UI foreground, pen " << foreground;
      EXPECT_EQ(d.at(128, 0), black) << "UI background, pen " << background;
      int wrong = 0;
      for (uint32_t x = 0; x < 128; ++x) {
        const uint8_t* want = &rgb[3 * (x % c.colours)];
        if (d.at(x, 5) != png_check::Rgb{want[0], want[1], want[2]} && wrong++ < 3)
          ADD_FAILURE() << "game colour " << x % c.colours << ": " << d.at(x, 5);
      }
    };
    arm("0:" + shot);
    frame_shot_on_present(bitmap, 0);
    expect_colours("frame shot", png_check::read_file(shot));
    fs::remove(shot);
    png_check::TempFile file;
    snapshot_store_image(&file.handle, bitmap);
    expect_colours("snapshot", file.bytes());
    pens_close_display();
  }
  Machine->pen_table = nullptr;
}

TEST_F(FrameShot, TheVariableIsReadOnce) {
  screen(8, {0, 255, 0, 191});
  png_check::ShotPens pens(8);
  arm("1:" + shot);
  frame_shot_on_present(bitmap, 0);
  setenv("PLEN_FRAME_SHOT", ("0:" + shot).c_str(), 1);  // too late: already read
  // Frame 0 again: had the new value been read, the shot would be written here.
  frame_shot_on_present(bitmap, 0);
  EXPECT_FALSE(fs::exists(shot));
  frame_shot_on_present(bitmap, 1);
  EXPECT_TRUE(fs::exists(shot));
}

TEST_F(FrameShot, BadValuesAreRefusedWithAMessage) {
  screen(8, {0, 255, 0, 191});
  png_check::ShotPens pens(8);
  const std::string refused = "PLEN_FRAME_SHOT: expected <frame>:<file.png>";
  struct Case {
    std::string value;
    std::string message;  // on standard error
  };
  // 2147483648 is one more than a 32-bit int holds, and the number after it is too long even for
  // 64 bits. The last value is well formed and fails only when frame 0 is written, as its folder
  // does not exist. An empty value is no error.
  const Case cases[] = {
      {"", ""},
      {"5", refused},
      {":" + shot, refused},
      {"0:", refused},
      {"-1:" + shot, refused},
      {"+1:" + shot, refused},
      {"1x:" + shot, refused},
      {"2147483648:" + shot, refused},
      {"99999999999999999999:" + shot, refused},
      {"0:" + (dir / "no" / "such" / "dir.png").string(), "PLEN_FRAME_SHOT: could not write frame 0 to "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.value + "\"");
    arm(c.value);
    testing::internal::CaptureStderr();
    // Three presents, yet the count below allows one message, so a refused value may not be
    // reported again with each frame.
    for (int frame = 0; frame < 3; ++frame)
      frame_shot_on_present(bitmap, frame);
    std::string err = testing::internal::GetCapturedStderr();
    if (c.message.empty())
      EXPECT_EQ(err, "");
    else
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(png_check::count_of(err, "PLEN_FRAME_SHOT"), c.message.empty() ? 0 : 1) << err;
    EXPECT_TRUE(fs::is_empty(dir));
  }
}

}  // namespace
