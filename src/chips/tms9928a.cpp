#include "src/chips/tms9928a.h"

#include <cstring>

#include "src/chips/tms9928a_chip.h"
#include "src/osd.h"
#include "src/machine/regions.h"
#include "src/machine/state.h"

VdpChipState tms_chip = [] {
  VdpChipState s{};
  s.vram_size = TMS_VRAM_MAX;  // every address stays inside vram before the first power-up
  s.vram_mask = TMS_VRAM_MAX - 1;
  s.sprite_limit = 1;
  return s;
}();

const uint8_t tms_palette[16 * 3] = {
    0x00, 0x00, 0x00,  0x00, 0x00, 0x00,  0x21, 0xC8, 0x42,  0x5E, 0xDC, 0x78,
    0x54, 0x55, 0xED,  0x7D, 0x76, 0xFC,  0xD4, 0x52, 0x4D,  0x42, 0xEB, 0xF5,
    0xFC, 0x55, 0x54,  0xFF, 0x79, 0x78,  0xD4, 0xC1, 0x54,  0xE6, 0xCE, 0x80,
    0x21, 0xB0, 0x3B,  0xC9, 0x5B, 0xBA,  0xCC, 0xCC, 0xCC,  0xFF, 0xFF, 0xFF,
};

const char* const tms_mode_names[8] = {
    "Mode 0 (GRAPHIC 1)",          "Mode 1 (TEXT 1)",
    "Mode 2 (GRAPHIC 2)",          "Mode 1+2 (TEXT 1 variation)",
    "Mode 3 (MULTICOLOR)",         "Mode 1+3 (BOGUS)",
    "Mode 2+3 (MULTICOLOR variation)", "Mode 1+2+3 (BOGUS)",
};

namespace {

VdpChipState& vdp = tms_chip;

// Bits the registers keep.
constexpr uint8_t register_masks[8] = {0x03, 0xFB, 0x0F, 0xFF, 0x07, 0x7F, 0x07, 0xFF};

constexpr uint8_t R0_GRAPHIC2 = 0x02;  // M3
constexpr uint8_t R1_INT_ENABLE = 0x20;
constexpr uint8_t R1_TEXT = 0x10;       // M1
constexpr uint8_t R1_MULTICOLOUR = 0x08;  // M2
constexpr uint8_t S_FRAME = 0x80;

int mode_index() {
  return ((vdp.R[1] & R1_TEXT) >> 4) | (vdp.model == 1 ? vdp.R[0] & R0_GRAPHIC2 : 0) |
         ((vdp.R[1] & R1_MULTICOLOUR) >> 1);
}

void set_line(uint8_t line) {
  if (line == vdp.interrupt_line)
    return;
  vdp.interrupt_line = line;
  if (vdp.int_callback)
    vdp.int_callback(line);
}

// The colour and pattern tables from R3 and R4. In graphic 2 only the top
// bits place a table (on an 8 KB boundary) and the rest mask the cell index;
// in the other modes the whole register is the address. Outside graphic 2
// the masks keep their values.
void colour_table_set(uint8_t r3) {
  if (vdp.R[0] & R0_GRAPHIC2) {
    vdp.colour_base = ((r3 & 0x80) << 6) & tms_vram_mask();
    vdp.colour_mask = ((r3 & 0x7F) << 3) | 7;
  } else {
    vdp.colour_base = (r3 << 6) & tms_vram_mask();
  }
}
// mask_low is the pattern mask's low byte, which R0 and R4 set differently.
void pattern_table_set(uint8_t r4, int mask_low) {
  if (vdp.R[0] & R0_GRAPHIC2) {
    vdp.pattern_base = ((r4 & 4) << 11) & tms_vram_mask();
    vdp.pattern_mask = ((r4 & 3) << 8) | mask_low;
  } else {
    vdp.pattern_base = (r4 << 11) & tms_vram_mask();
  }
}

void mark_colour() { vdp.colour_dirty_any = vdp.colour_dirty_all = 1; }
void mark_pattern() { vdp.pattern_dirty_any = vdp.pattern_dirty_all = 1; }
void mark_name() { vdp.name_dirty_any = vdp.name_dirty_all = 1; }

// Whether a byte of the table at base, bytes long (both multiples of 64),
// was written since the marks were cleared.
bool range_written(int base, int bytes) {
  uint64_t any = 0;
  for (int w = base >> 6; w < (base + bytes) >> 6; ++w)
    any |= vdp.written[w];
  return any != 0;
}
static_assert(TMS_NAME_CELLS % 64 == 0 && (TMS_TABLE_BLOCKS * 8) % 64 == 0, "tables of whole words");

void register_state() {
  static const char* const names[8] = {"R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7"};
  for (int r = 0; r < 8; ++r)
    state_item_u8("tms9928a", 0, names[r], &vdp.R[r], 1);
  state_item_u8("tms9928a", 0, "S", &vdp.S, 1);
  state_item_u8("tms9928a", 0, "read_ahead", &vdp.read_ahead, 1);
  state_item_u8("tms9928a", 0, "first_byte", &vdp.first_byte, 1);
  state_item_u8("tms9928a", 0, "latch", &vdp.latch, 1);
  state_item_u8("tms9928a", 0, "interrupt_line", &vdp.interrupt_line, 1);
  state_item_u16("tms9928a", 0, "vram_latch", &vdp.vram_latch, 1);
  state_item_u8("tms9928a", 0, "VRAM", vdp.vram, vdp.vram_size);
  // A loaded state must redraw from its own tables at once, not from the
  // addresses the registers held before.
  state_hook_after_load(tms_vdp_after_state_load);
}

}  // namespace

