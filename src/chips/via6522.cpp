/*
 * Emulates a set of 6522 VIA chips, with two ports, their control lines, two timers and a shift
 * register, held together in via_state. Register reads and writes arrive by chip number and
 * offset, change that chip's fields and drive the machine through the callbacks in its
 * ViaInterface. Timers run as one-shot scheduler entries that call back with the chip number,
 * while counter values are worked out on demand from emulated time. Interrupt sources meet in the
 * flag register, whose top bit sums up the enabled ones. via_setup has to come first for a chip,
 * as it supplies the callbacks, clock and timer latches that via_reset_all later keeps.
 */
#include "src/chips/via6522.h"

#include <array>
#include <cmath>
#include <utility>

#include "src/machine/machine.h"
#include "src/machine/state.h"
#include "src/machine/timer.h"

ViaState via_state{};

namespace {

ViaState& via = via_state;

// Registers.
enum : int {
  VIA_PB = 0, VIA_PA = 1, VIA_DDRB = 2, VIA_DDRA = 3, VIA_T1CL = 4, VIA_T1CH = 5, VIA_T1LL = 6,
  VIA_T1LH = 7, VIA_T2CL = 8, VIA_T2CH = 9, VIA_SR = 10, VIA_ACR = 11, VIA_PCR = 12, VIA_IFR = 13,
  VIA_IER = 14, VIA_PANH = 15,
};

constexpr uint8_t ACR_PA_LATCH = 0x01;
constexpr uint8_t ACR_PB_LATCH = 0x02;
// The shift mode is a three-bit field, so the SR_ values below are compared for equality after
// masking and must not be tested as single bits.
constexpr uint8_t ACR_SR_MODE = 0x1C;
constexpr uint8_t ACR_T2_PULSES = 0x20;
constexpr uint8_t ACR_T1_CONTINUOUS = 0x40;
constexpr uint8_t ACR_T1_PB7 = 0x80;
constexpr uint8_t SR_IN_EXTERNAL = 0x0C;
constexpr uint8_t SR_OUT_T2 = 0x18;
constexpr uint8_t SR_OUT_EXTERNAL = 0x1C;

constexpr uint8_t PCR_CA1_RISING = 0x01;
constexpr uint8_t PCR_CB1_RISING = 0x10;

bool ca2_input(uint8_t pcr) { return !(pcr & 0x08); }
bool ca2_handshake(uint8_t pcr) { return (pcr & 0x0C) == 0x08; }
bool ca2_manual(uint8_t pcr) { return (pcr & 0x0C) == 0x0C; }
// Independent mode exists for inputs alone: bit 3 must be clear and bit 1 set. A PCR of 0x02 or
// 0x06 qualifies, 0x0A does not.
bool ca2_independent(uint8_t pcr) { return (pcr & 0x0A) == 0x02; }
bool cb2_input(uint8_t pcr) { return !(pcr & 0x80); }
bool cb2_handshake(uint8_t pcr) { return (pcr & 0xC0) == 0x80; }
bool cb2_manual(uint8_t pcr) { return (pcr & 0xC0) == 0xC0; }
bool cb2_independent(uint8_t pcr) { return (pcr & 0xA0) == 0x20; }

// Gives null for a number out of range, which the public functions turn into a no-op or a result
// of 0.
ViaChip* chip_at(int chip) { return chip >= 0 && chip < VIA_MAX_CHIPS ? &via.chips[chip] : nullptr; }

// Stands in for a missing interface, so that callers test single callbacks and need no check of
// intf itself.
const ViaInterface& no_callbacks() {
  static const ViaInterface none{};
  return none;
}
const ViaInterface& callbacks(const ViaChip& c) { return c.intf ? *c.intf : no_callbacks(); }

// Rounds instead of truncating, because a cycle count turned into seconds and back may land just
// below the whole number and would lose a cycle.
int cycles_of(const ViaChip& c, double seconds) { return static_cast<int>(std::lround(seconds * c.sec_to_cycles)); }
double seconds_of(const ViaChip& c, int cycles) { return cycles * c.cycles_to_sec; }
int cycles_since(const ViaChip& c, double start) { return cycles_of(c, sched_clock_now() - start); }

// After flags were cleared.
void irq_update(ViaChip& c) {
  // While another enabled flag is still pending, the line stays as it is and irq_func is not
  // called. Otherwise the summary bit drops and irq_func gets 0, even if the line was low before.
  if (c.ifr & c.ier & 0x7F) {
    c.ifr |= VIA_INT_ANY;
    return;
  }
  c.ifr &= 0x7F;
  if (callbacks(c).irq_func)
    callbacks(c).irq_func(0);
}

void flag_set(ViaChip& c, uint8_t flag) {
  c.ifr |= flag;
  // The flag is recorded even when its interrupt is disabled; ier_write can raise the line for it
  // later.
  if (c.ifr & c.ier & 0x7F) {
    c.ifr |= VIA_INT_ANY;
    if (callbacks(c).irq_func)
      callbacks(c).irq_func(1);
  }
}

void flag_clear(ViaChip& c, uint8_t flags) {
  c.ifr &= static_cast<uint8_t>(~flags);
  irq_update(c);
}

void port_a_send(const ViaChip& c) {
  // Callbacks see output pins alone: input bits are masked to 0, and a port with no output pin
  // sends nothing.
  if (c.ddr_a && callbacks(c).out_a_func)
    callbacks(c).out_a_func(0, c.out_a & c.ddr_a);
}
void port_b_send(const ViaChip& c) {
  if (c.ddr_b && callbacks(c).out_b_func)
    callbacks(c).out_b_func(0, c.out_b & c.ddr_b);
}

void ca2_out(ViaChip& c, uint8_t level) {
  // Callbacks hear of changes of level, not of repeated writes of the same one.
  if (c.out_ca2 == level)
    return;
  c.out_ca2 = level;
  if (callbacks(c).out_ca2_func)
    callbacks(c).out_ca2_func(0, level);
}
void cb2_out(ViaChip& c, uint8_t level) {
  if (c.out_cb2 == level)
    return;
  c.out_cb2 = level;
  if (callbacks(c).out_cb2_func)
    callbacks(c).out_cb2_func(0, level);
}

// Works by pointer distance, so c has to be an element of via.chips; a copy of a chip would give a
// meaningless number.
int index_of(const ViaChip& c) { return static_cast<int>(&c - via.chips); }

// A running timer is restarted in place, so its pool entry stays the chip's.
void timer1_start(ViaChip& c) {
  // The period is the latch plus 3 cycles: a latch of 1000 at 1 MHz expires after 1003
  // microseconds.
  const double delay = seconds_of(c, c.t1l + 3);
  if (c.t1)
    sched_rearm(c.t1, delay);
  else
    c.t1 = sched_oneshot_new(delay, index_of(c), via_timer1_expired);
  c.time1 = sched_clock_now();
}

void timer2_start(ViaChip& c) {
  const double delay = seconds_of(c, c.t2l + 3);
  if (c.t2)
    sched_rearm(c.t2, delay);
  else
    c.t2 = sched_oneshot_new(delay, index_of(c), via_timer2_expired);
  c.time2 = sched_clock_now();
}

// A running timer reports the time it has left. Without one the value comes from the time since
// time1: in continuous mode a latch of 100 and 250 elapsed cycles give 100 - 50 - 1 = 49.
int timer1_count(const ViaChip& c) {
  if (c.t1)
    return cycles_of(c, sched_remaining_seconds(c.t1));
  const int elapsed = cycles_since(c, c.time1);
  if (c.acr & ACR_T1_CONTINUOUS)
    return c.t1l - (c.t1l ? elapsed % c.t1l : 0) - 1;  // a latch of 0 would divide by zero
  // After a one-shot expiry the count goes on downwards through 0xFFFF: 0 elapsed cycles read as
  // 0xFFFF, 5 as 0xFFFA, once the caller has masked the bytes.
  return ~elapsed;
}

int timer2_count(const ViaChip& c) {
  if (c.t2)
    return cycles_of(c, sched_remaining_seconds(c.t2));
  if (c.acr & ACR_T2_PULSES)
    return c.t2c;
  return ~cycles_since(c, c.time2);
}

int port_b_read(ViaChip& c) {
  // With latching on, in_b must keep the value captured at the CB1 edge, so the pins are not
  // sampled again here.
  if (!(c.acr & ACR_PB_LATCH) && callbacks(c).in_b_func)
    c.in_b = static_cast<uint8_t>(callbacks(c).in_b_func());
  flag_clear(c, cb2_independent(c.pcr) ? VIA_INT_CB1 : VIA_INT_CB1 | VIA_INT_CB2);
  // While timer 1 controls PB7, that bit reads from out_b whatever the direction register says: a
  // ddr_b of 0x0F gives a mask of 0x8F.
  const uint8_t out_bits = (c.acr & ACR_T1_PB7) ? c.ddr_b | 0x80 : c.ddr_b;
  return (c.out_b & out_bits) | (c.in_b & ~out_bits);
}

int port_a_read(ViaChip& c) {
  if (!(c.acr & ACR_PA_LATCH) && callbacks(c).in_a_func)
    c.in_a = static_cast<uint8_t>(callbacks(c).in_a_func());
  const int result = (c.in_a & ~c.ddr_a) | (c.out_a & c.ddr_a);
  flag_clear(c, ca2_independent(c.pcr) ? VIA_INT_CA1 : VIA_INT_CA1 | VIA_INT_CA2);
  // The access pulls CA2 low as a handshake; the next active CA1 edge in c1_edge raises it again.
  if (ca2_handshake(c.pcr))
    ca2_out(c, 0);
  return result;
}

void port_b_write(ViaChip& c, uint8_t data) {
  // While timer 1 owns PB7, a write leaves bit 7 alone and changes the lower seven bits.
  c.out_b = (c.acr & ACR_T1_PB7) ? static_cast<uint8_t>((c.out_b & 0x80) | (data & 0x7F)) : data;
  port_b_send(c);
  flag_clear(c, cb2_independent(c.pcr) ? VIA_INT_CB1 : VIA_INT_CB1 | VIA_INT_CB2);
  if (cb2_handshake(c.pcr))
    cb2_out(c, 0);
}

void port_a_write(ViaChip& c, uint8_t data) {
  c.out_a = data;
  port_a_send(c);
  flag_clear(c, ca2_independent(c.pcr) ? VIA_INT_CA1 : VIA_INT_CA1 | VIA_INT_CA2);
  if (ca2_handshake(c.pcr))
    ca2_out(c, 0);
}

// Writes of the timers' high bytes.
void t1_counter_high_write(ViaChip& c, uint8_t data) {
  // The low byte was put in the latch by an earlier write, so this write completes the 16-bit
  // value and starts the count.
  c.t1l = static_cast<uint16_t>((data << 8) | (c.t1l & 0xFF));
  c.t1c = c.t1l;
  flag_clear(c, VIA_INT_T1);
  if (c.acr & ACR_T1_PB7) {
    // PB7 goes low for the length of the count; via_timer1_expired brings it back up.
    c.out_b &= 0x7F;
    port_b_send(c);
  }
  timer1_start(c);
}

void t2_counter_high_write(ViaChip& c, uint8_t data) {
  c.t2l = static_cast<uint16_t>((data << 8) | (c.t2l & 0xFF));
  c.t2c = c.t2l;
  flag_clear(c, VIA_INT_T2);
  if (c.acr & ACR_T2_PULSES) {
    c.time2 = sched_clock_now();
    return;
  }
  // The callback gets the time the interrupted count had run, so it must come before timer2_start
  // overwrites time2.
  if (c.t2 && callbacks(c).t2_callback)
    callbacks(c).t2_callback(sched_clock_now() - c.time2);
  timer2_start(c);
}

void sr_write(ViaChip& c, uint8_t data) {
  c.sr = data;
  // A byte is handed over whole, not bit by bit. In the other modes it is just stored in sr.
  const uint8_t mode = c.acr & ACR_SR_MODE;
  if (mode == SR_OUT_T2) {
    if (callbacks(c).out_shift_func)
      callbacks(c).out_shift_func(data);
  } else if (mode == SR_OUT_EXTERNAL) {
    if (callbacks(c).out_shift_func2)
      callbacks(c).out_shift_func2(data);
    flag_set(c, VIA_INT_SR);
  }
}

void acr_write(ViaChip& c, uint8_t data) {
  c.acr = data;
  if (data & ACR_T1_PB7) {
    // PB7 takes the level that fits the timer at this moment: low during a count, high when none
    // is running.
    c.out_b = c.t1 ? c.out_b & 0x7F : c.out_b | 0x80;
    port_b_send(c);
  }
  if (data & ACR_T1_CONTINUOUS)
    timer1_start(c);
  if ((data & ACR_SR_MODE) == SR_IN_EXTERNAL && callbacks(c).si_ready_func)
    callbacks(c).si_ready_func();
}

void pcr_write(ViaChip& c, uint8_t data) {
  c.pcr = data;
  // In manual mode the lowest bit of the field is the level itself: 0x0C drives CA2 low, 0x0E
  // drives it high. CB2 works the same with 0xC0 and 0xE0.
  if (ca2_manual(data))
    ca2_out(c, (data >> 1) & 1);
  if (cb2_manual(data))
    cb2_out(c, (data >> 5) & 1);
}

void ier_write(ViaChip& c, uint8_t data) {
  // Bit 7 picks the direction and the other bits pick the sources: 0xC0 enables source 0x40, 0x40
  // disables it, and sources whose bit is 0 stay unchanged.
  if (data & 0x80)
    c.ier |= data & 0x7F;
  else
    c.ier &= static_cast<uint8_t>(~(data & 0x7F));
  // A change of the mask can raise or drop the line by itself, since flags may have been pending
  // while disabled.
  const int on = (c.ifr & c.ier & 0x7F) != 0;
  c.ifr = static_cast<uint8_t>(on ? c.ifr | VIA_INT_ANY : c.ifr & 0x7F);
  if (callbacks(c).irq_func)
    callbacks(c).irq_func(on);
}

// The timers are saved as what they have left, since emulated time itself
// starts again at every run.
void before_save(int chip) {
  ViaChip& c = via.chips[chip];
  const double now = sched_clock_now();
  // A value of -1 marks an idle timer; timer_restore creates none for it.
  c.t1_left = c.t1 ? sched_remaining_seconds(c.t1) : -1;
  c.t2_left = c.t2 ? sched_remaining_seconds(c.t2) : -1;
  c.t1_age = now - c.time1;
  c.t2_age = now - c.time2;
}

// A state file is outside input: a time that is no number or below 0 stops
// the timer, and a clock that is no positive number keeps the one in use.
void timer_restore(ViaChip& c, SchedTimer*& timer, double left, void (*expired)(int)) {
  // The entry still running belongs to the state being replaced and would otherwise expire on top
  // of the loaded one.
  if (timer)
    sched_discard(timer);
  const bool running = std::isfinite(left) && left >= 0;
  timer = running ? sched_oneshot_new(left, index_of(c), expired) : nullptr;
}

// Moves the start so that the age comes out the same: at 2.0 s now, an age of 0.5 s gives 1.5 s.
// The result may be negative, which does no harm as it serves for differences.
double start_of(double now, double age) { return std::isfinite(age) ? now - age : now; }

void after_load(int chip) {
  ViaChip& c = via.chips[chip];
  const double now = sched_clock_now();
  c.time1 = start_of(now, c.t1_age);
  c.time2 = start_of(now, c.t2_age);
  timer_restore(c, c.t1, c.t1_left, via_timer1_expired);
  timer_restore(c, c.t2, c.t2_left, via_timer2_expired);
  // cycles_to_sec is not part of the saved state, so it still holds the clock in use and can
  // restore sec_to_cycles when the loaded value is unusable.
  if (std::isfinite(c.sec_to_cycles) && c.sec_to_cycles > 0)
    c.cycles_to_sec = 1.0 / c.sec_to_cycles;
  else
    c.sec_to_cycles = 1.0 / c.cycles_to_sec;
}

// The save hooks take no argument, so the chip number is built into a separate function for each
// chip, and handlers lists these pairs by chip number.
template <int Chip> void before_save_of() { before_save(Chip); }
template <int Chip> void after_load_of() { after_load(Chip); }
template <int... N>
constexpr auto save_handlers(std::integer_sequence<int, N...>) {
  return std::array<std::pair<void (*)(), void (*)()>, sizeof...(N)>{
      std::pair<void (*)(), void (*)()>{before_save_of<N>, after_load_of<N>}...};
}
constexpr auto handlers = save_handlers(std::make_integer_sequence<int, VIA_MAX_CHIPS>{});

void register_state(int chip) {
  // The registered addresses stay good because chips are overwritten in place, never moved. Timer
  // handles and intf are pointers of the current run and are left out.
  ViaChip& c = via.chips[chip];
  const struct {
    const char* name;
    uint8_t* field;
  } bytes[] = {
      {"in_a", &c.in_a},   {"in_ca1", &c.in_ca1}, {"in_ca2", &c.in_ca2}, {"out_a", &c.out_a},
      {"out_ca2", &c.out_ca2}, {"ddr_a", &c.ddr_a}, {"in_b", &c.in_b}, {"in_cb1", &c.in_cb1},
      {"in_cb2", &c.in_cb2}, {"out_b", &c.out_b}, {"out_cb2", &c.out_cb2}, {"ddr_b", &c.ddr_b},
      {"sr", &c.sr},       {"pcr", &c.pcr},       {"acr", &c.acr},       {"ier", &c.ier},
      {"ifr", &c.ifr},
  };
  for (const auto& item : bytes)
    state_item_u8("6522via", chip, item.name, item.field, 1);
  state_item_u16("6522via", chip, "t1c", &c.t1c, 1);
  state_item_u16("6522via", chip, "t1l", &c.t1l, 1);
  state_item_u16("6522via", chip, "t2c", &c.t2c, 1);
  state_item_u16("6522via", chip, "t2l", &c.t2l, 1);
  state_item_double("6522via", chip, "t1_left", &c.t1_left, 1);
  state_item_double("6522via", chip, "t1_age", &c.t1_age, 1);
  state_item_double("6522via", chip, "t2_left", &c.t2_left, 1);
  state_item_double("6522via", chip, "t2_age", &c.t2_age, 1);
  state_item_double("6522via", chip, "sec_to_cycles", &c.sec_to_cycles, 1);
  state_hook_before_save(handlers[chip].first);
  state_hook_after_load(handlers[chip].second);
}

}  // namespace

