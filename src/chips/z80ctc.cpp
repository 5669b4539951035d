/*
 * Runs each channel as a small state machine. CPU writes set a mode and then a time constant; a
 * timer channel then runs on a periodic scheduler timer, while a counter channel steps down on
 * trigger edges. Both paths meet in count_out, which raises the request bit, pulses the output and
 * reloads. The channels' request and in-service bits are folded into one value for the driver's
 * callback, and the acknowledge and return calls move a channel through them. The state lives in
 * z80ctc, and chip numbers are refused until z80ctc_init has set the count.
 */
#include "src/chips/z80ctc.h"

#include <cmath>
#include <cstdio>

#include "src/machine/state.h"
#include "src/machine/timer.h"
#include "src/osd.h"

Z80CtcState z80ctc;

// Forgets the timer pointers without discarding the scheduler's timers, so it must not run while
// channels are still timing.
void z80ctc_state_reset() { z80ctc = Z80CtcState{}; }

namespace {

bool valid_chip(int which) { return which >= 0 && which < z80ctc.count; }

double step_of(const CtcChip& chip, int mode) {
  return (mode & CTC_PRESCALE_256) ? chip.invclock256 : chip.invclock16;
}

// Channels 3 down to 0: one under service hides the requests of every
// channel after it, so channel 0 ends up with the last word.
void send_state(CtcChip& chip) {
  int state = 0;
  for (int c = CTC_CHANNELS - 1; c >= 0; --c) {
    const int s = chip.channel[c].int_state;
    // With channel 3 requesting, channel 1 in service and channel 0 requesting, state goes 1, 1,
    // 2, 3: channel 3's request is lost to view, channel 0's still shows.
    if (s & 2)
      state = s;
    else
      state |= s;
  }
  if (chip.intr)
    chip.intr(state);
}

void stop_timer(CtcChannel& ch) {
  if (ch.timer)
    sched_discard(ch.timer);
  // Null is how reads, saves and loads tell that no timer runs.
  ch.timer = nullptr;
}

void start_timer(int which, int c, double period) {
  CtcChip& chip = z80ctc.chips[which];
  CtcChannel& ch = chip.channel[c];
  // Stopping comes before the notimer test, so such a channel ends with no timer either.
  stop_timer(ch);
  if (chip.notimer & (1 << c))
    return;
  // The parameter packs chip and channel, chip 1 channel 2 giving 6; ctc_timer_expired takes it
  // apart by division and remainder.
  ch.timer = sched_periodic_new(period, which * CTC_CHANNELS + c, ctc_timer_expired);
  if (!ch.timer)
    log_to_error_file("CTC %d ch.%d: no timer left\n", which, c);
}

// The down counter reached zero: request (once), zero-count pulse, reload.
void count_out(CtcChip& chip, int c) {
  CtcChannel& ch = chip.channel[c];
  // A request still pending is not raised again, so expiries that come before the acknowledge
  // merge into one interrupt.
  if ((ch.mode & CTC_INT_ENABLE) && !(ch.int_state & 1)) {
    ch.int_state |= 1;
    send_state(chip);
  }
  if (chip.zc[c]) {
    chip.zc[c](0, 1);
    chip.zc[c](0, 0);
  }
  ch.down = ch.tconst;
}

void before_save() {
  // A pointer means nothing in a saved state, so the timer is written as two times. A period of 0
  // marks a stopped channel, which after_load turns away as too short.
  for (int w = 0; w < z80ctc.count; ++w)
    for (CtcChannel& ch : z80ctc.chips[w].channel) {
      ch.timer_left = ch.timer ? sched_remaining_seconds(ch.timer) : 0.0;
      ch.timer_period = ch.timer ? ch.timer->period : 0.0;
    }
}

// A loaded state may come from any file of the same layout: every field is
// brought back into its range, and a timer is made again only with a period
// that the chip's prescalers can give.
void after_load() {
  for (int w = 0; w < z80ctc.count; ++w) {
    CtcChip& chip = z80ctc.chips[w];
    chip.vector &= 0xF8;
    for (int c = 0; c < CTC_CHANNELS; ++c) {
      CtcChannel& ch = chip.channel[c];
      ch.mode &= 0x1FF;
      if (ch.tconst < 1 || ch.tconst > 256)
        ch.tconst = 256;
      if (ch.down < 1 || ch.down > 256)
        ch.down = ch.tconst;
      ch.extclk &= 1;
      ch.int_state &= 3;
      // The pointer is not a saved item, so this is the timer that ran before the load; it must go
      // before the loaded one is made.
      stop_timer(ch);
      const double period = ch.timer_period;
      // The limits are constant 1 at prescaler 16 and constant 256 at prescaler 256: at 4 MHz, 4
      // us to 16.384 ms. Written as a negated range so that a NaN is refused too.
      if (!(period >= chip.invclock16 && period <= 256 * chip.invclock256))
        continue;  // no timer ran (0), or not one of this chip's
      start_timer(w, c, period);
      // A save between slices may find a timer overdue by the CPU's last
      // instruction: it fires that late again, so the later ones keep their
      // times. More than a period either way is no state of this chip.
      const double left = ch.timer_left;
      if (ch.timer)
        sched_rearm(ch.timer, left >= -period && left <= period ? left : period);
    }
  }
}

void register_state(int which) {
  CtcChip& chip = z80ctc.chips[which];
  state_item_int("z80ctc", which, "vector", &chip.vector);
  for (int c = 0; c < CTC_CHANNELS; ++c) {
    CtcChannel& ch = chip.channel[c];
    char name[32];
    // The names share one buffer, each call overwriting the last; channel 2's mode becomes
    // "2.mode".
    auto item = [&](const char* field) {
      std::snprintf(name, sizeof name, "%d.%s", c, field);
      return name;
    };
    state_item_int("z80ctc", which, item("mode"), &ch.mode);
    state_item_int("z80ctc", which, item("tconst"), &ch.tconst);
    state_item_int("z80ctc", which, item("down"), &ch.down);
    state_item_int("z80ctc", which, item("extclk"), &ch.extclk);
    state_item_int("z80ctc", which, item("int_state"), &ch.int_state);
    state_item_double("z80ctc", which, item("timer_left"), &ch.timer_left, 1);
    state_item_double("z80ctc", which, item("timer_period"), &ch.timer_period, 1);
  }
}

}  // namespace

