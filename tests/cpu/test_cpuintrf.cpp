// The CPU interface with a recording test core behind the Z80's row (the Z80
// core's own row is tested with the core): set-up
// and its fatal table faults, interrupt codes and line states, the
// acknowledge, requests deferred through zero-delay timers, the reset and
// halt lines, the gates and vector setters, the three query families, the
// state text, the watchdog handlers, and context swapping around other CPUs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "src/host/entry.h"
#include "src/host/fileio.h"
#include "src/cpu/cpuintrf.h"
#include "src/machine/machine.h"
#include "src/memory/memory.h"
#include "src/machine/regions.h"
#include "src/osd.h"
#include "src/machine/state.h"
#include "src/machine/timer.h"
#include "tests/support/globals_guard.h"
#include "tests/support/sanitizer.h"

namespace {

using Events = std::vector<std::string>;

// A failure shows the whole text.
testing::AssertionResult Contains(const std::string& text, const std::string& part) {
  if (text.find(part) != std::string::npos)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "\"" << text << "\" does not contain \"" << part << "\"";
}

// Plain data with no pointers, because the context slots move it in and out of byte buffers with
// memcpy. The id field has no meaning to the core: the set-up test plants 0x5a in it to see which
// buffers received a copy of the live state.
struct TestContext {
  uint32_t id;
  uint32_t pc;
  uint32_t regs[8];
};

// The test core: one live context, a cycle counter, and a record of every pin
// change, reset and acknowledge installation.
struct TestCore {
  // CPUs that share this core take turns in this one register set. Their own copies sit in the
  // buffers behind cpu_context_buffer, and t_context_out and t_context_in move them, so a value
  // written here is lost for a swapped CPU unless it is copied out first.
  TestContext live{};
  // The row's cycles_left_ptr points at this field, so the object must keep its address. Resetting
  // with core = TestCore{} assigns in place and leaves that pointer valid.
  int32_t counter = 0;
  // Tests compare this list whole, so both the order and the number of pin changes count, and an
  // extra event fails as surely as a missing one.
  Events events;
  // Stays null until a reset hands the hook over. Tests then call it themselves, as a core would
  // when it accepts an interrupt.
  int (*ack)(int line) = nullptr;
  std::vector<int> power_on_tags;  // state_tag at each power_on
  const void* reset_argument = nullptr;
  // Counts copies into the core, which lets a test tell a direct access to the active CPU from one
  // that went through a context swap.
  int context_ins = 0;
  const char* source = "tests/testcpu";
  // Each byte is an index into texts, with 0xff for a line break. It is handed out as a C string,
  // so a zero byte ends it and index 0 cannot appear.
  std::string layout;               // register layout bytes
  std::map<int, std::string> texts; // register display texts
};
// The slots of a CPU row are plain function pointers with no argument to carry a test object, so
// their shared state has to live at namespace scope. SetUp replaces it before each test.
TestCore core;

void note(const std::string& event) { core.events.push_back(event); }

void t_power_on() { core.power_on_tags.push_back(state_save.state_tag); }
// Keeps the address it was given and does not read through it, so a test can pass the address of
// any local variable and compare it afterwards.
void t_hard_reset(const void* argument) {
  core.reset_argument = argument;
  note("reset");
}
void t_power_off() { note("power_off"); }
// Reports the whole slice as used and leaves no cycles over. No instruction is interpreted, so
// registers change just where a test or a context copy writes them.
int t_run(int cycles) {
  core.counter = 0;
  return cycles;
}
// A null buffer asks for the size alone, and the same call with a buffer does the copy. The
// returned size is what the set-up tests replace with 0 or -1 to provoke its two fatal errors.
int t_context_out(void* buffer) {
  if (buffer)
    std::memcpy(buffer, &core.live, sizeof core.live);
  return static_cast<int>(sizeof core.live);
}
void t_context_in(const void* buffer) {
  ++core.context_ins;
  std::memcpy(&core.live, buffer, sizeof core.live);
}
unsigned t_pc_peek() { return core.live.pc; }
void t_pc_poke(unsigned pc) { core.live.pc = pc; }
// The mask keeps an index inside the eight registers: 9 & 7 reads regs[1] and does not run past
// the array.
unsigned t_register_peek(int index) { return core.live.regs[index & 7]; }
void t_register_poke(int index, unsigned value) { core.live.regs[index & 7] = value; }
void t_nmi_pin(int state) { note("nmi " + std::to_string(state)); }
void t_int_pin(int line, int state) { note("irq " + std::to_string(line) + " " + std::to_string(state)); }
void t_ack_install(int (*ack)(int)) {
  core.ack = ack;
  note("ack installed");
}
void t_on_chip(int parameter) { note("on-chip " + std::to_string(parameter)); }

// Answers stay readable for a while because each call takes the next of eight strings, so a caller
// may hold several register texts at once. The ninth call (8 & 7 = 0) overwrites the first. The
// context argument is ignored, so the texts are the same for each CPU of this type.
const char* t_describe(const void*, int index) {
  static std::string ring[8];
  static int next = 0;
  std::string& text = ring[next++ & 7];
  switch (index) {
    case CPU_INFO_NAME: return "Test CPU";
    case CPU_INFO_FAMILY: return "Test family";
    case CPU_INFO_VERSION: return "1.0";
    case CPU_INFO_FILE: return core.source;
    case CPU_INFO_CREDITS: return "test";
    case CPU_INFO_REG_LAYOUT: return core.layout.c_str();
    case CPU_INFO_FLAGS: return "flags";
    default: break;
  }
  // An index without a text must still assign the empty string, since the slot may hold the answer
  // of a call made eight calls earlier.
  auto it = core.texts.find(index);
  text = it != core.texts.end() ? it->second : "";
  return text.c_str();
}

// Sixteen bytes are enough: "op", at most eight hex digits and the closing zero make eleven. The
// address in the text lets a test see which pc was passed down, and the answer of 1 is the
// instruction's length.
unsigned t_listing(char* buffer, unsigned pc) {
  std::snprintf(buffer, 16, "op%X", pc);
  return 1;
}

int t_context_size_zero(void*) { return 0; }
int t_context_size_negative(void*) { return -1; }

// The Z80's data fields (one interrupt line with a stored vector, 0xff
// after reset; an 8-bit bus and 16 address bits; up to 4 bytes an
// instruction) with the test core's slots.
CpuIntfEntry test_row() {
  // Value-initialising leaves the fields not set below at zero or null. With program_offset and
  // addr_shift at zero the program address equals the pc, and tests that need other values change
  // the row in cpu_intf afterwards.
  CpuIntfEntry r{};
  r.cpu_type = static_cast<int>(CPU_Z80);
  r.irq_line_count = 1;
  r.initial_vector = 0xff;
  r.clock_scale = 1.0;
  // These three codes share one number space with vectors: -1 asks for nothing, -2 for an NMI, and
  // other values such as 0x10 are taken as the vector of a held interrupt. The middle field tells
  // irq_code_source to answer the stored vector and not a fixed one.
  r.no_irq_code = -1;
  r.irq_code = IRQ_USE_STORED_VECTOR;
  r.nmi_code = -2;
  r.data_bus_width = 8;
  r.read_byte = mem_load_u8_a16;
  r.write_byte = mem_store_u8_a16;
  r.set_opcode_base = mem_fetch_base_a16;
  r.addr_bits = 16;
  r.alignment = 1;
  r.max_inst_len = 4;
  r.power_on = t_power_on;
  r.hard_reset = t_hard_reset;
  r.power_off = t_power_off;
  r.run = t_run;
  r.idle_cycles = nullptr;
  r.copy_context_out = t_context_out;
  r.copy_context_in = t_context_in;
  r.pc_peek = t_pc_peek;
  r.pc_poke = t_pc_poke;
  r.register_peek = t_register_peek;
  r.register_poke = t_register_poke;
  r.nmi_pin = t_nmi_pin;
  r.int_pin = t_int_pin;
  r.ack_hook_install = t_ack_install;
  r.raise_on_chip_irq = t_on_chip;
  r.describe = t_describe;
  r.listing_slot = t_listing;
  r.cycles_left_ptr = &core.counter;
  return r;
}

// SetUp prepares the tables but creates no CPU. A test fills or adjusts cpu_intf, calls configure,
// makes its requests and then calls fire to let the deferred ones happen. Changes to setup after
// configure still count, because Machine->config points at the fixture's own copy.
class CpuIntf : public testing::Test {
 protected:
  void SetUp() override {
    // This has to come first: the lines below overwrite the CPU table and the system pointer, and
    // the guard must hold the values from before that.
    globals.keep(*Machine, cpu_intf, run_state, entry_state, cpu_table, cpu_intf_state);
    core = TestCore{};
    cpu_intf[CPU_DUMMY] = dummy_cpu_row;
    cpu_intf[CPU_Z80] = test_row();
    driver.name = "testsys";
    driver.config = &setup;
    Machine->system = &driver;
    state_registry_clear();
  }
  void TearDown() override {
    // Runs while setup and driver still exist, since Machine points at both and they go away with
    // the fixture. It also calls the power_off slot of the row the test installed.
    cpu_shutdown_all();
    state_registry_clear();
  }

