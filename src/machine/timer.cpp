#include "src/machine/timer.h"

#include "src/machine/cpu_table.h"
#include "src/machine/machine.h"
#include "src/machine/profiler.h"

Scheduler sched;

void scheduler_reset() { sched = Scheduler{}; }

namespace {

constexpr double SAME_TIME = 1e-9;  // expiries closer than this count as equal
constexpr int DEBUGGER_POLL_RELOAD = 32766;

CpuTimeRecord* record_of(int cpu) {
  return cpu >= 0 && cpu < sched.cpu_count ? &sched.cpus[cpu] : nullptr;
}

// The instant the running CPU has reached inside its slice: its slice end less
// the cycles it has not run yet.
double now() {
  const CpuTimeRecord* r = sched.running_record;
  if (r) {
    int left = r->cycles_cut + *r->cycles_left_ptr;
    if (left > 0)
      return sched.sched_time - left * r->seconds_per_cycle;
  }
  return sched.sched_time;
}

double sort_key(const SchedTimer* t) { return t->enabled ? t->expire : SCHED_NEVER; }

void unlink(SchedTimer* t) {
  if (t->prev)
    t->prev->next = t->next;
  else
    sched.active_timers = t->next;
  if (t->next)
    t->next->prev = t->prev;
  t->next = t->prev = nullptr;
}

// Before the first timer due more than SAME_TIME later, so equal expiries keep
// the order in which they were started.
void insert(SchedTimer* t) {
  double key = sort_key(t);
  SchedTimer* prev = nullptr;
  SchedTimer* n = sched.active_timers;
  while (n && !(sort_key(n) - key > SAME_TIME)) {
    prev = n;
    n = n->next;
  }
  t->prev = prev;
  t->next = n;
  if (prev)
    prev->next = t;
  else
    sched.active_timers = t;
  if (n)
    n->prev = t;
}

void release(SchedTimer* t) {
  t->next = sched.free_timers;
  t->prev = nullptr;
  sched.free_timers = t;
}

// Takes cycles off the running core's counter, through its own slot when it has one.
void burn_cycles(CpuTimeRecord* r, int cycles, int new_counter) {
  if (r->idle_cycles)
    r->idle_cycles(cycles);
  else
    *r->cycles_left_ptr = new_counter;
}

// A timer due inside the running slice leaves the CPU only the cycles up to it
// (none for a zero delay), so the slice ends where the timer falls.
void shorten_slice(const SchedTimer* t, double delay, double at) {
  CpuTimeRecord* r = sched.running_record;
  if (!r || !(t->expire < sched.sched_time))
    return;
  int allowed = delay == 0 ? 0 : static_cast<int>((t->expire - at) * r->cycles_per_second) + 1;
  int cut = *r->cycles_left_ptr - allowed;
  if (cut > 0) {
    r->cycles_cut += cut;
    burn_cycles(r, cut, allowed);
  }
}

void start(SchedTimer* t, double delay, double at) {
  t->start = at;
  t->expire = at + delay;
  insert(t);
  shorten_slice(t, delay, at);
}

SchedTimer* create(double period, double delay, int param, void (*callback)(int)) {
  double at = now();
  SchedTimer* t = sched.free_timers;
  if (!t)
    return nullptr;
  sched.free_timers = t->next;
  t->callback = callback;
  t->param = param;
  t->enabled = 1;
  t->period = period;
  start(t, delay, at);
  return t;
}

// Picks the next CPU, after the last one picked, that is free to run and lags
// target; without one, waiting CPUs that are not held keep pace with time.
int slice_owner_choose(int* cpu, int* cycles, double target) {
  if (sched.cpu_count > 0) {
    int first = static_cast<int>(sched.last_picked - sched.cpus) + 1;
    for (int k = 0; k < sched.cpu_count; ++k) {
      CpuTimeRecord* r = &sched.cpus[(first + k) % sched.cpu_count];
      if (r->wait_reasons != 0 || !(r->local_time < target))
        continue;
      sched.last_picked = r;
      double span = (target - r->local_time) * r->cycles_per_second;
      // a target of never would overflow the count: such a CPU runs as long as a counter allows
      int n = span < INT32_MAX ? static_cast<int>(span) : INT32_MAX;
      if (n <= 0)
        break;
      sched.running_record = r;
      sched.sched_time = r->local_time + n * r->seconds_per_cycle;
      *cpu = r->cpu_index;
      *cycles = n;
      return 1;
    }
  }
  for (int i = 0; i < sched.cpu_count; ++i) {
    CpuTimeRecord& r = sched.cpus[i];
    if (r.wait_reasons != 0 && !r.held) {
      r.local_time = target;
      r.cycles_cut = 0;
    }
  }
  return 0;
}

double first_expiry() { return sched.active_timers ? sort_key(sched.active_timers) : SCHED_NEVER; }

void fire_due_timers() {
  double due = first_expiry();
  if (due >= SCHED_NEVER)
    return;  // markers and disabled timers never fire
  while (sched.active_timers && sort_key(sched.active_timers) <= due) {
    SchedTimer* t = sched.active_timers;
    sched.firing_rearmed = 0;
    sched.firing_timer = t;
    sched.sched_time = t->expire;
    if (t->callback) {
      profiler_category_switch(PROFILER_CALLBACK);
      t->callback(t->param);
      profiler_category_switch(PROFILER_END);
    }
    sched.firing_timer = nullptr;
    if (sched.firing_rearmed)
      continue;  // the callback restarted it and it is sorted already
    unlink(t);
    if (t->period == 0) {
      release(t);
    } else {
      t->start = t->expire;
      t->expire += t->period;
      insert(t);
    }
  }
}

void rebase() {
  for (int i = 0; i < sched.cpu_count; ++i)
    sched.cpus[i].local_time -= 1.0;
  for (SchedTimer* t = sched.active_timers; t; t = t->next) {
    t->start -= 1.0;
    t->expire -= 1.0;
  }
  sched.sched_base_seconds += 1.0;
}

void update_reasons(int cpu, int on, int reasons, bool hold) {
  CpuTimeRecord* r = record_of(cpu);
  if (!r)
    return;
  int old = r->wait_reasons;
  int was_held = r->held;
  r->wait_reasons = on ? old | reasons : old & ~reasons;
  r->held = hold && on ? 1 : 0;
  if (r == sched.running_record && old == 0 && r->wait_reasons != 0) {
    // a CPU that suspends itself stops here: its time is now and its slice is spent
    double t = now();
    r->cycles_cut = 0;
    sched.sched_time = r->local_time = t;
    int left = *r->cycles_left_ptr;
    if (left > 0)
      burn_cycles(r, left, 0);
  } else if (old != 0 && r->wait_reasons == 0 && !was_held) {
    double t = now();
    if (t > r->local_time)
      r->local_time = t;
    r->cycles_cut = 0;
  }
}

void trigger_tick(int trigger) { trigger_broadcast(trigger); }

int next_serial(int& serial) {
  int n = serial;
  serial = (serial + 1) & 0xff;
  return n;
}

}  // namespace

