// Interrupts: the NMI edge, IM 0, 1 and 2 entries with their pushes and
// cycles, the delay after EI, leaving HALT, RETN, and the daisy chain's
// acknowledge, priorities and return (an acknowledge naming a device outside
// the chain is ignored with a log line).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cpu/z80/z80_machine.h"

namespace z80test {
namespace {

// Drives the interrupt and NMI pins by hand, then checks where PC and SP went, which word was
// pushed and how many cycles were charged. The Z80Interrupts tests run without a daisy chain,
// while Z80Daisy restarts the CPU with a table of test devices that log their callbacks. In both,
// int_pin asks test_ack, whose answer has to be in ack_answer before the line rises. Without a
// chain that answer is a vector or an opcode; with one it is a device number and its new state.
// These globals outlive a case, so reset and chain put them back through prepare.
constexpr uint16_t CODE = 0x1000;
constexpr uint16_t STACK = 0x8000;

int ack_answer = 0xFF;  // what the test's acknowledge answers
std::vector<int> ack_lines;
int test_ack(int line) {
  ack_lines.push_back(line);
  return ack_answer;
}

class Z80Interrupts : public Z80Machine {
 protected:
  void SetUp() override {
    Z80Machine::SetUp();
    prepare();
  }
  void prepare() {
    ack_answer = 0xFF;
    ack_lines.clear();
    // A reset leaves the hook null, so it has to be installed again after each one and before the
    // line rises.
    row().ack_hook_install(test_ack);
    set(Z80_SP, STACK);
  }
  // A fresh CPU (no daisy chain) between table cases.
  void reset() {
    row().hard_reset(nullptr);
    prepare();
  }
  // A fresh CPU in mode 1 with its interrupt line raised.
  void reset_with_im1_request() {
    // The reset leaves IFF1 clear, so raising the line below only latches its level; the entry
    // waits until the case's own code enables interrupts.
    reset();
    set(Z80_IM, 1);
    row().int_pin(0, 1);
  }
  // Meaningful after one push from STACK: the low byte lies at 0x7FFE and the high byte at 0x7FFF.
  unsigned pushed() { return ram[STACK - 2] | ram[STACK - 1] << 8; }
  void enable() {
    set(Z80_IFF1, 1);
    set(Z80_IFF2, 1);
  }
};

TEST_F(Z80Interrupts, NmiWhileHaltedReturnsPastTheHalt) {
  code(CODE, {0x76});
  set(Z80_IFF1, 1);
  set(Z80_IFF2, 1);
  // The HALT uses up the slice with PC still on it at 0x1000, so the 0x1001 pushed below shows
  // that the entry steps past it. Otherwise the handler would return into the HALT.
  run(100);
  ASSERT_EQ(reg(Z80_HALT), 1u);
  row().nmi_pin(1);
  EXPECT_EQ(hex(pushed()), "0x1001");
  EXPECT_EQ(hex(reg(Z80_PC)), "0x0066");
  EXPECT_EQ(reg(Z80_HALT), 0u);
  EXPECT_EQ(reg(Z80_IFF1), 0u);
  EXPECT_EQ(reg(Z80_IFF2), 1u) << "IFF2 keeps the state to restore";
  // The pin was raised outside a run, so the entry's cycles wait here to be charged to a later
  // one.
  EXPECT_EQ(context().pending_cycles, 11);
  EXPECT_EQ(hex(reg(Z80_PREVIOUS_PC)), "0xFFFF");
}

// The pin's last level is remembered, and an entry needs a change from 0 to 1. For {1, 0, 1} that
// makes two entries: 22 pending cycles and SP at 0x8000 - 4 = 0x7FFC.
TEST_F(Z80Interrupts, OnlyAnAssertingEdgeEntersTheNmi) {
  struct Case {
    const char* name;
    std::vector<int> states;
    int entries;
  };
  const Case cases[] = {
      {"asserted twice", {1, 1}, 1},
      {"asserted, cleared, asserted", {1, 0, 1}, 2},
      {"cleared only", {0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    for (int state : c.states) row().nmi_pin(state);
    EXPECT_EQ(context().pending_cycles, 11 * c.entries);
    EXPECT_EQ(hex(reg(Z80_SP)), hex(STACK - 2 * c.entries));
  }
}

TEST_F(Z80Interrupts, EachModeEntersWithItsPushAndCycles) {
  struct Case {
    const char* name;
    int im;
    int vector;
    uint16_t pc;
    bool push;
    int cycles;
  };
  // In mode 2, I = 0x12 and vector 0x34 form the address 0x1234, where the word 0x5678 is loaded.
  // In mode 0 an RST's target is its opcode masked with 0x38, so D7 gives 0x10 and CF gives 0x08.
  // A CALL or JP answer carries the opcode above a 16-bit address: 0xCD1234 is CD with target
  // 0x1234. The mode 0 cycles are the instruction's own T-states plus 2: 11 + 2 for RST, 17 + 2
  // for CALL, 10 + 2 for JP.
  const Case cases[] = {
      {"IM 2 through the table at I:vector", 2, 0x34, 0x5678, true, 17},
      {"IM 1 whatever the vector", 1, 0x55, 0x0038, true, 13},
      {"IM 0 with FF: RST 38h", 0, 0xFF, 0x0038, true, 13},
      {"IM 0 with D7: RST 10h", 0, 0xD7, 0x0010, true, 13},
      {"IM 0 with a CALL", 0, 0xCD1234, 0x1234, true, 19},
      {"IM 0 with a JP: nothing pushed", 0, 0xC31234, 0x1234, false, 12},
      {"an IM value above 2 acts as IM 0", 3, 0xCF, 0x0008, true, 13},
  };
  load(0x1234, {0x78, 0x56});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    row().pc_poke(0x4321);
    set(Z80_IM, c.im);
    set(Z80_I, 0x12);
    enable();
    // Wiped so that the word left by the case before cannot pass for this one's push.
    ram[STACK - 2] = ram[STACK - 1] = 0;
    ack_answer = c.vector;
    row().int_pin(0, 1);
    EXPECT_EQ(ack_lines, std::vector<int>{0});
    EXPECT_EQ(hex(reg(Z80_PC)), hex(c.pc));
    EXPECT_EQ(hex(reg(Z80_SP)), hex(c.push ? STACK - 2 : STACK));
    if (c.push) {
      EXPECT_EQ(hex(pushed()), "0x4321");
    }
    EXPECT_EQ(context().pending_cycles, c.cycles);
    // A maskable entry clears both flip-flops, where the NMI entry leaves IFF2 alone.
    EXPECT_EQ(reg(Z80_IFF1), 0u);
    EXPECT_EQ(reg(Z80_IFF2), 0u);
    EXPECT_EQ(hex(reg(Z80_PREVIOUS_PC)), "0xFFFF");
  }
}

TEST_F(Z80Interrupts, ALineRaisedWhileDisabledWaitsForEiAndOneMoreInstruction) {
  set(Z80_IM, 1);
  row().int_pin(0, 1);
  EXPECT_EQ(reg(Z80_IRQ_STATE), 1u);
  EXPECT_TRUE(ack_lines.empty()) << "IFF1 clear: nothing acknowledged";
  EXPECT_EQ(hex(reg(Z80_SP)), hex(STACK));

  code(CODE, {0xFB, 0x00});  // EI; NOP
  // 4 + 4, then the entry's 13 charged when the run ends
  EXPECT_EQ(run(0), 21);
  EXPECT_EQ(hex(pushed()), "0x1002") << "taken after the NOP";
  EXPECT_EQ(hex(reg(Z80_PC)), "0x0038");
}

// An EI that follows an EI does not use up the delay. The three EIs and the NOP take 4 x 4 = 16
// cycles in a single run, and the entry adds 13.
TEST_F(Z80Interrupts, RunsOfEiAreConsumedBeforeTheOneDelayedInstruction) {
  set(Z80_IM, 1);
  row().int_pin(0, 1);
  code(CODE, {0xFB, 0xFB, 0xFB, 0x00});
  set(Z80_R, 0);
  run_state.debugger_active = 1;
  standin_record(true);
  EXPECT_EQ(run(0), 16 + 13);
  run_state.debugger_active = 0;
  int hooks = 0;
  for (const std::string& call : standin_calls()) hooks += call == "debugger_hook";
  EXPECT_EQ(hooks, 4) << "once before each instruction";
  // Four opcode fetches, one for each instruction; the entry itself does not advance R.
  EXPECT_EQ(reg(Z80_R), 4u);
  EXPECT_EQ(hex(pushed()), "0x1004");
  EXPECT_EQ(hex(reg(Z80_PC)), "0x0038");
}

TEST_F(Z80Interrupts, TheInstructionAfterEi) {
  struct Case {
    const char* name;
    uint8_t second;
    uint16_t pc;     // after the run
    uint16_t sp;
    int cycles;
  };
  // In the HALT row the interrupt is taken straight after the HALT, which costs its own 4 cycles
  // and no more, and 0x1002 is pushed, the address behind it. In the DI row IFF1 is clear again by
  // the time the line is looked at.
  const Case cases[] = {
      {"HALT does not burn the slice; the return skips it", 0x76, 0x0038, STACK - 2, 4 + 4 + 13},
      {"DI: nothing is taken", 0xF3, 0x1002, STACK, 4 + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_with_im1_request();
    code(CODE, {0xFB, c.second});
    EXPECT_EQ(run(0), c.cycles);
    EXPECT_EQ(hex(reg(Z80_PC)), hex(c.pc));
    EXPECT_EQ(hex(reg(Z80_SP)), hex(c.sp));
    EXPECT_EQ(reg(Z80_HALT), 0u);
    // An SP away from STACK marks the row in which an entry pushed a word.
    if (c.sp != STACK) {
      EXPECT_EQ(hex(pushed()), "0x1002");
    }
  }
}

TEST_F(Z80Interrupts, EiWithInterruptsOnOnlySetsIff2) {
  set(Z80_IM, 1);
  set(Z80_IFF1, 1);
  code(CODE, {0xFB, 0x00});
  // The same bytes with IFF1 clear take both instructions in one run; here the run stops before
  // the NOP, at 0x1001.
  EXPECT_EQ(run(0), 4) << "no delay step: EI alone";
  EXPECT_EQ(reg(Z80_IFF2), 1u);
  EXPECT_EQ(hex(reg(Z80_PC)), "0x1001");
}

TEST_F(Z80Interrupts, RetnRestoresIff1AndTakesAWaitingInterruptAtOnce) {
  struct Case {
    const char* name;
    int iff2;
    uint16_t pc;
    int iff1_after;
    int cycles;
  };
  // IFF1 ends up clear in both rows for different reasons: in the first RETN sets it and the entry
  // clears it again, in the second RETN copies a clear IFF2. PC and the cycles tell them apart.
  const Case cases[] = {
      {"IFF2 set: enabled, the waiting interrupt taken", 1, 0x0038, 0, 8 + 13},
      {"IFF2 clear: stays disabled", 0, 0x3000, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_with_im1_request();
    set(Z80_IFF2, c.iff2);
    set(Z80_SP, STACK - 2);
    // The return address 0x3000, low byte first, which RETN pops.
    load(STACK - 2, {0x00, 0x30});
    code(CODE, {0xED, 0x45});
    EXPECT_EQ(run(0), c.cycles);
    EXPECT_EQ(hex(reg(Z80_PC)), hex(c.pc));
    EXPECT_EQ(reg(Z80_IFF1), static_cast<unsigned>(c.iff1_after));
    if (c.pc == 0x0038) {
      EXPECT_EQ(hex(pushed()), "0x3000") << "the entry pushes the address RETN returned to";
    }
  }
}

// ---------------------------------------------------------------------------
// The daisy chain.

struct Device {
  std::vector<std::string> calls;
  // What dev_entry answers; in mode 2 it is the low byte of the table address.
  int vector = 0;
};
// One more than a chain can hold, so that the fifth shows whether a surplus device is called.
Device devices[5];

// The param comes from the last field of the chain entry and is the index into devices.
void dev_reset(int param) { devices[param].calls.push_back("reset"); }
int dev_entry(int param) {
  devices[param].calls.push_back("entry");
  return devices[param].vector;
}
void dev_return(int param) { devices[param].calls.push_back("return"); }

// The closing row with null callbacks is not counted: this table gives an irq_max of 2.
const Z80DaisyEntry two_devices[] = {
    {dev_reset, dev_entry, dev_return, 0},
    {dev_reset, dev_entry, dev_return, 1},
    {nullptr, nullptr, nullptr, -1},
};
const Z80DaisyEntry five_devices[] = {
    {dev_reset, dev_entry, dev_return, 0}, {dev_reset, dev_entry, dev_return, 1},
    {dev_reset, dev_entry, dev_return, 2}, {dev_reset, dev_entry, dev_return, 3},
    {dev_reset, dev_entry, dev_return, 4}, {nullptr, nullptr, nullptr, -1},
};

class Z80Daisy : public Z80Interrupts {
 protected:
  // Goes past Z80Interrupts::SetUp because chain calls prepare itself, after the restart.
  void SetUp() override {
    Z80Machine::SetUp();
    chain(two_devices);
  }
  void chain(const Z80DaisyEntry* list) {
    // The logs are emptied before the restart, since that is what calls the devices' reset and the
    // tests count those calls.
    for (Device& d : devices) d = Device{};
    restart(CPU_Z80, list);
    prepare();
    set(Z80_IM, 2);
    set(Z80_I, 0x40);
    load(0x4010, {0x00, 0x50});  // device 1's vector 0x10 leads to 0x5000
    devices[1].vector = 0x10;
    row().pc_poke(CODE);
    enable();
  }
};

TEST_F(Z80Daisy, ResetCopiesAtMostFourDevicesAndResetsThem) {
  Z80Context c = context();
  EXPECT_EQ(c.irq_max, 2);
  EXPECT_EQ(devices[0].calls, std::vector<std::string>{"reset"});
  EXPECT_EQ(devices[1].calls, std::vector<std::string>{"reset"});
  EXPECT_EQ(c.request_irq, -1);
  EXPECT_EQ(c.service_irq, -1);

  chain(five_devices);
  EXPECT_EQ(context().irq_max, 4);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(devices[d].calls.size(), 1u) << "device " << d;
  EXPECT_TRUE(devices[4].calls.empty());
}

TEST_F(Z80Daisy, TheAcknowledgeAnswerDecidesWhoIsServed) {
  struct Case {
    const char* name;
    uint8_t dc0, dc1;  // device states before
    int answer;        // device << 8 | its new state
    int request, service;
    bool taken;
  };
  // State bit 0 is a request and bit 1 is being under service, so 0x103 is device 1 doing both. A
  // request is blocked by a higher-numbered device under service, but not by a lower one or by the
  // device itself. Poking DC0 or DC1 sets just the stored state; request and service are worked
  // out when an answer changes it. That is why the repeated state leaves the request at -1.
  const Case cases[] = {
      {"device 1 under service blocks device 0", 0, 2, 0x001, -1, 1, false},
      {"device 1 outranks device 0 under service", 2, 0, 0x101, 1, 0, true},
      {"the serviced device's own new request", 0, 2, 0x103, 1, 1, true},
      {"a repeated state changes nothing", 0, 1, 0x101, -1, -1, false},
      {"a cleared request leaves nothing", 0, 1, 0x100, -1, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chain(two_devices);
    set(Z80_DC0, c.dc0);
    set(Z80_DC1, c.dc1);
    ack_answer = c.answer;
    row().int_pin(0, 1);
    Z80Context z = context();
    if (c.taken) {
      EXPECT_EQ(z.request_irq, -1) << "cleared by the entry";
      EXPECT_EQ(devices[1].calls.back(), "entry");
      EXPECT_EQ(hex(reg(Z80_PC)), "0x5000");
      EXPECT_EQ(z.pending_cycles, 17);
    } else {
      EXPECT_EQ(z.request_irq, c.request);
      EXPECT_EQ(hex(reg(Z80_PC)), hex(CODE));
      EXPECT_EQ(z.pending_cycles, 0);
      EXPECT_EQ(devices[0].calls.size() + devices[1].calls.size(), 2u) << "only the resets";
    }
    // The entry does not mark its device as under service: when device 1 interrupts device 0, this
    // still says 0 until device 1 reports a new state.
    EXPECT_EQ(z.service_irq, c.service);
  }
}

TEST_F(Z80Daisy, AnAnswerNamingADeviceOutsideTheChainIsIgnoredWithALogLine) {
  // Device 2 is the first past this chain, device 4 is past the four slots a chain can have, and
  // -1 gives a negative device number.
  for (int answer : {0x201, 0x401, 0x7F01, -1}) {
    SCOPED_TRACE(hex(static_cast<unsigned>(answer), 8));
    chain(two_devices);
    ack_answer = answer;
    Z80Context before = context();
    std::string log = error_log_of([this] { row().int_pin(0, 1); });
    EXPECT_NE(log.find("Z80 #0 daisy chain"), std::string::npos) << log;
    Z80Context after = context();
    EXPECT_EQ(std::memcmp(after.int_state, before.int_state, 4), 0);
    EXPECT_EQ(after.request_irq, -1);
    EXPECT_EQ(hex(reg(Z80_PC)), hex(CODE));
    EXPECT_EQ(after.irq_state, 1) << "the line's level is still kept";
  }
}

TEST_F(Z80Daisy, RetiReturnsTheServicedDeviceOnly) {
  struct Case {
    const char* name;
    uint8_t dc1;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"device 1 under service", 2, {"reset", "return"}},
      {"no device under service", 0, {"reset"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chain(two_devices);
    set(Z80_DC1, c.dc1);
    if (c.dc1) {  // the service state is derived when an answer arrives
      ack_answer = 0x100 | c.dc1;
      set(Z80_DC1, 0);
      // The answer 0x102 must differ from the stored state to be acted on, hence the 0 poked just
      // before. State 2 has no request bit, so nothing is entered although interrupts are on.
      row().int_pin(0, 1);
      ASSERT_EQ(context().service_irq, 1);
    }
    set(Z80_SP, STACK - 2);
    load(STACK - 2, {0x00, 0x30});
    code(CODE, {0xED, 0x4D});
    set(Z80_IFF1, 0);
    set(Z80_IFF2, 1);
    run(0);
    EXPECT_EQ(hex(reg(Z80_PC)), "0x3000");
    EXPECT_EQ(devices[1].calls, c.calls);
    EXPECT_EQ(reg(Z80_IFF1), 0u) << "RETI leaves the flip-flops";
    // dev_return just logs its call and no new answer arrives, so the service number stays.
    EXPECT_EQ(context().service_irq, c.dc1 ? 1 : -1) << "the device reports its new state itself";
  }
}

// A saved state can claim a chain on a machine that has none: the empty
// slots are never called.
TEST_F(Z80Interrupts, AStateClaimingDevicesTheMachineLacksCallsNoDevice) {
  Z80Context c = context();
  c.irq_max = 2;
  c.request_irq = 0;
  c.service_irq = 1;
  c.IM = 1;
  row().copy_context_in(&c);
  load(STACK - 2, {0x00, 0x30});
  set(Z80_SP, STACK - 2);
  // The first run covers EI and NOP, after which the claimed request 0 would be taken; the second
  // runs RETI, which would call the claimed device 1.
  code(CODE, {0xFB, 0x00, 0xED, 0x4D});  // EI; NOP; RETI
  run(0);
  EXPECT_EQ(hex(reg(Z80_PC)), "0x1002") << "nothing entered after the NOP";
  run(0);
  EXPECT_EQ(hex(reg(Z80_PC)), "0x3000");
  // Device 0 lies within the claimed count of 2, yet it is refused, because the machine has no
  // such device.
  ack_answer = 0x001;
  std::string log = error_log_of([this] { row().int_pin(0, 1); });
  EXPECT_NE(log.find("daisy chain"), std::string::npos) << log;
  EXPECT_EQ(hex(reg(Z80_PC)), "0x3000");
  EXPECT_EQ(context().pending_cycles, 0);
}

TEST_F(Z80Daisy, AnAcceptWithNoDeviceRequestingLeavesHaltButEntersNothing) {
  ack_answer = 0x000;  // device 0 stays idle: the line is up, nobody requests
  set(Z80_IFF1, 0);
  set(Z80_IFF2, 0);
  row().int_pin(0, 1);
  code(CODE, {0xFB, 0x76});
  run(0);
  EXPECT_EQ(reg(Z80_HALT), 0u);
  // The HALT at 0x1001 has been stepped over, as for a real entry, but without a push and with
  // IFF1 still set.
  EXPECT_EQ(hex(reg(Z80_PC)), "0x1002");
  EXPECT_EQ(hex(reg(Z80_PREVIOUS_PC)), "0xFFFF");
  EXPECT_EQ(hex(reg(Z80_SP)), hex(STACK));
  EXPECT_EQ(reg(Z80_IFF1), 1u);
}

}  // namespace
}  // namespace z80test
