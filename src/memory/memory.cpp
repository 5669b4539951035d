// Set-up of the memory and port spaces: the map checks, the external blocks
// behind ranges beyond a CPU's region, the lookup tables and the range
// installation that the run-time installers share.
#include "src/memory/memory.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "src/machine/cpu_table.h"
#include "src/machine/machine.h"
#include "src/memory/memory_tables.h"
#include "src/machine/regions.h"

// Turns each CPU's map rows into byte tables that give, for an address, the code of its handler.
// memory_init runs the steps in a fixed order, each relying on state the earlier ones left in
// mem_tables: contexts and empty tables, map checks, external blocks, then the rows themselves. An
// entry holds either a handler code or a reference to a subtable that splits its addresses
// further. Steps answer 1 for success and 0 after a printed report, and the first 0 ends the chain
// and releases everything. Handler tables and banks are shared between CPUs, while lookup tables
// belong to one space of one CPU.
MemoryTables mem_tables;

// Overwrites the pointers without freeing them, so memory_release has to run first if tables or
// blocks are still allocated.
void memory_tables_reset() { mem_tables = MemoryTables{}; }

namespace {

const CpuSetup& cpu_setup(int cpu) { return Machine->config->cpus[cpu]; }

const CpuIntfEntry* cpu_row(int cpu) { return cpu_intf_row_of_type(cpu_setup(cpu).type_word); }

// Answers 0 for a CPU type without an interface row; width_code turns that into 0 as well, which
// the map checks reject.
int cpu_data_width(int cpu) {
  const CpuIntfEntry* row = cpu_row(cpu);
  return row ? row->data_bus_width : 0;
}

// The code a marker carries in its two lowest bits; 0 means a width no map can have.
int width_code(int data_bits) {
  switch (data_bits) {
    case 8: return 1;
    case 16: return 2;
    case 32: return 3;
    default: return 0;
  }
}

// One free per table is enough, because subtables live in the same allocation as their level-1
// entries. Clearing the pointers afterwards lets this run again at the next start or after a
// failed one.
void free_storage() {
  for (CpuMemoryContext& ctx : mem_tables.memory_contexts) {
    std::free(ctx.memory.read.entries);
    std::free(ctx.memory.write.entries);
    std::free(ctx.port.read.entries);
    std::free(ctx.port.write.entries);
  }
  std::memset(mem_tables.memory_contexts, 0, sizeof mem_tables.memory_contexts);
  for (ExternalBlock& block : mem_tables.external_blocks) {
    std::free(block.data);
    block = ExternalBlock{};
  }
}

// Picks the table by space, direction and width; a width other than 16 or 32 gets the 8-bit one.
// CPUs of equal width share the table, so a dynamic slot taken for one CPU is also used up for the
// others.
HandlerEntry* handler_table(bool memory, bool write, int data_bits) {
  if (memory) {
    if (write)
      return data_bits == 16   ? mem_tables.mem_write16_handlers
             : data_bits == 32 ? mem_tables.mem_write32_handlers
                               : mem_tables.mem_write8_handlers;
    return data_bits == 16   ? mem_tables.mem_read16_handlers
           : data_bits == 32 ? mem_tables.mem_read32_handlers
                             : mem_tables.mem_read8_handlers;
  }
  if (write)
    return data_bits == 16   ? mem_tables.port_write16_handlers
           : data_bits == 32 ? mem_tables.port_write32_handlers
                             : mem_tables.port_write8_handlers;
  return data_bits == 16   ? mem_tables.port_read16_handlers
         : data_bits == 32 ? mem_tables.port_read32_handlers
                           : mem_tables.port_read8_handlers;
}

// The opening marker's space, direction and width; the texts name what the
// map holds instead of what it should.
struct MarkerTexts {
  uint32_t space, direction;
  const char* wrong_space;
  const char* wrong_direction;
  const char* wrong_width;
};
constexpr MarkerTexts mem_read_texts = {
    MEMPORT_TYPE_MEM, MEMPORT_DIRECTION_READ, "cpu #%d has port handlers in place of memory read handlers!\n",
    "cpu #%d has memory write handlers in place of memory read handlers!\n",
    "cpu #%d uses wrong data width memory handlers! (width = %d, memory = %08x)\n"};
constexpr MarkerTexts mem_write_texts = {
    MEMPORT_TYPE_MEM, MEMPORT_DIRECTION_WRITE, "cpu #%d has port handlers in place of memory write handlers!\n",
    "cpu #%d has memory read handlers in place of memory write handlers!\n",
    "cpu #%d uses wrong data width memory handlers! (width = %d, memory = %08x)\n"};
constexpr MarkerTexts port_read_texts = {
    MEMPORT_TYPE_IO, MEMPORT_DIRECTION_READ, "cpu #%d has memory handlers in place of I/O read handlers!\n",
    "cpu #%d has port write handlers in place of port read handlers!\n",
    "cpu #%d uses wrong data width port handlers! (width = %d, memory = %08x)\n"};
constexpr MarkerTexts port_write_texts = {
    MEMPORT_TYPE_IO, MEMPORT_DIRECTION_WRITE, "cpu #%d has memory handlers in place of I/O write handlers!\n",
    "cpu #%d has port read handlers in place of port write handlers!\n",
    "cpu #%d uses wrong data width port handlers! (width = %d, memory = %08x)\n"};

template <typename Row>
int opening_marker_check(int cpu, const Row* map, const MarkerTexts& t) {
  if (!map || !map_row_is_marker(map[0]))
    return 1;
  uint32_t flags = map[0].end;
  int width = cpu_data_width(cpu);
  if ((flags & 0x30000000) != t.space)
    return memory_report_error(t.wrong_space, cpu);
  if ((flags & 0xC0000000) != t.direction)
    return memory_report_error(t.wrong_direction, cpu);
  if (static_cast<int>(flags & 3) != width_code(width))
    return memory_report_error(t.wrong_width, cpu, width, flags);
  return 1;
}

// Banks a map names are never taken by automatic banks.
template <typename Row>
void mark_named_banks(const Row* map) {
  if (!map)
    return;
  for (const Row* r = map; !map_row_is_end(*r); ++r) {
    if (!map_row_is_marker(*r) && r->handler >= HANDLER_BANK1 && r->handler <= HANDLER_BANK24) {
      mem_tables.auto_banks[r->handler].used = 1;
      // 0xFF stands for no CPU, so the reuse test in auto_bank_take, which compares the owner,
      // cannot match a bank that a map names.
      mem_tables.auto_banks[r->handler].cpu = 0xFF;
    }
  }
}

template <typename Row>
void apply_address_width(const Row* map, MemSpace& space) {
  for (const Row* r = map; !map_row_is_end(*r); ++r) {
    if (!map_row_is_marker(*r) || !(r->end & MEMPORT_ADDRESS_WIDTH))
      continue;
    int n = static_cast<int>(r->end & 0xFF);
    // For n = 12 the mask is 0xFFFFFFFF >> 20 = 0xFFF. 0 and values from 32 up are handled apart,
    // because a shift by 32 or more, or by a negative count, is undefined.
    uint32_t mask = (n == 0 || n >= 32) ? 0xFFFFFFFFu : 0xFFFFFFFFu >> (32 - n);
    // Never wider than the space: the tables cover its address bits only.
    space.addr_mask = mask & low_bits_mask(space.addr_bits);
  }
}

// Tells whether a row needs host memory behind it if it lies beyond the region. Codes from 1 to
// HANDLER_RAMROM do; with more than 20 address bits so do rows with handler functions, but not
// HANDLER_NOP.
bool qualifies_for_block(const ReadMapRow& r, int addr_bits) {
  if (map_row_is_marker(r))
    return false;
  return (r.handler >= 1 && r.handler <= HANDLER_RAMROM) || (r.handler != HANDLER_NOP && addr_bits > 20);
}
bool qualifies_for_block(const WriteMapRow& r, int addr_bits) {
  if (map_row_is_marker(r))
    return false;
  // A row with base_out needs storage whatever its handler is, since memory_maps_apply stores a
  // host pointer to its start there.
  return (r.handler >= 1 && r.handler <= HANDLER_RAMROM) || (r.handler != HANDLER_NOP && addr_bits > 20) ||
         r.base_out != nullptr;
}

// Calls fn(start, end) for every qualifying row of both memory maps of cpu.
template <typename Fn>
void each_block_row(int cpu, int addr_bits, Fn fn) {
  const CpuSetup& setup = cpu_setup(cpu);
  if (setup.mem_read_map)
    for (const ReadMapRow* r = setup.mem_read_map; !map_row_is_end(*r); ++r)
      if (qualifies_for_block(*r, addr_bits))
        fn(r->start, r->end);
  if (setup.mem_write_map)
    for (const WriteMapRow* r = setup.mem_write_map; !map_row_is_end(*r); ++r)
      if (qualifies_for_block(*r, addr_bits))
        fn(r->start, r->end);
}

// Where the host memory of a RAM range lies: wholly inside the region and no
// external block, wholly inside one external block, or neither (then no one
// pointer can serve it and the accessors would leave the CPU's memory).
enum class RamHome { region, block, none };

// The first block of this CPU that overlaps the range decides. With a block at 20000-21FFF (hex),
// the range 21000-211FF answers block, while 21000-22FFF answers none because it runs past the
// end. Blocks are tested before the region because a block may begin below ram_length.
RamHome ram_range_home(int cpu, uint32_t start, uint32_t end) {
  if (start > end)
    return RamHome::region;  // installs nothing
  for (const ExternalBlock* b = mem_tables.external_blocks; b->data; ++b) {
    if (b->region != REGION_CPU0 + cpu || b->end < start || b->start > end)
      continue;
    return (b->start <= start && end <= b->end) ? RamHome::block : RamHome::none;
  }
  return end < mem_tables.memory_contexts[cpu].ram_length ? RamHome::region : RamHome::none;
}

// The first bank free or already this CPU's for this start; 0 when none.
unsigned auto_bank_take(int cpu, uint32_t start) {
  for (unsigned n = HANDLER_BANK1; n <= HANDLER_BANK24; ++n) {
    AutoBank& b = mem_tables.auto_banks[n];
    if (!b.used || (b.cpu == cpu && b.start == start)) {
      b.used = 1;
      b.cpu = static_cast<uint8_t>(cpu);
      b.start = start;
      return n;
    }
  }
  return 0;
}

// A function's code: its slot for this start, or the next empty slot; 0 when
// every dynamic slot holds another pair.
unsigned dynamic_slot(HandlerEntry* handlers, uintptr_t handler, uint32_t start) {
  HandlerFn fn = reinterpret_cast<HandlerFn>(handler);
  for (unsigned k = FIRST_DYNAMIC; k < HANDLER_ROWS; ++k) {
    HandlerEntry& e = handlers[k];
    if (!e.function) {
      e = HandlerEntry{fn, start};
      return k;
    }
    if (e.function == fn && e.start == start)
      return k;
  }
  return 0;
}

// The subtable that level-1 entry i refers to, made when it holds a plain
// code; -1 after a report when none can be had.
int subtable_for(MemSpace& space, HandlerLookupTable& t, uint32_t i) {
  unsigned g = t.entries[i];
  if (g >= SUBTABLE_BASE)
    return static_cast<int>(g - SUBTABLE_BASE);
  if (t.subtables_used >= MAX_SUBTABLES) {
    memory_report_error("error: ran out of memory subtables\n");
    return -1;
  }
  if (t.subtables_used == MAX_SUBTABLES - 1)
    memory_report_error("error: ran out of memory subtables\n");  // the 64th is still made
  size_t level1 = size_t{1} << space.level1_bits;
  size_t sub = size_t{1} << space.level2_bits;
  if (t.subtables_used == t.subtables_allocated) {
    int grown = t.subtables_allocated + SUBTABLE_STEP;
    // Level-1 entries come first, then the subtables, each of 2^level2_bits bytes. Growing may
    // move the block, so no pointer into t.entries may be kept across a call. If it fails, the old
    // block stays in t and is freed with the rest.
    auto* entries = static_cast<uint8_t*>(std::realloc(t.entries, level1 + grown * sub));
    if (!entries) {
      memory_report_error("error: ran out of memory allocating memory subtable\n");
      return -1;
    }
    t.entries = entries;
    t.subtables_allocated = static_cast<uint8_t>(grown);
  }
  int k = t.subtables_used++;
  // The new subtable starts with the code the whole entry had, so addresses outside the range
  // being installed keep their handler.
  std::memset(t.entries + level1 + k * sub, static_cast<int>(g), sub);
  t.entries[i] = static_cast<uint8_t>(SUBTABLE_BASE + k);
  return k;
}

// Values below FIRST_DYNAMIC are already codes and pass unchanged; anything else is a function
// address and is replaced, through the reference, by its slot number, which fits a table entry.
int install_function_code(HandlerLookupTable& t, uintptr_t& handler, uint32_t start) {
  if (handler < FIRST_DYNAMIC)
    return 1;
  handler = dynamic_slot(t.handlers, handler, start);
  if (handler == 0)
    return memory_report_error("error: ran out of dynamic handler slots\n");
  return 1;
}

int ram_outside_report(int cpu, uint32_t start, uint32_t end) {
  return memory_report_error("cpu #%d has RAM at %x-%x outside its memory!\n", cpu, start, end);
}

}  // namespace

