// Memory and port maps. Every configured CPU has a memory space and a port
// space; memory_init turns the four compiled-in maps of its CpuSetup into
// two-level lookup tables that give a one-byte handler code for every address.
// A code selects direct access to the CPU's RAM (its region 0x81 + index) or a
// bank, or a row of one of twelve shared handler tables (memory or port, read
// or write, 8-, 16- or 32-bit bus) holding a function and the start of the
// range it serves. Handlers get the address minus that start (in bus words on
// 16- and 32-bit buses); wide handlers also get a lane mask with a 1 in every
// bit the access does not touch.
//
// The accessors serve only the active CPU: memory_switch_cpu makes a CPU's
// tables, masks and bases the active ones. CPU cores fetch opcodes and
// operands at opcode_base / argument_base + (address & mem_addr_mask) with no
// lookup, and call their row's set_opcode_base (mem_fetch_base_a16 for the
// Z80) when the PC lands in a block whose level-1 code differs from
// opbase_code.
//
// Set-up failures print on standard output and make memory_init answer 0.
// Wrong use of a run-time installer prints a "fatal: ..." text and ends the
// program with status 1. Diagnostics of the static handlers (unmapped
// accesses, ROM writes) go to the error log.
//
// State save: module "memory", instance = CPU index, one u8/u16/u32 item per
// run of RAM named "%08x-%08x"; module "bank", instance = bank, item "ram".
#pragma once

#include <cstdint>

#include "src/machine/profiler.h"

// Handler functions. Data are zero-extended; wide write data arrive already
// shifted into their lane.
using MemRead8 = int (*)(uint32_t offset);
using MemWrite8 = void (*)(uint32_t offset, int data);
using MemReadWide = uint32_t (*)(uint32_t offset, uint32_t mem_mask);  // 16- and 32-bit buses
using MemWriteWide = void (*)(uint32_t offset, uint32_t data, uint32_t mem_mask);

// Handler codes of map rows (a row's handler is one of these or a function).
constexpr unsigned HANDLER_BANK1 = 1, HANDLER_BANK2 = 2, HANDLER_BANK3 = 3, HANDLER_BANK4 = 4,
                   HANDLER_BANK5 = 5, HANDLER_BANK6 = 6, HANDLER_BANK7 = 7, HANDLER_BANK8 = 8,
                   HANDLER_BANK9 = 9, HANDLER_BANK10 = 10, HANDLER_BANK11 = 11, HANDLER_BANK12 = 12,
                   HANDLER_BANK13 = 13, HANDLER_BANK14 = 14, HANDLER_BANK15 = 15, HANDLER_BANK16 = 16,
                   HANDLER_BANK17 = 17, HANDLER_BANK18 = 18, HANDLER_BANK19 = 19, HANDLER_BANK20 = 20,
                   HANDLER_BANK21 = 21, HANDLER_BANK22 = 22, HANDLER_BANK23 = 23, HANDLER_BANK24 = 24;
constexpr unsigned HANDLER_RAM = 25;
constexpr unsigned HANDLER_ROM = 26;     // reads as RAM; writes logged and dropped
constexpr unsigned HANDLER_RAMROM = 27;  // reads as RAM; writes go to RAM and the opcode copy
constexpr unsigned HANDLER_NOP = 28;     // reads 0, writes ignored
constexpr unsigned HANDLER_UNMAPPED = 31;

// Map rows. A row whose handler is a function holds it through map_fn.
struct ReadMapRow {  // memory read, port read and port write maps
  uint32_t start;
  uint32_t end;  // inclusive
  uintptr_t handler;
};
struct WriteMapRow {  // memory write maps
  uint32_t start;
  uint32_t end;
  uintptr_t handler;
  uint8_t** base_out;  // null, or receives the host address of start
  int* size_out;       // null, or receives end - start + 1
};

// Marker rows: start 0xFFFFFFFF and flags in the end word. A map opens with
// MEMPORT_READ_START or MEMPORT_WRITE_START and ends with MEMPORT_END; a
// marker with MEMPORT_ADDRESS_WIDTH narrows its space's mask to the low N
// bits (N in the flags' low byte). Rows apply last first: an earlier row wins.
constexpr uint32_t MEMPORT_MARKER = 0xFFFFFFFF;
constexpr uint32_t MEMPORT_TYPE_MEM = 0x10000000;
constexpr uint32_t MEMPORT_TYPE_IO = 0x20000000;
constexpr uint32_t MEMPORT_DIRECTION_READ = 0x40000000;
constexpr uint32_t MEMPORT_DIRECTION_WRITE = 0x80000000;
constexpr uint32_t MEMPORT_WIDTH_8 = 1;
constexpr uint32_t MEMPORT_WIDTH_16 = 2;
constexpr uint32_t MEMPORT_WIDTH_32 = 3;
constexpr uint32_t MEMPORT_ADDRESS_WIDTH = 0x08000000;

