// The static handlers behind codes 1-31 (banks, RAM, ROM, RAMROM, NOP,
// unmapped), the twelve shared handler tables, and the run-time operations
// drivers use: installers, bank redirection, opcode-base control.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "src/machine/cpu_table.h"
#include "src/memory/memory.h"
#include "src/memory/memory_tables.h"
#include "src/osd.h"

namespace {

// Read from active_mem on each call, so the same static handlers serve whichever CPU's memory is
// active at that moment.
uint8_t* ram() { return active_mem.bank_base[HANDLER_RAM]; }
int cpu_index() { return slice_cpu_index(); }
unsigned cpu_pc() { return slice_cpu_pc(); }

// Unmapped memory of a CPU of up to 20 address bits behaves as RAM, but only
// inside its region: past it the bus is open (0, nothing stored).
bool unmapped_is_ram(uint64_t byte_position, int bytes) {
  // The position is 64 bits wide, so adding bytes cannot wrap. The whole access must fit: with a
  // length of 0x10000, a 2-byte access at 0xFFFE passes (0x10000 <= 0x10000), and one at 0xFFFF
  // fails. The null test on ram() covers a CPU with no region.
  return slice_cpu_addr_bits() <= 20 && ram() && byte_position + bytes <= active_mem.active_ram_length;
}

// v starts at zero because a 2-byte load fills only its low half; the result is then 0 to 0xFFFF.
// memcpy also allows any alignment of the address.
uint32_t load_host(uint64_t at, int bytes) {
  uint32_t v = 0;
  std::memcpy(&v, ram() + at, bytes);  // host order, little-endian
  return v;
}
// Set bits in mask keep what memory holds, clear bits take data. With 0x1234 stored, data 0x00AB
// and mask 0xFF00, the result is 0x12AB. Only the low bytes of v are copied back, so for a 16-bit
// store the upper half of data and mask has no effect.
void store_host_masked(uint8_t* p, int bytes, uint32_t data, uint32_t mask) {
  uint32_t v = 0;
  std::memcpy(&v, p, bytes);
  v = (v & mask) | (data & ~mask);
  std::memcpy(p, &v, bytes);
}
// Moves p by the distance between the opcode and argument bases: with argument_base 0x1000 and
// opcode_base 0x5000, p = 0x1010 gives 0x5010. The sum is done on integers because the two bases
// may lie in separate allocations, where pointer subtraction is undefined. When the bases are
// equal the result is p itself.
uint8_t* opcode_copy_of(uint8_t* p) {
  return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(p) +
                                    reinterpret_cast<uintptr_t>(active_mem.opcode_base) -
                                    reinterpret_cast<uintptr_t>(active_mem.argument_base));
}

