// The row's register, context, text and state slots: the reset state, the
// register index set with its stack words, describe's texts, context copies,
// the state items' round trip and the log line of an undefined opcode.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "src/host/fileio.h"
#include "tests/cpu/z80/z80_machine.h"

namespace z80test {
namespace {

using Z80Registers = Z80Machine;

TEST_F(Z80Registers, ResetGivesTheStartState) {
  set(Z80_PC, 0x1234);
  set(Z80_IFF1, 1);
  set(Z80_IM, 2);
  // The pokes above make sure that the start values come from the reset and were not there
  // already.
  row().hard_reset(nullptr);
  Z80Context c = context();
  // Eight digits show the whole 32-bit slot, so its upper half must be 0 as well. F starts with
  // just Z set.
  EXPECT_EQ(hex(c.AF.d, 8), "0x00000040");
  EXPECT_EQ(c.IX.d, 0xFFFFu);
  EXPECT_EQ(c.IY.d, 0xFFFFu);
  EXPECT_EQ(c.PC.d, 0u);
  EXPECT_EQ(c.SP.d, 0u);
  EXPECT_EQ(c.IM, 0);
  EXPECT_EQ(c.IFF1, 0);
  EXPECT_EQ(c.IFF2, 0);
  EXPECT_EQ(c.request_irq, -1);
  EXPECT_EQ(c.service_irq, -1);
  EXPECT_EQ(c.insn_start_pc, 0);
  EXPECT_EQ(c.irq_max, 0);
  EXPECT_EQ(c.ack_vector_hook, nullptr) << "installed again by the CPU interface";
}

TEST_F(Z80Registers, EveryIndexPeeksAndPokesItsRegister) {
  struct Case {
    const char* name;
    int index;
    unsigned poke, peek;
  };
  // The values too wide for 16 bits show the mask: 0x12345 reads back as 0x2345. An index without
  // a register drops the poke and peeks as 0. The two line registers are absent because poking
  // them acts on the pins, which the next test covers.
  const Case cases[] = {
      {"PC masked", Z80_PC, 0x12345, 0x2345}, {"SP", Z80_SP, 0xFFFF1, 0xFFF1},
      {"AF", Z80_AF, 0x1234, 0x1234},         {"BC", Z80_BC, 0x2345, 0x2345},
      {"DE", Z80_DE, 0x3456, 0x3456},         {"HL", Z80_HL, 0x4567, 0x4567},
      {"IX", Z80_IX, 0x5678, 0x5678},         {"IY", Z80_IY, 0x6789, 0x6789},
      {"AF2", Z80_AF2, 0x789A, 0x789A},       {"BC2", Z80_BC2, 0x89AB, 0x89AB},
      {"DE2", Z80_DE2, 0x9ABC, 0x9ABC},       {"HL2", Z80_HL2, 0xABCD, 0xABCD},
      {"R", Z80_R, 0x85, 0x85},               {"I", Z80_I, 0x3F, 0x3F},
      {"IM", Z80_IM, 2, 2},                   {"IFF1", Z80_IFF1, 1, 1},
      {"IFF2", Z80_IFF2, 1, 1},               {"HALT", Z80_HALT, 1, 1},
      {"DC2", Z80_DC2, 3, 3},                 {"no register 0", 0, 5, 0},
      {"no register 25", 25, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set(c.index, c.poke);
    EXPECT_EQ(hex(reg(c.index)), hex(c.peek));
  }
  Z80Context z = context();
  EXPECT_EQ(z.PC.d, 0x2345u) << "the slot's upper half stays 0";
  EXPECT_EQ(z.int_state[2], 3);
  row().pc_poke(0x1FFFF);
  EXPECT_EQ(row().pc_peek(), 0xFFFFu);
  row().sp_poke(0x18000);
  EXPECT_EQ(row().sp_peek(), 0x8000u);
}

TEST_F(Z80Registers, PokingTheLineRegistersDrivesThePins) {
  set(Z80_SP, 0x8000);
  set(Z80_NMI_STATE, 1);
  EXPECT_EQ(reg(Z80_NMI_STATE), 1u);
  EXPECT_EQ(reg(Z80_PC), 0x66u) << "an NMI entry";
  set(Z80_IRQ_STATE, 1);
  // IFF1 is clear after the NMI entry, so the line's level is kept and no second entry follows.
  EXPECT_EQ(reg(Z80_IRQ_STATE), 1u);
}

// Index -2 is the word at SP and each index below it lies 2 bytes higher. A word has to start at
// 0xFFFE or lower; beyond that a peek gives 0 and a poke is dropped.
TEST_F(Z80Registers, StackWordsStopBelowTheTopOfMemory) {
  // Written straight into ram, past the memory system, so the access logs stay empty.
  ram[0xFFFE] = 0x34;
  ram[0xFFFF] = 0x12;
  set(Z80_SP, 0xFFFF);
  EXPECT_EQ(reg(-2), 0u);
  set(-2, 0xAAAA);
  // With SP at 0xFFFF the high byte would lie past the top, so neither byte is touched.
  EXPECT_TRUE(watched_reads.empty());
  EXPECT_TRUE(watched_writes.empty());

  set(Z80_SP, 0xFFFE);
  EXPECT_EQ(hex(reg(-2)), "0x1234");
  EXPECT_EQ(watched_reads, (std::vector<uint32_t>{0xFFFE, 0xFFFF})) << "low byte first";
  set(-2, 0xBEEF);
  EXPECT_EQ(watched_writes, (std::vector<uint32_t>{0xFFFE, 0xFFFF}));
  EXPECT_EQ(hex(ram[0xFFFE] | ram[0xFFFF] << 8), "0xBEEF");

  set(Z80_SP, 0xFFFA);
  // 0xFFFA + 2 x 2 = 0xFFFE, the last address that still holds a whole word; index -5 would start
  // at 0x10000.
  EXPECT_EQ(hex(reg(-4)), "0xBEEF") << "index -4: the third word";
  EXPECT_EQ(reg(-5), 0u) << "past 0xFFFE";
  // The distance from SP for this index does not fit in 32 signed bits once doubled, and it still
  // has to count as out of range.
  EXPECT_EQ(reg(INT32_MIN), 0u);
}

TEST_F(Z80Registers, DescribeFormatsRegistersAndAnswersTheFixedTexts) {
  set(Z80_PC, 0x1A2B);
  set(Z80_AF2, 0x00FF);
  set(Z80_R, 0x81);
  set(Z80_IM, 1);
  set(Z80_AF, 0x0045);
  struct Case {
    int index;
    const char* text;
  };
  // F = 0x45 has Z, P and C set, and a dot stands for each clear flag. Indices without a text
  // answer an empty string, not null, so a caller can print the answer as it is.
  const Case cases[] = {
      {Z80_PC, "PC:1A2B"}, {Z80_AF2, "AF'00FF"}, {Z80_R, "R:81"},     {Z80_IM, "IM:1"},
      {Z80_HALT, "HALT:0"}, {Z80_NMI_STATE, "NMI:0"}, {Z80_DC0, ""}, {CPU_INFO_FLAGS, ".Z...P.C"},
      {CPU_INFO_NAME, "Z80"}, {CPU_INFO_FAMILY, "Zilog Z80"}, {CPU_INFO_VERSION, "3.3"},
      {CPU_INFO_FILE, "src/cpu/z80/z80"}, {0, ""}, {200, ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(row().describe(nullptr, c.index), c.text) << "index " << c.index;

  // a given context is described, not the live one
  Z80Context other = context();
  other.HL.d = 0xCAFE;
  other.AF.d = 0xFF;
  EXPECT_STREQ(row().describe(&other, Z80_HL), "HL:CAFE");
  EXPECT_STREQ(row().describe(&other, CPU_INFO_FLAGS), "SZ5H3PNC");

  const char* layout = row().describe(nullptr, CPU_INFO_REG_LAYOUT);
  EXPECT_EQ(std::string(layout), std::string("\x01\x02\x03\x04\x05\x06\xff\x07\x08\x09\x0a\x0b\x0c\xff"
                                             "\x0d\x0e\x0f\x10\x11\xff\x13\x14\x15\x16\x17\x18"));
  const char* windows = row().describe(nullptr, CPU_INFO_WIN_LAYOUT);
  EXPECT_EQ(windows[16], 0);
  EXPECT_EQ(windows[17], 23);
  EXPECT_EQ(windows[18], 80);

  // a text stays valid for 31 further calls
  const char* first = row().describe(nullptr, Z80_PC);
  // With one shared buffer the first of these calls would already have overwritten the PC text.
  // The first text and the 31 after it need 32 separate places.
  for (int i = 0; i < 31; ++i) row().describe(nullptr, Z80_SP);
  EXPECT_STREQ(first, "PC:1A2B");
}

TEST_F(Z80Registers, ContextsCopyOutAndInWithTheirSize) {
  // A null target copies nothing and just answers the size a caller has to provide.
  EXPECT_EQ(row().copy_context_out(nullptr), static_cast<int>(sizeof(Z80Context)));
  set(Z80_HL, 0x1111);
  Z80Context saved = context();
  set(Z80_HL, 0x2222);
  row().copy_context_in(&saved);
  EXPECT_EQ(reg(Z80_HL), 0x1111u);
  // A null source is ignored, so HL keeps the value restored above.
  row().copy_context_in(nullptr);
  EXPECT_EQ(reg(Z80_HL), 0x1111u);
}

TEST_F(Z80Registers, StateItemsRoundTrip) {
  // Twelve different values, so that two items swapped between save and load would show.
  const uint16_t words[] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666,
                            0x7777, 0x8888, 0x9999, 0xAAAA, 0xBBBB, 0xCCCC};
  const int word_indices[] = {Z80_AF, Z80_BC, Z80_DE, Z80_HL, Z80_IX, Z80_IY,
                              Z80_PC, Z80_SP, Z80_AF2, Z80_BC2, Z80_DE2, Z80_HL2};
  for (int i = 0; i < 12; ++i) set(word_indices[i], words[i]);
  set(Z80_R, 0xC3);
  set(Z80_I, 0x12);
  set(Z80_IM, 2);
  set(Z80_IFF2, 1);
  set(Z80_DC3, 2);

  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time from sharing the file.
  const std::string path = (fs::path(testing::TempDir()) / ("plen_z80_" + std::to_string(::getpid()))).string();
  FakeFileHandle out{};
  out.file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out.file, nullptr);
  state_save_save_begin(&out);
  // Saving and loading have to use the same tag, so that the load finds the items written here; it
  // goes back to 0 after the load.
  state_registry_tag_set(1);
  state_save_copy_items();
  state_save_end();
  // Closing flushes the buffered bytes, which must be on disk before the file is opened for
  // reading.
  std::fclose(out.file);

  // Wipes the registers, so that the values checked at the end must come from the file.
  row().hard_reset(nullptr);
  FakeFileHandle in{};
  in.file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(in.file, nullptr);
  ASSERT_EQ(state_load_open(&in), 0);
  state_registry_tag_set(1);
  state_load_copy_items();
  state_load_end();
  state_registry_tag_set(0);
  std::fclose(in.file);
  fs::remove(path);

  for (int i = 0; i < 12; ++i) EXPECT_EQ(hex(reg(word_indices[i])), hex(words[i])) << "register " << word_indices[i];
  Z80Context c = context();
  EXPECT_EQ(c.R, 0xC3);
  // R2 holds bit 7 of the value written to R: 0xC3 & 0x80 = 0x80.
  EXPECT_EQ(c.R2, 0x80);
  EXPECT_EQ(c.I, 0x12);
  EXPECT_EQ(c.IM, 2);
  EXPECT_EQ(c.IFF2, 1);
  EXPECT_EQ(c.int_state[3], 2);
  EXPECT_EQ(c.request_irq, -1);
}

// Takes the layout checksum of what power_on registers, then registers the same list by hand and
// expects an equal checksum. Renaming an item, or changing its type or count, makes the two
// differ, and states saved earlier would no longer match.
TEST_F(Z80Registers, TheStateLayoutHasTheItemsNamesAndTypes) {
  // Drops what the fixture has registered, so that the checksum covers this one power_on.
  state_registry_clear();
  row().power_on();
  const uint32_t layout = state_layout_crc();
  state_registry_clear();
  // These arrays are there for their types and sizes; their contents play no part in the layout,
  // so one array can serve several items.
  uint8_t u8[4];
  int8_t i8[1];
  uint16_t u16[1];
  for (const char* name : {"AF", "BC", "DE", "HL", "IX", "IY", "PC", "SP", "AF2", "BC2", "DE2", "HL2"})
    state_item_u16("z80", 0, name, u16, 1);
  for (const char* name : {"R", "R2", "IFF1", "IFF2", "HALT", "IM", "I", "irq_max", "nmi_state", "irq_state"})
    state_item_u8("z80", 0, name, u8, 1);
  // One item of four elements, not four items.
  state_item_u8("z80", 0, "int_state", u8, 4);
  // Signed, because -1 stands for no device.
  state_item_i8("z80", 0, "request_irq", i8, 1);
  state_item_i8("z80", 0, "service_irq", i8, 1);
  EXPECT_EQ(state_layout_crc(), layout);
}

TEST_F(Z80Registers, UndefinedPrefixedOpcodesLogOneLineAndGoOn) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    const char* line;
    unsigned bc;
  };
  // The ED rows act as two-byte instructions that change nothing checked here. After DD the line
  // names the opcode and the byte behind it, and the opcode then runs as if unprefixed: 01 34 12
  // loads BC with 0x1234, all within one run.
  const Case cases[] = {
      {"ED 00", {0xED, 0x00}, "Z80 #0 ill. opcode $ed $00\n", 0},
      {"ED 77", {0xED, 0x77}, "Z80 #0 ill. opcode $ed $77\n", 0},
      {"DD 01 34 12 loads BC as the base opcode", {0xDD, 0x01, 0x34, 0x12}, "Z80 #0 ill. opcode $01 $34\n", 0x1234},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::copy(c.code.begin(), c.code.end(), ram + 0x1000);
    row().pc_poke(0x1000);
    set(Z80_BC, 0);
    // The whole captured text is compared, so a second line would fail the test.
    EXPECT_EQ(error_log_of([this] { run(0); }), c.line);
    EXPECT_EQ(hex(reg(Z80_PC)), hex(0x1000 + static_cast<unsigned>(c.code.size())));
    EXPECT_EQ(hex(reg(Z80_BC)), hex(c.bc));
  }
  // with the log off nothing is written
  row().pc_poke(0x1000);
  // RAM still holds the DD 01 row, so this run meets an opcode that would log a line if the switch
  // were on.
  entry_state.log_switch = 0;
  testing::internal::CaptureStderr();
  run(0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace z80test
