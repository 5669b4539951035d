/*
 * Builds the list of adjusters that fit the running machine and carries each one out in two steps:
 * a nonzero increment changes the setting within its limits, then the setting is read back from
 * its owner and drawn. Because of that read-back the box shows what the owner holds, not what was
 * asked for. The settings themselves live in the mixer, the CPU table, the host layer and the beam
 * list. Machine and its config must be set up before ui_adjusters_build runs.
 */
#include "src/machine/run_options.h"
#include "src/ui/adjusters.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "src/input/inputcodes.h"
#include "src/machine/cpu_table.h"
#include "src/machine/machine.h"
#include "src/machine/timer.h"
#include "src/osd.h"
#include "src/sound/mixer.h"
#include "src/ui/uidraw.h"
#include "src/ui/uitext.h"
#include "src/video/vectorlist.h"

UiAdjusterState ui_adjuster_state = {};

void ui_adjuster_state_reset() { ui_adjuster_state = UiAdjusterState{}; }

namespace {

// relative_step indexes this array by channel up to MIXDOWN_CHANNELS, while the header spells the
// size as 16, so the two must change together.
static_assert(sizeof ui_adjuster_state.relative_levels / sizeof(int) == MIXDOWN_CHANNELS);
// Volume, every mixer channel, every CPU, brightness, gamma, the two vector rows.
static_assert(1 + MIXDOWN_CHANNELS + MAX_CPU + 4 <= UI_ADJUSTER_ROOM);

UiAdjusterState& st = ui_adjuster_state;

// UI texts of the labels.
constexpr int TEXT_CPU = 13;
constexpr int TEXT_VOLUME = 22;
constexpr int TEXT_RELATIVE = 23;
constexpr int TEXT_ALL_CHANNELS = 24;
constexpr int TEXT_BRIGHTNESS = 25;
constexpr int TEXT_GAMMA = 26;
constexpr int TEXT_VECTOR_FLICKER = 27;
constexpr int TEXT_VECTOR_INTENSITY = 28;
constexpr int TEXT_OVERCLOCK = 29;
constexpr int TEXT_ALL_CPUS = 30;

const char* text(int number) { return ui_text_lookup(number); }

bool held(uint32_t left, uint32_t right) { return input_code_down(left) || input_code_down(right); }
bool shift_held() { return held(IC_KEY_LSHIFT, IC_KEY_RSHIFT); }     // every channel or CPU
bool ctrl_held() { return held(IC_KEY_LCONTROL, IC_KEY_RCONTROL); }  // fine steps
bool alt_held() { return held(IC_KEY_LALT, IC_KEY_RALT); }           // mixer levels in proportion

template <typename T>
T limited(T value, T low, T high) {
  return value < low ? low : value > high ? high : value;
}

// A full list drops the entry silently; the assertion above keeps ui_adjusters_build, which adds
// each channel and CPU at most once, from getting that far.
void add(void (*adjust)(Bitmap*, int, int), int argument) {
  if (ui_adjuster_state.ui_adjuster_list.count < UI_ADJUSTER_ROOM)
    ui_adjuster_state.ui_adjuster_list.entries[ui_adjuster_state.ui_adjuster_list.count++] = {adjust, argument};
}

// The label formatted, then the box.
__attribute__((format(printf, 4, 5))) void draw(Bitmap* bitmap, int percent, int mark, const char* format, ...) {
  char label[UI_ADJUSTER_LABEL_SIZE];
  va_list args;
  va_start(args, format);
  std::vsnprintf(label, sizeof label, format, args);
  va_end(args);
  ui_draw_adjuster_bar(bitmap, label, percent, mark);
}

// A bar percent from a setting the host or an option may have put anywhere:
// truncated, and kept off the float-to-int edges (NaN gives 0).
int percent_of(double value) {
  // NaN fails every comparison, value == value included, and so falls through to the last 0.
  return value >= 1000.0 ? 1000 : value <= -1000.0 ? -1000 : value == value ? static_cast<int>(value) : 0;
}

// A relative step: every channel scaled by the factor that takes the selected
// one from its captured level to its new level, refused whole when a named
// channel would leave 0-100. The factor always applies to the captured
// levels, so repeated steps keep the proportions.
void relative_step(int channel, int step) {
  if (channel < 0 || channel >= MIXDOWN_CHANNELS)
    return;
  // A null left by a plain level change, or the config of another machine, means the stored levels
  // are stale and must be captured anew.
  if (st.relative_for != Machine->config) {
    for (int c = 0; c < MIXDOWN_CHANNELS; ++c)
      st.relative_levels[c] = mixdown_level(c);
    st.relative_for = Machine->config;
  }
  const int captured = st.relative_levels[channel];
  // With a captured level of 40, now at 45, a step of 5 gives 50 / 40 = 1.25, so a channel
  // captured at 80 goes to 100. A captured 0 has no usable ratio; factor 1 then puts the captured
  // levels back.
  const float factor = captured == 0 ? 1.0f : static_cast<float>(mixdown_level(channel) + step) / captured;
  // Levels are 0-255 and the step at most 5, so every product converts safely.
  const auto scaled = [factor](int c) { return static_cast<int>(static_cast<float>(st.relative_levels[c]) * factor); };
  // All channels are checked before the first is set, so a refused step leaves every level alone.
  // An unnamed channel cannot refuse the step, yet it is scaled with the rest.
  for (int c = 0; c < MIXDOWN_CHANNELS; ++c) {
    if (mixdown_channel_label(c) && (scaled(c) < 0 || scaled(c) > 100))
      return;
  }
  for (int c = 0; c < MIXDOWN_CHANNELS; ++c)
    mixdown_level_set(c, scaled(c));
}

}  // namespace

