// High scores on fake CPUs of 64 KB each: hiscore.dat read from a folder of
// the test's own (the osd_ stub's), the ranges marked, the table found ready,
// the score file loaded and saved; and the byte access that switches the
// memory context.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "src/machine/cpu_table.h"
#include "src/machine/hiscore.h"
#include "src/osd.h"
#include "tests/support/fake_cpus.h"
#include "tests/support/globals_guard.h"
#include "tests/support/osd_stub.h"
#include "tests/support/process.h"

// Found by the tests' comparisons of ranges, so beside the record's own namespace.
static bool operator==(const HiscoreRange& a, const HiscoreRange& b) {
  return a.cpu_number == b.cpu_number && a.address == b.address && a.length == b.length && a.first == b.first &&
         a.last == b.last;
}

static std::ostream& operator<<(std::ostream& out, const HiscoreRange& r) {
  return out << "{" << r.cpu_number << ", 0x" << std::hex << r.address << std::dec << ", " << r.length << ", 0x"
             << std::hex << r.first << ", 0x" << r.last << std::dec << "}";
}

namespace {

namespace fs = std::filesystem;

auto& memory = testsupport::fake_cpu_memory;
int& context = testsupport::fake_cpu_context;
std::vector<int> switches;

void fake_switch(int cpu) {
  switches.push_back(cpu);
  context = cpu;
}

class Hiscore : public testing::Test {
 protected:
  void SetUp() override {
    globals.keep(cpu_table, cpu_memory_switch_hook, osd_stub);
    osd_stub_reset();
    ASSERT_LT(dir.path.string().size(), sizeof osd_stub.folder);
    std::strcpy(osd_stub.folder, dir.path.c_str());
    cpu_table.cpu_total = 2;
    cpu_table.cpu_slots[0].intf = cpu_table.cpu_slots[1].intf = &testsupport::fake_cpu_row;
    cpu_table.active_cpu = -1;
    cpu_memory_switch_hook = fake_switch;
    context = 0;
    switches.clear();
    std::fill(&memory[0][0], &memory[0][0] + sizeof memory, 0);
  }
  void TearDown() override { hiscore_finish(); }

  void database(const std::string& text) { testsupport::write_file(dir.path / "hiscore.dat", text); }
  // the stub names a system's file after the system alone
  fs::path score_file() const { return dir.path / "coleco"; }
  std::string scores() const { return fs::exists(score_file()) ? testsupport::read_file(score_file()) : "(none)"; }

  // The game sets up its table: the bytes of text from address on.
  static void game_writes(int cpu, uint32_t address, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i)
      memory[cpu][address + i] = static_cast<uint8_t>(text[i]);
  }
  static std::string memory_text(int cpu, uint32_t address, size_t length) {
    return std::string(reinterpret_cast<const char*>(&memory[cpu][address]), length);
  }

  testsupport::TempDir dir;
  testsupport::GlobalsGuard globals;
};

