// The cheat engine on two fake CPUs of 64 KB: cheat files read from a folder
// of the test's own and appended to, the list operations, switching with the
// conflict check, the per-frame application of every action type, and the
// watches a watch-only cheat opens. Every write the engine makes is noted
// with the frame it came in.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "src/host/safefile.h"
#include "src/machine/cpu_table.h"
#include "src/machine/hiscore.h"
#include "src/machine/machine.h"
#include "src/machine/standin.h"
#include "src/run/run_sequence.h"
#include "src/ui/cheat.h"
#include "tests/support/fake_cpus.h"
#include "tests/support/globals_guard.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

// The first index is the CPU and the second the address, so memory[0][0x6000] is the byte most of
// the cheat lines below aim at.
auto& memory = testsupport::fake_cpu_memory;

// The defaulted equality lets a whole vector of writes be compared in one EXPECT_EQ, so a missing,
// extra, reordered or mistimed write fails the case.
struct Write {
  int frame;
  uint32_t address;
  int value;
  bool operator==(const Write&) const = default;
};
// Lets a failed comparison print its writes in readable form. The frame goes out before std::hex
// is set, so it stays decimal, and std::dec at the end puts the stream back for whatever prints
// next.
std::ostream& operator<<(std::ostream& out, const Write& w) {
  return out << "{" << w.frame << ", 0x" << std::hex << w.address << ", 0x" << w.value << std::dec << "}";
}
// Filled by noting_write alone. Tests clear it when writes made so far should not count.
std::vector<Write> writes;
// The number noting_write stamps on a write. Cheats::frames advances it, and a test that wants to
// count from 0 again has to reset it.
int frame = 0;

// Notes the value as the engine passed it, before the fake memory stores it, with the address cut
// to the 64 KB range. The CPU is not noted: both CPUs share this function, so two writes to the
// same address on different CPUs look alike in the list.
void noting_write(uint32_t address, int data) {
  writes.push_back({frame, address & 0xffff, data});
  testsupport::fake_cpu_write(address, data);
}

// A copy of the fake CPU's row with the byte write alone replaced, so reads and everything else
// behave as in the plain fake.
const CpuIntfEntry noting_row = [] {
  CpuIntfEntry row = testsupport::fake_cpu_row;
  row.write_byte = noting_write;
  return row;
}();

// Only the name is set, since it is what the first field of a cheat line is matched with; the
// other members stay zero or null.
const SystemDriver coleco_like = [] {
  SystemDriver d{};
  d.name = "coleco";
  return d;
}();

// A cheat file line of one action.
std::string line(int cpu, int data, int type, const char* name) {
  // The fields before the name take up to 25 characters with two-digit data and a three-digit
  // type, so a name of up to 69 fits with its newline. A longer one would be cut and lose the
  // newline that separates it from the next line.
  char text[96];
  std::snprintf(text, sizeof text, "coleco:0:C:%d:6000:%X:%d:%s\n", cpu, data, type, name);
  return text;
}

// Each test gets an empty folder, cleared CPU memory and a reset cheat state. The usual path is
// begin() to write and load a cheat file, cheat_set_active() to switch cheats on, frames() to
// apply them, then a look at writes or cheat_state.
class Cheats : public testing::Test {
 protected:
  void SetUp() override {
    // This has to stay ahead of the assignments below, so that the guard is given the globals
    // while they still hold their earlier values.
    globals.keep(cpu_table, cpu_memory_switch_hook, cheat_state, *Machine, run_state).keep_standins();
    old_cwd = fs::current_path();
    // Cheat files are named by relative paths such as "cheat.dat", so the working directory
    // decides that the engine reads and writes inside the test's folder.
    fs::current_path(dir.path);
    cpu_table.cpu_total = 2;
    cpu_table.cpu_slots[0].intf = cpu_table.cpu_slots[1].intf = &noting_row;
    cpu_table.active_cpu = -1;
    // Passes the engine's CPU switches on to the fake, so that a byte access reaches the memory of
    // the CPU the action names.
    cpu_memory_switch_hook = [](int cpu) { testsupport::fake_cpu_context = cpu; };
    // At 60 frames a second, a delay of one second is 60 frames; the frame numbers expected in the
    // timing cases rest on this.
    setup.frame_rate = 60.0f;
    Machine->config = &setup;
    Machine->system = &coleco_like;
    Machine->ui_char_height = 8;
    // Adding sizeof to an element pointer reaches the end only because the elements are single
    // bytes.
    std::fill(&memory[0][0], &memory[0][0] + sizeof memory, 0);
    writes.clear();
    frame = 0;
    cheat_state_reset();
    // Set after the reset, so that the reset cannot undo it.
    cheat_state.cheat_file = "cheat.dat";
  }
  // Runs before the members are destroyed: the run ends while the test's machine is still in
  // place, and the working directory is left before the temporary folder goes.
  void TearDown() override {
    cheats_end_run();
    fs::current_path(old_cwd);
  }