// kind: MEMPORT_TYPE_* | MEMPORT_WIDTH_*, so an 8-bit memory read map opens
// with 0x50000001. Port write maps take ReadMapRow as Row.
constexpr ReadMapRow MEMPORT_READ_START(uint32_t kind) { return {MEMPORT_MARKER, MEMPORT_DIRECTION_READ | kind, 0}; }
template <typename Row = WriteMapRow>
constexpr Row MEMPORT_WRITE_START(uint32_t kind) {
  Row row{};
  row.start = MEMPORT_MARKER;
  row.end = MEMPORT_DIRECTION_WRITE | kind;
  return row;
}
template <typename Row = ReadMapRow>
constexpr Row MEMPORT_END() {
  Row row{};
  row.start = MEMPORT_MARKER;
  return row;
}

// A handler function as a map row or installer argument.
inline uintptr_t map_fn(MemRead8 f) { return reinterpret_cast<uintptr_t>(f); }
inline uintptr_t map_fn(MemWrite8 f) { return reinterpret_cast<uintptr_t>(f); }
inline uintptr_t map_fn(MemReadWide f) { return reinterpret_cast<uintptr_t>(f); }
inline uintptr_t map_fn(MemWriteWide f) { return reinterpret_cast<uintptr_t>(f); }

// The address mask of a bus of that many address lines: 0 for none, all ones from 32.
constexpr uint32_t low_bits_mask(int bits) {
  if (bits <= 0)
    return 0;
  return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
}
static_assert(low_bits_mask(16) == 0xFFFF && low_bits_mask(32) == 0xFFFFFFFFu && low_bits_mask(0) == 0);

// Set-up and release, once per machine start and shutdown.
int memory_init();  // 1 ok, 0 failure (reported on standard output)
void memory_release();

// The ports of a space of at most 256, each resolved once: the function its
// code leads to and the offset that function gets (the port less the start
// of its range). Port RAM routes through the full accessor itself, which
// takes the port as it stands. Rows side by side, so that a core reaches a
// port's function and offset by one scaled index from one base.
struct PortRoutes {
  MemRead8 read[256];
  MemWrite8 write[256];
  uint32_t read_offset[256];
  uint32_t write_offset[256];
};

// The active memory state (the active CPU's context), one record so that the
// cores still reach each field at a fixed address.
struct ActiveMemory {
  uint8_t* opcode_base = nullptr;  // opcodes at opcode_base + (PC & mem_addr_mask)
  uint8_t* argument_base = nullptr;  // operands likewise
  uint8_t opbase_code = 0;  // code of the block the opcode base was last set in
  uint8_t* bank_base[26] = {};  // 1-24 the bank bases, 25 the active CPU's RAM
  uint32_t (*opbase_handler)(uint32_t address) = nullptr;  // answers 0xFFFFFFFF: it set the bases itself
  uint8_t* mem_read_lookup = nullptr;
  uint8_t* mem_write_lookup = nullptr;
  uint8_t* port_read_lookup = nullptr;
  uint8_t* port_write_lookup = nullptr;
  // The first table levels as the inline accessors see them: the lookups
  // themselves, or while the profiler is on a level of no RAM, so that every
  // access takes the full path and its marks without a test of its own.
  const uint8_t* mem_read_fast = nullptr;
  const uint8_t* mem_write_fast = nullptr;
  // 256 rows; null when the port space is wider, and while the profiler is on
  const PortRoutes* port_routes = nullptr;
  uint32_t mem_addr_mask = 0;
  uint32_t port_addr_mask = 0;
  int memory_current_cpu = 0;  // the CPU whose context is active
  uint32_t active_ram_length = 0;  // the active CPU's region length
  bool context_active = false;  // a memory_switch_cpu since the last set-up or release
};
extern ActiveMemory active_mem;
void active_memory_reset();  // as at program start: no context, CPU 0

// Also where the inline accessors follow the profiler's switch: every slice
// switches its CPU in first.
void memory_switch_cpu(int cpu);
// Host address of a CPU address: inside an external block of the CPU's region
// the block's memory, else ram_base + address (null when the CPU has no region).
uint8_t* address_to_pointer(int cpu, uint32_t address);

