// The keys of the register, disassembly and memory windows, one table per
// window: each row a starting state, the keys typed and what they leave; and
// the disassembly and memory windows' drawing rules on the lines they show.
#include <cstring>
#include <functional>
#include <string>

#include "src/machine/standin.h"
#include "tests/ui/debugger_machine.h"

namespace debuggertest {
namespace {

// The fixture for tests that set the debugger's state by hand, send keys to a window's handler and
// then read back the state or the painted cells. Screen positions are absolute cells: the register
// and memory windows start at column 27, and a window's first text line lies one row below its
// title row.
class WindowKeys : public DebuggerMachine {
 protected:
  void SetUp() override {
    DebuggerMachine::SetUp();
    // Recording starts before the windows are drawn, so calls made by that first draw can be in
    // the list too. A test that looks for a name must pick one that the drawing alone does not
    // produce.
    standin_record(true);
    reveal_and_draw();
  }
  // Each key through one call of the window's key handler.
  void press(std::initializer_list<uint8_t> keys, const std::function<void()>& handler) {
    // A key is typed and handled before the next one is typed, so in a row with several keys the
    // later ones act on the cursor and digit the earlier ones left.
    for (uint8_t k : keys) {
      type({k});
      handler();
    }
  }
  // This searches the whole record: it tells that a function was reached at some point, not when,
  // how often or with what arguments.
  static bool called(const std::string& name) {
    for (const std::string& c : standin_calls())
      if (c == name) return true;
    return false;
  }
};

// The Z80's entries: PC SP AF BC DE HL (0-5), IX IY AF' BC' DE' HL' (6-11),
// R I IM IFF1 IFF2 (12-16), NMI IRQ (17-18); eight columns an entry.
TEST_F(WindowKeys, RegisterKeysMoveAndEdit) {
  // The cursor is an index into the 19 entries and digit 0 is a value's leftmost digit. For Up and
  // Down the entries form lines of 6, 6, 5 and 2. Up from PC (column 0 of the first line) lands on
  // NMI, entry 17, where digit 2 becomes 0 because the value has one digit. HL stands in column 5,
  // which the lines of 5 and 2 do not reach, so Up goes on to HL', entry 11.
  struct Case {
    const char* name;
    int cursor, digit;
    std::initializer_list<uint8_t> keys;
    int want_cursor, want_digit;
  };
  const Case cases[] = {
      {"left inside a value", 1, 2, {key::left}, 1, 1},
      {"left from a first digit: the previous entry's last", 1, 0, {key::left}, 0, 3},
      {"left from the first entry: the last entry's last digit", 0, 0, {key::left}, 18, 0},
      {"right from a last digit: the next entry", 0, 3, {key::right}, 1, 0},
      {"right from the last entry: the first", 18, 0, {key::right}, 0, 0},
      {"down: the same column on the next line", 0, 2, {key::down}, 6, 2},
      {"up wraps to the last line, the digit cut to the value", 0, 2, {key::up}, 17, 0},
      {"up from the second line", 11, 3, {key::up}, 5, 3},
      {"up from HL wraps to HL', the only other in its column", 5, 1, {key::up}, 11, 1},
      {"down from NMI wraps to PC", 17, 0, {key::down}, 0, 0},
      {"a digit moves on like right", 2, 3, {key::d7}, 3, 0},
  };
  // Cursor and digit are both set again for each row, so the rows do not depend on their order.
  // The digit row also changes AF, but what a digit writes is checked in
  // RegisterDigitsReplaceTheSelectedDigit.
  for (const Case& c : cases) {
    cpu().register_cursor = c.cursor;
    cpu().register_digit = c.digit;
    press(c.keys, register_window_edit);
    EXPECT_EQ(cpu().register_cursor, c.want_cursor) << c.name;
    EXPECT_EQ(cpu().register_digit, c.want_digit) << c.name;
  }
  EXPECT_EQ(cpu().register_count, 19);
  EXPECT_STREQ(cpu().register_names[8], "AF'");
  EXPECT_STREQ(cpu().register_names[15], "IFF1");
}

// A core whose layout leaves a column with one register: PC SP AF / BC.
const char short_layout[] = {1, 2, 3, '\xff', 4, 0};
// Only the layout is answered here. Names and values still come from the Z80's own row, so the
// four entries behave as real registers.
const char* short_describe(const void* context, int index) {
  return index == CPU_INFO_REG_LAYOUT ? short_layout : z80_cpu_row.describe(context, index);
}

TEST_F(WindowKeys, UpAndDownKeepTheSelectionWhenTheColumnHasNoOther) {
  cpu_intf[CPU_Z80].describe = short_describe;
  cpu().register_count = 0;  // the list made again from the new layout
  register_window_draw();
  ASSERT_EQ(cpu().register_count, 4);
  // The layout makes a line of three and a line of one. Only column 0 has two entries, PC (0) and
  // BC (3), so Up and Down swap those two in either direction, while SP and AF are alone in their
  // columns and the search comes back to where it began.
  struct Case {
    const char* name;
    int cursor;
    uint8_t key;
    int want;
  };
  const Case cases[] = {
      {"up from SP", 1, key::up, 1}, {"down from AF", 2, key::down, 2},
      {"up from BC", 3, key::up, 0}, {"down from PC", 0, key::down, 3},
  };
  for (const Case& c : cases) {
    cpu().register_cursor = c.cursor;
    press({c.key}, register_window_edit);
    EXPECT_EQ(cpu().register_cursor, c.want) << c.name;
  }
}

TEST_F(WindowKeys, RegisterDigitsReplaceTheSelectedDigit) {
  // The entry is the register's place in the window and register_id is the core's number for it;
  // both must name the same register, or the digit goes to one register and the check reads
  // another. Digit 1 of a four-digit value is bits 8-11, so A typed into 0x5555 gives 0x5A55. The
  // four-key row relies on the cursor moving one digit to the right after each key.
  struct Case {
    const char* name;
    int entry, register_id;
    unsigned before;
    int digit;
    std::initializer_list<uint8_t> keys;
    unsigned after;
  };
  const Case cases[] = {
      {"1 2 3 4 from the first digit", 3, Z80_BC, 0xFFFF, 0, {key::d1, key::d2, key::d3, key::d4}, 0x1234},
      {"the second digit alone", 5, Z80_HL, 0x5555, 1, {key::a}, 0x5A55},
      {"the last digit", 1, Z80_SP, 0x7400, 3, {key::b}, 0x740B},
      {"a one-digit value", 14, Z80_IM, 0, 0, {key::d2}, 2},
  };
  for (const Case& c : cases) {
    row().register_poke(c.register_id, c.before);
    cpu().register_cursor = c.entry;
    cpu().register_digit = c.digit;
    press(c.keys, register_window_edit);
    EXPECT_EQ(row().register_peek(c.register_id), c.after) << c.name;
  }
  type({key::enter});
  // The focus is put on the registers first, so that finding it on the command line afterwards can
  // only be the work of Enter.
  cpu().focus = FOCUS_REGISTERS;
  register_window_edit();
  EXPECT_EQ(cpu().focus, FOCUS_COMMANDS) << "Enter gives the command line the focus";
  EXPECT_TRUE(called("command_line_prompt"));
}

TEST_F(WindowKeys, RegistersShowWatchedAndChangedColours) {
  cpu().rp_register = Z80_DE;
  // With the previous values equal to the current ones nothing counts as changed, so HL, altered
  // on the next line, is the one register that differs. The exclusive-or gives a different value
  // whatever HL held.
  std::memcpy(cpu().regs_previous, cpu().regs_current, sizeof cpu().regs_previous);
  row().register_poke(Z80_HL, row().register_peek(Z80_HL) ^ 0x0100);
  register_window_draw();
  auto text = [&](int id) { return std::string(row().describe(nullptr, id)); };
  // An entry starts at 27 plus eight times its index: DE is entry 4 and starts at 27 + 32, HL is
  // entry 5 at 27 + 40, BC is entry 3 at 27 + 24.
  expect_row(27 + 32, 1, cells({{text(Z80_DE), BRK_REGS}}), "the watched register");
  expect_row(27 + 40, 1, cells({{text(Z80_HL), CHANGES}}), "the changed register");
  expect_row(27 + 24, 1, cells({{text(Z80_BC), REGS}}), "an unchanged register");
}

// A window too narrow for the long title moves the cycles and flags into
// header lines, and the registers down under them.
TEST_F(WindowKeys, ANarrowRegisterWindowTakesHeaderLines) {
  win_change_width(1, 26);
  register_window_draw();
  EXPECT_EQ(cpu().register_header_lines, 2);
  EXPECT_EQ(glyph_at(27, 1), 'F') << "the flags line first";
  EXPECT_EQ(glyph_at(27, 2), 'C') << "then the cycles";
  EXPECT_EQ(glyph_at(27, 3), 'P') << "then PC's line";
  // the third register line lies out of view: editing R scrolls to it
  cpu().register_cursor = 12;
  type({key::d1});
  register_window_edit();
  EXPECT_EQ(cpu().register_top_line, 1);
  EXPECT_EQ(glyph_at(27, 3), 'I') << "IX's line under the header";
  EXPECT_EQ(glyph_at(27, 4), 'R') << "then R's";
}

// The title takes the first form that fits the width ("\t" where a tab fits
// too); what it leaves out goes into header lines above the registers.
TEST_F(WindowKeys, TheRegisterTitleTakesTheFirstFormThatFits) {
  // The widths go down from row to row. The header gets one line for each of the two items, flags
  // and cycles, that the title leaves out: at 47 the cycles are missing, at 31 the flags, at 26
  // both, with the flags first. Below that the flags line itself loses its label step by step,
  // from "Flags: " to "F:" to nothing.
  struct Case {
    uint32_t width;
    const char* title;
    int header_lines;
    const char* first_row;
  };
  const Case cases[] = {
      {53, "CPU #0 Z80      Flags:%F\tCycles:%C", 0, "PC:"},
      {49, "CPU #0 Z80      Flags:%F  Cycles:%C", 0, "PC:"},
      {47, "CPU #0 Z80     \tFlags:%F", 1, "Cycles:%C"},
      {34, "CPU #0 Z80      Flags:%F", 1, "Cycles:%C"},
      {31, "CPU #0 Z80     \tCyc:%C", 1, "Flags: %F"},
      {30, "CPU #0 Z80      Cyc:%C", 1, "Flags: %F"},
      {26, "CPU #0 Z80     ", 2, "Flags: %F"},
      {12, "CPU #0 Z80     ", 2, "F:%F"},
      {9, "CPU #0 Z80     ", 2, "%F"},
  };
  char cycles[16];
  // The number is read once, before any of the draws, so the expected titles hold only while the
  // cycle count stays the same through the loop.
  std::snprintf(cycles, sizeof cycles, "%6u", static_cast<unsigned>(cpu_cycles_to_vblank_irq()));
  // Puts the live flags and cycles in place of the marks. Each search starts again from the
  // beginning of the string, so the text put in must not contain the mark itself, or the loop
  // would not end.
  auto fill = [&](std::string s) {
    for (size_t at; (at = s.find("%F")) != std::string::npos;) s.replace(at, 2, row().describe(nullptr, CPU_INFO_FLAGS));
    for (size_t at; (at = s.find("%C")) != std::string::npos;) s.replace(at, 2, cycles);
    return s;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    win_change_width(1, c.width);
    register_window_draw();
    // The comparison is with the stored title, in which a tab is still a single character and not
    // yet the blanks it is painted as.
    EXPECT_EQ(text_window_state.windows[1].title, fill(c.title));
    EXPECT_EQ(cpu().register_header_lines, c.header_lines);
    expect_row(27, 1, cells({{fill(c.first_row), REGS}}), "the first row");
  }
}

// Scrolled down to the short last line (NMI, IRQ), the row that showed the
// long IX line before keeps nothing of it.
TEST_F(WindowKeys, AScrolledRegisterWindowBlanksTheRestOfItsLastLine) {
  win_change_width(1, 26);
  register_window_draw();
  ASSERT_EQ(glyph_at(27 + 16, 4), 'A') << "AF' on the bottom row first";
  cpu().register_cursor = 17;  // NMI
  type({key::enter});
  register_window_edit();
  ASSERT_EQ(cpu().register_top_line, 2);
  expect_row(27, 4, cells({{pad("NMI:0   IRQ:0", 26), REGS}}), "the last register line");
}

TEST_F(WindowKeys, DisassemblyKeysSetTheListingsLook) {
  // The settings are not reset between rows, so the order matters: the lower case chosen by L is
  // still expected in both rows for R, and the second R undoes the first.
  struct Case {
    const char* name;
    uint8_t key;
    int dasm_case, relative;
  };
  const Case cases[] = {
      {"U: upper case", key::u, 2, 0}, {"L: lower case", key::l, 1, 0},
      {"R: relative jumps", key::r, 1, 1}, {"R again: addresses", key::r, 1, 0},
      {"D: as the core writes", key::d, 0, 0},
  };
  for (const Case& c : cases) {
    press({c.key}, dasm_window_keys);
    EXPECT_EQ(debugger_state.dasm_case, c.dasm_case) << c.name;
    EXPECT_EQ(debugger_state.relative_jumps, c.relative) << c.name;
  }
  press({key::m}, dasm_window_keys);
  EXPECT_STREQ(cpu().command_line, "1") << "M hands the OPCODES command the toggled setting";
  EXPECT_TRUE(called("OPCODES"));
  cpu().focus = FOCUS_DASM;
  press({key::enter}, dasm_window_keys);
  EXPECT_EQ(cpu().focus, FOCUS_COMMANDS);
}

TEST_F(WindowKeys, DisassemblyLinesFollowTheirRules) {
  // The jump at 0x7003 shows how the two notations differ. Its displacement byte 0xFB is -5 and
  // counts from the next instruction, 0x7005, which gives the target 0x7000. The relative notation
  // counts from the jump's own address instead, 0x7000 - 0x7003, and so prints $-3.
  const uint8_t code[] = {0x00, 0x3E, 0x12, 0x18, 0xFB, 0xC3, 0x00, 0x70};  // nop; ld a,$12; jr; jp $7000
  std::memcpy(ram + 0x7000, code, sizeof code);
  // from 0x7010 "ld bc,$3E00", from 0x7011 "nop" and "ld a,$12"
  const uint8_t misaligned[] = {0x01, 0x00, 0x3E, 0x12};
  std::memcpy(ram + 0x7010, misaligned, sizeof misaligned);
  // With opcodes shown, the address takes 6 columns and four byte fields of 3 take 12, so the
  // instruction starts at column 18. Eight of the 26 columns remain, which is why "ld   a,$12" is
  // cut after the dollar sign.
  struct Case {
    const char* name;
    std::function<void()> set;
    uint32_t top;
    std::vector<std::vector<Span>> rows;
    uint32_t want_top;
  };
  // Both attributes have the foreground 14. On the program counter's line the background is 1
  // instead of 0, so a breakpoint there can be told from one on another line.
  const uint8_t BREAK_PC = 0x1E, BREAK = 14;
  const Case cases[] = {
      {"the program counter's and the cursor's lines", [] { cpu().dasm_pc = 0x7001; cpu().dasm_cursor = 0x7003; },
       0x7000,
       {{{pad("7000: nop", 26), DASM}}, {{pad("7001: ld   a,$12", 26), PC_LINE}},
        {{pad("7003: jr   $7000", 26), CURSOR_LINE}}, {{pad("7005: jp   $7000", 26), DASM}}},
       0x7000},
      {"a breakpoint on the program counter's line", [] { cpu().dasm_pc = 0x7001; cpu().bp_address = 0x7001; },
       0x7000, {{{pad("7000: nop", 26), DASM}}, {{pad("7001: ld   a,$12", 26), BREAK_PC}}}, 0x7000},
      {"a breakpoint alone", [] { cpu().bp_address = 0x7003; }, 0x7003, {{{pad("7003: jr   $7000", 26), BREAK}}},
       0x7003},
      {"a top inside an instruction steps down to the program counter",
       [] { cpu().dasm_pc = 0x7012; }, 0x7010,
       {{{pad("7011: nop", 26), DASM}}, {{pad("7012: ld   a,$12", 26), PC_LINE}}}, 0x7011},
      {"opcodes: the bytes and blank fields for four", [] { debugger_state.show_opcodes = 1; }, 0x7000,
       {{{pad("7000: 00          nop", 26), DASM}}, {{pad("7001: 3E 12       ld   a,$", 26), DASM}}}, 0x7000},
      {"upper case", [] { debugger_state.dasm_case = 2; }, 0x7001, {{{pad("7001: LD   A,$12", 26), DASM}}}, 0x7001},
      {"relative jumps", [] { debugger_state.relative_jumps = 1; }, 0x7003, {{{pad("7003: jr   $-3", 26), DASM}}},
       0x7003},
  };
  for (const Case& c : cases) {
    DebuggerCpuState& s = cpu();
    // Everything a row may set is first put back, since the rows share one state. 0x1000 lies
    // outside the lines listed, so neither the program counter nor the cursor colours a line
    // unless the row moves it there.
    s.dasm_pc = s.dasm_cursor = 0x1000;
    s.bp_address = DEBUGGER_NONE;
    debugger_state.show_opcodes = debugger_state.dasm_case = debugger_state.relative_jumps = 0;
    c.set();
    s.dasm_top = c.top;
    dasm_window_draw(c.top);
    EXPECT_EQ(s.dasm_top, c.want_top) << c.name;
    // Only the rows written out in the table are compared; the window lists more lines below them.
    for (size_t r = 0; r < c.rows.size(); ++r) {
      std::vector<Cell> want;
      for (const Span& span : c.rows[r]) {
        std::vector<Cell> part = cells({span});
        want.insert(want.end(), part.begin(), part.end());
      }
      expect_row(0, 1 + uint32_t(r), want, std::string(c.name) + ", row " + std::to_string(r));
    }
  }
}

TEST_F(WindowKeys, TheListingWrapsAtTheEndOfTheAddressSpace) {
  std::memset(ram + 0xFFF0, 0, 0x10);  // nops
  std::memset(ram, 0, 0x20);
  cpu().dasm_pc = cpu().dasm_cursor = 0x1000;
  EXPECT_EQ(dasm_window_draw(0xFFF0), 0xFFF0u + 33 - 0x10000u) << "33 lines of one byte: wrapped past 0xFFFF";
  expect_row(0, 1 + 0x10, cells({{pad("0000: ", 6), DASM}}), "the line after FFFF");
}

// Memory window 1 (53 columns, 14 rows: 224 bytes) from 0x7000.
TEST_F(WindowKeys, MemoryKeysMoveTheCursorAndThePage) {
  // A line is 16 bytes, and the address under the cursor is base plus offset. Moving right from
  // the last digit goes from 0x70DF to 0x70E0: the base becomes 0x7010 and the offset 208, the
  // start of the bottom line. Up and Down at an edge move the base by 16 and keep the offset. End
  // gives 0xFF20 + 223 = 0xFFFF, so the page stops exactly at the last address.
  struct Case {
    const char* name;
    int32_t offset, nibble;
    std::initializer_list<uint8_t> keys;
    uint32_t want_base;
    int32_t want_offset, want_nibble;
  };
  const Case cases[] = {
      {"right to the low digit", 0, 0, {key::right}, 0x7000, 0, 1},
      {"right to the next byte", 0, 1, {key::right}, 0x7000, 1, 0},
      {"right off the page: a line on", 223, 1, {key::right}, 0x7010, 208, 0},
      {"left to the high digit", 5, 1, {key::left}, 0x7000, 5, 0},
      {"left off the page: a line back", 0, 0, {key::left}, 0x6FF0, 15, 1},
      {"down a line", 3, 0, {key::down}, 0x7000, 19, 0},
      {"down off the page moves the page", 220, 0, {key::down}, 0x7010, 220, 0},
      {"up off the page moves the page", 5, 1, {key::up}, 0x6FF0, 5, 1},
      {"page up", 7, 0, {key::pgup}, 0x7000 - 224, 7, 0},
      {"page down", 7, 0, {key::pgdn}, 0x7000 + 224, 7, 0},
      {"home", 7, 0, {key::home}, 0x0000, 0, 0},
      {"end: the last byte of the address space", 7, 0, {key::end}, 0xFF20, 223, 0},
  };
  for (const Case& c : cases) {
    MemoryWindowState& m = cpu().mem[0];
    m.base = 0x7000;
    m.cursor_offset = c.offset;
    m.nibble = c.nibble;
    // The fields were set from outside, so the window is refreshed before the key is typed; the
    // key then acts on a page laid out for the new base.
    memory_window_refresh(0, false);
    press(c.keys, [] { memory_window_edit(0); });
    EXPECT_EQ(m.base, c.want_base) << c.name;
    EXPECT_EQ(m.cursor_offset, c.want_offset) << c.name;
    EXPECT_EQ(m.nibble, c.want_nibble) << c.name;
  }
  MemoryWindowState& m = cpu().mem[0];
  m.base = 0x7000;
  m.cursor_offset = 7;
  memory_window_refresh(0, false);
  type({key::home});
  memory_window_edit(0);
  // Home has already set the base and the offset to 0 here, but the address and the title still
  // belong to the position of the refresh before the key.
  EXPECT_EQ(cpu().mem[0].cursor_address, 0x7000u + 7) << "the byte the cursor stood on before the key";
  EXPECT_EQ(text_window_state.windows[3].title, std::string("RAM5+0007")) << "named in the title";
}

TEST_F(WindowKeys, MemoryKeysChangeTheView) {
  MemoryWindowState& m = cpu().mem[0];
  press({key::h}, [] { memory_window_edit(0); });
  EXPECT_EQ(m.ascii_mode, 1);
  // The mode goes 0, 1, 2 and back to 0, so two more presses after the first complete the round.
  // The unit size under M goes round in the same way.
  press({key::h, key::h}, [] { memory_window_edit(0); });
  EXPECT_EQ(m.ascii_mode, 0) << "three modes round";
  press({key::m}, [] { memory_window_edit(0); });
  EXPECT_EQ(m.mode, 1) << "words";
  press({key::m, key::m}, [] { memory_window_edit(0); });
  EXPECT_EQ(m.mode, 0);
  press({key::p}, [] { memory_window_edit(0); });
  EXPECT_EQ(m.space_offset, 0u) << "the Z80's program space is its data space";
  press({key::i}, [] { memory_window_edit(0); });
  EXPECT_EQ(m.internal, 0) << "no on-chip memory";
  cpu().focus = FOCUS_MEM1;
  press({key::enter}, [] { memory_window_edit(0); });
  EXPECT_EQ(cpu().focus, FOCUS_COMMANDS);
}

TEST_F(WindowKeys, MemoryDigitsWriteTheByteUnderTheCursor) {
  MemoryWindowState& m = cpu().mem[0];
  // In word mode the cursor's offset counts digits as displayed, while memory holds the low byte
  // first. 0x34 at 0x7000 and 0x12 at 0x7001 show as 1234, so offset 0 edits 0x7001 and offset 1
  // edits 0x7000. A nonzero space_offset selects program space, where a digit leaves the byte as
  // it was.
  struct Case {
    const char* name;
    uint8_t mode;
    uint32_t space_offset;
    int32_t offset, nibble;
    uint8_t key;
    uint32_t address;
    uint8_t before, after;
  };
  const Case cases[] = {
      {"the high digit", 0, 0, 1, 0, key::a, 0x7001, 0x12, 0xA2},
      {"the low digit", 0, 0, 1, 1, key::d7, 0x7001, 0x12, 0x17},
      {"a word's first digit is its high byte's", 1, 0, 0, 0, key::d4, 0x7001, 0x12, 0x42},
      {"a word's last digit is its low byte's", 1, 0, 1, 1, key::b, 0x7000, 0x34, 0x3B},
      {"program space: nothing written", 0, 0x10000, 1, 0, key::a, 0x7001, 0x12, 0x12},
  };
  for (const Case& c : cases) {
    // Both bytes are stored anew because the row before may have changed them.
    mem_store_u8_a16(0x7000, 0x34);
    mem_store_u8_a16(0x7001, 0x12);
    m.base = 0x7000;
    m.mode = c.mode;
    m.space_offset = c.space_offset;
    m.cursor_offset = c.offset;
    m.nibble = c.nibble;
    memory_window_refresh(0, false);
    press({c.key}, [] { memory_window_edit(0); });
    EXPECT_EQ(mem_load_u8_a16(c.address), c.after) << c.name;
    // The position is counted in digits, so that a step from a low digit to the next byte is also
    // one: offset 1, digit 1 is 3, and offset 2, digit 0 is 4. It moves on even where nothing was
    // written.
    EXPECT_EQ(m.cursor_offset * 2 + m.nibble, c.offset * 2 + c.nibble + 1) << c.name << ": the cursor moves on";
  }
}

TEST_F(WindowKeys, MemoryLinesShowTheirUnitsAndCharacters) {
  const uint8_t bytes[] = {0x34, 0x12, 0x41, 0x0A, 0x7E, 0x00, 0xFF, 0x20};
  std::memcpy(ram + 0x7000, bytes, sizeof bytes);
  // The lines cover the first 8 of 16 bytes, and the dash marks the middle. Units are printed most
  // significant byte first: 34 12 41 0A reads 0A411234 as a double word. In the last two rows a
  // character takes three columns like a byte; the translated set shows 0x12 and 0xFF as dots, the
  // full set shows them as they are, and 0x0A and 0x00 are dots in both.
  struct Case {
    const char* name;
    uint8_t mode, ascii_mode;
    std::string line;
  };
  const Case cases[] = {
      {"bytes", 0, 0, "7000:34 12 41 0A 7E 00 FF 20"},
      // narrower lines are centred, with blanks around the colon and the dash
      {"words, most significant byte first", 1, 0, "   7000: 1234 0A41 007E 20FF - "},
      {"double words", 2, 0, "     7000: 0A411234 20FF007E - "},
      {"translated characters", 0, 1, "7000:4  .  A  .  ~  .  .    -"},
      {"the full set but for the control codes", 0, 2, "7000:4  \x12  A  .  ~  .  \xFF    -"},
  };
  for (const Case& c : cases) {
    MemoryWindowState& m = cpu().mem[0];
    m.base = 0x7000;
    m.mode = c.mode;
    m.ascii_mode = c.ascii_mode;
    memory_window_refresh(0, true);
    // The first refresh fills the current bytes for this base and mode, the copy makes them the
    // previous ones, and the second refresh then paints them without change colours. Without the
    // copy, bytes that differ from the row before could be painted as changed.
    std::memcpy(m.previous, m.current, sizeof m.previous);  // nothing changed
    memory_window_refresh(0, true);
    std::vector<Cell> want = cells({{c.line, MEM}});
    expect_row(27, 6, want, c.name);
  }
  EXPECT_EQ(text_window_state.windows[3].title, std::string("RAM5+0000"));
}

// SQUEEZE packs units without gaps when the gapped line does not hold a
// multiple of eight, every second unit brighter or darker to tell them apart.
TEST_F(WindowKeys, SqueezeOnlyPacksLinesThatNeedIt) {
  const uint8_t bytes[] = {0x34, 0x12, 0x41, 0x0A, 0x7E, 0x00, 0xFF, 0x20};
  std::memcpy(ram + 0x7000, bytes, sizeof bytes);
  // Together with the eight bytes above this fixes all 24 bytes of the squeezed line, so that
  // every digit on it is known.
  std::memset(ram + 0x7008, 0, 16);
  debugger_state.squeeze = 1;
  MemoryWindowState& m = cpu().mem[0];
  m.base = 0x7000;
  for (uint8_t mode : {0, 2}) {
    m.mode = mode;
    memory_window_refresh(0, false);
    std::memcpy(m.previous, m.current, sizeof m.previous);
    memory_window_refresh(0, false);
  }
  // Exclusive-or with 8 flips the brightness bit of the foreground and leaves the background
  // alone.
  constexpr uint8_t OTHER = MEM ^ 8;
  expect_row(27, 6,
             cells({{"7000:0A411234", MEM}, {"20FF007E", OTHER}, {"00000000", MEM}, {"-", MEM}, {"00000000", OTHER},
                    {"00000000", MEM}, {"0000000", OTHER}}),
             "six double words packed");  // the dash pushes the last digit past the window's edge
  // With gaps a double word takes 9 columns, so five fit after the address, and 20 bytes are not a
  // multiple of eight. Packed, six take 48 columns, and with the 5 of "7000:" they fill the 53
  // exactly.
  EXPECT_EQ(m.line_bytes, 24u);
  m.mode = 0;
  memory_window_refresh(0, false);
  std::memcpy(m.previous, m.current, sizeof m.previous);  // the bytes by their new places
  memory_window_refresh(0, false);
  EXPECT_EQ(m.line_bytes, 16u) << "sixteen bytes are a multiple of eight: no squeeze";
  expect_row(27, 6, cells({{"7000:34 12 41 0A 7E 00 FF 20-", MEM}}), "bytes keep their gaps");
}

// A window taller than a page of 512 bytes: bytes fill 21 lines of 24,
// double words 16 of 32; the lines below the shorter page are blank.
TEST_F(WindowKeys, RowsBelowAShorterPageAreBlank) {
  // The other windows are hidden so that memory window 1, moved to the corner and made larger, is
  // not covered by them.
  for (int w : {0, 1, 2, 4}) win_conceal(w);
  win_relocate(3, 0, 0);
  win_change_width(3, 78);
  win_set_h(3, 30);
  std::memset(ram + 0x7000, 0x5A, 0x200);
  MemoryWindowState& m = cpu().mem[0];
  m.base = 0x7000;
  memory_window_refresh(0, false);
  // A line of 24 bytes takes 5 + 72 columns of the 78. Twenty-one such lines are 504 bytes, and
  // one more would pass 512. Double words fit 32 bytes on a line and reach 512 after 16 lines, so
  // rows 16 to 20 still hold bytes from the first refresh unless they are blanked.
  ASSERT_EQ(m.page_bytes, 21u * 24);
  ASSERT_EQ(glyph_at(0, 1 + 20), '7') << "the 21st line of bytes";
  m.mode = 2;
  memory_window_refresh(0, false);
  ASSERT_EQ(m.page_bytes, 16u * 32);
  for (uint32_t r = 16; r < 21; ++r) expect_row(0, 1 + r, cells({{pad("", 78), MEM}}), "line " + std::to_string(r));
}

TEST_F(WindowKeys, TheWatchedByteAndChangedBytesHaveTheirColours) {
  MemoryWindowState& m = cpu().mem[0];
  m.base = 0x7000;
  memory_window_refresh(0, false);
  std::memcpy(m.previous, m.current, sizeof m.previous);
  cpu().wp_address = 0x7002;
  // The byte is stored after the copy, so it alone differs from the previous contents. The watched
  // byte next to it keeps its value, which shows that its colour comes from the watchpoint and not
  // from a change.
  mem_store_u8_a16(0x7001, 0x99);
  memory_window_refresh(0, false);
  expect_row(27, 6, cells({{"7000:00 ", MEM}, {"99", CHANGED_BYTE}, {" ", MEM}, {"00", WATCHED_BYTE}, {" 00", MEM}}),
             "a changed byte and the watched one");
  EXPECT_EQ(m.changed, 1);
}

}  // namespace
}  // namespace debuggertest