void via_state_clear() { via = ViaState{}; }

void via_setup(int chip, const ViaInterface* intf) {
  ViaChip* c = chip_at(chip);
  if (!c)
    return;
  *c = ViaChip{};  // a timer of an earlier run went with that run's scheduler
  c->intf = intf;
  c->t1l = 0xB5F3;
  c->t2l = 0xFFFF;
  c->time1 = c->time2 = sched_clock_now();
  // Without a configured clock above 0 the chip runs at 1 MHz.
  const double hz = Machine->config ? Machine->config->cpus[0].clock_hz : 0;
  via_clock_set(chip, hz > 0 ? hz : 1000000);
  register_state(chip);
}

void via_clock_set(int chip, double hz) {
  ViaChip* c = chip_at(chip);
  // Written as a negated comparison so that a NaN is refused along with 0 and negative rates; the
  // old clock then stays.
  if (!c || !(hz > 0))
    return;
  c->sec_to_cycles = hz;
  c->cycles_to_sec = 1.0 / hz;
}

void via_reset_all() {
  for (ViaChip& c : via.chips) {
    // Ports, directions, control registers and flags go back to their defaults without any
    // callback. The timer handles must survive, since their scheduler entries go on running and
    // would otherwise be lost to the chip.
    ViaChip kept = c;
    c = ViaChip{};
    c.intf = kept.intf;
    c.t1l = kept.t1l;
    c.t2l = kept.t2l;
    c.t1 = kept.t1;
    c.time1 = kept.time1;
    c.t2 = kept.t2;
    c.time2 = kept.time2;
    c.cycles_to_sec = kept.cycles_to_sec;
    c.sec_to_cycles = kept.sec_to_cycles;
  }
}

