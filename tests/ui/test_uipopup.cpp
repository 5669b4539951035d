// The pop-up text: how long it lasts, what it keeps of a long text, a new one
// replacing the old, and the frame handler drawing it in a message box for
// those frames, then asking for a full redraw that leaves the box out.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "src/machine/popup.h"
#include "src/machine/standin.h"
#include "tests/support/test_uidraw_support.h"

namespace {

using namespace uidraw_test;

class UiPopup : public UiDrawTest {
 protected:
  void SetUp() override {
    UiDrawTest::SetUp();
    ui_state.popup_text[0] = '\0';
    ui_state.popup_frames = 0;
    run_state.full_refresh_pending = 0;
  }
};

TEST_F(UiPopup, LastsItsSecondsOfFramesAndKeeps79Characters) {
  const std::string long_text = "Warning: Game was saved with sound off, but sound is on.  Result may be interesting.";
  struct Case {
    const char* name;
    float rate;
    void (*raise)(const std::string& text);
    const char* text;  // null: the long text
    int frames;
    std::string shown;
  };
  const Case cases[] = {
      {"two seconds at 60", 60.0f, [](const std::string& t) { ui_popup_show(t.c_str()); }, "Load cancelled", 120,
       "Load cancelled"},
      {"two seconds at 59.92, truncated", 59.92f, [](const std::string& t) { ui_popup_show(t.c_str()); },
       "Load cancelled", 119, "Load cancelled"},
      {"formatted through the core's hook", 60.0f,
       [](const std::string& t) { ui_popup_message("Save to position %s", t.c_str()); }, "a", 120,
       "Save to position a"},
      {"timed: three seconds at 59.92", 59.92f,
       [](const std::string& t) { ui_popup_message_timed(3, "%s %d", t.c_str(), 7); }, "cheat", 179, "cheat 7"},
      {"a long text is cut to 79", 60.0f, [](const std::string& t) { ui_popup_show(t.c_str()); }, nullptr, 120,
       long_text.substr(0, 79)},
      {"timed, long", 60.0f, [](const std::string& t) { ui_popup_message_timed(1, "%s", t.c_str()); }, nullptr, 60,
       long_text.substr(0, 79)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setup.frame_rate = c.rate;
    ui_state.popup_frames = 5;  // one being shown: replaced, its count started again
    std::snprintf(ui_state.popup_text, sizeof ui_state.popup_text, "%s", "older");
    c.raise(c.text ? c.text : long_text);
    EXPECT_EQ(std::string(ui_state.popup_text), c.shown);
    EXPECT_EQ(ui_state.popup_frames, c.frames);
  }
  // Every text raised reaches the record whole, for the tests of its callers.
  standin_reset();
  standin_record(true);
  ui_popup_show(long_text.c_str());
  EXPECT_EQ(standin_calls(), std::vector<std::string>{long_text});
}

TEST_F(UiPopup, FrameHandlerShowsTheMessageBoxWhileItLasts) {
  for (const DepthPens& pens : depth_pens) {
    SCOPED_TRACE("depth " + std::to_string(pens.depth));
    use(pens);
    run_state.full_refresh_pending = 0;
    TestBitmap& box = area(24, 20);
    ui_message_box(box.ptr(), "HI");
    const Picture with_box = picture(box);

    setup.frame_rate = 1.5f;  // three frames
    ui_popup_show("HI");
    for (int frame = 0; frame < 4; ++frame) {
      TestBitmap& b = area(24, 20);
      const Picture untouched = picture(b);
      EXPECT_EQ(ui_frame_handler(b.ptr()), 0);
      const bool shown = frame < 3;
      EXPECT_EQ(joined(picture(b)), joined(shown ? with_box : untouched)) << "frame " << frame;
      EXPECT_EQ(ui_state.popup_frames, shown ? 2 - frame : 0) << "frame " << frame;
      EXPECT_EQ(run_state.full_refresh_pending, frame >= 2 ? 1 : 0) << "frame " << frame << ": a full redraw";
    }
  }
}

}  // namespace
