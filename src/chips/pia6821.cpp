/*
 * Emulates a bank of 6821 chips whose registers, input lines and callbacks all meet in the shared
 * pia state. A register access or line change picks one half of a chip as a Side and runs the same
 * port algorithm for A or B. Those algorithms set or clear interrupt flags and then call
 * irq_update, which turns flags and control bits into line levels and reports only changes. Output
 * callbacks get port data masked by the direction register. Callbacks come from the interface
 * given to pia_setup; without one the registers still work silently.
 */
#include "src/chips/pia6821.h"

#include <array>
#include <utility>

#include "src/machine/state.h"

PiaState pia_state{};

namespace {

PiaState& pia = pia_state;

constexpr uint8_t CTL_IRQ1_ENABLE = 0x01;
constexpr uint8_t CTL_C1_RISING = 0x02;
constexpr uint8_t CTL_DATA = 0x04;
constexpr uint8_t CTL_IRQ2_ENABLE = 0x08;  // as an input; the level or pulse restore as an output
constexpr uint8_t CTL_C2_RISING = 0x10;
constexpr uint8_t CTL_C2_OUTPUT = 0x20;

bool c2_input(uint8_t ctl) { return !(ctl & CTL_C2_OUTPUT); }
// Bit 5 set and bit 4 clear, whatever bit 3 says: 0x28 is the pulse form and 0x20 the handshake.
// With both bits set, C2 just holds the level given by bit 3 at the control write.
bool strobe_mode(uint8_t ctl) { return (ctl & 0x30) == 0x20; }
bool handshake_mode(uint8_t ctl) { return (ctl & 0x38) == 0x20; }

// The register of an offset under the chip's addressing.
int register_of(const PiaChip& c, uint32_t offset) {
  static constexpr int alternate[4] = {0, 2, 1, 3};
  const int r = static_cast<int>(offset & 3);
  return (c.addressing & PIA_ALTERNATE_ORDERING) ? alternate[r] : r;
}

// The wired-OR of every line, of any chip, that drives this callback.
int wired_state(PiaIrq callback) {
  // Lines are matched by function pointer. If A and B of one chip share a callback and A drops
  // while B is high, the result is still 1.
  for (const PiaChip& c : pia.chips) {
    if (!c.intf)
      continue;
    if ((c.intf->irq_a_func == callback && c.irq_a_state) || (c.intf->irq_b_func == callback && c.irq_b_state))
      return 1;
  }
  return 0;
}

// A flag without its enable bit stays pending and leaves the line low. The new level must be
// stored before the callback argument is worked out, because wired_state reads it back from the
// chip.
void irq_update(PiaChip& c) {
  const uint8_t a = (c.irq_a1 && (c.ctl_a & CTL_IRQ1_ENABLE)) || (c.irq_a2 && (c.ctl_a & CTL_IRQ2_ENABLE));
  if (a != c.irq_a_state) {
    c.irq_a_state = a;
    if (c.intf && c.intf->irq_a_func)
      c.intf->irq_a_func(wired_state(c.intf->irq_a_func));
  }
  const uint8_t b = (c.irq_b1 && (c.ctl_b & CTL_IRQ1_ENABLE)) || (c.irq_b2 && (c.ctl_b & CTL_IRQ2_ENABLE));
  if (b != c.irq_b_state) {
    c.irq_b_state = b;
    if (c.intf && c.intf->irq_b_func)
      c.intf->irq_b_func(wired_state(c.intf->irq_b_func));
  }
}

// Port A's and port B's halves of a chip, so that each algorithm is written once.
struct Side {
  // These are references into the chip, so a Side passed by value still changes the chip itself.
  // The function pointers are copies, null when the chip has no interface.
  uint8_t &in, &in_c1, &in_c2, &out, &out_c2, &ddr, &ctl, &irq1, &irq2;
  PiaInput in_func, in_c1_func, in_c2_func;
  PiaOutput out_func, out_c2_func;
};
Side side_a(PiaChip& c) {
  const PiaInterface* i = c.intf;
  return {c.in_a, c.in_ca1, c.in_ca2, c.out_a, c.out_ca2, c.ddr_a, c.ctl_a, c.irq_a1, c.irq_a2,
          i ? i->in_a_func : nullptr, i ? i->in_ca1_func : nullptr, i ? i->in_ca2_func : nullptr,
          i ? i->out_a_func : nullptr, i ? i->out_ca2_func : nullptr};
}
Side side_b(PiaChip& c) {
  const PiaInterface* i = c.intf;
  return {c.in_b, c.in_cb1, c.in_cb2, c.out_b, c.out_cb2, c.ddr_b, c.ctl_b, c.irq_b1, c.irq_b2,
          i ? i->in_b_func : nullptr, i ? i->in_cb1_func : nullptr, i ? i->in_cb2_func : nullptr,
          i ? i->out_b_func : nullptr, i ? i->out_cb2_func : nullptr};
}

void c2_out(Side& s, uint8_t level) {
  // An unchanged level is not reported, so a second strobe during a handshake that still holds C2
  // low makes no callback.
  if (s.out_c2 == level)
    return;
  s.out_c2 = level;
  if (s.out_c2_func)
    s.out_c2_func(0, level);
}

// The strobe: C2 low, and back high at once in the pulse mode.
void c2_strobe(Side& s) {
  c2_out(s, 0);
  if (s.ctl & CTL_IRQ2_ENABLE)
    c2_out(s, 1);
}

void c1_set(PiaChip& c, Side s, int state) {
  const uint8_t level = state ? 1 : 0;
  const bool rising = s.ctl & CTL_C1_RISING;
  // Only a change to the active level counts. With falling selected, 1 then 0 sets the flag, but a
  // 0 after reset does not, as the stored level is already 0. The flag is set even when the
  // interrupt is disabled.
  if (level != s.in_c1 && level == (rising ? 1 : 0)) {
    s.irq1 = 1;
    irq_update(c);
    if (handshake_mode(s.ctl))
      c2_out(s, 1);
  }
  s.in_c1 = level;
}

void c2_set(PiaChip& c, Side s, int state) {
  const uint8_t level = state ? 1 : 0;
  if (c2_input(s.ctl)) {
    const bool rising = s.ctl & CTL_C2_RISING;
    if (level != s.in_c2 && level == (rising ? 1 : 0)) {
      s.irq2 = 1;
      irq_update(c);
    }
  }
  // Stored in output mode too, so that after a return to input the next edge is judged against the
  // latest level.
  s.in_c2 = level;
}

int data_read(PiaChip& c, Side s, bool strobes) {
  if (!(s.ctl & CTL_DATA))
    return s.ddr;
  if (s.in_func)
    s.in = static_cast<uint8_t>(s.in_func());
  // Reading the data register acknowledges both interrupts of this port; a read that returns the
  // direction register leaves them pending. Clearing comes after the input callback, so flags
  // raised inside it are cleared as well.
  s.irq1 = s.irq2 = 0;
  irq_update(c);
  if (strobes && strobe_mode(s.ctl))
    c2_strobe(s);
  // Output bits read back the latch and input bits the pins: out 0xA5, ddr 0xF0, in 0x3C gives
  // 0xA0 | 0x0C = 0xAC.
  return (s.out & s.ddr) | (s.in & ~s.ddr);
}

// The lines are refreshed first, through the setters, so an edge seen here
// sets its flag before the read reports it.
int control_read(Side s, void (*c1)(int, int), void (*c2)(int, int), int chip) {
  if (s.in_c1_func)
    c1(chip, s.in_c1_func());
  if (s.in_c2_func)
    c2(chip, s.in_c2_func());
  int result = s.ctl;
  if (s.irq1)
    result |= 0x80;
  if (s.irq2 && c2_input(s.ctl))
    result |= 0x40;
  return result;
}

void data_write(Side s, uint8_t data, bool strobes) {
  if (s.ctl & CTL_DATA) {
    // The whole byte is kept, input bits included, so they appear once the direction changes: out
    // 0xFF with ddr 0x0F sends 0x0F, and a later ddr of 0x3F sends 0x3F.
    s.out = data;
    if (s.ddr && s.out_func)
      s.out_func(0, data & s.ddr);
    if (strobes && strobe_mode(s.ctl))
      c2_strobe(s);
    return;
  }
  if (s.ddr == data)
    return;
  s.ddr = data;
  if (s.ddr && s.out_func)
    s.out_func(0, s.out & s.ddr);
}

void control_write(PiaChip& c, Side s, uint8_t data) {
  if (data & CTL_C2_OUTPUT)
    c2_out(s, (data & CTL_IRQ2_ENABLE) ? 1 : 0);
  // Bits 6 and 7 are dropped because control_read builds them from the flags. The update that
  // follows can raise a line at once if this write enables a flag already pending.
  s.ctl = data & 0x3F;
  irq_update(c);
}

PiaChip* chip_at(int chip) { return chip >= 0 && chip < PIA_MAX_CHIPS ? &pia.chips[chip] : nullptr; }

template <int... N>
constexpr auto after_load_handlers(std::integer_sequence<int, N...>) {
  // The after-load hook takes no argument, so each chip number gets its own instantiated handler,
  // and the table turns a run-time number into that handler.
  return std::array<void (*)(), sizeof...(N)>{pia_after_state_load_of<N>...};
}
constexpr auto after_load = after_load_handlers(std::make_integer_sequence<int, PIA_MAX_CHIPS>{});

void register_state(int chip) {
  PiaChip& c = pia.chips[chip];
  const struct {
    const char* name;
    uint8_t* field;
  } items[] = {
      {"in_a", &c.in_a},   {"in_ca1", &c.in_ca1}, {"in_ca2", &c.in_ca2}, {"out_a", &c.out_a},
      {"out_ca2", &c.out_ca2}, {"ddr_a", &c.ddr_a}, {"ctl_a", &c.ctl_a}, {"irq_a1", &c.irq_a1},
      {"irq_a2", &c.irq_a2}, {"in_b", &c.in_b},   {"in_cb1", &c.in_cb1}, {"in_cb2", &c.in_cb2},
      {"out_b", &c.out_b}, {"out_cb2", &c.out_cb2}, {"ddr_b", &c.ddr_b}, {"ctl_b", &c.ctl_b},
      {"irq_b1", &c.irq_b1}, {"irq_b2", &c.irq_b2},
  };
  // The interrupt line levels are not among the items; pia_after_state_load derives them again
  // from the flags and control registers.
  for (const auto& item : items)
    state_item_u8("6821pia", chip, item.name, item.field, 1);
  state_hook_after_load(after_load[chip]);
}

}  // namespace

