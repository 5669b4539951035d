// The Z80 row's slots besides the loop and the interrupts: reset, contexts,
// idle cycles, cycle tables, registers, information texts, state items.
#include "src/cpu/z80/z80.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "src/cpu/z80/z80_core.h"
#include "src/cpu/z80/z80_dasm.h"
#include "src/cpu/cpuintrf.h"
#include "src/machine/state.h"

using namespace z80;

namespace {

// Being constexpr, this lets z80_state be filled at compile time. The order of the list is the
// index by which z80_timing_table and z80_timing_table_replace reach a table.
constexpr Z80State z80_start() {
  Z80State s;
  const uint8_t* tables[6] = {cycles_base.data(), cycles_cb.data(),   cycles_ed.data(),
                              cycles_xy.data(),   cycles_xycb.data(), cycles_extra.data()};
  for (int i = 0; i < 6; ++i) s.z80_cycle_tables[i] = tables[i];
  return s;
}

}  // namespace

// constinit makes the build fail if this ever needed code at start-up, so constructors of other
// static objects can already rely on the cycle tables being set.
constinit Z80State z80_state = z80_start();

// Replaces everything at once: the live context, the cycle count, the ring of description texts
// and the table pointers, so tables put in by z80_timing_table_replace give way to the built-in
// ones.
void z80_state_reset() { z80_state = z80_start(); }

namespace {

// The most chain devices z80_cold_start accepts, matching the four int_state bytes that are saved
// and shown as DC0 to DC3.
constexpr int DAISY_SLOTS = 4;

// Four lines: PC SP AF BC DE HL / IX IY AF' BC' DE' HL' / R I IM IFF1 IFF2 /
// NMI IRQ DC0-DC3; 0xFF starts a line.
const char z80_register_layout[] = {1,  2,  3,  4,  5,  6,  '\xff', 7,  8,  9,  10, 11, 12, '\xff',
                                    13, 14, 15, 16, 17, '\xff', 19, 20, 21, 22, 23, 24, 0};
// Registers, disassembly, two memory windows, command line: {x, y, width, height}.
const char z80_window_layout[] = {27, 0, 53, 4, 0, 0, 26, 22, 27, 5, 53, 8, 27, 14, 53, 8, 0, 23, 80, 1};

// The counter R is stepped as a full byte, so a carry can disturb its bit 7, while the Z80 keeps
// that bit as last loaded. R2 holds it instead: R 0x80 with R2 0x00 reads as 0x00.
unsigned r_visible(const Z80Context& z) { return (z.R & 0x7F) | (z.R2 & 0x80); }

// A stack word's address, -1 when it lies past 0xFFFE (no wrap).
int64_t stack_word_address(int index) {
  // Index -2 is the word at SP, -3 the one at SP + 2, and so on. The 64-bit arithmetic keeps far
  // negative indexes from overflowing. With SP 0xFFFD, index -3 gives 0xFFFF, whose high byte
  // would lie at 0x10000, so the answer is -1.
  int64_t address = static_cast<int64_t>(z80_state.z80_live.SP.w.l) + 2 * (-2 - static_cast<int64_t>(index));
  return address > 0xFFFE ? -1 : address;
}

}  // namespace

// Registers the state items under the active CPU's number, but the pointers lead into the shared
// live context. A save or load therefore has to switch that CPU's context in before copying its
// items, and a load has to copy the context out again afterwards. The device list in daisy is not
// among the items.
void z80_power_on() {
  Z80Context& z = z80_state.z80_live;
  int cpu = slice_cpu_index();
  struct Word {
    const char* name;
    Z80Pair* pair;
  };
  const Word words[] = {{"AF", &z.AF},   {"BC", &z.BC},   {"DE", &z.DE},   {"HL", &z.HL},
                        {"IX", &z.IX},   {"IY", &z.IY},   {"PC", &z.PC},   {"SP", &z.SP},
                        {"AF2", &z.AF2}, {"BC2", &z.BC2}, {"DE2", &z.DE2}, {"HL2", &z.HL2}};
  for (const Word& w : words) state_item_u16("z80", cpu, w.name, &w.pair->w.l, 1);
  state_item_u8("z80", cpu, "R", &z.R, 1);
  state_item_u8("z80", cpu, "R2", &z.R2, 1);
  state_item_u8("z80", cpu, "IFF1", &z.IFF1, 1);
  state_item_u8("z80", cpu, "IFF2", &z.IFF2, 1);
  state_item_u8("z80", cpu, "HALT", &z.HALT, 1);
  state_item_u8("z80", cpu, "IM", &z.IM, 1);
  state_item_u8("z80", cpu, "I", &z.I, 1);
  state_item_u8("z80", cpu, "irq_max", &z.irq_max, 1);
  // Signed, because z80_cold_start marks both of these fields with -1.
  state_item_i8("z80", cpu, "request_irq", &z.request_irq, 1);
  state_item_i8("z80", cpu, "service_irq", &z.service_irq, 1);
  state_item_u8("z80", cpu, "int_state", z.int_state, 4);
  state_item_u8("z80", cpu, "nmi_state", &z.nmi_state, 1);
  state_item_u8("z80", cpu, "irq_state", &z.irq_state, 1);
}