int via_reg_fetch(int chip, uint32_t offset) {
  ViaChip* p = chip_at(chip);
  if (!p)
    return 0;
  ViaChip& c = *p;
  // Just the low four bits count, so the registers repeat every 16 offsets.
  switch (offset & 15) {
    case VIA_PB: return port_b_read(c);
    case VIA_PA: return port_a_read(c);
    case VIA_DDRB: return c.ddr_b;
    case VIA_DDRA: return c.ddr_a;
    case VIA_T1CL:
      // Reading the low byte acknowledges the timer's interrupt; reading the high byte does not.
      flag_clear(c, VIA_INT_T1);
      return timer1_count(c) & 0xFF;
    case VIA_T1CH: return (timer1_count(c) >> 8) & 0xFF;
    case VIA_T1LL: return c.t1l & 0xFF;
    case VIA_T1LH: return c.t1l >> 8;
    case VIA_T2CL:
      flag_clear(c, VIA_INT_T2);
      return timer2_count(c) & 0xFF;
    case VIA_T2CH: return (timer2_count(c) >> 8) & 0xFF;
    case VIA_SR: return c.sr;
    case VIA_ACR: return c.acr;
    case VIA_PCR: return c.pcr;
    case VIA_IFR: return c.ifr;
    case VIA_IER: return c.ier | 0x80;
    default:  // VIA_PANH
      // The same value as VIA_PA, but without clearing flags or starting a CA2 handshake.
      if (!(c.acr & ACR_PA_LATCH) && callbacks(c).in_a_func)
        c.in_a = static_cast<uint8_t>(callbacks(c).in_a_func());
      return (c.in_a & ~c.ddr_a) | (c.out_a & c.ddr_a);
  }
}