// The constant 0 lets callers report and fail in a single return statement.
int memory_report_error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  return 0;
}

int port_address_bits() { return 16; }

// Recognises the address width by the core's byte-read accessor. Without a match the process
// exits, so callers need not handle a failure.
int cpu_space_bits_lookup(int cpu) {
  const CpuIntfEntry* row = cpu_row(cpu);
  for (const ReadmemBits& r : readmem_to_bits)
    if (row && r.read_byte == row->read_byte)
      return r.bits;
  std::printf("CPU #%d memory handlers don't have a table entry in readmem_to_bits!\n", cpu);
  std::exit(1);
}

// Splits the address into two indexes after dropping the bits below the bus width. 16 address bits
// on an 8-bit bus give 12 + 4: 4096 entries of 16 bytes each. 24 bits on a 16-bit bus leave 23,
// split into 13 + 10. Subtables are not allocated until a range needs one. If the write table
// cannot be had, the read table stays in the space for memory_release to free.
int memspace_build(int cpu, MemSpace& space, int addr_bits, int data_bits, bool memory) {
  space.cpu = cpu;
  space.addr_bits = addr_bits;
  space.data_bits = data_bits;
  space.bus_shift = data_bits == 16 ? 1 : data_bits == 32 ? 2 : 0;
  space.effective_bits = addr_bits - space.bus_shift;
  space.level1_bits = space.effective_bits <= 19 ? 12 : (space.effective_bits + 4) / 2;
  space.level2_bits = space.effective_bits - space.level1_bits;
  space.addr_mask = low_bits_mask(addr_bits);
  size_t level1 = size_t{1} << space.level1_bits;
  for (bool write : {false, true}) {
    HandlerLookupTable& t = write ? space.write : space.read;
    t.entries = static_cast<uint8_t*>(std::malloc(level1));
    if (!t.entries)
      return memory_report_error(write ? "cpu #%d couldn't allocate write table\n"
                                       : "cpu #%d couldn't allocate read table\n", cpu);
    std::memset(t.entries, HANDLER_UNMAPPED, level1);
    t.subtables_used = t.subtables_allocated = 0;
    t.handlers = handler_table(memory, write, data_bits);
  }
  return 1;
}

