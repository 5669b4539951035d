// Which addresses of each CPU hold RAM, worked out from its maps, and their
// registration with the state save (module "memory"), with the memory behind
// every bank a map names (module "bank").
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "src/machine/cpu_table.h"
#include "src/machine/machine.h"
#include "src/memory/memory.h"
#include "src/memory/memory_tables.h"
#include "src/machine/state.h"

namespace {

constexpr uint32_t READ_RAM = 0x01, READ_OTHER = 0x02, WRITE_RAM = 0x100, WRITE_OTHER = 0x200;

// Codes no map may name: a fault of the compiled-in tables.
bool invalid_code(uintptr_t h) { return h == 0 || h == 29 || h == 30 || h == HANDLER_UNMAPPED; }
bool bank_code(uintptr_t h) { return h >= HANDLER_BANK1 && h <= HANDLER_BANK24; }

struct BankUse {
  uint32_t size;  // the longest range naming the bank
  int cpu;        // the CPU whose map named it last, -1 none
};

void note_bank(BankUse* banks, uintptr_t h, uint32_t start, uint32_t end, int cpu) {
  if (!bank_code(h))
    return;
  banks[h].size = std::max(banks[h].size, end - start + 1);
  banks[h].cpu = cpu;
}

uint32_t read_kind(uintptr_t h) {
  if (invalid_code(h))
    std::abort();
  return (h == HANDLER_RAM || h == HANDLER_RAMROM) ? READ_RAM : READ_OTHER;
}

uint32_t write_kind(const WriteMapRow& r) {
  uintptr_t h = r.handler;
  if (invalid_code(h))
    std::abort();
  if (h == HANDLER_RAM || h == HANDLER_RAMROM)
    return WRITE_RAM;
  if (h >= FIRST_DYNAMIC)
    return r.base_out ? WRITE_RAM : WRITE_OTHER;
  return WRITE_OTHER;
}

const ExternalBlock* block_at(int cpu, uint64_t address) {
  for (const ExternalBlock* b = mem_tables.external_blocks; b->data; ++b)
    if (b->region == REGION_CPU0 + cpu && b->start <= address && address <= b->end)
      return b;
  return nullptr;
}

// One pointer describes only contiguous host memory: a run is registered in
// pieces, cut at the region's end and at external block edges. A piece past
// the region in no block has no memory behind it and is left out.
void register_run(int cpu, uint64_t start, uint64_t end) {
  uint64_t region_end = mem_tables.memory_contexts[cpu].ram_length;
  while (start <= end) {
    uint64_t piece_end = end;
    bool backed = true;
    if (const ExternalBlock* b = block_at(cpu, start)) {
      piece_end = std::min<uint64_t>(piece_end, b->end);
    } else {
      if (start < region_end)
        piece_end = std::min(piece_end, region_end - 1);
      else
        backed = false;
      for (const ExternalBlock* b = mem_tables.external_blocks; b->data; ++b)
        if (b->region == REGION_CPU0 + cpu && b->start > start)
          piece_end = std::min<uint64_t>(piece_end, b->start - 1);
    }
    if (backed)
      memory_register_range(cpu, static_cast<uint32_t>(start), static_cast<uint32_t>(piece_end));
    start = piece_end + 1;
  }
}

// Bytes of host memory from p to the end of the allocation it lies in (the
// CPU's region or one of its external blocks), 0 when it lies in neither.
uint64_t bytes_left(int cpu, const uint8_t* p) {
  const CpuMemoryContext& ctx = mem_tables.memory_contexts[cpu];
  if (ctx.ram_base && p >= ctx.ram_base && p < ctx.ram_base + ctx.ram_length)
    return static_cast<uint64_t>(ctx.ram_base + ctx.ram_length - p);
  for (const ExternalBlock* b = mem_tables.external_blocks; b->data; ++b) {
    uint64_t size = uint64_t{b->end} - b->start + 1;
    if (b->region == REGION_CPU0 + cpu && p >= b->data && p < b->data + size)
      return static_cast<uint64_t>(b->data + size - p);
  }
  return 0;
}

void register_items(const char* module, int instance, const char* name, uint8_t* data, int width, uint64_t bytes) {
  switch (width) {
    case 8: state_item_u8(module, instance, name, data, static_cast<int>(bytes)); break;
    case 16: state_item_u16(module, instance, name, reinterpret_cast<uint16_t*>(data), static_cast<int>(bytes >> 1)); break;
    case 32: state_item_u32(module, instance, name, reinterpret_cast<uint32_t*>(data), static_cast<int>(bytes >> 2)); break;
    default: break;
  }
}

}  // namespace

