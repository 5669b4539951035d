#include "src/run/validity.h"

#include <strings.h>

#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "src/cpu/cpuintrf.h"
#include "src/drawing/element.h"
#include "src/input/inputports.h"
#include "src/input/setting_texts.h"
#include "src/machine/machine.h"
#include "src/memory/memory.h"
#include "src/romsets/roms.h"

namespace {

constexpr uint32_t REGION_TYPE_LAST = 0xa1;  // CPU regions 0x81 on, then the data regions
constexpr int REGION_TYPE_SLOTS = REGION_TYPE_LAST + 1;
constexpr uint32_t MEMPORT_DIRECTION_BITS = 0xc0000000;
constexpr uint32_t MEMPORT_WIDTH_BITS = 0x3;

// The state of one check: whether any line was printed.
struct CheckState {
  int faulty;
};
CheckState check;

__attribute__((format(printf, 1, 2))) void fault(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  check.faulty = 1;
}

// printf's own rendering of a null text, without handing it the null.
const char* shown(const char* text) { return text ? text : "(null)"; }

bool same_text(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

void check_clone_chain(const SystemDriver& d) {
  if (d.parent == &d)
    fault("%s: %s is set as a clone of itself\n", shown(d.parent->source_path), shown(d.parent->name));
  // the placeholder record stands above every main set: a clone of a main set is fine
  if (d.parent && d.parent->parent && !(d.parent->parent->flags & SYSFLAG_PLACEHOLDER))
    fault("%s: %s is a clone of a clone\n", shown(d.source_path), shown(d.name));
}

void check_pairs(const SystemDriver& d, const SystemDriver* const* later) {
  for (; *later; ++later) {
    const SystemDriver& e = **later;
    if (same_text(d.name, e.name))
      fault("%s: %s is a duplicate name (%s, %s)\n", shown(d.source_path), shown(d.name), shown(d.source_path),
            shown(e.source_path));
    if (same_text(d.description, e.description))
      fault("%s: %s is a duplicate description (%s, %s)\n", shown(d.description), shown(d.source_path),
            shown(d.name), shown(e.name));
    if (d.rom_list && d.rom_list == e.rom_list && !(d.flags & SYSFLAG_PLACEHOLDER) &&
        !(e.flags & SYSFLAG_PLACEHOLDER))
      fault("%s: %s and %s use the same ROM set\n", shown(d.source_path), shown(d.name), shown(e.name));
  }
}

// Names must work on every host's file system and inside zips made on any:
// lower case, at most eight characters and a three-letter extension.
void check_rom_name(const SystemDriver& d, const char* name) {
  for (const char* c = name; *c; ++c)
    if (*c != std::tolower(static_cast<unsigned char>(*c)))
      fault("%s: %s has upper case ROM name %s\n", shown(d.source_path), shown(d.name), name);
  const char* dot = std::strchr(name, '.');
  size_t stem = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
  size_t extension = dot ? std::strlen(dot) : 0;  // the dot counted
  if (stem > 8 || extension > 4)
    fault("%s: %s has >8.3 ROM name %s\n", shown(d.source_path), shown(d.name), name);
}

// The last byte an entry touches, one past it: offset + decoded length (a
// length word of all ones in its low 11 bits stands for none).
uint64_t entry_extent(const RomModule& entry) {
  if ((entry.length & ROMLEN_ZERO) == ROMLEN_ZERO)
    return entry.offset;
  return uint64_t{entry.offset} + rom_decoded_length(entry.length);
}

// The region lengths of a ROM list, by region type. One array holds a
// region's length at its index in the list and at its type, both written
// with each region header, so a later header may overwrite an earlier one's
// slot; the element decode check reads it by type.
struct RegionLengths {
  uint32_t by_slot[REGION_TYPE_SLOTS];
  uint32_t of_type(int32_t type) const {
    return type >= 0 && type < REGION_TYPE_SLOTS ? by_slot[type] : 0;
  }
};

void check_rom_list(const SystemDriver& d, RegionLengths& lengths) {
  int count_of_type[REGION_TYPE_SLOTS] = {};
  int region_index = -1;
  uint32_t region_length = 0;  // of the current region; none before the first header
  const char* last_name = nullptr;
  for (const RomModule* entry = d.rom_list; entry->kind_or_name != ROM_TERMINATOR && entry->kind_or_name != 0;
       ++entry) {
    if (entry->kind_or_name == ROM_REGION) {
      ++region_index;
      uint32_t type = entry->crc_or_value;
      if (type != 0 && (type < REGION_CPU0 || type > REGION_TYPE_LAST))
        fault("%s: %s has invalid ROM_REGION type %x\n", shown(d.source_path), shown(d.name), type);
      region_length = entry->length;
      if (type < REGION_TYPE_SLOTS) {
        ++count_of_type[type];
        lengths.by_slot[type] = entry->length;
      }
      if (region_index < REGION_TYPE_SLOTS)
        lengths.by_slot[region_index] = entry->length;
      continue;
    }
    if (const char* name = rom_file_name(*entry)) {
      last_name = name;
      check_rom_name(d, name);
    }
    if (entry_extent(*entry) > region_length)
      fault("%s: %s has ROM %s extending past the defined memory region\n", shown(d.source_path), shown(d.name),
            shown(last_name));
  }
  // type 0 is the untyped region, of which a list may hold several
  for (int type = 1; type < REGION_TYPE_SLOTS; ++type)
    if (count_of_type[type] > 1)
      fault("%s: %s has duplicated ROM_REGION type %x\n", shown(d.source_path), shown(d.name), type);
}

// The width bits a map's marker must carry on a bus of that many bits; 0
// for a bus the check does not know.
uint32_t marker_width_for_bus(int bus_width) {
  switch (bus_width) {
    case 8: return MEMPORT_WIDTH_8;
    case 16: return MEMPORT_WIDTH_16;
    case 32: return MEMPORT_WIDTH_32;
    default: return 0;
  }
}

void check_marker_width(const SystemDriver& d, int cpu, int bus_width, uint32_t marker) {
  uint32_t wanted = marker_width_for_bus(bus_width);
  if (wanted != 0 && (marker & MEMPORT_WIDTH_BITS) != wanted)
    fault("%s: %s cpu #%d uses wrong data width memory handlers! (width = %d, memory = %08x)\n",
          shown(d.source_path), shown(d.name), cpu, bus_width, marker);
}

// The rows of a memory map up to its end row; marker rows are passed over.
template <typename Row>
void check_map_rows(const SystemDriver& d, const Row* row, uint32_t alignment, const char* direction) {
  const uint32_t low = alignment - 1;
  for (;; ++row) {
    if (row->start == MEMPORT_MARKER) {
      if (row->end == 0)
        return;
      continue;
    }
    if (row->end < row->start)
      fault("%s: %s wrong memory %s handler start = %08x > end = %08x\n", shown(d.source_path), shown(d.name),
            direction, row->start, row->end);
    if ((row->start & low) != 0 || (row->end & low) != low)
      fault("%s: %s wrong memory %s handler start = %08x, end = %08x ALIGN = %d\n", shown(d.source_path),
            shown(d.name), direction, row->start, row->end, alignment);
  }
}

void check_memory_maps(const SystemDriver& d, int cpu, const CpuSetup& entry) {
  const uint32_t alignment = static_cast<uint32_t>(intf_row_alignment(entry.type_word));
  const int bus_width = intf_row_data_bus_width(entry.type_word);
  if (const ReadMapRow* map = entry.mem_read_map) {
    if (map->start != MEMPORT_MARKER || map->end == MEMPORT_MARKER ||
        (map->end & MEMPORT_DIRECTION_BITS) != MEMPORT_DIRECTION_READ)
      fault("%s: %s wrong MEMPORT_READ_START\n", shown(d.source_path), shown(d.name));
    check_marker_width(d, cpu, bus_width, map->end);
    check_map_rows(d, map, alignment, "read");
  }
  if (const WriteMapRow* map = entry.mem_write_map) {
    if (map->start != MEMPORT_MARKER || (map->end & MEMPORT_DIRECTION_BITS) != MEMPORT_DIRECTION_WRITE)
      fault("%s: %s wrong MEMPORT_WRITE_START\n", shown(d.source_path), shown(d.name));
    check_marker_width(d, cpu, bus_width, map->end);
    check_map_rows(d, map, alignment, "write");
  }
}

// The bytes an element bank reads must lie inside its region: the bank's
// elements from its start offset (rounded down to a whole element stride in
// bytes) up to the last element's highest plane.
void check_decode_list(const SystemDriver& d, const ElementDecodeRow* rows, const RegionLengths& lengths) {
  for (int i = 0; i < MAX_GFX_ELEMENTS && rows[i].region != -1; ++i) {
    const ElementLayout* layout = rows[i].layout;
    if (!layout || (layout->total & LAYOUT_FRACTION))
      continue;
    const int64_t stride = layout->element_bit_stride;
    uint32_t max_plane = 0;
    for (uint32_t offset : layout->plane_bit_offsets)
      if (offset > max_plane)
        max_plane = offset;
    const int64_t needed = (stride * layout->total + (max_plane & -stride)) / 8;
    const int64_t room = int64_t{lengths.of_type(rows[i].region)} - (rows[i].start & -(stride / 8));
    if (needed > room)
      fault("%s: %s has gfx[%d] extending past allocated memory\n", shown(d.source_path), shown(d.name), i);
  }
}

bool is_entry(const char* name, int entry) { return name == DEF_STR[entry]; }

bool is_coinage(int entry) { return entry >= STR_9C_1C && entry <= STR_FREE_PLAY; }

// Switch names: the standard texts by their table entries, not by copies,
// and the customary order of the common settings.
void check_switch_names(const SystemDriver& d, const InputPortDef* defs) {
  for (const InputPortDef* r = defs; r->type != IPT_TERMINATOR; ++r) {
    const char* n = r->name;
    if (!n || n == IP_NAME_FROM_TABLE)
      continue;
    const InputPortDef& next = r[1];
    const int own = setting_text_index(n);
    const int last = own >= 0 ? own : SETTING_TEXT_COUNT;
    for (int k = 0; k < last; ++k)
      if (strcasecmp(n, DEF_STR[k]) == 0)
        fault("%s: %s must use DEF_STR( %s )\n", shown(d.source_path), shown(d.name), n);
    if (is_entry(n, STR_ON) && is_entry(next.name, STR_OFF))
      fault("%s: %s has inverted Off/On dipswitch order\n", shown(d.source_path), shown(d.name));
    if (is_entry(n, STR_YES) && is_entry(next.name, STR_NO))
      fault("%s: %s has inverted No/Yes dipswitch order\n", shown(d.source_path), shown(d.name));
    if (strcasecmp(n, "table") == 0)
      fault("%s: %s must use DEF_STR( Cocktail ), not %s\n", shown(d.source_path), shown(d.name), n);
    if (is_entry(n, STR_CABINET) && is_entry(next.name, STR_UPRIGHT) && r->default_value != next.default_value)
      fault("%s: %s Cabinet must default to Upright\n", shown(d.source_path), shown(d.name));
    if (is_entry(n, STR_COCKTAIL) && is_entry(next.name, STR_UPRIGHT))
      fault("%s: %s has inverted Upright/Cocktail dipswitch order\n", shown(d.source_path), shown(d.name));
    const int following = setting_text_index(next.name);
    if (is_coinage(own) && is_coinage(following) && own >= following)
      fault("%s: %s has unsorted coinage %s > %s\n", shown(d.source_path), shown(d.name), n, next.name);
    if (is_entry(n, STR_FLIP_SCREEN) && !is_entry(next.name, STR_OFF))
      fault("%s: %s has wrong Flip Screen option %s\n", shown(d.source_path), shown(d.name), shown(next.name));
    // the row after the switch's second setting; none past the list's end
    if (is_entry(n, STR_DEMO_SOUNDS) && next.type != IPT_TERMINATOR) {
      const InputPortDef& after = r[2];
      if (is_entry(after.name, STR_ON) && r->default_value != after.default_value)
        fault("%s: %s Demo Sounds must default to On\n", shown(d.source_path), shown(d.name));
    }
  }
}

void check_driver(const SystemDriver& d, const SystemDriver* const* later) {
  check_clone_chain(d);
  check_pairs(d, later);
  // the machine's tables are checked against the regions of its ROM list
  if (d.rom_list) {
    RegionLengths lengths{};
    check_rom_list(d, lengths);
    if (const MachineSetup* config = d.config) {
      // every entry that names a CPU, also after an empty one
      for (int cpu = 0; cpu < MAX_CPU; ++cpu)
        if (config->cpus[cpu].type_word != 0)
          check_memory_maps(d, cpu, config->cpus[cpu]);
      if (config->gfx_decode_list)
        check_decode_list(d, config->gfx_decode_list, lengths);
    }
  }
  if (d.port_defs && d.port_defs[0].type != IPT_TERMINATOR)
    check_switch_names(d, d.port_defs);
}

}  // namespace

int check_driver_tables(const SystemDriver* const* list) {
  check = CheckState{};
  for (const SystemDriver* const* d = list; *d; ++d)
    check_driver(**d, d + 1);
  return check.faulty;
}

int check_driver_tables() { return check_driver_tables(system_list); }