int memory_spaces_init() {
  // Frees what an earlier start left before the pointers are replaced below; it also empties the
  // block list, which external_blocks_alloc fills from index 0.
  free_storage();
  std::memset(mem_tables.memory_cpu_pairs, 0, sizeof mem_tables.memory_cpu_pairs);
  memory_active_clear();
  for (int c = 0; c < cpu_count() && c < MAX_CPU; ++c) {
    CpuMemoryContext& ctx = mem_tables.memory_contexts[c];
    ctx.opcode_base = ctx.ram_base = region_base(REGION_CPU0 + c);
    // Without a region the length is 0, so every row that needs storage counts as lying beyond it.
    ctx.ram_length = ctx.ram_base ? region_size(REGION_CPU0 + c) : 0;
    ctx.opbase_handler = nullptr;
    int width = cpu_data_width(c);
    if (!memspace_build(c, ctx.memory, cpu_space_bits_lookup(c), width, true))
      return 0;
    if (!memspace_build(c, ctx.port, port_address_bits(), width, false))
      return 0;
    uint32_t type = cpu_setup(c).type_word;
    // This is the default only: an address-width marker in a port map replaces it when
    // port_maps_apply runs.
    if (cpu_number_of(type) == CPU_Z80 && !(type & CPU_FLAG_WIDE_IO))
      ctx.port.addr_mask = 0xFF;  // Z80 port addresses keep only their low 8 bits
  }
  return 1;
}