// The accessors' marks: inline, a test of the profiler's flag, so that an
// off profiler costs an access no call.
inline void memory_mark(int category) { profiler_category_switch(category); }

// Memory accessors of 16 address bits and an 8-bit bus (the Z80's). The
// full path: marks, both table levels, RAM or the code's handler.
int mem_load_u8_a16_full(uint32_t address);
void mem_store_u8_a16_full(uint32_t address, int data);

// The accessors the cores call, forced inline (out of line, the call costs
// more than the access): RAM whose code stands in the first table level is
// served here while the profiler is off (its marks would do nothing; the
// fast levels hold no RAM while it is on), every other access takes the full
// path, which answers such RAM the same way.
[[gnu::always_inline]] inline int mem_load_u8_a16(uint32_t address) {
  uint32_t a = address & active_mem.mem_addr_mask;
  if (active_mem.mem_read_fast[a >> 4] == HANDLER_RAM) [[likely]]
    return active_mem.bank_base[HANDLER_RAM][a];
  return mem_load_u8_a16_full(address);
}
[[gnu::always_inline]] inline void mem_store_u8_a16(uint32_t address, int data) {
  uint32_t a = address & active_mem.mem_addr_mask;
  if (active_mem.mem_write_fast[a >> 4] == HANDLER_RAM) [[likely]]
    active_mem.bank_base[HANDLER_RAM][a] = static_cast<uint8_t>(data);
  else
    mem_store_u8_a16_full(address, data);
}
void mem_fetch_base_a16(uint32_t address);

// The other memory variants: address bits, bus width, byte order. Byte loads
// and stores keep the CPU row's shape; wider values are unsigned 32-bit.
#define PLEN_MEM_BUS8(suffix)                         \
  int mem_load_u8_##suffix(uint32_t address);         \
  void mem_store_u8_##suffix(uint32_t address, int data); \
  void mem_fetch_base_##suffix(uint32_t address);
#define PLEN_MEM_BUS16(suffix)                                  \
  PLEN_MEM_BUS8(suffix)                                         \
  uint32_t mem_load_u16_##suffix(uint32_t address);             \
  void mem_store_u16_##suffix(uint32_t address, uint32_t data);
#define PLEN_MEM_BUS32(suffix)                                  \
  PLEN_MEM_BUS16(suffix)                                        \
  uint32_t mem_load_u32_##suffix(uint32_t address);             \
  void mem_store_u32_##suffix(uint32_t address, uint32_t data);
PLEN_MEM_BUS8(a20)
PLEN_MEM_BUS8(a21)
PLEN_MEM_BUS8(a24)
PLEN_MEM_BUS16(a16_be16)
PLEN_MEM_BUS16(a24_be16)
PLEN_MEM_BUS16(a32_be16)
PLEN_MEM_BUS16(a16_le16)
PLEN_MEM_BUS16(a17_le16)
PLEN_MEM_BUS16(a29_le16)
PLEN_MEM_BUS16(a32_le16)
PLEN_MEM_BUS32(a18_be32)
PLEN_MEM_BUS32(a24_be32)
PLEN_MEM_BUS32(a29_be32)
PLEN_MEM_BUS32(a32_be32)
PLEN_MEM_BUS32(a26_le32)
PLEN_MEM_BUS32(a29_le32)
PLEN_MEM_BUS32(a32_le32)
#undef PLEN_MEM_BUS8
#undef PLEN_MEM_BUS16
#undef PLEN_MEM_BUS32

