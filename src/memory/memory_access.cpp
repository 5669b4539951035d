// The accessors: every memory and port variant from one set of templates
// (address bits, bus width, byte order), the fetch-base accessors, the active
// memory state and the CPU switch.
#include <cstring>

#include "src/machine/cpu_table.h"
#include "src/memory/memory.h"
#include "src/memory/memory_tables.h"
#include "src/osd.h"

// Carries out the memory and port accesses of the active CPU from the state held in active_mem. An
// access masks the address, reads a one-byte code through one or two table levels, then goes
// straight to host memory or calls the function in that code's handler row with the address less
// the row's start. Templates fix the table geometry, bus width and byte order at compile time, and
// macros give each combination its public name. memory_switch_cpu must load a context before an
// accessor runs, and memory_refresh_active picks up that context's table pointers again.
// port_routes_build resolves small port spaces ahead of time, so that the inline port accessors
// can skip the lookup.
ActiveMemory active_mem;

// Unlike memory_active_clear, this also puts memory_current_cpu and opbase_code back to 0. The
// table pointers become null, so a memory_switch_cpu has to come before the next access.
void active_memory_reset() { active_mem = ActiveMemory{}; }

namespace {

// Table geometry of a variant: bus shift, level-1 and level-2 bits.
template <int AddrBits, int BusBits>
struct Geometry {
  // Address bits below one bus word: 0, 1 or 2 for 8, 16 and 32 bits. They take no part in the
  // table index, so a handler range cannot split a bus word.
  static constexpr int s = BusBits == 8 ? 0 : BusBits == 16 ? 1 : 2;
  static constexpr int bus_bytes = 1 << s;
  // Address bits that number the bus words; the two table levels share these out.
  static constexpr int e = AddrBits - s;
  // Up to 19 bits level 1 stays at 12 and level 2 takes the rest, 7 at most. Above that the split
  // is nearly even: 24 address bits on a 16-bit bus give e = 23, so l1 = 27 / 2 = 13 and l2 = 10.
  static constexpr int l1 = e <= 19 ? 12 : (e + 4) / 2;
  static constexpr int l2 = e - l1;
};
static_assert(Geometry<16, 8>::l1 == 12 && Geometry<16, 8>::l2 == 4);  // what mem_load_u8_a16 assumes
// The values here must agree with level1_bits, level2_bits and bus_shift of a MemSpace, because
// lookup_code walks the same tables with those run-time fields.
static_assert(Geometry<24, 16>::l1 == 13 && Geometry<24, 16>::l2 == 10);
static_assert(Geometry<32, 32>::l1 == 17 && Geometry<32, 32>::l2 == 13);
static_assert(Geometry<18, 32>::l1 == 12 && Geometry<18, 32>::l2 == 4);
static_assert(Geometry<29, 16>::l1 == 16 && Geometry<29, 16>::l2 == 12);

// The table is one array: 2^l1 level-1 entries, then subtables of 2^l2 entries each. An entry
// below SUBTABLE_BASE is the final code for its whole block; a higher one picks a subtable. With
// 16 address bits on an 8-bit bus, 0x1234 reads entry 0x123; if that holds SUBTABLE_BASE + 2, the
// code is at 4096 + 2 * 16 + 4 = 4132. The address must already be masked, or the index runs past
// level 1.
template <class G>
inline unsigned code_of(const uint8_t* table, uint32_t a) {
  unsigned code = table[a >> (G::l2 + G::s)];
  if (code >= SUBTABLE_BASE)
    code = table[(1u << G::l1) + ((code - SUBTABLE_BASE) << G::l2) + ((a >> G::s) & ((1u << G::l2) - 1))];
  return code;
}

template <bool Port>
inline uint32_t active_mask() {
  return Port ? active_mem.port_addr_mask : active_mem.mem_addr_mask;
}
// Read and write tables are separate, so one address can have different codes for the two
// directions, as ROM needs.
template <bool Port, bool Write>
inline const uint8_t* active_table() {
  if constexpr (Port)
    return Write ? active_mem.port_write_lookup : active_mem.port_read_lookup;
  else
    return Write ? active_mem.mem_write_lookup : active_mem.mem_read_lookup;
}
// A code has a meaning only together with the table of its own space, direction and bus width: the
// same number above the fixed codes can be a different function in each of the twelve.
template <bool Port, bool Write, int BusBytes>
inline HandlerEntry* handlers_of() {
  if constexpr (Port) {
    if constexpr (Write)
      return BusBytes == 1   ? mem_tables.port_write8_handlers
             : BusBytes == 2 ? mem_tables.port_write16_handlers
                             : mem_tables.port_write32_handlers;
    else
      return BusBytes == 1   ? mem_tables.port_read8_handlers
             : BusBytes == 2 ? mem_tables.port_read16_handlers
                             : mem_tables.port_read32_handlers;
  } else {
    if constexpr (Write)
      return BusBytes == 1   ? mem_tables.mem_write8_handlers
             : BusBytes == 2 ? mem_tables.mem_write16_handlers
                             : mem_tables.mem_write32_handlers;
    else
      return BusBytes == 1   ? mem_tables.mem_read8_handlers
             : BusBytes == 2 ? mem_tables.mem_read16_handlers
                             : mem_tables.mem_read32_handlers;
  }
}

// 8-bit bus: RAM directly, every other code through its handler.
template <bool Port, class G>
int load_bus8(uint32_t address) {
  memory_mark(PROFILER_MEMREAD);
  uint32_t a = address & active_mask<Port>();
  unsigned code = code_of<G>(active_table<Port, false>(), a);
  const HandlerEntry& e = handlers_of<Port, false, 1>()[code];
  if (code == HANDLER_RAM) {
    memory_mark(PROFILER_END);
    // RAM is indexed by the masked address itself, with no range start taken off, exactly as
    // mem_load_u8_a16 does. The two must stay alike, since either may serve the same address.
    return active_mem.bank_base[HANDLER_RAM][a];
  }
  // The mark is ended before the handler is called, so the handler does not run under
  // PROFILER_MEMREAD. The stores differ: they end their mark after the handler returns.
  memory_mark(PROFILER_END);
  // A handler returns an int, and the mask keeps bits above the byte from reaching the CPU core.
  return reinterpret_cast<MemRead8>(e.function)(a - e.start) & 0xFF;
}

template <bool Port, class G>
void store_bus8(uint32_t address, int data) {
  memory_mark(PROFILER_MEMWRITE);
  uint32_t a = address & active_mask<Port>();
  unsigned code = code_of<G>(active_table<Port, true>(), a);
  if (code == HANDLER_RAM) {
    active_mem.bank_base[HANDLER_RAM][a] = static_cast<uint8_t>(data);
  } else {
    const HandlerEntry& e = handlers_of<Port, true, 1>()[code];
    // The handler sees a clean byte even when the core passes a wider or negative int: -1 arrives
    // as 0xFF.
    reinterpret_cast<MemWrite8>(e.function)(a - e.start, data & 0xFF);
  }
  memory_mark(PROFILER_END);
}

// Wider buses. Host memory holds bus words in host (little-endian) order, so
// a big-endian value of Size bytes sits at offset ^ (bus bytes - Size).
template <int Size, int BusBytes, bool Big>
inline uint32_t host_offset(uint32_t offset) { return Big ? offset ^ (BusBytes - Size) : offset; }

// The value's place in the bus word handed to a handler.
template <int Size, int BusBytes, bool Big>
inline int lane_shift(uint32_t offset) {
  // Position of the value within its bus word, with the bits below the value's own size dropped: a
  // 16-bit value at offset 3 of a 32-bit word counts as being at 2.
  uint32_t at = offset & (BusBytes - 1) & ~static_cast<uint32_t>(Size - 1);
  // Big-endian lanes count down from the top. A byte at offset 1 of a 32-bit word gets shift 8 *
  // (3 - 1) = 16 when big-endian and 8 when little-endian.
  return 8 * static_cast<int>(Big ? (BusBytes - Size) - at : at);
}

// Cuts a value to its size in bytes, and with the bus width as the size it limits a lane mask to
// the bits that the bus has.
template <int Size>
constexpr uint32_t value_mask = Size == 1 ? 0xFFu : Size == 2 ? 0xFFFFu : 0xFFFFFFFFu;

template <int Size>
inline uint32_t host_load(const uint8_t* p) {
  if constexpr (Size == 1) {
    return *p;
  } else if constexpr (Size == 2) {
    uint16_t v;
    // memcpy instead of a pointer cast, because p may be unaligned and points into a byte array;
    // the value is read in the host's own byte order.
    std::memcpy(&v, p, 2);
    return v;
  } else {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
}

template <int Size>
inline void host_store(uint8_t* p, uint32_t v) {
  if constexpr (Size == 1) {
    *p = static_cast<uint8_t>(v);
  } else if constexpr (Size == 2) {
    uint16_t w = static_cast<uint16_t>(v);
    // Only the low 16 bits of v are written, so callers need not trim the data on the direct path.
    std::memcpy(p, &w, 2);
  } else {
    std::memcpy(p, &v, 4);
  }
}

// Banks and RAM (codes 1-25) directly, every other code through its handler.
template <bool Port, class G, bool Big, int Size>
uint32_t load_wide(uint32_t address) {
  constexpr int bus = G::bus_bytes;
  memory_mark(PROFILER_MEMREAD);
  uint32_t a = address & active_mask<Port>();
  unsigned code = code_of<G>(active_table<Port, false>(), a);
  const HandlerEntry& e = handlers_of<Port, false, bus>()[code];
  // The start comes off for direct memory as well as for handlers: bank_base points at the first
  // byte of the bank's range, so a bank starting at 0x8000 serves 0x8010 from base + 0x10.
  uint32_t offset = a - e.start;
  if (code <= HANDLER_RAM) {
    memory_mark(PROFILER_END);
    return host_load<Size>(active_mem.bank_base[code] + host_offset<Size, bus, Big>(offset));
  }
  memory_mark(PROFILER_END);
  auto fn = reinterpret_cast<MemReadWide>(e.function);
  if constexpr (Size == bus) {
    // The value fills the bus word, so no lane is left out and the mask is 0. The handler's offset
    // counts bus words, hence the shift by G::s.
    return fn(offset >> G::s, 0) & value_mask<Size>;
  } else {
    int shift = lane_shift<Size, bus, Big>(offset);
    // Ones mark the lanes that are not accessed. For a byte with shift 16 on a 32-bit bus this is
    // 0xFF00FFFF; for one with shift 8 on a 16-bit bus it is 0x00FF, the last mask having cleared
    // the upper half.
    uint32_t mem_mask = ~(value_mask<Size> << shift) & value_mask<bus>;
    // The handler answers with a whole bus word; the shift brings the wanted lane down, and the
    // mask drops its neighbours.
    return (fn(offset >> G::s, mem_mask) >> shift) & value_mask<Size>;
  }
}

template <bool Port, class G, bool Big, int Size>
void store_wide(uint32_t address, uint32_t data) {
  constexpr int bus = G::bus_bytes;
  memory_mark(PROFILER_MEMWRITE);
  uint32_t a = address & active_mask<Port>();
  unsigned code = code_of<G>(active_table<Port, true>(), a);
  const HandlerEntry& e = handlers_of<Port, true, bus>()[code];
  uint32_t offset = a - e.start;
  if (code <= HANDLER_RAM) {
    // Goes to host memory with no mask, since host_store writes just Size bytes and leaves the
    // other lanes of the word as they were.
    host_store<Size>(active_mem.bank_base[code] + host_offset<Size, bus, Big>(offset), data);
  } else {
    auto fn = reinterpret_cast<MemWriteWide>(e.function);
    if constexpr (Size == bus) {
      fn(offset >> G::s, data & value_mask<Size>, 0);
    } else {
      int shift = lane_shift<Size, bus, Big>(offset);
      uint32_t mem_mask = ~(value_mask<Size> << shift) & value_mask<bus>;
      // Writing the byte 0x5A to offset 1 of a big-endian 32-bit word calls the handler with data
      // 0x005A0000 and mask 0xFF00FFFF. The data are trimmed before the shift, so stray high bits
      // cannot spill into another lane.
      fn(offset >> G::s, ((data & value_mask<Size>) << shift) & value_mask<bus>, mem_mask);
    }
  }
  memory_mark(PROFILER_END);
}

// The row's set_opcode_base: re-points both bases at the block of address,
// keeping their distance (a separate opcode copy stays in use).
template <class G>
void fetch_base(uint32_t address) {
  // The hook comes first and may answer a different address, which then replaces the original in
  // the rest of the work.
  if (active_mem.opbase_handler) {
    address = active_mem.opbase_handler(address);
    if (address == 0xFFFFFFFFu)
      return;  // the hook set the bases itself
  }
  uint32_t a = address & active_mem.mem_addr_mask;
  unsigned code = code_of<G>(active_mem.mem_read_lookup, a);
  // Stored before the code is judged, so it is updated even when the block turns out not to be
  // executable and the bases stay put.
  active_mem.opbase_code = static_cast<uint8_t>(code);
  uint8_t* base;
  // RAM, ROM and RAMROM all read from the CPU's own region and differ only in what a write does,
  // so they share one base.
  if (code >= HANDLER_RAM && code <= HANDLER_RAMROM) {
    base = active_mem.bank_base[HANDLER_RAM];
  } else if (code >= HANDLER_BANK1 && code <= HANDLER_BANK24) {
    base = active_mem.bank_base[code];
  } else {
    // Opcodes cannot be fetched through a handler function. The old bases stay in force, and the
    // core goes on reading from the memory they point to.
    log_to_error_file("cpu #%d (PC=%08X): warning - op-code execute on mapped I/O\n", slice_cpu_index(),
                      slice_cpu_pc());
    return;
  }
  // Integer arithmetic: the bases may point before their memory, so that
  // base + address lands in it.
  uintptr_t b = reinterpret_cast<uintptr_t>(base) - handlers_of<false, false, G::bus_bytes>()[code].start;
  // Must be taken before either base is overwritten. Unsigned wrap-around makes it work even when
  // the opcode copy lies below the data: adding the wrapped distance to b still gives the right
  // address. With no separate copy the two bases are equal and the distance is 0.
  uintptr_t distance =
      reinterpret_cast<uintptr_t>(active_mem.opcode_base) - reinterpret_cast<uintptr_t>(active_mem.argument_base);
  active_mem.opcode_base = reinterpret_cast<uint8_t*>(b + distance);
  active_mem.argument_base = reinterpret_cast<uint8_t*>(b);
}

}  // namespace

int mem_load_u8_a16_full(uint32_t address) { return load_bus8<false, Geometry<16, 8>>(address); }
void mem_store_u8_a16_full(uint32_t address, int data) { store_bus8<false, Geometry<16, 8>>(address, data); }

void mem_fetch_base_a16(uint32_t address) { fetch_base<Geometry<16, 8>>(address); }

// The names and signatures produced here have to match the declarations that the header makes with
// its own macros of the same names.
#define PLEN_MEM_BUS8(suffix, bits)                                                            \
  int mem_load_u8_##suffix(uint32_t a) { return load_bus8<false, Geometry<bits, 8>>(a); }      \
  void mem_store_u8_##suffix(uint32_t a, int d) { store_bus8<false, Geometry<bits, 8>>(a, d); } \
  void mem_fetch_base_##suffix(uint32_t a) { fetch_base<Geometry<bits, 8>>(a); }
// Serves 16- and 32-bit buses alike. Byte stores take an int, and the cast to unsigned leaves any
// extra high bits for store_wide to cut off.
#define PLEN_MEM_WIDE(suffix, bits, bus, big)                                                                 \
  int mem_load_u8_##suffix(uint32_t a) {                                                                      \
    return static_cast<int>(load_wide<false, Geometry<bits, bus>, big, 1>(a));                                \
  }                                                                                                           \
  void mem_store_u8_##suffix(uint32_t a, int d) {                                                             \
    store_wide<false, Geometry<bits, bus>, big, 1>(a, static_cast<uint32_t>(d));                              \
  }                                                                                                           \
  uint32_t mem_load_u16_##suffix(uint32_t a) { return load_wide<false, Geometry<bits, bus>, big, 2>(a); }     \
  void mem_store_u16_##suffix(uint32_t a, uint32_t d) { store_wide<false, Geometry<bits, bus>, big, 2>(a, d); } \
  void mem_fetch_base_##suffix(uint32_t a) { fetch_base<Geometry<bits, bus>>(a); }