// Has to finish for all CPUs before memory_maps_apply: the automatic banks are handed out there,
// and by then every bank named in a memory map must be marked as used.
int memory_maps_check() {
  std::memset(mem_tables.auto_banks, 0, sizeof mem_tables.auto_banks);
  for (int c = 0; c < cpu_count(); ++c) {
    if (width_code(cpu_data_width(c)) == 0)
      return memory_report_error("cpu #%d has invalid memory width!\n", c);
    const CpuSetup& setup = cpu_setup(c);
    if (!opening_marker_check(c, setup.mem_read_map, mem_read_texts))
      return 0;
    mark_named_banks(setup.mem_read_map);
    if (!opening_marker_check(c, setup.mem_write_map, mem_write_texts))
      return 0;
    mark_named_banks(setup.mem_write_map);
  }
  return 1;
}

int port_maps_check() {
  for (int c = 0; c < cpu_count(); ++c) {
    if (width_code(cpu_data_width(c)) == 0)
      return memory_report_error("cpu #%d has invalid memory width!\n", c);
    const CpuSetup& setup = cpu_setup(c);
    if (!opening_marker_check(c, setup.port_read_map, port_read_texts) ||
        !opening_marker_check(c, setup.port_write_map, port_write_texts))
      return 0;
  }
  return 1;
}