void z80ctc_init(const Z80CtcInterface* intf) {
  z80ctc = Z80CtcState{};
  const int count = intf->num < 0 ? 0 : intf->num > CTC_MAX ? CTC_MAX : intf->num;
  // The count must be set before the loop, since z80ctc_reset refuses chips at or above it.
  z80ctc.count = count;
  for (int w = 0; w < count; ++w) {
    CtcChip& chip = z80ctc.chips[w];
    chip.clock = intf->baseclock[w];
    // The base clock must not be 0, as both step lengths divide by it.
    chip.invclock16 = 16.0 / chip.clock;
    chip.invclock256 = 256.0 / chip.clock;
    chip.notimer = intf->notimer[w];
    chip.intr = intf->intr[w];
    chip.zc[0] = intf->zc0[w];
    chip.zc[1] = intf->zc1[w];
    chip.zc[2] = intf->zc2[w];
    // The callbacks are already in place, so the driver's interrupt callback gets its first call,
    // with state 0, from here.
    z80ctc_reset(w);
    register_state(w);
  }
  if (count > 0) {
    state_hook_before_save(before_save);
    state_hook_after_load(after_load);
  }
}

// The vector and the trigger line's level survive a reset. The mode is left without CTC_CONSTANT,
// so the next write is read as a control word or vector.
void z80ctc_reset(int which) {
  if (!valid_chip(which))
    return;
  CtcChip& chip = z80ctc.chips[which];
  for (CtcChannel& ch : chip.channel) {
    ch.mode = CTC_RESET;
    ch.tconst = 256;
    // the counter starts from the constant too, so a counter set up without
    // one counts 256 edges like the constant says
    ch.down = 256;
    stop_timer(ch);
    ch.int_state = 0;
  }
  send_state(chip);
}

void z80ctc_w(int which, int offset, int data) {
  if (!valid_chip(which))
    return;
  CtcChip& chip = z80ctc.chips[which];
  const int c = offset & 3;
  CtcChannel& ch = chip.channel[c];
  data &= 0xFF;

  // Tested before bit 0 is looked at, because a constant may be odd or even and would otherwise
  // pass for a control word or a vector.
  if (ch.mode & CTC_CONSTANT) {
    ch.tconst = data ? data : 256;
    ch.mode &= ~(CTC_CONSTANT | CTC_RESET);
    // a new constant replaces whatever timer ran: one waiting for its
    // trigger or counting edges has none
    stop_timer(ch);
    // A timer either waits for z80ctc_trigger or starts here: at 4 MHz, prescaler 16 and constant
    // 100 it expires every 100 x 4 us = 400 us.
    if (!(ch.mode & CTC_COUNTER)) {
      if (ch.mode & CTC_TRIGGERED)
        ch.mode |= CTC_WAITING;
      else
        start_timer(which, c, ch.tconst * step_of(chip, ch.mode));
    }
    ch.down = ch.tconst;
    return;
  }

  if (!(data & CTC_CONTROL)) {
    if (c == 0) {
      chip.vector = data & 0xF8;
      log_to_error_file("CTC Vector = %02x\n", chip.vector);
    }
    return;
  }

  // This also drops CTC_WAITING, which lies above the byte. Without the reset bit a running timer
  // keeps its old period until a new constant arrives.
  ch.mode = data;
  log_to_error_file("CTC ch.%d mode = %02x\n", c, data);
  if (data & CTC_RESET) {
    stop_timer(ch);
    // Only the request is withdrawn; a channel in service stays so until z80ctc_reti.
    if (ch.int_state & 1) {
      ch.int_state &= ~1;
      send_state(chip);
    }
  }
}