  // n Z80-type CPUs; released from the reset line as the first machine reset
  // does, unless told otherwise; nothing recorded yet.
  void configure(int n, bool release = true) {
    // Starting from a blank set-up matters in loops: CPUs, reset arguments and interrupt sources
    // left by an earlier round would otherwise stay, and the CPU list ends at the first entry
    // without a CPU number.
    setup = MachineSetup{};
    setup.frame_rate = 60.0f;
    for (int i = 0; i < n; ++i) {
      setup.cpus[i].type_word = CPU_Z80;
      setup.cpus[i].clock_hz = 3579545;
    }
    Machine->config = &setup;
    cpu_setup_all();
    if (release)
      for (int i = 0; i < n; ++i) cpu_wait_reasons_update(i, 0, WAIT_ANY_REASON);
    // Tests start outside a slice. Number queries then fall back to CPU 0 and text queries answer
    // nothing, so a test that needs an active CPU sets it after this call.
    cpu_table.active_cpu = -1;
    // Has to be the last step, so that power_off events from a preceding shutdown and whatever the
    // set-up itself noted do not show up in the test's expectations.
    core.events.clear();
  }

  // One scheduling point: the due timers fire; a slice handed out is not run.
  void fire() {
    int cpu = 0, cycles = 0;
    // The scheduler may offer a slice once the due timers have fired. Handing it back as zero
    // cycles run keeps its books balanced without calling the core's run slot.
    if (sched_due_slice(&cpu, &cycles))
      cpu_time_advance(cpu, 0);
  }

  // Reaches a CPU's stored copy and not the live registers. With a single CPU outside the debugger
  // the buffer exists but is not kept up to date, so tests that use this configure two. An
  // unconfigured CPU has no buffer to refer to.
  TestContext& context_of(int cpu) { return *static_cast<TestContext*>(cpu_context_buffer(cpu)); }

