// The accessors: the Z80's byte and port accessors on the ColecoVision's maps
// (direct RAM and ROM, handlers, unmapped reads and writes with their log
// lines), the opcode-base changes, and the wider buses' lanes, masks and byte
// order on fake 16- and 32-bit CPU rows.
#include <cstring>
#include <string>
#include <vector>

#include "tests/memory/test_memory_fixture.h"

namespace {

using namespace memtest;

using Access = MemoryTest;

// The value repeats every 0x100 addresses and differs between neighbours, so an access that is off
// by one finds another byte: tag(0x6000) is 0x03, tag(0x6001) is 0x0A.
uint8_t tag(uint32_t a) { return static_cast<uint8_t>(a * 7 + 3); }

// A fixed answer is enough here, because the offset is checked through the recorded call.
int io_r(uint32_t o) { return fake_read("io", o, 0x3C); }
void io_w(uint32_t o, int d) { fake_write("io", o, d); }

enum Op { LOAD, STORE, PORT_LOAD, PORT_STORE };

TEST_F(Access, Z80AccessorsOnTheColecoMaps) {
  struct Case {
    const char* name;
    Op op;
    uint32_t address;
    int data;          // stored, or the expected load
    const char* log;   // the error log's lines
    int byte_at;       // a region byte to check afterwards, -1 none
    int byte;
    const char* call;  // the handler that ran, "" none
    uint32_t offset;
  };
  // The cases share one region and run in order. The load from 0x6000 proves something because
  // 0xA5 was stored at 0x6400 just before, and the second load from 0x3001 expects the byte that
  // the store above it left.
  const Case cases[] = {
      {"BIOS ROM reads its region byte", LOAD, 0x0123, tag(0x0123), "", -1, 0, "", 0},
      {"cartridge ROM reads its region byte", LOAD, 0xFFFF, tag(0xFFFF), "", -1, 0, "", 0},
      {"address bits above 16 are dropped", LOAD, 0x16001, tag(0x6001), "", -1, 0, "", 0},
      {"a BIOS write is logged and dropped", STORE, 0x0000, 0x55,
       "cpu #0 (PC=00000000): byte write to ROM 00000000 = 55\n", 0x0000, tag(0), "", 0},
      {"a cartridge write logs its full address", STORE, 0x8005, 0x199,
       "cpu #0 (PC=00000000): byte write to ROM 00008005 = 99\n", 0x8005, tag(0x8005), "", 0},
      {"RAM takes the write", STORE, 0x6400, 0xA5, "", 0x6400, 0xA5, "", 0},
      {"another RAM row keeps its own byte", LOAD, 0x6000, tag(0x6000), "", -1, 0, "", 0},
      {"an unmapped read answers the region byte", LOAD, 0x3000, tag(0x3000),
       "cpu #0 (PC=00000000): unmapped memory byte read from 00003000\n", -1, 0, "", 0},
      {"an unmapped write lands in the region", STORE, 0x3001, 0x42,
       "cpu #0 (PC=00000000): unmapped memory byte write to 00003001 = 42\n", 0x3001, 0x42, "", 0},
      {"...where a later read finds it", LOAD, 0x3001, 0x42,
       "cpu #0 (PC=00000000): unmapped memory byte read from 00003001\n", -1, 0, "", 0},
      {"a handler gets the offset from its range start", LOAD, 0x4005, 0x3C, "", -1, 0, "io", 5},
      {"a write handler gets offset and the low byte", STORE, 0x40FF, 0x1234, "", 0x40FF, tag(0x40FF), "io", 0xFF},
      {"a controller port read", PORT_LOAD, 0xE2, 0x7F, "", -1, 0, "controller", 2},
      {"the port address keeps its low 8 bits", PORT_LOAD, 0x12E1, 0x7F, "", -1, 0, "controller", 1},
      {"a sound port write", PORT_STORE, 0xFF, 0x9F, "", -1, 0, "psg", 0x1F},
      {"an unmapped port read answers 0", PORT_LOAD, 0x1312, 0,
       "cpu #0 (PC=00000000): unmapped port byte read from 00000012\n", -1, 0, "", 0},
      {"an unmapped port write stores nothing", PORT_STORE, 0x55, 0x10F,
       "cpu #0 (PC=00000000): unmapped port byte write to 00000055 = 0F\n", 0x55, tag(0x55), "", 0},
  };
  uint8_t* ram = region(0, 0x10000);
  for (uint32_t a = 0; a < 0x10000; ++a) ram[a] = tag(a);
  coleco();
  ASSERT_EQ(init(), 1) << out;
  // The handlers go in after the start, over a range the maps leave unmapped, so these cases also
  // cover tables changed by a run-time install.
  install_mem_read_handler(0, 0x4000, 0x40FF, map_fn(io_r));
  install_mem_write_handler(0, 0x4000, 0x40FF, map_fn(io_w));
  memory_switch_cpu(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    last_call = {};
    // No accessor here answers -1 for a byte, so a load that did not happen cannot pass for one.
    int loaded = -1;
    std::string log = error_log_of([&] {
      switch (c.op) {
        case LOAD: loaded = mem_load_u8_a16(c.address); break;
        case STORE: mem_store_u8_a16(c.address, c.data); break;
        case PORT_LOAD: loaded = port_load_u8_a16(c.address); break;
        case PORT_STORE: port_store_u8_a16(c.address, c.data); break;
      }
    });
    if (c.op == LOAD || c.op == PORT_LOAD) {
      EXPECT_EQ(loaded, c.data);
    }
    // Compared for silent cases too: an empty text means that the access must not log anything.
    EXPECT_EQ(log, c.log);
    // The region is read through the host pointer, so the check does not depend on the tables
    // under test.
    if (c.byte_at >= 0) {
      EXPECT_EQ(ram[c.byte_at], c.byte);
    }
    EXPECT_EQ(last_call.name, c.call);
    if (c.call[0]) {
      EXPECT_EQ(last_call.offset, c.offset);
      if (c.op == STORE || c.op == PORT_STORE) {
        // Handlers get the data cut to eight bits: a store of 0x1234 arrives as 0x34.
        EXPECT_EQ(last_call.data, c.data & 0xFF);
      }
    }
  }
}

// Every handler call of a sweep, in order.
std::vector<std::string> calls;
// The answer depends on the offset, so a wrong offset shows in the loaded values as well as in the
// list: offset 0 gives 0xA5, offset 1 gives 0xA4.
int traced_r(uint32_t o) {
  calls.push_back("r " + std::to_string(o));
  return static_cast<int>(o ^ 0xA5) & 0xFF;
}
// The data is recorded uncut, so stray bits above the low eight would show as a difference.
void traced_w(uint32_t o, int d) { calls.push_back("w " + std::to_string(o) + " " + std::to_string(d)); }

// What a sweep of accesses returned, logged, called and left in memory.
struct Sweep {
  std::vector<int> loads;
  std::string log;
  std::vector<std::string> calls;
  std::vector<uint8_t> memory;
};

// A fast path's sweep against the full path's.
void expect_same(const Sweep& fast, const Sweep& full) {
  EXPECT_TRUE(fast.loads == full.loads);
  EXPECT_EQ(fast.log, full.log);
  EXPECT_TRUE(fast.calls == full.calls);
  EXPECT_TRUE(fast.memory == full.memory);
}

TEST_F(Access, TheInlineAccessorsDoWhatTheFullPathDoes) {
  uint8_t* ram = region(0, 0x10000);
  coleco();
  ASSERT_EQ(init(), 1) << out;
  install_mem_read_handler(0, 0x4000, 0x40FF, map_fn(traced_r));
  install_mem_write_handler(0, 0x4000, 0x40FF, map_fn(traced_w));
  // a handler inside a RAM page puts that page's codes in the second level
  install_mem_read_handler(0, 0x6003, 0x6005, map_fn(traced_r));
  // The range holds a single address, 0x7FFE, the smallest that can split a block of the write
  // table.
  install_mem_write_handler(0, 0x7FFE, 0x7FFE, map_fn(traced_w));
  memory_switch_cpu(0);
  // Codes above 191 in the first level lead on to a second-level table; 0x600 is 0x6000 >> 4 and
  // 0x7FF is 0x7FFE >> 4. The two asserts keep the sweep from missing the second level unnoticed.
  ASSERT_GT(active_mem.mem_read_lookup[0x600], 191);
  ASSERT_GT(active_mem.mem_write_lookup[0x7FF], 191);

  // A load and then a store at every address, bits above 16 included: RAM,
  // ROM, both table levels, handlers and the unmapped space. The log is kept
  // for every 61st address (each unmapped access writes a line).
  auto sweep = [&](int (*load)(uint32_t), void (*store)(uint32_t, int)) {
    // Stores change the region, so each sweep starts from the same bytes; otherwise the second
    // would load what the first had left.
    for (uint32_t a = 0; a < 0x10000; ++a) ram[a] = tag(a);
    calls.clear();
    Sweep s;
    auto access = [&](uint32_t a) {
      // The load comes before the store at the same address, so it returns the older byte. In the
      // second half of the sweep that is what the first half stored.
      s.loads.push_back(load(a));
      // The value is at least 0x100, so each store also shows whether the bits above the low eight
      // are dropped.
      store(a, static_cast<int>(a >> 3) + 0x100);
    };
    // Twice 64 KB: the addresses from 0x10000 on must wrap onto the first half, so each location
    // is visited twice.
    for (uint32_t a = 0; a < 0x20000; ++a)
      if (a % 61)
        access(a);
      else
        s.log += error_log_of([&] { access(a); });
    s.calls = calls;
    s.memory.assign(ram, ram + 0x10000);
    return s;
  };
  Sweep inline_paths = sweep([](uint32_t a) { return mem_load_u8_a16(a); },
                             [](uint32_t a, int d) { mem_store_u8_a16(a, d); });
  // The same sweep through the full path gives the reference; neither result is compared with
  // fixed numbers.
  Sweep full_paths = sweep(mem_load_u8_a16_full, mem_store_u8_a16_full);
  expect_same(inline_paths, full_paths);
  // Per pass there are 0x100 reads and 0x100 writes at 0x4000, three reads from 0x6003 and one
  // write at 0x7FFE: 516 calls, so 1032 for both passes.
  EXPECT_EQ(full_paths.calls.size(), 2u * (0x200 + 3 + 1)) << "the sweep reached every handler twice";
  EXPECT_NE(full_paths.log, "") << "and the unmapped space";
}

// The cores' port accessors take a port of a 256-port space from its route;
// random ports (high bits included) and data (bits above 8 included) must
// reach the same handlers with the same offsets and data as the full path,
// over port RAM, NOP, handlers whose ranges start past 0, unmapped ports and
// a range installed after the start.
TEST_F(Access, ThePortRoutesDoWhatTheFullPortPathDoes) {
  uint8_t* ram = region(0, 0x10000);
  coleco();
  // Ranges of 16 and 8 ports and a single port at 0xE0 are mixed, with gaps between them that stay
  // unmapped.
  const ReadMapRow read_ports[] = {MEMPORT_READ_START(IO8),     {0x40, 0x4F, HANDLER_RAM},
                                   {0x50, 0x57, HANDLER_NOP},   {0x60, 0x7F, map_fn(traced_r)},
                                   {0xE0, 0xE0, map_fn(traced_r)}, MEMPORT_END()};
  // The write range starts at 0x68 where the read range starts at 0x60, so port 0x70 gives offset
  // 0x10 on a read and 8 on a write. A route that mixed up the directions would show.
  const ReadMapRow write_ports[] = {MEMPORT_WRITE_START<ReadMapRow>(IO8), {0x40, 0x4F, HANDLER_RAM},
                                    {0x50, 0x57, HANDLER_NOP},            {0x68, 0x7F, map_fn(traced_w)},
                                    {0xBE, 0xBF, map_fn(traced_w)},       MEMPORT_END()};
  setup.cpus[0].port_read_map = read_ports;
  setup.cpus[0].port_write_map = write_ports;
  ASSERT_EQ(init(), 1) << out;
  // The routes must follow these two installs, which come after the start; 0x98 is then handled in
  // both directions, with offset 0 on a read and 8 on a write.
  install_port_write_handler(0, 0x90, 0x9F, map_fn(traced_w));
  install_port_read_handler(0, 0x98, 0x98, map_fn(traced_r));
  memory_switch_cpu(0);
  // Without routes the short accessors would have no fast path here, and the comparison would
  // prove nothing about it.
  ASSERT_NE(active_mem.port_routes, nullptr);

  auto sweep = [&](int (*load)(uint32_t), void (*store)(uint32_t, int)) {
    for (uint32_t a = 0; a < 0x10000; ++a) ram[a] = tag(a);
    calls.clear();
    Sweep s;
    // The fixed seed makes the sweeps draw the same ports, data and directions, which is what
    // makes their results comparable.
    uint32_t seed = 12345;
    // A linear congruential generator modulo 2^32. Its lowest bits repeat after a few steps, so
    // they are shifted out before use.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    s.log = error_log_of([&] {
      for (int i = 0; i < 6000; ++i) {
        // 17 bits, so both a high byte and a bit beyond 16 are present for the accessors to drop.
        uint32_t port = next() & 0x1FFFF;
        // Data is drawn for loads as well, so each step uses three numbers whatever its direction.
        int data = static_cast<int>(next() & 0x3FF);
        if (next() & 1)
          s.loads.push_back(load(port));
        else
          store(port, data);
      }
    });
    s.calls = calls;
    s.memory.assign(ram, ram + 0x10000);
    return s;
  };
  Sweep routed = sweep([](uint32_t p) { return port_load_u8_a16(p); },
                       [](uint32_t p, int d) { port_store_u8_a16(p, d); });
  // the port as its high and low bytes, as an instruction forms it from two registers
  Sweep split = sweep([](uint32_t p) { return port_load_u8_a16(p >> 8, p & 0xFF); },
                      [](uint32_t p, int d) { port_store_u8_a16(p >> 8, p & 0xFF, d); });
  Sweep full = sweep(port_load_u8_a16_full, port_store_u8_a16_full);
  // The split form passes everything above the low byte as its first argument, up to 0x1FF here,
  // and still has to match the full path on the joined port.
  for (const Sweep* s : {&routed, &split}) {
    SCOPED_TRACE(s == &routed ? "the whole port" : "high and low bytes");
    expect_same(*s, full);
  }
  // Reads meet a handler at 34 of the 256 ports and writes at 42, and each direction gets about
  // half of the 6000 steps, so some 890 calls are to be expected; 600 leaves room.
  EXPECT_GT(full.calls.size(), 600u) << "the handlers were reached";
  EXPECT_NE(full.log, "") << "and the unmapped ports";
  int ram_changed = 0;
  // Port RAM lies in the CPU's region at the port's own number, so ports 0x40 to 0x4F appear as
  // bytes 0x40 to 0x4F. Each comparison adds 1 for a changed byte.
  for (uint32_t a = 0x40; a < 0x50; ++a) ram_changed += full.memory[a] != tag(a);
  EXPECT_GT(ram_changed, 0) << "and the port RAM";
}

