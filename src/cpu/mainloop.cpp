#include "src/cpu/mainloop.h"

#include "src/cpu/cpuintrf.h"
#include "src/machine/hiscore.h"
#include "src/input/inputports.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/sound/sndintrf.h"
#include "src/machine/state.h"
#include "src/machine/timer.h"
#include "src/machine/popup.h"
#include "src/machine/profiler.h"

int (*frame_refresh_hook)() = nullptr;

namespace {

constexpr double TIMED_IRQ_NANOSECONDS_FROM = 50000;  // rates from here on are periods in ns

struct LoopState {
  int reset_requested;
  int quit_requested;            // the last answer of frame_refresh_hook
  int state_request;             // 0 none, else STATE_REQUEST_*
  char state_request_slot;       // the file's one-character name
  SchedTimer* slice_timer;       // periodic: ends every time slice
  SchedTimer* refresh_marker;    // restarted at every frame start
  SchedTimer* vblank_timer;
  double slice_period;
  double frame_period;
  double frames_per_second_d;
  double scanline_period;
  double scanlines_per_second;
  double vblank_period;
  int vblank_ticks_per_frame;
  int vblanks_left;              // ticks left in the current frame
  int in_vblank;
  int frame_number;              // frames completed since the reset
};

LoopState loop;  // the loop's only mutable state besides the CPU slots

void discard(SchedTimer*& timer) {
  if (timer)
    sched_discard(timer);
  timer = nullptr;
}

// A marker only measures the time since its last restart; it never fires.
void restart_marker(SchedTimer* marker) {
  if (marker)
    sched_rearm(marker, SCHED_NEVER);
}

double age_of(const SchedTimer* marker) { return marker ? sched_age_seconds(marker) : 0.0; }

const char* system_name() { return Machine->system ? Machine->system->name : ""; }

// CPUs waiting for any reason (and not held) get no vertical-blank
// interrupts this frame; the others count down from their share of it.
void vblank_irqs_left_reset() {
  const CpuSetup* cpus = Machine->config->cpus;
  for (int c = 0; c < cpu_table.cpu_total; ++c)
    cpu_table.cpu_slots[c].vblank_irqs_left =
        cpu_waits_on_reason(c, WAIT_ANY_REASON) ? -1 : cpus[c].vblank_irqs_per_frame - 1;
}

void timeslice_tick(int) { trigger_broadcast(TRIG_SLICE_END); }

// The frame is drawn and presented; without a run sequence to do it the run
// ends at the first frame.
int frame_end() { return frame_refresh_hook ? frame_refresh_hook() : 1; }

void vblank_end_tick(int) {
  const MachineSetup& config = *Machine->config;
  if (config.video_flags & VIDEO_DRAW_AFTER_VBLANK)
    loop.quit_requested = frame_end();
  loop.in_vblank = 0;
  port_values_after_vblank();
  if (cpu_intf_state.watchdog_counter > 0 && --cpu_intf_state.watchdog_counter == 0) {
    log_to_error_file("reset caused by the watchdog\n");
    machine_restart_request();
  }
  ++loop.frame_number;
  restart_marker(loop.refresh_marker);
}

// One tick of the vertical-blank timer; -1 is a catch-up tick at the reset,
// which gives no interrupts and counts none.
void vblank_tick(int param) {
  const MachineSetup& config = *Machine->config;
  for (int c = 0; c < cpu_table.cpu_total; ++c) {
    CpuSlot& slot = cpu_table.cpu_slots[c];
    if (slot.vblank_divider == -1) {
      if (loop.vblanks_left == 1)  // no interrupts of its own: its marker follows the frame
        restart_marker(slot.vblank_irq_marker);
      continue;
    }
    if (--slot.vblank_countdown != 0)
      continue;
    if (param != -1) {
      if (int (*source)() = config.cpus[c].vblank_irq_source)
        cpu_take_interrupt_code(c, source, 0);
      --slot.vblank_irqs_left;
    }
    slot.vblank_countdown = slot.vblank_divider;
    restart_marker(slot.vblank_irq_marker);
  }

  if (--loop.vblanks_left != 0)
    return;
  // The frame's vertical blank begins.
  if (!(config.video_flags & VIDEO_DRAW_AFTER_VBLANK))
    loop.quit_requested = frame_end();
  sched_oneshot_new(config.vblank_duration * 1e-6, 0, vblank_end_tick);
  loop.in_vblank = 1;
  hiscore_poll();
  port_values_refresh();
  vblank_irqs_left_reset();
  loop.vblanks_left = loop.vblank_ticks_per_frame;
}

// The one-shot that places the first tick replaces itself by the periodic timer.
void first_vblank_tick(int param) {
  loop.vblank_timer = sched_periodic_new(loop.vblank_period, 0, vblank_tick);
  vblank_tick(param);
}

// Ticks per frame: the smallest multiple of the largest interrupt count that
// every CPU's count divides.
int vblank_ticks_for(const CpuSetup* cpus) {
  int largest = 1;
  for (int c = 0; c < cpu_table.cpu_total; ++c)
    if (cpus[c].vblank_irqs_per_frame > largest)
      largest = cpus[c].vblank_irqs_per_frame;
  int ticks = largest;
  for (bool fits = false; !fits;) {
    fits = true;
    for (int c = 0; c < cpu_table.cpu_total; ++c) {
      int k = cpus[c].vblank_irqs_per_frame;
      if (k > 0 && ticks % k != 0) {
        ticks += largest;
        fits = false;
        break;
      }
    }
  }
  return ticks;
}

void setup_cpu_timing() {
  const MachineSetup& config = *Machine->config;
  discard(loop.slice_timer);
  discard(loop.refresh_marker);
  discard(loop.vblank_timer);

  const double rate = config.frame_rate;
  const int slices = config.slices_per_frame < 1 ? 1 : config.slices_per_frame;
  loop.slice_period = 1.0 / (rate * slices);
  loop.slice_timer = sched_periodic_new(loop.slice_period, 0, timeslice_tick);
  loop.frame_period = 1.0 / rate;
  loop.frames_per_second_d = rate;
  loop.refresh_marker = sched_oneshot_new(SCHED_NEVER, 0, nullptr);

  if (config.vblank_duration != 0) {
    const Rect& visible = Machine->visible_rect;
    loop.scanline_period =
        (loop.frame_period - config.vblank_duration * 1e-6) / (visible.max_y - visible.min_y + 1);
  } else {
    loop.scanline_period = loop.frame_period / config.screen_height;
  }
  loop.scanlines_per_second = 1.0 / loop.scanline_period;

  loop.vblank_ticks_per_frame = vblank_ticks_for(config.cpus);
  loop.vblank_period = 1.0 / (loop.vblank_ticks_per_frame * rate);
  loop.vblanks_left = loop.vblank_ticks_per_frame;

  for (int c = 0; c < cpu_table.cpu_total; ++c) {
    const CpuSetup& cpu = config.cpus[c];
    CpuSlot& slot = cpu_table.cpu_slots[c];
    int k = cpu.vblank_irqs_per_frame;
    slot.vblank_divider = slot.vblank_countdown = k > 0 ? loop.vblank_ticks_per_frame / k : -1;

    discard(slot.vblank_irq_marker);
    discard(slot.timed_irq_timer);
    slot.vblank_irq_period = 1.0 / (rate * (k > 1 ? k : 1));
    slot.vblank_irq_marker = sched_oneshot_new(SCHED_NEVER, 0, nullptr);
    // A rate of 0 or below has no timed interrupt: a zero period would be a
    // one-shot to the pool, taken back while the slot still points at it.
    slot.timed_irq_period = 0;
    int r = cpu.timed_irqs_per_second;
    if (r > 0) {
      slot.timed_irq_period = r < TIMED_IRQ_NANOSECONDS_FROM ? 1.0 / r : r * 1e-9;
      slot.timed_irq_timer = sched_periodic_new(slot.timed_irq_period, c, timed_irq_tick);
    }
  }

  // The frame's last tick falls vblank_duration before the frame boundary; a
  // vertical blank longer than a tick period runs the ticks before now at once.
  double first = loop.vblank_period - config.vblank_duration * 1e-6;
  for (; first < 0; first += loop.vblank_period)
    vblank_tick(-1);
  loop.vblank_timer = sched_oneshot_new(first, 0, first_vblank_tick);
}

void machine_reset() {
  const MachineSetup& config = *Machine->config;
  hiscore_read_definitions(system_name());
  hiscore_mark_memory();
  setup_cpu_timing();
  cpu_intf_state.watchdog_counter = -1;
  audio_chips_reset();
  for (int c = 0; c < cpu_table.cpu_total; ++c) {
    if ((config.cpus[c].type_word & CPU_FLAG_MUTE_HALTS) && Machine->sample_rate == 0)
      cpu_wait_reasons_update(c, 1, WAIT_SOUND_OFF);
    else
      cpu_wait_reasons_update(c, 0, WAIT_ANY_REASON);  // releases the reset line of set-up
  }
  loop.reset_requested = 0;
  loop.in_vblank = 0;
  log_to_error_file("Machine reset\n");
  for (int c = 0; c < MAX_CPU; ++c) {
    cpu_intf_state.irq_enable[c] = 1;
    cpu_intf_state.irq_vector[c] = 0xff;
    cpu_intf_state.irq_ack_hooks[c] = nullptr;
  }
  if (config.machine_start_cb)
    config.machine_start_cb();
  for (int c = 0; c < cpu_table.cpu_total; ++c) {
    cpu_reset_one(c);
    cpu_table.cpu_slots[c].total_cycles = 0;
  }
  cpu_table.active_cpu = -1;  // between slices no CPU is active

  hiscore_poll();
  port_values_refresh();
  vblank_irqs_left_reset();
  loop.frame_number = 0;
  state_reset_hook();
  loop.quit_requested = 0;
}

// CPU c made active for its state items: memory and context switched to it and
// its opcode base set from its PC.
void activate_for_items(int cpu) {
  cpu_activate(cpu);
  cpu_table.cpu_slots[cpu].intf->set_opcode_base(slice_cpu_pc_address());
}

FakeFileHandle* open_state_file(int write) {
  const char name[2] = {loop.state_request_slot, 0};
  return osd_fopen(system_name(), name, FK_SAVED_STATE, write);
}

// One pass over the registered items: the machine's, then each CPU's with that
// CPU switched in; a load copies the context it changed back out.
void copy_all_items(void (*copy_items)(), bool context_out) {
  state_registry_tag_set(0);
  copy_items();
  for (int cpu = 0; cpu < cpu_table.cpu_total; ++cpu) {
    activate_for_items(cpu);
    state_registry_tag_set(cpu + 1);
    copy_items();
    if (context_out)
      cpu_deactivate(cpu);
  }
  cpu_table.active_cpu = -1;
}

void save_now() {
  FakeFileHandle* file = open_state_file(1);
  if (!file)
    return;
  state_save_save_begin(file);
  copy_all_items(state_save_copy_items, false);
  state_save_end();
  osd_handle_close(file);
}

void load_now() {
  FakeFileHandle* file = open_state_file(0);
  if (!file) {
    // the machine goes on as it was; the user hears why nothing happened
    ui_popup_message("No state saved in position %c", loop.state_request_slot);
    return;
  }
  if (state_load_open(file) == 0) {
    copy_all_items(state_load_copy_items, true);
    state_load_end();
  }
  osd_handle_close(file);
}

void run_slice(int cpu, int cycles) {
  CpuSlot& slot = cpu_table.cpu_slots[cpu];
  cpu_intf_state.slice_budget = cycles;
  cpu_activate(cpu);
  slot.intf->set_opcode_base(slice_cpu_pc_address());
  profiler_category_switch(PROFILER_CPU1 + cpu);
  int ran = slot.intf->run(cycles);
  profiler_category_switch(PROFILER_END);
  // Wraps after 2^31 cycles (ten minutes) instead of overflowing; callers take
  // differences.
  slot.total_cycles = static_cast<int>(static_cast<uint32_t>(slot.total_cycles) + static_cast<uint32_t>(ran));
  cpu_deactivate(cpu);
  cpu_table.active_cpu = -1;
  cpu_time_advance(cpu, ran);
}

double slice_cpu_cycles_per_second() {
  const CpuTimeRecord* record = cpu_time_record(slice_cpu_index());
  return record ? record->cycles_per_second : 0.0;
}

}  // namespace