// The access is logged whether or not RAM answers it; the fallback decides only the value
// returned.
int unmapped_mem_read8(uint32_t offset) {
  log_to_error_file("cpu #%d (PC=%08X): unmapped memory byte read from %08X\n", cpu_index(), cpu_pc(), offset);
  return unmapped_is_ram(offset, 1) ? ram()[offset] : 0;
}
// The wide handlers take offset in units of their own width, so it is scaled to a byte address for
// both the log and the RAM test. A set mask bit means a lane that is not accessed, hence the log
// prints ~mask. The value is returned whole, without applying the mask.
uint32_t unmapped_mem_read16(uint32_t offset, uint32_t mask) {
  log_to_error_file("cpu #%d (PC=%08X): unmapped memory word read from %08X & %04X\n", cpu_index(), cpu_pc(),
                    offset * 2, ~mask & 0xFFFF);
  // Widened before the multiplication: offset 0x80000000 times 2 would wrap to 0 in 32 bits and
  // pass the region test as address 0.
  return unmapped_is_ram(uint64_t{offset} * 2, 2) ? load_host(uint64_t{offset} * 2, 2) : 0;
}
uint32_t unmapped_mem_read32(uint32_t offset, uint32_t mask) {
  log_to_error_file("cpu #%d (PC=%08X): unmapped memory dword read from %08X & %08X\n", cpu_index(), cpu_pc(),
                    offset * 4, ~mask);
  return unmapped_is_ram(uint64_t{offset} * 4, 4) ? load_host(uint64_t{offset} * 4, 4) : 0;
}
void unmapped_mem_write8(uint32_t offset, int data) {
  log_to_error_file("cpu #%d (PC=%08X): unmapped memory byte write to %08X = %02X\n", cpu_index(), cpu_pc(), offset,
                    data & 0xFF);
  // Outside the region the write is dropped after being logged.
  if (unmapped_is_ram(offset, 1))
    ram()[offset] = static_cast<uint8_t>(data);
}
void unmapped_mem_write16(uint32_t offset, uint32_t data, uint32_t mask) {
  log_to_error_file("cpu #%d (PC=%08X): unmapped memory word write to %08X = %04X & %04X\n", cpu_index(), cpu_pc(),
                    offset * 2, data & 0xFFFF, ~mask & 0xFFFF);
  // The merge keeps the masked lanes, so a byte-sized write through a 16-bit bus leaves its
  // neighbour as it was.
  if (unmapped_is_ram(uint64_t{offset} * 2, 2))
    store_host_masked(ram() + uint64_t{offset} * 2, 2, data, mask);
}
void unmapped_mem_write32(uint32_t offset, uint32_t data, uint32_t mask) {
  log_to_error_file("cpu #%d (PC=%08X): unmapped memory dword write to %08X = %08X & %08X\n", cpu_index(), cpu_pc(),
                    offset * 4, data, ~mask);
  if (unmapped_is_ram(uint64_t{offset} * 4, 4))
    store_host_masked(ram() + uint64_t{offset} * 4, 4, data, mask);
}

// Ports have no RAM fallback: a read gives 0 and a write is only logged, whatever the CPU's
// address width.
int unmapped_port_read8(uint32_t offset) {
  log_to_error_file("cpu #%d (PC=%08X): unmapped port byte read from %08X\n", cpu_index(), cpu_pc(), offset);
  return 0;
}
uint32_t unmapped_port_read16(uint32_t offset, uint32_t mask) {
  log_to_error_file("cpu #%d (PC=%08X): unmapped port word read from %08X & %04X\n", cpu_index(), cpu_pc(),
                    offset * 2, ~mask & 0xFFFF);
  return 0;
}
uint32_t unmapped_port_read32(uint32_t offset, uint32_t mask) {
  log_to_error_file("cpu #%d (PC=%08X): unmapped port dword read from %08X & %08X\n", cpu_index(), cpu_pc(),
                    offset * 4, ~mask);
  return 0;
}
void unmapped_port_write8(uint32_t offset, int data) {
  log_to_error_file("cpu #%d (PC=%08X): unmapped port byte write to %08X = %02X\n", cpu_index(), cpu_pc(), offset,
                    data & 0xFF);
}
void unmapped_port_write16(uint32_t offset, uint32_t data, uint32_t mask) {
  log_to_error_file("cpu #%d (PC=%08X): unmapped port word write to %08X = %04X & %04X\n", cpu_index(), cpu_pc(),
                    offset * 2, data & 0xFFFF, ~mask & 0xFFFF);
}
void unmapped_port_write32(uint32_t offset, uint32_t data, uint32_t mask) {
  log_to_error_file("cpu #%d (PC=%08X): unmapped port dword write to %08X = %08X & %08X\n", cpu_index(), cpu_pc(),
                    offset * 4, data, ~mask);
}

// Writes to ROM leave memory unchanged and only reach the log. The ROM rows of the port tables use
// these functions too.
void rom_write8(uint32_t offset, int data) {
  log_to_error_file("cpu #%d (PC=%08X): byte write to ROM %08X = %02X\n", cpu_index(), cpu_pc(), offset, data & 0xFF);
}
void rom_write16(uint32_t offset, uint32_t data, uint32_t mask) {
  log_to_error_file("cpu #%d (PC=%08X): word write to %08X = %04X & %04X\n", cpu_index(), cpu_pc(), offset * 2,
                    data & 0xFFFF, ~mask & 0xFFFF);
}
void rom_write32(uint32_t offset, uint32_t data, uint32_t mask) {
  log_to_error_file("cpu #%d (PC=%08X): dword write to %08X = %08X & %08X\n", cpu_index(), cpu_pc(), offset * 4, data,
                    ~mask);
}

