// The debugger's names for addresses: the memory map row that serves an
// address (its RAM, bank, NOP or input-port row, counted in map order, or the
// ROM file the address falls in), and the disassembly title built on them.
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "src/cpu/cpuintrf.h"
#include "src/input/inputports.h"
#include "src/memory/memory.h"
#include "src/romsets/roms.h"
#include "src/ui/debugger.h"

namespace {

DebuggerState& d = debugger_state;

constexpr size_t NAME_SIZE = sizeof d.read_names[0];

char* next_name(char (*ring)[NAME_SIZE], int32_t& last, int count) {
  last = (last + 1) % count;
  ring[last][0] = '\0';
  return ring[last];
}

// An offset in the CPU's address units.
unsigned offset_units(uint32_t offset) {
  switch (slice_cpu_addr_shift()) {
    case -1: return offset >> 1;
    case 3: return offset << 3;
    default: return offset;
  }
}

// The read handlers of the input ports 0-15, as map rows hold them.
template <size_t... N>
constexpr std::array<uintptr_t, sizeof...(N)> input_port_handlers(std::index_sequence<N...>) {
  return {reinterpret_cast<uintptr_t>(&input_port_byte<static_cast<int>(N)>)...};
}

int input_port_of(uintptr_t handler) {
  static const std::array<uintptr_t, 16> handlers = input_port_handlers(std::make_index_sequence<16>{});
  for (size_t n = 0; n < handlers.size(); ++n)
    if (handlers[n] == handler)
      return static_cast<int>(n);
  return -1;
}

// The ROM file of the working CPU's code region that holds the address, its
// files taken to lie one after another from the region's start.
void rom_file_label(char* text, uint32_t address, uint32_t row_start, const char* fallback) {
  const uint32_t type = REGION_CPU0 + static_cast<uint32_t>(d.debugger_cpu < 0 ? 0 : d.debugger_cpu);
  const RomModule* region = romlist_region_head(Machine->system);
  while (region && region->crc_or_value != type) region = romlist_region_after(region);
  if (region) {
    uint64_t remaining = address;
    for (const RomModule* file = romlist_file_head(region); file; file = romlist_file_after(file)) {
      const uint64_t size = romlist_file_size(file);
      if (remaining < size) {
        const char* name = rom_file_name(*file);
        std::snprintf(text, NAME_SIZE, "%s+%04X", name ? name : "", offset_units(static_cast<uint32_t>(remaining)));
        return;
      }
      remaining -= size;
    }
  }
  std::snprintf(text, NAME_SIZE, "%s+%04X", fallback, offset_units(address - row_start));
}

const CpuSetup* working_setup() {
  const int cpu = d.debugger_cpu < 0 ? 0 : d.debugger_cpu;
  return Machine->config && cpu < MAX_CPU ? &Machine->config->cpus[cpu] : nullptr;
}

// The labels both maps share: banks 1-16, RAM, ROM, NOP.
bool common_label(uintptr_t handler, char* text, uint32_t address, uint32_t row_start, int ram, int nop) {
  const uint32_t offset = address - row_start;
  if (handler >= HANDLER_BANK1 && handler <= HANDLER_BANK16)
    std::snprintf(text, NAME_SIZE, "BANK%d+%04X", static_cast<int>(handler), offset_units(offset));
  else if (handler == HANDLER_RAM)
    std::snprintf(text, NAME_SIZE, "RAM%d+%04X", ram, offset_units(offset));
  else if (handler == HANDLER_ROM)
    rom_file_label(text, address, row_start, "ROM");
  else if (handler == HANDLER_NOP)
    std::snprintf(text, NAME_SIZE, "NOP%d+%04X", nop, offset_units(offset));
  else
    return false;
  return true;
}

// One map of the working CPU walked for the address into the ring's next
// text: rows in list order, RAM and NOP rows counted as they pass; a row the
// shared labels do not name goes to the map's own label.
template <typename Row, typename Label>
const char* map_name(const Row* CpuSetup::*map, char (*ring)[NAME_SIZE], int32_t& last, uint32_t address,
                     Label own_label) {
  char* text = next_name(ring, last, 16);
  const CpuSetup* cpu = working_setup();
  const Row* rows = cpu ? cpu->*map : nullptr;
  if (!rows)
    return text;
  int ram = 1, nop = 1;
  for (const Row* row = rows;; ++row) {
    if (row->start == MEMPORT_MARKER) {
      if (row->end == 0)
        break;
      continue;
    }
    if (row->start <= address && address <= row->end) {
      if (!common_label(row->handler, text, address, row->start, ram, nop))
        own_label(*row, text, address);
      if (text[0])
        return text;
    }
    if (row->handler == HANDLER_RAM) ++ram;
    if (row->handler == HANDLER_NOP) ++nop;
  }
  return text;
}

}  // namespace