// Adds the 32-bit accesses, which are full-width on this bus and so reach handlers with a mask of
// 0.
#define PLEN_MEM_BUS32(suffix, bits, big)                                                                     \
  PLEN_MEM_WIDE(suffix, bits, 32, big)                                                                        \
  uint32_t mem_load_u32_##suffix(uint32_t a) { return load_wide<false, Geometry<bits, 32>, big, 4>(a); }      \
  void mem_store_u32_##suffix(uint32_t a, uint32_t d) { store_wide<false, Geometry<bits, 32>, big, 4>(a, d); }

PLEN_MEM_BUS8(a20, 20)
PLEN_MEM_BUS8(a21, 21)
PLEN_MEM_BUS8(a24, 24)
PLEN_MEM_WIDE(a16_be16, 16, 16, true)
PLEN_MEM_WIDE(a24_be16, 24, 16, true)
PLEN_MEM_WIDE(a32_be16, 32, 16, true)
PLEN_MEM_WIDE(a16_le16, 16, 16, false)
PLEN_MEM_WIDE(a17_le16, 17, 16, false)
PLEN_MEM_WIDE(a29_le16, 29, 16, false)
PLEN_MEM_WIDE(a32_le16, 32, 16, false)
PLEN_MEM_BUS32(a18_be32, 18, true)
PLEN_MEM_BUS32(a24_be32, 24, true)
PLEN_MEM_BUS32(a29_be32, 29, true)
PLEN_MEM_BUS32(a32_be32, 32, true)
PLEN_MEM_BUS32(a26_le32, 26, false)
PLEN_MEM_BUS32(a29_le32, 29, false)
PLEN_MEM_BUS32(a32_le32, 32, false)

