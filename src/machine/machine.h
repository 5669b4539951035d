// Machine description records: the read-only records that describe a system
// (SystemDriver, its MachineSetup with CPU and sound entries) and the one
// mutable record of the running machine (MachineState, reached through
// Machine). Integer fields are 32 bits unless said otherwise. Field access is
// direct; there are no accessor functions.
#pragma once

#include <cstdint>

struct Bitmap;
struct DeviceEntry;
struct ElementDecodeRow;
struct ElementSet;
struct FakeFileHandle;
struct InputPort;
struct InputPortDef;
struct ReadMapRow;
struct RomModule;
struct WriteMapRow;

// An inclusive rectangle.
struct Rect {
  int32_t min_x, max_x, min_y, max_y;
};

// Orientation: applied as transpose first, then mirror x, then mirror y.
// Rotation by 90 degrees is 5, by 180 is 3, by 270 is 6.
constexpr int ORIENT_MIRROR_X = 0x1;
constexpr int ORIENT_MIRROR_Y = 0x2;
constexpr int ORIENT_TRANSPOSE = 0x4;
constexpr uint32_t ORIENT_MASK = 0x7;  // the orientation bits of SystemDriver flags

// SystemDriver flags above the orientation bits.
constexpr uint32_t SYSFLAG_NOT_WORKING = 0x8;
constexpr uint32_t SYSFLAG_BAD_COLOURS = 0x10;
constexpr uint32_t SYSFLAG_ROUGH_COLOURS = 0x20;
constexpr uint32_t SYSFLAG_SILENT = 0x40;
constexpr uint32_t SYSFLAG_ROUGH_SOUND = 0x80;
constexpr uint32_t SYSFLAG_NEEDS_16BIT = 0x100;
constexpr uint32_t SYSFLAG_NO_COCKTAIL_FLIP = 0x200;
constexpr uint32_t SYSFLAG_PROTECTION = 0x400;
constexpr uint32_t SYSFLAG_ROUGH_VIDEO = 0x800;
constexpr uint32_t SYSFLAG_PLACEHOLDER = 0x4000;
constexpr uint32_t SYSFLAG_COMPUTER = 0x8000;
constexpr uint32_t SYSFLAG_WARNINGS = 0xef8;  // any of these shows the warnings screen

// MachineSetup video_flags.
constexpr uint32_t VIDEO_VECTOR_DISPLAY = 0x01;
constexpr uint32_t VIDEO_DIRTY_MARKING = 0x02;
constexpr uint32_t VIDEO_MODIFIES_PALETTE = 0x04;
constexpr uint32_t VIDEO_DEEP_COLOUR = 0x08;
constexpr uint32_t VIDEO_DRAW_AFTER_VBLANK = 0x10;
constexpr uint32_t VIDEO_PIXEL_TALL = 0x20;
constexpr uint32_t VIDEO_PIXEL_WIDE = 0x40;
constexpr uint32_t VIDEO_SPRITERAM_BUFFERED = 0x100;
constexpr uint32_t VIDEO_DIRECT_COLOUR = 0x200;

// CPU numbers (the low byte of a CPU type word) and the type word's flags.
constexpr uint32_t CPU_DUMMY = 0;
constexpr uint32_t CPU_Z80 = 1;
constexpr uint32_t CPU_FLAG_WIDE_IO = 0x4000;     // Z80 port addresses keep 16 bits
constexpr uint32_t CPU_FLAG_MUTE_HALTS = 0x8000;  // suspended while sound is off
constexpr uint32_t CPU_FLAG_BITS = 0xff00;        // the byte the flags live in
// The CPU number of a type word: bits 8-15 cleared (0: no CPU).
constexpr uint32_t cpu_number_of(uint32_t type_word) { return type_word & ~CPU_FLAG_BITS; }

constexpr int MAX_CPU = 8;
constexpr int MAX_SOUND = 5;
constexpr int MAX_REGIONS = 32;
constexpr int MAX_GFX_ELEMENTS = 32;

// One CPU of a machine configuration. The CPU list ends at the first entry
// whose type word, bits 8-15 cleared, is 0.
struct CpuSetup {
  uint32_t type_word;                 // CPU number in bits 0-7, CPU_FLAG_* above
  int32_t clock_hz;
  const ReadMapRow* mem_read_map;     // null when none
  const WriteMapRow* mem_write_map;
  const ReadMapRow* port_read_map;
  const ReadMapRow* port_write_map;   // port write rows have the read rows' shape
  int (*vblank_irq_source)();         // interrupt code, run at vertical-blank interrupts
  int32_t vblank_irqs_per_frame;      // 0 or less: none
  int (*timed_irq_source)();
  int32_t timed_irqs_per_second;      // above 49999: a period in nanoseconds; 0: none
  const void* reset_argument;         // handed to the core's hard reset (the Z80's daisy chain)
};

// One sound chip entry; the list ends at the first of type SOUND_NONE.
struct SoundSetup {
  int32_t sound_type;     // SOUND_*
  const void* interface;  // the chip's own configuration record
};

