/*
 * Models each port as an input latch, an output latch and a ready line between the CPU and a
 * peripheral. The CPU side (control and data calls) and the peripheral side (z80pio_p_w,
 * z80pio_p_r, z80pio_strobe) move bytes through the latches and switch the ready line.
 * check_interrupt then works out the request bit from the mode, that line or the watched input
 * bits, and send_state reports both ports to the driver's callback. Acknowledge and return calls
 * handle the in-service bit. The state lives in z80pio, whose count z80pio_init must set before
 * the chips respond.
 */
#include "src/chips/z80pio.h"

#include <cstdio>

#include "src/machine/state.h"
#include "src/osd.h"

Z80PioState z80pio;

void z80pio_state_reset() { z80pio = Z80PioState{}; }

namespace {

bool valid_chip(int which) { return which >= 0 && which < z80pio.count; }

char port_name(int port) { return port ? 'B' : 'A'; }

// Port A has the higher priority: under service it hides port B's request.
void send_state(PioChip& chip) {
  const int b = chip.port[PIO_PORT_B].int_state;
  const int a = chip.port[PIO_PORT_A].int_state;
  // A port in service reports 2 even if its own request is still up. A requesting over B in
  // service gives 3, so A can interrupt B; A in service gives 2 whatever B holds.
  int state = (b & 2) ? 2 : b;
  state = (a & 2) ? 2 : state | a;
  if (chip.intr)
    chip.intr(state);
}

// Callers change the ready line first and call check_interrupt after it, because the request is
// derived from the stored level. The callback runs even when the level stays the same.
void set_ready(PioChip& chip, int port, int state) {
  chip.port[port].rdy = static_cast<uint8_t>(state);
  if (chip.rdy[port])
    chip.rdy[port](state);
}

// Bit mode watches the input bits whose mask bit is 0: at their active
// level, all of them (AND) or any (OR) request. With no bit watched, AND
// has nothing to match and requests nothing.
bool bit_mode_request(const PioPort& p) {
  // With dir 0x0F and mask 0xFC, bits 0 and 1 are watched. An input of 0x01, active high, hits one
  // of them: OR requests, AND does not.
  const uint8_t watched = p.dir & static_cast<uint8_t>(~p.mask);
  const uint8_t level = (p.enable & PIO_INT_ACTIVE_HIGH) ? p.in : static_cast<uint8_t>(~p.in);
  const uint8_t hits = level & watched;
  if (p.enable & PIO_INT_AND)
    return watched != 0 && hits == watched;
  return hits != 0;
}

// Recomputes the request from scratch, so it withdraws one as well as raising it. With the enable
// bit clear the answer is no request, and disabling therefore drops a pending one.
void check_interrupt(PioChip& chip, int port) {
  PioPort& p = chip.port[port];
  bool request = false;
  if (p.enable & PIO_INT_ENABLE) {
    switch (p.mode) {
      case PIO_OUTPUT:
      case PIO_INPUT:
      case PIO_BIDIRECTIONAL:
        // A low ready line means the peripheral has done its part: taken the output byte or
        // delivered an input byte. The CPU's next data access raises the line and so ends the
        // request.
        request = p.rdy == 0;
        break;
      case PIO_BIT:
        request = bit_mode_request(p);
        // port A's bidirectional input uses port B's handshake
        if (port == PIO_PORT_B && chip.port[PIO_PORT_A].mode == PIO_BIDIRECTIONAL && p.rdy == 0)
          request = true;
        break;
      default:
        break;
    }
  }
  // The callback hears of changes only; the in-service bit is left to the acknowledge and return
  // calls.
  if (request == ((p.int_state & 1) != 0))
    return;
  p.int_state = (p.int_state & ~1) | (request ? 1 : 0);
  send_state(chip);
}

uint8_t bit_mode_data(const PioPort& p) {
  // With dir 0xF0, in 0xA5 and out 0x3C this gives 0xA0 | 0x0C = 0xAC.
  return static_cast<uint8_t>((p.in & p.dir) | (p.out & ~p.dir));
}

void after_load() {
  for (int w = 0; w < z80pio.count; ++w) {
    PioChip& chip = z80pio.chips[w];
    for (int port = 0; port < 2; ++port) {
      PioPort& p = chip.port[port];
      // Any mode outside the known values falls back to input, the mode a reset gives.
      if (p.mode != PIO_BIT_WAIT && (p.mode < PIO_OUTPUT || p.mode > PIO_BIT))
        p.mode = PIO_INPUT;
      p.int_state &= 3;
      p.rdy &= 1;
      p.strobe &= 1;
      // the peripheral learns the loaded ready lines
      if (chip.rdy[port])
        chip.rdy[port](p.rdy);
    }
  }
}

void register_state(int which) {
  for (int port = 0; port < 2; ++port) {
    PioPort& p = z80pio.chips[which].port[port];
    char name[32];
    // The names share one buffer, each call overwriting the last; port B's mask becomes "B.mask".
    auto item = [&](const char* field) {
      std::snprintf(name, sizeof name, "%c.%s", port_name(port), field);
      return name;
    };
    state_item_u8("z80pio", which, item("vector"), &p.vector, 1);
    state_item_int("z80pio", which, item("mode"), &p.mode);
    state_item_u8("z80pio", which, item("enable"), &p.enable, 1);
    state_item_u8("z80pio", which, item("mask"), &p.mask, 1);
    state_item_u8("z80pio", which, item("dir"), &p.dir, 1);
    state_item_u8("z80pio", which, item("rdy"), &p.rdy, 1);
    state_item_u8("z80pio", which, item("in"), &p.in, 1);
    state_item_u8("z80pio", which, item("out"), &p.out, 1);
    state_item_u8("z80pio", which, item("strobe"), &p.strobe, 1);
    state_item_int("z80pio", which, item("int_state"), &p.int_state);
  }
}

}  // namespace

