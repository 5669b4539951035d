#include "src/systems/coleco.h"

#include <climits>
#include <cstddef>
#include <cstdio>

#include "src/chips/sn76496.h"
#include "src/chips/tms9928a.h"
#include "src/devices/device.h"
#include "src/devices/image.h"
#include "src/cpu/cpuintrf.h"
#include "src/osd.h"
#include "src/machine/regions.h"
#include "src/romsets/roms.h"
#include "src/sound/sndintrf.h"
#include "src/systems/system.h"

ColecoState coleco_state;

void coleco_state_reset() { coleco_state = ColecoState{}; }

namespace {

constexpr int32_t coleco_clock = 3579545;  // Z80 and SN76496 alike
constexpr uint32_t cart_start = 0x8000;
constexpr int cart_max = 0x8000;

constexpr uint32_t MEM8 = MEMPORT_TYPE_MEM | MEMPORT_WIDTH_8;
constexpr uint32_t IO8 = MEMPORT_TYPE_IO | MEMPORT_WIDTH_8;

constexpr WriteMapRow wrow(uint32_t start, uint32_t end, uintptr_t handler) {
  return {start, end, handler, nullptr, nullptr};
}

}  // namespace

// The eight RAM rows are eight separate 1 KB ranges, each at its own address.
const ReadMapRow coleco_readmem[] = {
    MEMPORT_READ_START(MEM8),
    {0x0000, 0x1FFF, HANDLER_ROM},
    {0x6000, 0x63FF, HANDLER_RAM}, {0x6400, 0x67FF, HANDLER_RAM}, {0x6800, 0x6BFF, HANDLER_RAM},
    {0x6C00, 0x6FFF, HANDLER_RAM}, {0x7000, 0x73FF, HANDLER_RAM}, {0x7400, 0x77FF, HANDLER_RAM},
    {0x7800, 0x7BFF, HANDLER_RAM}, {0x7C00, 0x7FFF, HANDLER_RAM},
    {0x8000, 0xFFFF, HANDLER_ROM},
    MEMPORT_END(),
};

const WriteMapRow coleco_writemem[] = {
    MEMPORT_WRITE_START(MEM8),
    wrow(0x0000, 0x1FFF, HANDLER_ROM),
    wrow(0x6000, 0x63FF, HANDLER_RAM), wrow(0x6400, 0x67FF, HANDLER_RAM), wrow(0x6800, 0x6BFF, HANDLER_RAM),
    wrow(0x6C00, 0x6FFF, HANDLER_RAM), wrow(0x7000, 0x73FF, HANDLER_RAM), wrow(0x7400, 0x77FF, HANDLER_RAM),
    wrow(0x7800, 0x7BFF, HANDLER_RAM), wrow(0x7C00, 0x7FFF, HANDLER_RAM),
    wrow(0x8000, 0xFFFF, HANDLER_ROM),
    MEMPORT_END<WriteMapRow>(),
};

const ReadMapRow coleco_readport[] = {
    MEMPORT_READ_START(IO8),
    {0xA0, 0xA0, map_fn(tms_vdp_data_port_r)}, {0xA1, 0xA1, map_fn(tms_vdp_status_r)},
    {0xBE, 0xBE, map_fn(tms_vdp_data_port_r)}, {0xBF, 0xBF, map_fn(tms_vdp_status_r)},
    {0xE0, 0xFF, map_fn(coleco_controller_r)},
    MEMPORT_END(),
};

const ReadMapRow coleco_writeport[] = {
    MEMPORT_WRITE_START<ReadMapRow>(IO8),
    {0x80, 0x80, map_fn(coleco_keypad_mode_w)},   {0x9F, 0x9F, map_fn(coleco_keypad_mode_w)},
    {0xA0, 0xA0, map_fn(tms_vdp_data_port_w)},    {0xA1, 0xA1, map_fn(tms_vdp_control_w)},
    {0xBE, 0xBE, map_fn(tms_vdp_data_port_w)},    {0xBF, 0xBF, map_fn(tms_vdp_control_w)},
    {0xC0, 0xC0, map_fn(coleco_joystick_mode_w)}, {0xDF, 0xDF, map_fn(coleco_joystick_mode_w)},
    {0xE0, 0xFF, map_fn(sn_psg_port_write_0)},
    MEMPORT_END(),
};