int port_load_u8_a16_full(uint32_t p) { return load_bus8<true, Geometry<16, 8>>(p); }
void port_store_u8_a16_full(uint32_t p, int d) { store_bus8<true, Geometry<16, 8>>(p, d); }

// A port's code leads to a fixed row: port rows are only ever added, and
// bank redirection rewrites memory rows alone. RAM is served by the full
// path, which takes the masked port as it stands.
void port_routes_build(int cpu) {
  CpuMemoryContext& ctx = mem_tables.memory_contexts[cpu];
  const MemSpace& space = ctx.port;
  // The inline port accessors call 8-bit handlers and look at the low byte only, so a wider bus or
  // a mask above 0xFF rules routes out. If this is false, the old rows stay in place unused, as
  // fast_paths_set tests the flag.
  ctx.port_routes_valid = space.data_bits == 8 && space.addr_mask <= 0xFF && space.read.entries && space.write.entries;
  if (!ctx.port_routes_valid)
    return;
  PortRoutes& r = ctx.port_routes;
  for (uint32_t p = 0; p < 256; ++p) {
    unsigned read = lookup_code(space, space.read, p), write = lookup_code(space, space.write, p);
    if (read == HANDLER_RAM) {
      // Bank_base changes with each CPU switch, so the RAM address is not stored; the full
      // accessor finds it at the time of the access. It subtracts nothing, hence the plain port as
      // offset.
      r.read[p] = port_load_u8_a16_full;
      r.read_offset[p] = p;
    } else {
      r.read[p] = reinterpret_cast<MemRead8>(mem_tables.port_read8_handlers[read].function);
      // A range starting at port 0x40 gives port 0x42 the offset 2, the same value that load_bus8
      // would work out on each access.
      r.read_offset[p] = p - mem_tables.port_read8_handlers[read].start;
    }
    if (write == HANDLER_RAM) {
      r.write[p] = port_store_u8_a16_full;
      r.write_offset[p] = p;
    } else {
      r.write[p] = reinterpret_cast<MemWrite8>(mem_tables.port_write8_handlers[write].function);
      r.write_offset[p] = p - mem_tables.port_write8_handlers[write].start;
    }
  }
}