void sched_reset_all() {
  sched = Scheduler{};
  sched.sched_time = 0;
  sched.sched_base_seconds = 0;
  for (int i = SCHED_POOL_SIZE - 1; i >= 0; --i)
    release(&sched.pool[i]);

  const CpuSetup* setups = Machine->config->cpus;
  int count = cpu_configured_count(Machine->config);
  sched.cpu_count = count;
  for (int i = 0; i < count; ++i) {
    uint32_t type = cpu_number_of(setups[i].type_word);
    const CpuIntfEntry& row = cpu_intf[type < CPU_INTF_ROWS ? type : 0];  // no row: as the Dummy CPU
    CpuTimeRecord& r = sched.cpus[i];
    r.wait_reasons = WAIT_RESET_LINE;  // released by the first machine reset
    r.cpu_index = i;
    r.cycles_left_ptr = row.cycles_left_ptr;
    r.idle_cycles = row.idle_cycles;
    r.clock_scale = row.clock_scale;
    r.cycles_per_second = setups[i].clock_hz * row.clock_scale;
    r.seconds_per_cycle = 1.0 / r.cycles_per_second;
  }
  sched.last_record = count > 0 ? &sched.cpus[count - 1] : nullptr;
  sched.last_picked = sched.last_record;
}

SchedTimer* sched_periodic_new(double period, int param, void (*callback)(int)) {
  return create(period, period, param, callback);
}

SchedTimer* sched_oneshot_new(double delay, int param, void (*callback)(int)) {
  return create(0, delay, param, callback);
}

void sched_rearm(SchedTimer* timer, double delay) {
  double at = now();
  unlink(timer);
  start(timer, delay, at);
  if (timer == sched.firing_timer)
    sched.firing_rearmed = 1;
}

void sched_discard(SchedTimer* timer) {
  unlink(timer);
  release(timer);
}

int sched_enable(SchedTimer* timer, int enable) {
  int old = timer->enabled;
  timer->enabled = enable;
  unlink(timer);
  insert(timer);
  return old;
}

double sched_age_seconds(const SchedTimer* timer) { return now() - timer->start; }
double sched_remaining_seconds(const SchedTimer* timer) { return timer->expire - now(); }
double sched_clock_now() { return sched.sched_base_seconds + now(); }
double sched_armed_time(const SchedTimer* timer) { return sched.sched_base_seconds + timer->start; }
double sched_due_time(const SchedTimer* timer) { return sched.sched_base_seconds + timer->expire; }

