// Image registration, the device-type table with its check and labels, and
// the bounded text copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "src/devices/device.h"
#include "src/devices/text.h"
#include "src/machine/run_options.h"
#include "src/osd.h"
#include "tests/support/globals_guard.h"

namespace {

// Starts each test with no registered images and a console that prints.
class Registration : public testing::Test {
 protected:
  void SetUp() override {
    // The guard takes run_options before clear() and the tests change it.
    globals.keep(run_options);
    clear();
    // The expected console texts below are compared exactly, so printing has to be on; the quiet
    // test turns it off for itself.
    run_options.quiet_host = 0;
  }
  void TearDown() override { clear(); }
  // Frees the names before the memset, because zeroing first would lose the pointers. The count
  // says how many slots own a name, so it is reset last, and a second call in a row then frees
  // nothing.
  static void clear() {
    for (int i = 0; i < run_options.cmdline_images_used; ++i)
      std::free(run_options.cmdline_images[i].name);
    std::memset(run_options.cmdline_images, 0, sizeof run_options.cmdline_images);
    run_options.cmdline_images_used = 0;
  }
  testsupport::GlobalsGuard globals;
  // Registers and returns the result, keeping what went to the console.
  static int register_capturing(int type, const char* name, std::string& console) {
    // Google Test allows one stdout capture at a time, so callers must end their own capture
    // before they come here.
    testing::internal::CaptureStdout();
    int result = register_device(type, name);
    console = testing::internal::GetCapturedStdout();
    return result;
  }
};

TEST_F(Registration, TypesOutsideOneToTwelveAreRefusedAndOthersRecorded) {
  struct Case {
    int type;
    int result;
    const char* console;
  };
  const Case cases[] = {
      {0, -1, "register_device() failed! - device type [0] is not valid\n"},
      {13, -1, "register_device() failed! - device type [13] is not valid\n"},
      {-1, -1, "register_device() failed! - device type [-1] is not valid\n"},
      {1, 0, "Image [game.rom] Registered for Device [cartridge]\n"},
      {12, 0, "Image [game.rom] Registered for Device [quickload]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    // Without a fresh start for each row, the count checked below would carry over from the row
    // before instead of being 0 or 1.
    clear();
    std::string console;
    EXPECT_EQ(register_capturing(c.type, "game.rom", console), c.result);
    EXPECT_EQ(console, c.console);
    // A refused type must take no slot, so the count stays 0 for types 0, 13 and -1.
    EXPECT_EQ(run_options.cmdline_images_used, c.result == 0 ? 1 : 0);
    if (c.result == 0) {
      EXPECT_EQ(run_options.cmdline_images[0].type, c.type);
    }
  }
}

TEST_F(Registration, KeepsItsOwnCopyOfTheNameInOrder) {
  // An array rather than a literal, so it can be overwritten after registration. It has 10 bytes,
  // and "changed!!" with its terminator fills exactly 10.
  char name[] = "first.rom";
  ASSERT_EQ(register_device(1, name), 0);
  ASSERT_EQ(register_device(5, "tape.cas"), 0);
  std::strcpy(name, "changed!!");
  ASSERT_EQ(run_options.cmdline_images_used, 2);
  // This compares addresses, not text: the record must not point at the caller's buffer, which by
  // now reads "changed!!".
  EXPECT_NE(run_options.cmdline_images[0].name, name);
  EXPECT_STREQ(run_options.cmdline_images[0].name, "first.rom");
  EXPECT_STREQ(run_options.cmdline_images[1].name, "tape.cas");
  EXPECT_EQ(run_options.cmdline_images[1].type, 5);
}

TEST_F(Registration, ThirtyThirdImageIsRefused) {
  testing::internal::CaptureStdout();
  // The types cycle through 1 to 12, so i = 11 gives 12, i = 12 gives 1 again and i = 31 gives 8.
  // Each name comes from a temporary string that is gone after the call, so the check of "img31"
  // below also relies on the copy.
  for (int i = 0; i < 32; ++i)
    ASSERT_EQ(register_device(1 + i % 12, ("img" + std::to_string(i)).c_str()), 0) << i;
  testing::internal::GetCapturedStdout();
  std::string console;
  EXPECT_EQ(register_capturing(1, "extra.rom", console), -1);
  EXPECT_EQ(console, "Too many image names specified!\n");
  EXPECT_EQ(run_options.cmdline_images_used, 32);
  EXPECT_STREQ(run_options.cmdline_images[31].name, "img31");
}

TEST_F(Registration, QuietHostPrintsNothingButStillRegisters) {
  run_options.quiet_host = 1;
  std::string console;
  EXPECT_EQ(register_capturing(1, "game.rom", console), 0);
  EXPECT_EQ(console, "");
  // Quiet mode hides the message only: the refusal still returns -1, and the count below stays at
  // the one image registered before.
  EXPECT_EQ(register_capturing(0, "game.rom", console), -1);
  EXPECT_EQ(console, "");
  EXPECT_EQ(run_options.cmdline_images_used, 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(console_printf("%s", "hidden"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(DeviceTypes, TableIsInTypeOrderAndEndsWithTypeThirteen) {
  // The bound is inclusive, because the table has one row more than DEVICE_TYPE_COUNT: the end
  // row, whose type equals the count.
  for (int i = 0; i <= DEVICE_TYPE_COUNT; ++i)
    EXPECT_EQ(device_type_names[i].type, i) << "row " << i;
}

TEST(DeviceTypes, TheTableCheckFindsRowsOutOfOrderAndMissingRows) {
  using Table = std::vector<DeviceTypeName>;
  // The + 1 brings the end row into the copy. The helpers below change copies of this one, so the
  // program's own table is never touched.
  const Table good(device_type_names, device_type_names + DEVICE_TYPE_COUNT + 1);
  auto without = [&](int row) {
    Table t = good;
    t.erase(t.begin() + row);
    return t;
  };
  auto swapped = [&](int a, int b) {
    Table t = good;
    std::swap(t[a], t[b]);
    return t;
  };
  const std::string order = "PLEN Validity Error - Device struct array order mismatch\n";
  const std::string missing = "PLEN Validity Error - Device struct entry missing\n";
  struct Case {
    const char* name;
    Table table;
    int result;
    std::string console;
  };
  // A row whose type differs from its place gives one order message, so a swap gives two. Without
  // row 5, types 6 to 12 move to places 5 to 11, which makes seven order messages, and the end row
  // lands in place 12, which is reported as a missing entry. Without row 12 nothing shifts but the
  // end row, so that message stands alone.
  const Case cases[] = {
      {"the program's table", good, 0, ""},
      {"two rows swapped", swapped(1, 2), 1, order + order},
      {"the last type's row missing", without(12), 1, missing},
      {"a middle row missing", without(5), 1, std::string() + order + order + order + order + order + order + order + missing},
      {"the end row left empty", [&] {
         Table t = good;
         // A value-initialised row has type 0, which does not match the last place, hence the
         // single order message.
         t.back() = DeviceTypeName{};
         return t;
       }(), 1, order},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    // The size handed over counts the end row too.
    int result = devices_table_check(c.table.data(), static_cast<int>(c.table.size()));
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(console, c.console) << c.name;
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(devices_validity_check(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(DeviceTypes, LabelsAndUnknownOutsideTheTable) {
  struct Case {
    int type;
    const char* long_label;
    const char* short_label;
  };
  // Type 13 has a row in the table, but it is the end row, so it must read as UNKNOWN just like 99
  // and -1.
  const Case cases[] = {
      {0, "NONE", "NONE"},         {1, "cartridge", "cart"},  {2, "floppydisk", "flop"},
      {5, "cassette", "cass"},     {11, "snapshot", "dump"},  {12, "quickload", "quik"},
      {13, "UNKNOWN", "UNKNOWN"},  {99, "UNKNOWN", "UNKNOWN"}, {-1, "UNKNOWN", "UNKNOWN"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(devtype_long_label(c.type), c.long_label) << "type " << c.type;
    EXPECT_STREQ(devtype_short_label(c.type), c.short_label) << "type " << c.type;
  }
}

// Each case starts from a buffer of '#' holding `before`, so bytes written
// past the size show up.
struct CopyCase {
  const char* name;
  const char* before;
  const char* src;
  // The size of the whole destination, terminator included, for both the copy and the append.
  std::size_t size;
  const char* after;
};

std::string run_copy(void (*copy)(char*, const char*, std::size_t), const CopyCase& c,
                     bool& wrote_past_size) {
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  // The + 1 copies the terminator as well; without it an append would not find where the present
  // text ends.
  std::memcpy(buffer, c.before, std::strlen(c.before) + 1);
  copy(buffer, c.src, c.size);
  wrote_past_size = false;
  // Starts behind both the allowed size and the text the test placed itself. With size 0 and "old"
  // that is byte 4, and a wrong write to bytes 0 to 3 shows in the returned text instead.
  for (std::size_t i = std::max(c.size, std::strlen(c.before) + 1); i < sizeof buffer; ++i)
    wrote_past_size |= buffer[i] != '#';
  // The bounded length keeps the read inside the buffer if a copy left no terminator; the result
  // would then run on into the '#' bytes and fail the comparison.
  return std::string(buffer, strnlen(buffer, sizeof buffer));
}

TEST(BoundedText, StrcpyKeepsWithinSizeAndTerminates) {
  // At most size - 1 characters are kept: "abcdef" into 4 bytes gives "abc" and a terminator.
  const CopyCase cases[] = {
      {"size 0 writes nothing", "old", "new", 0, "old"},
      {"size 1 gives empty", "old", "new", 1, ""},
      {"exact fit", "", "abc", 4, "abc"},
      {"cut to size - 1", "", "abcdef", 4, "abc"},
      {"empty source", "old", "", 8, ""},
  };
  for (const CopyCase& c : cases) {
    bool wrote_past_size;
    EXPECT_EQ(run_copy(bounded_strcpy, c, wrote_past_size), c.after) << c.name;
    EXPECT_FALSE(wrote_past_size) << c.name;
  }
}

TEST(BoundedText, StrcatCountsThePresentTextAndTheTerminator) {
  // The room for new text is size minus the present length minus 1. With "ab" in 5 bytes that is
  // 2, so "cdef" is cut to "cd"; with "abcd" it is 0 and nothing is added.
  const CopyCase cases[] = {
      {"size 0 writes nothing", "ab", "cd", 0, "ab"},
      {"room to spare", "ab", "cd", 8, "abcd"},
      {"exact fit", "ab", "cd", 5, "abcd"},
      {"cut to what is left", "ab", "cdef", 5, "abcd"},
      {"already full", "abcd", "x", 5, "abcd"},
      {"into empty", "", "xyz", 3, "xy"},
  };
  for (const CopyCase& c : cases) {
    bool wrote_past_size;
    EXPECT_EQ(run_copy(bounded_strcat, c, wrote_past_size), c.after) << c.name;
    EXPECT_FALSE(wrote_past_size) << c.name;
  }
}

TEST(BoundedText, StrcatTerminatesADestinationThatHadNoRoomForItsTerminator) {
  // The first four bytes hold no terminator, so within size 4 the text has no end. The call has to
  // give up the 'd' for a terminator and leave byte 4 alone.
  char buffer[8] = {'a', 'b', 'c', 'd', '#', '#', '#', '#'};
  bounded_strcat(buffer, "x", 4);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(buffer[4], '#');
}

}  // namespace