namespace {

constexpr const char* T = IP_NAME_FROM_TABLE;

constexpr InputPortDef port_start() { return {0, 0, PORT_START, nullptr}; }
constexpr InputPortDef key(uint16_t mask, const char* name) { return {mask, 0xFFFF, IPT_TILT_SWITCH, name}; }
// The key alone is the row's sequence.
constexpr InputPortDef key_code(uint16_t code) { return {code, IC_FROM_TABLE, IPT_CONTINUATION, nullptr}; }
constexpr InputPortDef row(uint16_t mask, uint32_t type) { return {mask, 0xFFFF, type, T}; }

}  // namespace

// Every bit active low. Ports 0-2 are controller 1's keypad halves and
// joystick, 3-5 controller 2's.
const InputPortDef coleco_input_ports[] = {
    port_start(),
    key(0x01, "0 (pad 1)"), key_code(26), key(0x02, "1 (pad 1)"), key_code(27),
    key(0x04, "2 (pad 1)"), key_code(28), key(0x08, "3 (pad 1)"), key_code(29),
    key(0x10, "4 (pad 1)"), key_code(30), key(0x20, "5 (pad 1)"), key_code(31),
    key(0x40, "6 (pad 1)"), key_code(32), key(0x80, "7 (pad 1)"), key_code(33),
    port_start(),
    key(0x01, "8 (pad 1)"), key_code(34), key(0x02, "9 (pad 1)"), key_code(35),
    key(0x04, "# (pad 1)"), key_code(60), key(0x08, ". (pad 1)"), key_code(61),
    row(0x40, IPT_BUTTON_2),
    row(0xB0, IPT_UNLISTED),
    port_start(),
    row(0x01, IPT_STICK_UP), row(0x02, IPT_STICK_RIGHT), row(0x04, IPT_STICK_DOWN), row(0x08, IPT_STICK_LEFT),
    row(0x40, IPT_BUTTON_1),
    row(0xB0, IPT_UNLISTED),
    port_start(),
    key(0x01, "0 (pad 2)"), key_code(36), key(0x02, "1 (pad 2)"), key_code(37),
    key(0x04, "2 (pad 2)"), key_code(38), key(0x08, "3 (pad 2)"), key_code(39),
    key(0x10, "4 (pad 2)"), key_code(40), key(0x20, "5 (pad 2)"), key_code(41),
    key(0x40, "6 (pad 2)"), key_code(42), key(0x80, "7 (pad 2)"), key_code(43),
    port_start(),
    key(0x01, "8 (pad 2)"), key_code(44), key(0x02, "9 (pad 2)"), key_code(45),
    key(0x04, "# (pad 2)"), key_code(87), key(0x08, ". (pad 2)"), key_code(88),
    row(0x40, IPT_BUTTON_2 | IPF_PLAYER2),
    row(0xB0, IPT_UNLISTED),
    port_start(),
    row(0x01, IPT_STICK_UP | IPF_PLAYER2), row(0x02, IPT_STICK_RIGHT | IPF_PLAYER2),
    row(0x04, IPT_STICK_DOWN | IPF_PLAYER2), row(0x08, IPT_STICK_LEFT | IPF_PLAYER2),
    row(0x40, IPT_BUTTON_1 | IPF_PLAYER2),
    row(0xB0, IPT_UNLISTED),
    {0, 0, IPT_TERMINATOR, nullptr},
};

