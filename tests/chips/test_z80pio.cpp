// The Z80 PIO alone, driven through its CPU ports and its peripheral side:
// the reset, every control word, the data paths of each mode with their
// ready lines and texts, the handshake and bit-mode interrupt requests, the
// strobe, the daisy-chain entry and return with port A first, the port
// handlers' offsets, and the state save.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "src/chips/z80pio.h"
#include "src/machine/state.h"
#include "src/osd.h"
#include "tests/support/error_log.h"
#include "tests/support/globals_guard.h"
#include "tests/support/stream_handle.h"
#include "tests/support/state_file.h"

namespace {

std::vector<int> states[2];   // what each chip sent to its interrupt callback
std::vector<int> ready[2][2];  // chip 0's and 1's ready lines of A and B

Z80PioInterface two_chips() {
  Z80PioInterface intf{};
  intf.num = 2;
  intf.intr[0] = [](int s) { states[0].push_back(s); };
  intf.intr[1] = [](int s) { states[1].push_back(s); };
  intf.rdyA[0] = [](int s) { ready[0][0].push_back(s); };
  intf.rdyB[0] = [](int s) { ready[0][1].push_back(s); };
  intf.rdyA[1] = [](int s) { ready[1][0].push_back(s); };
  intf.rdyB[1] = [](int s) { ready[1][1].push_back(s); };
  return intf;
}

void forget_calls() {
  for (int c = 0; c < 2; ++c) {
    states[c].clear();
    ready[c][0].clear();
    ready[c][1].clear();
  }
}

void control(int chip, int port, std::vector<int> bytes) {
  for (int b : bytes) pio_control_write(chip, port, b);
}

class Z80Pio : public testing::Test {
 protected:
  void SetUp() override {
    globals.keep(state_save);
    start();
  }
  void TearDown() override {
    state_registry_clear();
    z80pio_state_reset();
  }
  void start() {
    state_registry_clear();
    interface = two_chips();
    z80pio_init(&interface);
    forget_calls();
  }
  testsupport::GlobalsGuard globals;
  Z80PioInterface interface{};
};

TEST_F(Z80Pio, ResetMakesBothPortsIdleInputs) {
  control(0, 0, {0x0F, 0x87, 0x55});
  z80pio_d_w(0, 0, 0x12);
  forget_calls();
  z80pio_reset(0);
  for (int port = 0; port < 2; ++port) {
    const PioPort& p = z80pio.chips[0].port[port];
    EXPECT_EQ(p.mode, PIO_INPUT);
    EXPECT_EQ(p.mask, 0xFF);
    EXPECT_EQ(p.enable, 0);
    EXPECT_EQ(p.dir, 1);
    EXPECT_EQ(p.rdy, 0);
    EXPECT_EQ(p.out, 0);
    EXPECT_EQ(p.int_state, 0);
    EXPECT_EQ(ready[0][port], std::vector<int>{0}) << "the peripheral hears the ready line";
  }
  EXPECT_EQ(states[0], std::vector<int>{0});
  EXPECT_TRUE(states[1].empty());
}

TEST_F(Z80Pio, ControlWordsSetTheirFieldsAndNoOther) {
  struct Case {
    const char* name;
    std::vector<int> bytes;
    int mode, enable, mask, dir, vector;
    const char* log;
  };
  const Case cases[] = {
      {"output mode", {0x0F}, PIO_OUTPUT, 0, 0xFF, 1, 0, "PIO-B Mode 0\n"},
      {"input mode", {0x4F}, PIO_INPUT, 0, 0xFF, 1, 0, "PIO-B Mode 1\n"},
      {"bidirectional", {0x8F}, PIO_BIDIRECTIONAL, 0, 0xFF, 1, 0, "PIO-B Mode 2\n"},
      {"bit mode waits for its select word", {0xCF}, PIO_BIT_WAIT, 0, 0xFF, 1, 0, "PIO-B Mode 3\n"},
      {"bit mode takes any byte as the select word", {0xCF, 0x4F}, PIO_BIT, 0, 0xFF, 0x4F, 0, "PIO-B Mode 3\n"},
      {"interrupt control, mask follows", {0xB7, 0xF0}, PIO_INPUT, 0xA0, 0xF0, 1, 0,
       "PIO-B Controll b7\nPIO-B interrupt mask f0\n"},
      {"interrupt control clears the mask", {0x57}, PIO_INPUT, 0x50, 0x00, 1, 0, "PIO-B Controll 57\n"},
      {"vector", {0x20}, PIO_INPUT, 0, 0xFF, 1, 0x20, "PIO-B vector 20\n"},
      {"vector with bit 3", {0x28}, PIO_INPUT, 0, 0xFF, 1, 0x28, "PIO-B vector 28\n"},
      {"enable word on", {0x83}, PIO_INPUT, 0x80, 0xFF, 1, 0, "PIO-B enable 83\n"},
      {"enable word off keeps the other bits", {0xF7, 0x00, 0x03}, PIO_INPUT, 0x60, 0x00, 1, 0,
       "PIO-B Controll f7\nPIO-B interrupt mask 00\nPIO-B enable 03\n"},
      {"no mask asked: a zero byte is a vector", {0xE7, 0x00}, PIO_INPUT, 0xE0, 0x00, 1, 0,
       "PIO-B Controll e7\nPIO-B vector 00\n"},
      {"illegal with bit 3", {0x09}, PIO_INPUT, 0, 0xFF, 1, 0, "PIO-B illegal command 09\n"},
      {"illegal without bit 3", {0x01}, PIO_INPUT, 0, 0xFF, 1, 0, "PIO-B illegal command 01\n"},
      {"illegal 0x05", {0x05}, PIO_INPUT, 0, 0xFF, 1, 0, "PIO-B illegal command 05\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    control(0, 0, {0x0F, 0x18});  // port A: output, vector 0x18
    const PioPort a = z80pio.chips[0].port[0];
    const std::string log = error_log_of([&] { control(0, 1, c.bytes); });
    EXPECT_EQ(log, c.log);
    const PioPort& b = z80pio.chips[0].port[1];
    EXPECT_EQ(b.mode, c.mode);
    EXPECT_EQ(b.enable, c.enable);
    EXPECT_EQ(b.mask, c.mask);
    EXPECT_EQ(b.dir, c.dir);
    EXPECT_EQ(b.vector, c.vector);
    const PioPort& a_after = z80pio.chips[0].port[0];
    EXPECT_EQ(a_after.mode, a.mode);
    EXPECT_EQ(a_after.vector, a.vector);
    EXPECT_EQ(z80pio.chips[1].port[1].mode, PIO_INPUT) << "the other chip";
  }
}

TEST_F(Z80Pio, DataPathsOfEachMode) {
  struct Case {
    const char* name;
    std::vector<int> mode_words;
    int cpu_read, peripheral_read;  // after a CPU write of 0x3C and a peripheral write of 0xA5
    std::vector<int> ready_a;       // port A's ready line calls over both writes and both reads
    const char* log;
  };
  const Case cases[] = {
      // CPU write raises ready, peripheral write is refused, peripheral read drops it
      {"output", {0x0F}, 0x3C, 0x3C, {1, 0}, "PIO-A OUTPUT mode and data write\n"},
      // peripheral write drops ready, CPU read raises it
      {"input", {0x4F}, 0xA5, 0x3C, {0, 1}, "PIO-A INPUT mode and data read\n"},
      // output side on A's ready line, input side on B's
      {"bidirectional", {0x8F}, 0xA5, 0x3C, {1, 0}, ""},
      // bits 0-3 inputs, 4-7 outputs
      {"bit mode", {0xCF, 0x0F}, 0x35, 0x35, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    control(0, 0, c.mode_words);
    forget_calls();
    int cpu = -1, peripheral = -1;
    const std::string log = error_log_of([&] {
      z80pio_d_w(0, 0, 0x3C);
      z80pio_p_w(0, 0, 0xA5);
      cpu = z80pio_d_r(0, 0);
      peripheral = z80pio_p_r(0, 0);
    });
    EXPECT_EQ(cpu, c.cpu_read);
    EXPECT_EQ(peripheral, c.peripheral_read);
    EXPECT_EQ(ready[0][0], c.ready_a);
    EXPECT_EQ(log, c.log);
  }
  // bidirectional: the input handshake goes through port B's ready line
  start();
  control(0, 0, {0x8F});
  forget_calls();
  z80pio_p_w(0, 0, 0x11);
  EXPECT_EQ(z80pio_d_r(0, 0), 0x11);
  EXPECT_EQ(ready[0][1], (std::vector<int>{0, 1}));
  // port B has no bidirectional mode of its own: a read says so
  start();
  control(0, 1, {0x8F});
  z80pio_p_w(0, 1, 0x66);
  EXPECT_EQ(error_log_of([] { EXPECT_EQ(z80pio_d_r(0, 1), 0x66); }), "PIO-B mode 2 \n");
  // a port waiting for its select word takes no data
  start();
  control(0, 1, {0xCF});
  EXPECT_EQ(error_log_of([] {
              z80pio_d_w(0, 1, 1);
              EXPECT_EQ(z80pio_d_r(0, 1), 0);
            }),
            "PIO-B data write,bad mode\nPIO-B data read,bad mode\n");
}

TEST_F(Z80Pio, HandshakeRequestsFollowTheReadyLine) {
  control(0, 0, {0x10, 0x4F});  // vector 0x10, input
  EXPECT_TRUE(states[0].empty());
  control(0, 0, {0x87});        // interrupts on: ready is 0, so a request
  EXPECT_EQ(states[0], std::vector<int>{1});
  EXPECT_EQ(z80pio_interrupt(0), 0x10);
  EXPECT_EQ(states[0].back(), 2);
  EXPECT_EQ(z80pio.chips[0].port[0].int_state, 3) << "the request stays until the ready line rises";
  z80pio_d_r(0, 0);  // the service reads: ready rises, the request goes
  EXPECT_EQ(z80pio.chips[0].port[0].int_state, 2);
  z80pio_reti(0);
  EXPECT_EQ(states[0].back(), 0);
  z80pio_p_w(0, 0, 0x42);  // new data: ready drops, a new request
  EXPECT_EQ(states[0].back(), 1);
  control(0, 0, {0x03});   // interrupts off: the request goes
  EXPECT_EQ(states[0].back(), 0);
}

TEST_F(Z80Pio, PortAComesFirstAndEachReturnEndsOneService) {
  control(0, 0, {0x10, 0x4F, 0x87});
  control(0, 1, {0x20, 0x4F, 0x87});
  EXPECT_EQ(states[0].back(), 1);
  EXPECT_EQ(z80pio_interrupt(0), 0x10);
  EXPECT_EQ(states[0].back(), 2) << "port A in service hides port B's request";
  z80pio_d_r(0, 0);
  z80pio_reti(0);
  EXPECT_EQ(states[0].back(), 1) << "port B's request shows";
  EXPECT_EQ(z80pio_interrupt(0), 0x20);
  EXPECT_EQ(z80pio.chips[0].port[1].int_state, 3);
  z80pio_d_r(0, 1);
  z80pio_reti(0);
  EXPECT_EQ(states[0].back(), 0);
  std::string log = error_log_of([] { EXPECT_EQ(z80pio_interrupt(0), 0x10); });
  EXPECT_EQ(log, "PIO entry INT : non IRQ\n");
}

TEST_F(Z80Pio, BitModeRequestsByLevelAndLogic) {
  struct Case {
    const char* name;
    int control;  // interrupt control word (mask follows)
    int mask;     // 0 bits watched
    int dir;      // 1 bits inputs
    int input;
    bool request;
  };
  const Case cases[] = {
      {"OR, high: one watched bit high", 0xB7, 0xF0, 0xFF, 0x04, true},
      {"OR, high: only unwatched bits high", 0xB7, 0xF0, 0xFF, 0x30, false},
      {"OR, high: an output bit does not count", 0xB7, 0xF0, 0xF0, 0x0F, false},
      {"OR, low: one watched bit low", 0x97, 0xF0, 0xFF, 0x0E, true},
      {"OR, low: all watched bits high", 0x97, 0xF0, 0xFF, 0x0F, false},
      {"AND, high: all watched bits high", 0xF7, 0xF0, 0xFF, 0x0F, true},
      {"AND, high: one watched bit low", 0xF7, 0xF0, 0xFF, 0x0B, false},
      {"AND, low: all watched bits low", 0xD7, 0x0F, 0xFF, 0x0F, true},
      {"AND with nothing watched", 0xF7, 0xFF, 0xFF, 0xFF, false},
      {"disabled", 0x37, 0xF0, 0xFF, 0xFF, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    control(0, 0, {0xCF, c.dir, c.control, c.mask});
    z80pio_p_w(0, 0, c.input);
    EXPECT_EQ(z80pio.chips[0].port[0].int_state, c.request ? 1 : 0);
  }
}

TEST_F(Z80Pio, PortBInBitModeRequestsForABidirectionalPortA) {
  control(0, 0, {0x8F});
  control(0, 1, {0xCF, 0x00, 0x87});  // B: bit mode, all outputs, OR high, nothing watched
  z80pio_d_r(0, 0);  // A's read raises B's ready line: no request
  EXPECT_EQ(z80pio.chips[0].port[1].int_state, 0);
  z80pio_p_w(0, 0, 0x99);  // A's input handshake drops it
  EXPECT_EQ(z80pio.chips[0].port[1].int_state, 1);
  EXPECT_EQ(z80pio_interrupt(0), 0);
  EXPECT_EQ(z80pio_d_r(0, 0), 0x99);  // A's read raises it again
  EXPECT_EQ(z80pio.chips[0].port[1].int_state, 2);
}

TEST_F(Z80Pio, TheStrobeCountsInOutputModeOnly) {
  control(0, 0, {0x0F, 0x87});
  z80pio_d_w(0, 0, 0x77);  // ready rises: no request
  forget_calls();
  std::string log = error_log_of([] {
    z80pio_strobe(0, 0, 1);
    z80pio_strobe(0, 0, 1);  // no new edge
    z80pio_strobe(0, 0, 0);
  });
  EXPECT_EQ(log, "PIO-A positive strobe\n");
  EXPECT_EQ(ready[0][0], std::vector<int>{0});
  EXPECT_EQ(z80pio.chips[0].port[0].int_state, 1);
  EXPECT_EQ(states[0], (std::vector<int>{1, 1, 1}));
  control(0, 1, {0x4F, 0x87});
  forget_calls();
  z80pio_strobe(0, 1, 1);
  EXPECT_TRUE(states[0].empty());
  EXPECT_EQ(z80pio.chips[0].port[1].strobe, 0);
}

TEST_F(Z80Pio, PortHandlersDecodeControlAndPortFromTheOffset) {
  z80pio_0_w(1, 0x0F);  // control A
  z80pio_0_w(3, 0xCF);  // control B
  z80pio_0_w(3, 0xF0);
  z80pio_0_w(0, 0x5A);  // data A
  z80pio_0_w(2, 0x0C);  // data B
  EXPECT_EQ(z80pio.chips[0].port[0].mode, PIO_OUTPUT);
  EXPECT_EQ(z80pio.chips[0].port[1].mode, PIO_BIT);
  EXPECT_EQ(z80pioA_0_p_r(0), 0x5A);
  z80pioB_0_p_w(0, 0xA3);
  EXPECT_EQ(z80pio_0_r(2), 0xAC);  // inputs from A3's top half, outputs from 0C's low
  EXPECT_EQ(z80pio_0_r(0), 0x5A);
  z80pioA_0_p_w(0, 0x11);  // refused in output mode, but latched
  EXPECT_EQ(z80pioB_0_p_r(0), 0xAC);
  std::string log = error_log_of([] { EXPECT_EQ(z80pio_0_r(3), 0); });
  EXPECT_EQ(log, "PIO-B controll read\n");
}

TEST_F(Z80Pio, AStateRoundTripsAndBadFieldsAreBroughtBack) {
  testsupport::StateFile file("plen_pio_");
  control(1, 0, {0x30, 0xCF, 0x0F, 0xB7, 0xF0});
  z80pio_d_w(1, 0, 0xC3);
  z80pio_p_w(1, 0, 0x0C);
  control(1, 1, {0x8F});
  const PioChip saved = z80pio.chips[1];
  file.save();

  z80pio_reset(1);
  z80pio.chips[1].port[0].vector = 0;
  z80pio.chips[1].port[0].in = 0;
  forget_calls();
  file.load();
  for (int port = 0; port < 2; ++port) {
    SCOPED_TRACE(port);
    const PioPort& p = z80pio.chips[1].port[port];
    const PioPort& s = saved.port[port];
    EXPECT_EQ(p.vector, s.vector);
    EXPECT_EQ(p.mode, s.mode);
    EXPECT_EQ(p.enable, s.enable);
    EXPECT_EQ(p.mask, s.mask);
    EXPECT_EQ(p.dir, s.dir);
    EXPECT_EQ(p.rdy, s.rdy);
    EXPECT_EQ(p.in, s.in);
    EXPECT_EQ(p.out, s.out);
    EXPECT_EQ(p.int_state, s.int_state);
    EXPECT_EQ(ready[1][port], std::vector<int>{s.rdy}) << "the peripheral hears the loaded line";
  }

  PioPort& p = z80pio.chips[1].port[0];
  p.mode = 9;
  p.int_state = 0x77;
  p.rdy = 0x10;
  for (StateFuncNode* n = state_save.after_load; n; n = n->next) n->function();
  EXPECT_EQ(p.mode, PIO_INPUT);
  EXPECT_EQ(p.int_state, 3);
  EXPECT_EQ(p.rdy, 0);
}

}  // namespace