int tms_vdp_power_up(int model, int vram_size) {
  if (vram_size != 0x1000 && vram_size != 0x2000 && vram_size != 0x4000)
    return 1;
  // A second power-up without a power-down starts afresh.
  bitmap_delete(vdp.tmp_bitmap);
  vdp.tmp_bitmap = nullptr;
  Bitmap* background = screen_bitmap_new(TMS_SCREEN_W, TMS_SCREEN_H);
  if (!background)
    return 1;
  vdp.tmp_bitmap = background;
  vdp.model = model;
  vdp.vram_size = vram_size;
  vdp.vram_mask = vram_size - 1;
  std::memset(vdp.vram, 0, sizeof vdp.vram);
  std::memset(vdp.collision_map, 0, sizeof vdp.collision_map);
  vdp.decoded = VdpDecodedCells{};
  vdp.cell_places = VdpCellPlaces{};
  std::memset(vdp.line_masks, 0, sizeof vdp.line_masks);
  vdp.shown_on = nullptr;
  tms_vdp_clear_state();
  // the line and the sprite limit start afresh only at power-up; a clear keeps them
  vdp.interrupt_line = 0;
  vdp.sprite_limit = 1;
  register_state();
  return 0;
}

void tms_vdp_power_down() {
  bitmap_delete(vdp.tmp_bitmap);
  vdp.tmp_bitmap = nullptr;
}

void tms_vdp_clear_state() {
  std::memset(vdp.R, 0, sizeof vdp.R);
  vdp.S = 0;
  vdp.read_ahead = 0;
  vdp.first_byte = 0;
  vdp.latch = 0;
  vdp.vram_latch = 0;
  vdp.colour_base = vdp.pattern_base = vdp.name_base = 0;
  vdp.sprite_attr_base = vdp.sprite_pattern_base = 0;
  vdp.colour_mask = vdp.pattern_mask = 0;
  vdp.mode = 0;
  vdp.backdrop = 0;
  vdp.changed = 1;
  tms_vdp_mark_dirty(1);
}

void tms_vdp_palette_init(uint8_t* palette, uint16_t*, const uint8_t*) {
  std::memcpy(palette, tms_palette, sizeof tms_palette);
}

int tms_vdp_data_port_r(uint32_t) {
  const int m = tms_vram_mask();
  const uint8_t result = vdp.read_ahead;
  vdp.read_ahead = vdp.vram[vdp.vram_latch & m];
  vdp.vram_latch = static_cast<uint16_t>((vdp.vram_latch + 1) & m);
  vdp.latch = 0;
  return result;
}

void tms_vdp_data_port_w(uint32_t, int data) {
  const size_t m = static_cast<size_t>(vdp.vram_mask);
  const size_t a = vdp.vram_latch & m;
  const uint8_t v = static_cast<uint8_t>(data);
  vdp.vram_latch = static_cast<uint16_t>((a + 1) & m);
  vdp.read_ahead = v;
  vdp.latch = 0;
  if (vdp.vram[a] == v)
    return;
  vdp.vram[a] = v;
  vdp.changed = 1;
  vdp.written[a >> 6] |= uint64_t{1} << (a & 63);
}

int tms_vdp_status_r(uint32_t) {
  const uint8_t result = vdp.S;
  vdp.S = 0x1F;
  // a status read lowers the interrupt line: the next one needs a new frame flag
  set_line(0);
  vdp.latch = 0;
  return result;
}

void tms_vdp_control_w(uint32_t, int data) {
  const uint8_t v = static_cast<uint8_t>(data);
  if (!vdp.latch) {
    vdp.first_byte = v;
    vdp.latch = 1;
    return;
  }
  if (v & 0x80) {
    const int r = v & 7;
    if (vdp.R[r] != vdp.first_byte)
      tms_vdp_write_register(r, vdp.first_byte);
  } else {
    const int m = tms_vram_mask();
    vdp.vram_latch = static_cast<uint16_t>(((v << 8) | vdp.first_byte) & m);
    if (!(v & 0x40)) {  // a read set-up prefetches
      vdp.read_ahead = vdp.vram[vdp.vram_latch];
      vdp.vram_latch = static_cast<uint16_t>((vdp.vram_latch + 1) & m);
    }
  }
  vdp.latch = 0;
}