namespace {

const SnPsgConfig coleco_psg = {.chip_count = 1, .clocks = {coleco_clock}, .volumes = {100}};

const MachineSetup coleco_setup = {
    .cpus = {{
        .type_word = CPU_Z80,
        .clock_hz = coleco_clock,
        .mem_read_map = coleco_readmem,
        .mem_write_map = coleco_writemem,
        .port_read_map = coleco_readport,
        .port_write_map = coleco_writeport,
        .vblank_irq_source = coleco_frame_interrupt,
        .vblank_irqs_per_frame = 1,
        .timed_irq_source = nullptr,
        .timed_irqs_per_second = 0,
        .reset_argument = nullptr,
    }},
    .frame_rate = 60.0f,
    .vblank_duration = 2500,
    .slices_per_frame = 1,
    .machine_start_cb = nullptr,
    .stop_machine_cb = nullptr,
    .screen_width = TMS_SCREEN_W,
    .screen_height = TMS_SCREEN_H,
    .default_visible_rect = {.min_x = 0, .max_x = TMS_SCREEN_W - 1,
                             .min_y = 0, .max_y = TMS_SCREEN_H - 1},
    .gfx_decode_list = nullptr,
    .total_colors = 16,
    .colortable_length = 16,
    .palette_init_cb = tms_vdp_palette_init,
    .video_flags = VIDEO_MODIFIES_PALETTE,
    .video_eof_cb = nullptr,
    .video_start_cb = coleco_display_open,
    .video_stop_cb = tms_vdp_power_down,
    .video_update_cb = tms_vdp_render,
    .sound_flags = 0,
    .sounds = {{.sound_type = SOUND_SN76496, .interface = &coleco_psg}},
    .nvram_cb = nullptr,
};

// The BIOS fills 0x0000-0x1FFF of CPU 0's 64 KB region.
const RomModule rom_coleco[] = {
    rom_region(0x10000, REGION_CPU0, 0),
    rom_load("coleco.rom", 0x0000, 0x2000, 0x3aa93ef3),
    rom_end(),
};

const RomModule rom_colecoa[] = {
    rom_region(0x10000, REGION_CPU0, 0),
    rom_load("colecoa.rom", 0x0000, 0x2000, 0x39bb16fc),
    rom_end(),
};

const DeviceEntry coleco_devices[] = {
    {.type = DEVICE_TYPE_CARTRIDGE,
     .count = 1,
     .file_extensions = "rom\0",
     .reset_kind = DEVICE_RESET_MACHINE,
     .init = coleco_cart_load},
    {},
};

bool cart_header_valid(const uint8_t* cart) {
  return (cart[0] == 0xAA && cart[1] == 0x55) || (cart[0] == 0x55 && cart[1] == 0xAA);
}

// Key codes of the keypad bits, in the order that decides between two keys
// held: K1 bits 0-7, then K2 bits 0-3.
constexpr uint8_t coleco_keypad_codes[12] = {0x0A, 0x0D, 0x07, 0x0C, 0x02, 0x03,
                                             0x0E, 0x05, 0x01, 0x0B, 0x06, 0x09};

// The two records share the machine and differ in their BIOS alone.
constexpr SystemDriver coleco_record(const SystemDriver* parent, const char* name,
                                     const char* description, const RomModule* roms) {
  return {
      .source_path = "systems/coleco",
      .parent = parent,
      .name = name,
      .description = description,
      .year = "1982",
      .maker = "Coleco",
      .config = &coleco_setup,
      .port_defs = coleco_input_ports,
      .init_cb = nullptr,
      .rom_list = roms,
      .device_list = coleco_devices,
      .flags = 0,
  };
}

}  // namespace

constinit const SystemDriver coleco = coleco_record(&root, "coleco", "Colecovision", rom_coleco);
constinit const SystemDriver colecoa =
    coleco_record(&coleco, "colecoa", "Colecovision (Thick Characters)", rom_colecoa);