// Every clock reading of the profiler: a mark reads it once.
uint32_t ticks_read;
// Counting instead of reading a clock makes the number of marks exact and gives a rising time
// without waiting.
uint32_t counting_ticks() { return ++ticks_read; }

// While the profiler is on, the inline accessors' fast levels hold no RAM
// and their routes are withdrawn, so every access takes the full path with
// its two marks; the CPU switch that starts a slice follows the switch.
TEST_F(Access, TheInlineAccessorsTakeTheFullPathWhileTheProfilerIsOn) {
  globals.keep(profiler);
  uint8_t* ram = region(0, 0x10000);
  coleco();
  // One handler covers all 256 ports, so a routed access cannot end up unmapped.
  const ReadMapRow ports[] = {MEMPORT_READ_START(IO8), {0x00, 0xFF, map_fn(traced_r)}, MEMPORT_END()};
  const ReadMapRow write_ports[] = {MEMPORT_WRITE_START<ReadMapRow>(IO8), {0x00, 0xFF, map_fn(traced_w)},
                                    MEMPORT_END()};
  setup.cpus[0].port_read_map = ports;
  setup.cpus[0].port_write_map = write_ports;
  ASSERT_EQ(init(), 1) << out;
  struct Case {
    const char* name;
    // A plain function pointer: the lambdas capture nothing. Store cases return 0 so that one
    // comparison serves both kinds.
    int (*access)();  // -> the value it loads, or 0
    int value;
    uint8_t stored;   // at 0x6011 afterwards
    size_t handler_calls;
  };
  // Both load forms name port 0x34, since the high byte 0x12 is dropped, so the handler sees
  // offset 0x34 and answers 0x34 ^ 0xA5 = 0x91. The RAM store of 0x1C3 leaves 0xC3.
  const Case cases[] = {
      {"a RAM load", [] { return mem_load_u8_a16(0x6010); }, 0x5A, 0, 0},
      {"a RAM store", [] { mem_store_u8_a16(0x6011, 0x1C3); return 0; }, 0, 0xC3, 0},
      {"a routed port load", [] { return port_load_u8_a16(0x1234); }, 0x34 ^ 0xA5, 0, 1},
      {"a routed port store", [] { port_store_u8_a16(0xBE, 0x77); return 0; }, 0, 0, 1},
      {"a routed port load by bytes", [] { return port_load_u8_a16(0x12, 0x34); }, 0x34 ^ 0xA5, 0, 1},
      {"a routed port store by bytes", [] { port_store_u8_a16(0x00, 0xBE, 0x77); return 0; }, 0, 0, 1},
  };
  // The tick source is set before the first switch-on, so no real clock reading enters the counts.
  profiler.profiler_tick_source = counting_ticks;
  // Off, on, off: the last pass shows that the fast paths come back once the profiler is off
  // again.
  for (int on : {0, 1, 0}) {
    if (on)
      profiler_switch_on();
    else
      profiler_switch_off();
    memory_switch_cpu(0);
    if (on)  // a run-time install while it is on keeps the fast paths withdrawn
      install_mem_write_handler(0, 0x4000, 0x40FF, map_fn(traced_w));
    // Checked after the install too, which could otherwise rebuild the routes while the profiler
    // is still on.
    EXPECT_EQ(active_mem.port_routes == nullptr, on == 1);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (on ? ", profiler on" : ", profiler off"));
      // Both bytes are set anew for each case, because the RAM store would otherwise leave 0xC3
      // for the cases after it.
      ram[0x6010] = 0x5A;
      ram[0x6011] = 0;
      calls.clear();
      ticks_read = 0;
      EXPECT_EQ(c.access(), c.value);
      // Two readings are the marks at the start and end of one full access. None with the profiler
      // off means that the fast path was taken.
      EXPECT_EQ(ticks_read, on ? 2u : 0u) << "the full path's marks";
      EXPECT_EQ(ram[0x6011], c.stored);
      EXPECT_EQ(calls.size(), c.handler_calls);
    }
  }
}

