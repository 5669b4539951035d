// The upward wiring: the rows and hooks of the lower libraries, empty until
// it fills them in, and harmless while empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/cpu/cpuintrf.h"
#include "src/cpu/mainloop.h"
#include "src/input/inputports.h"
#include "src/machine/popup.h"
#include "src/machine/standin.h"
#include "src/run/wiring.h"
#include "src/sound/sndintrf.h"
#include "tests/support/globals_guard.h"

namespace {

class Wiring : public testing::Test {
 protected:
  void SetUp() override {
    globals.keep(cpu_intf, sound_chip_table, debugger_hooks, popup_text_hook, frame_refresh_hook, input_loop_hooks)
        .keep_standins();
  }
  testsupport::GlobalsGuard globals;
};

// A row left out would end the first run with a wrong-ID fault; a row put
// in the wrong place would run the wrong core.
TEST_F(Wiring, EveryRowOfBothTablesIsTheRowOfItsOwnIndex) {
  for (CpuIntfEntry& row : cpu_intf)
    row = CpuIntfEntry{};
  for (SoundChipEntry& row : sound_chip_table)
    row = SoundChipEntry{};
  wiring_install();
  for (int i = 0; i < CPU_INTF_ROWS; ++i) {
    const CpuIntfEntry& row = cpu_intf[i];
    EXPECT_EQ(row.cpu_type, i);
    EXPECT_TRUE(row.run && row.power_on && row.copy_context_out && row.pc_peek && row.cycles_left_ptr) << "CPU row " << i;
  }
  EXPECT_STREQ(cpu_intf[CPU_Z80].describe(nullptr, CPU_INFO_NAME), "Z80");
  for (int i = 0; i < SOUND_TYPES; ++i)
    EXPECT_EQ(sound_chip_table[i].id, i);
  EXPECT_STREQ(sound_chip_table[SOUND_SN76496].name, "SN76496");
  EXPECT_NE(sound_chip_table[SOUND_SN76496].start, nullptr);
  EXPECT_TRUE(debugger_hooks.instruction && debugger_hooks.open && debugger_hooks.shut);
  EXPECT_TRUE(frame_refresh_hook && input_loop_hooks.frame_fraction && input_loop_hooks.reset_pulse);
}

TEST_F(Wiring, APopUpReachesTheUiOnlyThroughTheWiring) {
  standin_record(true);
  popup_text_hook = nullptr;
  ui_popup_message("Error: Palette overflow -%d", 3);
  EXPECT_TRUE(standin_calls().empty()) << "no UI: the text is dropped";
  wiring_install();
  ui_popup_message("Error: Palette overflow -%d", 3);
  EXPECT_EQ(standin_calls(), std::vector<std::string>{"Error: Palette overflow -3"});
}

}  // namespace
