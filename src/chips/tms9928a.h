// TMS9928A video display processor: 4, 8 or 16 KB of video memory behind two
// ports, eight write-only registers and a status register, the four display
// modes of the chip (graphic 1, graphic 2, text, multicolour) with the
// undocumented mixtures, 32 hardware sprites with the fifth-sprite and
// collision flags, and the frame interrupt line. One chip. Left out: the
// timing of VRAM accesses, the external video input and the composite
// colours' analogue side (the palette is a fixed RGB table).
//
// Ports: data (read/write) and control (write) / status (read); the offset
// of a handler is ignored. A control pair is first byte, then second byte:
// second bit 7 set writes register (second & 7) with the first byte; else
// the 14-bit VRAM address is (second << 8 | first), for reading (prefetch)
// when bit 6 is clear. Any data access or status read drops a pending first
// byte.
// Interrupt line: R1 bit 5 and the status frame flag; every change is handed
// to the callback set with tms_vdp_int_hook_set. A status read lowers it.
// Drawing: tms_vdp_render keeps the background in a bitmap of its own,
// redraws only what changed, copies to the screen the lines that differ from
// what it left there and draws the sprites over the copy; colour 0
// (transparent) is pen 0, which shows the backdrop (R7).
// State save: module "tms9928a", instance 0; an after-load hook redraws.
#pragma once

#include <cstddef>
#include <cstdint>

struct Bitmap;

constexpr int TMS_VRAM_MAX = 0x4000;
constexpr int TMS_NAME_CELLS = 960;    // 40 x 24, the text modes' screen
constexpr int TMS_TABLE_BLOCKS = 768;  // 8-byte blocks of a 6 KB pattern or colour table
constexpr int TMS_SCREEN_W = 256;
constexpr int TMS_SCREEN_H = 192;
constexpr uint8_t TMS_IN_NAMES = 1, TMS_IN_COLOURS = 2, TMS_IN_PATTERNS = 4;

// The display modes' names, by index: bit 0 R1 bit 4 (text), bit 1 R0 bit 1
// (graphic 2, model 1 only), bit 2 R1 bit 3 (multicolour).
extern const char* const tms_mode_names[8];

// The screen update's own records, kept in the chip's (below).
constexpr int TMS_DECODED_MAX = 768;      // cells decoded: graphic 2's three thirds of 256
constexpr int TMS_LINE_MASK_BYTES = 48;   // a line's sprite pixels, 8 to a byte, with room for a 64-bit window

// Graphic 1's and graphic 2's cells decoded into the rows the upright 8-bit
// screen stores, and what they were made from.
struct VdpDecodedCells {
  uint64_t rows[TMS_DECODED_MAX][8];
  bool valid[TMS_DECODED_MAX];
  const uint8_t* vram = nullptr;
  int mode = -1, pattern_base = -1, colour_base = -1, pattern_mask = -1, colour_mask = -1, vram_mask = -1;
  uint8_t pens[16] = {};
};

// Where each of the 768 cells' top left pixel lies in a bitmap whose first
// row is at line0, rows step bytes apart.
struct VdpCellPlaces {
  const void* line0 = nullptr;
  std::ptrdiff_t step = 0, step3 = 0;
  uint8_t* at[768];
};

// One line's sprite pixels during a sprite pass: those of some sprite, and
// those of a visible one once a transparent sprite has covered pixels there.
struct VdpLineMasks {
  uint8_t covered[TMS_LINE_MASK_BYTES];
  uint8_t drawn[TMS_LINE_MASK_BYTES];
  bool drawn_apart;
};