uint32_t hook_calls;
uint32_t hook_answer;
// An answer of 0 stands for no redirection, so the hook then hands back the address it was given.
uint32_t opbase_hook(uint32_t address) {
  ++hook_calls;
  return hook_answer == 0 ? address : hook_answer;
}

TEST_F(Access, TheFetchBaseFollowsTheBlockOfTheProgramCounter) {
  uint8_t* ram = region(0, 0x10000);
  coleco();
  // The bank and the handler range are laid over a ROM row that fills the rest, so the program
  // counter can move between ROM, a bank and mapped I/O.
  const ReadMapRow read_map[] = {MEMPORT_READ_START(MEM8), {0x4000, 0x40FF, map_fn(io_r)},
                                 {0xA000, 0xBFFF, HANDLER_BANK2}, {0x0000, 0xFFFF, HANDLER_ROM}, MEMPORT_END()};
  setup.cpus[0].mem_read_map = read_map;
  ASSERT_EQ(init(), 1) << out;
  memory_switch_cpu(0);
  EXPECT_EQ(active_mem.opbase_code, HANDLER_ROM) << "no read table holds it: the next check re-points the bases";
  EXPECT_EQ(active_mem.opcode_base, ram);

  mem_fetch_base_a16(0x0100);
  // ROM reads through the RAM code, so a fetch from ROM leaves HANDLER_RAM here and no longer the
  // ROM code of the start.
  EXPECT_EQ(active_mem.opbase_code, HANDLER_RAM);
  EXPECT_EQ(active_mem.opcode_base, ram);
  EXPECT_EQ(active_mem.argument_base, ram);

  // A bank: base + address lands in the bank.
  uint8_t other[0x2000] = {};
  other[0x10] = 0xB1;
  // The array has 0x2000 bytes, exactly the range 0xA000 to 0xBFFF that the bank serves.
  active_mem.bank_base[HANDLER_BANK2] = other;
  mem_fetch_base_a16(0xA010);
  EXPECT_EQ(active_mem.opbase_code, HANDLER_BANK2);
  // The base is indexed with the full address, so it has to be the bank's memory less 0xA000:
  // index 0xA010 then lands on other[0x10].
  EXPECT_EQ(active_mem.argument_base[0xA010], 0xB1);
  EXPECT_EQ(active_mem.opcode_base, active_mem.argument_base);

  // Mapped I/O: a warning, the code taken, the bases left.
  uint8_t* before = active_mem.argument_base;
  std::string log = error_log_of([] { mem_fetch_base_a16(0x4010); });
  EXPECT_EQ(log, "cpu #0 (PC=00000000): warning - op-code execute on mapped I/O\n");
  // 32 is the first code after the fixed ones, here the handler at 0x4000.
  EXPECT_EQ(active_mem.opbase_code, 32);
  EXPECT_EQ(active_mem.argument_base, before);

  // A separate opcode copy keeps its distance to the operands.
  std::vector<uint8_t> decrypted(0x10000);
  // The copy is as large as the region, so an address finds its opcode and its operand at the same
  // index. The switch that follows brings the new base into the active context.
  memory_opcode_base_set(0, decrypted.data());
  memory_switch_cpu(0);
  mem_fetch_base_a16(0x0200);
  EXPECT_EQ(active_mem.opcode_base, decrypted.data());
  EXPECT_EQ(active_mem.argument_base, ram);

  // The hook of the active CPU applies at once; 0xFFFFFFFF leaves everything.
  hook_calls = 0;
  hook_answer = 0xFFFFFFFF;
  // The setter returns the hook that was there before, here none; the last line of the test gets
  // this one back as it removes it.
  EXPECT_EQ(fetch_base_hook_set(0, opbase_hook), nullptr);
  // 77 is a marker that no range of this map resolves to, so any change of the code would show.
  active_mem.opbase_code = 77;
  // 0x4000 is mapped I/O and would change the code to 32 with a warning; the hook's answer stops
  // the change before that.
  mem_fetch_base_a16(0x4000);
  EXPECT_EQ(hook_calls, 1u);
  EXPECT_EQ(active_mem.opbase_code, 77);
  EXPECT_EQ(active_mem.argument_base, ram);
  hook_answer = 0xA010;  // redirects the fetch into the bank
  // The address lies in ROM but the result is the bank, so the block is looked up from the hook's
  // answer and not from the program counter.
  mem_fetch_base_a16(0x0000);
  EXPECT_EQ(active_mem.opbase_code, HANDLER_BANK2);
  EXPECT_EQ(fetch_base_hook_set(0, nullptr), opbase_hook);
}