void cpu_main_loop() {
  const MachineSetup& config = *Machine->config;
  if (run_state.debugger_active)
    debugger_hooks.open();
  machine_reset();
  for (;;) {
    if (loop.reset_requested) {
      if (config.stop_machine_cb)
        config.stop_machine_cb();
      machine_reset();
    }
    profiler_category_switch(PROFILER_EXTRA);
    if (loop.state_request)
      machine_state_request_service();
    int cpu, cycles;
    if (sched_due_slice(&cpu, &cycles))
      run_slice(cpu, cycles);
    profiler_category_switch(PROFILER_END);
    if (loop.quit_requested)
      break;
  }
  hiscore_finish();
  if (config.stop_machine_cb)
    config.stop_machine_cb();
  if (run_state.debugger_active)
    debugger_hooks.shut();
  cpu_shutdown_all();
  // The run's timers end with it: a beam or frame-fraction query between runs
  // must not measure from a marker of the last one.
  main_loop_timers_forget();
}

void main_loop_timers_forget() {
  loop.slice_timer = nullptr;
  loop.refresh_marker = nullptr;
  loop.vblank_timer = nullptr;
}

void machine_restart_request() {
  hiscore_finish();
  loop.reset_requested = 1;
}

void machine_state_request(int kind, int slot) {
  loop.state_request = kind;
  loop.state_request_slot = static_cast<char>(slot);
}

