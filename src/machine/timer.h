// The scheduler: emulated time, a fixed pool of timers and the time record of
// each configured CPU. The main loop asks it every turn which CPU runs next and
// for how many cycles (sched_due_slice), or lets it fire the timers that are
// due; after a slice it reports the cycles run (cpu_time_advance).
//
// Time is a double in seconds relative to a whole-second base
// (sched_base_seconds); every stored time is rebased when the CPU that just ran
// passes 1.0. 1e30 stands for never. Expiries within 1e-9 s of each other count
// as equal, so timers due together fire in the order they were started.
//
// A timer started while a CPU runs and due inside its slice shortens the slice
// through the core's cycle counter (or its idle_cycles), so it fires at its
// exact time; a zero delay fires before any CPU runs again. Interrupt and
// reset lines therefore change only through zero-delay timers.
//
// CPUs wait for any mix of reasons (WAIT_*) and are woken by triggers, plain
// integers broadcast to every CPU. A held wait keeps the CPU's local time, so it
// runs its backlog afterwards; a plain one brings it forward to now on wake-up.
// Every trigger ends the running slice.
//
// Timer callbacks run inside sched_due_slice, bracketed by the profiler's
// "Callbck" marks. A callback may start, restart and discard other timers and
// restart its own; it must not discard its own.
#pragma once

#include <cstdint>

#include "src/machine/machine.h"

constexpr double SCHED_NEVER = 1e30;

// A timer of the pool.
struct SchedTimer {
  SchedTimer* next;
  SchedTimer* prev;
  void (*callback)(int param);  // null: a marker, only its times are measured
  int param;
  int enabled;    // a disabled timer sorts as never
  double period;  // 0: one-shot, back to the pool after firing
  double start;   // when started or last fired
  double expire;  // next expiry
};

// The scheduler's view of one configured CPU.
struct CpuTimeRecord {
  int32_t* cycles_left_ptr;         // the core's cycle counter
  void (*idle_cycles)(int cycles);  // the core's own way to burn cycles, or null
  int cpu_index;
  int wait_reasons;                 // WAIT_* bits
  int wait_trigger;
  int held;                         // 1: keeps its local time while waiting
  int cycles_cut;                   // cycles removed from the running slice
  double local_time;                // how far this CPU has run
  double cycles_per_second;
  double seconds_per_cycle;
  double clock_scale;
};

constexpr int SCHED_POOL_SIZE = 256;

// Wait reasons.
constexpr int WAIT_HALT_LINE = 0x01;
constexpr int WAIT_RESET_LINE = 0x02;
constexpr int WAIT_TRIGGER = 0x08;
constexpr int WAIT_SOUND_OFF = 0x10;
constexpr int WAIT_ANY_REASON = -1;

// Triggers.
constexpr int TRIG_SLICE_END = -1000;
constexpr int TRIG_CPU_INTERRUPT = -2000;  // + cpu

// The scheduler's only mutable state.
struct Scheduler {
  SchedTimer pool[SCHED_POOL_SIZE];
  SchedTimer* free_timers;
  SchedTimer* active_timers;  // sorted by expiry, doubly linked
  CpuTimeRecord cpus[MAX_CPU];
  int cpu_count;
  CpuTimeRecord* running_record;  // null between slices
  CpuTimeRecord* last_record;
  CpuTimeRecord* last_picked;  // the round robin resumes after it
  SchedTimer* firing_timer;
  int firing_rearmed;
  int wait_time_serial;  // private triggers of the timed waits cycle through 256
  int hold_time_serial;
  double sched_base_seconds = 0;  // whole seconds elapsed; read only outside
  double sched_time = 0;  // the running slice's end, or the last slice end or firing
};

extern Scheduler sched;
void scheduler_reset();  // an empty pool and time 0, as at program start

void sched_reset_all();  // from CPU set-up: empty pool, CPUs waiting on the reset line

// Timers; creation answers null when the pool is empty.
SchedTimer* sched_periodic_new(double period, int param, void (*callback)(int));  // first at now + period
SchedTimer* sched_oneshot_new(double delay, int param, void (*callback)(int));    // callback may be null
void sched_rearm(SchedTimer* timer, double delay);  // start := now, expiry := now + delay
void sched_discard(SchedTimer* timer);              // back to the pool
int sched_enable(SchedTimer* timer, int enable);    // previous flag
double sched_age_seconds(const SchedTimer* timer);        // now - start
double sched_remaining_seconds(const SchedTimer* timer);  // expiry - now
double sched_clock_now();                                 // base + now
double sched_armed_time(const SchedTimer* timer);         // base + start
double sched_due_time(const SchedTimer* timer);           // base + expiry

// The main loop's turn: 1 with a CPU and its cycles to run, 0 when timers fired
// instead. After every slice, cpu_time_advance with the cycles the core ran.
int sched_due_slice(int* cpu, int* cycles);
void cpu_time_advance(int cpu, int ran);
const CpuTimeRecord* cpu_time_record(int cpu);  // null for a CPU not configured

// Waits and triggers.
void cpu_wait_reasons_update(int cpu, int on, int reasons);
void cpu_hold_reasons_update(int cpu, int on, int reasons);  // adding also holds
int cpu_waits_on_reason(int cpu, int mask);  // 1: waits for one of mask, not held
int cpu_held_on_reason(int cpu, int mask);   // 1: waits for one of mask, held
void cpu_wait_for_trigger(int cpu, int trigger);
void cpu_hold_until_fired(int cpu, int trigger);
void trigger_broadcast(int trigger);
void delayed_trigger_start(double seconds, int trigger);

// Waits of the active CPU (CPU 0 when none).
void slice_cpu_wait_trigger(int trigger);
void slice_cpu_wait_interrupt();
void slice_cpu_wait_slice_end();
void slice_cpu_wait_time(double seconds);
void slice_cpu_hold_trigger(int trigger);
void slice_cpu_hold_interrupt();
void slice_cpu_hold_slice_end();
void slice_cpu_hold_time(double seconds);

// Overclocking: cycles per second := the configured clock x factor.
double cpu_clock_scale(int cpu);
void cpu_clock_scale_set(int cpu, double factor);