struct MachineSetup {
  CpuSetup cpus[MAX_CPU];
  float frame_rate;                       // frames per second
  int32_t vblank_duration;                // microseconds
  int32_t slices_per_frame;               // below 1 counts as 1
  void (*machine_start_cb)();             // at every machine reset
  void (*stop_machine_cb)();              // before a reset and when the main loop ends
  int32_t screen_width;
  int32_t screen_height;
  Rect default_visible_rect;
  const ElementDecodeRow* gfx_decode_list;  // null when none
  int32_t total_colors;
  int32_t colortable_length;
  void (*palette_init_cb)(uint8_t* palette, uint16_t* colortable, const uint8_t* color_prom);
  uint32_t video_flags;                   // VIDEO_*
  void (*video_eof_cb)();
  int (*video_start_cb)();                // non-zero: failure
  void (*video_stop_cb)();
  void (*video_update_cb)(Bitmap* bitmap, int full_refresh);
  uint32_t sound_flags;                   // bit 0: stereo
  SoundSetup sounds[MAX_SOUND];
  void (*nvram_cb)(FakeFileHandle* file, int write);  // file null when there is none to load
};

struct SystemDriver {
  const char* source_path;
  const SystemDriver* parent;    // the record this one is a clone of, or null
  const char* name;              // short name, base of every per-system file name
  const char* description;
  const char* year;
  const char* maker;
  const MachineSetup* config;
  const InputPortDef* port_defs;  // null when none
  void (*init_cb)();              // once, after the memory maps are built
  const RomModule* rom_list;      // null when none
  const DeviceEntry* device_list;
  uint32_t flags;                 // orientation in bits 0-2, SYSFLAG_* above
  // The sample files its sound plays, null-terminated; a first "*<set>"
  // names a shared set to look in too. Null: none (the sample audit's list).
  const char* const* sample_names = nullptr;
};

// Region flags.
constexpr uint32_t RF_WIDTH = 0x03;  // data width 8 << n
constexpr uint32_t RF_HIGH_BYTE_FIRST = 0x04;
constexpr uint32_t RF_INVERTED = 0x08;
constexpr uint32_t RF_FREE_AFTER_START = 0x10;
constexpr uint32_t RF_SKIP_WITHOUT_SOUND = 0x20;
constexpr uint32_t RF_FILL_ON_ALLOC = 0x80;  // fill byte in bits 8-15

struct RegionSlot {
  uint8_t* base;    // null: slot empty
  uint32_t length;  // bytes
  uint32_t type;    // 0x81-0x88: the regions of CPUs 0-7
  uint32_t flags;   // RF_*
};

// Region type of the memory of CPU 0; CPU c's is REGION_CPU0 + c.
constexpr uint32_t REGION_CPU0 = 0x81;

struct MachineState {
  RegionSlot regions[MAX_REGIONS];
  ElementSet* gfx[MAX_GFX_ELEMENTS];  // decoded element sets, in decode-list order
  Bitmap* screen_bitmap;
  Rect visible_rect;                  // game coordinates
  uint32_t* pen_table;                // host pen of each game colour
  uint16_t* colortable;
  uint32_t* pen_colortable;           // host pen of each colour-table entry
  const SystemDriver* system;
  const MachineSetup* config;
  int32_t colour_depth;               // 8, 15, 16 or 32
  int32_t sample_rate;                // 0: sound off
  void* sample_set;
  InputPort* input_ports;
  InputPort* input_ports_default;     // untouched copy
  int32_t orientation;                // driver's and options' combined
  ElementSet* ui_font;
  int32_t ui_char_width;
  int32_t ui_char_height;
  int32_t ui_x;
  int32_t ui_y;
  int32_t ui_width;
  int32_t ui_height;
  int32_t ui_orientation;             // the options' alone
  Rect screen_visible_rect;           // screen-bitmap coordinates
  Bitmap* debug_bitmap;
  uint32_t* debug_pen_table;
  uint32_t* debug_colortable;          // 256 pen pairs of the debugger
  ElementSet* debug_font;
};

extern MachineState* Machine;  // the running machine; never null

// The run-wide state the run sequence sets and the layers below it read or
// mark: one instance, kept from run to run.
struct RunState {
  int32_t debugger_active;           // option debug, taken at the start of a run
  int32_t debugger_poll_countdown;   // debugger hook calls since its last break-key poll; the scheduler's 32766 makes the next call poll
  int32_t failure_text_shown;        // a failure text was printed; no general one follows
  int32_t full_refresh_pending;      // the next frame is drawn in full (mark_frame_for_redraw)
  Bitmap* presented_bitmap;          // the bitmap the host is shown each frame
  FakeFileHandle* input_log_writer;  // input log being recorded (none in this build)
  FakeFileHandle* input_log_reader;  // input log being played back (none in this build)
  int32_t spriteram_size;            // sprite RAM sizes, set by the memory maps
  int32_t spriteram_2_size;
  uint8_t* buffered_spriteram;       // the copies kept for VIDEO_SPRITERAM_BUFFERED
  uint8_t* buffered_spriteram_2;
};
extern RunState run_state;

void mark_frame_for_redraw();  // the next frame the run sequence draws is drawn in full

// The compiled-in systems, ended by null: the list lives with the systems and
// the wiring hands it in (until then it is empty); sorting commands may
// reorder it in place.
extern const SystemDriver** system_list;