  // Replaces the whole file. Nothing is loaded until cheats_begin_run() is called, which is how
  // tests change the file under a list already in memory.
  void file(const std::string& name, const std::string& text) { testsupport::write_file(dir.path / name, text); }
  std::string contents(const std::string& name) { return testsupport::read_file(dir.path / name); }

  // A run with these cheat file lines, every cheat then off.
  void begin(const std::string& lines) {
    file("cheat.dat", lines);
    cheats_begin_run();
  }

  // Frames of application; game(frame) runs before each, as the emulated frame would.
  template <typename Game>
  void frames(int count, Game game) {
    // The global frame moves on only after the engine has run, so a write carries the number of
    // the frame it was made in. A second call continues the numbering where the first one stopped.
    for (int i = 0; i < count; ++i, ++frame) {
      game(frame);
      cheat_apply_frame(nullptr);
    }
  }
  void frames(int count) {
    frames(count, [](int) {});
  }

  // The index is not checked, so tests assert cheat_count before they look at an entry whose
  // presence is in doubt.
  static CheatEntry& cheat(int i) { return cheat_state.cheat_list[i]; }

  testsupport::TempDir dir;
  fs::path old_cwd;
  MachineSetup setup{};
  testsupport::GlobalsGuard globals;
};

// Each case loads a file of its own and compares the first action of every cheat in it. A case
// without expected cheats says that the line is passed over.
TEST_F(Cheats, FileLinesReadForTheRunningSystem) {
  struct Expected {
    char kind;
    uint32_t address;
    int data, maximum, type;
    const char *name, *comment;
  };
  struct Case {
    const char* name;
    std::string lines;
    std::vector<Expected> cheats;  // first action of each
  };
  // The fields are system, CRC, kind, CPU, hex address, hex data, decimal type, name and comment.
  // Address 1F6000 on a 16-bit CPU becomes 6000, and data 1A5 becomes A5. For user-value type 61
  // the data field goes to the maximum, so 63 gives maximum 0x63 and data 0. The binary case
  // passes its length, 39, because the text holds a zero byte that would otherwise end the string:
  // 27 characters of good line and 12 of junk.
  const Case cases[] = {
      {"a whole line", "coleco:00000000:C:0:00006000:05:000:Infinite Lives:keeps five\n",
       {{'C', 0x6000, 5, 255, 0, "Infinite Lives", "keeps five"}}},
      {"another system", "colecoa:00000000:C:0:00006000:05:000:Lives\n", {}},
      {"a prefix of another name", "cole:0:C:0:6000:05:000:Lives\n", {}},
      {"a CRC of no attached image", "coleco:1234ABCD:C:0:6000:05:000:Lives\n", {}},
      {"kind X reads D", "coleco:0:X:0:6000:05:000:Lives\n", {{'D', 0x6000, 5, 255, 0, "Lives", ""}}},
      {"address masked to the CPU", "coleco:0:C:1:1F6000:05:000:Lives\n", {{'C', 0x6000, 5, 255, 0, "Lives", ""}}},
      {"data keeps its low byte", "coleco:0:C:0:6000:1A5:000:Lives\n", {{'C', 0x6000, 0xA5, 255, 0, "Lives", ""}}},
      {"a user value", "coleco:0:C:0:6000:63:061:Level\n", {{'C', 0x6000, 0, 0x63, 61, "Level", ""}}},
      {"runs of ':' are one separator", "coleco::0:::C:0:6000:05:000::Lives::x\n",
       {{'C', 0x6000, 5, 255, 0, "Lives", "x"}}},
      {"a CPU the machine lacks", "coleco:0:C:2:6000:05:000:Lives\ncoleco:0:C:-1:6000:05:000:Lives\n", {}},
      {"a field missing", "coleco:0:C:0:6000:05\n", {}},
      {"no name", "coleco:0:C:0:6000:05:000\n", {}},
      {"a comment line", ";coleco:0:C:0:6000:05:000:Lives\n", {}},
      {"a continuation before any cheat", "coleco:0:C:0:6000:05:502:Lives\n", {}},
      {"no newline at the end", "coleco:0:C:0:6000:05:000:Lives", {{'C', 0x6000, 5, 255, 0, "Lives", ""}}},
      {"a comment text after a further ':' is not read", "coleco:0:C:0:6000:05:000:A:b:c\n",
       {{'C', 0x6000, 5, 255, 0, "A", "b"}}},
      {"binary junk between good lines",
       std::string("coleco:0:C:0:6000:05:000:A\n\xff\x01:\0coleco:\n", 39) + "coleco:0:C:0:6001:06:000:B\n",
       {{'C', 0x6000, 5, 255, 0, "A", ""}, {'C', 0x6001, 6, 255, 0, "B", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    begin(c.lines);
    // An assertion that stops the test, because the loop below indexes the list by the expected
    // count.
    ASSERT_EQ(cheat_state.cheat_count, static_cast<int>(c.cheats.size()));
    for (size_t i = 0; i < c.cheats.size(); ++i) {
      const Expected& e = c.cheats[i];
      const CheatEntry& got = cheat(static_cast<int>(i));
      const CheatAction& a = got.actions[0];
      EXPECT_EQ(got.kind, e.kind);
      EXPECT_EQ(a.address, e.address);
      EXPECT_EQ(a.data, e.data);
      EXPECT_EQ(a.maximum, e.maximum);
      EXPECT_EQ(a.type, e.type);
      EXPECT_EQ(got.name, e.name);
      EXPECT_EQ(got.comment, e.comment);
      EXPECT_EQ(got.flags & CF_ACTIVE, 0);
    }
  }
}

// A type of 500 or more marks a further action of the cheat before it: 500 is type 0 and 502 is
// type 2. The first cheat starts with user-value type 60 and ends with type 0, which shows that
// the last line decides the flags.
TEST_F(Cheats, ContinuationLinesAddActionsAndTheFlagsFollowTheLastType) {
  begin("coleco:0:C:0:6000:63:060:Level\ncoleco:0:C:0:6001:05:500:Level\n"
        "coleco:0:C:0:7000:05:000:Lives\ncoleco:0:C:0:7001:05:502:Lives\n");
  ASSERT_EQ(cheat_state.cheat_count, 2);
  // last_action() is an index, not a count, so 1 means two actions.
  ASSERT_EQ(cheat(0).last_action(), 1);
  EXPECT_EQ(cheat(0).flags & (CF_SELECT_VALUE | CF_ONE_SHOT), 0) << "type 0 set last: not a user-value cheat";
  ASSERT_EQ(cheat(1).last_action(), 1);
  EXPECT_EQ(cheat(1).actions[1].type, 2);
  // Type 2 waits one second, which is 60 frames at the fixture's rate.
  EXPECT_EQ(cheat(1).actions[1].delay, 60);
}

TEST_F(Cheats, TheFileListIsReadInOrderAndStopsAtTwoHundredCheats) {
  std::string many;
  // Five lines more than the list holds, numbered so that the last name loaded shows where reading
  // stopped.
  for (int i = 0; i < MAX_CHEATS + 5; ++i) many += "coleco:0:C:0:6000:05:000:c" + std::to_string(i) + "\n";
  file("a.cdb", "coleco:0:C:0:6000:05:000:from a\n");
  file("b.cdb", "coleco:0:C:0:6000:05:000:from b\n");
  file("many.cdb", many);
  struct Case {
    const char* list;
    std::vector<std::string> names;
  };
  // Empty entries in the list and files that are not there are passed over, and reading goes on
  // with the next name.
  const Case cases[] = {
      {"a.cdb;;b.cdb", {"from a", "from b"}},
      {";b.cdb", {"from b"}},
      {"missing.cdb;a.cdb", {"from a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    cheat_state.cheat_file = c.list;
    // Every start of a run builds the list anew. If it added to the old one, the exact comparison
    // of names would fail from the second case on.
    cheats_begin_run();
    std::vector<std::string> names;
    for (int i = 0; i < cheat_state.cheat_count; ++i) names.push_back(cheat(i).name);
    EXPECT_EQ(names, c.names);
  }
  // The full list comes from the first file, so the cheat in a.cdb finds no room and the last
  // entry is still c199.
  cheat_state.cheat_file = "many.cdb;a.cdb";
  cheats_begin_run();
  EXPECT_EQ(cheat_state.cheat_count, MAX_CHEATS);
  EXPECT_EQ(cheat(MAX_CHEATS - 1).name, "c199");
}

TEST_F(Cheats, ACheatFileCutAtEveryByteLoadsWhatItCan) {
  const std::string whole =
      "coleco:0:C:0:6000:05:000:Lives:five\ncoleco:0:C:0:6001:05:502:Lives:five\ncoleco:0:C:0:6002:63:061:Level\n";
  // The bound is inclusive: n = 0 is an empty file and the last pass is the whole text, whose
  // result the check after the loop reads.
  for (size_t n = 0; n <= whole.size(); ++n) {
    begin(whole.substr(0, n));
    ASSERT_LE(cheat_state.cheat_count, 2);
    // A cheat that made it into the list has at least one action, however the file was cut.
    for (int i = 0; i < cheat_state.cheat_count; ++i) ASSERT_GE(cheat(i).last_action(), 0);
  }
  EXPECT_EQ(cheat_state.cheat_count, 2);
  std::string huge = "coleco:0:C:0:6000:05:000:" + std::string(5000, 'x') + "\ncoleco:0:C:0:6001:05:000:B\n";
  begin(huge);
  ASSERT_EQ(cheat_state.cheat_count, 2) << "a long line is read in pieces";
  // Of the first piece read, one byte of the buffer is the terminating zero and 25 characters are
  // the fields "coleco:0:C:0:6000:05:000:"; the rest is name. The later pieces hold only x's, fit
  // no cheat line and add nothing.
  EXPECT_EQ(cheat(0).name.size(), static_cast<size_t>(CHEAT_LINE_SIZE - 1 - 25));
  EXPECT_EQ(cheat(1).name, "B");
}

TEST_F(Cheats, SavingAppendsTheCheatAndKeepsTheFile) {
  const std::string before = "; my cheats\ncoleco:0:C:0:6000:05:000:Mine\n";
  begin(before + "coleco:0:C:0:6000:05:000:Lives:keeps five\ncoleco:0:C:0:6001:06:502:Lives:keeps five\n"
                 "coleco:0:D:1:6002:63:061:Level\n");
  // The list in memory keeps all three cheats while the file goes back to its first two lines, so
  // whatever follows them was written by the saves.
  file("cheat.dat", before);
  cheats_append_to_file(1);
  cheats_append_to_file(2);
  // A saved line pads the CRC and address to eight hex digits, the data to two and the type to
  // three decimal ones. A second action goes out with 500 added to its type, and a user-value
  // cheat writes its maximum, 63, in the data field, so that the lines load again as the same
  // cheat.
  EXPECT_EQ(contents("cheat.dat"), before +
                                       "coleco:00000000:C:0:00006000:05:000:Lives:keeps five\n"
                                       "coleco:00000000:C:0:00006001:06:502:Lives:keeps five\n"
                                       "coleco:00000000:D:1:00006002:63:061:Level\n");
  // Counts files ending in .tmp, the temporaries a save leaves if it does not finish.
  int leftovers = 0;
  for (const auto& e : fs::directory_iterator(dir.path)) leftovers += e.path().extension() == ".tmp";
  EXPECT_EQ(leftovers, 0);

  cheat_state.cheat_file = ";new.dat;cheat.dat";
  cheats_append_to_file(2);
  EXPECT_EQ(contents("new.dat"), "coleco:00000000:D:1:00006002:63:061:Level\n") << "the first named file is made";

  // A file that is there but cannot be read is not replaced by one cheat.
  fs::create_directory(dir.path / "folder.dat");
  // A folder of that name stands for a file that exists but cannot be read.
  cheat_state.cheat_file = "folder.dat";
  // Keeps anything the failed save prints out of the test's output; the text itself is not
  // compared.
  testing::internal::CaptureStderr();
  cheats_append_to_file(2);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fs::is_directory(dir.path / "folder.dat"));
}

// A child saves the same cheat again and again until it is killed at a
// random moment: the file is then the user's lines and whole copies of the
// cheat, never a cut one.
TEST_F(Cheats, ASaveKilledAtAnyMomentLeavesTheFileWhole) {
  const std::string mine = "; my cheats\ncoleco:0:C:0:6000:05:000:Mine\n";
  const std::string saved = "coleco:00000000:C:0:00006000:05:000:Lives:keeps five\n"
                            "coleco:00000000:C:0:00006001:06:502:Lives:keeps five\n";
  // Loaded with both texts so that the two-action cheat is entry 1, then the file is cut back to
  // the user's lines for the child to append to.
  begin(mine + saved);
  file("cheat.dat", mine);
  // The seed is fixed so the waits repeat from run to run, although the point at which the child
  // is hit still depends on scheduling.
  std::mt19937 random(20261228);
  std::uniform_int_distribution<int> moment(200, 20000);
  for (int run = 0; run < 20; ++run) {
    // Unwritten stdio buffers are copied by fork, so they are emptied first to keep the child from
    // holding a second copy.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      // If the child gets through all its saves before the signal, the checks below hold just the
      // same.
      for (int i = 0; i < 3000; ++i) cheats_append_to_file(1);
      // _exit skips destructors and exit handlers, so the child does not run the fixture's
      // clean-up on the folder it shares with the parent.
      _exit(0);
    }
    // Must stop the test before kill(): a failed fork returns -1, and kill with -1 signals every
    // process the user may signal.
    ASSERT_GT(child, 0);
    usleep(static_cast<useconds_t>(moment(random)));
    kill(child, SIGKILL);
    // Collects the child, so it is certainly gone before the file is read.
    waitpid(child, nullptr, 0);
    const std::string now = contents("cheat.dat");
    ASSERT_EQ(now.compare(0, mine.size(), mine), 0) << "after run " << run;
    std::string rest = now.substr(mine.size());
    // No finished save at all is fine: the rest is then empty, and 0 passes both this check and
    // the loop.
    ASSERT_EQ(rest.size() % saved.size(), 0u) << "after run " << run;
    for (size_t at = 0; at < rest.size(); at += saved.size())
      ASSERT_EQ(rest.compare(at, saved.size(), saved), 0) << "after run " << run;
    // Each run starts from the user's lines alone, so a run's result does not depend on the ones
    // before it.
    file("cheat.dat", mine);
  }
  cheats_append_to_file(1);
  EXPECT_EQ(contents("cheat.dat"), mine + saved);
  int leftovers = 0;
  for (const auto& e : fs::directory_iterator(dir.path)) leftovers += e.path().extension() == ".tmp";
  EXPECT_EQ(leftovers, 0) << "the next save takes the dead runs' temporaries away";
}

TEST_F(Cheats, SwitchingOnRefusesAConflictAndNamesTheOtherCheat) {
  struct Case {
    const char* name;
    int type_a, data_a, type_b, data_b;
    bool conflict;
  };
  // Two actions clash when they could touch the same bits. A byte write counts as all eight, a
  // mask only as the bits it names: 01 and 02 share none, 03 and 02 share bit 02. An empty mask
  // touches nothing and a watch does not write, so neither clashes.
  const Case cases[] = {
      {"two byte writes", 0, 5, 2, 6, true},
      {"set bits 01 and clear bits 02", 20, 1, 40, 2, false},
      {"set bits 03 and clear bits 02", 20, 3, 40, 2, true},
      {"byte write and an empty mask", 0, 5, 20, 0, false},
      {"an empty mask and a byte write", 20, 0, 0, 5, false},
      {"byte write and a mask", 0, 5, 41, 0x80, true},
      {"a watch at the same address", 0, 5, 998, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // First is on CPU 0 and Second on CPU 1, both at address 6000, so the conflict cases expect
    // the clash to be found across CPUs.
    begin(line(0, c.data_a, c.type_a, "First") + line(1, c.data_b, c.type_b, "Second"));
    // Recording starts afresh for each case, so the calls read below are the popups of these two
    // switches alone.
    standin_reset();
    standin_record(true);
    cheat_set_active(0, 1);
    cheat_set_active(1, 1);
    EXPECT_EQ(cheat_state.active_cheat_count, c.conflict ? 1 : 2);
    EXPECT_EQ((cheat(1).flags & CF_ACTIVE) != 0, !c.conflict);
    const std::vector<std::string> popups = standin_calls();
    EXPECT_EQ(popups, c.conflict ? std::vector<std::string>{"Cheat conflict found: disable First"}
                                 : std::vector<std::string>{});
  }
}

TEST_F(Cheats, UsingACheatKeepsTheHighScoresOfTheRun) {
  // No frame is applied in this test: switching a cheat on is enough for the run to count as one
  // with cheats.
  begin("coleco:0:C:0:6000:05:000:Lives\n");
  EXPECT_EQ(hiscore_saving_allowed(), 1);
  cheat_set_active(0, 1);
  cheat_set_active(0, 0);
  EXPECT_EQ(hiscore_saving_allowed(), 0) << "switched off again, it was still used";
  cheats_begin_run();
  EXPECT_EQ(hiscore_saving_allowed(), 1) << "a new run starts clean";
}

// The frames on which an action wrote, from its switching on at frame 0.
TEST_F(Cheats, EachActionTypeWritesOnItsFrames) {
  struct Case {
    const char* name;
    int type, data;
    std::vector<std::pair<int, int>> game;  // the game's own byte changes: frame, value
    int frames;
    std::vector<Write> wrote;
  };
  const uint32_t a = 0x6000;
  // Type 2 writes at 0 and, after a delay of 60 frames, at 61; the same spacing again would give
  // 122, just past the 122 frames run. Type 5 sees the change at 10 and writes at 71, and the
  // game's own 3 at frame 20 does not call that off. Types 20 and 41 combine with the byte: 10 |
  // 81 is 91, and 3C without the bits of 0F is 30. Types 60 and 70 write 0 because their data
  // field was read as the maximum.
  const Case cases[] = {
      {"0: every frame", 0, 5, {}, 3, {{0, a, 5}, {1, a, 5}, {2, a, 5}}},
      {"1: once", 1, 5, {}, 3, {{0, a, 5}}},
      {"2: then every second", 2, 5, {}, 122, {{0, a, 5}, {61, a, 5}}},
      {"5: written back a second after a change", 5, 3, {{0, 3}, {10, 2}, {20, 3}}, 80, {{71, a, 3}}},
      {"9: unless the byte stayed", 9, 7, {{0, 4}}, 6, {}},
      {"9: when the byte moved", 9, 7, {{0, 4}, {1, 9}}, 6, {{2, a, 7}}},
      {"8: a remembered 0 compares with -1", 8, 7, {{0, 0}, {3, 0}}, 6, {{2, a, 7}, {5, a, 7}}},
      {"11: 254 compares with 256", 11, 7, {{0, 254}, {3, 254}}, 6, {{2, a, 7}, {5, a, 7}}},
      {"20: set bits", 20, 0x81, {{0, 0x10}}, 2, {{0, a, 0x91}, {1, a, 0x91}}},
      {"41: clear bits once", 41, 0x0f, {{0, 0x3c}}, 2, {{0, a, 0x30}}},
      {"60: once the byte changes", 60, 9, {{0, 4}, {3, 5}}, 6, {{3, a, 0}}},
      {"70: at once", 70, 9, {}, 3, {{0, a, 0}}},
      {"998: nothing", 998, 9, {}, 3, {}},
      {"999: nothing", 999, 9, {}, 3, {}},
      {"12: nothing", 12, 9, {}, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    begin(line(0, c.data, c.type, "Cheat"));
    ASSERT_EQ(cheat_state.cheat_count, 1);
    cheat_state.watches_shown = 0;  // a type-998 cheat opens one; drawing is the end-to-end test's
    cheat_set_active(0, 1);
    // Cleared after the switching on, so only writes made by applied frames are compared, and
    // counted from frame 0.
    writes.clear();
    frame = 0;
    // The game's change goes straight into the memory, so it is not noted as a write, and it is
    // made before the engine runs, which therefore sees it in the same frame.
    frames(c.frames, [&](int f) {
      for (const auto& [at, value] : c.game)
        if (at == f)
          memory[0][a] = static_cast<uint8_t>(value);
    });
    // a comment cheat's address reads 0: it writes nowhere
    EXPECT_EQ(writes, c.wrote);
  }
}

TEST_F(Cheats, OneTimeCheatsSwitchThemselvesOffOnceEveryActionWrote) {
  // The first cheat has types 1 and 21, both one-time; the second pairs type 0 with type 1. One
  // frame lets both actions of the first cheat write, which is all it needs to switch itself off.
  begin("coleco:0:C:0:6000:05:001:Once\ncoleco:0:C:0:6001:01:521:Once\n"
        "coleco:0:C:0:7000:05:000:Mixed\ncoleco:0:C:0:7001:05:501:Mixed\n");
  cheat_set_active(0, 1);
  cheat_set_active(1, 1);
  frames(1);
  EXPECT_EQ(cheat(0).flags & CF_ACTIVE, 0);
  EXPECT_NE(cheat(1).flags & CF_ACTIVE, 0) << "a type-0 action is never done";
  EXPECT_EQ(cheat_state.active_cheat_count, 1);
  frames(3);
  EXPECT_NE(cheat(1).flags & CF_ACTIVE, 0);

  // The second cheat is still active here, so an empty list shows that the global switch holds
  // back the writes, not the lack of an active cheat.
  cheat_state.cheats_enabled = 0;
  writes.clear();
  frames(2);
  EXPECT_TRUE(writes.empty()) << "application switched off";
}

TEST_F(Cheats, AWatchOnlyCheatOpensAWatchPerActionAndClosesThemWhenOff) {
  // Read from a file a cheat's flags follow its last line, so the menus'
  // operations give it its three watch-only actions.
  begin("coleco:0:C:0:6000:00:998:Watch\n");
  cheat_action_insert(0, 1);
  cheat_action_insert(0, 2);
  // Gives action 1 CPU 1 and address 6010, and action 2 CPU 0 and address 6020, so each watch can
  // be told from the others.
  for (int i = 1; i <= 2; ++i) {
    CheatAction& a = cheat(0).actions[i];
    a.cpu = i % 2;
    a.address = 0x6000 + 0x10 * i;
    cheat_action_set_type(&a, 998, 0);
  }
  // Watch 3 is not in use, yet it already has its place: 3 lines of 8 pixels give 24.
  EXPECT_EQ(cheat_state.cheat_watches[3].y, 24) << "watches stand a text line apart";
  cheat_set_active(0, 1);
  EXPECT_EQ(cheat_state.any_watch_active, 1);
  // The three actions took watches 0 to 2, so the next free one is 3.
  EXPECT_EQ(watch_find_free(), 3);
  const CheatWatch& second = cheat_state.cheat_watches[1];
  EXPECT_EQ(second.owner, 0);
  EXPECT_EQ(second.address, 0x6010u);
  EXPECT_EQ(second.cpu, 1);
  EXPECT_EQ(second.bytes, 1);
  // Cleared first, so that the 1 read below can only come from the closing.
  run_state.full_refresh_pending = 0;
  cheat_set_active(0, 0);
  EXPECT_EQ(watch_find_free(), 0);
  EXPECT_EQ(run_state.full_refresh_pending, 1) << "the closed watches' texts go from the screen";
  EXPECT_EQ(second.y, 8) << "a closed watch keeps its place";
}

TEST_F(Cheats, ListEditing) {
  begin("coleco:0:C:0:6000:05:000:A\ncoleco:0:C:0:6001:05:000:B\n");
  // A position past the end is taken as the end, so the new cheat becomes entry 2.
  cheat_insert(99);
  EXPECT_EQ(cheat_state.cheat_count, 3);
  EXPECT_EQ(cheat(2).name, "(none)");
  cheat_insert(0);
  EXPECT_EQ(cheat(1).name, "A");
  cheat_set_active(1, 1);
  // Entry 1 is active when it goes, so the delete has to take it out of the active count too.
  cheat_delete(1);
  EXPECT_EQ(cheat_state.active_cheat_count, 0);
  EXPECT_EQ(cheat(1).name, "B");
  EXPECT_EQ(cheat_state.cheat_count, 3);

  // Position 99 appends and position 0 puts one in front, which moves the first action, at 6001,
  // to index 1.
  cheat_action_insert(1, 99);
  cheat_action_insert(1, 0);
  EXPECT_EQ(cheat(1).last_action(), 2);
  EXPECT_EQ(cheat(1).actions[1].address, 0x6001u);
  cheat_action_delete(1, 99);
  cheat_action_delete(1, 99);
  cheat_action_delete(1, 99);
  EXPECT_EQ(cheat(1).last_action(), 0) << "the last action stays";

  // The found cheat is appended as entry 3, named from the eight-digit address, the CPU in
  // brackets and the value in hex.
  cheat_add_found(0x6123, 0x42, 1);
  EXPECT_EQ(cheat(3).name, "00006123 (1) = 42");
  EXPECT_EQ(cheat(3).actions[0].flags, AF_BYTE_WRITE);
  while (cheat_state.cheat_count < MAX_CHEATS) cheat_insert(0);
  // With the list full, both ways of adding leave it as it is.
  cheat_add_found(1, 1, 0);
  cheat_insert(0);
  EXPECT_EQ(cheat_state.cheat_count, MAX_CHEATS);
  while (cheat_state.cheat_count > 0) cheat_delete(-5);
  // Deleting from an empty list does nothing.
  cheat_delete(0);
  EXPECT_EQ(cheat_state.cheat_count, 0);
}

TEST_F(Cheats, Queries) {
  // The table of valid types ends in -1, right after its last counted entry.
  EXPECT_EQ(cheat_valid_types[CHEAT_VALID_TYPES], -1);
  for (int type : {0, 11, 21, 41, 65, 75, 998, 999}) EXPECT_EQ(cheat_type_is_valid(type), 1) << type;
  for (int type : {-1, 12, 22, 44, 66, 997, 1000}) EXPECT_EQ(cheat_type_is_valid(type), 0) << type;
  // A byte is BCD when both of its hex digits are 0 to 9, so 0x9f fails on its low digit and 0xa0
  // on its high one.
  for (int byte : {0x00, 0x09, 0x90, 0x99}) EXPECT_EQ(value_is_bcd(byte), 1) << byte;
  for (int byte : {0x0a, 0xa0, 0x9f}) EXPECT_EQ(value_is_bcd(byte), 0) << byte;
  // A CRC of 0 fits any machine; another value needs an attached image with it, and none is
  // attached here.
  EXPECT_EQ(cheat_crc_matches(0), 1);
  EXPECT_EQ(cheat_crc_matches(0x1234abcd), 0);
}

}  // namespace