uint32_t port_load_u16_a16_be16(uint32_t p) { return load_wide<true, Geometry<16, 16>, true, 2>(p); }
// The int is widened here and trimmed to a byte in store_wide, where its lane follows from the low
// port bit: shift 8 for an even port, 0 for an odd one.
void port_store_u8_a16_be16(uint32_t p, int d) {
  store_wide<true, Geometry<16, 16>, true, 1>(p, static_cast<uint32_t>(d));
}
void port_store_u16_a16_be16(uint32_t p, uint32_t d) { store_wide<true, Geometry<16, 16>, true, 2>(p, d); }
int port_load_u8_a16_le16(uint32_t p) { return static_cast<int>(load_wide<true, Geometry<16, 16>, false, 1>(p)); }
void port_store_u8_a16_le16(uint32_t p, int d) {
  store_wide<true, Geometry<16, 16>, false, 1>(p, static_cast<uint32_t>(d));
}
uint32_t port_load_u16_a16_le16(uint32_t p) { return load_wide<true, Geometry<16, 16>, false, 2>(p); }
void port_store_u16_a16_le16(uint32_t p, uint32_t d) { store_wide<true, Geometry<16, 16>, false, 2>(p, d); }

// Same pattern as the 32-bit memory macro with Port set to true, which switches mask, lookup table
// and handler rows together; there is no fetch-base function, since opcodes come from memory
// space.
#define PLEN_PORT_BUS32(suffix, bits, big)                                                                   \
  int port_load_u8_##suffix(uint32_t p) {                                                                    \
    return static_cast<int>(load_wide<true, Geometry<bits, 32>, big, 1>(p));                                 \
  }                                                                                                          \
  void port_store_u8_##suffix(uint32_t p, int d) {                                                           \
    store_wide<true, Geometry<bits, 32>, big, 1>(p, static_cast<uint32_t>(d));                               \
  }                                                                                                          \
  uint32_t port_load_u16_##suffix(uint32_t p) { return load_wide<true, Geometry<bits, 32>, big, 2>(p); }     \
  void port_store_u16_##suffix(uint32_t p, uint32_t d) { store_wide<true, Geometry<bits, 32>, big, 2>(p, d); } \
  uint32_t port_load_u32_##suffix(uint32_t p) { return load_wide<true, Geometry<bits, 32>, big, 4>(p); }     \
  void port_store_u32_##suffix(uint32_t p, uint32_t d) { store_wide<true, Geometry<bits, 32>, big, 4>(p, d); }

