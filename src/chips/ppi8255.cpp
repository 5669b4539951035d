/*
 * Emulates 8255 chips as three latched ports whose bits are split into inputs and outputs by
 * in_mask. A control word sets the masks and clears the latches, or changes one bit of port C; a
 * port write replaces a latch. Either way the resulting pin levels go to the port's write
 * callback. Reads merge the latch with what the read callback returns. ppi_setup must come first,
 * since accesses to chips beyond its count are refused.
 */
#include "src/chips/ppi8255.h"

#include "src/machine/cpu_table.h"
#include "src/machine/state.h"
#include "src/osd.h"

PpiState ppi_state{};

void ppi_state_reset() { ppi_state = PpiState{}; }

namespace {

PpiState& ppi = ppi_state;

constexpr char port_names[3] = {'A', 'B', 'C'};

// Input pins read as 1 on the output lines.
int port_out_value(const PpiChip& c, int port) { return (c.latch[port] & ~c.in_mask[port]) | c.in_mask[port]; }

// tell_missing is false when a mode word resets the ports, so a board without a port C handler is
// logged only when the program writes that port or one of its bits.
void port_send(int chip, int port, bool tell_missing) {
  PpiChip& c = ppi.chips[chip];
  const int value = port_out_value(c, port);
  if (c.port_write[port])
    c.port_write[port](0, value);
  else if (tell_missing)
    log_to_error_file("8255 chip %d: Port %c is being written to but has no handler.  PC: %08X - %02X\n", chip,
                      port_names[port], slice_cpu_pc(), value);
}

void register_state(int chip) {
  PpiChip& c = ppi.chips[chip];
  state_item_u8("8255ppi", chip, "group_a_mode", &c.group_a_mode, 1);
  state_item_u8("8255ppi", chip, "group_b_mode", &c.group_b_mode, 1);
  state_item_u8("8255ppi", chip, "in_mask", c.in_mask, 3);
  state_item_u8("8255ppi", chip, "latch", c.latch, 3);
  state_item_u8("8255ppi", chip, "control", &c.control, 1);
}

void control_w(int chip, uint8_t data) {
  PpiChip& c = ppi.chips[chip];
  if (data & 0x80) {
    c.group_a_mode = (data >> 5) & 3;
    c.group_b_mode = (data >> 2) & 1;
    if (c.group_a_mode != 0 || c.group_b_mode != 0)
      log_to_error_file("8255 chip %d: Setting an unsupported mode!\n", chip);
    // For example 0x83 has bits 1 and 0 set: port A becomes output, port B input, and port C input
    // in its lower half only, giving masks 0x00, 0xFF and 0x0F.
    c.in_mask[0] = (data & 0x10) ? 0xFF : 0x00;
    c.in_mask[1] = (data & 0x02) ? 0xFF : 0x00;
    c.in_mask[2] = static_cast<uint8_t>(((data & 0x08) ? 0xF0 : 0x00) | ((data & 0x01) ? 0x0F : 0x00));
    // Cleared before the callbacks run, so they see 0 on outputs and 1 on inputs: after 0x83 the
    // ports send 0x00, 0xFF and 0x0F.
    c.latch[0] = c.latch[1] = c.latch[2] = 0;
    for (int port = 0; port < 2; ++port)
      if (c.port_write[port])
        c.port_write[port](0, port_out_value(c, port));
    port_send(chip, 2, false);
    return;
  }
  // 0x0B selects bit 5 and sets it, 0x0A clears it; the other bits of the latch stay.
  const int bit = (data >> 1) & 7;
  if (data & 1)
    c.latch[2] = static_cast<uint8_t>(c.latch[2] | (1 << bit));
  else
    c.latch[2] = static_cast<uint8_t>(c.latch[2] & ~(1 << bit));
  port_send(chip, 2, true);
}

// The count is 0 until ppi_setup, so before that every chip number is refused.
bool mapped(int chip) { return chip >= 0 && chip < ppi.chip_count; }

}  // namespace