int sched_due_slice(int* cpu, int* cycles) {
  if (slice_owner_choose(cpu, cycles, first_expiry()))
    return 1;
  fire_due_timers();
  sched.last_picked = sched.last_record;  // the round robin restarts at CPU 0
  run_state.debugger_poll_countdown = DEBUGGER_POLL_RELOAD;
  return slice_owner_choose(cpu, cycles, first_expiry());
}

void cpu_time_advance(int cpu, int ran) {
  CpuTimeRecord* r = record_of(cpu);
  if (!r)
    return;
  if (r->wait_reasons == 0) {  // one that began waiting in its slice has its time already
    r->local_time += (ran - r->cycles_cut) * r->seconds_per_cycle;
    r->cycles_cut = 0;
  }
  if (r->local_time >= 1.0)
    rebase();
  sched.running_record = nullptr;
  sched.sched_time = r->local_time;
}

const CpuTimeRecord* cpu_time_record(int cpu) { return record_of(cpu); }

void cpu_wait_reasons_update(int cpu, int on, int reasons) { update_reasons(cpu, on, reasons, false); }
void cpu_hold_reasons_update(int cpu, int on, int reasons) { update_reasons(cpu, on, reasons, true); }

int cpu_waits_on_reason(int cpu, int mask) {
  const CpuTimeRecord* r = record_of(cpu);
  return r && (r->wait_reasons & mask) && !r->held ? 1 : 0;
}

int cpu_held_on_reason(int cpu, int mask) {
  const CpuTimeRecord* r = record_of(cpu);
  return r && (r->wait_reasons & mask) && r->held ? 1 : 0;
}

void cpu_wait_for_trigger(int cpu, int trigger) {
  cpu_wait_reasons_update(cpu, 1, WAIT_TRIGGER);
  if (CpuTimeRecord* r = record_of(cpu))
    r->wait_trigger = trigger;
}

void cpu_hold_until_fired(int cpu, int trigger) {
  cpu_hold_reasons_update(cpu, 1, WAIT_TRIGGER);
  if (CpuTimeRecord* r = record_of(cpu))
    r->wait_trigger = trigger;
}

void trigger_broadcast(int trigger) {
  if (CpuTimeRecord* r = sched.running_record) {
    int left = *r->cycles_left_ptr;
    if (left > 0) {
      r->cycles_cut += left;
      burn_cycles(r, left, 0);
    }
  }
  for (int i = 0; i < sched.cpu_count; ++i) {
    CpuTimeRecord& r = sched.cpus[i];
    if (r.wait_reasons != 0 && r.wait_trigger == trigger) {
      cpu_wait_reasons_update(i, 0, WAIT_TRIGGER);
      r.wait_trigger = 0;
    }
  }
}

void delayed_trigger_start(double seconds, int trigger) { sched_oneshot_new(seconds, trigger, trigger_tick); }

void slice_cpu_wait_trigger(int trigger) { cpu_wait_for_trigger(slice_cpu_index(), trigger); }
void slice_cpu_wait_interrupt() { slice_cpu_wait_trigger(TRIG_CPU_INTERRUPT + slice_cpu_index()); }
void slice_cpu_wait_slice_end() { slice_cpu_wait_trigger(TRIG_SLICE_END); }

void slice_cpu_wait_time(double seconds) {
  int trigger = -4000 + next_serial(sched.wait_time_serial);
  slice_cpu_wait_trigger(trigger);  // the wait first: the timer then starts from the CPU's new time
  delayed_trigger_start(seconds, trigger);
}

void slice_cpu_hold_trigger(int trigger) { cpu_hold_until_fired(slice_cpu_index(), trigger); }
void slice_cpu_hold_interrupt() { slice_cpu_hold_trigger(TRIG_CPU_INTERRUPT + slice_cpu_index()); }
void slice_cpu_hold_slice_end() { slice_cpu_hold_trigger(TRIG_SLICE_END); }

void slice_cpu_hold_time(double seconds) {
  int trigger = -3000 + next_serial(sched.hold_time_serial);
  slice_cpu_hold_trigger(trigger);
  delayed_trigger_start(seconds, trigger);
}

double cpu_clock_scale(int cpu) {
  const CpuTimeRecord* r = record_of(cpu);
  return r ? r->clock_scale : 0.0;
}

void cpu_clock_scale_set(int cpu, double factor) {
  CpuTimeRecord* r = record_of(cpu);
  if (!r)
    return;
  r->clock_scale = factor;
  r->cycles_per_second = Machine->config->cpus[cpu].clock_hz * factor;
  r->seconds_per_cycle = 1.0 / r->cycles_per_second;
}
