/*
 * Runs one emulated system from start to finish and draws its frames while it runs. emulate_system
 * settles colour depth and orientation in Machine first, because opening the display and the
 * bitmaps reads them, then calls prepare_machine, operate_machine and release_machine in that
 * order. Each start step that fails undoes its own part before returning 1, so callers undo only
 * the steps that had succeeded. Data reaches the host through run_state.presented_bitmap, which
 * points at either the screen bitmap or the artwork bitmap. The small seq record carries the LED
 * bits and the settings-file result between functions.
 */
#include "src/machine/run_options.h"
#include "src/run/run_sequence.h"

#include <cstdio>
#include <cstdlib>

#include "src/devices/device.h"
#include "src/cpu/cpuintrf.h"
#include "src/drawing/accessors.h"
#include "src/drawing/drawgfx.h"
#include "src/drawing/element.h"
#include "src/input/inputcodes.h"
#include "src/input/inputports.h"
#include "src/machine/machine.h"
#include "src/cpu/mainloop.h"
#include "src/memory/memory.h"
#include "src/osd.h"
#include "src/input/portconfig.h"
#include "src/machine/regions.h"
#include "src/romsets/roms.h"
#include "src/sound/sndintrf.h"
#include "src/machine/state.h"
#include "src/ui/cheat.h"
#include "src/ui/debugger.h"
#include "src/machine/profiler.h"
#include "src/ui/notices.h"
#include "src/ui/ui.h"
#include "src/ui/uitext.h"
#include "src/run/validity.h"
#include "src/video/artwork.h"
#include "src/video/palette.h"
#include "src/video/sprite.h"
#include "src/video/tilemap.h"

