// The main loop's save and load requests through the host's files: the
// system's state file of each position, tag by tag, a file that cannot be
// opened, and a refused load.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "src/cpu/cpuintrf.h"
#include "src/cpu/mainloop.h"
#include "src/host/options.h"
#include "src/machine/machine.h"
#include "src/machine/standin.h"
#include "src/machine/state.h"
#include "src/memory/memory.h"
#include "src/run/wiring.h"
#include "tests/support/globals_guard.h"
#include "tests/support/saved_state_files.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::popups;

// The main loop's requests: the file of the saved-state kind, the machine's
// items and then each configured CPU's, with that CPU made active: memory and
// context switched to it and its opcode base set. Two CPUs behind a fake row
// whose context is the CPU's number; its slots report to the recorder.
int active_during_save[2];
int memory_during_save[2];
void note_cpu0() {
  active_during_save[0] = cpu_table.active_cpu;
  memory_during_save[0] = active_mem.memory_current_cpu;
}
void note_cpu1() {
  active_during_save[1] = cpu_table.active_cpu;
  memory_during_save[1] = active_mem.memory_current_cpu;
}

int live_context = -1;

int fake_context_out(void* buffer) {
  if (buffer) {
    std::memcpy(buffer, &live_context, sizeof live_context);
    standin_call(("context out " + std::to_string(live_context)).c_str());
  }
  return sizeof live_context;
}

void fake_context_in(const void* buffer) {
  std::memcpy(&live_context, buffer, sizeof live_context);
  standin_call(("context in " + std::to_string(live_context)).c_str());
}

unsigned fake_pc() { return 0x1234; }

void fake_opcode_base(uint32_t address) {
  standin_call(address == 0x1234 ? "opcode base from the PC" : "opcode base elsewhere");
}