void ui_adjusters_build() {
  ui_adjuster_state.ui_adjuster_list.count = 0;
  // At sample rate 0 the volume and mixer rows are left out.
  if (Machine->sample_rate != 0) {
    add(ui_adjust_volume, 0);
    for (int c = 0; c < MIXDOWN_CHANNELS; ++c)
      if (mixdown_channel_label(c))
        add(ui_adjust_mixer_level, c);
  }
  if (run_options.cheat) {
    // Held to MAX_CPU because the room assertion counts on no more CPU rows than that.
    const int cpus = limited(cpu_count(), 0, MAX_CPU);
    for (int cpu = 0; cpu < cpus; ++cpu)
      add(ui_adjust_overclock, cpu);
  }
  add(ui_adjust_brightness, 0);
  add(ui_adjust_gamma, 0);
  if (Machine->config->video_flags & VIDEO_VECTOR_DISPLAY) {
    add(ui_adjust_vector_flicker, 0);
    add(ui_adjust_vector_intensity, 0);
  }
}

void ui_draw_adjuster_bar(Bitmap* bitmap, const char* label, int percent, int default_percent) {
  // Stored before the font check, so the label is up to date even when nothing can be drawn.
  std::snprintf(st.label, sizeof st.label, "%s", label);
  const int cw = Machine->ui_char_width, ch = Machine->ui_char_height;
  const int W = Machine->ui_width, H = Machine->ui_height;
  if (cw <= 0 || ch <= 0)
    return;  // no font yet: nothing to place
  // The box takes 19/20 of the columns, rounded down. A width of 320 with 8-pixel characters has
  // 40 columns, so n is 38: the frame is 304 wide at x 8, and the bar, one column narrower, is 296
  // wide at x 12.
  const int n = (W / cw) * 19 / 20;
  ui_frame_rect(bitmap, (W - n * cw) / 2, H - (7 * ch) / 2, n * cw, 3 * ch);
  ui_draw_bar(bitmap, (W - (n - 1) * cw) / 2, H - 3 * ch, (n - 1) * cw, ch, percent, default_percent);
  const int length = static_cast<int>(std::strlen(st.label));
  // The entry with null text ends the list.
  const UiTextItem list[] = {{st.label, 0, (W - length * cw) / 2, H - 2 * ch + 2}, {nullptr, 0, 0, 0}};
  ui_draw_text_list(bitmap, list);
}

void ui_adjust_volume(Bitmap* bitmap, int increment, int) {
  if (increment != 0)
    osd_attenuation_set(limited(osd_attenuation() + increment, -32, 0));
  const int attenuation = osd_attenuation();
  // Maps -32..0 dB to 0..100 percent in whole numbers: -8 dB gives (-800 + 3200) / 32 = 75. The
  // mark at 100 is 0 dB, no attenuation.
  draw(bitmap, (100 * attenuation + 3200) / 32, 100, "%s %3ddB", text(TEXT_VOLUME), attenuation);
}