// The chip. Registers are kept masked; the table addresses and masks follow
// from them. vram and the maps are sized for the largest model.
struct VdpChipState {
  uint8_t read_ahead;
  uint8_t R[8];
  uint8_t S;              // bit 7 frame, 6 fifth sprite, 5 collision, 0-4 sprite number
  uint8_t kept_status;    // S after the last screen update
  uint8_t first_byte;
  uint8_t latch;          // 1: first byte of a control pair received
  uint8_t interrupt_line;
  uint16_t vram_latch;    // the data ports' address, below vram_size
  int backdrop;           // colour in pen 0; 0 after power-up, -1 after a load
  int changed;            // something visible changed since the last update
  int mode;               // 0-7
  int colour_base, pattern_base, name_base, sprite_attr_base, sprite_pattern_base;
  int colour_mask, pattern_mask;
  void (*int_callback)(int state);
  int vram_size;          // 4096, 8192 or 16384
  int model;              // 1: R0 bit 1 selects graphic 2
  int sprite_limit;       // 1: the fifth and later sprites of a line are not drawn
  int vram_mask;          // vram_size - 1
  // What changed since the update last cleared its marks. The data port
  // marks only the byte it changed, bit a % 64 of written[a / 64]; the update
  // works out from the table addresses which cells and blocks that touches,
  // so a write costs the same wherever it lands. The words past the largest
  // memory are never written: a table reaching past the end has nothing
  // marked there.
  uint64_t written[(TMS_VRAM_MAX + TMS_TABLE_BLOCKS * 8) / 64];
  // A whole table marked: it moved, the mode or the colours changed, power-up, a load.
  uint8_t name_dirty_all, colour_dirty_all, pattern_dirty_all;
  // Anything of a table marked, as the update's collect found it from the above.
  uint8_t colour_dirty_any, name_dirty_any, pattern_dirty_any;
  Bitmap* tmp_bitmap;     // the background, kept between frames; null while powered down
  uint8_t vram[TMS_VRAM_MAX];
  uint8_t collision_map[TMS_SCREEN_W * TMS_SCREEN_H];  // bit 0 covered, bit 1 drawn (reference sprite pass)
  // What the screen holds. After an update that drew, the visible area of
  // shown_on is tmp_bitmap with sprite_lines' sprites over it; the next
  // update copies only the lines that differ from that. Null: copy it all.
  const Bitmap* shown_on;
  int shown_orientation;
  int shown_min_x, shown_max_x, shown_min_y, shown_max_y;
  uint64_t redrawn_lines[3];  // lines of tmp_bitmap redrawn since the last copy, bit y % 64 of word y / 64
  uint64_t sprite_lines[3];   // lines the last sprite pass may have drawn on
  uint8_t reference;          // 1: every update redraws, copies and evaluates all of it
  // The screen update's caches and scratch, derived from the fields above
  // and checked against them before use; power-up clears them.
  VdpDecodedCells decoded;
  VdpCellPlaces cell_places;
  VdpLineMasks line_masks[TMS_SCREEN_H];
};

// Start and stop (the machine's video start and stop). Power-up: 0 ok, 1 for
// a size other than 4096, 8192 or 16384 or no memory, nothing kept.
int tms_vdp_power_up(int model, int vram_size);
void tms_vdp_power_down();  // frees the bitmap; the chip is off until the next power-up
void tms_vdp_clear_state();  // registers, status, latches and tables to 0, all dirty; VRAM kept
// The machine's palette init: the 16 colours' RGB into palette (48 bytes).
void tms_vdp_palette_init(uint8_t* palette, uint16_t* colortable, const uint8_t* color_prom);

// Port handlers (memory system shapes).
int tms_vdp_data_port_r(uint32_t offset);              // the read-ahead; prefetches the next byte
void tms_vdp_data_port_w(uint32_t offset, int data);   // stores at the address, which moves on
int tms_vdp_status_r(uint32_t offset);                  // S, then 0x1F; lowers the line
void tms_vdp_control_w(uint32_t offset, int data);     // first byte latched; second: bit 7 set = register write

void tms_vdp_write_register(int reg, int value);  // reg 0-7; the value is masked
int tms_vdp_vblank();                             // frame flag set; answers the line
void tms_vdp_int_hook_set(void (*callback)(int state));  // null: no callback
void tms_vdp_line_sprite_cap_set(int flag);       // the fifth-sprite limit on (1) or off (0)
void tms_vdp_after_state_load();                  // all dirty, registers rewritten, line reported
void tms_vdp_mark_dirty(int value);               // 1: every table marked whole; 0: nothing marked
// 1 when entry (a name cell or an 8-byte pattern or colour block) of table
// (TMS_IN_NAMES, TMS_IN_COLOURS or TMS_IN_PATTERNS) is marked for redrawing;
// entry -1: any entry of it.
int tms_vdp_marked(uint8_t table, int entry);

// The screen update: background, copy to the visible area, sprites.
void tms_vdp_render(Bitmap* bitmap, int full_refresh);
// The sprite pass: draws onto bitmap (in game coordinates) and sets S; with
// a null bitmap it only sets S.
void tms_vdp_draw_sprites(Bitmap* bitmap);

const VdpChipState* tms_vdp_chip();  // tests read the chip's state here
// 1: the plain paths (every cell looked at, a collision map per pixel, the
// whole screen copied), which the incremental ones must match; 0: those.
void tms_vdp_reference_set(int on);