  // Declared before setup and driver, so it is destroyed after them, and after TearDown has
  // already shut the CPUs down.
  testsupport::GlobalsGuard globals;
  MachineSetup setup{};
  SystemDriver driver{};
};

// ---------------------------------------------------------------------------
// Set-up.

TEST_F(CpuIntf, SetUpCountsTheCpusAndSwapsContextsOnlyWhenTheyShareACore) {
  struct Case {
    const char* name;
    int cpus;
    int debugger;
    int swapped;
  };
  const Case cases[] = {
      {"one CPU", 1, 0, 0},
      {"one CPU under the debugger", 1, 1, 1},
      {"two CPUs of one core", 2, 0, 1},
      {"three CPUs of one core", 3, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The shutdown precedes the core's reset, so the power_off events of the previous round land
    // in the record that is about to be thrown away.
    cpu_shutdown_all();
    core = TestCore{};
    // Written before set-up, so that a CPU which needs swapping finds it in the state copied out
    // after power-on. The single CPU outside the debugger keeps a zeroed buffer, which shows that
    // no copy was made.
    core.live.id = 0x5a;
    run_state.debugger_active = c.debugger;
    configure(c.cpus, false);
    EXPECT_EQ(cpu_count(), c.cpus);
    EXPECT_EQ(core.power_on_tags.size(), static_cast<size_t>(c.cpus));
    for (int cpu = 0; cpu < c.cpus; ++cpu) {
      // Each core registers its saved state under its own tag, CPU 0 under 1 and CPU 1 under 2.
      // Tag 0 remains for the interface's items, and the set-up has to put it back when it is
      // done.
      EXPECT_EQ(core.power_on_tags[cpu], cpu + 1) << "cpu " << cpu;
      EXPECT_EQ(cpu_needs_context_copy(cpu), c.swapped) << "cpu " << cpu;
      ASSERT_NE(cpu_context_buffer(cpu), nullptr);
      // a swapped context holds the core's state after power-on, others stay zeroed
      EXPECT_EQ(context_of(cpu).id, c.swapped ? 0x5au : 0u) << "cpu " << cpu;
      EXPECT_EQ(cpu_intf_state.irqline_state[cpu * 8], PIN_OFF);
      EXPECT_EQ(cpu_intf_state.irqline_vector[cpu * 8 + 7], 0xff) << "the Z80's initial vector";
      EXPECT_EQ(cpu_is_running(cpu), 0) << "every CPU waits for the first reset";
    }
    EXPECT_EQ(cpu_needs_context_copy(c.cpus), 0);
    EXPECT_EQ(state_save.state_tag, 0);
  }
}

TEST_F(CpuIntf, TheCpuListEndsAtTheFirstEntryWithoutACpuNumber) {
  setup = MachineSetup{};
  setup.cpus[0].type_word = CPU_Z80 | CPU_FLAG_MUTE_HALTS;  // flags do not end the list
  setup.cpus[1].type_word = CPU_FLAG_WIDE_IO;               // no CPU number: the end
  // The third entry would be a valid CPU, but the scan stops here and does not skip the gap, so
  // both counts come out as 1.
  setup.cpus[2].type_word = CPU_Z80;
  for (CpuSetup& cpu : setup.cpus) cpu.clock_hz = 1000000;
  Machine->config = &setup;
  cpu_setup_all();
  EXPECT_EQ(cpu_count(), 1);
  EXPECT_EQ(cpu_configured_count(&setup), 1);
  EXPECT_EQ(cpu_configured_count(nullptr), 0);
}

TEST_F(CpuIntf, SetUpRegistersTheInterfaceStateAndItRoundTrips) {
  configure(2);
  // The checksum stands for the items' names, types, counts and order, not their values. It pins
  // the layout of saved states: renaming or resizing an item in the interface fails the comparison
  // below.
  const uint32_t layout = state_layout_crc();

  // the same layout registered by hand
  state_registry_clear();
  // Sixteen is two CPUs times eight lines. These arrays just give the registry addresses to hold,
  // and their contents are not read before the registry is cleared again.
  uint8_t u8[16];
  int32_t i32[16];
  state_item_u8("cpu", 0, "irq enable", u8, 2);
  state_item_i32("cpu", 0, "irq vector", i32, 2);
  state_item_u8("cpu", 0, "irqline state", u8, 16);
  state_item_i32("cpu", 0, "irqline vector", i32, 16);
  state_item_i32("cpu", 0, "watchdog count", i32, 1);
  EXPECT_EQ(state_layout_crc(), layout);

  cpu_shutdown_all();
  // The hand-made items still point at the local arrays. Clearing them before configure registers
  // the interface anew makes the round trip below work on cpu_intf_state.
  state_registry_clear();
  configure(2);
  // The entries are picked to catch a short or shifted copy: 15 is the last line state of two
  // CPUs, 9 is CPU 1's second line, and -5 shows that the vector keeps its sign.
  cpu_intf_state.irq_enable[1] = 1;
  cpu_intf_state.irq_vector[1] = -5;
  cpu_intf_state.irqline_state[15] = PIN_HELD;
  cpu_intf_state.irqline_vector[9] = 0x38;
  cpu_intf_state.watchdog_counter = 120;

  namespace fs = std::filesystem;
  // The process number keeps test processes that run side by side from writing to the same file.
  const std::string path = (fs::path(testing::TempDir()) / ("plen_cpu_" + std::to_string(::getpid()))).string();
  FakeFileHandle out{};
  out.file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out.file, nullptr);
  state_save_save_begin(&out);
  state_registry_tag_set(0);
  state_save_copy_items();
  state_save_end();
  std::fclose(out.file);

  // Each field gets a value other than the saved one, so a load that copies nothing cannot pass.
  cpu_intf_state.irq_enable[1] = 0;
  cpu_intf_state.irq_vector[1] = 0;
  cpu_intf_state.irqline_state[15] = 0;
  cpu_intf_state.irqline_vector[9] = 0;
  cpu_intf_state.watchdog_counter = -1;

  FakeFileHandle in{};
  in.file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(in.file, nullptr);
  ASSERT_EQ(state_load_open(&in), 0);
  state_registry_tag_set(0);
  state_load_copy_items();
  state_load_end();
  std::fclose(in.file);
  fs::remove(path);

  EXPECT_EQ(cpu_intf_state.irq_enable[1], 1);
  EXPECT_EQ(cpu_intf_state.irq_vector[1], -5);
  EXPECT_EQ(cpu_intf_state.irqline_state[15], PIN_HELD);
  EXPECT_EQ(cpu_intf_state.irqline_vector[9], 0x38);
  EXPECT_EQ(cpu_intf_state.watchdog_counter, 120);
}

TEST_F(CpuIntf, ARowWithAWrongIdEndsTheProgramWithItsText) {
  // The fault lies in the table, so this test configures no CPU. The #1 in the expected text is
  // the row's number, which is the Z80's place in the table, and not the index of a CPU.
  cpu_intf[CPU_Z80].cpu_type = 5;
  EXPECT_EXIT(
      {
        ::dup2(2, 1);  // the text goes to standard output; let the matcher see it
        cpu_setup_all();
      },
      testing::ExitedWithCode(1), "CPU #1 \\[Test CPU\\] wrong ID 5: check enum CPU_\\.\\.\\. in src/cpuintrf!\n");
}

TEST_F(CpuIntf, ACoreWithoutAContextAbortsTheSetUp) {
  for (int i : {0, 1}) {
    setup.cpus[i].type_word = CPU_Z80;
    setup.cpus[i].clock_hz = 1000000;
  }
  Machine->config = &setup;
  entry_state.log_switch = 1;  // no log file is open: the log reaches standard error
  cpu_intf[CPU_Z80].copy_context_out = t_context_size_zero;
  EXPECT_EXIT(
      {
        error_log_close();
        cpu_setup_all();
      },
      testing::KilledBySignal(SIGABRT), "CPU #0 claims to need no context buffer!\n");
}

TEST_F(CpuIntf, AContextThatCannotBeAllocatedAbortsTheSetUp) {
  if (under_asan)
    GTEST_SKIP() << "AddressSanitizer refuses the request itself before the program can report it";
  setup.cpus[0].type_word = CPU_Z80;
  setup.cpus[0].clock_hz = 1000000;
  Machine->config = &setup;
  entry_state.log_switch = 1;
  // Unlike zero, -1 passes the check that the test above trips and goes on to the allocation, so
  // this reaches the second error path. The text prints the size as the core gave it.
  cpu_intf[CPU_Z80].copy_context_out = t_context_size_negative;
  EXPECT_EXIT(
      {
        error_log_close();
        cpu_setup_all();
      },
      testing::KilledBySignal(SIGABRT), "CPU #0 failed to allocate context buffer \\(-1 bytes\\)!\n");
}

TEST_F(CpuIntf, ShutdownPowersEveryCoreOffAndFreesTheContexts) {
  configure(2);
  cpu_shutdown_all();
  EXPECT_EQ(core.events, (Events{"power_off", "power_off"}));
  EXPECT_EQ(cpu_count(), 0);
  EXPECT_EQ(cpu_context_buffer(0), nullptr);
  EXPECT_EQ(cpu_context_buffer(1), nullptr);

  // The slot is optional. Shutdown has to check it before the call, and still release the CPU.
  cpu_intf[CPU_Z80].power_off = nullptr;  // a core without the slot
  configure(1);
  cpu_shutdown_all();
  EXPECT_TRUE(core.events.empty());
}

// ---------------------------------------------------------------------------
// Interrupt codes and lines.

TEST_F(CpuIntf, InterruptCodesGiveAnNmiPulseNothingOrAHeldIrqWithTheirVector) {
  // The NMI and no-interrupt codes must leave the stored vector at its start value 0xff. That
  // makes the row for vector 0xff unable to show a store by itself, which is why 0x10 is tried as
  // well.
  struct Case {
    const char* name;
    int code;
    Events events;
    int line_state;
    int vector;
    bool woken;  // a CPU waiting for its interrupt trigger wakes up
  };
  const Case cases[] = {
      {"the NMI code", -2, {"nmi 1", "nmi 0"}, PIN_OFF, 0xff, true},
      {"the no-interrupt code", -1, {}, PIN_OFF, 0xff, false},
      {"vector 0xff", 0xff, {"irq 0 1"}, PIN_HELD, 0xff, true},
      {"vector 0x10", 0x10, {"irq 0 1"}, PIN_HELD, 0x10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cpu_shutdown_all();
    configure(1);
    // Each CPU waits on its own trigger number, the base plus its index. Being woken is therefore
    // evidence that the request also sent the trigger, which the pin events alone would not show.
    cpu_wait_for_trigger(0, TRIG_CPU_INTERRUPT + 0);

    cpu_interrupt_code_schedule(0, c.code);
    EXPECT_TRUE(core.events.empty()) << "nothing happens before the scheduler fires the request";
    fire();
    // An NMI code is a complete pulse, up and down within one request. An interrupt code raises
    // the line and leaves it up as held, to be dropped by the acknowledge.
    EXPECT_EQ(core.events, c.events);
    EXPECT_EQ(cpu_intf_state.irqline_state[0], c.line_state);
    EXPECT_EQ(cpu_intf_state.irqline_vector[0], c.vector);
    EXPECT_EQ(cpu_time_record(0)->wait_reasons == 0, c.woken);
  }
}

// An interrupt source takes no arguments, so the test passes its answer in, and the CPU seen
// during the call out, through these two variables.
int code_from_source = 0;
int source_asked_on = -1;  // the active CPU while the source answered
int test_source() {
  source_asked_on = cpu_table.active_cpu;
  return code_from_source;
}

TEST_F(CpuIntf, ASourceAnswersTheCodeOnTheCpuItInterrupts) {
  configure(2);
  code_from_source = 0x30;
  // The call starts with no CPU active and has to make CPU 1 active before it asks the source,
  // then put -1 back. Asking too early would make a gate-reading source consult CPU 0.
  cpu_take_interrupt_code(1, test_source, 0);
  EXPECT_EQ(source_asked_on, 1) << "a source such as irq_code_source reads the CPU it serves";
  EXPECT_EQ(cpu_table.active_cpu, -1);
  EXPECT_EQ(core.events, (Events{"irq 0 1"}));
  EXPECT_EQ(cpu_intf_state.irqline_state[8], PIN_HELD);
  EXPECT_EQ(cpu_intf_state.irqline_vector[8], 0x30);
  EXPECT_EQ(cpu_intf_state.irqline_state[0], PIN_OFF);

  // the timed interrupt asks the entry's own source
  core.events.clear();
  // Set after configure on purpose: the tick looks the source up in the machine's configuration
  // when it runs, so the change takes effect at once.
  setup.cpus[0].timed_irq_source = test_source;
  code_from_source = -2;
  timed_irq_tick(0);
  EXPECT_EQ(source_asked_on, 0);
  EXPECT_EQ(core.events, (Events{"nmi 1", "nmi 0"}));
  core.events.clear();
  timed_irq_tick(1);  // no source
  EXPECT_TRUE(core.events.empty());
}

TEST_F(CpuIntf, LineStatesReachThePinsAndUnknownOnesAreLogged) {
  struct Case {
    const char* name;
    int state;
    Events nmi;
    Events irq;
  };
  const Case cases[] = {
      {"off", PIN_OFF, {"nmi 0"}, {"irq 0 0"}},
      {"on", PIN_ON, {"nmi 1"}, {"irq 0 1"}},
      {"held", PIN_HELD, {"nmi 1"}, {"irq 0 1"}},
      {"pulse", PIN_PULSE, {"nmi 1", "nmi 0"}, {"irq 0 1", "irq 0 0"}},
      {"unknown", 4, {}, {}},
  };
  configure(1);
  entry_state.log_switch = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    error_log_close();
    testing::internal::CaptureStderr();
    core.events.clear();
    cpu_nmi_input_schedule(0, c.state);
    fire();
    EXPECT_EQ(core.events, c.nmi);
    core.events.clear();
    cpu_irq_input_schedule(0, 0, c.state);
    fire();
    EXPECT_EQ(core.events, c.irq);
    // What is stored is the request and not the pin's level. A pulse stays recorded as a pulse
    // although the pin is already down, and the unknown state 4 is recorded although no pin moved.
    EXPECT_EQ(cpu_intf_state.irqline_state[0], c.state);
    std::string log = testing::internal::GetCapturedStderr();
    if (c.state == 4) {
      EXPECT_TRUE(Contains(log, "cpu_manualnmicallback cpu #0 unknown state 4\n"));
      EXPECT_TRUE(Contains(log, "cpu_manualirqcallback cpu #0, line 0, unknown state 4\n"));
    } else {
      EXPECT_EQ(log, "");
    }
  }
}

int hook_calls = 0;
int test_ack_hook(int line) {
  ++hook_calls;
  // The answer differs from the 0x28 stored in the test below, so the result shows whether the
  // hook or the stored vector was used.
  return 0x40 + line;
}

TEST_F(CpuIntf, TheAcknowledgeAnswersTheVectorAndClearsOnlyAHeldLine) {
  struct Case {
    const char* name;
    int state;
    Events raised;
    Events by_ack;     // pin changes made by the acknowledge
    int state_after;
  };
  const Case cases[] = {
      {"held", PIN_HELD, {"irq 0 1"}, {"irq 0 0"}, PIN_OFF},
      {"pulse", PIN_PULSE, {"irq 0 1", "irq 0 0"}, {}, PIN_PULSE},
      {"on", PIN_ON, {"irq 0 1"}, {}, PIN_ON},
  };
  for (bool hooked : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (hooked ? " with a hook" : ""));
      cpu_shutdown_all();
      configure(2);
      // It is the reset that hands the acknowledge to the core. The hook is told the line but not
      // the CPU, so each CPU has its own function, here irq_ack_cpu1.
      cpu_reset_one(1);
      EXPECT_EQ(core.ack, irq_ack_cpu1);
      cpu_irq_ack_hook_set(1, hooked ? test_ack_hook : nullptr);
      hook_calls = 0;
      core.events.clear();

      cpu_irq_input_schedule(1, 0, c.state);
      fire();
      EXPECT_EQ(core.events, c.raised);
      // a vector stored after the line was raised is the one answered
      cpu_irq_input_vector_store(1, 0, 0x28);
      core.events.clear();
      cpu_table.active_cpu = 1;  // the core acknowledges inside its slice
      EXPECT_EQ(core.ack(0), hooked ? 0x40 : 0x28);
      cpu_table.active_cpu = -1;
      // A held line is dropped by the acknowledge and becomes off. A pulse is already down and
      // needs no second edge, and a line that is on stays on until its source lowers it, so the
      // same interrupt can be taken again.
      EXPECT_EQ(core.events, c.by_ack);
      EXPECT_EQ(cpu_intf_state.irqline_state[8], c.state_after);
      EXPECT_EQ(hook_calls, hooked ? 1 : 0);
    }
  }
}