void ppi_setup(const PpiInterface* intf) {
  const int count = intf->chip_count < 0 ? 0 : intf->chip_count > PPI_MAX_CHIPS ? PPI_MAX_CHIPS : intf->chip_count;
  ppi.chip_count = count;
  for (int i = 0; i < count; ++i) {
    PpiChip& c = ppi.chips[i];
    c = PpiChip{};
    for (int port = 0; port < 3; ++port) {
      // Setup overwrites the callbacks of each chip it covers, so the single-callback setters must
      // be called after it to last.
      c.port_read[port] = intf->port_read[i][port];
      c.port_write[port] = intf->port_write[i][port];
      c.in_mask[port] = 0xFF;
    }
    // Recorded only; the directions come from the masks set above, not from decoding this word.
    c.control = 0x1B;
    register_state(i);
  }
}

int ppi_read(int chip, int offset) {
  if (!mapped(chip)) {
    log_to_error_file("Attempting to read an unmapped 8255 chip\n");
    return 0;
  }
  if (offset < 0 || offset > 3) {
    log_to_error_file("Attempting to read an invalid 8255 register\n");
    return 0;
  }
  const PpiChip& c = ppi.chips[chip];
  if (offset == 3)
    return 0xFF;
  if (offset < 2) {
    // A port that is wholly output reads back its latch without calling the driver.
    if (c.in_mask[offset] == 0)
      return c.latch[offset];
    if (c.port_read[offset])
      return c.port_read[offset](0) & 0xFF;
    log_to_error_file("8255 chip %d: Port %c is being read but has no handler.  PC: %04X\n", chip,
                      port_names[offset], slice_cpu_pc());
    return 0;
  }
  if (c.in_mask[2] == 0)
    return c.latch[2];
  if (!c.port_read[2])
    return 0xFF;
  // Port C can be half input: with mask 0x0F, latch 0xA0 and 0x35 from the callback, the result is
  // 0xA0 | 0x05 = 0xA5.
  return (c.latch[2] & ~c.in_mask[2]) | (c.port_read[2](0) & c.in_mask[2]);
}

void ppi_write(int chip, int offset, int data) {
  if (!mapped(chip)) {
    log_to_error_file("Attempting to write an unmapped 8255 chip\n");
    return;
  }
  if (offset < 0 || offset > 3) {
    log_to_error_file("Attempting to write an invalid 8255 register\n");
    return;
  }
  const uint8_t value = static_cast<uint8_t>(data);
  if (offset == 3) {
    ppi.chips[chip].control = value;
    control_w(chip, value);
    return;
  }
  // The latch takes all eight bits even on an input port; port_send then shows input bits as 1. A
  // later mode word clears the latch, so such hidden bits do not surface when it turns the port to
  // output.
  ppi.chips[chip].latch[offset] = value;
  port_send(chip, offset, true);
}

int ppi_port_peek(int chip, int port) {
  if (!mapped(chip)) {
    log_to_error_file("Attempting to write an unmapped 8255 chip (%d)\n", chip);
    return 0xFF;
  }
  if (port < 0 || port > 2) {
    log_to_error_file("Attempting to peek an invalid 8255 port (%d)\n", port);
    return 0xFF;
  }
  // Gives the last latched byte, not the pin levels, and calls no driver callback.
  return ppi.chips[chip].latch[port];
}

namespace {
void read_set(int chip, int port, PpiPortRead callback) {
  // Checked against the array size, not the configured count, so a chip outside the count is
  // accepted without a log entry.
  if (chip >= 0 && chip < PPI_MAX_CHIPS)
    ppi.chips[chip].port_read[port] = callback;
}
void write_set(int chip, int port, PpiPortWrite callback) {
  if (chip >= 0 && chip < PPI_MAX_CHIPS)
    ppi.chips[chip].port_write[port] = callback;
}
}  // namespace

void ppi_port_a_read_set(int chip, PpiPortRead callback) { read_set(chip, 0, callback); }
void ppi_port_b_read_set(int chip, PpiPortRead callback) { read_set(chip, 1, callback); }
void ppi_port_c_read_set(int chip, PpiPortRead callback) { read_set(chip, 2, callback); }
void ppi_port_a_write_set(int chip, PpiPortWrite callback) { write_set(chip, 0, callback); }
void ppi_port_b_write_set(int chip, PpiPortWrite callback) { write_set(chip, 1, callback); }
void ppi_port_c_write_set(int chip, PpiPortWrite callback) { write_set(chip, 2, callback); }