namespace {

// The run sequence's only mutable state.
struct RunSequenceState {
  // Changed by led_bit_set, handed to the host by present_frame, and cleared each time the video
  // side opens.
  uint32_t led_bits = 0;
  // The result of port_config_load, kept from prepare_machine until operate_machine, where zero
  // brings up the legal notice.
  int settings_file_found = 0;
};
RunSequenceState seq;

// Only the first failure text of a run reaches the user: it is the most
// specific one, and the callers' more general texts would only repeat it.
void print_failure_once(const char* text) {
  // emulate_system clears this flag before the first start-up step, so each run gets one text of
  // its own.
  if (run_state.failure_text_shown)
    return;
  run_state.failure_text_shown = 1;
  std::fputs(text, stdout);
}

// The driver gives the automatic depth, and the bpp option replaces it only where the two agree.
// With bpp 32 a palette driver stays at 8 or 16, and with bpp 16 a direct-colour driver stays at
// 15 or 32. Only bpp 8 is taken for both kinds.
int colour_depth_for(const SystemDriver& driver, const MachineSetup& config) {
  bool direct = config.video_flags & VIDEO_DIRECT_COLOUR;
  int depth;
  if (direct)
    depth = (config.video_flags & VIDEO_DEEP_COLOUR) ? 32 : 15;
  else
    depth = (driver.flags & SYSFLAG_NEEDS_16BIT) ? 16 : 8;
  switch (run_options.bpp) {
    case 8: depth = 8; break;
    case 15:
    case 32: if (direct) depth = run_options.bpp; break;
    case 16: if (!direct) depth = 16; break;
    default: break;  // 0: automatic
  }
  return depth;
}

// ror and rol of one orientation: a single mirror bit is first turned into
// the other one, so the rotation composes with the flip that is already there.
int rotated(int orientation, int toggle) {
  // With neither or both mirror bits set nothing is swapped. Turning right twice from 0 gives
  // transpose + mirror X, then the swap makes that transpose + mirror Y, and the toggle leaves
  // mirror X + mirror Y, which is a half turn.
  if (((orientation & ORIENT_MIRROR_X) != 0) != ((orientation & ORIENT_MIRROR_Y) != 0))
    orientation ^= ORIENT_MIRROR_X | ORIENT_MIRROR_Y;
  return orientation ^ toggle;
}

// The UI starts from 0 and takes only the user's turns and flips, not the driver's own
// orientation. With ror and rol both set the two turns cancel out. Flips come after the turns, so
// they apply to the picture as already rotated.
void settle_orientation(const SystemDriver& driver) {
  int machine = static_cast<int>(driver.flags & ORIENT_MASK);
  int ui = 0;
  if (run_options.norotate)
    machine = 0;
  if (run_options.ror) {
    machine = rotated(machine, ORIENT_TRANSPOSE | ORIENT_MIRROR_X);
    ui = rotated(ui, ORIENT_TRANSPOSE | ORIENT_MIRROR_X);
  }
  if (run_options.rol) {
    machine = rotated(machine, ORIENT_TRANSPOSE | ORIENT_MIRROR_Y);
    ui = rotated(ui, ORIENT_TRANSPOSE | ORIENT_MIRROR_Y);
  }
  if (run_options.flipx) {
    machine ^= ORIENT_MIRROR_X;
    ui ^= ORIENT_MIRROR_X;
  }
  if (run_options.flipy) {
    machine ^= ORIENT_MIRROR_Y;
    ui ^= ORIENT_MIRROR_Y;
  }
  Machine->orientation = machine;
  Machine->ui_orientation = ui;
}

void free_port_rows_and_codes() {
  // Both row sets are separate allocations. The pointers are cleared because Machine outlives the
  // run.
  port_rows_free(Machine->input_ports);
  port_rows_free(Machine->input_ports_default);
  Machine->input_ports = nullptr;
  Machine->input_ports_default = nullptr;
  input_codes_free();
}

// A layout fraction against a region of the given size in bits. A zero
// denominator or element stride (a broken table) resolves to 0 instead of
// dividing by zero.
constexpr uint32_t fraction_numerator(uint32_t v) { return (v >> 27) & 0xf; }
constexpr uint32_t fraction_denominator(uint32_t v) { return (v >> 23) & 0xf; }

// A plain value passes through unchanged. A fractional one packs the numerator in bits 27-30, the
// denominator in bits 23-26 and an extra bit offset in the low 23 bits. For 1/2 with an extra
// offset of 4 in a region of 65536 bits, the result is 32768 + 4 = 32772.
uint32_t resolved_offset(uint32_t value, uint32_t bits) {
  if (!(value & LAYOUT_FRACTION))
    return value;
  uint32_t d = fraction_denominator(value);
  if (d == 0)
    return 0;
  return fraction_numerator(value) * bits / d + (value & 0x7fffff);
}

uint32_t resolved_total(uint32_t value, uint32_t bits, uint16_t stride) {
  if (!(value & LAYOUT_FRACTION))
    return value;
  uint32_t d = fraction_denominator(value);
  if (d == 0 || stride == 0)
    return 0;
  // Whole elements are counted before the fraction is taken, so a partial element at the region's
  // end is never included. With 65536 bits, a stride of 512 and 1/2, 128 elements fit and 64 are
  // decoded. The low 23 bits play no part here, unlike in resolved_offset.
  int32_t whole = static_cast<int32_t>(bits) / static_cast<int32_t>(stride);
  return static_cast<uint32_t>(whole) * fraction_numerator(value) / d;
}

// 0 ok; 1 after a set could not be made.
int decode_gfx_banks(const ElementDecodeRow* list) {
  // A null list is a success with no banks. Row i fills gfx slot i, and the list ends at region -1
  // or when the slots run out.
  for (int i = 0; list && i < MAX_GFX_ELEMENTS && list[i].region != -1; ++i) {
    const ElementDecodeRow& row = list[i];
    const uint8_t* base = region_base(row.region);
    uint32_t size = region_size(row.region);
    // A bank outside its region would be decoded from memory that is not its own.
    if (!base || !row.layout || row.start >= size)
      return 1;
    // The fractions are resolved in a local copy, because the driver's layout is constant and
    // another row may use it with a region of a different size.
    ElementLayout layout = *row.layout;
    uint32_t bits = 8 * size;
    layout.total = resolved_total(layout.total, bits, layout.element_bit_stride);
    for (uint32_t& v : layout.plane_bit_offsets) v = resolved_offset(v, bits);
    for (uint32_t& v : layout.column_bit_offsets) v = resolved_offset(v, bits);
    for (uint32_t& v : layout.row_bit_offsets) v = resolved_offset(v, bits);
    ElementSet* set = element_set_decode(base + row.start, &layout);
    if (!set) {
      print_failure_once("Out of memory decoding gfx\n");
      return 1;
    }
    if (Machine->pen_colortable)
      set->colortable = Machine->pen_colortable + row.color_offset;
    set->total_colors = row.total_colors;
    // Stored at once, so if a later row fails, vh_teardown still finds this set and frees it.
    Machine->gfx[i] = set;
  }
  return 0;
}

struct DisplaySize {
  int screen_width, screen_height;    // the screen bitmap, before orientation
  int display_width, display_height;  // what the host shows, after orientation
};

// Vector displays are scaled to fit the beam area with their proportions kept. For a transposed
// 320x240 screen in a 640x480 area, across is 240 and down is 320, so the scales are 2.67 and 1.5.
// The smaller one gives a 480x360 bitmap, shown as 360x480. Other displays keep the configured
// bitmap size and show only the visible rectangle.
DisplaySize display_size(const MachineSetup& config) {
  DisplaySize s{config.screen_width, config.screen_height, 0, 0};
  bool transpose = Machine->orientation & ORIENT_TRANSPOSE;
  if (config.video_flags & VIDEO_VECTOR_DISPLAY) {
    double across = transpose ? config.screen_height : config.screen_width;
    double down = transpose ? config.screen_width : config.screen_height;
    double scale = 0;
    // A zero dimension leaves the scale at 0 and so gives an empty size instead of a division by
    // zero.
    if (across > 0 && down > 0) {
      double sx = run_options.beam_area_width / across;
      double sy = run_options.beam_area_height / down;
      scale = sx < sy ? sx : sy;
    }
    // Clearing the low two bits rounds down to a multiple of 4, so 479 becomes 476.
    s.screen_width = static_cast<int>(config.screen_width * scale) & ~3;
    s.screen_height = static_cast<int>(config.screen_height * scale) & ~3;
    s.display_width = s.screen_width;
    s.display_height = s.screen_height;
  } else {
    const Rect& r = config.default_visible_rect;
    // Both ends of the rectangle are inclusive, hence the + 1: columns 0 to 255 are 256 pixels
    // wide.
    s.display_width = r.max_x - r.min_x + 1;
    s.display_height = r.max_y - r.min_y + 1;
  }
  if (transpose) {
    int w = s.display_width;
    s.display_width = s.display_height;
    s.display_height = w;
  }
  return s;
}

// 0 ok, 1 when a sprite RAM copy could not be allocated.
int buffer_spriteram() {
  // A missing size is logged but does not stop the start; the buffer pointers are then left as
  // they were.
  if (run_state.spriteram_size == 0) {
    log_to_error_file("vh_open():  Video buffers spriteram but spriteram_size is 0\n");
    return 0;
  }
  run_state.buffered_spriteram = static_cast<uint8_t*>(std::calloc(run_state.spriteram_size, 1));
  if (!run_state.buffered_spriteram)
    return 1;
  state_item_u8("generic_video", 0, "buffered_spriteram", run_state.buffered_spriteram, run_state.spriteram_size);
  if (run_state.spriteram_2_size != 0) {
    run_state.buffered_spriteram_2 = static_cast<uint8_t*>(std::calloc(run_state.spriteram_2_size, 1));
    // The first buffer is not freed here, because vh_open answers any failure with vh_teardown,
    // which frees both.
    if (!run_state.buffered_spriteram_2)
      return 1;
    state_item_u8("generic_video", 0, "buffered_spriteram_2", run_state.buffered_spriteram_2,
                  run_state.spriteram_2_size);
  }
  return 0;
}

int vh_open_steps() {
  const MachineSetup& config = *Machine->config;
  if (palette_open() != 0)
    return 1;
  if (decode_gfx_banks(config.gfx_decode_list) != 0)
    return 1;

  DisplaySize size = display_size(config);
  int depth = Machine->colour_depth;
  uint32_t flags = config.video_flags;
  // A direct-colour driver forced to 8 bits by the bpp option must not ask the host for a
  // direct-colour display.
  if (depth != 15 && depth != 32)
    flags &= ~VIDEO_DIRECT_COLOUR;
  if (osd_open_display(size.display_width, size.display_height, depth,
                       static_cast<int>(config.frame_rate), flags, Machine->orientation) != 0)
    return 1;
  Machine->screen_bitmap = bitmap_new_oriented(size.screen_width, size.screen_height, depth);
  if (!Machine->screen_bitmap)
    return 1;

  // The debugger's bitmap is created between these two calls so that it follows the UI's
  // orientation and not the machine's. The null check waits until after the end call, so a failed
  // allocation cannot leave the UI orientation in force.
  ui_orientation_begin();
  if (run_state.debugger_active)
    Machine->debug_bitmap = bitmap_new_oriented(run_options.debugger_pixels_across,
                                                run_options.debugger_pixels_down, depth);
  ui_orientation_end();
  if (run_state.debugger_active && !Machine->debug_bitmap)
    return 1;

  const Rect& r = config.default_visible_rect;
  viewport_change(r.min_x, r.max_x, r.min_y, r.max_y);

  if ((config.video_flags & VIDEO_SPRITERAM_BUFFERED) && buffer_spriteram() != 0)
    return 1;

  // No UI font, no UI: a machine whose menus and notices cannot be drawn does
  // not start.
  Machine->ui_font = ui_font_create();
  if (!Machine->ui_font)
    return 1;
  if (run_state.debugger_active) {
    Machine->debug_font = debugger_font_create();
    if (!Machine->debug_font)
      return 1;
  }
  if (palette_build() != 0)
    return 1;
  seq.led_bits = 0;
  return 0;
}

void free_regions_after_start() {
  // Runs only after the driver's init and video start callbacks and the sound start, which may
  // still read these regions. From here on, a pointer kept into a flagged region is dangling.
  for (RegionSlot& slot : Machine->regions) {
    if (!slot.base || !(slot.flags & RF_FREE_AFTER_START))
      continue;
    // Scribbled over first, so a driver that still reads it shows at once.
    for (uint32_t i = 0; i < slot.length; ++i)
      slot.base[i] = static_cast<uint8_t>(std::rand());
    std::free(slot.base);
    slot.base = nullptr;
  }
}

void load_nvram(const SystemDriver& driver, const MachineSetup& config) {
  FakeFileHandle* f = osd_fopen(driver.name, nullptr, FK_NVRAM, 0);
  config.nvram_cb(f, 0);  // a null handle: nothing saved yet, start from the power-on state
  if (f)
    osd_handle_close(f);
}

void save_nvram(const SystemDriver& driver, const MachineSetup& config) {
  FakeFileHandle* f = osd_fopen(driver.name, nullptr, FK_NVRAM, 1);
  // Unlike loading, saving skips the callback altogether when no file can be opened.
  if (!f)
    return;
  config.nvram_cb(f, 1);
  osd_handle_close(f);
}

// Closes in the reverse order of operate_machine's opening. It also serves the failure paths
// there, once vh_open has succeeded.
void video_side_down() {
  spritegroup_close();
  tilelayer_close();
  vh_teardown();
}

}  // namespace

