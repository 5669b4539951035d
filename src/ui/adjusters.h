// The on-screen adjusters: sound and picture settings changed while the
// machine keeps running (master volume, each named mixer channel's level, each
// CPU's clock with the cheat option, display brightness and gamma, and on
// vector displays the beam's flicker and intensity). The per-frame UI opens
// them, selects one and hands it a step of -1, 0 or +1 each frame; the
// adjuster applies the step, then draws its box at the bottom of the UI area:
// a label and a bar with a mark at the default.
//
// Held modifiers (either key of a pair): Shift, every channel or every CPU;
// Ctrl, fine steps; Alt, mixer levels changed in proportion to the levels
// captured at the first such step (kept until a plain level change).
#pragma once

struct Bitmap;
struct MachineSetup;

struct UiAdjuster {
  void (*adjust)(Bitmap* bitmap, int increment, int argument);
  int argument;  // a mixer channel or a CPU number, else 0
};

constexpr int UI_ADJUSTER_ROOM = 32;
struct UiAdjusterList {
  UiAdjuster entries[UI_ADJUSTER_ROOM];
  int count;
};

void ui_adjusters_build();  // the list for the running machine, once a run

// The module's only mutable state: the adjuster list (fixed for the run once
// built); between frames the levels of channels 0-15 captured by the first
// Alt step and the machine configuration they belong to (null: no capture),
// and the label of the box drawn last ("" before any), which tests read
// instead of the glyphs.
constexpr int UI_ADJUSTER_LABEL_SIZE = 256;
struct UiAdjusterState {
  UiAdjusterList ui_adjuster_list;
  int relative_levels[16];
  const MachineSetup* relative_for;
  char label[UI_ADJUSTER_LABEL_SIZE];
};
extern UiAdjusterState ui_adjuster_state;
void ui_adjuster_state_reset();  // as the program starts: no list, no capture, no label

// The adjuster box: label centred under a bar of percent with a mark at the
// default percent.
void ui_draw_adjuster_bar(Bitmap* bitmap, const char* label, int percent, int default_percent);

void ui_adjust_volume(Bitmap* bitmap, int increment, int argument);
void ui_adjust_mixer_level(Bitmap* bitmap, int increment, int channel);
void ui_adjust_overclock(Bitmap* bitmap, int increment, int cpu);
void ui_adjust_brightness(Bitmap* bitmap, int increment, int argument);
void ui_adjust_gamma(Bitmap* bitmap, int increment, int argument);
void ui_adjust_vector_flicker(Bitmap* bitmap, int increment, int argument);
void ui_adjust_vector_intensity(Bitmap* bitmap, int increment, int argument);
