/*
 * Produces user documentation on standard output from the driver table, an array of pointers ended
 * by a null one that each command walks from its start. The exported function compares the command
 * word and hands over to one of three writers; the shorter overload supplies system_list and
 * forwards. The manual alternates fixed text blocks with values filled in at run time, so the line
 * ends of the blocks and of the printf calls between them make the layout together. The writers
 * keep no state between calls, and complaints about folders go to standard error, apart from the
 * printed text.
 */
#include "src/host/docs.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "src/devices/device.h"
#include "src/host/frontend.h"
#include "src/host/platform/fs.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/version.h"

namespace {

// The manual's prose, in the order it is printed; each block ends with the
// empty lines that separate it from the next.
constexpr char title_block[] =
    "                   ==========================================\n"
    "                    P.L.E.N.  -  Portable Little Emulator of Nostalgic systems\n"
    "                    Copyright (C) the PLEN developers\n"
    "                    Written by the PLEN developers and contributors\n"
    "                    Home page: see README.md in the source tree\n"
    "                   ==========================================\n"
    "\n";

// The prose blocks go out through fputs, not printf, so a percent sign in them is plain text. A
// value such as the version therefore needs a printf of its own between two blocks.
constexpr char notes[] =
    "Many people made PLEN possible: those who worked out how the emulated\n"
    "hardware behaves, those who dumped and documented its ROMs, and those who\n"
    "tested the emulation and reported its faults. Thank you all.\n"
    "\n"
    "The names of the systems and of their makers are trademarks of their\n"
    "owners. PLEN is not connected with any of them.\n"
    "\n"
    "PLEN may be used and passed on free of charge, whole and unchanged. It must\n"
    "not be sold, nor handed out together with ROM or software images, nor made\n"
    "part of another product without the written consent of its developers.\n"
    "\n"
    "Questions, fault reports and contributions reach the developers through\n"
    "the home page named above.\n"
    "\n";

constexpr char no_requests[] =
    "Please do not send requests for new systems. A system is added when someone\n"
    "brings what it takes: documentation of the hardware, careful dumps of its\n"
    "ROMs, or the technical expertise to write and test its driver. If you can\n"
    "help in one of these ways, you are very welcome.\n"
    "\n"
    "\n";

// Starts with a line end because the text printed before it, with or without the sentence on
// variants, closes its last line but leaves no empty one.
constexpr char column_notes[] =
    "\nThe meanings of the columns are as follows:\n"
    "Working -- \"No\" means that the emulation has shortcomings, anything from\n"
    "  a black screen to major problems with the picture, the sound or the\n"
    "  controls.\n"
    "Correct Colors -- \"Yes\" means the colours are identical to the original,\n"
    "  \"Close\" that they are similar but wrong in places, \"No\" that they are\n"
    "  completely wrong.\n"
    "Sound -- \"Partial\" means that the sound is incomplete or not accurate.\n"
    "Internal Name -- the name to give on the command line to start the\n"
    "  system. Its ROMs must be in the ROM path, in a .zip file or in a\n"
    "  subdirectory of that name; the zip form is the better one, since the\n"
    "  files in it are found by their CRC. Images of software may be attached\n"
    "  to the system's devices, which are listed further below.\n"
    "\n"
    "More about each system, its history and its makers, is in the system\n"
    "information file that the -history_file option names (sysinfo.dat).\n"
    "\n"
    "\n";

// The widths follow the row format in write_manual: 41 for the title (a space and 40 characters),
// 7 for each of the three status cells, and 10 for the name (a space, 8 characters, a space).
// Change the rule, the two heading lines and the row format together.
constexpr char table_rule[] = "+-----------------------------------------+-------+-------+-------+----------+\n";

// Command and option names are written out by hand here, so renaming one elsewhere leaves this
// text behind unless it is changed too.
constexpr char usage_guide[] =
    "QUICK PLEN USAGE GUIDE!\n"
    "=======================\n"
    "To run a system, give its name on the command line:\n"
    "\n"
    "      PLEN <system>\n"
    "\n"
    "Most systems need their BIOS ROMs, which do not come with PLEN.\n"
    "\n"
    "Software files (cartridges, disks, tapes and the like) are attached to\n"
    "one of the devices of the system:\n"
    "\n"
    "      PLEN <system> <device> <software_name>\n"
    "\n"
    "Options come last:\n"
    "\n"
    "      PLEN <system> <device> <software_name> <options>\n"
    "\n"
    "For the full list of systems use -listfull, for the ROMs that a system\n"
    "needs -listroms <system>, for the names of the devices see the DEVICE\n"
    "support list below, and for the options -showusage. The BIOS and SOFTWARE\n"
    "folders must be named in \"plen.cfg\".\n"
    "\n"
    "\n"
    "Examples:\n"
    "\n"
    "      PLEN <console> -cart game.bin\n"
    "\n"
    "  runs a console with one cartridge:\n"
    "  system <console>, device cartridge (-cart), software game.bin.\n"
    "\n"
    "      PLEN coleco -cart game -nosound\n"
    "\n"
    "  runs the ColecoVision with a cartridge and without sound:\n"
    "  system coleco, device cartridge (-cart), software game, option -nosound.\n"
    "\n"
    "      PLEN <computer> -flop disk1.dsk -flop disk2.dsk\n"
    "\n"
    "  runs a computer with a disk in each of two floppy drives:\n"
    "  system <computer>, device floppydisk (-flop) twice, software disk1.dsk\n"
    "  and disk2.dsk.\n"
    "\n"
    "  A software name given without its file extension (game above) is looked\n"
    "  for with the extensions its device takes appended.\n"
    "\n"
    "To EXIT the emulator, press ESC.  If the emulated system is a computer, \n"
    "you may need to toggle the UI mode (use the SCR_LOCK key).\n"
    "The on-screen display shows the current UI mode when SCR_LOCK is pressed.\n"
    "\n"
    "To automatically create the individual system directories in the \n"
    "SOFTWARE folder, use:\n"
    "    PLEN -createdir\n"
    "\n"
    "\n"
    "DEVICE support list\n"
    "===================\n"
    "Software files are attached to the devices of a system. For every device\n"
    "of every system and the file extensions it takes, use:\n"
    "    PLEN -listdevices\n"
    "\n"
    "\n"
    "KEYS: see readme.txt\n"
    "====================\n"
    "      ESC     - Exit emulator (providing UI is enabled - see below)\n"
    "      ScrLOCK - Toggle UI for computer systems\n";

// Only the table depends on pattern and show_clones; the prose around it is printed even when no
// system matches, which leaves a table with headings and no rows.
void write_manual(DriverList list, const char* pattern, int show_clones) {
  std::fputs(title_block, stdout);
  std::printf("This document is generated for PLEN %s\n\n", build_version);
  std::fputs(notes, stdout);
  std::fputs(no_requests, stdout);
  std::printf("Complete Emulated System List\n"
              "=============================\n"
              "Here is the list of systems supported by PLEN %s\n",
              build_version);
  if (!show_clones)
    std::printf("Variants of the same system are not included, you can use the -listclones command\n"
                "to get a list of the alternate versions of a given system.\n");
  std::fputs(column_notes, stdout);

  std::fputs(table_rule, stdout);
  std::printf("|                                         |       |Correct|       | Internal |\n");
  std::printf("| System Name                             |Working|Colors | Sound |   Name   |\n");
  std::fputs(table_rule, stdout);
  // Walks with its own pointer because working_cell below needs list still pointing at the first
  // driver.
  for (DriverList d = list; *d; ++d) {
    const SystemDriver& system = **d;
    if (!listing_shows(system, pattern, show_clones))
      continue;
    // The precision cuts a title at 40 characters and the width pads a shorter one, so the next
    // cell starts at the same place in every row. The temporary string lives until printf returns.
    std::printf("| %-40.40s", table_title(system, show_clones).c_str());
    // The three status texts are printed as they come, so each has to bring its own leading bar
    // and fill its column.
    std::printf("%s", working_cell(list, system, SYSFLAG_NOT_WORKING));
    std::printf("%s", colours_cell(system));
    std::printf("%s", sound_cell(system));
    // The width pads but does not cut: a name of nine characters is printed whole and moves the
    // closing bar one place to the right.
    std::printf("| %-8s |\n", system.name);
  }
  std::fputs(table_rule, stdout);
  std::printf("(1) There are variants of the system that work correctly\n"
              "(2) Needs samples provided separately\n\n\n");
  std::fputs(usage_guide, stdout);
}

// A null table and a row of type 0 both count as the end, so a system without a device list and
// one whose list is empty take the same path. Every device list must end with a row of type 0, or
// the loop below runs past it.
bool ends_devices(const DeviceEntry* row) { return !row || row->type == 0; }

// Takes no clone filter, so variants that match the pattern are listed too.
void write_device_table(DriverList list, const char* pattern) {
  std::printf(" SYSTEM      DEVICE NAME (brief)   IMAGE FILE EXTENSIONS SUPPORTED    \n"
              "----------  --------------------  ------------------------------------\n");
  for (; *list; ++list) {
    const SystemDriver& system = **list;
    // A result of 0 means a match here, as with strcmp.
    if (pattern8_match(system.name, pattern) != 0)
      continue;
    std::printf("%-13s", system.name);
    const DeviceEntry* row = system.device_list;
    // A system without devices still gets its line, since its name has already been printed and
    // the line must be ended.
    if (ends_devices(row)) {
      std::printf("%-12s\n", "UNKNOWN");
      continue;
    }
    // The first device continues the line that holds the system name; later ones start with 13
    // blanks, the width the name was padded to, so the labels stay in one column. Extensions
    // stored as "bin", "rom" and an empty text print as ".bin  .rom  ", six characters each.
    for (bool first = true; !ends_devices(row); ++row, first = false) {
      if (first)
        std::printf("%-12s(%s)   ", devtype_long_label(row->type), devtype_short_label(row->type));
      else
        std::printf("%-13s%-12s(%s)   ", "    ", devtype_long_label(row->type), devtype_short_label(row->type));
      // the extensions: texts one after another, ended by an empty one
      for (const char* ext = row->file_extensions; ext && *ext; ext += std::strlen(ext) + 1)
        std::printf(".%-5s", ext);
      std::printf("\n");
    }
  }
}

// One folder, printed as the folder command it stands for. The folder
// command of other hosts complains about a folder that exists; here an
// existing folder is what was asked for and says nothing.
void make_folder(const char* shown, const char* path) {
  std::printf("%s\n", shown);
  std::fflush(stdout);  // the line stands before any complaint about it
  if (plat::fs::make_dir(path) == 0)
    return;
  // Saved at once, because the status query that follows may change errno.
  int error = errno;
  // Creating first and looking only after a failure needs no separate check for the usual case,
  // and tells a folder that is already there from a real failure.
  plat::fs::Stat st = plat::fs::stat(path);
  if (st.ok && st.is_dir)
    return;
  // With a plain file at SOFTWARE/coleco the query succeeds, so the fixed text is used; when the
  // query fails too, the saved reason from make_dir is printed. Nothing is returned, so the caller
  // goes on with the next folder.
  std::fprintf(stderr, "%s: %s\n", path, st.ok ? "exists and is not a folder" : std::strerror(error));
}

// The parent folder comes first because all the others lie in it. Paths are relative to the
// current directory, and neither the pattern nor the clone filter applies: every driver in the
// list gets a folder.
void create_software_folders(DriverList list) {
  make_folder("md SOFTWARE", "SOFTWARE");
  for (; *list; ++list) {
    // A std::string must not be built from a null pointer. The empty text used instead leads to
    // "SOFTWARE/", the parent itself.
    std::string name = (*list)->name ? (*list)->name : "";
    // The shown text has a backslash and the path a slash: coleco prints "md SOFTWARE\coleco" and
    // makes "SOFTWARE/coleco".
    make_folder(("md SOFTWARE\\" + name).c_str(), ("SOFTWARE/" + name).c_str());
  }
}

}  // namespace

// The null check has to precede strcasecmp, which needs real strings. It also covers -createdir,
// which ignores the pattern but does nothing when that is null.
void write_documentation(DriverList list, const char* pattern, const char* command, int show_clones) {
  if (!command || !pattern)
    return;
  if (strcasecmp(command, "-listdevices") == 0)
    write_device_table(list, pattern);
  else if (strcasecmp(command, "-listtext") == 0)
    write_manual(list, pattern, show_clones);
  else if (strcasecmp(command, "-createdir") == 0)
    create_software_folders(list);
}

void write_documentation(const char* pattern, const char* command, int show_clones) {
  write_documentation(system_list, pattern, command, show_clones);
}

// The file manager's own selector is the only one: no native dialog here.
int osd_pick_file_native(int, char*) { return 0; }
