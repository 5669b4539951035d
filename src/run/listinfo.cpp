/*
 * Writes a text description of each system in a driver list as nested "machine ( ... )" blocks,
 * read straight from the static driver tables. One call per system prints the identity lines, then
 * hands the same stream and driver to separate writers for ROM files, chips, video, inputs, dip
 * switches and status, so the order of those calls is the order of the output. The writers share
 * no state and depend on each other only for their place in the text. Free text goes through one
 * quoting routine, while chip names are flattened to single words and file names are printed as
 * they are.
 */
#include "src/run/listinfo.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "src/cpu/cpuintrf.h"
#include "src/input/inputports.h"
#include "src/machine/machine.h"
#include "src/romsets/roms.h"
#include "src/sound/sndintrf.h"
#include "src/ui/datafile.h"

namespace {

// A parent that is a system of its own, not the placeholder every main set names.
const SystemDriver* real_parent(const SystemDriver* driver) {
  // Null stands both for no parent and for a placeholder parent, so callers need a single test
  // before printing the parent's name.
  const SystemDriver* parent = driver->parent;
  return parent && !(parent->flags & SYSFLAG_PLACEHOLDER) ? parent : nullptr;
}

// Decides whether the year line is printed: "1985" passes, while "198?" fails at its last
// character. An empty string passes, as the loop finds nothing to refuse.
bool digits_only(const char* text) {
  for (; *text; ++text)
    if (*text < '0' || *text > '9')
      return false;
  return true;
}

// A chip name as one word: blanks, quotes and parentheses become "_".
void print_chip_name(FILE* out, const char* name) {
  if (!name) {
    std::fputs("null", out);
    return;
  }
  for (; *name; ++name) {
    // The cast matters: isspace is undefined for negative values, which a plain char above 127 can
    // be.
    unsigned char c = static_cast<unsigned char>(*name);
    std::fputc(std::isspace(c) || c == '"' || c == '(' || c == ')' ? '_' : c, out);
  }
}

// The parent's file this one merges with: the first of the same CRC, unless
// a later one of the same CRC also has the same name.
const char* merge_name(const SystemDriver* parent, const RomModule* file) {
  // The scan covers all regions of the parent and does not stop at a hit. For a file "b.bin" whose
  // CRC the parent holds as "a.bin" and then "b.bin", found is first "a.bin" and is then replaced
  // by the exact name. A null result means no named file shares the CRC, and the caller prints no
  // merge field.
  const char* found = nullptr;
  const char* name = rom_file_name(*file);
  for (const RomModule* region = romlist_region_head(parent); region; region = romlist_region_after(region)) {
    for (const RomModule* f = romlist_file_head(region); f; f = romlist_file_after(f)) {
      if (f->crc_or_value != file->crc_or_value)
        continue;
      const char* candidate = rom_file_name(*f);
      if (!found || (candidate && name && std::strcmp(candidate, name) == 0))
        found = candidate;
    }
  }
  return found;
}

// Turns a region type into a name and a number counted from 1 within its range: 0x8a lies in
// 0x89-0x90, so it prints "gfx2" (0x8a - 0x89 + 1). A range of one value gets no number, so 0x91
// is plain "proms". A type outside the table is printed in hex.
void print_region(FILE* out, uint32_t type) {
  struct Range {
    uint32_t first, last;
    const char* name;
  };
  static constexpr Range ranges[] = {
      {0x81, 0x88, "cpu"}, {0x89, 0x90, "gfx"}, {0x91, 0x91, "proms"}, {0x92, 0x99, "sound"}, {0x9a, 0xa1, "user"},
  };
  for (const Range& r : ranges) {
    if (type < r.first || type > r.last)
      continue;
    if (r.first == r.last)
      std::fprintf(out, " region %s", r.name);
    else
      std::fprintf(out, " region %s%u", r.name, type - r.first + 1);
    return;
  }
  std::fprintf(out, " region 0x%x", type);
}

// These are whole-value comparisons, not bit tests: a word name appears only when that flag stands
// alone, and any combination is printed in hex so no bit is lost.
void print_region_flags(FILE* out, uint32_t flags) {
  if (flags == 0)
    return;
  if (flags == RF_FREE_AFTER_START)
    std::fputs(" flags dispose", out);
  else if (flags == RF_SKIP_WITHOUT_SOUND)
    std::fputs(" flags soundonly", out);
  else
    std::fprintf(out, " flags 0x%x", flags);
}

// A driver without a config gets one shared default setup, so the writers can dereference the
// result without a null check.
const MachineSetup* setup_of(const SystemDriver* driver) {
  static const MachineSetup none{};
  return driver->config ? driver->config : &none;
}

// Sound counts as present with either a sound chip or a CPU marked CPU_FLAG_MUTE_HALTS, the same
// flag that labels a CPU as audio in the chip lines.
bool has_sound(const MachineSetup& setup) {
  for (const SoundSetup& s : setup.sounds)
    if (s.sound_type != SOUND_NONE)
      return true;
  for (const CpuSetup& c : setup.cpus)
    if (c.type_word & CPU_FLAG_MUTE_HALTS)
      return true;
  return false;
}

// The mask is needed because the upper bits of a row's type hold flags or parameters that would
// defeat a plain comparison.
bool ends_ports(const InputPortDef& row) { return (row.type & IPT_TYPE_MASK) == IPT_TERMINATOR; }

}  // namespace