void via_reg_store(int chip, uint32_t offset, int data) {
  ViaChip* p = chip_at(chip);
  if (!p)
    return;
  ViaChip& c = *p;
  const uint8_t v = static_cast<uint8_t>(data);
  switch (offset & 15) {
    case VIA_PB: port_b_write(c, v); break;
    case VIA_PA: port_a_write(c, v); break;
    case VIA_DDRB:
      // A new direction changes which output bits the outside sees, so the port is sent again
      // although out_b is the same.
      if (v != c.ddr_b) {
        c.ddr_b = v;
        port_b_send(c);
      }
      break;
    case VIA_DDRA:
      if (v != c.ddr_a) {
        c.ddr_a = v;
        port_a_send(c);
      }
      break;
    case VIA_T1CL:
    // Both offsets fill the low latch and leave a running count alone; the count takes it up at
    // its next start.
    case VIA_T1LL: c.t1l = static_cast<uint16_t>((c.t1l & 0xFF00) | v); break;
    case VIA_T1LH:
      c.t1l = static_cast<uint16_t>((v << 8) | (c.t1l & 0xFF));
      flag_clear(c, VIA_INT_T1);
      break;
    case VIA_T1CH: t1_counter_high_write(c, v); break;
    case VIA_T2CL: c.t2l = static_cast<uint16_t>((c.t2l & 0xFF00) | v); break;
    case VIA_T2CH: t2_counter_high_write(c, v); break;
    case VIA_SR: sr_write(c, v); break;
    case VIA_ACR: acr_write(c, v); break;
    case VIA_PCR: pcr_write(c, v); break;
    // Writing ones clears those flags: 0x40 clears timer 1's flag alone, while a value with bit 7
    // set clears all seven.
    case VIA_IFR: flag_clear(c, (v & 0x80) ? 0x7F : v & 0x7F); break;
    case VIA_IER: ier_write(c, v); break;
    default:  // VIA_PANH
      c.out_a = v;
      port_a_send(c);
      break;
  }
}