TEST_F(Hiscore, TheDatabaseGivesTheSystemsFirstBlockRangeByRange) {
  using R = HiscoreRange;
  struct Case {
    const char* name;
    std::string text;
    std::vector<HiscoreRange> ranges;
  };
  // 47 characters, then the rest of the line: a range line of its own
  const std::string over_long = "0:7800:2:1:2" + std::string(35, ' ') + ":7:8:9\n";
  const Case cases[] = {
      {"two ranges, ended by another system's name",
       "coleco:\n0:7000:10:00:00\n0:7100:4:12:34\nother:\n0:7200:1:0:0\n",
       {R{0, 0x7000, 0x10, 0, 0}, R{0, 0x7100, 4, 0x12, 0x34}}},
      {"either case of digits, and three fields", "coleco:\n1:7aBc:A:fF:Ee\n0:7000:3\n",
       {R{1, 0x7abc, 10, 0xff, 0xee}, R{0, 0x7000, 3, 0, 0}}},
      {"other lines before the first range are skipped, after it they end the block",
       "; scores\nother:\n0:1:1:1:1\ncoleco:\nnote\n\n0:7000:2:1:2\nnote\n0:7100:2:3:4\n",
       {R{0, 0x7000, 2, 1, 2}}},
      {"lines ended by CR LF", "coleco:\r\n0:7000:2:1:2\r\n0:7100:1:3:3\r\n\r\n0:7200:1:0:0\r\n",
       {R{0, 0x7000, 2, 1, 2}, R{0, 0x7100, 1, 3, 3}}},
      {"only the first block counts", "coleco:\n0:7000:1:5:5\nx\ncoleco:\n0:7100:1:6:6\n",
       {R{0, 0x7000, 1, 5, 5}}},
      {"a longer name is another system", "colecoa:\n0:7000:1:5:5\ncoleco\n0:7100:1:6:6\n", {}},
      {"no block", "other:\n0:7000:1:5:5\n", {}},
      {"a line of over 47 characters goes on as a line of its own", "coleco:\n" + over_long,
       {R{0, 0x7800, 2, 1, 2}, R{0, 7, 8, 9, 0}}},
      {"ranges of a CPU the machine lacks, of no bytes or past the address space are left out",
       "coleco:\n2:7000:1:0:0\n0:7000:0:0:0\n0:0:10001:0:0\n0:0:10000:1:2\n0:0:fffffffff:0:0\n",
       {R{0, 0, 0x10000, 1, 2}}},
      {"more bytes than a list may hold refuse the block",
       "coleco:\n" + [] {
         std::string lines;
         for (int i = 0; i <= hiscore_max_bytes / 0x10000; ++i)
           lines += "0:0:10000:0:0\n";
         return lines;
       }(),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    database(c.text);
    hiscore_read_definitions("coleco");
    EXPECT_EQ(hiscore_ranges(), c.ranges);
  }
  fs::remove(dir.path / "hiscore.dat");
  hiscore_read_definitions("coleco");
  EXPECT_TRUE(hiscore_ranges().empty()) << "no database";
}

// A reset marks the table's ends; the game's own set-up makes it ready, the
// poll then loads the saved scores over it, and the end writes them back.
TEST_F(Hiscore, ScoresLoadOnceTheGameSetUpItsTableAndAreSavedAtTheEnd) {
  database("coleco:\n0:7000:4:a5:5a\n1:100:1:77:77\n");
  testsupport::write_file(score_file(), std::string("\xa5\x12\x34\x5a\x77", 5));
  hiscore_read_definitions("coleco");
  hiscore_mark_memory();
  EXPECT_EQ(memory[0][0x7000], 0x5a);
  EXPECT_EQ(memory[0][0x7003], 0xa5);
  EXPECT_EQ(memory[1][0x100], 0x88) << "a range of one byte holds both ends";
  EXPECT_EQ(hiscore_memory_ready(), 0);

  game_writes(0, 0x7000, std::string("\xa5\0\0\x5a", 4));
  hiscore_poll();
  EXPECT_EQ(hiscore_scores_loaded(), 0) << "the second range is not ready yet";
  game_writes(1, 0x100, "\x77");
  EXPECT_EQ(hiscore_memory_ready(), 1);
  hiscore_poll();
  EXPECT_EQ(hiscore_scores_loaded(), 1);
  EXPECT_EQ(memory_text(0, 0x7000, 4), std::string("\xa5\x12\x34\x5a", 4));

  game_writes(0, 0x7001, "\x99");  // a new high score
  hiscore_finish();
  EXPECT_EQ(scores(), std::string("\xa5\x99\x34\x5a\x77", 5));
  EXPECT_TRUE(hiscore_ranges().empty());
  hiscore_finish();
  EXPECT_EQ(scores(), std::string("\xa5\x99\x34\x5a\x77", 5)) << "a second finish leaves the file alone";
}

TEST_F(Hiscore, WhatIsNeverReadyOrRefusedIsNeitherLoadedNorSaved) {
  struct Case {
    const char* name;
    bool game_sets_table;
    int cheat;
    std::string file_before, file_after;
  };
  const std::string saved("\x01\x02", 2);
  const Case cases[] = {
      {"the game never shows the expected bytes", false, 0, saved, saved},
      {"a cheat was used", true, 1, saved, saved},
      {"no score file yet: saved at the end all the same", true, 0, "", std::string("\xa5\x5a", 2)},
      {"a short file loads what it holds", true, 0, "\x42", std::string("\x42\x5a", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(score_file());
    if (!c.file_before.empty())
      testsupport::write_file(score_file(), c.file_before);
    osd_stub.refused_kind = c.cheat ? FK_SCORES : 0;  // the host opens no score file once a cheat was used
    database("coleco:\n0:7000:2:a5:5a\n");
    hiscore_read_definitions("coleco");
    hiscore_mark_memory();
    if (c.game_sets_table)
      game_writes(0, 0x7000, "\xa5\x5a");
    hiscore_poll();
    hiscore_finish();
    EXPECT_EQ(scores(), c.file_after.empty() ? "(none)" : c.file_after);
  }
}

// A reset while the scores are loaded saves them, reads the definitions
// again and marks the memory again.
TEST_F(Hiscore, AResetSavesTheLoadedScoresAndStartsOver) {
  database("coleco:\n0:7000:2:a5:5a\n");
  hiscore_read_definitions("coleco");
  hiscore_mark_memory();
  game_writes(0, 0x7000, "\xa5\x5a");
  hiscore_poll();
  ASSERT_EQ(hiscore_scores_loaded(), 1);
  hiscore_finish();
  EXPECT_EQ(scores(), "\xa5\x5a");
  hiscore_read_definitions("coleco");
  hiscore_mark_memory();
  EXPECT_EQ(hiscore_ranges().size(), 1u);
  EXPECT_EQ(hiscore_scores_loaded(), 0);
  EXPECT_EQ(memory_text(0, 0x7000, 2), "\x5a\xa5");
}

TEST_F(Hiscore, ByteAccessGoesThroughTheCpusOwnContextAndBack) {
  struct Case {
    const char* name;
    int active, cpu;
    std::vector<int> switches;
  };
  const Case cases[] = {
      {"no CPU active: CPU 0's context stays", -1, 0, {0}},
      {"another CPU's memory, then back", 0, 1, {1, 0}},
      {"the active CPU's own", 1, 1, {1}},
      {"a CPU the machine lacks", 0, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cpu_table.active_cpu = c.active;
    context = c.active < 0 ? 0 : c.active;
    switches.clear();
    cpu_poke_byte(c.cpu, 0x12345, 0x1ab);  // the address as the CPU's accessor masks it, the value's low byte
    bool present = c.cpu < cpu_table.cpu_total;
    if (present) {
      EXPECT_EQ(memory[c.cpu][0x2345], 0xab);
    }
    EXPECT_EQ(switches, c.switches);
    switches.clear();
    EXPECT_EQ(cpu_peek_byte(c.cpu, 0x2345), present ? 0xab : 0);
    EXPECT_EQ(switches, c.switches);
    memory[0][0x2345] = memory[1][0x2345] = 0;
  }
}

}  // namespace