void pia_clear_all() { pia = PiaState{}; }

void pia_reset_all() {
  for (PiaChip& c : pia.chips) {
    const PiaInterface* intf = c.intf;
    const uint8_t addressing = c.addressing;
    // Assigned in place, so the field addresses handed out by register_state still point at this
    // chip.
    c = PiaChip{};
    c.intf = intf;
    c.addressing = addressing;
  }
}

void pia_setup(int chip, int addressing, const PiaInterface* intf) {
  PiaChip* c = chip_at(chip);
  if (!c)
    return;
  // The pointer is kept, not the record, so the caller's interface must outlive its use here.
  // Latches and registers are left as they were.
  c->intf = intf;
  c->addressing = static_cast<uint8_t>(addressing);
  register_state(chip);
}

int pia_reg_fetch(int chip, uint32_t offset) {
  PiaChip* c = chip_at(chip);
  if (!c)
    return 0;
  switch (register_of(*c, offset)) {
    // Port A strobes CA2 on a read and port B strobes CB2 on a write, hence the opposite flags
    // here and in pia_reg_store.
    case 0: return data_read(*c, side_a(*c), true);
    case 1: return control_read(side_a(*c), pia_ca1_set, pia_ca2_set, chip);
    case 2: return data_read(*c, side_b(*c), false);
    default: return control_read(side_b(*c), pia_cb1_set, pia_cb2_set, chip);
  }
}

