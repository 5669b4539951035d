#include "src/host/reports.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "src/host/frontend.h"
#include "src/cpu/cpuintrf.h"
#include "src/machine/cpu_table.h"
#include "src/machine/machine.h"
#include "src/romsets/roms.h"

ReportsState reports_state;

void reports_state_reset() { reports_state = ReportsState{}; }

namespace {

// Systems whose screens are meant to be taller than wide, which the
// orientation report passes over. None of this build's systems is one.
constexpr std::array<std::string_view, 0> upright_screens{};

bool upright_by_design(const char* name) {
  for (std::string_view exempt : upright_screens)
    if (exempt == name)
      return true;
  return false;
}

const MachineSetup& setup_of(const SystemDriver& system) {
  static const MachineSetup none{};
  return system.config ? *system.config : none;
}

struct VisibleSize {
  int width, height;
};
VisibleSize visible_size(const MachineSetup& setup) {
  const Rect& r = setup.default_visible_rect;
  return {r.max_x - r.min_x + 1, r.max_y - r.min_y + 1};
}

// The raster screens of the main sets: the orientation and frame rate
// reports look at nothing else.
bool raster_main_set(const SystemDriver& system) {
  return !system_is_clone(system) && !(setup_of(system).video_flags & VIDEO_VECTOR_DISPLAY);
}

// Every file entry of a system's ROM list, region by region, in list order.
template <typename Visit>
void for_each_file(const SystemDriver& system, Visit visit) {
  romlist_each_file(romlist_region_head(&system), visit);
}

const char* name_of(const RomModule& file) { return text_or_empty(rom_file_name(file)); }

bool same_name(const RomModule& a, const RomModule& b) { return std::strcmp(name_of(a), name_of(b)) == 0; }

// The year as a number; 0 for a text that holds none.
long year_of(const SystemDriver& system) {
  if (!system.year)
    return 0;
  errno = 0;
  long year = std::strtol(system.year, nullptr, 10);
  return errno ? 0 : year;
}

}  // namespace

int report_missing_own_roms(DriverList list, OwnRomsTest all_absent) {
  int total = 0;
  while (list[total]) ++total;
  for (int i = 0; i < total; ++i) {
    const SystemDriver& system = *list[i];
    if (all_absent(&system) == 1) {
      if (reports_state.lmr_header_pending) {
        std::printf("game      clone of  description\n--------  --------  -----------\n");
        reports_state.lmr_header_pending = 0;
      }
      std::printf("%-10s%-10s%s\n", text_or_empty(system.name), system.parent ? text_or_empty(system.parent->name) : "",
                  text_or_empty(system.description));
    }
    std::fprintf(stderr, "%d%%\r", (i + 1) * 100 / total);
  }
  return 0;
}

int report_wrong_orientation(DriverList list) {
  for (; *list; ++list) {
    const SystemDriver& system = **list;
    if (!raster_main_set(system))
      continue;
    VisibleSize size = visible_size(setup_of(system));
    if (size.width <= size.height && !upright_by_design(text_or_empty(system.name)))
      std::printf("%s %dx%d\n", text_or_empty(system.name), size.width, size.height);
  }
  return 0;
}

// A screen of 245 to 256 lines at more than 57 frames a second is most likely
// a 50 Hz machine given the wrong rate.
int report_wrong_fps(DriverList list) {
  for (; *list; ++list) {
    const SystemDriver& system = **list;
    if (!raster_main_set(system))
      continue;
    const MachineSetup& setup = setup_of(system);
    VisibleSize size = visible_size(setup);
    if (setup.frame_rate > 57.0f && size.height >= 245 && size.height <= 256)
      std::printf("%s %dx%d %fHz\n", text_or_empty(system.name), size.width, size.height,
                  static_cast<double>(setup.frame_rate));
  }
  return 0;
}