void z80_cold_start(const void* argument) {
  Z80Context& z = z80_state.z80_live;
  // The earlier device chain and its count go with the old context, so the loop below builds the
  // chain anew. This has to come before any field is set.
  z = Z80Context{};
  z.IX.d = z.IY.d = 0xFFFF;
  z.AF.d = 0x0040;  // Z set
  z.request_irq = z.service_irq = -1;
  auto* list = static_cast<const Z80DaisyEntry*>(argument);
  if (list) {
    // The list ends at a param of -1 or after four devices; the limit is tested first, so a full
    // list needs no end mark.
    for (int i = 0; i < DAISY_SLOTS && list[i].param != -1; ++i) {
      // The entry is copied into the context, and its reset callback runs before irq_max counts
      // it.
      z.daisy[z.irq_max] = list[i];
      if (list[i].reset)
        list[i].reset(list[i].param);
      ++z.irq_max;
    }
  }
  // The context, PC included, has just been replaced, so the opcode base is checked against it.
  opbase_check();
}

void z80_power_off() {}

// Idles in whole steps of 4 cycles, each raising R by one as a NOP would. A count of 5 makes (5 +
// 3) / 4 = 2 steps and takes 8 cycles, so up to 3 cycles more than asked can be charged.
void z80_idle_cycles(int count) {
  if (count <= 0)
    return;
  int steps = (count + 3) / 4;
  // The byte wraps at 256; a carry into bit 7 does not show, since r_visible takes that bit from
  // R2.
  z80_state.z80_live.R = static_cast<uint8_t>(z80_state.z80_live.R + steps);
  z80_state.z80_cycles_left -= 4 * steps;
}

// Answers the size in every case, so a call with null serves to find out how large a buffer must
// be.
int z80_copy_context_out(void* buffer) {
  if (buffer)
    std::memcpy(buffer, &z80_state.z80_live, sizeof z80_state.z80_live);
  return static_cast<int>(sizeof z80_state.z80_live);
}

// With null the live context stays as it is, but the opcode base is still checked.
void z80_copy_context_in(const void* buffer) {
  if (buffer)
    std::memcpy(&z80_state.z80_live, buffer, sizeof z80_state.z80_live);
  opbase_check();
}

const uint8_t* z80_timing_table(int which) {
  return which >= 0 && which <= XYCB ? z80_state.z80_cycle_tables[which] : nullptr;
}

// Keeps the pointer without copying, so the table must outlive its use. The tables lie outside the
// context that is switched, so a replacement holds for every CPU run by this core.
void z80_timing_table_replace(int which, const uint8_t* table) {
  if (which >= 0 && which <= EXTRA)
    z80_state.z80_cycle_tables[which] = table;
}

unsigned z80_pc_peek() { return z80_state.z80_live.PC.w.l; }

void z80_pc_poke(unsigned value) {
  // Written through d so that the half above the 16-bit register is cleared too.
  z80_state.z80_live.PC.d = value & 0xFFFF;
  opbase_check();
}

unsigned z80_sp_peek() { return z80_state.z80_live.SP.w.l; }
void z80_sp_poke(unsigned value) { z80_state.z80_live.SP.d = value & 0xFFFF; }

namespace {

// The pair of a 16-bit register index (PC ... HL2), or null.
Z80Pair* pair_of(int index) {
  Z80Context& z = z80_state.z80_live;
  // The order must match the register indexes from Z80_PC to Z80_HL2; z80_describe keeps two lists
  // in the same order.
  Z80Pair* pairs[] = {&z.PC, &z.SP, &z.AF, &z.BC, &z.DE, &z.HL, &z.IX, &z.IY, &z.AF2, &z.BC2, &z.DE2, &z.HL2};
  return index >= Z80_PC && index <= Z80_HL2 ? pairs[index - Z80_PC] : nullptr;
}

// The byte register of an index R ... HALT, or null.
uint8_t* byte_of(int index) {
  // R is left to the callers, as its visible value is made of two fields.
  Z80Context& z = z80_state.z80_live;
  switch (index) {
    case Z80_I: return &z.I;
    case Z80_IM: return &z.IM;
    case Z80_IFF1: return &z.IFF1;
    case Z80_IFF2: return &z.IFF2;
    case Z80_HALT: return &z.HALT;
    default: return nullptr;
  }
}

}  // namespace

