/*
 * Keeps a small bank of flip-flops: an input call merges the given levels into the stored ones,
 * derives a new output pair, and calls back once if that pair differs.
 */
#include "src/chips/flipflop.h"

FlipflopState flipflop_state{};

void flipflop_state_reset() { flipflop_state = FlipflopState{}; }

void flipflop_config(int instance, const FlipflopInterface* intf) {
  if (instance < 0 || instance >= FLIPFLOP_MAX)
    return;
  Flipflop& f = flipflop_state.units[instance];
  f = Flipflop{};
  f.output_cb = intf ? intf->output_cb : nullptr;
  f.clock = 1;
  f.d = 1;
  f.q = -1;
  f.q_comp = -1;
}

void flipflop_set_inputs(int instance, int clear, int preset, int clock, int d) {
  Flipflop& f = flipflop_state.units[instance];
  if (clear != -1)
    f.clear = clear;
  if (preset != -1)
    f.preset = preset;
  if (d != -1)
    f.d = d;
  int q = f.q;
  int q_comp = f.q_comp;
  if (f.preset && f.clear) {
    q = 1;  // both asserted drive both outputs high
    q_comp = 1;
  } else if (f.preset) {
    q = 1;
    q_comp = 0;
  } else if (f.clear) {
    q = 0;
    q_comp = 1;
  } else if (clock != -1 && f.clock == 0 && clock != 0) {
    // The edge test needs the old clock, so f.clock is updated below. Configuration leaves it at
    // 1: a call with 0 must precede the first latch.
    q = f.d;
    q_comp = f.d == 0 ? 1 : 0;
  }
  if (clock != -1)
    f.clock = clock;
  // Stored before the callback, which can then read the new outputs.
  if (q != f.q || q_comp != f.q_comp) {
    f.q = q;
    f.q_comp = q_comp;
    if (f.output_cb)
      f.output_cb();
  }
}

int flipflop_output(int instance) { return flipflop_state.units[instance].q; }
int flipflop_output_comp(int instance) { return flipflop_state.units[instance].q_comp; }