int report_crcs(DriverList list) {
  for (; *list; ++list) {
    const SystemDriver& system = **list;
    for_each_file(system, [&](const RomModule& file) {
      std::printf("%08x %-12s %s\n", file.crc_or_value, name_of(file), text_or_empty(system.description));
    });
  }
  return 0;
}

// One ROM under two names in two sets: one of the names is likely wrong.
int report_duplicate_crcs(DriverList list) {
  for (DriverList i = list; *i; ++i) {
    for_each_file(**i, [&](const RomModule& f) {
      if (f.crc_or_value == 0)
        return;
      for (DriverList j = i + 1; *j; ++j)
        for_each_file(**j, [&](const RomModule& g) {
          if (g.crc_or_value == f.crc_or_value && !same_name(f, g))
            std::printf("%08x %-12s %-8s <-> %-12s %-8s\n", f.crc_or_value, name_of(f), text_or_empty((*i)->name),
                        name_of(g), text_or_empty((*j)->name));
        });
    });
  }
  return 0;
}

// A clone's ROM of its parent's name must be the parent's (or a bad dump of
// it, marked by the complemented CRC, or one without a good dump); when none
// of the clone's ROMs of that name agrees, the parent's ROM may sit in the
// clone under another name.
int report_wrong_merges(DriverList list) {
  for (DriverList i = list; *i; ++i) {
    const SystemDriver& a = **i;
    for_each_file(a, [&](const RomModule& f) {
      const uint32_t crc = f.crc_or_value;
      if (crc == 0)
        return;
      for (DriverList j = list; *j; ++j) {
        const SystemDriver& b = **j;
        // a parent meets each clone once, from the parent; two clones of one
        // parent once, from the earlier
        if (j == i || !system_is_clone(b) || !(b.parent == &a || (j > i && b.parent == a.parent)))
          continue;
        bool agreed = false;
        for_each_file(b, [&](const RomModule& g) {
          if (!same_name(f, g))
            return;
          if (g.crc_or_value == 0 || g.crc_or_value == crc || g.crc_or_value == ~crc)
            agreed = true;
          else
            std::printf("%-12s %08x %-8s <-> %08x %-8s\n", name_of(f), crc, text_or_empty(a.name), g.crc_or_value,
                        text_or_empty(b.name));
        });
        if (agreed)
          continue;
        for_each_file(b, [&](const RomModule& g) {
          if (!same_name(f, g) && g.crc_or_value == crc)
            std::printf("%08x %-12s %-8s <-> %-12s %-8s\n", crc, name_of(f), text_or_empty(a.name), name_of(g),
                        text_or_empty(b.name));
        });
      }
    });
  }
  return 0;
}

int report_rom_sizes(DriverList list) {
  for (; *list; ++list) {
    const SystemDriver& system = **list;
    if (system_is_clone(system))
      continue;
    uint64_t total = 0;  // files and their continuations: reloads, fills and copies add no bytes
    for_each_file(system, [&](const RomModule& file) { total += romlist_file_size(&file); });
    std::printf("%-8s\t%-5s\t%u\n", text_or_empty(system.name), text_or_empty(system.year),
                static_cast<unsigned>(total));
  }
  return 0;
}

// A column per CPU type; the Dummy CPU, an empty entry, has none.
int report_cpus_by_year(DriverList list) {
  for (int type = 1; type < CPU_INTF_ROWS; ++type) std::printf("\t%s", intf_row_name(type));
  std::printf("\n");
  for (int year = 1980; year <= 1995; ++year) {
    int count[CPU_INTF_ROWS] = {};
    for (DriverList d = list; *d; ++d) {
      const SystemDriver& system = **d;
      if (system_is_clone(system) || year_of(system) != year)
        continue;
      uint32_t type = cpu_number_of(setup_of(system).cpus[0].type_word);
      if (type < CPU_INTF_ROWS)
        ++count[type];
    }
    std::printf("%d", year);
    for (int type = 1; type < CPU_INTF_ROWS; ++type) std::printf("\t%d", count[type]);
    std::printf("\n");
  }
  return 0;
}