// Unlike the unmapped handlers, these do nothing to the log, so a range that is expected to be
// accessed without effect can use them quietly.
int nop_read8(uint32_t) { return 0; }
uint32_t nop_read16(uint32_t, uint32_t) { return 0; }
uint32_t nop_read32(uint32_t, uint32_t) { return 0; }
void nop_write8(uint32_t, int) {}
void nop_write16(uint32_t, uint32_t, uint32_t) {}
void nop_write32(uint32_t, uint32_t, uint32_t) {}

int ram_read8(uint32_t offset) { return ram()[offset]; }
void ram_write8(uint32_t offset, int data) { ram()[offset] = static_cast<uint8_t>(data); }
// Stores to RAM and to the matching place in the opcode copy, so that instruction fetches and data
// reads both see the new byte.
void ramrom_write8(uint32_t offset, int data) {
  ram()[offset] = static_cast<uint8_t>(data);
  *opcode_copy_of(ram() + offset) = static_cast<uint8_t>(data);
}
void ramrom_write16(uint32_t offset, uint32_t data, uint32_t mask) {
  uint8_t* p = ram() + uint64_t{offset} * 2;
  // Each copy is merged with its own old contents. Copying the merged RAM value across instead
  // would overwrite the masked lanes of the opcode copy, which may hold different bytes.
  store_host_masked(p, 2, data, mask);
  store_host_masked(opcode_copy_of(p), 2, data, mask);
}
void ramrom_write32(uint32_t offset, uint32_t data, uint32_t mask) {
  uint8_t* p = ram() + uint64_t{offset} * 4;
  store_host_masked(p, 4, data, mask);
  store_host_masked(opcode_copy_of(p), 4, data, mask);
}

// The handler signature carries no bank number, so each bank gets its own function with N fixed.
// The base is looked up on every call, so changing bank_base[N] takes effect without touching the
// handler tables.
template <int N>
int bank_read8(uint32_t offset) {
  return active_mem.bank_base[N][offset];
}
template <int N>
void bank_write8(uint32_t offset, int data) {
  active_mem.bank_base[N][offset] = static_cast<uint8_t>(data);
}

// The index sequence starts at 0 and bank numbers at 1, so I + 1 makes the first element bank 1.
template <size_t... I>
constexpr auto bank_reads(std::index_sequence<I...>) { return std::array<MemRead8, sizeof...(I)>{bank_read8<I + 1>...}; }
template <size_t... I>
constexpr auto bank_writes(std::index_sequence<I...>) {
  return std::array<MemWrite8, sizeof...(I)>{bank_write8<I + 1>...};
}
constexpr auto bank_read_fns = bank_reads(std::make_index_sequence<MAX_BANKS>());     // bank n at n - 1
constexpr auto bank_write_fns = bank_writes(std::make_index_sequence<MAX_BANKS>());

// Erases the signature so that one table type can hold every handler. The pointer must be cast
// back to its real type before a call; the table it sits in tells which width and direction that
// is.
template <typename Fn>
HandlerFn generic(Fn fn) { return reinterpret_cast<HandlerFn>(fn); }

// The rows every table shape shares: NOP and unmapped.
void fill_wide(HandlerEntry* read, HandlerEntry* write, MemReadWide nop_r, MemWriteWide nop_w, MemReadWide unmapped_r,
               MemWriteWide unmapped_w, MemWriteWide rom_w, MemWriteWide ramrom_w) {
  // Only these six rows get a wide function. The bank and RAM rows, and the read rows of ROM and
  // RAMROM, keep the null left by the memset in fixed_handler_tables_fill.
  read[HANDLER_NOP].function = generic(nop_r);
  read[HANDLER_UNMAPPED].function = generic(unmapped_r);
  write[HANDLER_ROM].function = generic(rom_w);
  write[HANDLER_RAMROM].function = generic(ramrom_w);
  write[HANDLER_NOP].function = generic(nop_w);
  write[HANDLER_UNMAPPED].function = generic(unmapped_w);
}