// Stack words are tried first, then the previous PC, pairs, byte registers and the rest; an
// unknown index reads as 0. A stack word is low byte first: 0x34 followed by 0x12 reads as 0x1234.
unsigned z80_register_peek(int index) {
  const Z80Context& z = z80_state.z80_live;
  if (index <= -2) {
    int64_t address = stack_word_address(index);
    if (address < 0)
      return 0;
    unsigned low = static_cast<unsigned>(mem_load_u8_a16(static_cast<uint32_t>(address)));
    return low | static_cast<unsigned>(mem_load_u8_a16(static_cast<uint32_t>(address + 1))) << 8;
  }
  if (index == Z80_PREVIOUS_PC)
    return static_cast<unsigned>(z.insn_start_pc) & 0xFFFF;
  if (Z80Pair* p = pair_of(index))
    return p->w.l;
  if (uint8_t* b = byte_of(index))
    return *b;
  switch (index) {
    case Z80_R: return r_visible(z);
    case Z80_NMI_STATE: return z.nmi_state;
    case Z80_IRQ_STATE: return z.irq_state;
    case Z80_DC0: case Z80_DC1: case Z80_DC2: case Z80_DC3: return z.int_state[index - Z80_DC0];
    default: return 0;
  }
}

// Mirrors the order of z80_register_peek, except that the previous PC cannot be set: such a write,
// like one to an unknown index, changes nothing.
void z80_register_poke(int index, unsigned value) {
  Z80Context& z = z80_state.z80_live;
  if (index <= -2) {
    int64_t address = stack_word_address(index);
    if (address < 0)
      return;
    mem_store_u8_a16(static_cast<uint32_t>(address), static_cast<int>(value & 0xFF));
    mem_store_u8_a16(static_cast<uint32_t>(address + 1), static_cast<int>((value >> 8) & 0xFF));
    return;
  }
  if (Z80Pair* p = pair_of(index)) {
    p->d = value & 0xFFFF;  // PC too, without the opcode-base check (pc_poke makes it)
    return;
  }
  if (uint8_t* b = byte_of(index)) {
    *b = static_cast<uint8_t>(value);
    return;
  }
  switch (index) {
    // Both fields are set so that r_visible returns the written byte: 0x85 gives 0x05 from R and
    // 0x80 from R2.
    case Z80_R:
      z.R = static_cast<uint8_t>(value);
      z.R2 = static_cast<uint8_t>(value & 0x80);
      break;
    // The two line states go through the pin functions, so that a change is handled as one on the
    // line itself; the DC cases below only store the byte.
    case Z80_NMI_STATE: z80_nmi_pin(static_cast<int>(value)); break;
    case Z80_IRQ_STATE: z80_int_pin(0, static_cast<int>(value)); break;
    case Z80_DC0: case Z80_DC1: case Z80_DC2: case Z80_DC3:
      z.int_state[index - Z80_DC0] = static_cast<uint8_t>(value);
      break;
    default: break;
  }
}