void via_timer1_expired(int chip) {
  ViaChip* p = chip_at(chip);
  if (!p)
    return;
  ViaChip& c = *p;
  if (c.acr & ACR_T1_CONTINUOUS) {
    // Toggling at each expiry makes a square wave on PB7 with a period of twice the latch plus 3
    // cycles.
    if (c.acr & ACR_T1_PB7)
      c.out_b ^= 0x80;
    timer1_start(c);
  } else {
    if (c.acr & ACR_T1_PB7)
      c.out_b |= 0x80;
    // Cleared before the callbacks below, so that a timer started from within one of them is not
    // forgotten afterwards.
    c.t1 = nullptr;  // a one-shot timer goes back to the pool by itself
    c.time1 = sched_clock_now();
  }
  port_b_send(c);
  // A flag still pending from an earlier expiry is not raised again, which spares irq_func a
  // repeated call.
  if (!(c.ifr & VIA_INT_T1))
    flag_set(c, VIA_INT_T1);
}

void via_timer2_expired(int chip) {
  ViaChip* p = chip_at(chip);
  if (!p)
    return;
  ViaChip& c = *p;
  // Reports how long the finished count ran, so it must come before time2 is reset.
  if (callbacks(c).t2_callback && c.t2)
    callbacks(c).t2_callback(sched_clock_now() - c.time2);
  c.t2 = nullptr;
  c.time2 = sched_clock_now();
  if (!(c.ifr & VIA_INT_T2))
    flag_set(c, VIA_INT_T2);
}