// A fake wide-bus CPU on row 0, and a handler that records what it got.
struct WideCall {
  uint32_t offset = 0, mask = 0, data = 0;
  int calls = 0;
};
WideCall wide;
uint32_t wide_r(uint32_t offset, uint32_t mask) {
  // The old count is read before the new record replaces it, so it carries on while the other
  // fields are overwritten.
  wide = {offset, mask, 0, wide.calls + 1};
  // Four different bytes, so a loaded value tells which lanes it came from: 0xC3 is bits 8 to 15,
  // 0xA1B2 the upper half.
  return 0xA1B2C3D4;
}
// Data comes before the mask in the arguments, but after it in the record.
void wide_w(uint32_t offset, uint32_t data, uint32_t mask) { wide = {offset, mask, data, wide.calls + 1}; }

// One bus layout: what the CPU row needs for the set-up, and the accessors of that layout behind a
// common form that takes the size.
struct Variant {
  const char* name;
  int (*read_byte)(uint32_t);
  int bus;
  int addr_bits;
  uint32_t (*load)(uint32_t, int size);          // size 1, 2 or 4
  void (*store)(uint32_t, uint32_t, int size);
};

// A 16-bit bus has no 32-bit accessors, so those two stay null. A case of size 4 must therefore
// belong to a 32-bit variant, or a null function would be called.
template <uint32_t (*L16)(uint32_t), void (*S16)(uint32_t, uint32_t), int (*L8)(uint32_t), void (*S8)(uint32_t, int),
          uint32_t (*L32)(uint32_t) = nullptr, void (*S32)(uint32_t, uint32_t) = nullptr>