// For each CPU, covers the qualifying rows that reach past its region with zero-filled blocks,
// joining rows that touch or overlap. With ram_length 10000 (hex) and rows 20000-20FFF,
// 21000-21FFF and 30000-303FF, the result is a block 20000-21FFF and a block 30000-303FF. The
// limit on blocks counts all CPUs together. Without a system or its ROM list there are no blocks,
// and that is a success.
int external_blocks_alloc() {
  if (!Machine->system || !Machine->system->rom_list)
    return 1;
  int count = 0;
  for (int c = 0; c < cpu_count(); ++c) {
    int addr_bits = mem_tables.memory_contexts[c].memory.addr_bits;
    // 64 bits wide, so that end + 1 does not wrap to 0 for a row ending at FFFFFFFF.
    uint64_t bound = mem_tables.memory_contexts[c].ram_length;
    for (;;) {
      uint64_t lowest = UINT64_MAX;
      each_block_row(c, addr_bits, [&](uint32_t start, uint32_t end) {
        // The test is on the end of the row, so one that starts inside the region and runs past it
        // gets a block for its whole length.
        if (end >= bound && start < lowest)
          lowest = start;
      });
      if (lowest == UINT64_MAX)
        break;
      uint64_t end = lowest;
      // Rows may come in any order, so the scan repeats until a pass adds nothing: a row skipped
      // early may touch the block once a later row has extended it.
      for (bool changed = true; changed;) {
        changed = false;
        each_block_row(c, addr_bits, [&](uint32_t s, uint32_t e) {
          if (s <= end + 1 && e > end) {
            end = e;
            changed = true;
          }
        });
      }
      uint64_t size = end - lowest + 1;
      if (count == MAX_EXTERNAL_BLOCKS)
        return memory_report_error("error: ran out of external memory blocks\n");
      auto* data = static_cast<uint8_t*>(std::calloc(size, 1));
      if (!data)
        return memory_report_error("malloc(%d) failed (lowest: %x - end: %x)\n", static_cast<int>(size),
                                   static_cast<unsigned>(lowest), static_cast<unsigned>(end));
      mem_tables.external_blocks[count++] = ExternalBlock{static_cast<uint32_t>(lowest), static_cast<uint32_t>(end),
                                                          static_cast<uint8_t>(REGION_CPU0 + c), data};
      if (end >= 0xFFFFFFFFu)
        break;
      // Rows ending inside the finished block no longer qualify, so each round moves upwards and
      // the loop ends.
      bound = end + 1;
    }
  }
  return 1;
}