void z80pio_init(const Z80PioInterface* intf) {
  z80pio = Z80PioState{};
  const int count = intf->num < 0 ? 0 : intf->num > PIO_MAX ? PIO_MAX : intf->num;
  // z80pio_reset refuses chips at or above the count, so it is set before the loop.
  z80pio.count = count;
  for (int w = 0; w < count; ++w) {
    PioChip& chip = z80pio.chips[w];
    chip.intr = intf->intr[w];
    chip.rdy[PIO_PORT_A] = intf->rdyA[w];
    chip.rdy[PIO_PORT_B] = intf->rdyB[w];
    // Runs once the callbacks are stored, so the driver hears ready lines of 0 and interrupt state
    // 0 during init.
    z80pio_reset(w);
    register_state(w);
  }
  if (count > 0)
    state_hook_after_load(after_load);
}

// The vector and the input latch survive a reset. The mask of 0xFF leaves no bit watched until an
// interrupt control word or a mask is written.
void z80pio_reset(int which) {
  if (!valid_chip(which))
    return;
  PioChip& chip = z80pio.chips[which];
  for (int port = 0; port < 2; ++port) {
    PioPort& p = chip.port[port];
    p.mask = 0xFF;
    p.enable = 0;
    p.mode = PIO_INPUT;
    p.dir = 1;
    set_ready(chip, port, 0);
    p.out = 0;
    p.int_state = 0;
    p.strobe = 0;
  }
  send_state(chip);
}