struct Ops {
  static uint32_t load(uint32_t a, int size) {
    // Byte accessors work on int and the wider ones on uint32_t; the casts here and in store bring
    // both to one type.
    if (size == 1)
      return static_cast<uint32_t>(L8(a));
    if (size == 2)
      return L16(a);
    return L32(a);
  }
  static void store(uint32_t a, uint32_t d, int size) {
    if (size == 1) {
      S8(a, static_cast<int>(d));
    } else if (size == 2) {
      S16(a, d);
    } else {
      S32(a, d);
    }
  }
};
using Be16 = Ops<mem_load_u16_a24_be16, mem_store_u16_a24_be16, mem_load_u8_a24_be16, mem_store_u8_a24_be16>;
using Le16 = Ops<mem_load_u16_a16_le16, mem_store_u16_a16_le16, mem_load_u8_a16_le16, mem_store_u8_a16_le16>;
using Be32 = Ops<mem_load_u16_a32_be32, mem_store_u16_a32_be32, mem_load_u8_a32_be32, mem_store_u8_a32_be32,
                 mem_load_u32_a32_be32, mem_store_u32_a32_be32>;
using Le32 = Ops<mem_load_u16_a26_le32, mem_store_u16_a26_le32, mem_load_u8_a26_le32, mem_store_u8_a26_le32,
                 mem_load_u32_a26_le32, mem_store_u32_a26_le32>;