class StateRequest : public testing::Test {
 protected:
  void SetUp() override {
    wiring_install();
    globals.keep(*Machine, host_options, cpu_table).keep_standins();
    driver.name = "coleco";
    driver.config = &setup;
    Machine->system = &driver;
    Machine->config = &setup;
    Machine->sample_rate = 44100;
    state_registry_clear();
    standin_record(true);
    dir = fs::path(testing::TempDir()) / ("plen_state_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    host_options.state_directory = const_cast<char*>(dir_text.assign(dir.string()).c_str());
    setup.cpus[0] = {CPU_Z80, 3579545, nullptr, nullptr, nullptr, nullptr, nullptr, 1, nullptr, 0, nullptr};
    setup.cpus[1] = {CPU_Z80, 3579545, nullptr, nullptr, nullptr, nullptr, nullptr, 1, nullptr, 0, nullptr};
    row.cpu_type = CPU_Z80;
    row.copy_context_out = fake_context_out;
    row.copy_context_in = fake_context_in;
    row.pc_peek = fake_pc;
    row.set_opcode_base = fake_opcode_base;
    for (int c = 0; c < 2; ++c) {
      contexts[c] = c;
      cpu_table.cpu_slots[c] = CpuSlot{};
      cpu_table.cpu_slots[c].intf = &row;
      cpu_table.cpu_slots[c].context = &contexts[c];
      cpu_table.cpu_slots[c].context_swapped = 1;
    }
    cpu_table.cpu_total = 2;
    machine_state_request_clear();
  }
  void TearDown() override {
    machine_state_request_clear();
    state_registry_clear();
    fs::remove_all(dir);
  }

  testsupport::GlobalsGuard globals;
  MachineSetup setup{};
  SystemDriver driver{};
  fs::path dir;
  std::string dir_text;
  CpuIntfEntry row{};
  int contexts[2] = {};
};

TEST_F(StateRequest, ASaveAndALoadGoThroughTheSystemsStateFileTagByTag) {
  uint8_t machine_byte = 0x10, cpu0_byte = 0x20, cpu1_byte = 0x30;
  state_item_u8("generic_video", 0, "byte", &machine_byte, 1);
  state_registry_tag_set(1);
  state_item_u8("z80", 0, "byte", &cpu0_byte, 1);
  state_hook_before_save(note_cpu0);
  state_registry_tag_set(2);
  state_item_u8("z80", 1, "byte", &cpu1_byte, 1);
  state_hook_before_save(note_cpu1);
  state_registry_tag_set(0);

  machine_state_request(STATE_REQUEST_SAVE, '1');
  machine_state_request_service();
  Bytes file = testsupport::read_bytes((dir / "coleco-1.sta").string());
  ASSERT_EQ(file.size(), 27u);
  EXPECT_EQ(Bytes(file.begin() + 24, file.end()), (Bytes{0x10, 0x20, 0x30}));
  EXPECT_EQ(active_during_save[0], 0);
  EXPECT_EQ(active_during_save[1], 1);
  EXPECT_EQ(memory_during_save[0], 0);
  EXPECT_EQ(memory_during_save[1], 1);
  EXPECT_EQ(cpu_table.active_cpu, -1);
  EXPECT_EQ(standin_calls(), (std::vector<std::string>{"context in 0", "opcode base from the PC",
                                                       "context in 1", "opcode base from the PC"}));

  machine_byte = cpu0_byte = cpu1_byte = 0;
  standin_reset();
  standin_record(true);
  machine_state_request(STATE_REQUEST_LOAD, '1');
  machine_state_request_service();
  EXPECT_EQ(machine_byte, 0x10);
  EXPECT_EQ(cpu0_byte, 0x20);
  EXPECT_EQ(cpu1_byte, 0x30);
  EXPECT_EQ(cpu_table.active_cpu, -1);
  // After its items each CPU's context is copied back out, loaded values and all.
  EXPECT_EQ(standin_calls(),
            (std::vector<std::string>{"context in 0", "opcode base from the PC", "context out 0",
                                      "context in 1", "opcode base from the PC", "context out 1"}));

  // The request is done: serving again does nothing.
  machine_byte = 0;
  machine_state_request_service();
  EXPECT_EQ(machine_byte, 0);
}

TEST_F(StateRequest, AFileThatCannotBeOpenedDropsTheRequest) {
  uint8_t byte = 5;
  state_item_u8("m", 0, "b", &byte, 1);
  // a file stands where the folder would be made
  testsupport::write_bytes((dir / "blocker").string(), Bytes(1, 0));
  host_options.state_directory = const_cast<char*>(dir_text.append("/blocker/missing").c_str());
  machine_state_request(STATE_REQUEST_LOAD, '1');
  machine_state_request_service();
  EXPECT_EQ(byte, 5);
  machine_state_request(STATE_REQUEST_SAVE, '1');
  machine_state_request_service();
  EXPECT_FALSE(fs::exists(dir / "blocker" / "missing"));
  // the load said why nothing happened; the save's failure is the file layer's line
  EXPECT_EQ(standin_calls(), std::vector<std::string>{"No state saved in position 1"});
}

// Each position keeps its own state: a load brings back what that position
// saved, whatever was saved in another since; a position never saved leaves
// the machine as it is and says so.
TEST_F(StateRequest, EachPositionKeepsItsOwnStateAndAnEmptyOneSaysSo) {
  uint8_t byte = 0;
  state_registry_tag_set(1);
  state_item_u8("z80", 0, "b", &byte, 1);
  state_registry_tag_set(0);
  for (const char position : {'a', 'b'}) {
    byte = position == 'a' ? 0x11 : 0x22;
    machine_state_request(STATE_REQUEST_SAVE, position);
    machine_state_request_service();
  }
  EXPECT_TRUE(fs::exists(dir / "coleco-a.sta"));
  EXPECT_TRUE(fs::exists(dir / "coleco-b.sta"));
  EXPECT_FALSE(fs::exists(dir / "coleco.sta"));
  struct Case {
    char position;
    uint8_t expected;
    std::vector<std::string> popups;
  };
  const Case cases[] = {
      {'a', 0x11, {}},
      {'b', 0x22, {}},
      {'c', 0x5A, {"No state saved in position c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("position ") + c.position);
    byte = 0x5A;
    standin_reset();
    standin_record(true);
    machine_state_request(STATE_REQUEST_LOAD, c.position);
    machine_state_request_service();
    EXPECT_EQ(byte, c.expected);
    std::vector<std::string> said;
    for (const std::string& call : standin_calls())
      if (call.rfind("No state", 0) == 0 || call.rfind("Error:", 0) == 0)
        said.push_back(call);
    EXPECT_EQ(said, c.popups);
  }
}

TEST_F(StateRequest, ARefusedLoadCopiesNothingIntoAnyCpu) {
  uint8_t byte = 5;
  state_registry_tag_set(1);
  state_item_u8("z80", 0, "b", &byte, 1);
  testsupport::write_bytes((dir / "coleco-1.sta").string(), Bytes(10, 0));
  machine_state_request(STATE_REQUEST_LOAD, '1');
  machine_state_request_service();
  EXPECT_EQ(byte, 5);
  EXPECT_EQ(popups(), std::vector<std::string>{"Error: Save file too short (10 bytes, 25 expected)"});
  for (const std::string& call : standin_calls())
    EXPECT_EQ(call.rfind("context", 0), std::string::npos) << call;
}

}  // namespace
