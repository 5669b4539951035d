// Edge-triggered D flip-flops with preset and clear, up to four, for boards
// that latch a signal in discrete logic. Inputs: clear, preset (non-zero =
// asserted), clock and d; outputs Q and its complement, -1 until the first
// change after configuration. Preset and clear win over the clock; a rising
// clock edge latches d. The driver's callback hears of every change of the
// output pair. No state save: a driver that needs it keeps the inputs.
#pragma once

constexpr int FLIPFLOP_MAX = 4;

// The driver's record; only its first word, the change callback, is read.
struct FlipflopInterface {
  void (*output_cb)();  // may be null
};

struct Flipflop {
  void (*output_cb)();
  int clear;
  int preset;
  int clock;  // the last clock level
  int d;
  int q;
  int q_comp;
};

// The module's only mutable state.
struct FlipflopState {
  Flipflop units[FLIPFLOP_MAX];
};
extern FlipflopState flipflop_state;
void flipflop_state_reset();  // every instance unconfigured, as at program start

// Clear and preset released, clock 1, d 1, outputs -1; the callback is not
// called. Instances above 3 are ignored.
void flipflop_config(int instance, const FlipflopInterface* intf);
// -1 keeps an input as it is. instance must be 0-3.
void flipflop_set_inputs(int instance, int clear, int preset, int clock, int d);
int flipflop_output(int instance);       // Q
int flipflop_output_comp(int instance);  // Q complement