const Variant be16 = {"a24_be16", mem_load_u8_a24_be16, 16, 24, Be16::load, Be16::store};
const Variant le16 = {"a16_le16", mem_load_u8_a16_le16, 16, 16, Le16::load, Le16::store};
const Variant be32 = {"a32_be32", mem_load_u8_a32_be32, 32, 32, Be32::load, Be32::store};
const Variant le32 = {"a26_le32", mem_load_u8_a26_le32, 32, 26, Le32::load, Le32::store};

TEST_F(Access, WiderBusesPickTheirLanesMasksAndByteOrder) {
  struct Case {
    const char* name;
    const Variant* v;
    bool store;
    int size;
    // Bus words are kept in host order, so the big-endian variants move narrow accesses within a
    // word: a BE16 byte goes to address ^ 1, a BE32 byte to address ^ 3 and a BE32 word to address
    // ^ 2. Byte 0x100 of BE32 is host byte 0x103.
    uint32_t address;
    uint32_t value;     // stored, or the expected load
    int calls;          // handler calls (0: direct)
    // The offset counts bus words from the range start and set mask bits are the lanes left out. A
    // BE16 byte store of 0x5A at 0x1006 gives offset 6 / 2 = 3, mask 0x00FF and data 0x5A00,
    // already moved to its lane.
    uint32_t offset, mask, data;  // what the handler got
    uint32_t host_at;   // direct stores: host bytes from here...
    // Storing 0xEE at BE16 address 0x101 changes host byte 0x100; the bytes EE 01 02 03 then read
    // as 0x030201EE. The untouched neighbours are checked along with the stored byte.
    uint32_t host;      // ...read as a little-endian double word
  };
  // Host memory holds 00 01 02 03 ... from 0x100 (bus words in host order).
  const Case cases[] = {
      {"BE16 byte at RAM 0x100 is host byte 0x101", &be16, false, 1, 0x100, 0x01, 0, 0, 0, 0, 0, 0},
      {"BE16 word is the host word", &be16, false, 2, 0x102, 0x0302, 0, 0, 0, 0, 0, 0},
      {"BE16 byte store goes to the other host byte", &be16, true, 1, 0x101, 0xEE, 0, 0, 0, 0, 0x100, 0x030201EE},
      {"BE16 byte read at 0x1006: word 3, high byte", &be16, false, 1, 0x1006, 0xC3, 1, 3, 0x00FF, 0, 0, 0},
      {"BE16 odd byte: the low byte", &be16, false, 1, 0x1007, 0xD4, 1, 3, 0xFF00, 0, 0, 0},
      {"BE16 byte store in the high lane", &be16, true, 1, 0x1006, 0x5A, 1, 3, 0x00FF, 0x5A00, 0, 0},
      {"BE16 word read: the whole bus", &be16, false, 2, 0x1008, 0xC3D4, 1, 4, 0, 0, 0, 0},
      {"LE16 odd byte is host byte", &le16, false, 1, 0x101, 0x01, 0, 0, 0, 0, 0, 0},
      {"LE16 byte read at 0x1006: the low byte", &le16, false, 1, 0x1006, 0xD4, 1, 3, 0xFF00, 0, 0, 0},
      {"LE16 word store", &le16, true, 2, 0x1002, 0xBEEF, 1, 1, 0, 0xBEEF, 0, 0},
      {"BE32 byte 0x100 is host byte 0x103", &be32, false, 1, 0x100, 0x03, 0, 0, 0, 0, 0, 0},
      {"BE32 word 0x100 is the host word at 0x102", &be32, false, 2, 0x100, 0x0302, 0, 0, 0, 0, 0, 0},
      {"BE32 dword is the host dword", &be32, false, 4, 0x104, 0x07060504, 0, 0, 0, 0, 0, 0},
      {"BE32 word store at 0x102 goes to host 0x100", &be32, true, 2, 0x102, 0xCAFE, 0, 0, 0, 0, 0x100, 0x0302CAFE},
      {"BE32 even word: the high half", &be32, false, 2, 0x1000, 0xA1B2, 1, 0, 0x0000FFFF, 0, 0, 0},
      {"BE32 byte 1: bits 16-23", &be32, false, 1, 0x1001, 0xB2, 1, 0, 0xFF00FFFF, 0, 0, 0},
      {"BE32 word store at 2: the low half", &be32, true, 2, 0x1002, 0x1234, 1, 0, 0xFFFF0000, 0x1234, 0, 0},
      {"LE32 byte store at offset 2", &le32, true, 1, 0x1002, 0x5A, 1, 0, 0xFF00FFFF, 0x5A0000, 0, 0},
      {"LE32 word read at 2: the high half", &le32, false, 2, 0x1006, 0xA1B2, 1, 1, 0x0000FFFF, 0, 0, 0},
      {"LE32 dword store", &le32, true, 4, 0x1008, 0x89ABCDEF, 1, 2, 0, 0x89ABCDEF, 0, 0},
      {"LE32 dword load", &le32, false, 4, 0x100C, 0xA1B2C3D4, 1, 3, 0, 0, 0, 0},
  };
  for (const Variant* v : {&be16, &le16, &be32, &le32}) {
    SCOPED_TRACE(v->name);
    setup = MachineSetup{};
    cpu_intf[0].read_byte = v->read_byte;
    cpu_intf[0].data_bus_width = v->bus;
    cpu_intf[0].addr_bits = v->addr_bits;
    // The width in the markers must agree with the bus of the CPU row, or the set-up refuses the
    // map.
    uint32_t kind = MEMPORT_TYPE_MEM | (v->bus == 16 ? MEMPORT_WIDTH_16 : MEMPORT_WIDTH_32);
    // The handler row stands above the RAM row that contains it and so wins for 0x1000 to 0x10FF;
    // accesses at 0x100 stay direct.
    const ReadMapRow read_map[] = {MEMPORT_READ_START(kind), {0x1000, 0x10FF, map_fn(wide_r)},
                                   {0x0000, 0x7FFF, HANDLER_RAM}, MEMPORT_END()};
    const WriteMapRow write_map[] = {MEMPORT_WRITE_START(kind), wrow(0x1000, 0x10FF, map_fn(wide_w)),
                                     wrow(0x0000, 0x7FFF, HANDLER_RAM), MEMPORT_END<WriteMapRow>()};
    cpu(0, CPU_DUMMY).mem_read_map = read_map;
    setup.cpus[0].mem_write_map = write_map;
    // Each variant gets a new region, so the old one is freed first. Clearing the slot keeps a
    // freed pointer from being used or freed again.
    for (RegionSlot& slot : Machine->regions) {
      std::free(slot.base);
      slot = RegionSlot{};
    }
    uint8_t* ram = region(0, 0x8000);
    ASSERT_EQ(init(), 1) << out;
    memory_switch_cpu(0);
    for (const Case& c : cases) {
      if (c.v != v)
        continue;
      SCOPED_TRACE(c.name);
      // Stores of earlier cases change these bytes, so the pattern is written again before each
      // case.
      for (int i = 0; i < 0x100; ++i) ram[0x100 + i] = static_cast<uint8_t>(i);
      // The handlers add to the count they find, so it has to be back at 0 for the case to see its
      // own calls.
      wide = {};
      if (c.store) {
        c.v->store(c.address, c.value, c.size);
      } else {
        EXPECT_EQ(c.v->load(c.address, c.size), c.value);
      }
      EXPECT_EQ(wide.calls, c.calls);
      if (c.calls) {
        EXPECT_EQ(wide.offset, c.offset);
        EXPECT_EQ(wide.mask, c.mask);
        EXPECT_EQ(wide.data, c.data);
      }
      if (c.store && !c.calls) {
        uint32_t host;
        // memcpy takes the four bytes as they lie in memory, without any demand on the alignment
        // of the address.
        std::memcpy(&host, ram + c.host_at, 4);
        EXPECT_EQ(host, c.host);
      }
    }
    // The tables go before the next pass frees the region they were built on.
    memory_release();
  }
}