void pio_control_write(int which, int port, int data) {
  if (!valid_chip(which))
    return;
  PioChip& chip = z80pio.chips[which];
  port &= 1;
  PioPort& p = chip.port[port];
  const char name = port_name(port);
  data &= 0xFF;

  // Operand bytes come before any decoding, since they may have any value. After mode word 0xCF
  // the next byte, say 0x0F, is the I/O select, not another mode word.
  if (p.mode == PIO_BIT_WAIT) {
    p.dir = static_cast<uint8_t>(data);
    p.mode = PIO_BIT;
    return;
  }
  if (p.enable & PIO_INT_MASK_FOLLOWS) {
    p.mask = static_cast<uint8_t>(data);
    p.enable &= ~PIO_INT_MASK_FOLLOWS;
    log_to_error_file("PIO-%c interrupt mask %02x\n", name, data);
    return;
  }
  // 0xB7 sets enable, OR, active high and mask follows. The mask is cleared, so without a mask
  // byte all input bits are watched.
  if ((data & 0x0F) == 0x07) {
    p.enable = static_cast<uint8_t>(data & 0xF0);
    p.mask = 0;
    log_to_error_file("PIO-%c Controll %02x\n", name, data);
  } else if (data & 0x08) {
    // Bit 3 alone does not make a mode word: 0x4F selects mode 1, while 0x48 has bit 0 clear and
    // is a vector.
    if ((data & 0x0F) == 0x0F) {
      p.mode = data >> 6;
      if (p.mode == PIO_BIT)
        p.mode = PIO_BIT_WAIT;
      log_to_error_file("PIO-%c Mode %x\n", name, data >> 6);
    } else if (data & 1) {
      log_to_error_file("PIO-%c illegal command %02x\n", name, data);
    } else {
      p.vector = static_cast<uint8_t>(data);
      log_to_error_file("PIO-%c vector %02x\n", name, data);
    }
  } else if ((data & 0x0F) == 0x03) {
    // Changes the enable bit alone: 0x83 turns interrupts on and 0x03 off, with AND/OR and the
    // active level kept.
    p.enable = static_cast<uint8_t>((p.enable & ~PIO_INT_ENABLE) | (data & PIO_INT_ENABLE));
    log_to_error_file("PIO-%c enable %02x\n", name, data);
  } else if (data & 1) {
    log_to_error_file("PIO-%c illegal command %02x\n", name, data);
  } else {
    p.vector = static_cast<uint8_t>(data);
    log_to_error_file("PIO-%c vector %02x\n", name, data);
  }
  // A new mode or enable can raise or drop the request at once; a port waiting for its I/O select
  // word has none.
  check_interrupt(chip, port);
}

int z80pio_c_r(int, int port) {
  log_to_error_file("PIO-%c controll read\n", port_name(port & 1));
  return 0;
}

void z80pio_d_w(int which, int port, int data) {
  if (!valid_chip(which))
    return;
  PioChip& chip = z80pio.chips[which];
  port &= 1;
  PioPort& p = chip.port[port];
  // The latch is filled in every mode, so a byte written in input mode is there when the port is
  // switched to output.
  p.out = static_cast<uint8_t>(data);
  switch (p.mode) {
    case PIO_OUTPUT:
    case PIO_BIDIRECTIONAL:
      // Ready tells the peripheral that a byte waits, and the check that follows withdraws the
      // request that asked for it.
      set_ready(chip, port, 1);
      check_interrupt(chip, port);
      break;
    case PIO_INPUT:
    case PIO_BIT:
      break;
    default:
      log_to_error_file("PIO-%c data write,bad mode\n", port_name(port));
  }
}

int z80pio_d_r(int which, int port) {
  if (!valid_chip(which))
    return 0;
  PioChip& chip = z80pio.chips[which];
  port &= 1;
  PioPort& p = chip.port[port];
  switch (p.mode) {
    case PIO_OUTPUT:
      return p.out;
    case PIO_INPUT:
      // Reading takes the byte: ready goes up for the next one and the request ends.
      set_ready(chip, port, 1);
      check_interrupt(chip, port);
      return p.in;
    case PIO_BIDIRECTIONAL:
      if (port == PIO_PORT_B)
        log_to_error_file("PIO-B mode 2 \n");
      // the input side's handshake is port B's: its request ends with the read
      set_ready(chip, PIO_PORT_B, 1);
      check_interrupt(chip, PIO_PORT_B);
      return p.in;
    case PIO_BIT:
      return bit_mode_data(p);
    default:
      log_to_error_file("PIO-%c data read,bad mode\n", port_name(port));
      return 0;
  }
}

void z80pio_p_w(int which, int port, int data) {
  if (!valid_chip(which))
    return;
  PioChip& chip = z80pio.chips[which];
  port &= 1;
  PioPort& p = chip.port[port];
  // Latched in every mode, though only the modes below that take input react to it.
  p.in = static_cast<uint8_t>(data);
  switch (p.mode) {
    case PIO_INPUT:
      // Ready drops because the latch is now full, which is what makes check_interrupt request.
      set_ready(chip, port, 0);
      check_interrupt(chip, port);
      break;
    case PIO_BIDIRECTIONAL:
      set_ready(chip, PIO_PORT_B, 0);
      check_interrupt(chip, PIO_PORT_B);
      break;
    case PIO_BIT:
      // Bit mode has no handshake of its own; the new input pattern alone decides.
      check_interrupt(chip, port);
      break;
    case PIO_OUTPUT:
      log_to_error_file("PIO-%c OUTPUT mode and data write\n", port_name(port));
      break;
    default:
      break;
  }
}