TEST_F(CpuIntf, ACpuOnAStoppingLineDropsLineRequests) {
  struct Case {
    const char* name;
    std::function<void()> request;
  };
  const Case cases[] = {
      {"irq off", [] { cpu_irq_input_schedule(0, 0, PIN_OFF); }},
      {"irq on", [] { cpu_irq_input_schedule(0, 0, PIN_ON); }},
      {"nmi on", [] { cpu_nmi_input_schedule(0, PIN_ON); }},
      {"code", [] { cpu_interrupt_code_schedule(0, 0x10); }},
      {"code at once", [] { cpu_take_interrupt_code(0, nullptr, 0x10); }},
  };
  struct Stop {
    const char* name;
    int reason;
  };
  for (Stop stop : {Stop{"reset line", WAIT_RESET_LINE}, Stop{"halt line", WAIT_HALT_LINE},
                    Stop{"sound off", WAIT_SOUND_OFF}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(stop.name) + ": " + c.name);
      cpu_shutdown_all();
      configure(1);
      cpu_wait_reasons_update(0, 1, stop.reason);
      EXPECT_EQ(cpu_is_running(0), 0);
      // Planted by hand, so a request that gets through as on or off would overwrite it. The two
      // code requests would store held as well, so for them the empty event list is the check that
      // tells.
      cpu_intf_state.irqline_state[0] = PIN_HELD;
      c.request();
      fire();
      EXPECT_TRUE(core.events.empty());
      EXPECT_EQ(cpu_intf_state.irqline_state[0], PIN_HELD);
    }
  }
  // waiting for a trigger does not stop line requests
  cpu_shutdown_all();
  configure(1);
  cpu_wait_for_trigger(0, 1234);
  // Waiting for a trigger still counts as running: the CPU is idle but its inputs work. The three
  // stopping reasons above count as not running, and that is the distinction the line requests
  // depend on.
  EXPECT_EQ(cpu_is_running(0), 1);
  cpu_irq_input_schedule(0, 0, PIN_ON);
  fire();
  EXPECT_EQ(core.events, (Events{"irq 0 1"}));
}

