// The CTC and the PIO on a Z80 test machine of ours, run headless through
// the real run sequence and main loop. The machine: a Z80 at 4 MHz with 64 KB
// of RAM holding a program the test lays out as bytes; the CTC at ports
// 00-03 (clocked at 4 MHz: a step of 16 is 16 CPU cycles) and the PIO at
// 10-13 on the daisy chain (the PIO device 0, the CTC device 1, so the CTC
// comes first); every interrupt service routine reports itself with an OUT
// to port 30 + its number (34 and 35 for ports A and B). Channel 2's zero
// count clocks channel 3 (a counter); channel 1's hands the PIO's port A a
// new byte (an input handshake) and takes port B's (an output handshake). Covered: the programmed modes, the requests taken in priority
// order with RETI ending each, timers and counters expiring at their cycles,
// the service starting a fixed number of cycles after each, and a state
// saved mid-count resuming with the next interrupts at the same cycles.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "src/chips/z80ctc.h"
#include "src/chips/z80pio.h"
#include "src/cpu/cpuintrf.h"
#include "src/cpu/mainloop.h"
#include "src/cpu/z80/z80.h"
#include "src/machine/machine.h"
#include "src/machine/regions.h"
#include "src/machine/state.h"
#include "src/machine/timer.h"
#include "src/memory/memory.h"
#include "tests/support/test_machine.h"