// Writes text as a quoted string with backslash escapes; null gives an empty pair of quotes. Bytes
// 7 to 13 index the letter table, so a newline (10) takes controls[3] and becomes \n. Other bytes
// outside 32-126 become two hex digits, which keeps the output plain ASCII.
void info_print_quoted(FILE* out, const char* text) {
  std::fputc('"', out);
  for (const char* p = text ? text : ""; *p; ++p) {
    // Without the cast, a byte such as 0xe9 could be negative where char is signed and print as
    // ffffffe9 instead of e9.
    unsigned char c = static_cast<unsigned char>(*p);
    static constexpr char controls[] = "abtnvfr";  // bytes 7-13
    if (c >= 7 && c <= 13)
      std::fprintf(out, "\\%c", controls[c - 7]);
    else if (c == '"' || c == '\\')
      std::fprintf(out, "\\%c", c);
    else if (c < 32 || c > 126)
      std::fprintf(out, "\\x%02x", c);
    else
      std::fputc(c, out);
  }
  std::fputc('"', out);
}

void info_write_roms(FILE* out, const SystemDriver* driver) {
  const SystemDriver* parent = real_parent(driver);
  if (parent)
    std::fprintf(out, "\tromof %s\n", parent->name);
  for (const RomModule* region = romlist_region_head(driver); region; region = romlist_region_after(region)) {
    for (const RomModule* file = romlist_file_head(region); file; file = romlist_file_after(file)) {
      const char* name = rom_file_name(*file);
      // The lookup uses the direct parent, placeholder included, unlike the romof line above: a
      // main set can show merge names without a romof. A CRC of 0 is skipped, since otherwise
      // unrelated files with no CRC would match each other.
      const char* merge = file->crc_or_value && driver->parent ? merge_name(driver->parent, file) : nullptr;
      std::fputs("\trom (", out);
      if (name && *name)
        std::fprintf(out, " name %s", name);
      if (merge)
        std::fprintf(out, " merge %s", merge);
      std::fprintf(out, " size %d", static_cast<int>(romlist_file_size(file)));
      std::fprintf(out, " crc %08x", file->crc_or_value);
      // In a region's own row the CRC field carries the region type and the offset field its
      // flags; only in file rows do they mean CRC and offset.
      print_region(out, region->crc_or_value);
      print_region_flags(out, region->offset);
      std::fprintf(out, " offs %x", file->offset);
      std::fputs(" )\n", out);
    }
  }
}

void info_write_chips(FILE* out, const SystemDriver* driver) {
  const MachineSetup& setup = *setup_of(driver);
  for (const CpuSetup& cpu : setup.cpus) {
    // Unused slots are skipped rather than ending the loop, so a gap does not hide later CPUs.
    if (cpu.type_word == 0)
      continue;
    std::fputs(cpu.type_word & CPU_FLAG_MUTE_HALTS ? "\tchip ( type cpu flags audio" : "\tchip ( type cpu", out);
    std::fputs(" name ", out);
    print_chip_name(out, intf_row_name(cpu.type_word));
    std::fprintf(out, " clock %d )\n", cpu.clock_hz);
  }
  for (const SoundSetup& sound : setup.sounds) {
    if (sound.sound_type == SOUND_NONE)
      continue;
    int instances = audio_chip_instances(&sound);
    int clock = audio_chip_base_clock(&sound);
    // One line per instance, and at least one even when the reported count is 0 or less, so a
    // configured chip is never missing from the list.
    for (int i = 0; i < (instances > 1 ? instances : 1); ++i) {
      std::fputs("\tchip ( type audio name ", out);
      print_chip_name(out, audio_chip_label(&sound));
      if (clock)
        std::fprintf(out, " clock %d", clock);
      std::fputs(" )\n", out);
    }
  }
}