TEST_F(CpuIntf, RequestsOutsideTheEightCpusAndLinesAreBounded) {
  configure(2);
  // CPU numbers travel in three bits of a timer parameter. An 8 or a -1 that was not caught first
  // would spill into the neighbouring field and reach another CPU or state.
  for (int cpu : {-1, 8, 100}) {
    cpu_irq_input_schedule(cpu, 0, PIN_ON);
    cpu_nmi_input_schedule(cpu, PIN_ON);
    cpu_interrupt_code_schedule(cpu, 0x10);
    cpu_reset_input_schedule(cpu, 3);
    cpu_take_interrupt_code(cpu, nullptr, 0x10);
    cpu_irq_gate_set(cpu, 0);
  }
  fire();
  EXPECT_TRUE(core.events.empty());
  EXPECT_EQ(cpu_is_running(8), 0);

  // a line number above 7 keeps to its own CPU's lines
  cpu_irq_input_schedule(0, 8, PIN_ON);
  fire();
  EXPECT_EQ(core.events, (Events{"irq 0 1"}));
  EXPECT_EQ(cpu_intf_state.irqline_state[0], PIN_ON);
  EXPECT_EQ(cpu_intf_state.irqline_state[8], PIN_OFF);
}

TEST_F(CpuIntf, TheResetAndHaltLines) {
  struct Case {
    const char* name;
    bool held_in_reset;  // before the request
    int state;
    Events events;
    bool held_after;
  };
  const Case cases[] = {
      {"3 resets", false, 3, {"reset", "ack installed"}, false},
      {"1 holds in reset", false, 1, {}, true},
      {"0 releases and resets", true, 0, {"reset", "ack installed"}, false},
      {"0 on a running CPU", false, 0, {}, false},
      {"2 does nothing", true, 2, {}, true},
  };
  int argument = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cpu_shutdown_all();
    // Without the release each CPU still waits on the reset line, as after power-on, which is the
    // starting point for the cases that begin held.
    configure(1, false);
    setup.cpus[0].reset_argument = &argument;
    if (!c.held_in_reset)
      cpu_wait_reasons_update(0, 0, WAIT_RESET_LINE);
    cpu_reset_input_schedule(0, c.state);
    EXPECT_TRUE(core.events.empty());
    fire();
    // Releasing resets a CPU just when it was held: 0 on a running CPU does nothing. The reset
    // comes before the acknowledge is installed, so a core may clear its hook during the reset.
    EXPECT_EQ(core.events, c.events);
    EXPECT_EQ(cpu_waits_on_reason(0, WAIT_RESET_LINE), c.held_after ? 1 : 0);
    if (!c.events.empty()) {
      EXPECT_EQ(core.reset_argument, &argument);
      EXPECT_EQ(core.ack, irq_ack_cpu0);
    }
  }

  // The halt line works by level: 1 stops the CPU, 0 lets it go on, and 2 leaves it as it was,
  // here still halted. No reset is involved.
  cpu_halt_input_schedule(0, 1);
  fire();
  EXPECT_EQ(cpu_waits_on_reason(0, WAIT_HALT_LINE), 1);
  cpu_halt_input_schedule(0, 2);
  fire();
  EXPECT_EQ(cpu_waits_on_reason(0, WAIT_HALT_LINE), 1);
  cpu_halt_input_schedule(0, 0);
  fire();
  EXPECT_EQ(cpu_waits_on_reason(0, WAIT_HALT_LINE), 0);
}

TEST_F(CpuIntf, OnChipInterruptsAndLineDrops) {
  configure(1);
  cpu_wait_for_trigger(0, TRIG_CPU_INTERRUPT);
  // A negative parameter is used because this request packs the CPU and the parameter into one
  // timer value, and the sign has to survive the unpacking.
  cpu_on_chip_irq_request(0, -3);
  fire();
  EXPECT_EQ(core.events, (Events{"on-chip -3"}));
  EXPECT_EQ(cpu_time_record(0)->wait_reasons, 0);

  // without the slot the trigger still goes out
  cpu_intf[CPU_Z80].raise_on_chip_irq = nullptr;
  cpu_wait_for_trigger(0, TRIG_CPU_INTERRUPT);
  core.events.clear();
  // This is the immediate form, so the result is checked without a fire in between. The missing
  // slot must not keep a waiting CPU asleep.
  cpu_raise_on_chip_irq(0, 1);
  EXPECT_TRUE(core.events.empty());
  EXPECT_EQ(cpu_time_record(0)->wait_reasons, 0);

  cpu_intf_state.irqline_state[0] = PIN_HELD;
  cpu_line_drop_schedule(0);
  fire();
  EXPECT_EQ(core.events, (Events{"nmi 0", "irq 0 0"}));
  EXPECT_EQ(cpu_intf_state.irqline_state[0], PIN_HELD) << "a drop leaves the stored states";
}