const char* z80_describe(const void* context, int index) {
  const Z80Context& z = context ? *static_cast<const Z80Context*>(context) : z80_state.z80_live;
  // The ring has 32 places, so a text lasts for 31 further calls. Each call takes a place, even
  // one that answers a constant.
  z80_state.describe_last = (z80_state.describe_last + 1) & 31;
  char* text = z80_state.describe_ring[z80_state.describe_last];
  text[0] = 0;
  constexpr int size = sizeof z80_state.describe_ring[0];
  static const char* const pair_formats[] = {"PC:%04X", "SP:%04X", "AF:%04X", "BC:%04X", "DE:%04X", "HL:%04X",
                                             "IX:%04X", "IY:%04X", "AF'%04X", "BC'%04X", "DE'%04X", "HL'%04X"};
  const Z80Pair* pairs[] = {&z.PC, &z.SP, &z.AF, &z.BC, &z.DE, &z.HL, &z.IX, &z.IY, &z.AF2, &z.BC2, &z.DE2, &z.HL2};
  if (index >= Z80_PC && index <= Z80_HL2) {
    std::snprintf(text, size, pair_formats[index - Z80_PC], pairs[index - Z80_PC]->w.l);
    return text;
  }
  switch (index) {
    case Z80_R: std::snprintf(text, size, "R:%02X", r_visible(z)); break;
    case Z80_I: std::snprintf(text, size, "I:%02X", z.I); break;
    case Z80_IM: std::snprintf(text, size, "IM:%X", z.IM); break;
    case Z80_IFF1: std::snprintf(text, size, "IFF1:%X", z.IFF1); break;
    case Z80_IFF2: std::snprintf(text, size, "IFF2:%X", z.IFF2); break;
    case Z80_HALT: std::snprintf(text, size, "HALT:%X", z.HALT); break;
    case Z80_NMI_STATE: std::snprintf(text, size, "NMI:%X", z.nmi_state); break;
    case Z80_IRQ_STATE: std::snprintf(text, size, "IRQ:%X", z.irq_state); break;
    // With irq_max 2, DC0 and DC1 print and DC2 and DC3 stay empty. The count comes from the live
    // context even when another context is described, while the value comes from the described
    // one.
    case Z80_DC0: case Z80_DC1: case Z80_DC2: case Z80_DC3:
      // shown only for the devices of the live chain
      if (z80_state.z80_live.irq_max > index - Z80_DC0)
        std::snprintf(text, size, "DC%d:%X", index - Z80_DC0, z.int_state[index - Z80_DC0]);
      break;
    // Shows F from bit 7 down to bit 0, a letter for a set flag and a dot for a clear one: the
    // 0x40 set by z80_cold_start reads ".Z......".
    case CPU_INFO_FLAGS: {
      const char letters[] = "SZ5H3PNC";
      for (int bit = 7; bit >= 0; --bit) text[7 - bit] = (z.AF.b.l >> bit) & 1 ? letters[7 - bit] : '.';
      text[8] = 0;
      break;
    }
    case CPU_INFO_NAME: return "Z80";
    case CPU_INFO_FAMILY: return "Zilog Z80";
    case CPU_INFO_VERSION: return "3.3";
    case CPU_INFO_FILE: return "src/cpu/z80/z80";
    case CPU_INFO_CREDITS: return "Z80 core of PLEN: base, CB and interrupt handling.";
    case CPU_INFO_REG_LAYOUT: return z80_register_layout;
    // Contains zeros as coordinates, so it must be read by count and not as a string.
    case CPU_INFO_WIN_LAYOUT: return z80_window_layout;
    // An unknown index answers the empty text prepared above.
    default: break;
  }
  return text;
}

unsigned z80_listing_slot(char* buffer, unsigned pc) { return z80_listing_line(buffer, pc); }

// The slots work on the single z80_state, so several Z80s take turns by copying contexts out and
// in around run. cycles_left_ptr stays valid across z80_state_reset, which assigns to the same
// object.
const CpuIntfEntry z80_cpu_row = {
    .cpu_type = static_cast<int>(CPU_Z80),
    .power_on = z80_power_on,
    .hard_reset = z80_cold_start,
    .power_off = z80_power_off,
    .run = z80_run,
    .idle_cycles = z80_idle_cycles,
    .copy_context_out = z80_copy_context_out,
    .copy_context_in = z80_copy_context_in,
    .timing_table = z80_timing_table,
    .timing_table_replace = z80_timing_table_replace,
    .pc_peek = z80_pc_peek,
    .pc_poke = z80_pc_poke,
    .sp_peek = z80_sp_peek,
    .sp_poke = z80_sp_poke,
    .register_peek = z80_register_peek,
    .register_poke = z80_register_poke,
    .nmi_pin = z80_nmi_pin,
    .int_pin = z80_int_pin,
    .ack_hook_install = z80_ack_hook_install,
    .raise_on_chip_irq = nullptr,
    .describe = z80_describe,
    .listing_slot = z80_listing_slot,
    .irq_line_count = 1,
    .initial_vector = 0xff,
    .cycles_left_ptr = &z80_state.z80_cycles_left,
    .clock_scale = 1.0,
    .no_irq_code = -1,
    .irq_code = IRQ_USE_STORED_VECTOR,
    .nmi_code = -2,
    .data_bus_width = 8,
    .read_byte = mem_load_u8_a16,
    .write_byte = mem_store_u8_a16,
    .onchip_read = nullptr,
    .onchip_write = nullptr,
    .program_offset = 0,
    .set_opcode_base = mem_fetch_base_a16,
    .addr_shift = 0,
    .addr_bits = 16,
    .byte_order = 0,
    .alignment = 1,
    .max_inst_len = 4,
};