void tms_vdp_write_register(int reg, int value) {
  reg &= 7;
  const uint8_t v = static_cast<uint8_t>(value & register_masks[reg]);
  vdp.R[reg] = v;
  log_to_error_file("TMS9928A: Reg %d = %02xh\n", reg, v);
  vdp.changed = 1;
  const int m = tms_vram_mask();
  switch (reg) {
    case 0:
      // The graphic 2 bit changes how R3 and R4 address their tables. The
      // pattern mask's low byte comes from the colour mask here but is 0xFF
      // through R4: deliberate, whichever register was written last stands.
      colour_table_set(vdp.R[3]);
      pattern_table_set(vdp.R[4], vdp.colour_mask & 0xFF);
      vdp.mode = mode_index();
      log_to_error_file("TMS9928A: %s\n", tms_mode_names[vdp.mode]);
      tms_vdp_mark_dirty(1);
      break;
    case 1: {
      set_line((v & R1_INT_ENABLE) ? static_cast<uint8_t>(vdp.S >> 7) : 0);
      const int mode = mode_index();
      if (mode != vdp.mode) {
        vdp.mode = mode;
        tms_vdp_mark_dirty(1);
        log_to_error_file("TMS9928A: %s\n", tms_mode_names[mode]);
      }
      break;
    }
    case 2:
      vdp.name_base = (v << 10) & m;
      mark_name();
      break;
    case 3:
      colour_table_set(v);
      mark_colour();
      break;
    case 4:
      pattern_table_set(v, 0xFF);
      mark_pattern();
      break;
    case 5:
      vdp.sprite_attr_base = (v << 7) & m;
      break;
    case 6:
      vdp.sprite_pattern_base = (v << 11) & m;
      break;
    case 7:
      mark_colour();  // the text colours and the backdrop
      break;
  }
}

int tms_vdp_vblank() {
  if (osd_frame_dropped()) {
    // No screen update runs this frame: the sprite status is brought up to date here.
    if (vdp.changed && tms_sprites_shown())
      tms_vdp_draw_sprites(nullptr);
    else if (!vdp.changed)
      vdp.S = vdp.kept_status;
  }
  vdp.S |= S_FRAME;
  set_line((vdp.R[1] & R1_INT_ENABLE) ? 1 : 0);
  return vdp.interrupt_line;
}

void tms_vdp_int_hook_set(void (*callback)(int state)) { vdp.int_callback = callback; }

void tms_vdp_line_sprite_cap_set(int flag) { vdp.sprite_limit = flag; }

void tms_vdp_after_state_load() {
  vdp.vram_latch = static_cast<uint16_t>(vdp.vram_latch & tms_vram_mask());
  tms_vdp_mark_dirty(1);
  for (int r = 0; r < 8; ++r)
    tms_vdp_write_register(r, vdp.R[r]);
  vdp.backdrop = -1;
  if (vdp.int_callback)
    vdp.int_callback(vdp.interrupt_line);
}

void tms_vdp_mark_dirty(int value) {
  const uint8_t v = value != 0;
  vdp.colour_dirty_any = vdp.name_dirty_any = vdp.pattern_dirty_any = v;
  vdp.colour_dirty_all = vdp.name_dirty_all = vdp.pattern_dirty_all = v;
  std::memset(vdp.written, 0, sizeof vdp.written);
}

void tms_marks_collect() {
  vdp.name_dirty_any = vdp.name_dirty_all || range_written(vdp.name_base, TMS_NAME_CELLS);
  vdp.colour_dirty_any = vdp.colour_dirty_all || range_written(vdp.colour_base, TMS_TABLE_BLOCKS * 8);
  vdp.pattern_dirty_any = vdp.pattern_dirty_all || range_written(vdp.pattern_base, TMS_TABLE_BLOCKS * 8);
}

int tms_vdp_marked(uint8_t table, int entry) {
  tms_marks_collect();
  const int entries = table == TMS_IN_NAMES ? TMS_NAME_CELLS : TMS_TABLE_BLOCKS;
  if (entry >= entries)
    return 0;
  switch (table) {
    case TMS_IN_NAMES: return entry < 0 ? vdp.name_dirty_any : tms_name_marked(entry);
    case TMS_IN_COLOURS: return entry < 0 ? vdp.colour_dirty_any : tms_colour_marked(entry);
    case TMS_IN_PATTERNS: return entry < 0 ? vdp.pattern_dirty_any : tms_pattern_marked(entry);
  }
  return 0;
}

const VdpChipState* tms_vdp_chip() { return &tms_chip; }

void tms_vdp_reference_set(int on) {
  vdp.reference = on != 0;
}