namespace {

constexpr int CPU_HZ = 4000000;
constexpr double CYCLE = 1.0 / CPU_HZ;

// What the machine did, in emulated seconds.
struct Out {
  int port;  // 0x30 + the service routine's number
  int data;
  double at;
};
struct Record {
  std::vector<Out> outs;
  std::vector<double> zc0, zc2;  // channel 0's and 2's zero counts
  std::vector<int> ready_a;      // the PIO's port A ready line
  int peripheral_byte = 0;       // the last byte handed to port A
  std::vector<int> port_b_bytes;  // what the peripheral took from port B
  int frames = 0;
  int save_frame = -1, load_frame = -1;  // state requests at these frames
  double saved_at = -1, loaded_at = -1;
};
Record rec;

uint8_t* ram() { return region_base(REGION_CPU0); }

// The handler sees the offset into its range 30-3F.
void report_w(uint32_t offset, int data) {
  rec.outs.push_back({static_cast<int>(0x30 + offset), data, sched_clock_now()});
}

constexpr uint32_t IO8 = MEMPORT_TYPE_IO | MEMPORT_WIDTH_8;

const ReadMapRow readport[] = {
    MEMPORT_READ_START(IO8),
    {0x00, 0x03, map_fn(z80ctc_0_r)},
    {0x10, 0x13, map_fn(z80pio_0_r)},
    MEMPORT_END(),
};
const ReadMapRow writeport[] = {
    MEMPORT_WRITE_START<ReadMapRow>(IO8),
    {0x00, 0x03, map_fn(z80ctc_0_w)},
    {0x10, 0x13, map_fn(z80pio_0_w)},
    {0x30, 0x3F, map_fn(report_w)},
    MEMPORT_END(),
};

// Each chip's state reaches the Z80 as its device number and state bits.
void pio_interrupt(int state) { cpu_interrupt_code_schedule(0, 0 << 8 | state); }
void ctc_interrupt(int state) { cpu_interrupt_code_schedule(0, 1 << 8 | state); }

const Z80DaisyEntry daisy_chain[] = {
    {z80pio_reset, z80pio_interrupt, z80pio_reti, 0},
    {z80ctc_reset, z80ctc_interrupt, z80ctc_reti, 0},
    {nullptr, nullptr, nullptr, -1},
};

const Z80CtcInterface ctc_intf = {
    .num = 1,
    .baseclock = {CPU_HZ},
    .notimer = {0},
    .intr = {ctc_interrupt},
    .zc0 = {[](int, int data) {
      if (data)
        rec.zc0.push_back(sched_clock_now());
    }},
    // channel 1's zero count hands port A its next byte and takes port B's
    .zc1 = {[](int, int data) {
      if (!data)
        return;
      z80pio_p_w(0, PIO_PORT_A, ++rec.peripheral_byte);
      rec.port_b_bytes.push_back(z80pio_p_r(0, PIO_PORT_B));
    }},
    // channel 2's zero count is channel 3's clock
    .zc2 = {[](int, int data) {
      if (data)
        rec.zc2.push_back(sched_clock_now());
      z80ctc_trigger(0, 3, data);
    }},
};
const Z80PioInterface pio_intf = {
    .num = 1,
    .intr = {pio_interrupt},
    .rdyA = {[](int state) { rec.ready_a.push_back(state); }},
    .rdyB = {nullptr},
};

// The program: set up with interrupts off, wait until channel 0, channel 3
// and port A all request, then enable them and halt between interrupts.
const std::vector<uint8_t> program = {
    0xF3,              // 0000 DI
    0x31, 0x00, 0xF0,  // 0001 LD SP,F000
    0xED, 0x5E,        // 0004 IM 2
    0x3E, 0x80,        // 0006 LD A,80
    0xED, 0x47,        // 0008 LD I,A       vectors at 8000
    0x3E, 0x00,        // 000A LD A,00
    0xD3, 0x00,        // 000C OUT (00),A   CTC vector 00
    0x3E, 0x10,        // 000E LD A,10
    0xD3, 0x11,        // 0010 OUT (11),A   PIO A vector 10
    0x3E, 0x4F,        // 0012 LD A,4F
    0xD3, 0x11,        // 0014 OUT (11),A   PIO A input mode
    0x3E, 0x87,        // 0016 LD A,87
    0xD3, 0x11,        // 0018 OUT (11),A   PIO A interrupts on (ready is low: a request)
    0x3E, 0x12,        // 001A LD A,12
    0xD3, 0x13,        // 001C OUT (13),A   PIO B vector 12
    0x3E, 0x0F,        // 001E LD A,0F
    0xD3, 0x13,        // 0020 OUT (13),A   PIO B output mode
    0x3E, 0x87,        // 0022 LD A,87
    0xD3, 0x13,        // 0024 OUT (13),A   PIO B interrupts on (nothing written yet: a request)
    0x3E, 0x05,        // 0026 LD A,05
    0xD3, 0x02,        // 0028 OUT (02),A   ch2: timer, prescaler 16, constant follows
    0x3E, 0x64,        // 002A LD A,100
    0xD3, 0x02,        // 002C OUT (02),A   every 1600 cycles
    0x3E, 0xD5,        // 002E LD A,D5
    0xD3, 0x03,        // 0030 OUT (03),A   ch3: counter, rising edge, interrupts
    0x3E, 0x05,        // 0032 LD A,5
    0xD3, 0x03,        // 0034 OUT (03),A   every 5 counts: 8000 cycles
    0x3E, 0x25,        // 0036 LD A,25
    0xD3, 0x01,        // 0038 OUT (01),A   ch1: timer, prescaler 256, no interrupts
    0x3E, 0x7F,        // 003A LD A,127
    0xD3, 0x01,        // 003C OUT (01),A   every 32512 cycles, clear of channel 0's
    0x3E, 0x85,        // 003E LD A,85
    0xD3, 0x00,        // 0040 OUT (00),A   ch0: timer, prescaler 16, interrupts
    0x3E, 0xFA,        // 0042 LD A,250
    0xD3, 0x00,        // 0044 OUT (00),A   every 4000 cycles
    0x01, 0xF4, 0x01,  // 0046 LD BC,500    some 10000 cycles with interrupts off
    0x0B,              // 0049 DEC BC
    0x78,              // 004A LD A,B
    0xB1,              // 004B OR C
    0x20, 0xFB,        // 004C JR NZ,0049
    0xFB,              // 004E EI
    0x76,              // 004F HALT
    0x18, 0xFD,        // 0050 JR 004F
};
// Service routines: channel n at 0100 + 10n, port A at 0140.
constexpr uint8_t ctc_service(int n) { return static_cast<uint8_t>(0x30 + n); }
void lay_out_services(uint8_t* mem) {
  for (int n = 0; n < 4; ++n) {
    const uint8_t routine[] = {0xD3, ctc_service(n), 0xFB, 0xED, 0x4D};  // OUT (3n),A; EI; RETI
    std::memcpy(mem + 0x100 + 0x10 * n, routine, sizeof routine);
    mem[0x8000 + 2 * n] = static_cast<uint8_t>(0x10 * n);
    mem[0x8001 + 2 * n] = 0x01;
  }
  // port A, IN A,(10); OUT (34),A; EI; RETI: the read ends the handshake
  const uint8_t port_a_routine[] = {0xDB, 0x10, 0xD3, 0x34, 0xFB, 0xED, 0x4D};
  std::memcpy(mem + 0x140, port_a_routine, sizeof port_a_routine);
  mem[0x8010] = 0x40;
  mem[0x8011] = 0x01;
  // port B, INC E; LD A,E; OUT (12),A; OUT (35),A; EI; RETI: the next byte
  // out ends it
  const uint8_t port_b_routine[] = {0x1C, 0x7B, 0xD3, 0x12, 0xD3, 0x35, 0xFB, 0xED, 0x4D};
  std::memcpy(mem + 0x150, port_b_routine, sizeof port_b_routine);
  mem[0x8012] = 0x50;
  mem[0x8013] = 0x01;
}

void note_save() { rec.saved_at = sched_clock_now(); }
void note_load() { rec.loaded_at = sched_clock_now(); }

void machine_init() {
  std::memcpy(ram(), program.data(), program.size());
  lay_out_services(ram());
  z80ctc_init(&ctc_intf);
  z80pio_init(&pio_intf);
  state_hook_before_save(note_save);
  state_hook_after_load(note_load);
}

void frame_end() {
  ++rec.frames;
  if (rec.frames == rec.save_frame)
    machine_state_request(STATE_REQUEST_SAVE, '1');
  if (rec.frames == rec.load_frame)
    machine_state_request(STATE_REQUEST_LOAD, '1');
}

class Z80DaisyMachine : public testsupport::TestMachine {
 protected:
  Z80DaisyMachine() : TestMachine("tests/z80daisy", "z80daisy", "Z80 daisy chain test machine") {}
  void SetUp() override {
    TestMachine::SetUp();
    z80(CPU_HZ, testsupport::all_ram_read, testsupport::all_ram_write, readport, writeport).reset_argument = daisy_chain;
    setup.video_eof_cb = frame_end;
    driver.init_cb = machine_init;
    rec = Record{};
  }