// The 16-bit spaces have 14 word-number bits, split 12 and 2; the 24-bit one has 22, split 13 and
// 9. A table built for one geometry cannot be read with the other.
PLEN_PORT_BUS32(a16_be32, 16, true)
PLEN_PORT_BUS32(a16_le32, 16, false)
PLEN_PORT_BUS32(a24_le32, 24, false)

const ReadmemBits readmem_to_bits[18] = {
    {16, mem_load_u8_a16},      {20, mem_load_u8_a20},      {21, mem_load_u8_a21},
    {24, mem_load_u8_a24},      {16, mem_load_u8_a16_be16}, {24, mem_load_u8_a24_be16},
    {32, mem_load_u8_a32_be16}, {16, mem_load_u8_a16_le16}, {17, mem_load_u8_a17_le16},
    {29, mem_load_u8_a29_le16}, {32, mem_load_u8_a32_le16}, {24, mem_load_u8_a24_be32},
    {29, mem_load_u8_a29_be32}, {32, mem_load_u8_a32_be32}, {26, mem_load_u8_a26_le32},
    {29, mem_load_u8_a29_le32}, {32, mem_load_u8_a32_le32}, {18, mem_load_u8_a18_be32},
};

// The run-time twin of code_of, for a space that need not belong to the active CPU. It applies the
// space's own mask, so callers may pass an unmasked address.
unsigned lookup_code(const MemSpace& space, const HandlerLookupTable& table, uint32_t address) {
  uint32_t a = address & space.addr_mask;
  const int l2 = space.level2_bits, s = space.bus_shift;
  unsigned code = table.entries[a >> (l2 + s)];
  if (code >= SUBTABLE_BASE)
    code = table.entries[(1u << space.level1_bits) + ((code - SUBTABLE_BASE) << l2) + ((a >> s) & ((1u << l2) - 1))];
  return code;
}

