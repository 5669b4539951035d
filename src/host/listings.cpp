/*
 * Prints the front end's catalogue listings to standard output, straight from the driver table.
 * Each listing walks the null-terminated list from front to back, passes every system through its
 * filter and prints one row as it goes, so nothing is collected or sorted first. The status table
 * also scans the whole list again for a system that does not work, to see whether a relative does.
 * The two listings that name one system look it up instead and report an unknown name through
 * their result. No state is kept between calls.
 */
#include "src/host/listings.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "src/host/frontend.h"
#include "src/cpu/cpuintrf.h"
#include "src/machine/machine.h"
#include "src/romsets/roms.h"
#include "src/sound/sndintrf.h"
#include "src/version.h"

namespace {

// The matcher answers 0 for a match, as strcmp does, so the result is turned into a plain yes or
// no here.
bool name_matches(const SystemDriver& system, const char* pattern) {
  return pattern8_match(system.name, pattern) == 0;
}

// A linear search that ignores case and takes the first hit. A driver with a null name is passed
// over before the comparison, since strcasecmp needs a real string. The pointer is a copy, so the
// caller's list stays at its start.
const SystemDriver* named_system(DriverList list, const char* name) {
  for (; *list; ++list)
    if ((*list)->name && strcasecmp((*list)->name, name) == 0)
      return *list;
  return nullptr;
}

// The title as the plain listings print it: ", The" behind a moved title and,
// with clones shown, the variant after a blank.
void print_title(const SystemDriver& system, int show_clones) {
  SystemTitle t = system_title(system.description);
  std::printf("%s", t.text.c_str());
  if (t.moved)
    std::printf(", The");
  // The variant is null when the title has none, and then no trailing blank is printed. A moved
  // title "Foo" with variant "bar" reads "Foo, The bar" with clones shown and "Foo, The" without.
  if (show_clones && t.variant)
    std::printf(" %s", t.variant);
}

// The file name part of a source path.
const char* source_file_name(const char* path) {
  // A null path becomes "" first, because strrchr needs a string. "src/drivers/abc.cpp" gives
  // "abc.cpp", and a path without a slash comes back whole. The result points into the path or at
  // a literal, so nothing is to be freed.
  path = text_or_empty(path);
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// An empty CPU entry reads as the Dummy CPU it stands for.
const char* cpu_name(uint32_t type_word) {
  // Both conditions are needed: a nameless entry of another CPU type stays blank, and a dummy
  // entry that has a name keeps it.
  const char* name = intf_row_name(type_word);
  return cpu_number_of(type_word) == CPU_DUMMY && !*name ? "Dummy" : name;
}

// A system without a configuration gets one shared, value-initialised setup. It is static, so the
// returned reference stays valid, and list_details can loop over its entries without a special
// case.
const MachineSetup& setup_of(const SystemDriver& system) {
  static const MachineSetup none{};
  return system.config ? *system.config : none;
}

// Sets the widths that the rows must keep: 34 characters for the title, 7 for each of the four
// cells and 10 for the name. It carries its own line break.
constexpr char status_rule[] = "+----------------------------------+-------+-------+-------+-------+----------+\n";

// What the columns of the status table mean; printed as it stands.
constexpr char status_notes[] =
    "This list is made from the driver list by the program itself, so it may not be\n"
    "accurate in every detail, particularly in the Screen Flip column.\n"
    "\n"
    "Here are the meanings of the columns:\n"
    "\n"
    "Working\n"
    "=======\n"
    "  NO: the emulation is still in progress; the game does not work yet.\n"
    "\n"
    "Correct Colors\n"
    "==============\n"
    "    YES: the colours are right.\n"
    "  CLOSE: the colours are nearly right, but wrong in places.\n"
    "     NO: the colours are completely wrong.\n"
    "  Some games have colour PROMs that nobody has dumped yet; their colours are\n"
    "  made up by hand, and they still read YES when they look right.\n"
    "\n"
    "Sound\n"
    "=====\n"
    "  PARTIAL: the sound is incomplete or not accurate.\n"
    "  Sounds that the original made with analog circuitry instead of a sound\n"
    "  chip are often missing, or played from samples.\n"
    "\n"
    "Screen Flip\n"
    "===========\n"
    "  Many games were also sold as cocktail tables, whose screen turns over for\n"
    "  the second player. This flipping is often not emulated.\n"
    "\n"
    "Internal Name\n"
    "=============\n"
    "  The name to type on the command line to run the game. Its ROM set must be\n"
    "  in the ROM path, in a .zip file or in a subdirectory of that name. The zip\n"
    "  form is the better one: the files in it are found by their CRC, whatever\n"
    "  their names.\n"
    "\n";

}  // namespace

// Both tests must pass. list_games calls the clone filter directly instead, because its pattern is
// not meant for the short name.
bool listing_shows(const SystemDriver& system, const char* pattern, int show_clones) {
  return shown_by_clone_filter(system, show_clones) && name_matches(system, pattern);
}

// The closing blank is added even when no variant follows; in the status table it vanishes in the
// padding of the title column.
std::string table_title(const SystemDriver& system, int show_clones) {
  SystemTitle t = system_title(system.description);
  std::string text = t.text + (t.moved ? ", The " : " ");
  if (show_clones && t.variant)
    text += t.variant;
  return text;
}

// The list must be given from its start, since a relative may stand before the system itself. Any
// one of the given flags is enough to count as not working.
const char* working_cell(DriverList list, const SystemDriver& system, uint32_t not_working_flags) {
  if (!(system.flags & not_working_flags))
    return "|  Yes  ";
  // The family is one level deep: a clone looks to its parent, a main set to itself. For a broken
  // clone B of a working A, the head is A, which matches in the loop and gives "No(1)".
  const SystemDriver* head = system_is_clone(system) ? system.parent : &system;
  for (; *list; ++list)
    if ((*list == head || (*list)->parent == head) && !((*list)->flags & not_working_flags))
      return "| No(1) ";
  return "|   No  ";
}

// The bad flag is tested first, so a system with both colour flags reads No rather than Close.
const char* colours_cell(const SystemDriver& system) {
  if (system.flags & SYSFLAG_BAD_COLOURS)
    return "|   No  ";
  return system.flags & SYSFLAG_ROUGH_COLOURS ? "| Close " : "|  Yes  ";
}

// As with the colours, the stronger flag wins: a system marked both silent and rough reads No.
const char* sound_cell(const SystemDriver& system) {
  if (system.flags & SYSFLAG_SILENT)
    return "|   No  ";
  return system.flags & SYSFLAG_ROUGH_SOUND ? "|Partial" : "|  Yes  ";
}

int list_names(DriverList list, const char* pattern, int show_clones) {
  std::printf("\nPLEN currently supports the following systems:\n\n");
  int total = 0, count = 0;
  // total counts every system walked and count only those printed; the closing lines need both.
  for (; list[total]; ++total) {
    if (!listing_shows(*list[total], pattern, show_clones))
      continue;
    std::printf("%-8s", list[total]->name);
    ++count;
    // Every eighth name ends its line and the others are followed by two blanks. With ten names
    // the break comes after the eighth, and the last two leave a line open.
    std::printf(count % 8 == 0 ? "\n" : "  ");
  }
  // Closes a line left open. After 0, 8 or 16 names no line is open, so no extra break is printed.
  if (count % 8 != 0)
    std::printf("\n");
  std::printf("\n");
  // The number displayed is given only when the filters left something out.
  if (count != total)
    std::printf("Total ROM sets displayed: %4d - ", count);
  std::printf("Total Systems supported: %4d\n", total);
  return 0;
}

int list_full(DriverList list, const char* pattern, int show_clones) {
  std::printf("Name:     Description:\n");
  for (; *list; ++list) {
    if (!listing_shows(**list, pattern, show_clones))
      continue;
    // Ten columns for the name put the opening quote right under "Description:" in the header.
    std::printf("%-10s\"", (*list)->name);
    print_title(**list, show_clones);
    std::printf("\"\n");
  }
  return 0;
}

int list_sample_dirs() {
  std::printf("Name:     Samples dir:\n");
  return 0;
}

// Heading, dashes and rows are printed separately and must agree in width: 9 characters for each
// CPU and 12 for each sound chip, the blank between columns included.
int list_details(DriverList list, const char* pattern, int show_clones) {
  std::printf(" romname driver     ");
  for (int i = 1; i <= MAX_CPU; ++i)
    std::printf("cpu %d    ", i);
  for (int i = 1; i <= MAX_SOUND; ++i)
    std::printf("sound %d     ", i);
  std::printf("name\n");
  std::printf("-------- ---------- ");
  for (int i = 0; i < MAX_CPU; ++i)
    std::printf("-------- ");
  for (int i = 0; i < MAX_SOUND; ++i)
    std::printf("----------- ");
  std::printf("--------------------------\n");

  for (; *list; ++list) {
    const SystemDriver& system = **list;
    if (!listing_shows(system, pattern, show_clones))
      continue;
    std::printf("%-8s %-10s ", system.name, source_file_name(system.source_path));
    const MachineSetup& setup = setup_of(system);
    // A CPU with CPU_FLAG_MUTE_HALTS is shown in brackets. Its name is padded to 6 instead of 8,
    // so the two brackets do not shift the columns.
    for (const CpuSetup& cpu : setup.cpus)
      std::printf(cpu.type_word & CPU_FLAG_MUTE_HALTS ? "[%-6s] " : "%-8s ", cpu_name(cpu.type_word));
    for (const SoundSetup& sound : setup.sounds) {
      // A chip with an instance count is printed as "2xABC", padded to the same 11 characters as a
      // label alone; a count of 0 prints just the label. The columns hold for counts of one digit.
      int n = audio_chip_instances(&sound);
      if (n)
        std::printf("%dx%-9s ", n, audio_chip_label(&sound));
      else
        std::printf("%-11s ", audio_chip_label(&sound));
    }
    std::printf("%s\n", text_or_empty(system.description));
  }
  return 0;
}

int list_status_table(DriverList list, const char* pattern, int show_clones) {
  std::printf("This is the complete list of games supported by TOBU %s.\n", build_version);
  if (!show_clones)
    std::printf("Variants of the same game are not included, you can use the -listclones command\n"
                "to get a list of the alternate versions of a given game.\n");
  std::fputs(status_notes, stdout);
  std::printf("%s", status_rule);
  std::printf("|                                  |       |Correct|       |Screen | Internal |\n");
  std::printf("| Game Name                        |Working|Colors | Sound | Flip  |   Name   |\n");
  std::printf("%s", status_rule);
  // A second pointer does the walking, because working_cell needs the list from its start for each
  // row.
  for (DriverList d = list; *d; ++d) {
    const SystemDriver& system = **d;
    if (!listing_shows(system, pattern, show_clones))
      continue;
    // The title is padded and also cut to 33 characters, so a long one cannot break the frame. The
    // temporary string lives until printf returns.
    std::printf("| %-33.33s", table_title(system, show_clones).c_str());
    std::printf("%s", working_cell(list, system, SYSFLAG_NOT_WORKING | SYSFLAG_PROTECTION));
    std::printf("%s", colours_cell(system));
    std::printf("%s", sound_cell(system));
    // The flag marks a missing feature, so a set flag reads No.
    std::printf("%s", system.flags & SYSFLAG_NO_COCKTAIL_FLIP ? "|   No  " : "|  Yes  ");
    std::printf("| %-8s |\n", system.name);
  }
  // The rule ends its own line already; the added break leaves a blank line before the footnote.
  std::printf("%s\n", status_rule);
  std::printf("(1) There are variants of the game (usually bootlegs) that work correctly\n");
  return 0;
}

int list_games(DriverList list, const char* pattern, int show_clones) {
  for (; *list; ++list) {
    const SystemDriver& system = **list;
    // A null description is matched as an empty text, so the matcher gets a string in every case.
    if (!shown_by_clone_filter(system, show_clones) ||
        pattern8_match(text_or_empty(system.description), pattern) != 0)
      continue;
    std::printf("%-5s%-36s ", text_or_empty(system.year), text_or_empty(system.maker));
    print_title(system, show_clones);
    std::printf("\n");
  }
  return 0;
}

int list_clones(DriverList list, const char* pattern) {
  std::printf("Name:    Clone of:\n");
  for (; *list; ++list) {
    const SystemDriver& system = **list;
    // The clone test comes first because only a clone's parent may be followed. A pattern that
    // names a main set lists its clones, and one that names a clone lists that clone alone.
    if (system_is_clone(system) && (name_matches(system, pattern) || name_matches(*system.parent, pattern)))
      std::printf("%-8s %-8s\n", system.name, text_or_empty(system.parent->name));
  }
  return 0;
}

// No clone filter applies here: clones are listed whatever the clones option says.
int list_source_files(DriverList list, const char* pattern) {
  for (; *list; ++list)
    if (name_matches(**list, pattern))
      std::printf("%-8s %s\n", (*list)->name, text_or_empty((*list)->source_path));
  return 0;
}

int list_roms_of(DriverList list, const char* name) {
  const SystemDriver* system = named_system(list, name);
  if (!system) {
    std::printf("Game \"%s\" not supported!\n", name);
    return 1;
  }
  // The name is passed on as the user typed it, which may differ in case from the driver's own.
  rom_requirements_print(system->rom_list, name);
  return 0;
}

int list_samples_of(DriverList list, const char* name) {
  // The lookup serves only to give an unknown name the same message and result as list_roms_of.
  if (!named_system(list, name)) {
    std::printf("Game \"%s\" not supported!\n", name);
    return 1;
  }
  return 0;  // no system of this build plays samples
}