namespace {

// Why a cartridge that failed the header check cannot be used, for the user.
// Told by the bytes that reached the slot, not by the file's length: a
// length that could not be had must not make a long file pass for empty.
void describe_bad_header(const uint8_t* cart, int read, char* text, std::size_t size) {
  if (read <= 0)
    std::snprintf(text, size, "the file is empty");
  else if (read == 1)
    std::snprintf(text, size, "too short for a header (1 byte)");
  else
    std::snprintf(text, size, "bad header (%02X %02X, not AA 55 or 55 AA)", cart[0], cart[1]);
}

}  // namespace

// The log lines are the driver's diagnostics; the console lines tell the
// user which file is wrong and how.
int coleco_cart_load(int id) {
  const char* name = mounted_image_path(DEVICE_TYPE_CARTRIDGE, id);
  if (!name) {
    log_to_error_file("Coleco - warning: no cartridge specified!\n");
    return 0;
  }
  // a cartridge was asked for but not named: running without one would hide the mistake
  if (!*name) {
    console_printf("Cartridge cannot be used: no file name was given\n");
    return 1;
  }
  FakeFileHandle* file = image_fopen(DEVICE_TYPE_CARTRIDGE, id, FK_IMAGE_READ, IMG_ACCESS_READ);
  if (!file) {
    // The lookup tries names of its own and may move the record's; it puts
    // the name back as it was.
    name = mounted_image_path(DEVICE_TYPE_CARTRIDGE, id);
    log_to_error_file("Coleco - Unable to locate cartridge: %s\n", name);
    console_printf("Cartridge %s cannot be used: %s\n", name, image_fopen_fault());
    return 1;
  }
  name = mounted_image_path(DEVICE_TYPE_CARTRIDGE, id);  // with the extension it was found under
  const int length = osd_handle_length(file);
  uint8_t* cart = region_base(REGION_CPU0) + cart_start;
  const int read = osd_handle_read(file, cart, cart_max);
  int result = 0;
  if (cart_header_valid(cart)) {
    log_to_error_file("Coleco - Image verify PASS\n");
    // the slot maps 32 KB: more is left out, and the user is told so; the
    // length stops at INT_MAX, which stands for that or more
    if (length > cart_max)
      console_printf("Warning: cartridge %s is %d bytes%s, the slot takes %d: the rest is not loaded\n", name,
                     length, length == INT_MAX ? " or more" : "", cart_max);
  } else {
    log_to_error_file("Coleco - Image verify FAIL\n");
    char reason[64];
    describe_bad_header(cart, read, reason, sizeof reason);
    console_printf("Cartridge %s cannot be used: %s\n", name, reason);
    result = 1;
  }
  osd_handle_close(file);
  return result;
}

int coleco_controller_r(uint32_t offset) {
  bool second = offset & 2;
  if (coleco_state.coleco_joy_mode)
    return second ? input_port_5(0) : input_port_2(0);
  int k1 = second ? input_port_3(0) : input_port_0(0);
  int k2 = second ? input_port_4(0) : input_port_1(0);
  int keys = (k1 & 0xFF) | ((k2 & 0x0F) << 8);  // active low, in table order
  int code = 0x0F;
  for (int bit = 0; bit < 12; ++bit) {
    if (!(keys & (1 << bit))) {
      code = coleco_keypad_codes[bit];
      break;
    }
  }
  return (k2 & 0x70) | code;
}

void coleco_keypad_mode_w(uint32_t, int) { coleco_state.coleco_joy_mode = 0; }

void coleco_joystick_mode_w(uint32_t, int) { coleco_state.coleco_joy_mode = 1; }

int coleco_frame_interrupt() {
  tms_vdp_vblank();
  return no_interrupt_source();
}

int coleco_display_open() {
  if (tms_vdp_power_up(1, 0x4000) != 0)
    return 1;
  tms_vdp_int_hook_set(coleco_vdp_line_change);
  return 0;
}

void coleco_vdp_line_change(int state) {
  if (state && !coleco_state.coleco_last_vdp_line)
    cpu_nmi_input_schedule(0, PIN_PULSE);
  coleco_state.coleco_last_vdp_line = state;
}