int emulate_system(int game) {
  // The table check covers the whole system list, not just the chosen game. Its result is stored
  // first so that the device check runs as well, and one start reports the faults of both.
  int tables_faulty = check_driver_tables();
  if (devices_validity_check() != 0 || tables_faulty != 0)
    return 1;

  run_state.input_log_writer = run_options.input_log_writer;
  run_state.input_log_reader = run_options.input_log_reader;
  run_state.debugger_active = run_options.debug;

  // The index is used unchecked, so the caller must pass a valid position in system_list.
  const SystemDriver& driver = *system_list[game];
  Machine->system = &driver;
  Machine->config = driver.config;

  // 15 and 32 bits are only ever chosen for a direct-colour driver.
  int depth = colour_depth_for(driver, *driver.config);
  drawgfx_state.direct_color_enabled = depth == 15 || depth == 32;
  if (drawgfx_state.direct_color_enabled)
    blend_tables_build();
  Machine->colour_depth = depth;

  if (run_options.beam_area_width == 0)
    run_options.beam_area_width = 640;
  if (run_options.beam_area_height == 0)
    run_options.beam_area_height = 480;
  Machine->sample_rate = run_options.samplerate;

  settle_orientation(driver);
  select_pixel_accessors();
  run_state.failure_text_shown = 0;

  // Only the low byte counts, and 0 means no state is to be loaded. The request is cleared in that
  // case so that none lingers from an earlier run.
  int slot = run_options.state_slot & 0xff;
  if (slot != 0)
    machine_state_request(STATE_REQUEST_LOAD, slot);
  else
    machine_state_request_clear();

  if (osd_startup() != 0) {
    print_failure_once("Unable to initialize system\n");
    return 1;
  }
  // A failed prepare_machine has already freed its ports and codes, so only the host is shut down
  // here and release_machine is not called.
  if (prepare_machine() != 0) {
    print_failure_once("Unable to initialize machine emulation\n");
    osd_shutdown();
    return 1;
  }
  int result = operate_machine();
  if (result != 0)
    print_failure_once("Unable to start machine emulation\n");
  release_machine();
  osd_shutdown();
  return result;
}

