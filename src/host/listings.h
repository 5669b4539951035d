// The catalogue listings of the front end, each over a null-terminated driver
// list in its present order. A listing shows a system when its short name
// matches the pattern (pattern8_match) and, where a listing applies the clone
// filter, when show_clones is on or the system is a main set. Each returns 0,
// except the two that name one system: 1 when it is not in the list.
#pragma once

#include <cstdint>
#include <string>

struct SystemDriver;

using DriverList = const SystemDriver* const*;

// Whether a listing with the clone filter shows the system.
bool listing_shows(const SystemDriver& system, const char* pattern, int show_clones);

int list_names(DriverList list, const char* pattern, int show_clones);       // -list: names, eight a line
int list_full(DriverList list, const char* pattern, int show_clones);        // -listfull: name and title
int list_sample_dirs();                                                       // -listsamdir: the header alone
int list_details(DriverList list, const char* pattern, int show_clones);     // -listdetails: CPUs and sound chips
int list_status_table(DriverList list, const char* pattern, int show_clones);  // -gamelist: framed table
// -listgames: year, maker and title; the pattern is matched against the description.
int list_games(DriverList list, const char* pattern, int show_clones);
int list_clones(DriverList list, const char* pattern);       // -listclones: clone or parent name matches
int list_source_files(DriverList list, const char* pattern);  // -listsourcefile
// -listroms and -listsamples: the first system named exactly (any case);
// "Game "<name>" not supported!" and 1 without one.
int list_roms_of(DriverList list, const char* name);
int list_samples_of(DriverList list, const char* name);

// Shared by the framed tables of -gamelist and -listtext.
// The title cell's text: "<title>, The " or "<title> ", then the variant when
// clones are shown.
std::string table_title(const SystemDriver& system, int show_clones);
// "|  Yes  " without the flags; with them "| No(1) " when a working system of
// the family exists (its head, a main set, or one of the head's clones), else
// "|   No  ".
const char* working_cell(DriverList list, const SystemDriver& system, uint32_t not_working_flags);
const char* colours_cell(const SystemDriver& system);  // No, Close or Yes
const char* sound_cell(const SystemDriver& system);    // No, Partial or Yes

// A driver's optional text: "" for a null one.
inline const char* text_or_empty(const char* text) { return text ? text : ""; }
