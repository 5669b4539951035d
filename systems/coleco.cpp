/*
 * Describes two ColecoVision systems as constant tables. Both records point to the same machine
 * setup and cartridge device list and differ in their names, BIOS image and parent record. The
 * setup reaches coleco_frame_interrupt and coleco_display_open through function pointers, and the
 * device list reaches coleco_cart_load the same way.
 */
#include "systems/coleco.h"

#include "chips/sn76496.h"
#include "chips/tms9928a.h"
#include "devices/device.h"
#include "src/roms.h"
#include "src/sndintrf.h"
#include "src/standin.h"
#include "systems/system.h"

namespace {

constexpr int32_t coleco_clock = 3579545;  // Z80 and SN76496 alike
constexpr uint32_t cpu0_region = 0x81;

const SnPsgConfig coleco_psg = {1, {coleco_clock, 0, 0, 0}, {100, 0, 0, 0}};

// Values match the fields of MachineSetup by position, so one added or left out shifts those after
// it. The visible area has inclusive bounds: 0-255 by 0-191 covers the whole 256 x 192 screen. A
// change here affects both systems.
const MachineSetup coleco_setup = {
    {{CPU_Z80, coleco_clock, nullptr, nullptr, nullptr, nullptr, coleco_frame_interrupt, 1,
      nullptr, 0, nullptr}},
    60.0f,
    2500,
    1,
    nullptr,
    nullptr,
    256,
    192,
    {0, 255, 0, 191},
    nullptr,
    16,
    16,
    tms_vdp_palette_init,
    VIDEO_MODIFIES_PALETTE,
    nullptr,
    coleco_display_open,
    tms_vdp_power_down,
    tms_vdp_render,
    0,
    {{SOUND_SN76496, &coleco_psg}},
    nullptr,
};

// The BIOS fills 0x0000-0x1FFF of CPU 0's 64 KB region.
const RomModule rom_coleco[] = {
    rom_region(0x10000, cpu0_region, 0),
    rom_load("coleco.rom", 0x0000, 0x2000, 0x3aa93ef3),
    rom_end(),
};

// Same region, offset and size as the other set; only the file name and checksum differ.
const RomModule rom_colecoa[] = {
    rom_region(0x10000, cpu0_region, 0),
    rom_load("colecoa.rom", 0x0000, 0x2000, 0x39bb16fc),
    rom_end(),
};

// The written \0 and the literal's own terminator leave two zero bytes after "rom". The empty last
// row is all zeros and nulls.
const DeviceEntry coleco_devices[] = {
    {1, 1, "rom\0", DEVICE_RESET_MACHINE, 0, coleco_cart_load, nullptr, 0, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {},
};

}  // namespace

const SystemDriver coleco = {"systems/coleco", &root, "coleco", "Colecovision", "1982", "Coleco",
                             &coleco_setup, nullptr, nullptr, rom_coleco, coleco_devices, 0};

// Names coleco as its parent, where coleco itself names root.
const SystemDriver colecoa = {"systems/coleco", &coleco, "colecoa",
                              "Colecovision (Thick Characters)", "1982", "Coleco",
                              &coleco_setup, nullptr, nullptr, rom_colecoa, coleco_devices, 0};

// Stand-ins until the driver's own functions land: no cartridge is loaded and
// no controller is read; the video start answers the recorder.
int coleco_cart_load(int) { return standin_call("coleco_cart_load"); }

// All bits set, whatever the offset.
uint8_t coleco_controller_r(int) { return 0xFF; }

void coleco_keypad_mode_w(int, uint8_t) {}

void coleco_joystick_mode_w(int, uint8_t) {}

int coleco_frame_interrupt() { return -1; }  // the Z80's no-interrupt code

int coleco_display_open() { return standin_call("coleco_display_open"); }

void coleco_vdp_line_change(int) {}