int z80ctc_r(int which, int offset) {
  if (!valid_chip(which))
    return 0;
  CtcChip& chip = z80ctc.chips[which];
  const CtcChannel& ch = chip.channel[offset & 3];
  if (ch.mode & CTC_COUNTER)
    return ch.down & 0xFF;
  const double step = step_of(chip, ch.mode);
  log_to_error_file("CTC clock %f\n", 1.0 / step);
  if (!ch.timer)
    return 0;
  // The remaining time is turned back into prescaler steps: 200 us left at 4 us a step reads as 50
  // + 1 = 51.
  return static_cast<int>((std::lround(sched_remaining_seconds(ch.timer) / step) + 1) & 0xFF);
}

void z80ctc_0_w(uint32_t offset, int data) { z80ctc_w(0, static_cast<int>(offset), data); }
int z80ctc_0_r(uint32_t offset) { return z80ctc_r(0, static_cast<int>(offset)); }
void z80ctc_1_w(uint32_t offset, int data) { z80ctc_w(1, static_cast<int>(offset), data); }
int z80ctc_1_r(uint32_t offset) { return z80ctc_r(1, static_cast<int>(offset)); }

void z80ctc_trigger(int which, int c, int state) {
  if (!valid_chip(which))
    return;
  CtcChip& chip = z80ctc.chips[which];
  CtcChannel& ch = chip.channel[c & 3];
  state = state ? 1 : 0;
  // Only a change of level can be an edge, so repeated writes of the same level neither count nor
  // start a timer.
  if (state == ch.extclk)
    return;
  ch.extclk = state;
  const bool active = (ch.mode & CTC_RISING_EDGE) ? state == 1 : state == 0;
  if (!active)
    return;
  // The first active edge starts the waiting timer; clearing the flag makes later edges leave it
  // alone.
  if ((ch.mode & (CTC_WAITING | CTC_COUNTER)) == CTC_WAITING) {
    const double step = step_of(chip, ch.mode);
    log_to_error_file("CTC clock %f\n", 1.0 / step);
    start_timer(which, c & 3, ch.tconst * step);
    ch.mode &= ~CTC_WAITING;
  }
  // With constant 3 the counter goes 2, 1, 0 and the third edge counts out.
  if ((ch.mode & CTC_COUNTER) && --ch.down <= 0)
    count_out(chip, c & 3);
}

void z80ctc_0_trg0_w(uint32_t, int data) { z80ctc_trigger(0, 0, data); }
void z80ctc_0_trg1_w(uint32_t, int data) { z80ctc_trigger(0, 1, data); }
void z80ctc_0_trg2_w(uint32_t, int data) { z80ctc_trigger(0, 2, data); }
void z80ctc_0_trg3_w(uint32_t, int data) { z80ctc_trigger(0, 3, data); }
void z80ctc_1_trg0_w(uint32_t, int data) { z80ctc_trigger(1, 0, data); }
void z80ctc_1_trg1_w(uint32_t, int data) { z80ctc_trigger(1, 1, data); }
void z80ctc_1_trg2_w(uint32_t, int data) { z80ctc_trigger(1, 2, data); }
void z80ctc_1_trg3_w(uint32_t, int data) { z80ctc_trigger(1, 3, data); }

double z80ctc_period(int which, int c) {
  if (!valid_chip(which))
    return 0;
  const CtcChip& chip = z80ctc.chips[which];
  const CtcChannel& ch = chip.channel[c & 3];
  if (ch.mode & CTC_RESET)
    return 0;
  if (ch.mode & CTC_COUNTER) {
    log_to_error_file("CTC %d is CounterMode : Can't calcrate period\n", c & 3);
    return 0;
  }
  // Computed from the mode and constant alone, so a channel that waits for its trigger or is
  // barred from running a timer has a period too.
  return ch.tconst * step_of(chip, ch.mode);
}

int z80ctc_interrupt(int which) {
  if (!valid_chip(which))
    return 0;
  CtcChip& chip = z80ctc.chips[which];
  // Finds the first channel with either bit set. A plain request becomes in service and loses its
  // request bit; a channel already in service is left as it is, and its vector is answered.
  int c = 0;
  while (c < CTC_CHANNELS && chip.channel[c].int_state == 0) ++c;
  if (c == CTC_CHANNELS) {
    log_to_error_file("CTC entry INT : non IRQ\n");
    c = 0;
  } else if (chip.channel[c].int_state == 1) {
    chip.channel[c].int_state = 2;
  }
  send_state(chip);
  // Vector 0x40 and channel 3 give 0x46; the vector's low three bits were masked off to make room
  // for this sum.
  return chip.vector + c * 2;
}

void z80ctc_reti(int which) {
  if (!valid_chip(which))
    return;
  CtcChip& chip = z80ctc.chips[which];
  for (CtcChannel& ch : chip.channel) {
    // Ends the service of the highest-priority channel alone, since it may have interrupted a
    // lower one. A request raised meanwhile (state 3) stays as 1 and is reported again.
    if (ch.int_state & 2) {
      ch.int_state &= ~2;
      break;
    }
  }
  send_state(chip);
}

void ctc_timer_expired(int param) {
  const int which = param / CTC_CHANNELS;
  if (!valid_chip(which))
    return;
  count_out(z80ctc.chips[which], param % CTC_CHANNELS);
}
