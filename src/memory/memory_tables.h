// The memory module's own records and steps, shared by its files (memory.cpp
// builds the tables, memory_access.cpp reads them, memory_handlers.cpp holds
// the static handlers and run-time installers, memory_state.cpp registers
// RAM) and read by its tests. Nothing outside the module includes this.
#pragma once

#include <cstdint>
#include <vector>

#include "src/machine/machine.h"
#include "src/memory/memory.h"

using HandlerFn = void (*)();  // cast back to the table's own shape before a call

// One row of a handler table: the function and the start of its range.
struct HandlerEntry {
  HandlerFn function;
  uint32_t start;
};

constexpr int HANDLER_ROWS = 192;
constexpr unsigned FIRST_DYNAMIC = 32;   // codes 32-191 are filled as functions are installed
constexpr unsigned SUBTABLE_BASE = 192;  // codes 192-255 refer to subtables
constexpr int MAX_SUBTABLES = 64;
constexpr int SUBTABLE_STEP = 8;         // subtable storage grows by this many
constexpr int MAX_BANKS = 24;
constexpr int MAX_EXTERNAL_BLOCKS = 63;

struct HandlerLookupTable {
  uint8_t* entries;  // the level-1 table, then the subtables
  uint8_t subtables_used;
  uint8_t subtables_allocated;
  HandlerEntry* handlers;  // the shared table the codes index
};

struct MemSpace {
  int cpu;
  int addr_bits;
  int data_bits;       // 8, 16 or 32
  int effective_bits;  // bus-word address bits
  uint32_t addr_mask;
  HandlerLookupTable read;
  HandlerLookupTable write;
  int level1_bits;
  int level2_bits;
  int bus_shift;  // 0, 1, 2 for 8-, 16-, 32-bit buses
};

struct CpuMemoryContext {
  uint8_t* opcode_base;
  uint8_t* ram_base;     // the CPU's region
  uint32_t ram_length;   // its length, 0 without a region
  OpbaseHook opbase_handler;
  MemSpace memory;
  MemSpace port;
  PortRoutes port_routes;  // valid when the port space has at most 256 ports
  bool port_routes_valid;
};

struct AutoBank {
  uint8_t used;
  uint8_t cpu;  // 0xFF: named by a map
  uint32_t start;
  uint32_t read_start;
  uint32_t write_start;
};

// Memory behind map ranges that lie beyond a CPU's region.
struct ExternalBlock {
  uint32_t start;
  uint32_t end;  // inclusive
  uint8_t region;
  uint8_t* data;  // null ends the list
};

// The module's tables, built by memory_init and read by the accessors.
struct MemoryTables {
  CpuMemoryContext memory_contexts[MAX_CPU];
  int memory_cpu_pairs[MAX_CPU][2];
  AutoBank auto_banks[MAX_BANKS + 1];  // 1-24
  ExternalBlock external_blocks[MAX_EXTERNAL_BLOCKS + 1];
  HandlerEntry mem_read8_handlers[HANDLER_ROWS], mem_read16_handlers[HANDLER_ROWS], mem_read32_handlers[HANDLER_ROWS];
  HandlerEntry mem_write8_handlers[HANDLER_ROWS], mem_write16_handlers[HANDLER_ROWS],
      mem_write32_handlers[HANDLER_ROWS];
  HandlerEntry port_read8_handlers[HANDLER_ROWS], port_read16_handlers[HANDLER_ROWS],
      port_read32_handlers[HANDLER_ROWS];
  HandlerEntry port_write8_handlers[HANDLER_ROWS], port_write16_handlers[HANDLER_ROWS],
      port_write32_handlers[HANDLER_ROWS];
  HandlerFn static_read8_by_code[32];
  HandlerFn static_write8_by_code[32];
};
extern MemoryTables mem_tables;
void memory_tables_reset();  // all empty, as at program start

void memory_active_clear();          // no context active (set-up and release)
void memory_refresh_active(int cpu);  // the active lookups again, after cpu's tables moved
// CPU cpu's port routes from its port tables, after they were built or changed.
void port_routes_build(int cpu);

// Address bits of each memory read-byte accessor.
struct ReadmemBits {
  int bits;
  int (*read_byte)(uint32_t address);
};
extern const ReadmemBits readmem_to_bits[18];

// The code of an address in one lookup table of a space (address unmasked).
unsigned lookup_code(const MemSpace& space, const HandlerLookupTable& table, uint32_t address);

// Set-up steps, in memory_init's order; each 1 ok, 0 failure after its report.
int fixed_handler_tables_fill();
int memory_spaces_init();
int memspace_build(int cpu, MemSpace& space, int addr_bits, int data_bits, bool memory);
int cpu_space_bits_lookup(int cpu);
int port_address_bits();
int memory_maps_check();
int port_maps_check();
int external_blocks_alloc();
int memory_maps_apply();
int port_maps_apply();
void memory_register_state();

// One range into a space's read (write = false) or write table: 1 ok, 0 after
// a printed report (no slot, no subtable, no bank, no memory for it).
int memory_range_install(MemSpace& space, bool write, uint32_t start, uint32_t end, uintptr_t handler);
int port_range_install(MemSpace& space, bool write, uint32_t start, uint32_t end, uintptr_t handler);
int lookup_table_fill(MemSpace& space, bool write, uint32_t start, uint32_t end, unsigned code);
int memory_report_error(const char* format, ...) __attribute__((format(printf, 1, 2)));  // -> 0

// State registration pieces.
struct StateRange {
  uint32_t start;
  uint32_t end;
  uint32_t kind;  // low byte read (0x01 RAM-like, 0x02 other), second byte write
};
void state_range_merge(std::vector<StateRange>& list, uint32_t a, uint32_t b, uint32_t kind);
void memory_register_range(int cpu, uint32_t start, uint32_t end);

// Map row helpers.
template <typename Row>
bool map_row_is_end(const Row& r) { return r.start == MEMPORT_MARKER && r.end == 0; }
template <typename Row>
bool map_row_is_marker(const Row& r) { return r.start == MEMPORT_MARKER && r.end != 0 && r.end != MEMPORT_MARKER; }
template <typename Row>
int map_row_count(const Row* map) {  // rows before the end row
  int n = 0;
  while (!map_row_is_end(map[n]))
    ++n;
  return n;
}