void ui_adjust_mixer_level(Bitmap* bitmap, int increment, int channel) {
  // Both are read even without an increment, since they also choose the label. Alt wins when Shift
  // is held too.
  const bool all = shift_held(), relative = alt_held();
  if (increment != 0) {
    const int step = (ctrl_held() ? 1 : 5) * increment;
    if (relative) {
      relative_step(channel, step);
    } else {
      // A plain change ends the proportional series, so the next Alt step captures the levels as
      // they are then.
      st.relative_for = nullptr;
      const int level = limited(mixdown_level(channel) + step, 0, 100);
      if (all) {
        // Every channel gets the selected channel's new level, unnamed ones included, so earlier
        // differences between them are lost.
        for (int c = 0; c < MIXDOWN_CHANNELS; ++c)
          mixdown_level_set(c, level);
      } else {
        mixdown_level_set(channel, level);
      }
    }
  }
  const int level = mixdown_level(channel), default_level = mixdown_default_level(channel);
  const char* name = mixdown_channel_label(channel);
  if (relative)
    draw(bitmap, level, default_level, "%s %s %3d%%", text(TEXT_ALL_CHANNELS), text(TEXT_RELATIVE), level);
  else if (all)
    draw(bitmap, level, default_level, "%s %s %3d%%", text(TEXT_ALL_CHANNELS), text(TEXT_VOLUME), level);
  else
    draw(bitmap, level, default_level, "%s %s %3d%%", name ? name : "", text(TEXT_VOLUME), level);
}

void ui_adjust_overclock(Bitmap* bitmap, int increment, int cpu) {
  const bool all = shift_held();
  if (increment != 0) {
    // The new scale starts from the selected CPU's, and with Shift all CPUs take that same value.
    // The lower limit of 0.01 keeps the scale above zero.
    const double scale = limited(cpu_clock_scale(cpu) + (ctrl_held() ? 0.01 : 0.05) * increment, 0.01, 2.00);
    if (all) {
      for (int c = 0; c < cpu_count(); ++c)
        cpu_clock_scale_set(c, scale);
    } else {
      cpu_clock_scale_set(cpu, scale);
    }
  }
  // The added 0.5 rounds to the nearest percent before truncation. The bar shows half of it, so
  // the limit of 2.00 fills the bar and normal speed, 100 percent, sits on the mark at 50.
  const int p = percent_of(cpu_clock_scale(cpu) * 100 + 0.5);
  if (all)
    draw(bitmap, p / 2, 50, "%s %s %3d%%", text(TEXT_ALL_CPUS), text(TEXT_OVERCLOCK), p);
  else
    draw(bitmap, p / 2, 50, "%s %s%d %3d%%", text(TEXT_OVERCLOCK), text(TEXT_CPU), cpu, p);
}

void ui_adjust_brightness(Bitmap* bitmap, int increment, int) {
  if (increment != 0)
    osd_display_brightness_level_set(limited(osd_display_brightness_level() + 5 * increment, 0, 100));
  const int brightness = osd_display_brightness_level();
  draw(bitmap, brightness, 100, "%s %3d%%", text(TEXT_BRIGHTNESS), brightness);
}

void ui_adjust_gamma(Bitmap* bitmap, int increment, int) {
  if (increment != 0) {
    // Narrowed to float first, because limited takes its three arguments in one type.
    const float gamma = static_cast<float>(osd_display_gamma_level() + 0.05 * increment);
    osd_display_gamma_level_set(limited(gamma, 0.5f, 2.0f));
  }
  const float gamma = osd_display_gamma_level();
  // The range 0.5 to 2.0 is spread over the bar: gamma 1.0 gives 0.5 * 100 / 1.5 = 33, where the
  // mark stands.
  draw(bitmap, percent_of((gamma - 0.5) * 100 / 1.5), 33, "%s %1.2f", text(TEXT_GAMMA), static_cast<double>(gamma));
}

void ui_adjust_vector_flicker(Bitmap* bitmap, int increment, int) {
  if (increment != 0) {
    // Flicker is itself a percentage, so it goes to the bar unscaled; Ctrl makes the step 1
    // instead of 5.
    const float flicker = beamlist_flicker() + static_cast<float>((ctrl_held() ? 1 : 5) * increment);
    beamlist_flicker_set(limited(flicker, 0.0f, 100.0f));
  }
  const float flicker = beamlist_flicker();
  draw(bitmap, percent_of(flicker), 0, "%s %1.2f", text(TEXT_VECTOR_FLICKER), static_cast<double>(flicker));
}

void ui_adjust_vector_intensity(Bitmap* bitmap, int increment, int) {
  if (increment != 0) {
    const float intensity = static_cast<float>(beamlist_intensity_scale() + 0.05 * increment);
    beamlist_intensity_scale_set(limited(intensity, 0.5f, 3.0f));
  }
  const float intensity = beamlist_intensity_scale();
  // The range 0.5 to 3.0 is spread over the bar, so the mark at 40 stands for an intensity of 1.5.
  draw(bitmap, percent_of((intensity - 0.5) * 100 / 2.5), 40, "%s %1.2f", text(TEXT_VECTOR_INTENSITY),
       static_cast<double>(intensity));
}