namespace {
void c1_edge(ViaChip& c, int state, bool a) {
  const uint8_t level = state ? 1 : 0;
  uint8_t& line = a ? c.in_ca1 : c.in_cb1;
  const bool rising = c.pcr & (a ? PCR_CA1_RISING : PCR_CB1_RISING);
  // A change in the direction chosen by PCR counts; the opposite edge or a repeated level just
  // updates the stored line.
  if (level != line && level == (rising ? 1 : 0)) {
    if (a) {
      // With latching on, the port is sampled at the edge itself, and later reads return this
      // value.
      if ((c.acr & ACR_PA_LATCH) && callbacks(c).in_a_func)
        c.in_a = static_cast<uint8_t>(callbacks(c).in_a_func());
      flag_set(c, VIA_INT_CA1);
      if (ca2_handshake(c.pcr) && !c.out_ca2)
        ca2_out(c, 1);
    } else {
      if ((c.acr & ACR_PB_LATCH) && callbacks(c).in_b_func)
        c.in_b = static_cast<uint8_t>(callbacks(c).in_b_func());
      flag_set(c, VIA_INT_CB1);
      if (cb2_handshake(c.pcr) && !c.out_cb2)
        cb2_out(c, 1);
    }
  }
  line = level;
}

void c2_edge(ViaChip& c, int state, bool a) {
  const uint8_t level = state ? 1 : 0;
  uint8_t& line = a ? c.in_ca2 : c.in_cb2;
  const bool input = a ? ca2_input(c.pcr) : cb2_input(c.pcr);
  if (input && level != line) {
    // the edge bit alone: the independent-interrupt bit changes only what a port access clears
    const uint8_t control = a ? c.pcr & 0x0C : c.pcr & 0xC0;
    const uint8_t rising = a ? 0x04 : 0x40;
    if ((control == rising && level) || (control == 0 && !level))
      flag_set(c, a ? VIA_INT_CA2 : VIA_INT_CB2);
  }
  // The level is recorded in output mode too, so that after a switch to input the next edge is
  // judged against the latest level.
  line = level;
}
}  // namespace

