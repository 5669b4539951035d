// The -listinfo writer: a machine-readable record of each system of a driver
// list, from its driver record, machine configuration, ROM list, input port
// definitions and sound entries. The text is a series of records
//   machine (
//   <tab>name coleco
//   ...
//   )
// one field per line, texts in double quotes with C-like escapes. The history
// line holds the system's history and information texts from the data files
// (src/ui/datafile.h), up to 16 KB, when either has one.
#pragma once

#include <cstdio>

struct SystemDriver;

void info_write_list(FILE* out, const SystemDriver* const* list);  // one record per system, in list order
void info_write_machine(FILE* out, const SystemDriver* driver);    // one record

// The sections of a record.
void info_write_roms(FILE* out, const SystemDriver* driver);           // romof and rom lines
void info_write_chips(FILE* out, const SystemDriver* driver);          // a chip line per CPU and sound chip
void info_write_video(FILE* out, const SystemDriver* driver);          // the video line
void info_write_input(FILE* out, const SystemDriver* driver);          // players, control, buttons, ...
void info_write_dipswitches(FILE* out, const SystemDriver* driver);    // a line per DIP switch
void info_write_driver_status(FILE* out, const SystemDriver* driver);  // emulation status from the flags

// The text in double quotes: control characters 7-13 as \a \b \t \n \v \f \r,
// quote and backslash escaped, other bytes outside 32-126 as \xNN. Null
// writes "".
void info_print_quoted(FILE* out, const char* text);