int prepare_machine() {
  const SystemDriver& driver = *Machine->system;
  if (uisting_init(run_options.language) != 0) {
    log_to_error_file("uisting_init failed\n");
    return 1;
  }
  if (code_init() != 0) {
    log_to_error_file("code_init failed\n");
    return 1;
  }
  // Empty slots let the release and free loops tell unused regions by their null base.
  for (RegionSlot& slot : Machine->regions) slot = RegionSlot{};

  if (driver.port_defs) {
    Machine->input_ports = port_rows_expand(driver.port_defs);
    if (!Machine->input_ports) {
      log_to_error_file("could not allocate Machine->input_ports\n");
      input_codes_free();
      return 1;
    }
    Machine->input_ports_default = port_rows_expand(driver.port_defs);
    if (!Machine->input_ports_default) {
      log_to_error_file("could not allocate Machine->input_ports_default\n");
      free_port_rows_and_codes();
      return 1;
    }
  }

  // The first failing step sets this text, later steps are skipped, and one block below does the
  // logging and freeing for all of them.
  const char* failure = nullptr;
  if (driver.rom_list) {
    if (readroms() != 0)
      failure = "readroms failed\n";
  } else {
    log_to_error_file("Going to load_next tag\n");
  }
  if (!failure && init_devices(&driver) != 0)
    failure = "init_devices failed\n";
  if (!failure) {
    // Cleared before the CPU and memory set-up, so a size from an earlier system cannot reach
    // buffer_spriteram when the video side opens.
    run_state.spriteram_size = run_state.spriteram_2_size = 0;
    cpu_setup_all();
    seq.settings_file_found = port_config_load();
    if (memory_init() == 0)
      failure = "memory_init failed\n";
  }
  if (failure) {
    log_to_error_file("%s", failure);
    free_port_rows_and_codes();
    return 1;
  }
  // Comes last, so the driver's callback finds ROMs, devices, CPUs and memory already set up.
  if (driver.init_cb)
    driver.init_cb();
  return 0;
}