void via_port_a_in_set(int chip, int data) {
  // This value lasts until the next sample if the machine supplies in_a_func, which then
  // overwrites it.
  if (ViaChip* c = chip_at(chip))
    c->in_a = static_cast<uint8_t>(data);
}
void via_port_b_in_set(int chip, int data) {
  if (ViaChip* c = chip_at(chip))
    c->in_b = static_cast<uint8_t>(data);
}
void via_ca1_set(int chip, int state) {
  if (ViaChip* c = chip_at(chip))
    c1_edge(*c, state, true);
}
void via_cb1_set(int chip, int state) {
  if (ViaChip* c = chip_at(chip))
    c1_edge(*c, state, false);
}
void via_ca2_set(int chip, int state) {
  if (ViaChip* c = chip_at(chip))
    c2_edge(*c, state, true);
}
void via_cb2_set(int chip, int state) {
  if (ViaChip* c = chip_at(chip))
    c2_edge(*c, state, false);
}
void via_shift_in_set(int chip, int data) {
  if (ViaChip* c = chip_at(chip)) {
    // A whole byte arrives at once and raises the shift flag, whatever shift mode ACR holds.
    c->sr = static_cast<uint8_t>(data);
    flag_set(*c, VIA_INT_SR);
  }
}
int via_port_a_in(int chip) { return chip_at(chip) ? chip_at(chip)->in_a : 0; }
int via_port_b_in(int chip) { return chip_at(chip) ? chip_at(chip)->in_b : 0; }
int via_ca1(int chip) { return chip_at(chip) ? chip_at(chip)->in_ca1 : 0; }
int via_ca2(int chip) { return chip_at(chip) ? chip_at(chip)->in_ca2 : 0; }
int via_cb1(int chip) { return chip_at(chip) ? chip_at(chip)->in_cb1 : 0; }
int via_cb2(int chip) { return chip_at(chip) ? chip_at(chip)->in_cb2 : 0; }