const char* memory_read_name(uint32_t address) {
  return map_name(&CpuSetup::mem_read_map, d.read_names, d.read_name_last, address,
                  [](const ReadMapRow& row, char* text, uint32_t at) {
                    if (const int port = input_port_of(row.handler); port >= 0)
                      std::snprintf(text, NAME_SIZE, "input_port_%d+%04X", port, offset_units(at - row.start));
                  });
}

const char* memory_write_name(uint32_t address) {
  return map_name(&CpuSetup::mem_write_map, d.write_names, d.write_name_last, address,
                  [](const WriteMapRow& row, char* text, uint32_t at) {
                    if (row.handler == HANDLER_RAMROM)
                      rom_file_label(text, at, row.start, "RAMROM");
                  });
}

const char* memory_name(uint32_t address) {
  const char* r = memory_read_name(address);
  const char* w = memory_write_name(address);
  char* text = next_name(d.combined_names, d.combined_name_last, 8);
  if (!r[0] && !w[0])
    std::snprintf(text, NAME_SIZE, "N/A:%04X", static_cast<unsigned>(address));
  else if (std::strcmp(r, w) != 0)
    std::snprintf(text, NAME_SIZE, "%s\t%s", r, w);
  else
    std::snprintf(text, NAME_SIZE, "%s", r);
  return text;
}

namespace {

int operand_digits(int32_t size) {
  switch (size) {
    case 1: case 2: return 2;
    case 3: case 4: return 4;
    case 5: case 6: return 8;
    default: return (slice_cpu_addr_bits() + 3) / 4;
  }
}

const char* kind_prefix(int32_t kind) {
  static const char* const prefixes[] = {"", "#", "=", "$", "<", ">", "*", "<", ">", "*", "P<", "P>"};
  return kind >= 0 && kind < 12 ? prefixes[kind] : "";
}

}  // namespace

const char* dasm_ea_text(uint32_t address) {
  switch (slice_cpu_addr_shift()) {
    case -1: address <<= 1; break;
    case 3: address >>= 3; break;
    default: break;
  }
  const char* name = memory_read_name(address);
  const DebuggerCpuState& c = d.cpus[d.debugger_cpu < 0 ? 0 : d.debugger_cpu];
  const EffectiveAddress& src = c.ea_src;
  const EffectiveAddress& dst = c.ea_dst;
  char* t = d.ea_title;
  const size_t size = sizeof d.ea_title;
  int written;
  if (src.value != -1 && dst.value != -1)
    written = std::snprintf(t, size, "%s\t%s%0*X %s%0*X", name, kind_prefix(src.kind), operand_digits(src.size),
                            static_cast<unsigned>(src.value), kind_prefix(dst.kind), operand_digits(dst.size),
                            static_cast<unsigned>(dst.value));
  else if (src.value != -1 || dst.value != -1) {
    const EffectiveAddress& one = src.value != -1 ? src : dst;
    written = std::snprintf(t, size, "%s\t%s%0*X", name, kind_prefix(one.kind), operand_digits(one.size),
                            static_cast<unsigned>(one.value));
  } else {
    written = std::snprintf(t, size, "%s", name);
  }
  if (written < 0)
    t[0] = '\0';
  return t;
}
