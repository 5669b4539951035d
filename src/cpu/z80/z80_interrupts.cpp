// Z80 interrupts: the NMI edge, the maskable line with its acknowledge, the
// entries of modes 0, 1 and 2, and the daisy chain of up to four devices.
// Entries are charged through pending_cycles: to the next run when taken
// between runs, at the end of the run when taken inside one.
#include "src/cpu/z80/z80_core.h"
#include "src/cpu/cpuintrf.h"
#include "src/osd.h"

using namespace z80;

namespace {

// The devices of the chain. irq_max, request_irq and service_irq also come
// from saved states, so each use is bounded by the four slots and by the
// devices present: a slot that reset left empty is never called.
int chain_length() { return z80_state.z80_live.irq_max < 4 ? z80_state.z80_live.irq_max : 4; }

const Z80DaisyEntry* chain_device(int device) {
  if (device < 0 || device >= chain_length())
    return nullptr;
  const Z80DaisyEntry* d = &z80_state.z80_live.daisy[device];
  return d->interrupt_entry && d->return_from_interrupt ? d : nullptr;
}

// Device n under service blocks every lower one; the highest requesting
// device at or above the last one under service wins.
void daisy_recompute() {
  Z80Context& z = z80_state.z80_live;
  z.service_irq = -1;
  z.request_irq = -1;
  for (int i = 0; i < chain_length(); ++i) {
    if (z.int_state[i] & 2) {
      z.request_irq = -1;
      z.service_irq = static_cast<int8_t>(i);
    }
    if (z.int_state[i] & 1)
      z.request_irq = static_cast<int8_t>(i);
  }
}

}  // namespace

void z80_nmi_pin(int state) {
  Z80Context& z = z80_state.z80_live;
  if (state == z.nmi_state)
    return;
  z.nmi_state = static_cast<uint8_t>(state);
  if (state == 0)
    return;  // only the asserting edge enters
  z.insn_start_pc = -1;
  if (z.HALT) {
    z.HALT = 0;
    pc_step(1);  // return to the instruction after the HALT
  }
  z.IFF1 = 0;
  push(z.PC.w.l);
  z.PC.d = 0x0066;
  opbase_check();
  z.pending_cycles += 11;
}

void z80_int_pin(int line, int state) {
  Z80Context& z = z80_state.z80_live;
  z.irq_state = static_cast<uint8_t>(state);
  if (state == 0)
    return;
  if (z.irq_max == 0) {
    z80_accept_interrupt();
    return;
  }
  int answer = z.ack_vector_hook(line);
  int device = answer >> 8;
  uint8_t bits = static_cast<uint8_t>(answer & 0xFF);
  if (!chain_device(device)) {
    log_to_error_file("Z80 #%d daisy chain: acknowledge names device %d of %d, ignored\n", slice_cpu_index(),
                      device, chain_length());
    return;
  }
  if (z.int_state[device] == bits)
    return;
  z.int_state[device] = bits;
  daisy_recompute();
  if (z.request_irq >= 0)
    z80_accept_interrupt();
}

void z80_ack_hook_install(int (*hook)(int line)) { z80_state.z80_live.ack_vector_hook = hook; }

void z80_accept_interrupt() {
  Z80Context& z = z80_state.z80_live;
  if (!z.IFF1)
    return;
  z.insn_start_pc = -1;
  if (z.HALT) {
    z.HALT = 0;
    pc_step(1);
  }
  int vector;
  if (z.irq_max) {
    const Z80DaisyEntry* device = chain_device(z.request_irq);
    if (!device)
      return;
    z.IFF1 = z.IFF2 = 0;
    vector = device->interrupt_entry(device->param);
    z.request_irq = -1;
  } else {
    z.IFF1 = z.IFF2 = 0;
    vector = z.ack_vector_hook(0);
  }

  int cost;
  if (z.IM == 2) {
    push(z.PC.w.l);
    uint32_t table = static_cast<uint32_t>(z.I << 8 | (vector & 0xFF));
    z.PC.d = rm16(table);
    cost = cycles(BASE, 0xCD);  // no RST extra in this mode
  } else if (z.IM == 1) {
    push(z.PC.w.l);
    z.PC.d = 0x0038;
    cost = cycles(BASE, 0xFF) + cycles(EXTRA, 0xFF);
  } else {
    // mode 0: bits 16-23 name the instruction on the bus, CALL, JP or an RST
    unsigned instruction = (static_cast<uint32_t>(vector) >> 16) & 0xFF;
    if (instruction == 0xCD) {
      push(z.PC.w.l);
      z.PC.d = static_cast<uint32_t>(vector) & 0xFFFF;
      cost = cycles(BASE, 0xCD) + cycles(EXTRA, 0xFF);
    } else if (instruction == 0xC3) {
      z.PC.d = static_cast<uint32_t>(vector) & 0xFFFF;
      cost = cycles(BASE, 0xC3) + cycles(EXTRA, 0xFF);
    } else {
      push(z.PC.w.l);
      z.PC.d = static_cast<uint32_t>(vector) & 0x38;
      unsigned rst = 0xC7 + (static_cast<uint32_t>(vector) & 0x38);
      cost = cycles(BASE, rst) + cycles(EXTRA, rst);
    }
  }
  z.pending_cycles += cost;
  opbase_check();
}

void z80_retn_effect() {
  Z80Context& z = z80_state.z80_live;
  if (z.IFF1 == 0 && z.IFF2 == 1) {
    z.IFF1 = 1;
    if (z.irq_state || z.request_irq >= 0)
      z80_accept_interrupt();  // at once: no delay after RETN
  } else {
    z.IFF1 = z.IFF2;
  }
}

void z80_reti_effect(int device) {
  if (const Z80DaisyEntry* d = chain_device(device))
    d->return_from_interrupt(d->param);
}