int vh_open() {
  // Cleared before any step can fail, because vh_teardown frees whatever these pointers hold.
  for (ElementSet*& set : Machine->gfx) set = nullptr;
  Machine->ui_font = nullptr;
  Machine->debug_font = nullptr;
  if (vh_open_steps() != 0) {
    vh_teardown();
    return 1;
  }
  return 0;
}

// Must cope with a half-opened video side, since vh_open calls it after a failure at any step.
// Each pointer is cleared once freed, so a second call finds nothing left to free. Machine->config
// must still be set, as the sprite buffers depend on its flags.
void vh_teardown() {
  for (ElementSet*& set : Machine->gfx) {
    element_set_free(set);
    set = nullptr;
  }
  element_set_free(Machine->ui_font);
  Machine->ui_font = nullptr;
  element_set_free(Machine->debug_font);
  Machine->debug_font = nullptr;
  osd_end_display();
  bitmap_delete(Machine->screen_bitmap);
  Machine->screen_bitmap = nullptr;
  // Only an alias of the screen or artwork bitmap, so it is cleared and not deleted.
  run_state.presented_bitmap = nullptr;
  bitmap_delete(Machine->debug_bitmap);
  Machine->debug_bitmap = nullptr;
  palette_close();
  if (Machine->config->video_flags & VIDEO_SPRITERAM_BUFFERED) {
    std::free(run_state.buffered_spriteram);
    std::free(run_state.buffered_spriteram_2);
    run_state.buffered_spriteram = nullptr;
    run_state.buffered_spriteram_2 = nullptr;
  }
}