  // Runs the machine for about `frames` frames after the start-up screens,
  // which the keys answer.
  int run(int frames) {
    keys(answered_screens(8 + frames));
    if (HasFatalFailure())
      return -1;
    return TestMachine::run();
  }

  std::vector<Out> outs_on(int port) const {
    std::vector<Out> found;
    for (const Out& o : rec.outs)
      if (o.port == port)
        found.push_back(o);
    return found;
  }
  static double cycles(double seconds) { return seconds / CYCLE; }
};

TEST_F(Z80DaisyMachine, InterruptsComeInPriorityOrderAtTheirCycles) {
  ASSERT_EQ(run(10), 0) << out;
  ASSERT_GE(rec.frames, 8);
  ASSERT_GE(rec.outs.size(), 4u);
  // Pending together when EI runs: channel 0, channel 3 (same chip, lower
  // priority), port A (the device after it), port B (after port A). Each
  // RETI lets the next in.
  EXPECT_EQ(rec.outs[0].port, 0x30);
  EXPECT_EQ(rec.outs[1].port, 0x33);
  EXPECT_EQ(rec.outs[2].port, 0x34);
  EXPECT_EQ(rec.outs[2].data, 0) << "no byte handed to port A yet";
  EXPECT_EQ(rec.outs[3].port, 0x35);

  // Channel 0: 250 x 16 cycles a period, exactly.
  ASSERT_GE(rec.zc0.size(), 100u);
  for (size_t k = 1; k < rec.zc0.size(); ++k)
    ASSERT_NEAR(cycles(rec.zc0[k] - rec.zc0[k - 1]), 4000, 1e-6) << k;
  // Channel 2 every 1600 cycles; channel 3 counts five of them.
  ASSERT_GE(rec.zc2.size(), 50u);
  for (size_t k = 1; k < rec.zc2.size(); ++k)
    ASSERT_NEAR(cycles(rec.zc2[k] - rec.zc2[k - 1]), 1600, 1e-6) << k;

  // Channel 0's zero counts while interrupts were off requested once; then
  // each one has its service, which starts from the HALT: entry 17 cycles,
  // OUT 11 (a write inside a slice is placed to within a few cycles).
  size_t early = 0;
  while (early < rec.zc0.size() && rec.zc0[early] < rec.outs[0].at) ++early;
  ASSERT_GE(early, 1u);
  const std::vector<Out> ch0 = outs_on(0x30);
  ASSERT_GE(ch0.size() + early, rec.zc0.size()) << "the last one may fall too near the end for its service";
  ASSERT_LE(ch0.size() + early, rec.zc0.size() + 1);
  for (size_t k = 1; k < ch0.size(); ++k) {
    const double after = cycles(ch0[k].at - rec.zc0[early - 1 + k]);
    EXPECT_GT(after, 24) << k;
    EXPECT_LT(after, 32) << k;
  }
  // Channel 3: one service every fifth zero count of channel 2, at most one
  // other service (46 cycles) before it.
  const std::vector<Out> ch3 = outs_on(0x33);
  ASSERT_GE(ch3.size() + 1, rec.zc2.size() / 5);
  ASSERT_LE(ch3.size(), rec.zc2.size() / 5);
  for (size_t k = 1; k < ch3.size(); ++k) {
    const double after = cycles(ch3[k].at - rec.zc2[5 * (k + 1) - 1]);
    EXPECT_GT(after, 24) << k;
    EXPECT_LT(after, 32 + 46) << k;
  }
  // Port A: one service a byte, each byte read once, in order.
  const std::vector<Out> pio = outs_on(0x34);
  ASSERT_GE(static_cast<int>(pio.size()), rec.peripheral_byte);
  ASSERT_LE(static_cast<int>(pio.size()), rec.peripheral_byte + 1);
  for (size_t k = 0; k < pio.size(); ++k) EXPECT_EQ(pio[k].data, static_cast<int>(k));
  // Port B: the peripheral takes each byte the service wrote, once.
  ASSERT_EQ(static_cast<int>(rec.port_b_bytes.size()), rec.peripheral_byte);
  for (size_t k = 0; k < rec.port_b_bytes.size(); ++k) EXPECT_EQ(rec.port_b_bytes[k], static_cast<int>(k + 1));
  // The handshake: low after the set-up and the CPU's reset, then up at
  // each read and down at each byte.
  ASSERT_GE(rec.ready_a.size(), 6u);
  EXPECT_EQ(rec.ready_a[0], 0);
  EXPECT_EQ(rec.ready_a[1], 0);
  for (size_t k = 2; k < rec.ready_a.size(); ++k) EXPECT_EQ(rec.ready_a[k], (k + 1) % 2) << k;
  // Nothing is left in service: every RETI reached its chip.
  for (const CtcChannel& ch : z80ctc.chips[0].channel) EXPECT_EQ(ch.int_state & 2, 0);
  EXPECT_EQ(z80pio.chips[0].port[0].int_state & 2, 0);
  EXPECT_EQ(z80pio.chips[0].port[1].int_state & 2, 0);
}

TEST_F(Z80DaisyMachine, AStateSavedMidCountResumesWithTheSameInterrupts) {
  rec.save_frame = 3;
  rec.load_frame = 9;
  ASSERT_EQ(run(16), 0) << out;
  ASSERT_GT(rec.saved_at, 0) << out;
  ASSERT_GT(rec.loaded_at, rec.saved_at + 0.05);
  // The first events after each, relative to it.
  auto first_after = [](const auto& events, double from, size_t n, auto at) {
    std::vector<std::decay_t<decltype(events[0])>> found;
    for (const auto& e : events)
      if (at(e) > from && found.size() < n)
        found.push_back(e);
    return found;
  };
  auto out_at = [](const Out& o) { return o.at; };
  auto time_at = [](double t) { return t; };
  // the same services in the same order, each at its moment (a write
  // inside a slice is placed to within a few cycles, and the slices fall
  // differently around the frame timers after the load)
  const std::vector<Out> after_save = first_after(rec.outs, rec.saved_at, 40, out_at);
  const std::vector<Out> after_load = first_after(rec.outs, rec.loaded_at, 40, out_at);
  ASSERT_EQ(after_save.size(), 40u);
  ASSERT_EQ(after_load.size(), 40u);
  for (size_t k = 0; k < after_save.size(); ++k) {
    EXPECT_EQ(after_load[k].port, after_save[k].port) << k;
    EXPECT_NEAR(cycles(after_load[k].at - rec.loaded_at), cycles(after_save[k].at - rec.saved_at), 6) << k;
  }
  // the zero counts, and so the requests, at exactly the same cycles
  for (const std::vector<double>* zc : {&rec.zc0, &rec.zc2}) {
    const std::vector<double> save_side = first_after(*zc, rec.saved_at, 20, time_at);
    const std::vector<double> load_side = first_after(*zc, rec.loaded_at, 20, time_at);
    ASSERT_EQ(save_side.size(), 20u);
    ASSERT_EQ(load_side.size(), 20u);
    for (size_t k = 0; k < save_side.size(); ++k)
      EXPECT_NEAR(cycles(load_side[k] - rec.loaded_at), cycles(save_side[k] - rec.saved_at), 1e-3) << k;
  }
}

}  // namespace
