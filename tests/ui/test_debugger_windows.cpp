// The debugger's windows on the demo cartridge: the names of addresses in
// the ColecoVision's maps, the disassembly title's operands, and the
// register, disassembly and memory windows read back from the debugger
// bitmap cell by cell at a stop, edited through their keys.
#include <cstring>

#include "src/cpu/z80/z80_dasm.h"
#include "tests/ui/debugger_machine.h"

namespace debuggertest {
namespace {

using Names = DebuggerMachine;

TEST_F(Names, TheColecoVisionsMapsNameTheirRows) {
  struct Case {
    uint32_t address;
    const char *read, *write, *both;
  };
  const Case cases[] = {
      {0x0123, "coleco.rom+0123", "coleco.rom+0123", "coleco.rom+0123"},
      {0x6000, "RAM1+0000", "RAM1+0000", "RAM1+0000"},
      {0x6400, "RAM2+0000", "RAM2+0000", "RAM2+0000"},
      {0x73FF, "RAM5+03FF", "RAM5+03FF", "RAM5+03FF"},
      {0x7FFF, "RAM8+03FF", "RAM8+03FF", "RAM8+03FF"},
      {0x8000, "ROM+0000", "ROM+0000", "ROM+0000"},  // the cartridge: no file of the ROM list
      {0xFFFF, "ROM+7FFF", "ROM+7FFF", "ROM+7FFF"},
      {0x4000, "", "", "N/A:4000"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(memory_read_name(c.address), c.read) << hex4(c.address);
    EXPECT_STREQ(memory_write_name(c.address), c.write) << hex4(c.address);
    EXPECT_STREQ(memory_name(c.address), c.both) << hex4(c.address);
  }
}

int read_port_5(uint32_t) { return 0; }

TEST_F(Names, RowsAreCountedInMapOrderAndEachMapNamesItsOwn) {
  static const ReadMapRow reads[] = {
      MEMPORT_READ_START(MEMPORT_TYPE_MEM | MEMPORT_WIDTH_8),
      {0x1000, 0x10FF, HANDLER_RAM},  {0x2000, 0x20FF, HANDLER_RAM},  {0x3000, 0x30FF, HANDLER_RAM},
      {0x4000, 0x40FF, HANDLER_BANK3}, {0x5000, 0x50FF, HANDLER_BANK16}, {0x5100, 0x51FF, HANDLER_BANK17},
      {0x6000, 0x60FF, HANDLER_NOP},  {0x6100, 0x61FF, HANDLER_NOP},  {0x7000, 0x70FF, HANDLER_RAM},
      {0x0000, 0x0FFF, HANDLER_ROM},  {0x9000, 0x9FFF, HANDLER_ROM},
      {0xA000, 0xA0FF, reinterpret_cast<uintptr_t>(&input_port_byte<5>)},
      {0xA100, 0xA1FF, map_fn(read_port_5)},  // a handler of its own: no name
      MEMPORT_END(),
  };
  static const WriteMapRow writes[] = {
      MEMPORT_WRITE_START<WriteMapRow>(MEMPORT_TYPE_MEM | MEMPORT_WIDTH_8),
      {0x7000, 0x70FF, HANDLER_NOP, nullptr, nullptr},
      {0x9000, 0x9FFF, HANDLER_RAMROM, nullptr, nullptr},
      MEMPORT_END<WriteMapRow>(),
  };
  setup.cpus[0].mem_read_map = reads;
  setup.cpus[0].mem_write_map = writes;
  struct Case {
    uint32_t address;
    const char *read, *write;
  };
  const Case cases[] = {
      {0x3010, "RAM3+0010", ""},
      {0x4002, "BANK3+0002", ""},
      {0x5000, "BANK16+0000", ""},
      {0x5100, "", ""},  // bank 17: no name
      {0x6180, "NOP2+0080", ""},
      {0x7004, "RAM4+0004", "NOP1+0004"},
      {0x0800, "coleco.rom+0800", ""},
      {0x9010, "ROM+0010", "RAMROM+0010"},  // past the BIOS file: the row's own offset
      {0xA0FF, "input_port_5+00FF", ""},
      {0xA100, "", ""},  // a handler of its own
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(memory_read_name(c.address), c.read) << hex4(c.address);
    EXPECT_STREQ(memory_write_name(c.address), c.write) << hex4(c.address);
  }
  // the combined name: both when they differ, one when they are the same
  EXPECT_STREQ(memory_name(0x7004), "RAM4+0004\tNOP1+0004");
  EXPECT_STREQ(memory_name(0x3010), "RAM3+0010\t");
  EXPECT_STREQ(memory_name(0x5100), "N/A:5100");
}

TEST_F(Names, NamesLiveUntilTheirRingComesRound) {
  const char* first = memory_read_name(0x6000);
  for (int i = 0; i < 15; ++i) memory_read_name(0x7000);
  EXPECT_STREQ(first, "RAM1+0000") << "fifteen calls later";
  memory_read_name(0x7000);
  EXPECT_STREQ(first, "RAM5+0000") << "the sixteenth call takes its text";
}

// The cursor line's title: its name, then the operands the listing recorded.
TEST_F(Names, TheDisassemblyTitleShowsTheCursorLinesOperands) {
  struct Case {
    const char* name;
    uint16_t at;
    std::vector<uint8_t> bytes;
    const char* title;
  };
  const Case cases[] = {
      {"a memory read", 0x7000, {0x3A, 0x00, 0x60}, "RAM5+0000\t<6000"},
      {"an immediate into memory", 0x7000, {0x36, 0x42}, "RAM5+0000\t#42 >6010"},
      {"a jump target", 0x0123, {0xC3, 0x34, 0x12}, "coleco.rom+0123\t=1234"},
      {"a port write", 0x7000, {0xD3, 0xA0}, "RAM5+0000\tP>12A0"},
      {"a relative branch", 0x7000, {0x18, 0xFE}, "RAM5+0000\t$7000"},
      {"no operand", 0x8100, {0x00}, "ROM+0100"},
  };
  row().register_poke(Z80_HL, 0x6010);
  row().register_poke(Z80_AF, 0x1200);
  for (const Case& c : cases) {
    std::memcpy(ram + c.at, c.bytes.data(), c.bytes.size());
    cpu().dasm_cursor = c.at;
    dasm_window_draw(c.at);
    EXPECT_EQ(text_window_state.windows[2].title, std::string(c.title)) << c.name;
  }
}

// The demo stopped by three steps from its start, after the call that
// pushed its return address: the four windows, cell by cell.
class DemoStop : public DebuggerMachine {
 protected:
  void SetUp() override {
    DebuggerMachine::SetUp();
    cpu().mem[0].base = 0x6000;
    cpu().mem[1].base = 0x7330;  // its last line holds the stack's top
    row().register_poke(Z80_PC, 0x8025);
    run_state.debugger_active = 1;
  }
  // Runs the CPU with the debugger on; the hook stops at its first
  // instruction and at every step.
  void run_with(std::function<void()> at_stop) {
    on_frame = std::move(at_stop);
    row().run(200);
  }
};

TEST_F(DemoStop, EachWindowShowsTheMachineAtTheStop) {
  // three steps, the screen read at the fourth stop, then the run goes on
  const uint16_t after_call = static_cast<uint16_t>(ram[0x802C] | ram[0x802D] << 8);
  bool looked = false;
  int stops = 0;
  run_with([&] {
    if (!script.empty() && frames < script.rbegin()->first) return;
    if (++stops < 4) {
      type({key::f8});
      return;
    }
    if (looked) return;
    looked = true;
    type({key::f12});
    const unsigned pc = row().register_peek(Z80_PC);
    ASSERT_EQ(pc, after_call);

    // registers: the call changed PC and SP, and R counts every fetch
    auto text = [&](int id) { return std::string(row().describe(nullptr, id)); };
    auto field = [&](int id, uint8_t attr, bool last = false) {
      return Span{last ? text(id) : pad(text(id), 8), attr};
    };
    const std::string flags = row().describe(nullptr, CPU_INFO_FLAGS);
    char cycles[32];
    std::snprintf(cycles, sizeof cycles, "Cycles:%6u", static_cast<unsigned>(cpu_cycles_to_vblank_irq()));
    expect_row(27, 0, title_bar(53, "CPU #0 Z80      Flags:" + flags, cycles), "register title");
    const std::vector<std::vector<Span>> reg_lines = {
        {field(Z80_PC, CHANGES), field(Z80_SP, CHANGES), field(Z80_AF, REGS), field(Z80_BC, REGS),
         field(Z80_DE, REGS), field(Z80_HL, REGS, true)},
        {field(Z80_IX, REGS), field(Z80_IY, REGS), field(Z80_AF2, REGS), field(Z80_BC2, REGS),
         field(Z80_DE2, REGS), field(Z80_HL2, REGS, true)},
        {field(Z80_R, CHANGES), field(Z80_I, REGS), field(Z80_IM, REGS), field(Z80_IFF1, REGS),
         field(Z80_IFF2, REGS, true)},
        {field(Z80_NMI_STATE, REGS), field(Z80_IRQ_STATE, REGS)},
    };
    EXPECT_EQ(text(Z80_PC), "PC:" + hex4(after_call));
    EXPECT_EQ(text(Z80_SP), "SP:73FE");
    for (size_t r = 0; r < reg_lines.size(); ++r) {
      std::vector<Cell> want;
      for (const Span& run : reg_lines[r]) {
        std::vector<Cell> part = cells({run});
        want.insert(want.end(), part.begin(), part.end());
      }
      want.resize(53, Cell{' ', REGS});
      expect_row(27, 1 + uint32_t(r), want, "register line " + std::to_string(r));
    }

    // disassembly: the called routine lies past the lines listed from the
    // start, so its first line is the program counter's, with the cursor
    uint32_t start_end = 0x8025;
    for (int r = 0; r < 33; ++r) {
      char listing[CPU_LISTING_SIZE];
      start_end += z80_listing_line(listing, start_end);
    }
    ASSERT_TRUE(pc >= start_end) << "the routine lies among the first lines";
    ASSERT_EQ(ram[pc], 0x16) << "ld d,$80 begins the routine";
    ASSERT_EQ(ram[pc + 1], 0x80);
    expect_row(0, 0, title_bar(26, "ROM+" + hex4(pc - 0x8000), "#80"), "disassembly title");
    uint32_t a = pc;
    for (uint32_t r = 0; r < 33; ++r) {
      char listing[CPU_LISTING_SIZE];
      const unsigned length = z80_listing_line(listing, a);
      const uint8_t attr = a == pc ? CURSOR_LINE : DASM;
      expect_row(0, 1 + r, cells({{pad(hex4(a) + ": " + listing, 26), attr}}), "disassembly row " + std::to_string(r));
      a = (a + length) & 0xFFFF;
      if (HasFailure()) break;
    }

    // memory: window 1 on RAM1 unchanged, window 2's last line with the pushed return address
    expect_row(27, 5, title_bar(53, "RAM1+0000", ""), "memory window 1 title");
    expect_row(27, 20, title_bar(53, "RAM5+0330", ""), "memory window 2 title");
    struct Window {
      uint32_t top, rows, base;
    };
    for (const Window& w : {Window{6, 14, 0x6000}, Window{21, 13, 0x7330}}) {
      for (uint32_t r = 0; r < w.rows; ++r) {
        const uint32_t line = w.base + 16 * r;
        std::vector<Cell> want = cells({{hex4(line) + ":", MEM}});
        for (uint32_t b = 0; b < 16; ++b) {
          const uint32_t address = line + b;
          char digits[3];
          std::snprintf(digits, sizeof digits, "%02X", ram[address]);
          const bool pushed = address == 0x73FE || address == 0x73FF;
          std::vector<Cell> byte = cells({{digits, pushed ? CHANGED_BYTE : MEM}});
          want.insert(want.end(), byte.begin(), byte.end());
          if (b < 15) want.push_back({static_cast<uint8_t>(b == 7 ? '-' : ' '), MEM});
        }
        want.push_back({' ', MEM});
        expect_row(27, w.top + r, want, "memory line " + hex4(line));
      }
    }
    EXPECT_EQ(ram[0x73FE] | ram[0x73FF] << 8, 0x802E) << "the call's return address";
  });
  EXPECT_TRUE(looked) << "the fourth stop never came";
  EXPECT_EQ(debugger_state.stopped, 0) << "the run key let the demo go on";
}

// Typed into the register and memory windows at the first stop: the values
// reach the CPU and the memory map, and the next frame's screen shows them.
TEST_F(DemoStop, EditedRegistersAndBytesReachTheMachine) {
  enum Phase { registers, memory, shown, done } phase = registers;
  run_with([&] {
    if (!script.empty() && frames < script.rbegin()->first) return;
    switch (phase) {
      case registers:
        // twelve digits right: the first digit of BC; then 1 2 3 4
        cpu().focus = FOCUS_REGISTERS;  // from the command line's next key on
        type({key::a, key::right, key::right, key::right, key::right, key::right, key::right, key::right, key::right,
              key::right, key::right, key::right, key::right, key::d1, key::d2, key::d3, key::d4, key::enter});
        phase = memory;
        break;
      case memory:
        EXPECT_EQ(row().register_peek(Z80_BC), 0x1234u);
        EXPECT_EQ(cpu().register_cursor, 4) << "the cursor moved on to DE";
        EXPECT_EQ(cpu().focus, FOCUS_COMMANDS);
        cpu().focus = FOCUS_MEM2;
        type({key::a, key::right, key::right, key::a, key::b, key::enter});
        phase = shown;
        break;
      case shown:
        EXPECT_EQ(mem_load_u8_a16(0x7331), 0xAB) << "the second byte of memory window 2";
        EXPECT_EQ(cpu().mem[1].cursor_offset, 2);
        expect_row(27 + 24, 1, cells({{"BC:1234", CHANGES}}), "the edited register");
        // (the next byte holds the blinking caret)
        expect_row(27 + 5, 21, cells({{"00 ", MEM}, {"AB", CHANGED_BYTE}, {" ", MEM}}), "the edited byte");
        type({key::f12});
        phase = done;
        break;
      case done:
        break;
    }
  });
  EXPECT_EQ(phase, done);
}

}  // namespace
}  // namespace debuggertest
