// The cheat engine: named lists of byte writes into the emulated machine's
// memory, read from cheat files at the start of a run and applied once a
// frame, and watches that show memory on screen. Runs only with the option
// cheat. The menus that switch and edit cheats are in cheat_menus.h, the
// memory search in cheat_search.h; the list operations they use are here.
//
// Cheat file: text, one action a line, fields separated by ':' (a run of
// ':' is one separator, so no field is empty):
//   system:CRC:kind:CPU:address:data:type:name[:comment]
// written "%s:%08X:%c:%d:%08X:%02X:%03d:%s[:%s]". CRC 0 = any image; the
// kind 'C' is kept, any other reads 'D'; type 500-599 continues the cheat
// read last with an action of type - 500. Lines of other systems, lines
// starting ';', lines short of a field up to the type, CRCs of no attached
// image, CPUs the machine lacks and first lines without a name are passed
// over. A line is read in pieces of at most 2047 characters.
//
// Memory is read and written through the CPU's own accessors (cpu_peek_byte,
// cpu_poke_byte), so banks and handlers see the access. No state-save module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Bitmap;

constexpr int MAX_CHEATS = 200;
constexpr int MAX_WATCHES = 20;
constexpr int CHEAT_LINE_SIZE = 2048;  // a line piece of 2047 characters and its terminator
constexpr int CHEAT_NAME_SIZE = 256;   // the cheat_file list and each of its names: 255 characters

// Cheat flags. Bits 1-5 follow the type of the action set last.
constexpr uint8_t CF_ACTIVE = 0x01;
constexpr uint8_t CF_WATCH_ONLY = 0x02;
constexpr uint8_t CF_COMMENT = 0x04;
constexpr uint8_t CF_SELECT_VALUE = 0x08;
constexpr uint8_t CF_SELECT_BCD = 0x10;
constexpr uint8_t CF_ONE_SHOT = 0x20;

// Action flags. AF_BIT_OP and AF_BYTE_WRITE serve only the conflict check.
constexpr uint16_t AF_DONE = 0x01;        // a one-time action has written
constexpr uint16_t AF_PENDING = 0x02;     // second phase of types 5-11 and 60-65
constexpr uint16_t AF_BIT_OP = 0x04;      // sets or clears bits (20-24, 40-44)
constexpr uint16_t AF_BYTE_WRITE = 0x08;  // writes a whole byte (0-11, 60-75)

// CheatType, the action types (1 s, 2 s, 5 s: the machine's frames per
// second times 1, 2, 5, truncated):
//   0 write every frame; 1 once; 2-4 write, then wait 1 s, 2 s, 5 s;
//   5-7 when the byte differs, write it back after 1 s, 2 s, 5 s;
//   8-11 every third frame write unless the byte moved by type - 9;
//   20 set bits every frame, 21 once, 22-24 timed; 40-44 the same clearing;
//   60-62 the chosen value once when the byte next changes, 63-65 in BCD;
//   70-72 the chosen value once, 73-75 in BCD (62, 65, 72, 75 from 1);
//   998 watch only; 999 a comment line; any other: nothing.
constexpr int CHEAT_VALID_TYPES = 30;
extern const int32_t cheat_valid_types[CHEAT_VALID_TYPES + 1];  // the editor's, in its order, ended by -1

struct CheatAction {
  int32_t cpu;
  uint32_t address;    // masked with the CPU's address mask
  uint8_t data;        // byte (0-11), bit mask (20-44), chosen value (60-75, 0 until chosen)
  uint8_t remembered;  // byte read by the comparing types (8-11, 60-65)
  int32_t type;
  uint16_t flags;      // AF_*
  uint8_t minimum;     // lowest value the user may choose
  uint8_t maximum;     // highest: the file's data for types 60-75, else 255
  int32_t delay;       // frames to wait after acting (timed types)
  int32_t countdown;   // frames still to wait; 0 = acts this frame
};

struct CheatEntry {
  uint32_t crc = 0;  // of the image the cheat belongs to; 0 = any
  char kind = 'D';   // 'C' or 'D', only kept and written back
  std::string name;
  std::string comment;
  uint8_t flags = 0;  // CF_*
  std::vector<CheatAction> actions;
  int32_t last_action() const { return static_cast<int32_t>(actions.size()) - 1; }
};

struct CheatWatch {
  int32_t owner;       // the watch-only cheat that opened it; -1 by hand or from the search
  uint32_t address;    // first address shown
  int16_t cpu;
  uint8_t bytes;       // 1-16 shown; 0 = free
  uint8_t label_type;  // 0 none, 1 the address, 2 the label text
  char label[256];     // at most 254 characters
  uint16_t x, y;       // top left in UI pixels
};

// The cheat engine's only mutable state.
struct CheatState {
  // Before the options are applied; the host sets its option's value.
  const char* cheat_file = "cheat.dat";  // ';'-separated names; the first takes saved cheats
  CheatEntry cheat_list[MAX_CHEATS];
  int32_t cheat_count = 0;
  int32_t active_cheat_count = 0;
  int cheats_enabled = 0;  // application on
  int cheat_used = 0;      // a cheat was switched on in this run: high scores neither loaded nor saved
  CheatWatch cheat_watches[MAX_WATCHES] = {};
  int watches_shown = 0;
  int any_watch_active = 0;
};
extern CheatState cheat_state;
void cheat_state_reset();  // as the program starts: no cheats, no watches

// A run's start (application on, watches shown and reset, every cheat file
// read, every cheat off) and end (the cheats' texts and actions freed; the
// counters, switches and watches kept until the next start).
void cheats_begin_run();
void cheats_end_run();

void cheats_read_all_files();                          // every file of cheat_file, in order
void cheats_read_file(int append, const char* name);   // append 0 empties the list first
void cheats_append_to_file(int index);                 // one cheat to the first file of cheat_file

void cheat_action_set_type(CheatAction* action, int type, int index);  // the type and what it derives
// On: refused, with a pop-up naming the other cheat, when an active cheat
// writes the same address in a conflicting way; else the actions start
// afresh and a watch-only cheat opens a watch per action. Off: the watches it
// opened close.
void cheat_set_active(int index, int on);

// List editing for the menus and the search; positions are clamped.
void cheat_insert(int position);
void cheat_delete(int position);
void cheat_action_insert(int index, int position);
void cheat_action_delete(int index, int position);
void cheat_add_found(uint32_t address, int value, int cpu);

int cheat_type_is_valid(int type);  // one of the types the editor offers
int cheat_crc_matches(uint32_t crc);  // 0, or the checksum of an attached image
int value_is_bcd(int byte);         // both nibbles 0-9

// Once a frame while the option is on: the watches drawn, the active cheats
// applied (finished one-time cheats switched off), and the toggle key read:
// alone it switches application, with Shift the watch display.
void cheat_apply_frame(Bitmap* bitmap);
void watches_draw(Bitmap* bitmap);
int watch_find_free();  // the first free watch, -1 when all are in use
// A free watch (none when all are in use) of one byte without a label at
// that address of that CPU; the watch display then draws.
void cheat_watch_open(int owner, uint32_t address, int cpu);

// The CPU before (-1) or after (+1) cpu, wrapping over the configured CPUs;
// an audio CPU is passed over while sound is off.
int cheat_step_cpu(int cpu, int direction);
