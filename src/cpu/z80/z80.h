// The Zilog Z80 processor core: row 1 of cpu_intf. One live Z80Context holds
// the processor; the CPU interface copies it in and out when a machine has
// several Z80s or the debugger is on. Every instruction of the unprefixed,
// CB, ED, DD, FD and DD/FD-CB sets is carried out with its flags (the
// undocumented bits 5 and 3 included) and T-states; an undefined ED, DD or
// FD opcode writes one error-log line and goes on as the Z80 does (ED: a
// no-operation; DD, FD: the unprefixed opcode). Busy loops (counted delay
// loops, jumps to themselves or back over one NOP, EI or LD SP,nn) give
// their cycles back to the slice at once. Interrupts: edge-triggered NMI,
// the maskable line in modes 0, 1 and 2, the one-instruction delay after
// EI, the leaving of HALT and a daisy chain of up to four devices (higher
// index, higher priority). The listing slot is the disassembler of
// src/cpu/z80/z80_dasm.h.
//
// Cycles: z80_run charges every instruction its table cost before it runs,
// so a run carries out at least one instruction and may overshoot its
// budget by the last one; interrupt entries taken between runs are charged
// to the next run.
//
// State save: module "z80", instance = the CPU being set up; the registers
// (16-bit pairs, low halves), R, R2, IFF1, IFF2, HALT, IM, I and the daisy
// chain's and input lines' state.
#pragma once

#include <cstdint>

struct CpuIntfEntry;

// A register pair in a 32-bit slot: .d the slot, .w.l the 16-bit pair, .b.h
// and .b.l its high and low bytes. The upper half stays 0.
union Z80Pair {
  uint32_t d;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  struct { uint16_t h, l; } w;
  struct { uint8_t h3, h2, h, l; } b;
#else
  struct { uint16_t l, h; } w;
  struct { uint8_t l, h, h2, h3; } b;
#endif
};
static_assert(sizeof(Z80Pair) == 4);

// One daisy-chain device; a driver's list (the CPU's reset argument) ends
// with an entry whose param is -1.
struct Z80DaisyEntry {
  void (*reset)(int param);               // may be null
  int (*interrupt_entry)(int param);      // -> the vector the device puts on the bus
  void (*return_from_interrupt)(int param);
  int32_t param;
};

// The processor, copied byte for byte by the context slots.
struct Z80Context {
  int32_t insn_start_pc;  // address of the running instruction; -1 after an interrupt entry
  Z80Pair PC, SP, AF, BC, DE, HL, IX, IY;
  Z80Pair AF2, BC2, DE2, HL2;
  uint8_t R;     // counts in all 8 bits; bit 7 is read from R2
  uint8_t R2;    // bit 7 of R as last written
  uint8_t IFF1, IFF2, HALT, IM, I;
  uint8_t irq_max;       // daisy-chain devices, 0-4
  int8_t request_irq;    // device whose request is pending, -1 none
  int8_t service_irq;    // device under service, -1 none
  uint8_t nmi_state, irq_state;
  uint8_t int_state[4];  // per device: bit 0 requesting, bit 1 under service
  Z80DaisyEntry daisy[4];
  int (*ack_vector_hook)(int line);  // -> vector, or device << 8 | its new state bits
  int32_t pending_cycles;            // interrupt entries not yet charged to a run
};

// Register indices of register_peek, register_poke and describe. Indices -2
// and below are stack words: -2 the word at SP, -3 the word at SP + 2 ...
enum Z80Register {
  Z80_PREVIOUS_PC = -1,
  Z80_PC = 1, Z80_SP, Z80_AF, Z80_BC, Z80_DE, Z80_HL, Z80_IX, Z80_IY,
  Z80_AF2, Z80_BC2, Z80_DE2, Z80_HL2,
  Z80_R, Z80_I, Z80_IM, Z80_IFF1, Z80_IFF2, Z80_HALT, Z80_NMI_STATE, Z80_IRQ_STATE,
  Z80_DC0, Z80_DC1, Z80_DC2, Z80_DC3,
};

// The core's state: the live processor and the core-wide variables.
struct Z80State {
  Z80Context z80_live{};  // the processor the slots and the loop work on
  // The running slice's counter (the row's cycles_left_ptr); the scheduler may
  // lower it from inside a memory handler to end the slice early.
  int32_t z80_cycles_left = 0;
  uint32_t effective_address = 0;  // operand address of the current instruction
  uint32_t in_ei_delay = 0;  // set while the instruction after EI runs
  const uint8_t* z80_cycle_tables[6] = {};  // base, CB, ED, DD/FD, DD/FD-CB, extra
  char describe_ring[32][48] = {};  // the texts of describe live for 31 further calls
  int describe_last = 0;
};
extern Z80State z80_state;
void z80_state_reset();  // as at program start: a cleared processor, the standard cycle tables

// The Z80's row of cpu_intf, installed into the table from above
// (src/run/wiring.h).
extern const CpuIntfEntry z80_cpu_row;

// The slots of the Z80 row.
void z80_power_on();                              // registers the state items
void z80_cold_start(const void* argument);        // reset; argument: a Z80DaisyEntry list or null
void z80_power_off();                             // nothing
int z80_run(int cycles);                          // -> cycles run, interrupt entries included
void z80_idle_cycles(int cycles);                 // burns cycles in 4-cycle steps, R + 1 each
int z80_copy_context_out(void* buffer);           // null buffer: only the size
void z80_copy_context_in(const void* buffer);     // null buffer: only the opcode-base check
const uint8_t* z80_timing_table(int which);       // 0 base, 1 CB, 2 ED, 3 DD/FD, 4 DD/FD-CB; else null
void z80_timing_table_replace(int which, const uint8_t* table);  // 0-5 (5: the extra cycles)
unsigned z80_pc_peek();
void z80_pc_poke(unsigned value);                 // with the opcode-base check
unsigned z80_sp_peek();
void z80_sp_poke(unsigned value);
unsigned z80_register_peek(int index);            // 0 for an index outside the set
void z80_register_poke(int index, unsigned value);
void z80_nmi_pin(int state);                      // an asserting edge enters the NMI
void z80_int_pin(int line, int state);            // the one maskable line
void z80_ack_hook_install(int (*hook)(int line));
const char* z80_describe(const void* context, int index);  // null context: the live one
unsigned z80_listing_slot(char* buffer, unsigned pc);      // z80_listing_line: text, -> length