void machine_state_request_clear() { loop.state_request = 0; }

void machine_state_request_service() {
  if (loop.state_request == STATE_REQUEST_SAVE)
    save_now();
  else if (loop.state_request == STATE_REQUEST_LOAD)
    load_now();
  loop.state_request = 0;
}

int cpu_cycles_to_vblank_irq() {
  const CpuSlot& slot = cpu_table.cpu_slots[slice_cpu_index()];
  double cycles = (slot.vblank_irq_period - age_of(slot.vblank_irq_marker)) * slice_cpu_cycles_per_second();
  return cycles < 0 ? 0 : static_cast<int>(cycles);
}

int cpu_cycles_to_frame_start() {
  double cycles = (loop.frame_period - age_of(loop.refresh_marker)) * slice_cpu_cycles_per_second();
  return cycles < 0 ? 0 : static_cast<int>(cycles);
}

int cpu_cycles_per_frame() { return static_cast<int>(loop.frame_period * slice_cpu_cycles_per_second()); }

int frame_fraction_scaled(int n) {
  int v = static_cast<int>(age_of(loop.refresh_marker) * n * loop.frames_per_second_d);
  if (n >= 0 ? v > n : v < n)
    v = n;
  return v;
}

int current_beam_line() { return static_cast<int>(age_of(loop.refresh_marker) * loop.scanlines_per_second); }