TEST_F(CpuIntf, GatesAndTheDataBusStoreAtOnceAndDeferOnlyTheLineDrop) {
  struct Case {
    const char* name;
    // Writes keep the low eight bits: 0x100 closes the gate because its low byte is 0, and 0x1cf
    // stores 0xcf. Closing the gate or changing the vector drops the lines, while opening it or
    // writing the vector already stored does not.
    std::function<void()> write;
    bool drops;
    uint8_t enable;
    int32_t vector;
  };
  const Case cases[] = {
      {"gate on", [] { irq_gate_w(0, 1); }, false, 1, 0},
      {"gate off", [] { irq_gate_w(0, 0); }, true, 0, 0},
      {"gate 0x100 is off", [] { irq_gate_w(0, 0x100); }, true, 0, 0},
      {"gate set off", [] { cpu_irq_gate_set(0, 0); }, true, 0, 0},
      {"gate set on", [] { cpu_irq_gate_set(0, 1); }, false, 1, 0},
      {"new vector", [] { irq_data_bus_w(0, 0x1cf); }, true, 1, 0xcf},
      {"same vector", [] { irq_data_bus_w(0, 0); }, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cpu_shutdown_all();
    configure(1);
    cpu_intf_state.irq_enable[0] = 1;
    cpu_intf_state.irq_vector[0] = 0;
    c.write();
    EXPECT_EQ(cpu_intf_state.irq_enable[0], c.enable);
    EXPECT_EQ(cpu_intf_state.irq_vector[0], c.vector);
    // The new gate and vector can be read at once, while the pins have not moved yet. Code that
    // runs between the write and the next scheduling point sees this mixed state.
    EXPECT_TRUE(core.events.empty());
    fire();
    EXPECT_EQ(core.events, c.drops ? (Events{"nmi 0", "irq 0 0"}) : Events{});
  }
}

TEST_F(CpuIntf, CodeSourcesFollowTheGateAndTheStoredVector) {
  configure(2);
  cpu_table.active_cpu = 1;
  cpu_intf_state.irq_vector[1] = 0xd7;
  cpu_intf_state.irq_enable[1] = 1;
  // With the gate open this is the stored vector, since the row asks for it. Closing the gate
  // turns both the interrupt and the NMI answers into -1, the code for nothing.
  EXPECT_EQ(irq_code_source(), 0xd7);
  EXPECT_EQ(nmi_code_source(), -2);
  cpu_intf_state.irq_enable[1] = 0;
  EXPECT_EQ(irq_code_source(), -1);
  EXPECT_EQ(nmi_code_source(), -1);
  EXPECT_EQ(no_interrupt_source(), -1);

  // A fixed code in the row wins over the stored one: the vector is still 0xd7 here, yet the
  // answer becomes 0x38.
  cpu_intf[CPU_Z80].irq_code = 0x38;  // a core with a fixed vector
  cpu_intf_state.irq_enable[1] = 1;
  EXPECT_EQ(irq_code_source(), 0x38);
  cpu_table.active_cpu = -1;  // none active: CPU 0, whose gate is closed
  cpu_intf_state.irq_enable[0] = 0;
  EXPECT_EQ(irq_code_source(), -1);
}

TEST_F(CpuIntf, VectorStoresKeepToExistingLines) {
  configure(2);
  cpu_irq_input_vector_store(1, 0, 0x11);
  cpu_irq_input_vector_store(1, 1, 0x22);  // the Z80 has one line
  cpu_irq_input_vector_store(9, 8, 0x33);  // CPU 1, line 0
  EXPECT_EQ(cpu_intf_state.irqline_vector[8], 0x33);
  EXPECT_EQ(cpu_intf_state.irqline_vector[9], 0xff);
  irq_data_bus_w_cpu0(8, 0x1ab);  // line 0, 8 bits
  irq_data_bus_w_cpu1(1, 0x44);   // no line 1
  EXPECT_EQ(cpu_intf_state.irqline_vector[0], 0xab);
  EXPECT_EQ(cpu_intf_state.irqline_vector[9], 0xff);
}

// ---------------------------------------------------------------------------
// Queries.

TEST_F(CpuIntf, TheDummyCpuAnswersItsTextsOnlyForAGivenContext) {
  const CpuIntfEntry& dummy = cpu_intf[CPU_DUMMY];
  int context = 0;
  EXPECT_STREQ(dummy.describe(&context, CPU_INFO_NAME), "Dummy");
  EXPECT_STREQ(dummy.describe(&context, CPU_INFO_FAMILY), "no CPU");
  EXPECT_STREQ(dummy.describe(&context, CPU_INFO_VERSION), "0.0");
  EXPECT_STREQ(dummy.describe(&context, CPU_INFO_FILE), "src/cpuintrf");
  EXPECT_STREQ(dummy.describe(&context, 5), "");
  EXPECT_STREQ(dummy.describe(nullptr, CPU_INFO_NAME), "");
  EXPECT_EQ(dummy.copy_context_out(nullptr), 0);
  EXPECT_EQ(dummy.run(1234), 1234);
  char text[8] = "";
  EXPECT_EQ(dummy.listing_slot(text, 0), 1u);
  EXPECT_STREQ(text, "???");
}

// Every field of the row distinct, so a query wired to the wrong field fails.
TEST_F(CpuIntf, TheThreeQueryFamiliesAnswerTheSameFieldOfTheRow) {
  CpuIntfEntry& r = cpu_intf[CPU_Z80];
  r.addr_bits = 20;
  r.addr_shift = -1;
  r.byte_order = 1;
  r.data_bus_width = 16;
  r.alignment = 2;
  r.max_inst_len = 6;
  core.layout = "\x01\x02";
  core.texts[CPU_INFO_WIN_LAYOUT] = "window";
  configure(2);
  cpu_table.active_cpu = 1;
  // The low byte is the Z80's type number and the bit above it is a flag. The by-type queries must
  // remove the flags before they index the table.
  const uint32_t type = 0x0101;  // the flag bits are ignored

  struct Number {
    const char* name;
    // The first two may be empty and are tested before the call. The by-type query is called
    // without a test, so each row has to provide it.
    std::function<int64_t()> slice, indexed, by_type;  // null: the family has no such query
    int64_t expected;
  };
  const Number numbers[] = {
      {"addr bits", slice_cpu_addr_bits, [] { return indexed_cpu_addr_bits(1); },
       [=] { return intf_row_addr_bits(type); }, 20},
      {"addr mask", slice_cpu_addr_mask, [] { return indexed_cpu_addr_mask(1); },
       [=] { return intf_row_addr_mask(type); }, 0xfffff},
      {"addr shift", slice_cpu_addr_shift, nullptr, [=] { return intf_row_addr_shift(type); }, -1},
      {"byte order", slice_cpu_byte_order, [] { return indexed_cpu_byte_order(1); },
       [=] { return intf_row_byte_order(type); }, 1},
      {"data bus width", nullptr, [] { return indexed_cpu_data_bus_width(1); },
       [=] { return intf_row_data_bus_width(type); }, 16},
      {"alignment", slice_cpu_alignment, [] { return indexed_cpu_alignment(1); },
       [=] { return intf_row_alignment(type); }, 2},
      {"max instruction length", slice_cpu_max_inst_len, [] { return indexed_cpu_max_inst_len(1); },
       [=] { return intf_row_max_inst_len(type); }, 6},
  };
  for (const Number& n : numbers) {
    SCOPED_TRACE(n.name);
    if (n.slice) {
      EXPECT_EQ(n.slice(), n.expected) << "active CPU";
    }
    if (n.indexed) {
      EXPECT_EQ(n.indexed(), n.expected) << "by index";
    }
    EXPECT_EQ(n.by_type(), n.expected) << "by type";
  }

  struct Text {
    const char* name;
    const char* (*slice)();
    const char* (*indexed)(int cpu);
    const char* (*by_type)(uint32_t type);
    // A std::string here makes the comparisons below go by content. Two char pointers would be
    // compared by address.
    std::string expected;
  };
  const Text texts[] = {
      {"name", slice_cpu_name, indexed_cpu_name, intf_row_name, "Test CPU"},
      {"family", slice_cpu_family, indexed_cpu_family, intf_row_family, "Test family"},
      {"version", slice_cpu_version, indexed_cpu_version, intf_row_version, "1.0"},
      {"source file", slice_cpu_source_file, cpu_source_file_of, intf_row_source_file, "tests/testcpu"},
      {"credits", slice_cpu_credits, indexed_cpu_credits, intf_row_credits, "test"},
      {"register layout", slice_cpu_register_layout, indexed_cpu_register_layout, intf_row_register_layout,
       "\x01\x02"},
      {"window layout", slice_cpu_window_layout, indexed_cpu_window_layout, intf_row_window_layout, "window"},
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(t.slice(), t.expected) << "active CPU";
    EXPECT_EQ(t.indexed(1), t.expected) << "by index";
    EXPECT_EQ(t.by_type(type), t.expected) << "by type";
  }
  EXPECT_STREQ(slice_cpu_info_text(5), "");
  core.texts[5] = "R5:0";
  EXPECT_STREQ(slice_cpu_info_text(5), "R5:0");
  EXPECT_STREQ(indexed_cpu_info_text(0, 5), "R5:0");
}

TEST_F(CpuIntf, QueriesByIndexAnswerNothingOutsideTheConfiguredCpus) {
  configure(1);
  EXPECT_STREQ(indexed_cpu_name(0), "Test CPU");
  EXPECT_STREQ(cpu_source_file_of(0), "tests/testcpu");
  EXPECT_EQ(indexed_cpu_addr_bits(0), 16);
  EXPECT_EQ(indexed_cpu_addr_mask(0), 0xffffu);
  EXPECT_EQ(indexed_cpu_max_inst_len(0), 4);
  // 1 and 7 are valid CPU numbers that are not configured, while 8 and -1 lie outside the table,
  // so both kinds of bad index are covered.
  for (int cpu : {1, 7, 8, -1}) {
    SCOPED_TRACE(cpu);
    EXPECT_STREQ(indexed_cpu_name(cpu), "");
    EXPECT_STREQ(indexed_cpu_flags_text(cpu), "");
    EXPECT_STREQ(indexed_cpu_state_text(cpu), "");
    EXPECT_EQ(indexed_cpu_addr_bits(cpu), 0);
    EXPECT_EQ(indexed_cpu_data_bus_width(cpu), 0);
    EXPECT_EQ(indexed_cpu_register(cpu, 1), 0u);
    // The window layout is the exception: it falls back to the answer for type 2 and not to an
    // empty text. Both sides are char pointers, so this compares addresses and expects the very
    // same string.
    EXPECT_EQ(indexed_cpu_window_layout(cpu), intf_row_window_layout(2));
  }
}

TEST_F(CpuIntf, QueriesOfTheActiveCpuFallBackToCpuZero) {
  configure(2);
  core.live.pc = 0x1234;
  // No CPU is active after configure. Number and register queries then take CPU 0, but names,
  // flags and disassembly answer empty or 0 until slice_cpu_index_set names a CPU.
  EXPECT_EQ(slice_cpu_index(), 0);
  EXPECT_EQ(slice_cpu_addr_bits(), 16) << "CPU 0's row";
  EXPECT_EQ(slice_cpu_pc(), 0x1234u);
  EXPECT_STREQ(slice_cpu_name(), "") << "texts need an active CPU";
  char text[16] = "";
  EXPECT_EQ(slice_cpu_disassemble(text, 0), 0u);
  slice_cpu_index_set(1);
  EXPECT_EQ(slice_cpu_index(), 1);
  EXPECT_STREQ(slice_cpu_name(), "Test CPU");
  EXPECT_STREQ(slice_cpu_flags_text(), "flags");
  EXPECT_EQ(slice_cpu_disassemble(text, 0x10), 1u);
  EXPECT_STREQ(text, "op10");
}

TEST_F(CpuIntf, TheProgramAddressFollowsTheOffsetAndTheShift) {
  struct Case {
    const char* name;
    int offset;
    int shift;
    uint32_t address;
  };
  const Case cases[] = {
      {"plain", 0, 0, 0x1234},
      {"shifted right", 0, 1, 0x91a},
      {"shifted left, with an offset", 0x100, -2, 0x48d0 + 0x100},
  };
  configure(1);
  core.live.pc = 0x1234;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cpu_intf[CPU_Z80].program_offset = c.offset;
    cpu_intf[CPU_Z80].addr_shift = c.shift;
    // The shift is applied first and the offset added after: 0x1234 shifted left by 2 is 0x48d0,
    // plus 0x100 is 0x49d0. The other order would give 0x4cd0. A positive shift goes right, so
    // 0x1234 by 1 becomes 0x91a.
    EXPECT_EQ(slice_cpu_pc_address(), c.address);
    EXPECT_EQ(slice_cpu_addr_shift(), c.shift);
  }
}

