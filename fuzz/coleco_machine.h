// The ColecoVision as the run sequence starts it, for the targets that need
// the whole machine: the system's ports, its ROM list (a BIOS stand-in, see
// stand_in_bios), its devices, CPU and memory, the video side and the sound
// chips, then the main loop for a given number of frames, and everything
// taken down again. Only the host's side is left out: the start-up screens,
// the UI and the frames' way to the window; each frame is drawn and its
// sound mixed as the run sequence's refresh does.
//
// Every run starts the machine afresh, so no input depends on the one before.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "src/cpu/mainloop.h"
#include "src/drawing/accessors.h"
#include "src/host/fileio.h"
#include "src/host/options.h"
#include "src/host/platform/display.h"
#include "src/host/platform/window.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/run/run_sequence.h"
#include "src/run/wiring.h"
#include "src/sound/sndintrf.h"
#include "src/systems/coleco.h"
#include "src/video/artwork.h"
#include "src/video/sprite.h"
#include "src/video/tilemap.h"

namespace fuzz {

// 8 KB in the BIOS's place: the restart vectors and the NMI jump through the
// cartridge header's slots as the real BIOS's do, and the reset goes straight
// to the cartridge's start address (the real BIOS would first spend four
// frames clearing video memory). Its CRC is no known BIOS's: the ROM check
// warns and the machine starts.
inline Bytes stand_in_bios() {
  Bytes bios(0x2000, 0xFF);
  auto put = [&](uint16_t at, std::initializer_list<uint8_t> code) {
    std::copy(code.begin(), code.end(), bios.begin() + at);
  };
  put(0x0000, {0xF3, 0xC3, 0x40, 0x00});  // di; jp 0x0040
  for (int slot = 0; slot < 7; ++slot)     // rst 08h-38h: jp 0x800C + 3 * slot
    put(static_cast<uint16_t>(0x0008 + 8 * slot), {0xC3, static_cast<uint8_t>(0x0C + 3 * slot), 0x80});
  put(0x0040, {0x31, 0x00, 0x74,   // ld sp, 0x7400
               0x2A, 0x0A, 0x80,   // ld hl, (0x800A): the cartridge's start address
               0xE9});             // jp (hl)
  put(0x0066, {0xC3, 0x21, 0x80});  // NMI: jp 0x8021
  return bios;
}

struct ColecoRun {
  std::string biospath;           // holds coleco.rom
  std::string softwarepath = "";  // where a registered cartridge is looked for
  int sample_rate = 44100;        // 0: sound off
  int frames = 1;                 // the run ends after this many
  void (*on_frame)(int n) = nullptr;  // after frame n (from 1) is drawn
};

namespace coleco_detail {
inline const ColecoRun* run = nullptr;
inline int frames_drawn = 0;

inline int frame_end() {
  audio_chips_frame();
  if (!osd_frame_dropped())
    render_screen();
  ++frames_drawn;
  if (run->on_frame)
    run->on_frame(frames_drawn);
  return frames_drawn >= run->frames ? 1 : 0;
}

inline void video_side_down() {
  spritegroup_close();
  tilelayer_close();
  vh_teardown();
}
}  // namespace coleco_detail

// The machine started as given and run, then taken down: 0 after the run, 1
// when a start step refused (what the run sequence reports as failing to
// start). A cartridge, when one is wanted, is registered before the call.
inline int coleco_run(const ColecoRun& r) {
  wiring_install();
  coleco_detail::run = &r;
  coleco_detail::frames_drawn = 0;
  Machine->system = &coleco;
  Machine->config = coleco.config;
  Machine->sample_rate = r.sample_rate;
  Machine->colour_depth = 8;  // as the run sequence picks it for this system
  select_pixel_accessors();
  run_options.quiet_host = 1;  // a report of warnings asks for no key
  file_layer_reset();
  set_rom_sample_paths(r.biospath.c_str(), nullptr);
  set_software_paths(r.softwarepath.c_str());

  // The host comes up for every run: the display's end takes its window
  // down. A window rather than the full screen, whose 8 MB of pixels the
  // display would clear at every change of the visible area.
  host_options.window = 1;
  if (osd_startup() != 0)
    std::abort();  // the headless host cannot fail to start: nothing would be tested
  int result = 1;
  if (prepare_machine() == 0) {
    if (vh_open() == 0) {
      tilelayer_init();
      spritegroup_init();
      if (coleco.config->video_start_cb() == 0 && audio_chips_start() == 0) {
        run_state.presented_bitmap = Machine->screen_bitmap;
        frame_refresh_hook = coleco_detail::frame_end;
        cpu_main_loop();
        audio_chips_stop();
        result = 0;
      }
      coleco.config->video_stop_cb();
      artwork_release_all();
      coleco_detail::video_side_down();
    }
  }
  release_machine();
  osd_shutdown();
  // the headless backends keep every window's record and picture for tests
  plat::window::headless::reset();
  plat::display::headless::reset();
  machine_state_request_clear();
  file_layer_reset();
  Machine->system = nullptr;
  Machine->config = nullptr;
  coleco_detail::run = nullptr;
  return result;
}

}  // namespace fuzz