int z80pio_p_r(int which, int port) {
  if (!valid_chip(which))
    return 0;
  PioChip& chip = z80pio.chips[which];
  port &= 1;
  PioPort& p = chip.port[port];
  switch (p.mode) {
    case PIO_OUTPUT:
    case PIO_BIDIRECTIONAL:
      // The peripheral has taken the byte, so ready drops and the CPU is asked for another.
      set_ready(chip, port, 0);
      check_interrupt(chip, port);
      return p.out;
    case PIO_INPUT:
      log_to_error_file("PIO-%c INPUT mode and data read\n", port_name(port));
      return p.out;
    case PIO_BIT:
      return bit_mode_data(p);
    default:
      return p.out;
  }
}

void z80pio_strobe(int which, int port, int state) {
  if (!valid_chip(which))
    return;
  PioChip& chip = z80pio.chips[which];
  port &= 1;
  PioPort& p = chip.port[port];
  if (p.mode != PIO_OUTPUT)
    return;
  state = state ? 1 : 0;
  // Only the rise from 0 to 1 acknowledges the byte; a strobe held high counts once, thanks to the
  // stored level.
  if (state && !p.strobe) {
    log_to_error_file("PIO-%c positive strobe\n", port_name(port));
    set_ready(chip, port, 0);
    if (p.enable & PIO_INT_ENABLE)
      p.int_state |= 1;
  }
  p.strobe = static_cast<uint8_t>(state);
  send_state(chip);
}

void z80pio_0_w(uint32_t offset, int data) {
  const int port = (offset >> 1) & 1;
  if (offset & 1)
    pio_control_write(0, port, data);
  else
    z80pio_d_w(0, port, data);
}

int z80pio_0_r(uint32_t offset) {
  const int port = (offset >> 1) & 1;
  return (offset & 1) ? z80pio_c_r(0, port) : z80pio_d_r(0, port);
}

void z80pioA_0_p_w(uint32_t, int data) { z80pio_p_w(0, PIO_PORT_A, data); }
void z80pioB_0_p_w(uint32_t, int data) { z80pio_p_w(0, PIO_PORT_B, data); }
int z80pioA_0_p_r(uint32_t) { return z80pio_p_r(0, PIO_PORT_A); }
int z80pioB_0_p_r(uint32_t) { return z80pio_p_r(0, PIO_PORT_B); }

int z80pio_interrupt(int which) {
  if (!valid_chip(which))
    return 0;
  PioChip& chip = z80pio.chips[which];
  PioPort& a = chip.port[PIO_PORT_A];
  PioPort& b = chip.port[PIO_PORT_B];
  int taken = PIO_PORT_A;
  // An accepted request keeps bit 0 and becomes 3, because the handshake or input pattern, not the
  // acknowledge, ends it. With port A already in service nothing changes, and A's vector is also
  // the answer when neither port requests.
  if (a.int_state == 1) {
    a.int_state = 3;
  } else if (a.int_state == 0) {
    if (b.int_state == 1) {
      b.int_state = 3;
      taken = PIO_PORT_B;
    } else {
      log_to_error_file("PIO entry INT : non IRQ\n");
    }
  }
  send_state(chip);
  return chip.port[taken].vector;
}

void z80pio_reti(int which) {
  if (!valid_chip(which))
    return;
  PioChip& chip = z80pio.chips[which];
  // Port A may have interrupted port B's service, so A's ends first and B's at the next return. A
  // request that still stands (3 becomes 1) is reported again.
  if (chip.port[PIO_PORT_A].int_state & 2)
    chip.port[PIO_PORT_A].int_state &= ~2;
  else
    chip.port[PIO_PORT_B].int_state &= ~2;
  send_state(chip);
}
