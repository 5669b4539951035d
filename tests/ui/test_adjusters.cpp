// The on-screen adjusters: the list built for a machine; each adjuster's
// steps, limits, modifiers (keys held on the headless keyboard), label, bar
// and default mark; the relative mixer steps and their refusal; the box's
// layout drawn with the UI drawing tests' font.
//
// The labels are read from ui_adjuster_state.label; the bar's percent and
// its mark are read back from the pixels of the drawn box.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "src/host/options.h"
#include "src/host/pens.h"
#include "src/host/platform/audio.h"
#include "src/drawing/accessors.h"
#include "src/machine/cpu_table.h"
#include "src/machine/run_options.h"
#include "src/machine/state.h"
#include "src/machine/timer.h"
#include "src/run/wiring.h"
#include "src/sound/mixer.h"
#include "src/sound/sndintrf.h"
#include "src/ui/adjusters.h"
#include "src/ui/ui.h"
#include "src/ui/uifont.h"
#include "src/video/vectorlist.h"
#include "tests/support/input_fixture.h"
#include "tests/support/test_copy_support.h"
#include "tests/support/test_uidraw_support.h"

namespace {

using inputtest::scan::lalt;
using inputtest::scan::lctrl;
using inputtest::scan::lshift;
// The right-hand twins of the three modifiers above. The cases press keys from either hand, so an
// adjuster that looked at the left key alone would fail.
constexpr uint8_t rshift = 0x36, rctrl = 0x9d, ralt = 0xb8;

using AdjustFn = void (*)(Bitmap*, int, int);

// What one adjuster call showed.
struct Box {
  // The label comes from ui_adjuster_state, which is filled even though no font is set to draw it;
  // the two numbers below come from the drawn pixels.
  std::string label;
  // -1 when no filled pixel is found at the bar's left end.
  int percent;  // the bar's fill
  // -1 when no column of the bar carries a tick.
  int mark;     // the default tick
};

// A machine with sound started on the headless audio ring, two CPUs, the
// headless keyboard, and a 240 x 160 UI area of 6 x 8 cells with no font
// (boxes and bars are drawn, texts are not).
class Adjusters : public inputtest::InputMachine {
 protected:
  // Three different pen values, so that a pixel tells whether it was drawn as box, drawn as bar or
  // not drawn at all.
  static constexpr uint32_t background = 0x11, foreground = 0xEE, untouched = 0x55;
  // The bar's position further down holds for exactly these sizes; changing one of them means
  // working out bar_x, bar_y and bar_last again.
  static constexpr int W = 240, H = 160, CW = 6, CH = 8;

  void SetUp() override {
    InputMachine::SetUp();
    // The pixel accessors are kept along with the data because select_pixel_accessors() below
    // chooses them anew for this fixture's 8-bit bitmap.
    globals.keep(run_options, host_options, pen_state, ui_adjuster_state, vector_list, cpu_table, sched, pen_put,
                 pen_get, box_fill, dirty_rect_report, dirty_rect_sink, ui_state, ui_font_state);
    // Drops the label, the list and the captured mixer levels of an earlier test, which would
    // otherwise be taken for this one's.
    ui_adjuster_state = {};
    pen_state.pen_count = 0;  // no display: nothing for the gamma and brightness setters to mark
    pen_state.pen_dirty = nullptr;
    dirty_rect_sink = nullptr;
    ui_state.ui_orientation_depth = 0;
    Machine->orientation = Machine->ui_orientation = 0;
    Machine->colour_depth = 8;
    select_pixel_accessors();
    Machine->ui_font = nullptr;
    Machine->ui_x = Machine->ui_y = 0;
    Machine->ui_width = W;
    Machine->ui_height = H;
    Machine->ui_char_width = CW;
    Machine->ui_char_height = CH;
    // The colours that bar_percent() and mark_percent() look for: entry 0 is the box's ground,
    // entry 1 its lines, fill and ticks.
    ui_font_state.ui_font_colortable[0] = background;
    ui_font_state.ui_font_colortable[1] = foreground;

    setup.cpus[0].type_word = CPU_Z80;
    setup.cpus[0].clock_hz = 3579545;
    setup.cpus[1].type_word = CPU_Z80;
    // A round clock unlike CPU 0's, so that the overclock test can tell the two apart and expect
    // plain 1050000 cycles a second at 105%.
    setup.cpus[1].clock_hz = 1000000;
    cpu_table.cpu_total = 2;
    plat::audio::headless::reset();
    wiring_install();
    Machine->sample_rate = 44100;
    run_options.resamplefilter = 0;
    run_options.cheat = 0;
    sched_reset_all();
    // Last, because it starts the sound on the machine set up above. These levels become the
    // channels' defaults, which the mixer tests expect as the bar's mark.
    channels({50, 80, 20});
  }