void state_range_merge(std::vector<StateRange>& list, uint32_t start, uint32_t end, uint32_t kind) {
  uint64_t a = start, b = end;  // 64 bits: a range may end at 0xFFFFFFFF
  size_t i = 0;
  while (i < list.size() && list[i].end < a)
    ++i;
  while (a <= b) {
    if (i == list.size() || list[i].start > a) {
      uint64_t top = i == list.size() ? b : std::min<uint64_t>(b, uint64_t{list[i].start} - 1);
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(i),
                  StateRange{static_cast<uint32_t>(a), static_cast<uint32_t>(top), kind});
      a = top + 1;
      ++i;
      continue;
    }
    if (list[i].start < a) {  // the part before a keeps its kind
      StateRange head{list[i].start, static_cast<uint32_t>(a - 1), list[i].kind};
      list[i].start = static_cast<uint32_t>(a);
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), head);
      ++i;
    }
    if (list[i].end > b) {  // the part after b keeps its kind; merge into the part inside
      StateRange part{static_cast<uint32_t>(a), static_cast<uint32_t>(b), list[i].kind};
      list[i].start = static_cast<uint32_t>(b + 1);
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), part);
    }
    StateRange& node = list[i];
    if (kind & 0x00FF)
      node.kind = (node.kind & ~0x00FFu) | (kind & 0x00FF);
    if (kind & 0xFF00)
      node.kind = (node.kind & ~0xFF00u) | (kind & 0xFF00);
    a = uint64_t{node.end} + 1;
    ++i;
  }
}

void memory_register_range(int cpu, uint32_t start, uint32_t end) {
  char name[32];
  std::snprintf(name, sizeof name, "%08x-%08x", start, end);
  uint8_t* data = address_to_pointer(cpu, start);
  if (data)
    register_items("memory", cpu, name, data, mem_tables.memory_contexts[cpu].memory.data_bits,
                   uint64_t{end} - start + 1);
}

void memory_register_state() {
  BankUse banks[MAX_BANKS + 1];
  for (BankUse& b : banks) b = BankUse{0, -1};

  for (int c = 0; c < cpu_count() && c < MAX_CPU; ++c) {
    const CpuMemoryContext& ctx = mem_tables.memory_contexts[c];
    const CpuSetup& setup = Machine->config->cpus[c];
    std::vector<StateRange> list;
    // Unmapped addresses of such a CPU behave as RAM (inside its region).
    if (ctx.memory.addr_bits <= 20 && ctx.ram_length > 0) {
      uint64_t top = std::min<uint64_t>(uint64_t{1} << ctx.memory.addr_bits, ctx.ram_length) - 1;
      state_range_merge(list, 0, static_cast<uint32_t>(top), READ_RAM | WRITE_RAM);
    }
    if (const ReadMapRow* map = setup.mem_read_map) {
      for (int i = map_row_count(map) - 1; i >= 0; --i) {
        const ReadMapRow& r = map[i];
        if (map_row_is_marker(r))
          continue;
        uint32_t kind = read_kind(r.handler);
        note_bank(banks, r.handler, r.start, r.end, c);
        if (r.start <= r.end)
          state_range_merge(list, r.start, r.end, kind);
      }
    }
    if (const WriteMapRow* map = setup.mem_write_map) {
      for (int i = map_row_count(map) - 1; i >= 0; --i) {
        const WriteMapRow& r = map[i];
        if (map_row_is_marker(r))
          continue;
        uint32_t kind = write_kind(r);
        note_bank(banks, r.handler, r.start, r.end, c);
        if (r.start <= r.end)
          state_range_merge(list, r.start, r.end, kind);
      }
    }
    // Maximal runs of adjacent RAM-like nodes.
    for (size_t i = 0; i < list.size();) {
      if (!(list[i].kind & (READ_RAM | WRITE_RAM))) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j + 1 < list.size() && (list[j + 1].kind & (READ_RAM | WRITE_RAM)) &&
             list[j + 1].start == uint64_t{list[j].end} + 1)
        ++j;
      register_run(c, list[i].start, list[j].end);
      i = j + 1;
    }
  }

  for (int n = HANDLER_BANK1; n <= static_cast<int>(HANDLER_BANK24); ++n) {
    const BankUse& use = banks[n];
    if (use.size == 0 || !active_mem.bank_base[n])
      continue;
    // Never more than the memory behind the base: a shorter range may set it
    // near the end of the CPU's memory.
    uint64_t bytes = std::min<uint64_t>(use.size, bytes_left(use.cpu, active_mem.bank_base[n]));
    if (bytes > 0)
      register_items("bank", n, "ram", active_mem.bank_base[n], mem_tables.memory_contexts[use.cpu].memory.data_bits,
                     bytes);
  }
}