// Port accessors (port spaces have 16 address bits; a24_le32 has the table
// geometry of 24). The 8-bit ones: the full path, marks and both table
// levels, and the accessors the cores call, which take a port of a space of
// 256 straight from its route while the profiler is off (the routes are
// withdrawn while it is on); the handler and its offset are the same either
// way.
int port_load_u8_a16_full(uint32_t port);
void port_store_u8_a16_full(uint32_t port, int data);
[[gnu::always_inline]] inline int port_load_u8_a16(uint32_t port) {
  const PortRoutes* routes = active_mem.port_routes;
  if (routes) [[likely]] {
    uint32_t p = (port & 0xFF) & active_mem.port_addr_mask;  // a routed space has 8 address bits at most
    return routes->read[p](routes->read_offset[p]) & 0xFF;
  }
  return port_load_u8_a16_full(port);
}
[[gnu::always_inline]] inline void port_store_u8_a16(uint32_t port, int data) {
  const PortRoutes* routes = active_mem.port_routes;
  if (routes) [[likely]] {
    uint32_t p = (port & 0xFF) & active_mem.port_addr_mask;
    routes->write[p](routes->write_offset[p], data & 0xFF);
  } else {
    port_store_u8_a16_full(port, data);
  }
}
// The same for a port given as its high and low bytes (the address an
// instruction puts on the bus from two registers): a routed port is found
// from the low byte alone, and the whole port is formed only for the full path.
[[gnu::always_inline]] inline int port_load_u8_a16(uint32_t high, uint32_t low) {
  const PortRoutes* routes = active_mem.port_routes;
  if (routes) [[likely]] {
    uint32_t p = low & active_mem.port_addr_mask;
    return routes->read[p](routes->read_offset[p]) & 0xFF;
  }
  return port_load_u8_a16_full(high << 8 | low);
}
[[gnu::always_inline]] inline void port_store_u8_a16(uint32_t high, uint32_t low, int data) {
  const PortRoutes* routes = active_mem.port_routes;
  if (routes) [[likely]] {
    uint32_t p = low & active_mem.port_addr_mask;
    routes->write[p](routes->write_offset[p], data & 0xFF);
  } else {
    port_store_u8_a16_full(high << 8 | low, data);
  }
}
uint32_t port_load_u16_a16_be16(uint32_t port);  // no byte load on this bus
void port_store_u8_a16_be16(uint32_t port, int data);
void port_store_u16_a16_be16(uint32_t port, uint32_t data);
int port_load_u8_a16_le16(uint32_t port);
void port_store_u8_a16_le16(uint32_t port, int data);
uint32_t port_load_u16_a16_le16(uint32_t port);
void port_store_u16_a16_le16(uint32_t port, uint32_t data);
#define PLEN_PORT_BUS32(suffix)                                  \
  int port_load_u8_##suffix(uint32_t port);                      \
  void port_store_u8_##suffix(uint32_t port, int data);          \
  uint32_t port_load_u16_##suffix(uint32_t port);                \
  void port_store_u16_##suffix(uint32_t port, uint32_t data);    \
  uint32_t port_load_u32_##suffix(uint32_t port);                \
  void port_store_u32_##suffix(uint32_t port, uint32_t data);
PLEN_PORT_BUS32(a16_be32)
PLEN_PORT_BUS32(a16_le32)
PLEN_PORT_BUS32(a24_le32)
#undef PLEN_PORT_BUS32

// Run-time installation over [start, end] (after memory_init): handler is a
// code 1-28 or a function of the space's width. The memory installers answer
// the host address of start. The wrong width ends the program.
uint8_t* install_mem_read_handler(int cpu, uint32_t start, uint32_t end, uintptr_t handler);
uint8_t* install_mem_read16_handler(int cpu, uint32_t start, uint32_t end, uintptr_t handler);
uint8_t* install_mem_read32_handler(int cpu, uint32_t start, uint32_t end, uintptr_t handler);
uint8_t* install_mem_write_handler(int cpu, uint32_t start, uint32_t end, uintptr_t handler);
uint8_t* install_mem_write16_handler(int cpu, uint32_t start, uint32_t end, uintptr_t handler);
uint8_t* install_mem_write32_handler(int cpu, uint32_t start, uint32_t end, uintptr_t handler);
void install_port_read_handler(int cpu, uint32_t start, uint32_t end, uintptr_t handler);
void install_port_read16_handler(int cpu, uint32_t start, uint32_t end, uintptr_t handler);
void install_port_read32_handler(int cpu, uint32_t start, uint32_t end, uintptr_t handler);
void install_port_write_handler(int cpu, uint32_t start, uint32_t end, uintptr_t handler);
void install_port_write16_handler(int cpu, uint32_t start, uint32_t end, uintptr_t handler);
void install_port_write32_handler(int cpu, uint32_t start, uint32_t end, uintptr_t handler);

// What every 8-bit CPU reads (writes) through bank n (1-24): RAM, another
// bank, or a code or function, offset added to the address.
void bank_source_select(int n, uint32_t offset, uintptr_t source);
void bank_target_select(int n, uint32_t offset, uintptr_t target);

// Opcode-base control.
using OpbaseHook = uint32_t (*)(uint32_t address);
OpbaseHook fetch_base_hook_set(int cpu, OpbaseHook hook);  // -> the previous hook
void memory_opcode_base_set(int cpu, uint8_t* base);      // from the CPU's next switch on
void memory_cpu_pair_set(int cpu, int a, int b);          // kept, never read