int operate_machine() {
  const SystemDriver& driver = *Machine->system;
  const MachineSetup& config = *Machine->config;
  if (vh_open() != 0) {
    print_failure_once("Unable to start video emulation\n");
    return 1;
  }
  tilelayer_init();
  spritegroup_init();
  if (config.video_start_cb && config.video_start_cb() != 0) {
    print_failure_once("Unable to start video emulation\n");
    video_side_down();
    return 1;
  }
  if (audio_chips_start() != 0) {
    print_failure_once("Unable to start audio emulation\n");
    video_side_down();
    return 1;
  }
  // Looked up only after the video start callback has run, as artwork made there decides which
  // bitmap the UI and the host get.
  if (Bitmap* artwork = artwork_state.artwork_bitmap) {
    run_state.presented_bitmap = artwork;
    artwork_pens_refresh();
  } else {
    run_state.presented_bitmap = Machine->screen_bitmap;
  }
  free_regions_after_start();

  // Cancelling either screen skips the main loop, the NVRAM and the saving of settings, but still
  // goes through the full shutdown below and returns 0.
  int cancelled = 0;
  if (!seq.settings_file_found)
    cancelled = ui_legal_notice_screen(run_state.presented_bitmap);
  if (!cancelled)
    cancelled = ui_warnings_screen(run_state.presented_bitmap);
  if (!cancelled) {
    ui_session_init();
    // Cheats are turned off in run_options itself, so the matching test after the main loop also
    // sees 0 and begin and end stay paired.
    if (!driver.rom_list)
      run_options.cheat = 0;
    if (run_options.cheat)
      cheats_begin_run();
    if (config.nvram_cb)
      load_nvram(driver, config);
    cpu_main_loop();
    if (config.nvram_cb)
      save_nvram(driver, config);
    if (run_options.cheat)
      cheats_end_run();
    port_config_save();
  }

  audio_chips_stop();
  if (config.video_stop_cb)
    config.video_stop_cb();
  artwork_release_all();
  video_side_down();
  return 0;
}

// Expects the video side to be down already, which operate_machine sees to on every return path.
void release_machine() {
  devices_release_all();
  memory_release();
  for (int n = 0; n < MAX_REGIONS; ++n) region_release(n);
  free_port_rows_and_codes();
  ui_text_free();
  state_registry_clear();
}

// Sound and the UI handler run for dropped frames too; only the drawing is skipped. The UI comes
// between drawing and presenting so that what it draws lands on top of the finished picture. When
// the user ends the run, the frame is neither presented nor followed by the end-of-frame callback.
int frame_refresh() {
  audio_chips_frame();
  if (!osd_frame_dropped()) {
    profiler_category_switch(PROFILER_VIDEO);
    render_screen();
    profiler_category_switch(PROFILER_END);
  }
  if (ui_frame_handler(run_state.presented_bitmap) != 0)
    return 1;
  present_frame();
  if (Machine->config->video_eof_cb)
    Machine->config->video_eof_cb();
  return 0;
}

void render_screen() {
  // An empty UI area (before the UI has one) has no rectangle to mark.
  if (run_state.full_refresh_pending && Machine->ui_width > 0 && Machine->ui_height > 0)
    osd_dirty_rect(Machine->ui_x, Machine->ui_y, Machine->ui_x + Machine->ui_width - 1,
                   Machine->ui_y + Machine->ui_height - 1);
  if (Machine->config->video_update_cb)
    Machine->config->video_update_cb(Machine->screen_bitmap, run_state.full_refresh_pending);
  if (Bitmap* artwork = artwork_state.artwork_bitmap)
    artwork_compose(artwork, Machine->screen_bitmap, run_state.full_refresh_pending);
  // Cleared only after both the driver and the artwork have seen it. A dropped frame never gets
  // here, so a pending full refresh waits for the next frame that is drawn.
  run_state.full_refresh_pending = 0;
  palette_clear_changed_flags();
}

void present_frame() {
  debugger_state.animate_countdown = 0;
  osd_present_frame(run_state.presented_bitmap, Machine->debug_bitmap, seq.led_bits);
}

int hiscore_saving_allowed() {
  // Recording or replaying an input log rules out saving, as does any cheat used.
  return !run_state.input_log_writer && !run_state.input_log_reader && !cheat_state.cheat_used;
}

void led_bit_set(int led, int on) {
  // The mask keeps the shift within 32 bits, so LED 33 shares bit 1 with LED 1. The change shows
  // with the next presented frame.
  uint32_t bit = 1u << (led & 31);
  if (on)
    seq.led_bits |= bit;
  else
    seq.led_bits &= ~bit;
}

void run_sequence_state_reset() { seq = RunSequenceState{}; }
