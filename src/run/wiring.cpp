/*
 * Joins the layers by plain assignment to globals that the lower layers call through. The
 * assignments call nothing and do not depend on one another, so their order is free. A second call
 * puts the same wiring back and overwrites any row or hook a test has placed since.
 */
#include "src/run/wiring.h"

#include "src/chips/sn76496.h"
#include "src/devices/menu_services.h"
#include "src/cpu/cpuintrf.h"
#include "src/cpu/mainloop.h"
#include "src/cpu/z80/z80.h"
#include "src/input/inputports.h"
#include "src/input/portconfig.h"
#include "src/machine/hiscore.h"
#include "src/machine/popup.h"
#include "src/memory/memory.h"
#include "src/run/run_sequence.h"
#include "src/sound/mixer.h"
#include "src/sound/sndintrf.h"
#include "src/systems/system.h"
#include "src/ui/debugger.h"
#include "src/ui/ui.h"
#include "src/ui/uidraw.h"

// A new row of either table must be installed here too.
static_assert(CPU_INTF_ROWS == 2 && SOUND_TYPES == 2);

void wiring_install() {
  system_list = system_drivers;
  cpu_intf[CPU_DUMMY] = dummy_cpu_row;
  cpu_intf[CPU_Z80] = z80_cpu_row;
  sound_chip_table[SOUND_SN76496] = sn_psg_sound_row;
  // A braced list replaces the whole hook struct: a member added to it but not named here falls
  // back to its default.
  debugger_hooks = {.instruction = debugger_hook, .open = debugger_open, .shut = debugger_shut};
  popup_text_hook = ui_popup_show;
  cpu_memory_switch_hook = memory_switch_cpu;
  device_menu_render = ui_menu_render;
  frame_refresh_hook = frame_refresh;
  ui_run_hooks = {.present_frame = present_frame, .render_screen = render_screen};
  // The lambda fixes the pin state to PIN_PULSE, so the caller passes only a CPU number.
  input_loop_hooks = {.frame_fraction = frame_fraction_scaled,
                      .reset_pulse = [](int cpu) { cpu_reset_input_schedule(cpu, PIN_PULSE); }};
  settings_file_hooks = {.levels_load = mixdown_levels_load, .levels_save = mixdown_levels_save};
}
