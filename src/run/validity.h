// Driver table checks: before any machine runs, every driver of the list is
// checked for the faults a driver author can make in its compiled-in tables:
// clone chains, names, descriptions and ROM sets used twice, the ROM list
// (region types, file names, entries past their region), the CPUs' memory
// maps (marker rows, data width, ranges, alignment), the element decode list
// against its regions' sizes, and switch names against the standard setting
// texts (src/input/setting_texts.h) and their customary order. One line per
// fault on standard output, all faults of all drivers; port maps are not
// checked. Tables that point at invalid memory are beyond what is guarded.
#pragma once

struct SystemDriver;

int check_driver_tables();  // the system list: 1 after printing one line per fault, else 0
int check_driver_tables(const SystemDriver* const* list);  // any null-terminated list (tests)