TEST_F(CpuIntf, CycleQueriesOfTheActiveCpu) {
  configure(2);
  cpu_table.active_cpu = 1;
  // The cycles run are the budget less what the core has left, 100 - 30 = 70. The total since
  // reset adds the finished slices, 1000 + 70.
  cpu_intf_state.slice_budget = 100;
  core.counter = 30;
  cpu_table.cpu_slots[1].total_cycles = 1000;
  EXPECT_EQ(cpu_slice_cycles_run(), 70);
  EXPECT_EQ(cpu_cycles_left(), 30);
  EXPECT_EQ(cpu_cycles_since_reset(), 1070);
  // Past 2^31 cycles (ten minutes of play) the count wraps, as differences need.
  cpu_table.cpu_slots[1].total_cycles = INT32_MAX;
  // INT32_MAX + 1 wraps to INT32_MIN, so 70 more cycles end at INT32_MIN + 69. The difference of
  // two such counts stays right across the wrap when it is taken modulo 2^32.
  EXPECT_EQ(cpu_cycles_since_reset(), INT32_MIN + 69);
}

// ---------------------------------------------------------------------------
// State text.

TEST_F(CpuIntf, TheStateTextLaysTheRegistersOutInLinesOf79Columns) {
  struct Case {
    const char* name;
    std::string layout;
    std::map<int, std::string> texts;
    int addr_bits;
    std::string registers;  // between the title line and the PC line
    std::string pc;
  };
  // The space after each register counts towards the width. 26 + 26 + 27 is exactly 79 and still
  // fits; one letter more makes 80 and moves the third text to a new line. Texts of 20 take 21
  // columns, so three make 63 and the fourth would reach 84.
  const std::string a(25, 'a'), b(25, 'b'), c(26, 'c'), d(20, 'd');
  const Case cases[] = {
      {"a new line at 0xff, empty texts left out",
       {1, 2, '\xff', 3}, {{1, "PC:1234"}, {3, "SP:0"}}, 16, "PC:1234 \nSP:0 ", "1234"},
      {"a line of exactly 79 columns",
       {1, 2, 3, 4}, {{1, a}, {2, b}, {3, c}, {4, "x"}}, 16, a + " " + b + " " + c + " \nx ", "1234"},
      {"one column more wraps",
       {1, 2, 3}, {{1, a}, {2, b}, {3, c + "c"}}, 16, a + " " + b + " \n" + c + "c ", "1234"},
      {"wrapped and broken",
       {1, 2, 3, 4, '\xff', 5}, {{1, d}, {2, d}, {3, d}, {4, d}, {5, "e"}}, 16,
       d + " " + d + " " + d + " \n" + d + " \ne ", "1234"},
      {"24 address bits", {1}, {{1, "r"}}, 24, "r ", "001234"},
      {"no layout", {}, {}, 16, "", "1234"},
  };
  configure(2);
  core.live.pc = 0x1234;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    core.layout = k.layout;
    core.texts = k.texts;
    // The width of the pc follows the address bits, four digits for 16 and six for 24. The
    // disassembly text after it comes from t_listing, which does not pad, so it reads op1234 in
    // both cases.
    cpu_intf[CPU_Z80].addr_bits = k.addr_bits;
    cpu_table.active_cpu = 1;
    EXPECT_EQ(std::string(cpu_state_text()),
              "CPU #1 [Test CPU]\n" + k.registers + "\n" + k.pc + ": op1234\n\n");
  }
}