[[noreturn]] void installer_misuse(const char* name, int bits) {
  std::printf("fatal: %s called on %d-bit cpu\n", name, bits);
  std::exit(1);
}

// Common body of the twelve installers. It checks the CPU's bus width, changes the range in the
// map, rebuilds what depends on it, and for memory returns the host pointer of start. A wrong
// width or a failed install ends the process, so callers have no error to handle.
template <bool Memory, bool Write, int Width>
uint8_t* install(const char* name, int cpu, uint32_t start, uint32_t end, uintptr_t handler) {
  bool valid = cpu >= 0 && cpu < MAX_CPU;
  MemSpace* space =
      valid ? (Memory ? &mem_tables.memory_contexts[cpu].memory : &mem_tables.memory_contexts[cpu].port) : nullptr;
  // A bad cpu number gives a null space and so 0 bits, which matches no Width; the process then
  // ends before space is dereferenced below.
  int bits = space ? space->data_bits : 0;
  if (bits != Width)
    installer_misuse(name, bits);
  int ok = Memory ? memory_range_install(*space, Write, start, end, handler)
                  : port_range_install(*space, Write, start, end, handler);
  if (!ok)
    std::exit(1);  // the limit's text is out; the tables cannot hold the range
  // Port routes are built from the port map, so they are rebuilt once the range is in; a memory
  // install leaves them alone.
  if (!Memory)
    port_routes_build(cpu);
  // Must come after the table change, so that the active state is refreshed from the new contents.
  memory_refresh_active(cpu);
  return Memory ? address_to_pointer(cpu, start) : nullptr;
}

bool bank_number(int n) { return n >= static_cast<int>(HANDLER_BANK1) && n <= static_cast<int>(HANDLER_BANK24); }

}  // namespace

// Order matters: the tables are cleared, the by-code tables filled, their rows copied into the
// 8-bit tables, and then the port exceptions and wide rows written. A repeat call also discards
// redirections made by bank_source_select and bank_target_select. The result is 1 in every case.
int fixed_handler_tables_fill() {
  HandlerEntry* tables[] = {
      mem_tables.mem_read8_handlers,   mem_tables.mem_read16_handlers,   mem_tables.mem_read32_handlers,
      mem_tables.mem_write8_handlers,  mem_tables.mem_write16_handlers,  mem_tables.mem_write32_handlers,
      mem_tables.port_read8_handlers,  mem_tables.port_read16_handlers,  mem_tables.port_read32_handlers,
      mem_tables.port_write8_handlers, mem_tables.port_write16_handlers, mem_tables.port_write32_handlers};
  for (HandlerEntry* t : tables)
    std::memset(t, 0, sizeof(HandlerEntry) * HANDLER_ROWS);
  std::memset(mem_tables.static_read8_by_code, 0, sizeof mem_tables.static_read8_by_code);
  std::memset(mem_tables.static_write8_by_code, 0, sizeof mem_tables.static_write8_by_code);

  for (unsigned n = HANDLER_BANK1; n <= HANDLER_BANK24; ++n) {
    // Row n takes element n - 1: bank 1 comes from element 0 and bank 24 from element 23.
    mem_tables.static_read8_by_code[n] = generic(bank_read_fns[n - 1]);
    mem_tables.static_write8_by_code[n] = generic(bank_write_fns[n - 1]);
  }
  mem_tables.static_read8_by_code[HANDLER_RAM] = generic(ram_read8);
  mem_tables.static_read8_by_code[HANDLER_NOP] = generic(nop_read8);
  mem_tables.static_read8_by_code[HANDLER_UNMAPPED] = generic(unmapped_mem_read8);
  mem_tables.static_write8_by_code[HANDLER_RAM] = generic(ram_write8);
  mem_tables.static_write8_by_code[HANDLER_ROM] = generic(rom_write8);
  mem_tables.static_write8_by_code[HANDLER_RAMROM] = generic(ramrom_write8);
  mem_tables.static_write8_by_code[HANDLER_NOP] = generic(nop_write8);
  mem_tables.static_write8_by_code[HANDLER_UNMAPPED] = generic(unmapped_mem_write8);

  // Memory and port tables start with the same functions for codes 0 to 31. Codes with no static
  // function, such as 0, are copied as null.
  for (int code = 0; code < 32; ++code) {
    mem_tables.mem_read8_handlers[code].function = mem_tables.port_read8_handlers[code].function =
        mem_tables.static_read8_by_code[code];
    mem_tables.mem_write8_handlers[code].function = mem_tables.port_write8_handlers[code].function =
        mem_tables.static_write8_by_code[code];
  }
  // Has to follow the loop above, which put the memory versions here; those could read or write
  // RAM on a port access.
  mem_tables.port_read8_handlers[HANDLER_UNMAPPED].function = generic(unmapped_port_read8);
  mem_tables.port_write8_handlers[HANDLER_UNMAPPED].function = generic(unmapped_port_write8);

  fill_wide(mem_tables.mem_read16_handlers, mem_tables.mem_write16_handlers, nop_read16, nop_write16,
            unmapped_mem_read16, unmapped_mem_write16, rom_write16, ramrom_write16);
  fill_wide(mem_tables.mem_read32_handlers, mem_tables.mem_write32_handlers, nop_read32, nop_write32,
            unmapped_mem_read32, unmapped_mem_write32, rom_write32, ramrom_write32);
  fill_wide(mem_tables.port_read16_handlers, mem_tables.port_write16_handlers, nop_read16, nop_write16,
            unmapped_port_read16, unmapped_port_write16, rom_write16, ramrom_write16);
  fill_wide(mem_tables.port_read32_handlers, mem_tables.port_write32_handlers, nop_read32, nop_write32,
            unmapped_port_read32, unmapped_port_write32, rom_write32, ramrom_write32);
  return 1;
}

