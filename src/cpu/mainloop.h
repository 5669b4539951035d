// The main CPU loop: it resets the machine, lays out the frame in time (time
// slices, each CPU's vertical-blank interrupts, timed interrupts, the vertical
// blank itself), then alternates between running the due CPU for a slice and
// firing the due timers, until the user ends the run. Once per emulated frame
// the vertical blank reaches frame_refresh_hook, which draws and presents it.
//
// Resets and saved-state requests asked for inside a turn are carried out
// between turns, when every CPU is between instructions; a quit asked for on
// the same turn as a reset wins.
#pragma once

constexpr int STATE_REQUEST_SAVE = 1;
constexpr int STATE_REQUEST_LOAD = 2;

// The run sequence's per-frame refresh, filled in from above
// (src/run/wiring.h). Answers 1 when the user ends the run; null: the run ends
// at the first frame.
extern int (*frame_refresh_hook)();

void cpu_main_loop();  // returns when the run ends
void main_loop_timers_forget();  // by CPU set-up, which empties the timer pool
void machine_restart_request();  // saves the high scores; the reset comes at the next turn
void machine_state_request(int kind, int slot);  // STATE_REQUEST_*, slot a character
void machine_state_request_clear();
// Carries out a pending request, then clears it; between slices only. A file
// that cannot be opened, or a load that is refused, changes nothing.
void machine_state_request_service();

// Frame and beam queries of the active CPU (CPU 0 when none), truncated.
int cpu_cycles_to_vblank_irq();
int cpu_cycles_to_frame_start();
int cpu_cycles_per_frame();
int frame_fraction_scaled(int n);
int current_beam_line();
double line_duration_seconds();
int cpu_line_cycle_budget();
int cpu_cycles_into_frame();
int cpu_beam_x();
int slice_cpu_vblank_irqs_left();
int beam_in_vblank();
int cpu_frame_number();
double time_until_scanline(int line);

// The frame layout of the last reset, for tests and the debugger.
struct FrameTiming {
  double slice_period;
  double frame_period;
  double scanline_period;
  double vblank_period;
  int vblank_ticks_per_frame;
};
FrameTiming frame_timing();