namespace {

// The fast levels while the profiler is on: no code in them is RAM. The size
// of a 16-bit space's first level, the one space the inline accessors serve.
constexpr uint8_t no_fast_ram[1u << Geometry<16, 8>::l1] = {};
// The array above is zero-filled, so it keeps the inline accessors off their short path only as
// long as the RAM code is not 0.
static_assert(HANDLER_RAM != 0);

// The inline accessors' levels and routes of the active context.
void fast_paths_set(const CpuMemoryContext& ctx) {
  // Read once per call: a change of the profiler's switch takes effect at the next CPU switch or
  // refresh, not in the middle of a slice.
  bool direct = !profiler.profiler_on;
  active_mem.mem_read_fast = direct ? ctx.memory.read.entries : no_fast_ram;
  active_mem.mem_write_fast = direct ? ctx.memory.write.entries : no_fast_ram;
  // Null sends the inline port accessors to the full path, which works for a port space of any
  // size.
  active_mem.port_routes = direct && ctx.port_routes_valid ? &ctx.port_routes : nullptr;
}

}  // namespace

void memory_switch_cpu(int cpu) {
  // Recorded even for an index outside 0 to MAX_CPU - 1; in that case the tables, masks and bases
  // of the earlier context stay loaded.
  active_mem.memory_current_cpu = cpu;
  if (cpu < 0 || cpu >= MAX_CPU)
    return;
  const CpuMemoryContext& ctx = mem_tables.memory_contexts[cpu];
  // Only entry 25 belongs to the CPU. Bank bases 1 to 24 are shared by all CPUs and are left as
  // they are.
  active_mem.bank_base[HANDLER_RAM] = active_mem.argument_base = ctx.ram_base;
  // May differ from argument_base when the CPU has a separate opcode copy; fetch_base later
  // carries this difference along from block to block.
  active_mem.opcode_base = ctx.opcode_base;
  active_mem.opbase_code = HANDLER_ROM;  // no read table holds it: the next PC check re-points the bases
  active_mem.mem_read_lookup = ctx.memory.read.entries;
  active_mem.mem_write_lookup = ctx.memory.write.entries;
  active_mem.port_read_lookup = ctx.port.read.entries;
  active_mem.port_write_lookup = ctx.port.write.entries;
  fast_paths_set(ctx);
  active_mem.mem_addr_mask = ctx.memory.addr_mask;
  active_mem.port_addr_mask = ctx.port.addr_mask;
  active_mem.opbase_handler = ctx.opbase_handler;
  active_mem.active_ram_length = ctx.ram_length;
  active_mem.context_active = true;
}

