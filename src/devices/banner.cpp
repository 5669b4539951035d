/*
 * Prints the program's greeting in three parts, the version banner, the notice about dumps and the
 * usage, with the notice held as one constant so that it can also be shown alone.
 */
#include "src/devices/banner.h"

#include "src/devices/device.h"
#include "src/version.h"

namespace {

constexpr char disclaimer[] =
    "PLEN emulates the hardware of the systems it knows and nothing more: it\n"
    "comes with no BIOS and no software of theirs. To use a system you need\n"
    "dumps of its BIOS ROMs and of its software, made from chips and media that\n"
    "you own. PLEN may be used and passed on free of charge; it must not be\n"
    "sold, nor handed out together with ROM or software images.\n\n";

}  // namespace

// Printed through "%s", so a percent sign in the text would come out as itself and not be read as
// a format.
void print_disclaimer() { console_printf("%s", disclaimer); }

void print_banner_and_usage() {
  console_printf("P.L.E.N. v%s\n"
                 "Portable Little Emulator of Nostalgic systems\n"
                 "Copyright (C) the PLEN developers\n\n",
                 build_version);
  // The notice ends in a blank line, which sets it apart from the usage.
  print_disclaimer();
  console_printf("Usage:  PLEN <system> <device> <software> <options>\n\n"
                 "        PLEN -list         for a list of the supported systems\n"
                 "        PLEN -listdevices  for the devices of each system and their file types\n"
                 "        PLEN -showusage    for a brief list of options\n");
}