int memory_maps_apply() {
  for (int c = 0; c < cpu_count(); ++c) {
    const CpuSetup& setup = cpu_setup(c);
    MemSpace& space = mem_tables.memory_contexts[c].memory;
    if (const ReadMapRow* map = setup.mem_read_map) {
      // Both maps set the same mask, so a width marker in the write map overrides one in the read
      // map.
      apply_address_width(map, space);
      // Rows are installed from last to first and each overwrites what is there, so where rows
      // overlap the one listed first wins.
      for (int i = map_row_count(map) - 1; i >= 0; --i)
        if (!map_row_is_marker(map[i]) &&
            !memory_range_install(space, false, map[i].start, map[i].end, map[i].handler))
          return 0;
    }
    if (const WriteMapRow* map = setup.mem_write_map) {
      apply_address_width(map, space);
      for (int i = map_row_count(map) - 1; i >= 0; --i) {
        const WriteMapRow& r = map[i];
        if (map_row_is_marker(r))
          continue;
        if (!memory_range_install(space, true, r.start, r.end, r.handler))
          return 0;
        if (r.base_out)
          *r.base_out = address_to_pointer(c, r.start);
        if (r.size_out)
          *r.size_out = static_cast<int>(r.end - r.start + 1);
      }
    }
  }
  return 1;
}

int port_maps_apply() {
  for (int c = 0; c < cpu_count(); ++c) {
    const CpuSetup& setup = cpu_setup(c);
    MemSpace& space = mem_tables.memory_contexts[c].port;
    for (bool write : {false, true}) {
      const ReadMapRow* map = write ? setup.port_write_map : setup.port_read_map;
      if (!map)
        continue;
      apply_address_width(map, space);
      for (int i = map_row_count(map) - 1; i >= 0; --i)
        if (!map_row_is_marker(map[i]) && !port_range_install(space, write, map[i].start, map[i].end, map[i].handler))
          return 0;
    }
    // Comes after both directions, when the port tables of this CPU are complete.
    port_routes_build(c);
  }
  return 1;
}

// Settles where the memory of a direct range lies, turns the handler into a code and writes it to
// the table. The RAM check comes first, so a refused range takes no slot and changes no entry.
int memory_range_install(MemSpace& space, bool write, uint32_t start, uint32_t end, uintptr_t handler) {
  // space.cpu selects the region and blocks, so the space must have been through memspace_build.
  int cpu = space.cpu;
  // Reading is the same for all three, so they share one code. For writes they stay distinct.
  if (!write && (handler == HANDLER_ROM || handler == HANDLER_RAMROM))
    handler = HANDLER_RAM;
  // Direct RAM must lie in one piece of the CPU's memory: its region, or
  // (ranges beyond it) an external block, reached through an automatic bank.
  if (handler == HANDLER_RAM || (write && handler == HANDLER_RAMROM)) {
    RamHome home = ram_range_home(cpu, start, end);
    // RAM at 21000 (hex) in a block starting at 20000 becomes a bank whose base is the block's
    // data + 1000. HANDLER_RAMROM has no such route for writes and must lie in the region, so it
    // falls to the report below.
    if (home == RamHome::block && handler == HANDLER_RAM) {
      handler = auto_bank_take(cpu, start);
      if (handler == 0)
        return memory_report_error("cpu #%d: ran out of banks for sparse memory regions!\n", cpu);
    } else if (home != RamHome::region) {
      return ram_outside_report(cpu, start, end);
    }
  }
  HandlerLookupTable& t = write ? space.write : space.read;
  if (!install_function_code(t, handler, start) || !lookup_table_fill(space, write, start, end, handler))
    return 0;
  if (handler >= HANDLER_BANK1 && handler <= HANDLER_BANK24)
    active_mem.bank_base[handler] = address_to_pointer(cpu, start);
  return 1;
}

int port_range_install(MemSpace& space, bool write, uint32_t start, uint32_t end, uintptr_t handler) {
  // Port RAM is read at the port address: it must lie inside the region.
  if (handler == HANDLER_RAM && start <= end && end >= mem_tables.memory_contexts[space.cpu].ram_length)
    return ram_outside_report(space.cpu, start, end);
  HandlerLookupTable& t = write ? space.write : space.read;
  return install_function_code(t, handler, start) && lookup_table_fill(space, write, start, end, handler);
}