  // The sound is stopped before the ring and the state registry are cleared from under it, and the
  // base fixture, which was set up first, goes last.
  void TearDown() override {
    audio_chips_stop();
    plat::audio::headless::reset();
    state_registry_clear();
    InputMachine::TearDown();
  }

  // The mixer started again with channels of these default levels, labelled
  // "ch0", "ch1" ...; the other channels stay untaken and unnamed.
  void channels(std::initializer_list<int> defaults) {
    // The first call comes from SetUp with nothing running yet; a later one has to stop the
    // running mixer before it can start a fresh one.
    if (sound_started)
      audio_chips_stop();
    // The sound is started several times within one test, so the entries of the last start are
    // removed before the next.
    state_registry_clear();
    // ASSERT_EQ returns from this helper only, so the flag below is set just when the start
    // succeeded.
    ASSERT_EQ(audio_chips_start(), 0);
    sound_started = true;
    for (int level : defaults) {
      // A fresh mixer hands out its channels from 0 upwards, and the tests rely on that: the first
      // default belongs to channel 0, labelled "ch0".
      const int c = mixdown_take_channel(mixdown_level_spec(level, MIXDOWN_PAN_CENTRE, 0));
      mixdown_label_channel(c, ("ch" + std::to_string(c)).c_str());
    }
  }

  // Sets the current levels of channels 0, 1, 2 and so on; the default levels given in channels()
  // stay, so bar and mark can differ.
  void levels(std::initializer_list<int> values) {
    int c = 0;
    for (int v : values)
      mixdown_level_set(c++, v);
  }

  // One frame's call of an adjuster with exactly these keys held.
  Box step(AdjustFn adjust, int argument, const std::vector<uint8_t>& keys, int increment) {
    hold(keys);
    // Repainted for every call, so that a bar or tick left by the previous call cannot be read as
    // this one's.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        bitmap.set(x, y, untouched);
    // The adjuster takes the increment before the argument, the reverse of step()'s own
    // parameters; both are ints, so the compiler would not notice a swap.
    adjust(bitmap.ptr(), increment, argument);
    return {ui_adjuster_state.label, bar_percent(), mark_percent()};
  }

  // The bar: 222 pixels wide from x 9 at y 136, 8 high with rules 1 inside;
  // p % fills 221 x p / 100 + 1 pixels, the mark stands at 221 x d / 100.
  static constexpr int bar_x = 9, bar_y = 136, bar_last = 221;
  // Turns a pixel offset back into the smallest percentage that reaches it. One percent is 2.21
  // pixels, so no two percentages share an offset: 212 gives 96, as 221 x 96 / 100 = 212 while 95
  // gives 209. The search runs past 100 so that an overlong bar shows as a percentage above 100
  // instead of passing for a full one.
  static int percent_for(int pixels) {
    for (int p = 0; p <= 1000; ++p)
      if (bar_last * p / 100 >= pixels)
        return p;
    // The offset lies beyond even 1000%.
    return -1;
  }
  // Counts foreground pixels from the left end along a row inside the bar, clear of the rules and
  // of the ticks' outer rows. A bar at 0% still has one pixel filled, hence the minus one: 1 pixel
  // reads as 0%, 213 pixels as 96%, and no pixel at all as -1.
  int bar_percent() {
    int filled = 0;
    while (bitmap.get(bar_x + filled, bar_y + 3) == foreground)
      ++filled;
    return filled == 0 ? -1 : percent_for(filled - 1);
  }
  // The rules lie one pixel inside, so only the tick lights both the bar's top row and its bottom
  // row, 7 below. A default of 80 stands at offset 176, x 185, and reads back as 80. The last
  // column is included because a default of 100 stands there.
  int mark_percent() {
    for (int x = bar_x; x <= bar_x + bar_last; ++x)
      if (bitmap.get(x, bar_y) == foreground && bitmap.get(x, bar_y + 7) == foreground)
        return percent_for(x - bar_x);
    return -1;
  }