// Requires a CPU with an 8-bit data bus; the 16- and 32-bit variants below likewise accept only
// their own width. The name is passed along for the fatal message.
uint8_t* install_mem_read_handler(int cpu, uint32_t s, uint32_t e, uintptr_t h) {
  return install<true, false, 8>("install_mem_read_handler", cpu, s, e, h);
}
uint8_t* install_mem_read16_handler(int cpu, uint32_t s, uint32_t e, uintptr_t h) {
  return install<true, false, 16>("install_mem_read16_handler", cpu, s, e, h);
}
uint8_t* install_mem_read32_handler(int cpu, uint32_t s, uint32_t e, uintptr_t h) {
  return install<true, false, 32>("install_mem_read32_handler", cpu, s, e, h);
}
uint8_t* install_mem_write_handler(int cpu, uint32_t s, uint32_t e, uintptr_t h) {
  return install<true, true, 8>("install_mem_write_handler", cpu, s, e, h);
}
uint8_t* install_mem_write16_handler(int cpu, uint32_t s, uint32_t e, uintptr_t h) {
  return install<true, true, 16>("install_mem_write16_handler", cpu, s, e, h);
}
uint8_t* install_mem_write32_handler(int cpu, uint32_t s, uint32_t e, uintptr_t h) {
  return install<true, true, 32>("install_mem_write32_handler", cpu, s, e, h);
}
// The port installers return nothing, since a port has no host memory to point to.
void install_port_read_handler(int cpu, uint32_t s, uint32_t e, uintptr_t h) {
  install<false, false, 8>("install_port_read_handler", cpu, s, e, h);
}
void install_port_read16_handler(int cpu, uint32_t s, uint32_t e, uintptr_t h) {
  install<false, false, 16>("install_port_read16_handler", cpu, s, e, h);
}
void install_port_read32_handler(int cpu, uint32_t s, uint32_t e, uintptr_t h) {
  install<false, false, 32>("install_port_read32_handler", cpu, s, e, h);
}
void install_port_write_handler(int cpu, uint32_t s, uint32_t e, uintptr_t h) {
  install<false, true, 8>("install_port_write_handler", cpu, s, e, h);
}
void install_port_write16_handler(int cpu, uint32_t s, uint32_t e, uintptr_t h) {
  install<false, true, 16>("install_port_write16_handler", cpu, s, e, h);
}
void install_port_write32_handler(int cpu, uint32_t s, uint32_t e, uintptr_t h) {
  install<false, true, 32>("install_port_write32_handler", cpu, s, e, h);
}