void memory_refresh_active(int cpu) {
  // The context_active test matters for CPU 0: memory_current_cpu is 0 from the start, so without
  // it CPU 0 would pass as active before any switch. Other CPUs need nothing here, as their next
  // switch loads the new pointers.
  if (!active_mem.context_active || cpu != active_mem.memory_current_cpu)
    return;
  const CpuMemoryContext& ctx = mem_tables.memory_contexts[cpu];
  // Only the table pointers and what derives from them are renewed. The opcode bases, masks and
  // hook stay, so a CPU in the middle of its slice keeps fetching from where it was.
  active_mem.mem_read_lookup = ctx.memory.read.entries;
  active_mem.mem_write_lookup = ctx.memory.write.entries;
  active_mem.port_read_lookup = ctx.port.read.entries;
  active_mem.port_write_lookup = ctx.port.write.entries;
  fast_paths_set(ctx);
}

// Drops every pointer into a context or its memory, so none is left dangling once these are freed.
// The accessors test none of them for null, apart from port_routes and the hook, so no access may
// follow until memory_switch_cpu has run.
void memory_active_clear() {
  active_mem.opcode_base = active_mem.argument_base = nullptr;
  // Clears the shared bank bases too, which a later CPU switch does not restore; they have to be
  // set again separately.
  for (uint8_t*& base : active_mem.bank_base) base = nullptr;
  active_mem.opbase_handler = nullptr;
  active_mem.mem_read_lookup = active_mem.mem_write_lookup = active_mem.port_read_lookup =
      active_mem.port_write_lookup = nullptr;
  active_mem.mem_read_fast = active_mem.mem_write_fast = nullptr;
  active_mem.port_routes = nullptr;
  active_mem.mem_addr_mask = active_mem.port_addr_mask = 0;
  active_mem.active_ram_length = 0;
  // Makes memory_refresh_active do nothing until the next switch, although memory_current_cpu
  // keeps its last value.
  active_mem.context_active = false;
}