  TestBitmap bitmap{W, H, 8};
  // Tells channels() and the list test whether a running mixer has to be stopped first.
  bool sound_started = false;
};

// Describes a list entry in words by comparing its function pointer; a function missing from the
// table gives "?". An overclock entry for CPU 1 reads "overclock 1", and a gamma entry with a
// stray argument 3 would read "gamma ?3".
std::string name_of(const UiAdjuster& a) {
  struct Named {
    AdjustFn fn;
    const char* name;
  };
  const Named names[] = {{ui_adjust_volume, "volume"},
                         {ui_adjust_mixer_level, "mixer"},
                         {ui_adjust_overclock, "overclock"},
                         {ui_adjust_brightness, "brightness"},
                         {ui_adjust_gamma, "gamma"},
                         {ui_adjust_vector_flicker, "flicker"},
                         {ui_adjust_vector_intensity, "intensity"}};
  std::string name = "?";
  for (const Named& n : names)
    if (n.fn == a.adjust)
      name = n.name;
  // Only the mixer and the CPUs take an argument; another shows as a fault.
  const bool numbered = a.adjust == ui_adjust_mixer_level || a.adjust == ui_adjust_overclock;
  if (numbered || a.argument != 0) {
    name += numbered ? " " : " ?";
    name += std::to_string(a.argument);
  }
  return name;
}

// Joins the entries in list order, so one string comparison checks content, order and count
// together.
std::string list_text() {
  std::string text;
  for (int i = 0; i < ui_adjuster_state.ui_adjuster_list.count; ++i)
    text += (i ? ", " : "") + name_of(ui_adjuster_state.ui_adjuster_list.entries[i]);
  return text;
}

TEST_F(Adjusters, TheListFollowsTheMachine) {
  struct Case {
    const char* name;
    // The rate while the list is built; the sound itself is started at 44100 in every case.
    int sample_rate;
    std::vector<int> channels;
    int cheat, cpus;
    uint32_t video_flags;
    const char* list;
  };
  // As many channels as the mixer has, for the longest list.
  const std::vector<int> sixteen(16, 50);
  // The last row adds up to 29 entries: volume, 16 mixer channels, 8 CPUs, brightness, gamma and
  // the two vector rows.
  const Case cases[] = {
      {"sound off starts with Brightness", 0, {50, 80}, 0, 2, 0, "brightness, gamma"},
      {"named channels in order", 44100, {50, 80, 20}, 0, 2, 0, "volume, mixer 0, mixer 1, mixer 2, brightness, gamma"},
      {"no channel taken: none named", 44100, {}, 0, 2, 0, "volume, brightness, gamma"},
      {"CPUs only with cheat", 44100, {50}, 1, 2, 0, "volume, mixer 0, overclock 0, overclock 1, brightness, gamma"},
      {"cheat with sound off", 0, {50}, 1, 1, 0, "overclock 0, brightness, gamma"},
      {"vector rows for a vector display", 0, {}, 0, 1, VIDEO_VECTOR_DISPLAY, "brightness, gamma, flicker, intensity"},
      {"other video flags add nothing", 0, {}, 0, 1, ~VIDEO_VECTOR_DISPLAY, "brightness, gamma"},
      {"the most a machine can have", 44100, sixteen, 1, 8, VIDEO_VECTOR_DISPLAY,
       "volume, mixer 0, mixer 1, mixer 2, mixer 3, mixer 4, mixer 5, mixer 6, mixer 7, mixer 8, mixer 9, "
       "mixer 10, mixer 11, mixer 12, mixer 13, mixer 14, mixer 15, overclock 0, overclock 1, overclock 2, "
       "overclock 3, overclock 4, overclock 5, overclock 6, overclock 7, brightness, gamma, flicker, intensity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the start even for the cases without sound: their channels are then really taken,
    // and only the rate of 0 set further down can keep them off the list.
    Machine->sample_rate = 44100;
    if (sound_started)
      audio_chips_stop();
    state_registry_clear();
    ASSERT_EQ(audio_chips_start(), 0);
    // Labelled with null on purpose: a taken channel is still listed, as the expected "mixer 0"
    // shows.
    for (int level : c.channels)
      mixdown_label_channel(mixdown_take_channel(mixdown_level_spec(level, 0, 0)), nullptr);
    // From here on the case's own values are put in place; ui_adjusters_build() sees them only if
    // they are set before it runs.
    Machine->sample_rate = c.sample_rate;
    run_options.cheat = c.cheat;
    cpu_table.cpu_total = c.cpus;
    setup.video_flags = c.video_flags;
    ui_adjusters_build();
    EXPECT_EQ(list_text(), c.list);
  }
}

// Called under the caller's SCOPED_TRACE, so a failure here also names the case.
void expect_box(const Box& box, const char* label, int percent, int mark) {
  EXPECT_EQ(box.label, label);
  EXPECT_EQ(box.percent, percent) << "bar";
  EXPECT_EQ(box.mark, mark) << "default mark";
}

TEST_F(Adjusters, VolumeStepsOneDecibelWithinMinus32To0) {
  struct Case {
    int from, increment, to;
    const char* label;
    int percent;
  };
  // The range of 32 dB is spread over the bar and truncated: -1 dB is 31 x 100 / 32 = 96.9, read
  // as 96, and -31 dB is 3.1, read as 3. The default is 0 dB, so the mark stands at 100
  // throughout.
  const Case cases[] = {
      {0, +1, 0, "Volume   0dB", 100},   {0, -1, -1, "Volume  -1dB", 96},   {-16, 0, -16, "Volume -16dB", 50},
      {-32, -1, -32, "Volume -32dB", 0}, {-32, +1, -31, "Volume -31dB", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    osd_attenuation_set(c.from);
    const Box box = step(ui_adjust_volume, 0, {lctrl, lshift}, c.increment);  // no modifier changes the step
    EXPECT_EQ(osd_attenuation(), c.to);
    expect_box(box, c.label, c.percent, 100);
  }
}

TEST_F(Adjusters, AMixerLevelStepsByFiveOrByOneWithCtrlAndShiftSetsEveryChannel) {
  struct Case {
    const char* name;
    std::vector<int> from;  // channels 0-2
    int channel;
    std::vector<uint8_t> keys;
    int increment;
    std::vector<int> to;
    // This channel is not taken by the fixture; it shows that Shift reaches all 16 channels while
    // a plain step leaves it alone.
    int untaken_to;  // channel 15 afterwards
    const char* label;
  };
  // With Shift the chosen channel is stepped first and its new level is copied to the others:
  // channel 1 goes from 80 to 85, so all become 85 whatever they were. Ctrl still shrinks the step
  // to 1: 20 - 1 = 19. The bar shows the chosen channel's level.
  const Case cases[] = {
      {"Right", {50, 80, 20}, 0, {}, +1, {55, 80, 20}, 0, "ch0 Volume  55%"},
      {"Ctrl+Right", {50, 80, 20}, 0, {lctrl}, +1, {51, 80, 20}, 0, "ch0 Volume  51%"},
      {"right Ctrl+Left", {50, 80, 20}, 1, {rctrl}, -1, {50, 79, 20}, 0, "ch1 Volume  79%"},
      {"Left stops at 0", {50, 80, 3}, 2, {}, -1, {50, 80, 0}, 0, "ch2 Volume   0%"},
      {"Right stops at 100", {50, 98, 20}, 1, {}, +1, {50, 100, 20}, 0, "ch1 Volume 100%"},
      {"no step: nothing changes", {50, 80, 20}, 1, {}, 0, {50, 80, 20}, 0, "ch1 Volume  80%"},
      {"Shift+Right: all 16 channels", {50, 80, 20}, 1, {lshift}, +1, {85, 85, 85}, 85, "ALL CHANNELS Volume  85%"},
      {"right Shift+Ctrl+Left", {50, 80, 20}, 2, {rshift, lctrl}, -1, {19, 19, 19}, 19, "ALL CHANNELS Volume  19%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    levels({c.from[0], c.from[1], c.from[2]});
    // Put back for each case, since a Shift case leaves its own level here.
    mixdown_level_set(15, 0);
    const int default_level = mixdown_default_level(c.channel);
    const Box box = step(ui_adjust_mixer_level, c.channel, c.keys, c.increment);
    EXPECT_EQ((std::vector<int>{mixdown_level(0), mixdown_level(1), mixdown_level(2)}), c.to);
    EXPECT_EQ(mixdown_level(15), c.untaken_to);
    expect_box(box, c.label, c.to[c.channel], default_level);
  }
}

// With Alt the chosen channel takes its step, and the ratio of its new level to its captured one
// is applied to every channel, with fractions cut off. Where a plain step would stop at a limit,
// this one is refused as a whole, because clamping one channel would spoil the proportions.
TEST_F(Adjusters, AltScalesEveryChannelFromTheCapturedLevelsOrRefusesTheStep) {
  struct Case {
    const char* name;
    std::vector<int> from;
    int channel;
    std::vector<uint8_t> keys;
    int increment;
    std::vector<int> to;
    int untaken_to;  // channel 15, unnamed, from 100: scaled, but never a reason to refuse
    const char* label;
  };
  // In the Shift row channel 1 goes from 20 to 25, a factor of 1.25, which takes 80 to exactly 100
  // and is still allowed. From a captured 0 no ratio can be formed, so the factor is 1 and even
  // the chosen channel stays at 0.
  const Case cases[] = {
      // factor 45 / 40: 20 x 1.125 = 22.5 and 80 x 1.125 = 90
      {"Alt+Right", {40, 20, 80}, 0, {lalt}, +1, {45, 22, 90}, 112, "ALL CHANNELS Relative  45%"},
      // factor 39 / 40 on every channel
      {"right Alt+Ctrl+Left", {40, 20, 80}, 0, {ralt, lctrl}, -1, {39, 19, 78}, 97, "ALL CHANNELS Relative  39%"},
      {"Alt wins over Shift", {40, 20, 80}, 1, {lalt, lshift}, +1, {50, 25, 100}, 125, "ALL CHANNELS Relative  25%"},
      // 55 / 50 would take the other channel to 110
      {"50 with another at 100: refused", {50, 100, 20}, 0, {lalt}, +1, {50, 100, 20}, 100,
       "ALL CHANNELS Relative  50%"},
      {"nor may one fall below 0", {40, 2, 80}, 1, {lalt}, -1, {40, 2, 80}, 100, "ALL CHANNELS Relative   2%"},
      {"a captured 0 scales by 1", {0, 50, 70}, 0, {lalt}, +1, {0, 50, 70}, 100, "ALL CHANNELS Relative   0%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Forgets the previous case's capture. The levels set on the next line do not do that by
    // themselves, and the step would scale the old captured levels.
    ui_adjuster_state.relative_for = nullptr;
    levels({c.from[0], c.from[1], c.from[2]});
    mixdown_level_set(15, 100);
    const Box box = step(ui_adjust_mixer_level, c.channel, c.keys, c.increment);
    EXPECT_EQ((std::vector<int>{mixdown_level(0), mixdown_level(1), mixdown_level(2)}), c.to);
    EXPECT_EQ(mixdown_level(15), c.untaken_to);
    expect_box(box, c.label, c.to[c.channel], mixdown_default_level(c.channel));
  }
}

TEST_F(Adjusters, RelativeStepsKeepTheProportionsUntilAPlainStepDropsTheCapture) {
  levels({40, 20, 80});
  struct Turn {
    const char* name;
    int channel;
    std::vector<uint8_t> keys;
    int increment;
    std::vector<int> to;
  };
  // The turns build on one another, so their order matters. The second shows why the capture is
  // kept: 22 x 50 / 45 would be cut to 24, while 20 x 50 / 40 gives the right 25. For the same
  // reason going back to 40 restores 20 and 80 exactly.
  const Turn turns[] = {
      {"captured, then x 45 / 40", 0, {lalt}, +1, {45, 22, 90}},
      {"x 50 / 40 of the captured levels, not of the last ones", 0, {lalt}, +1, {50, 25, 100}},
      {"x 55 / 40 would pass 100: refused", 0, {lalt}, +1, {50, 25, 100}},
      {"back down", 0, {lalt}, -1, {45, 22, 90}},
      {"a frame with no step keeps the capture", 1, {}, 0, {45, 22, 90}},
      {"x 40 / 40 again", 0, {lalt}, -1, {40, 20, 80}},
      {"a plain step drops it", 1, {}, +1, {40, 25, 80}},
      // captured anew at 40, 25, 80: x 45 / 40
      {"captured anew", 0, {lalt}, +1, {45, 28, 90}},
  };
  for (const Turn& t : turns) {
    SCOPED_TRACE(t.name);
    // The mixer is deliberately not reset between turns; the returned box is of no interest here.
    step(ui_adjust_mixer_level, t.channel, t.keys, t.increment);
    EXPECT_EQ((std::vector<int>{mixdown_level(0), mixdown_level(1), mixdown_level(2)}), t.to);
  }
  // Another machine configuration has no capture yet.
  MachineSetup other = setup;
  // The copy has the same contents, so only its address tells the two configurations apart. With
  // the old capture of 40, 25, 80 the step to 55 would take the third channel to 110 and be
  // refused, leaving 50, 50, 50.
  Machine->config = &other;
  levels({50, 50, 50});
  step(ui_adjust_mixer_level, 0, {lalt}, +1);
  EXPECT_EQ((std::vector<int>{mixdown_level(0), mixdown_level(1), mixdown_level(2)}), (std::vector<int>{55, 55, 55}));
  // The copy is local to this test, so the machine must stop pointing at it before the function
  // returns.
  Machine->config = &setup;
}

TEST_F(Adjusters, OverclockStepsTheClockScaleOfOneCpuOrWithShiftOfEvery) {
  struct Case {
    const char* name;
    double from0, from1;
    int cpu;
    std::vector<uint8_t> keys;
    int increment;
    double to0, to1;
    const char* label;
    int percent;
  };
  // The bar covers 0 to 200%, truncated: 105% fills 52.5, read as 52, and the default clock stands
  // at 50. With Shift the chosen CPU's new scale goes to both: CPU 1 steps from 0.5 to 0.55, and
  // CPU 0 drops from 1.0 to the same 0.55.
  const Case cases[] = {
      {"Right", 1.0, 1.0, 0, {}, +1, 1.05, 1.0, "Overclock CPU0 105%", 52},
      {"Ctrl+Left", 1.0, 1.0, 1, {lctrl}, -1, 1.0, 0.99, "Overclock CPU1  99%", 49},
      {"stops at 0.01", 0.03, 1.0, 0, {}, -1, 0.01, 1.0, "Overclock CPU0   1%", 0},
      {"stops at 2.00", 1.98, 1.0, 0, {}, +1, 2.0, 1.0, "Overclock CPU0 200%", 100},
      {"Shift+Right: every CPU", 1.0, 0.5, 1, {lshift}, +1, 0.55, 0.55, "ALL CPUS Overclock  55%", 27},
      {"right Shift at the default clock", 1.0, 1.0, 0, {rshift}, 0, 1.0, 1.0, "ALL CPUS Overclock 100%", 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cpu_clock_scale_set(0, c.from0);
    cpu_clock_scale_set(1, c.from1);
    const Box box = step(ui_adjust_overclock, c.cpu, c.keys, c.increment);
    // Compared with a tolerance because steps of 0.05 and 0.01 have no exact binary form.
    EXPECT_NEAR(cpu_clock_scale(0), c.to0, 1e-9);
    EXPECT_NEAR(cpu_clock_scale(1), c.to1, 1e-9);
    expect_box(box, c.label, c.percent, 50);
  }
  // The scale reaches the scheduler: cycles a second follow the CPU's own clock.
  step(ui_adjust_overclock, 1, {}, +1);
  // The last case left both scales at 1.0, so this step makes CPU 1 run at 1.05 x 1000000.
  EXPECT_NEAR(cpu_time_record(1)->cycles_per_second, 1050000, 1e-3);
}

TEST_F(Adjusters, BrightnessStepsFiveWithin0To100) {
  struct Case {
    int from, increment, to;
    const char* label;
  };
  // Ctrl is held in every case, yet 100 goes to 95: the finer step of the mixer and the overclock
  // does not exist here.
  const Case cases[] = {
      {100, +1, 100, "Brightness 100%"},
      {100, -1, 95, "Brightness  95%"},
      {3, -1, 0, "Brightness   0%"},
      {53, 0, 53, "Brightness  53%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    osd_display_brightness_level_set(c.from);
    const Box box = step(ui_adjust_brightness, 0, {lctrl}, c.increment);
    EXPECT_EQ(osd_display_brightness_level(), c.to);
    expect_box(box, c.label, c.to, 100);
  }
}

// The float settings: gamma, vector flicker and vector intensity.
TEST_F(Adjusters, FloatSettingsStepAndStopAtTheirLimits) {
  // The three settings share one shape, so one table and one loop can drive them all.
  struct Setting {
    AdjustFn adjust;
    void (*set)(float);
    float (*get)();
  };
  const Setting gamma = {ui_adjust_gamma, osd_display_gamma_level_set, osd_display_gamma_level};
  const Setting flicker = {ui_adjust_vector_flicker, beamlist_flicker_set, beamlist_flicker};
  const Setting intensity = {ui_adjust_vector_intensity, beamlist_intensity_scale_set, beamlist_intensity_scale};
  struct Case {
    const char* name;
    // A reference to one of the locals above, which therefore have to be declared before the table
    // and outlive it.
    const Setting& setting;
    float from;
    std::vector<uint8_t> keys;
    int increment;
    float to;
    const char* label;
    int percent, mark;
  };
  // The marks follow the same formula as the bar: gamma's default 1.0 gives 0.5 x 100 / 1.5 = 33
  // and intensity's 1.5 gives 1.0 x 100 / 2.5 = 40. The second loop picks rows 1, 2, 8 and 9 by
  // index, so a row added in between shifts them.
  const Case cases[] = {
      // (1.05 - 0.5) x 100 / 1.5 = 36.7, truncated
      {"gamma up", gamma, 1.0f, {lctrl}, +1, 1.05f, "Gamma 1.05", 36, 33},
      {"gamma stops at 0.50", gamma, 0.52f, {}, -1, 0.5f, "Gamma 0.50", 0, 33},
      {"gamma stops at 2.00", gamma, 1.98f, {}, +1, 2.0f, "Gamma 2.00", 100, 33},
      {"flicker up by 5", flicker, 0, {}, +1, 5, "Vector Flicker 5.00", 5, 0},
      {"flicker Ctrl: by 1", flicker, 50, {lctrl}, -1, 49, "Vector Flicker 49.00", 49, 0},
      {"flicker stops at 0", flicker, 3, {}, -1, 0, "Vector Flicker 0.00", 0, 0},
      {"flicker stops at 100", flicker, 98, {}, +1, 100, "Vector Flicker 100.00", 100, 0},
      // 1.55 as a float is 1.5499999: (1.55 - 0.5) x 100 / 2.5 truncates to 41
      {"intensity up", intensity, 1.5f, {lctrl}, +1, 1.55f, "Vector Intensity 1.55", 41, 40},
      {"intensity stops at 0.50", intensity, 0.52f, {}, -1, 0.5f, "Vector Intensity 0.50", 0, 40},
      {"intensity stops at 3.00", intensity, 2.98f, {}, +1, 3.0f, "Vector Intensity 3.00", 100, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setting.set(c.from);
    const Box box = step(c.setting.adjust, 0, c.keys, c.increment);
    EXPECT_FLOAT_EQ(c.setting.get(), c.to);
    expect_box(box, c.label, c.percent, c.mark);
  }
  // Many steps end exactly on the limits, whatever the sums drifted to.
  for (const Case& c : {cases[1], cases[2], cases[8], cases[9]}) {
    SCOPED_TRACE(c.name);
    c.setting.set(1.0f);
    // More steps than the way needs: at 0.05 a step, even 1.0 to 3.0 takes 40. The remaining ones
    // push against the limit.
    for (int i = 0; i < 60; ++i)
      step(c.setting.adjust, 0, {}, c.increment);
    // Exact equality on purpose: the limit itself has to be stored, not a sum that came close to
    // it.
    EXPECT_EQ(c.setting.get(), c.to);
  }
  // From a known 0 one step leads to level 5, as in the table; what is checked is the value that
  // vector_list derives from it.
  beamlist_flicker_set(0);
  step(ui_adjust_vector_flicker, 0, {}, +1);
  EXPECT_EQ(vector_list.beam_flicker_amount, 12) << "the amount follows the level";
}

// The box itself, drawn with the UI drawing tests' font (cw 4, ch 6) in a
// 20 x 22 area: 4 columns, the frame at (2, 1) 16 x 18, the bar at (4, 4) 12
// x 6 (its rules and ticks 0 high at this height), the label at (6, 12).
class AdjusterBox : public uidraw_test::UiDrawTest {
 protected:
  void SetUp() override {
    UiDrawTest::SetUp();
    // Drawing the bar records its label there, so this fixture has to put it back as well.
    globals.keep(ui_adjuster_state);
  }
};

TEST_F(AdjusterBox, FrameBarAndLabelStandAtTheBottomOfTheArea) {
  using uidraw_test::Picture;
  // The picture below has a margin of one pixel round the area, 22 x 24 in all, so the frame's
  // corner (2, 1) appears at column 3 of row 2, and anything drawn outside the area would show.
  TestBitmap& b = area(20, 22);
  // At 50% the 12-pixel bar fills 11 x 50 / 100 + 1 = 6 pixels. The mark at 80 leaves no trace, as
  // ticks have no height at this size.
  ui_draw_adjuster_bar(b.ptr(), "AB", 50, 80);
  const Picture expected = {
      "                      ", "                      ", "   ################   ", "   #..............#   ",
      "   #..............#   ", "   #.############.#   ", "   #.######.......#   ", "   #.######.......#   ",
      "   #.######.......#   ", "   #.######.......#   ", "   #.############.#   ", "   #..............#   ",
      "   #..............#   ", "   #....#..##.....#   ", "   #...#.#.#.#....#   ", "   #...###.##.....#   ",
      "   #...#.#.#.#....#   ", "   #...#.#.##.....#   ", "   #..............#   ", "   ################   ",
      "                      ", "                      ", "                      ", "                      ",
  };
  EXPECT_EQ(uidraw_test::joined(picture(b)), uidraw_test::joined(expected));
  // The Adjusters tests above depend on this: with no font set, the recorded label is their only
  // way to read the text.
  EXPECT_STREQ(ui_adjuster_state.label, "AB");
}

}  // namespace