// Redirects 8-bit memory reads of bank n to RAM, another bank, a static code or a driver function,
// by rewriting row n alone. Port tables and wider tables are not changed. Passing n itself with
// offset 0 points the row back at its own bank function and start. An n outside the bank codes is
// ignored.
void bank_source_select(int n, uint32_t offset, uintptr_t source) {
  if (!bank_number(n))
    return;
  HandlerEntry& row = mem_tables.mem_read8_handlers[n];
  // These codes all read through ram_read8, as the by-code read table has no function for ROM or
  // RAMROM. The second field wraps on purpose: offset 0x100 stores 0xFFFFFF00, and subtracting
  // that from an address adds 0x100.
  if (source >= HANDLER_RAM && source <= HANDLER_RAMROM)
    row = HandlerEntry{generic(ram_read8), 0u - offset};
  else if (bank_number(static_cast<int>(source)))
    row = HandlerEntry{generic(bank_read_fns[source - 1]), mem_tables.auto_banks[source].read_start - offset};
  else
    row = HandlerEntry{
        source >= FIRST_DYNAMIC ? reinterpret_cast<HandlerFn>(source) : mem_tables.static_read8_by_code[source],
        mem_tables.auto_banks[n].read_start - offset};
}

// Write counterpart of bank_source_select, using write_start and the 8-bit write table. Reads of
// the same bank are unaffected, so the two directions can point to different places.
void bank_target_select(int n, uint32_t offset, uintptr_t target) {
  if (!bank_number(n))
    return;
  HandlerEntry& row = mem_tables.mem_write8_handlers[n];
  // Here the by-code table is used instead of one fixed function, because RAM, ROM and RAMROM
  // differ on writes: store, log only, or store twice.
  if (target >= HANDLER_RAM && target <= HANDLER_RAMROM)
    row = HandlerEntry{mem_tables.static_write8_by_code[target], 0u - offset};
  else if (bank_number(static_cast<int>(target)))
    row = HandlerEntry{generic(bank_write_fns[target - 1]), mem_tables.auto_banks[target].write_start - offset};
  else
    row = HandlerEntry{
        target >= FIRST_DYNAMIC ? reinterpret_cast<HandlerFn>(target) : mem_tables.static_write8_by_code[target],
        mem_tables.auto_banks[n].write_start - offset};
}

// Returns the earlier hook so that a caller can restore it later. A null result can mean either
// that no hook was set or that cpu is out of range, in which case nothing changes.
OpbaseHook fetch_base_hook_set(int cpu, OpbaseHook hook) {
  if (cpu < 0 || cpu >= MAX_CPU)
    return nullptr;
  OpbaseHook previous = mem_tables.memory_contexts[cpu].opbase_handler;
  mem_tables.memory_contexts[cpu].opbase_handler = hook;
  // active_mem holds its own copy of the hook, so for the CPU now running both must change;
  // otherwise it would go on using the old one.
  if (cpu == slice_cpu_index())
    active_mem.opbase_handler = hook;
  return previous;
}

// Changes the stored context only; active_mem.opcode_base, which opcode_copy_of relies on, is not
// written here. A cpu out of range is ignored.
void memory_opcode_base_set(int cpu, uint8_t* base) {
  if (cpu >= 0 && cpu < MAX_CPU)
    mem_tables.memory_contexts[cpu].opcode_base = base;
}

// Both values are stored as given, and only cpu is checked against its range.
void memory_cpu_pair_set(int cpu, int a, int b) {
  if (cpu >= 0 && cpu < MAX_CPU) {
    mem_tables.memory_cpu_pairs[cpu][0] = a;
    mem_tables.memory_cpu_pairs[cpu][1] = b;
  }
}
