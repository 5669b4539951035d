// The state save: round trips, the file's bytes read independently, the
// signature against a changed layout, refused and short files, the sound
// warnings, byte-swapped files, duplicates, function order and tags. The main
// loop's save and load requests are tested with the host, whose files they use.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "src/host/fileio.h"
#include "src/machine/machine.h"
#include "src/machine/popup.h"
#include "src/osd.h"
#include "src/machine/standin.h"
#include "src/machine/state.h"
#include "tests/support/globals_guard.h"
#include "tests/support/stream_handle.h"
#include "tests/support/saved_state_files.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::popups;

// Saves registered variables to a real file, changes the variables or the file's bytes, loads it
// again, and compares values, bytes and pop-up texts. Tests register pointers to their own
// variables with the state_item functions, then use the fixture's save and load, which open the
// file, run one copy pass per tag and close it. The registry is global, so the fixture clears it
// before and after each test. Where a load must be refused, the variables are overwritten first,
// so that a single restored byte would show.
std::string hex8(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

class StateSave : public testing::Test {
 protected:
  // Sound counts as on here, because the sample rate is not zero; a test that wants it off sets
  // the rate to 0. The process id in the folder name keeps parallel runs apart.
  void SetUp() override {
    globals.keep(*Machine, popup_text_hook).keep_standins();
    // the UI's pop-up notes each text in the stand-in recorder; here that is all it does
    popup_text_hook = [](const char* text) { standin_call(text); };
    driver.name = "coleco";
    driver.config = &setup;
    Machine->system = &driver;
    Machine->config = &setup;
    Machine->sample_rate = 44100;
    state_registry_clear();
    standin_record(true);
    dir = fs::path(testing::TempDir()) / ("plen_state_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    path = (dir / "state.sta").string();
  }
  // The registry still points to the finished test's local variables, which no longer exist, so it
  // is emptied before anything else can go through it.
  void TearDown() override {
    state_registry_clear();
    fs::remove_all(dir);
  }

  // Every tag from 0 to last_tag, as the main loop goes through them.
  void save(int last_tag = 0) {
    // The handle stays open from state_save_save_begin to state_save_end. Each pass sets its tag
    // first, because state_save_copy_items handles only the items and functions of the current
    // tag.
    FakeFileHandle* h = testsupport::open_stream_handle(path, "wb");
    ASSERT_NE(h, nullptr);
    state_save_save_begin(h);
    for (int tag = 0; tag <= last_tag; ++tag) {
      state_registry_tag_set(tag);
      state_save_copy_items();
    }
    state_save_end();
    osd_handle_close(h);
  }
  // Returns 0 when the file was accepted, 1 when it was refused and -1 when it could not be
  // opened. After a refusal neither the copy passes nor state_load_end run, but the handle is
  // closed all the same.
  int load(int last_tag = 0) {
    FakeFileHandle* h = testsupport::open_stream_handle(path, "rb");
    if (!h)
      return -1;
    int refused = state_load_open(h);
    if (!refused) {
      for (int tag = 0; tag <= last_tag; ++tag) {
        state_registry_tag_set(tag);
        state_load_copy_items();
      }
      state_load_end();
    }
    osd_handle_close(h);
    return refused;
  }

  testsupport::GlobalsGuard globals;
  MachineSetup setup{};
  SystemDriver driver{};
  fs::path dir;
  std::string path;
};

// The values exercise signs and high bits: negative numbers, 0xff, 0xbeef, and a double far beyond
// the range of a float.
struct AllTypes {
  uint8_t u8[3] = {1, 2, 0xff};
  int8_t i8 = -5;
  uint16_t u16[2] = {0x1234, 0xbeef};
  int16_t i16 = -300;
  uint32_t u32 = 0xdeadbeef;
  int32_t i32 = -123456;
  int i = -2;
  double d[2] = {3.25, -1e300};
};

// The registry keeps the addresses, so v must outlive the save and the load. The last argument
// counts elements, not bytes, and 24 is the highest instance number.
void register_all(AllTypes& v) {
  state_item_u8("chip", 0, "u8", v.u8, 3);
  state_item_i8("chip", 0, "i8", &v.i8, 1);
  state_item_u16("chip", 1, "u16", v.u16, 2);
  state_item_i16("chip", 1, "i16", &v.i16, 1);
  state_item_u32("cpu", 0, "u32", &v.u32, 1);
  state_item_i32("cpu", 0, "i32", &v.i32, 1);
  state_item_int("cpu", 24, "int", &v.i);
  state_item_double("cpu", 24, "double", v.d, 2);
}

// Compared field by field, because the struct may have padding bytes that the file does not carry.
void expect_same(const AllTypes& a, const AllTypes& b) {
  EXPECT_EQ(std::memcmp(a.u8, b.u8, sizeof a.u8), 0);
  EXPECT_EQ(a.i8, b.i8);
  EXPECT_EQ(a.u16[0], b.u16[0]);
  EXPECT_EQ(a.u16[1], b.u16[1]);
  EXPECT_EQ(a.i16, b.i16);
  EXPECT_EQ(a.u32, b.u32);
  EXPECT_EQ(a.i32, b.i32);
  EXPECT_EQ(a.i, b.i);
  EXPECT_EQ(a.d[0], b.d[0]);
  EXPECT_EQ(a.d[1], b.d[1]);
}

TEST_F(StateSave, EveryItemTypeSurvivesSaveClobberLoad) {
  AllTypes live;
  const AllTypes original;
  register_all(live);
  save();
  // Assigned into the same object, so the registered addresses stay valid. Each field gets a value
  // unlike the original, so one that was not restored is noticed.
  live = AllTypes{{0x5a, 0x5a, 0x5a}, 0x5a, {0x5a5a, 0x5a5a}, 0x5a5a, 0x5a5a5a5a, 0x5a5a5a5a, 0x5a5a5a5a, {0.5, 0.5}};
  EXPECT_EQ(load(), 0);
  expect_same(live, original);
  EXPECT_TRUE(popups().empty());
}

// Layout: modules by name, instances 0-24, items by name; ITEM_INT as 4 bytes
// little-endian; the header's fields and a signature computed here from the
// documented description.
TEST_F(StateSave, TheFileHoldsTheHeaderAndTheItemsInRegistryOrder) {
  uint8_t a = 0xaa;
  uint16_t b = 0x1234;
  int z = -2;
  uint8_t m[2] = {0x11, 0x22};
  state_item_u8("zeta", 0, "a", &a, 1);
  state_item_u16("alpha", 1, "b", &b, 1);
  state_item_int("alpha", 0, "z", &z);
  state_item_u8("alpha", 0, "m", m, 2);  // registered after z, stored before it
  // A rate of 0 sets bit 1 of the flags byte at offset 9.
  Machine->sample_rate = 0;
  save();

  Bytes file = testsupport::read_bytes(path);
  // alpha comes before zeta, instance 0 before 1, and m before z: 11 22 is m, fe ff ff ff is z =
  // -2, 34 12 is b with its low byte first, and aa is a. With the 24 header bytes the file has 33.
  const Bytes items = {0x11, 0x22, 0xfe, 0xff, 0xff, 0xff, 0x34, 0x12, 0xaa};
  ASSERT_EQ(file.size(), 24 + items.size());
  EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "TOBUSAVE");
  EXPECT_EQ(file[8], 1);
  EXPECT_EQ(file[9], 1) << "sound off";
  // The length is given because the field is padded with zeros, where a plain C string would end.
  EXPECT_EQ(std::string(file.begin() + 10, file.begin() + 20), std::string("coleco\0\0\0\0", 10));
  EXPECT_EQ(Bytes(file.begin() + 24, file.end()), items);

  // Each module gives its name with the closing zero, then the numbers of its 25 instances, each
  // followed by that instance's items: name, type and a four-byte count, low byte first. An
  // instance without items still adds its number, which is why the loops below run up to 24.
  Bytes description;
  auto add = [&](std::initializer_list<uint8_t> bytes) { description.insert(description.end(), bytes); };
  auto add_text = [&](const char* s) { description.insert(description.end(), s, s + std::strlen(s) + 1); };
  add_text("alpha");
  add({0});
  add_text("m"), add({ITEM_U8, 2, 0, 0, 0});
  add_text("z"), add({ITEM_INT, 1, 0, 0, 0});
  add({1});
  add_text("b"), add({ITEM_U16, 1, 0, 0, 0});
  for (int i = 2; i < 25; ++i)
    add({static_cast<uint8_t>(i)});
  add_text("zeta");
  add({0});
  add_text("a"), add({ITEM_U8, 1, 0, 0, 0});
  for (int i = 1; i < 25; ++i)
    add({static_cast<uint8_t>(i)});
  uint32_t crc = static_cast<uint32_t>(crc32(0L, description.data(), static_cast<uInt>(description.size())));
  EXPECT_EQ(state_layout_crc(), crc);
  // The top byte is widened before the shift; as an int, a byte of 0x80 or more shifted by 24
  // would not fit.
  uint32_t stored = file[20] | file[21] << 8 | file[22] << 16 | uint32_t{file[23]} << 24;
  EXPECT_EQ(stored, crc);
}

// The name field is ten bytes wide and its last byte is kept for the zero, so abcdefghijkl is
// stored as abcdefghi. With nothing registered the file is just the header.
TEST_F(StateSave, ALongSystemNameKeepsNineCharactersAndAZero) {
  driver.name = "abcdefghijkl";
  save();
  Bytes file = testsupport::read_bytes(path);
  ASSERT_GE(file.size(), 24u);
  EXPECT_EQ(std::string(file.begin() + 10, file.begin() + 20), std::string("abcdefghi\0", 10));
  EXPECT_EQ(file[9], 0) << "sound on";
}

TEST_F(StateSave, OneMoreByteChangesTheSignatureAndRefusesTheOtherMachinesFile) {
  uint8_t data[5] = {1, 2, 3, 4, 5};
  state_item_u8("tms9928a", 0, "vram", data, 4);
  uint32_t four = state_layout_crc();
  save();

  // Without this the second vram would count as a duplicate and be ignored, and the layout would
  // keep its four bytes.
  state_registry_clear();
  state_item_u8("tms9928a", 0, "vram", data, 5);
  uint32_t five = state_layout_crc();
  EXPECT_NE(four, five);
  // The file holds 1, 2, 3, 4; zeros here make it visible if a refused load copied some of them.
  std::memset(data, 0, sizeof data);
  EXPECT_EQ(load(), 1);
  EXPECT_EQ(popups(), std::vector<std::string>{"Error: Incompatible save file (signature " + hex8(four) +
                                               ", expected " + hex8(five) + ")"});
  for (uint8_t byte : data)
    EXPECT_EQ(byte, 0);
}

// Registration order does not matter because the signature is taken over the sorted registry; both
// orders describe module a before module b.
TEST_F(StateSave, TheSameLayoutInAnotherRegistrationOrderHasTheSameSignature) {
  uint8_t x = 0;
  uint16_t y = 0;
  state_item_u8("b", 0, "x", &x, 1);
  state_item_u16("a", 3, "y", &y, 1);
  uint32_t first = state_layout_crc();
  state_registry_clear();
  state_item_u16("a", 3, "y", &y, 1);
  state_item_u8("b", 0, "x", &x, 1);
  EXPECT_EQ(state_layout_crc(), first);
}

// A refused file shows one text, runs no post-load function and leaves every
// item as it was.
int after_load_runs = 0;
void count_after_load() { ++after_load_runs; }

// The accepted file has 24 header bytes, 4 of ram and 4 of the int, 32 in all. Each case differs
// from it in one byte or is cut short.
TEST_F(StateSave, RefusedFilesShowWhyAndChangeNothing) {
  uint8_t bytes[4] = {9, 8, 7, 6};
  int number = 77;
  state_item_u8("memory", 0, "ram", bytes, 4);
  state_item_int("memory", 0, "bank", &number);
  state_hook_after_load(count_after_load);
  save();
  const Bytes good = testsupport::read_bytes(path);
  ASSERT_EQ(good.size(), 32u);
  const std::string layout = "32 expected)";

  struct Case {
    const char* name;
    Bytes file;
    std::string text;
  };
  // Works on a copy, so damage from one case does not carry over into the next.
  auto changed = [&](size_t at, uint8_t value) {
    Bytes b = good;
    b[at] = value;
    return b;
  };
  auto first = [&](size_t n) { return Bytes(good.begin(), good.begin() + static_cast<long>(n)); };
  // Byte 20 is the lowest of the signature, so flipping its bit 0 in the wrong-signature case
  // makes the stored value sig ^ 1, as the expected text says.
  uint32_t sig = good[20] | good[21] << 8 | good[22] << 16 | uint32_t{good[23]} << 24;
  const Case cases[] = {
      {"wrong magic", changed(3, 'X'), "Error: This is not a tobu save file"},
      {"wrong version", changed(8, 2), "Error: Wrong version in save file (2, 1 expected)"},
      {"wrong signature", changed(20, static_cast<uint8_t>(good[20] ^ 1)),
       "Error: Incompatible save file (signature " + hex8(sig ^ 1) + ", expected " + hex8(sig) + ")"},
      {"empty file", Bytes{}, "Error: Save file too short (0 bytes, " + layout},
      {"header cut short", first(23), "Error: Save file too short (23 bytes, " + layout},
      {"header alone", first(24), "Error: Save file too short (24 bytes, " + layout},
      {"last byte missing", first(31), "Error: Save file too short (31 bytes, " + layout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::write_bytes(path, c.file);
    std::memset(bytes, 0x33, sizeof bytes);
    number = -1;
    after_load_runs = 0;
    standin_reset();
    standin_record(true);
    // The length has to be checked before the first copy: a file of 31 bytes holds the whole of
    // ram and lacks only the last byte of the int, yet ram must keep its 0x33.
    EXPECT_EQ(load(), 1);
    EXPECT_EQ(popups(), std::vector<std::string>{c.text});
    for (uint8_t b : bytes)
      EXPECT_EQ(b, 0x33);
    EXPECT_EQ(number, -1);
    EXPECT_EQ(after_load_runs, 0);
  }

  // A longer file is read as far as the layout goes.
  Bytes longer = good;
  // Now 33 bytes where the layout needs 32. The values in memory are still 0x33 and -1 from the
  // last refused case, so 9 and 77 can only come from this file.
  longer.push_back(0xee);
  testsupport::write_bytes(path, longer);
  EXPECT_EQ(load(), 0);
  EXPECT_EQ(bytes[0], 9);
  EXPECT_EQ(number, 77);
}

// Only on or off is compared, not the rate: 44100 against 22050 gives no warning. The warning is
// only a text; the load still returns 0 and restores the value.
TEST_F(StateSave, ASoundSettingThatDiffersWarnsAndLoadsAllTheSame) {
  struct Case {
    const char* name;
    int saved_rate, loaded_rate;
    const char* warning;  // null: none
  };
  const Case cases[] = {
      {"both on", 44100, 22050, nullptr},
      {"both off", 0, 0, nullptr},
      {"saved off, now on", 0, 44100,
       "Warning: Game was saved with sound off, but sound is on.  Result may be interesting."},
      {"saved on, now off", 44100, 0,
       "Warning: Game was saved with sound on, but sound is off.  Result may be interesting."},
  };
  uint16_t value = 0;
  state_item_u16("sound", 0, "value", &value, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    value = 0x4242;
    Machine->sample_rate = c.saved_rate;
    save();
    value = 0;
    Machine->sample_rate = c.loaded_rate;
    // Drops the texts recorded in the case before, so only this load's pop-ups are compared.
    standin_reset();
    standin_record(true);
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(value, 0x4242);
    std::vector<std::string> expected;
    if (c.warning)
      expected.push_back(c.warning);
    EXPECT_EQ(popups(), expected);
  }
}

TEST_F(StateSave, ABigEndianFileHasItsWideElementsSwappedOnLoad) {
  uint8_t u8 = 0x12;
  int8_t i8 = 0x34;
  uint16_t u16[2] = {0x1234, 0xabcd};
  int16_t i16 = 0x0102;
  uint32_t u32 = 0x11223344;
  int32_t i32 = 0x01020304;
  int i = 0x05060708;
  double d = 1.0;  // 0x3ff0000000000000
  state_item_u8("m", 0, "u8", &u8, 1);
  state_item_i8("m", 0, "i8", &i8, 1);
  state_item_u16("m", 0, "u16", u16, 2);
  state_item_i16("m", 0, "i16", &i16, 1);
  state_item_u32("m", 0, "u32", &u32, 1);
  state_item_i32("m", 0, "i32", &i32, 1);
  state_item_int("m", 0, "int", &i);
  state_item_double("m", 0, "double", &d, 1);
  save();
  Bytes file = testsupport::read_bytes(path);
  // Bit 2 of the flags byte marks a big-endian file. The data itself is left as saved, so the load
  // swaps bytes that were in order, and 0x1234 comes back as 0x3412.
  file[9] |= 2;
  testsupport::write_bytes(path, file);

  EXPECT_EQ(load(), 0);
  EXPECT_EQ(u8, 0x12);
  EXPECT_EQ(i8, 0x34);
  EXPECT_EQ(u16[0], 0x3412);
  EXPECT_EQ(u16[1], 0xcdab);
  EXPECT_EQ(i16, 0x0201);
  EXPECT_EQ(u32, 0x44332211u);
  EXPECT_EQ(i32, 0x04030201);
  EXPECT_EQ(i, 0x05060708) << "ITEM_INT is not swapped";
  uint64_t bits;
  // Compared as bits, since the swapped double is a meaningless number: the bytes 3f f0, highest
  // in 1.0, end up lowest as f0 3f.
  std::memcpy(&bits, &d, sizeof bits);
  EXPECT_EQ(bits, 0x000000000000f03full);
}

// The first registration wins: the file holds 1, not 2, and the signature does not move. The same
// name in another instance or module is a separate item, and psg sorts before vdp.
TEST_F(StateSave, ADuplicateItemIsIgnoredWhileTheSameNameElsewhereIsKept) {
  uint8_t first = 1, second = 2, other_instance = 3, other_module = 4;
  state_item_u8("vdp", 0, "reg", &first, 1);
  uint32_t one = state_layout_crc();
  state_item_u8("vdp", 0, "reg", &second, 1);
  EXPECT_EQ(state_layout_crc(), one);
  state_item_u8("vdp", 1, "reg", &other_instance, 1);
  state_item_u8("psg", 0, "reg", &other_module, 1);
  save();
  Bytes file = testsupport::read_bytes(path);
  EXPECT_EQ(Bytes(file.begin() + 24, file.end()), (Bytes{4, 1, 3})) << "psg, vdp 0, vdp 1";
}

// The hooks are plain functions without arguments, so they leave their names in this shared list;
// a test clears it before each pass it checks.
std::vector<std::string> function_calls;
void f() { function_calls.push_back("f"); }
void g() { function_calls.push_back("g"); }
void h_tag1() { function_calls.push_back("h"); }

TEST_F(StateSave, FunctionsRunLatestFirstAndOnlyInTheirTagsPass) {
  uint8_t machine_byte = 1, cpu_byte = 2;
  state_item_u8("machine", 0, "byte", &machine_byte, 1);
  state_hook_before_save(f);
  state_hook_before_save(g);
  state_hook_after_load(f);
  state_hook_after_load(g);
  // From here on, registrations belong to tag 1; the ones above were made under tag 0.
  state_registry_tag_set(1);
  state_item_u8("z80", 0, "byte", &cpu_byte, 1);
  state_hook_before_save(h_tag1);
  state_hook_after_load(h_tag1);
  state_hook_before_save(f);  // the same function for another tag is no duplicate

  function_calls.clear();
  save(1);
  // Tag 0 runs first with g, f, its latest being g. Then comes tag 1, where f was registered after
  // h and so runs before it.
  EXPECT_EQ(function_calls, (std::vector<std::string>{"g", "f", "f", "h"}));

  machine_byte = cpu_byte = 0;
  function_calls.clear();
  // The file was saved with both tags and is still accepted, because the layout check covers the
  // whole registry whichever passes follow.
  EXPECT_EQ(load(0), 0);  // the machine's pass alone
  EXPECT_EQ(function_calls, (std::vector<std::string>{"g", "f"}));
  EXPECT_EQ(machine_byte, 1);
  EXPECT_EQ(cpu_byte, 0) << "the CPU's item waits for its own tag";
}

// The double registration runs in a child process, so the exit ends only that child. The empty
// pattern accepts whatever it prints.
TEST_F(StateSave, TheSameFunctionTwiceForOneTagEndsTheProgram) {
  EXPECT_EXIT(
      {
        state_hook_after_load(f);
        state_hook_after_load(f);
      },
      testing::ExitedWithCode(1), "");
}

TEST_F(StateSave, ClearingForgetsEverythingAndResetsTheTag) {
  uint8_t x = 0;
  state_registry_tag_set(3);
  state_item_u8("m", 0, "x", &x, 1);
  state_hook_before_save(f);
  state_registry_clear();
  EXPECT_EQ(state_save.state_tag, 0);
  // The CRC of an empty description is 0.
  EXPECT_EQ(state_layout_crc(), 0u);
  function_calls.clear();
  save();
  // Just the header is left, with no item bytes after it.
  EXPECT_EQ(testsupport::read_bytes(path).size(), 24u);
  EXPECT_TRUE(function_calls.empty());
}

}  // namespace