// Partial level-1 entries at either end go to subtables, whole ones between them are set directly.
// With 12 + 4 bits and an 8-bit bus, 1234-1278 (hex) fills subtable entries 4-F of entry 123, 0-8
// of entry 127, and level-1 entries 124-126.
int lookup_table_fill(MemSpace& space, bool write, uint32_t start, uint32_t end, unsigned code) {
  // Addresses past the space's bits are never looked up (the accessors mask).
  uint32_t top = low_bits_mask(space.addr_bits);
  if (start > top)
    return 1;
  if (end > top)
    end = top;
  if (start > end)
    return 1;
  HandlerLookupTable& t = write ? space.write : space.read;
  // Codes from HANDLER_RAM to HANDLER_RAMROM are left without a start. A fixed code has one start
  // per handler table, so its latest installation decides; a dynamic slot was already chosen for
  // this start.
  if (code < HANDLER_RAM || code > HANDLER_RAMROM)
    t.handlers[code].start = start;
  // Kept per direction, because a bank's read and write ranges may begin at different addresses.
  if (code >= HANDLER_BANK1 && code <= HANDLER_BANK24)
    (write ? mem_tables.auto_banks[code].write_start : mem_tables.auto_banks[code].read_start) = start;

  const int l2 = space.level2_bits, s = space.bus_shift;
  const uint32_t level1 = 1u << space.level1_bits, last2 = (1u << l2) - 1;
  // Indexes count bus units, not bytes: on a 16-bit bus 1000 and 1001 (hex) select the same entry.
  uint32_t s1 = start >> (l2 + s), s2 = (start >> s) & last2;
  uint32_t e1 = end >> (l2 + s), e2 = (end >> s) & last2;
  auto fill_sub = [&](int k, uint32_t from, uint32_t to) {
    std::memset(t.entries + level1 + (static_cast<size_t>(k) << l2) + from, static_cast<int>(code), to - from + 1);
  };
  if (s2 != 0) {
    int k = subtable_for(space, t, s1);
    if (k < 0)
      return 0;
    // The range begins and ends within one level-1 entry, so the rest of its subtable must keep
    // its codes.
    if (e1 == s1) {
      fill_sub(k, s2, e2);
      return 1;
    }
    fill_sub(k, s2, last2);
    ++s1;
  }
  if (e2 != last2) {
    int k = subtable_for(space, t, e1);
    if (k < 0)
      return 0;
    fill_sub(k, 0, e2);
    // The entry just split was the last one left; going on would replace its subtable reference
    // with a plain code.
    if (s1 == e1)
      return 1;
    if (e1 != 0)
      --e1;
  }
  // Empty when the two partial ends are neighbours: s1 has then moved past e1.
  if (s1 <= e1)
    std::memset(t.entries + s1, static_cast<int>(code), e1 - s1 + 1);
  return 1;
}

// Blocks go first because one may cover the top of the region, and ram_range_home makes the same
// choice. Otherwise the address is an offset from the region's base, which points inside it only
// below ram_length. The answer is null when the CPU has no region or its number is out of range.
uint8_t* address_to_pointer(int cpu, uint32_t address) {
  for (const ExternalBlock* b = mem_tables.external_blocks; b->data; ++b)
    if (b->region == REGION_CPU0 + cpu && b->start <= address && address <= b->end)
      return b->data + (address - b->start);
  uint8_t* base = (cpu >= 0 && cpu < MAX_CPU) ? mem_tables.memory_contexts[cpu].ram_base : nullptr;
  return base ? base + address : nullptr;
}

int memory_init() {
  if (fixed_handler_tables_fill() && memory_spaces_init() && memory_maps_check() && port_maps_check() &&
      external_blocks_alloc() && memory_maps_apply() && port_maps_apply()) {
    // Reached only when every step succeeded, so a failed start registers nothing.
    memory_register_state();
    return 1;
  }
  memory_release();  // a failed start leaves nothing behind
  return 0;
}

// Can be called repeatedly, since the pointers are cleared when freed. Pointers into external
// blocks that were stored through base_out are no longer valid after it.
void memory_release() {
  free_storage();
  memory_active_clear();
}