void pia_reg_store(int chip, uint32_t offset, int data) {
  PiaChip* c = chip_at(chip);
  if (!c)
    return;
  const uint8_t value = static_cast<uint8_t>(data);
  switch (register_of(*c, offset)) {
    case 0: data_write(side_a(*c), value, false); break;
    case 1: control_write(*c, side_a(*c), value); break;
    case 2: data_write(side_b(*c), value, true); break;
    default: control_write(*c, side_b(*c), value); break;
  }
}

// Sets only the latch, with no flag or callback. If the port has an input callback, the next data
// read overwrites this value.
void pia_port_a_in_set(int chip, int data) {
  if (PiaChip* c = chip_at(chip))
    c->in_a = static_cast<uint8_t>(data);
}
void pia_port_b_in_set(int chip, int data) {
  if (PiaChip* c = chip_at(chip))
    c->in_b = static_cast<uint8_t>(data);
}
void pia_ca1_set(int chip, int state) {
  if (PiaChip* c = chip_at(chip))
    c1_set(*c, side_a(*c), state);
}
void pia_ca2_set(int chip, int state) {
  if (PiaChip* c = chip_at(chip))
    c2_set(*c, side_a(*c), state);
}
void pia_cb1_set(int chip, int state) {
  if (PiaChip* c = chip_at(chip))
    c1_set(*c, side_b(*c), state);
}
void pia_cb2_set(int chip, int state) {
  if (PiaChip* c = chip_at(chip))
    c2_set(*c, side_b(*c), state);
}

int pia_port_a_in(int chip) { return chip_at(chip) ? chip_at(chip)->in_a : 0; }
int pia_port_b_in(int chip) { return chip_at(chip) ? chip_at(chip)->in_b : 0; }
int pia_ca1(int chip) { return chip_at(chip) ? chip_at(chip)->in_ca1 : 0; }
int pia_ca2(int chip) { return chip_at(chip) ? chip_at(chip)->in_ca2 : 0; }
int pia_cb1(int chip) { return chip_at(chip) ? chip_at(chip)->in_cb1 : 0; }
int pia_cb2(int chip) { return chip_at(chip) ? chip_at(chip)->in_cb2 : 0; }

void pia_after_state_load(int chip) {
  PiaChip* c = chip_at(chip);
  if (!c)
    return;
  irq_update(*c);
  if (!c->intf)
    return;
  const PiaInterface& i = *c->intf;
  if (c->ddr_a && i.out_a_func)
    i.out_a_func(0, c->out_a & c->ddr_a);
  if (c->ddr_b && i.out_b_func)
    i.out_b_func(0, c->out_b & c->ddr_b);
  // Called directly because c2_out would suppress a level equal to the stored one, and the driver
  // must hear the loaded level.
  if (i.out_ca2_func)
    i.out_ca2_func(0, c->out_ca2);
  if (i.out_cb2_func)
    i.out_cb2_func(0, c->out_cb2);
}