double line_duration_seconds() { return loop.scanline_period; }

int cpu_line_cycle_budget() { return static_cast<int>(loop.scanline_period * slice_cpu_cycles_per_second()); }

int cpu_cycles_into_frame() {
  return static_cast<int>(age_of(loop.refresh_marker) * slice_cpu_cycles_per_second());
}

int cpu_beam_x() {
  double age = age_of(loop.refresh_marker);
  int line = static_cast<int>(age * loop.scanlines_per_second);
  return static_cast<int>((age - line * loop.scanline_period) * loop.scanlines_per_second *
                          Machine->config->screen_width);
}

int slice_cpu_vblank_irqs_left() { return cpu_table.cpu_slots[slice_cpu_index()].vblank_irqs_left; }

int beam_in_vblank() { return loop.in_vblank; }

int cpu_frame_number() { return loop.frame_number; }

double time_until_scanline(int line) {
  double t = line * loop.scanline_period - age_of(loop.refresh_marker);
  if (t <= 0)
    t += loop.frame_period;
  if (t < 1e-9)
    t = loop.frame_period;
  return t;
}

FrameTiming frame_timing() {
  return {loop.slice_period, loop.frame_period, loop.scanline_period, loop.vblank_period,
          loop.vblank_ticks_per_frame};
}