void info_write_video(FILE* out, const SystemDriver* driver) {
  const MachineSetup& setup = *setup_of(driver);
  bool vector = setup.video_flags & VIDEO_VECTOR_DISPLAY;
  std::fputs(vector ? "\tvideo ( screen vector" : "\tvideo ( screen raster", out);
  const Rect& area = setup.default_visible_rect;
  // Both bounds are inclusive, hence the + 1: 0 to 255 is 256 pixels wide.
  int width = area.max_x - area.min_x + 1;
  int height = area.max_y - area.min_y + 1;
  bool swapped = driver->flags & ORIENT_TRANSPOSE;
  // The rectangle is stored before rotation, so a transposed system swaps its sides: 256 by 224 is
  // listed as vertical with x 224 y 256. Vector screens take the orientation but print no size.
  if (swapped) {
    int t = width;
    width = height;
    height = t;
  }
  std::fprintf(out, " orientation %s", swapped ? "vertical" : "horizontal");
  if (!vector)
    std::fprintf(out, " x %d y %d", width, height);
  std::fprintf(out, " colors %d freq %f )\n", setup.total_colors, static_cast<double>(setup.frame_rate));
}

// Gathers everything in one pass over the port rows, then prints. Buttons and coins are the
// highest number seen, not a count of rows, so a lone third button gives "buttons 3". A later row
// with a control type overrides an earlier one, leaving a single control per system.
void info_write_input(FILE* out, const SystemDriver* driver) {
  int players = 0, buttons = 0, coins = 0;
  const char* control = nullptr;
  bool service = false, tilt = false;
  for (const InputPortDef* row = driver->port_defs; row && !ends_ports(*row); ++row) {
    uint32_t type = row->type & IPT_TYPE_MASK;
    // A continuation row's upper bits are its parameters, not player flags.
    if (type != IPT_CONTINUATION) {
      // The player field starts at bit 16 and counts from 0, so a field of 1 means player 2. Rows
      // without player bits count as player 1.
      int player = static_cast<int>((row->type & IPF_PLAYER_MASK) >> 16) + 1;
      if (player > players)
        players = player;
    }
    bool four_way = row->type & IPF_NO_DIAGONALS;
    if (type >= IPT_STICK_UP && type <= IPT_STICK_RIGHT)
      control = four_way ? "joy4way" : "joy8way";
    else if (type >= IPT_RSTICK_UP && type <= IPT_LSTICK_RIGHT)
      control = four_way ? "doublejoy4way" : "doublejoy8way";
    else if (type == IPT_PADDLE)
      control = "paddle";
    else if (type == IPT_DIAL)
      control = "dial";
    else if (type == IPT_TRACK_X || type == IPT_TRACK_Y)
      control = "trackball";
    else if (type == IPT_AD_STICK_X || type == IPT_AD_STICK_Y)
      control = "stick";
    else if (type >= IPT_BUTTON_1 && type < IPT_BUTTON_1 + 8 && static_cast<int>(type - IPT_BUTTON_1 + 1) > buttons)
      buttons = static_cast<int>(type - IPT_BUTTON_1 + 1);
    else if (type >= IPT_COIN_1 && type < IPT_COIN_1 + 4 && static_cast<int>(type - IPT_COIN_1 + 1) > coins)
      coins = static_cast<int>(type - IPT_COIN_1 + 1);
    else if (type == IPT_SERVICE_SWITCH)
      service = true;
    else if (type == IPT_TILT_SWITCH)
      tilt = true;
  }
  std::fprintf(out, "\tinput ( players %d", players);
  if (control)
    std::fprintf(out, " control %s", control);
  if (buttons)
    std::fprintf(out, " buttons %d", buttons);
  if (coins)
    std::fprintf(out, " coins %d", coins);
  if (service)
    std::fputs(" service yes", out);
  if (tilt)
    std::fputs(" tilt yes", out);
  std::fputs(" )\n", out);
}