// ---------------------------------------------------------------------------
// Watchdog.

TEST_F(CpuIntf, EveryWatchdogHandlerArmsTheWatchdogAndLogsOnlyTheFirstTime) {
  struct Case {
    const char* name;
    std::function<int()> access;
    int answer;
  };
  const Case cases[] = {
      {"byte write", [] { watchdog_reset_w(0, 0); return 0; }, 0},
      {"byte read", [] { return watchdog_reset_r(0); }, 0xff},
      {"word write", [] { watchdog_reset16_w(0, 0, 0); return 0; }, 0},
      {"word read", [] { return watchdog_reset16_r(0); }, 0xffff},
  };
  configure(1);
  // Set after configure, which writes 60. The handlers arm the counter with two seconds' worth of
  // frames, taken from the rate at the time of the access.
  setup.frame_rate = 59.94f;  // 119.88 frames, truncated
  entry_state.log_switch = 1;
  error_log_close();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // -1 means that the watchdog is not armed, and the message depends on that. A count of 7 in
    // the second half is already armed, so it is refilled without a word.
    cpu_intf_state.watchdog_counter = -1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.access(), c.answer);
    EXPECT_TRUE(Contains(testing::internal::GetCapturedStderr(), "watchdog armed\n"));
    EXPECT_EQ(cpu_intf_state.watchdog_counter, 119);

    cpu_intf_state.watchdog_counter = 7;  // counting down: fed again, silently
    testing::internal::CaptureStderr();
    c.access();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(cpu_intf_state.watchdog_counter, 119);
  }
}

// ---------------------------------------------------------------------------
// Contexts.

TEST_F(CpuIntf, IndexedOperationsSwapContextsAroundAnotherCpu) {
  configure(2);
  // Written into the stored copies before any CPU is active. Activating CPU 0 then brings its copy
  // into the core, and CPU 1's value stays reachable through its buffer alone.
  context_of(0).regs[1] = 0x10;
  context_of(1).regs[1] = 0x11;
  cpu_activate(0);
  EXPECT_EQ(active_mem.memory_current_cpu, 0);
  EXPECT_EQ(core.live.regs[1], 0x10u);
  core.live.regs[2] = 0x77;  // CPU 0's live state, not yet copied out

  // Reading another CPU's register takes a full exchange: copy CPU 0 out, copy CPU 1 in, read,
  // then bring CPU 0 back. Leaving out the first copy would lose the 0x77 above, which exists in
  // the live registers alone.
  EXPECT_EQ(indexed_cpu_register(1, 1), 0x11u);
  EXPECT_EQ(cpu_table.active_cpu, 0);
  EXPECT_EQ(active_mem.memory_current_cpu, 0);
  EXPECT_EQ(core.live.regs[1], 0x10u) << "CPU 0's context is back in the core";
  EXPECT_EQ(context_of(0).regs[2], 0x77u) << "CPU 0's context was copied out first";

  indexed_cpu_register_set(1, 3, 0x99);
  // A write has to be copied back out after the poke, or it would vanish when CPU 0's context
  // returns to the core.
  EXPECT_EQ(context_of(1).regs[3], 0x99u);
  EXPECT_NE(core.live.regs[3], 0x99u);

  // the active CPU directly
  int ins = core.context_ins;
  // CPU 0 is the active one, so its live registers are current and no copy is made. Going through
  // its buffer here would read stale values.
  indexed_cpu_register_set(0, 4, 0x55);
  EXPECT_EQ(core.live.regs[4], 0x55u);
  EXPECT_EQ(core.context_ins, ins);

  context_of(1).pc = 0xbeef;
  // rfind with position 0 can match at the very start alone, so this checks that the text begins
  // with CPU 1's title line.
  EXPECT_EQ(std::string(indexed_cpu_state_text(1)).rfind("CPU #1 [Test CPU]\n", 0), 0u);
  char text[16] = "";
  EXPECT_EQ(indexed_cpu_disassemble(1, text, 0x42), 1u);
  EXPECT_STREQ(text, "op42");
  EXPECT_EQ(cpu_table.active_cpu, 0);

  // with no CPU active, none is active afterwards
  cpu_table.active_cpu = -1;
  EXPECT_EQ(indexed_cpu_register(1, 3), 0x99u);
  EXPECT_EQ(cpu_table.active_cpu, -1);
}

TEST_F(CpuIntf, LineOperationsPutTheActiveIndexBackWithoutCopyingItsContextIn) {
  configure(2);
  context_of(1).regs[0] = 0x21;
  cpu_activate(0);
  // Activating CPU 0 has itself copied a context in, so the count starts again from here.
  core.context_ins = 0;
  // The callback receives its request in one number: line in bits 0-2, CPU in bits 3-5, state from
  // bit 6. The NMI callback has no line, so there the CPU comes first and the state starts at bit
  // 3.
  cpu_manualirqcallback(0 | 1 << 3 | PIN_ON << 6);
  EXPECT_EQ(core.events, (Events{"irq 0 1"}));
  EXPECT_EQ(cpu_intf_state.irqline_state[8], PIN_ON);
  EXPECT_EQ(cpu_table.active_cpu, 0);
  EXPECT_EQ(active_mem.memory_current_cpu, 0);
  EXPECT_EQ(core.context_ins, 1) << "only CPU 1's context went in";
  // After the call the index says CPU 0, but the core still holds CPU 1's registers. Code that
  // goes on to use the live registers after a line operation must load the context it needs.
  EXPECT_EQ(core.live.regs[0], 0x21u);

  cpu_table.active_cpu = -1;
  // 5 is neither of the two CPUs, so the change to 1 shows that the callback moved the memory
  // context to the CPU it worked on.
  active_mem.memory_current_cpu = 5;
  cpu_manualnmicallback(1 | PIN_OFF << 3);
  EXPECT_EQ(cpu_table.active_cpu, -1);
  EXPECT_EQ(active_mem.memory_current_cpu, 1) << "with none active, memory stays on the CPU worked on";
}

}  // namespace