TEST_F(Access, WideUnmappedAccessesLogTheirLanes) {
  cpu_intf[0].read_byte = mem_load_u8_a16_le16;
  cpu_intf[0].data_bus_width = 16;
  cpu_intf[0].addr_bits = 16;
  uint8_t* ram = region(0, 0x100);
  // With no rows between the markers the whole space is unmapped, so both accesses below have to
  // take the logging path.
  const ReadMapRow read_map[] = {MEMPORT_READ_START(MEMPORT_TYPE_MEM | MEMPORT_WIDTH_16), MEMPORT_END()};
  cpu(0, CPU_DUMMY).mem_read_map = read_map;
  ASSERT_EQ(init(), 1) << out;
  memory_switch_cpu(0);
  ram[0x11] = 0x99;
  int byte = 0;
  std::string log = error_log_of([&] { byte = mem_load_u8_a16_le16(0x11); });
  EXPECT_EQ(byte, 0x99) << "unmapped memory of a 16-bit-address CPU reads as RAM";
  // In the log the set bits are the lanes used, the reverse of the mask a handler gets. The odd
  // address 0x11 is the upper byte of the word at 0x10, hence FF00, and a whole word shows as
  // FFFF.
  EXPECT_EQ(log, "cpu #0 (PC=00000000): unmapped memory word read from 00000010 & FF00\n");
  log = error_log_of([] { mem_store_u16_a16_le16(0x20, 0x1234); });
  EXPECT_EQ(log, "cpu #0 (PC=00000000): unmapped memory word write to 00000020 = 1234 & FFFF\n");
  // The low byte of 0x1234 lies at the lower address, as the little-endian layout asks, though the
  // write was unmapped.
  EXPECT_EQ(ram[0x20], 0x34);
  EXPECT_EQ(ram[0x21], 0x12);
  // Past the region the bus is open.
  log = error_log_of([&] { byte = static_cast<int>(mem_load_u16_a16_le16(0x4000)); });
  // The variable still held 0x99 from the first read, so the 0 must come from this load.
  EXPECT_EQ(byte, 0);
}

}  // namespace