// Relies on the table layout: a name row is followed directly by its setting rows, and the first
// row of another type, the terminator included, closes the group.
void info_write_dipswitches(FILE* out, const SystemDriver* driver) {
  for (const InputPortDef* row = driver->port_defs; row && !ends_ports(*row); ++row) {
    if ((row->type & IPT_TYPE_MASK) != IPT_DIP_NAME)
      continue;
    std::fputs("\tdipswitch ( name ", out);
    info_print_quoted(out, row->name);
    const char* default_name = nullptr;
    const InputPortDef* setting = row + 1;
    for (; (setting->type & IPT_TYPE_MASK) == IPT_DIP_SETTING; ++setting) {
      std::fputs(" entry ", out);
      info_print_quoted(out, setting->name);
      // The name row holds the default value and the settings hold the candidates; if several
      // match, the last one's name is printed.
      if (setting->default_value == row->default_value)
        default_name = setting->name;
    }
    if (default_name) {
      std::fputs(" default ", out);
      info_print_quoted(out, default_name);
    }
    std::fputs(" )\n", out);
    // Steps back to the group's last row because the outer loop advances once more. With no
    // settings this is the name row itself, so the walk still moves on.
    row = setting - 1;
  }
}

void info_write_driver_status(FILE* out, const SystemDriver* driver) {
  uint32_t f = driver->flags;
  std::fputs("\tdriver (", out);
  std::fputs(f & SYSFLAG_NOT_WORKING ? " status preliminary" : " status good", out);
  // The more serious flag is tested first, so a system with both colour flags set reads
  // preliminary, not imperfect. Sound follows the same order.
  std::fputs(f & SYSFLAG_BAD_COLOURS     ? " color preliminary"
             : f & SYSFLAG_ROUGH_COLOURS ? " color imperfect"
                                         : " color good",
             out);
  std::fputs(f & SYSFLAG_SILENT        ? " sound preliminary"
             : f & SYSFLAG_ROUGH_SOUND ? " sound imperfect"
                                       : " sound good",
             out);
  std::fputs(f & SYSFLAG_NEEDS_16BIT ? " colordeep 16" : " colordeep 8", out);
  std::fputs(" )\n", out);
}

void info_write_machine(FILE* out, const SystemDriver* driver) {
  std::fputs("machine (\n", out);
  std::fprintf(out, "\tname %s\n", driver->name ? driver->name : "");
  if (driver->description) {
    std::fputs("\tdescription ", out);
    info_print_quoted(out, driver->description);
    std::fputc('\n', out);
  }
  if (driver->year && digits_only(driver->year))
    std::fprintf(out, "\tyear %s\n", driver->year);
  if (driver->maker) {
    std::fputs("\tmanufacturer ", out);
    info_print_quoted(out, driver->maker);
    std::fputc('\n', out);
  }
  {
    char history[0x4000];
    // Only a return of 0 leaves text to print; otherwise the history line is omitted.
    if (driver_history_text(driver, history, sizeof history) == 0) {
      std::fputs("\thistory ", out);
      info_print_quoted(out, history);
      std::fputc('\n', out);
    }
  }
  if (const SystemDriver* parent = real_parent(driver))
    std::fprintf(out, "\tcloneof %s\n", parent->name);
  if (driver->rom_list)
    info_write_roms(out, driver);
  info_write_chips(out, driver);
  info_write_video(out, driver);
  const MachineSetup& setup = *setup_of(driver);
  // No sound hardware gives 0 channels whatever the flags say; otherwise bit 0 of sound_flags
  // selects 2 channels over 1.
  std::fprintf(out, "\tsound ( channels %d )\n", !has_sound(setup) ? 0 : setup.sound_flags & 1 ? 2 : 1);
  info_write_input(out, driver);
  info_write_dipswitches(out, driver);
  info_write_driver_status(out, driver);
  std::fputs(")\n\n", out);
}

// The list ends at its first null pointer, so an empty list must still hold that null.
void info_write_list(FILE* out, const SystemDriver* const* list) {
  for (; *list; ++list)
    info_write_machine(out, *list);
}
