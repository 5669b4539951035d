// The option tables through the parser: the handlers' conversions and
// refusals, the device options, the root table's group order and the defaults.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "src/devices/device.h"
#include "src/host/options.h"
#include "src/host/rc.h"
#include "src/machine/run_options.h"
#include "src/osd.h"
#include "support/option_rows.h"

namespace {

using testsupport::walk_rows;

// Text options without a default (the device options) start unset.
void clear_unset_texts() {
  // Applying the defaults gives such a row nothing to store, so without this a text set by an
  // earlier test would still be there.
  walk_rows(root_options, [](OptionRow* row) {
    if (row->type == OPT_STRING && !row->default_value)
      *static_cast<char**>(row->dest) = nullptr;
  });
}

// Empties the whole of run_options, not just the image list, so a caller that needs the options'
// defaults has to apply them again afterwards. With no images the loop does nothing, which lets
// SetUp and TearDown both call it.
void release_images() {
  for (int i = 0; i < run_options.cmdline_images_used; ++i)
    std::free(run_options.cmdline_images[i].name);
  // Has to follow the loop, because it wipes both the count and the name pointers the loop needs
  // to free the names.
  std::memset(&run_options, 0, sizeof run_options);
}

// Every test starts from the tables' defaults at priority 0 with no images.
class OptionTables : public testing::Test {
 protected:
  // The tables and option structs are globals shared by every test in the program, so whatever a
  // test leaves behind has to be undone here. Images go first, while their count is still valid,
  // and the defaults last, on top of the cleared fields. WrittenSettingsReadBackAsTheSameImages
  // also calls this halfway through.
  void SetUp() override {
    release_images();
    walk_rows(root_options, [](OptionRow* row) { row->priority = 0; });
    clear_unset_texts();
    host_options.frontend_show_help = 0;
    // release_images clears run_options only; these host_options fields have to be reset by hand.
    host_options.resolution_width = host_options.resolution_height = host_options.resolution_depth = 0;
    // The text printed while the defaults are applied is captured and dropped, so that it does not
    // mix with the test's own output.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(rc_default_texts_apply(root_options), 0);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
  }
  void TearDown() override { release_images(); }

  // Takes a long or a short name: debug_resolution and dr lead to the same row.
  static OptionRow* row(const char* name) {
    OptionRow* found = rc_lookup(root_options, name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // Applies a value, keeping what went to standard output and standard error.
  int apply(const char* name, const char* text, int priority = 2) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int result = rc_apply_value(row(name), text, priority);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return result;
  }
  // The dest of a text option points to a char pointer, which is null while the option is unset.
  static const char* text_of(const char* name) { return *static_cast<char**>(row(name)->dest); }

  // Both are replaced by each apply, so a check after two calls sees only the output of the
  // second.
  std::string out;
  std::string err;
};

// A refused value does not keep the old resolution: all three numbers drop to 0, the same state as
// auto, while the row's priority stays at that of the last accepted value. The largest side is
// 16384, so 16385x768 is refused.
TEST_F(OptionTables, ResolutionSetsTheThreeValuesOrRefusesAndClearsThem) {
  struct Case {
    const char* text;
    int result;
    int width, height, depth;
  };
  // Each case follows an accepted 640x480x16 at priority 1.
  const Case cases[] = {
      {"auto", 0, 0, 0, 0},
      {"1024x768", 0, 1024, 768, 16},  // two numbers keep the depth
      {"1024x768x24", 0, 1024, 768, 24},
      {"16384x16384x32", 0, 16384, 16384, 32},
      {"1024", -1, 0, 0, 0},
      {"1024x768x12", -1, 0, 0, 0},
      {"x768", -1, 0, 0, 0},
      {"-640x480", -1, 0, 0, 0},
      {"640x-480x8", -1, 0, 0, 0},
      {"16385x768", -1, 0, 0, 0},
      {"640x99999999999999999999", -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The non-zero start makes both effects visible: 1024x768 ends with depth 16 only because it
    // was set here, and the zeros after a refusal cannot be leftovers.
    ASSERT_EQ(apply("resolution", "640x480x16", 1), 0);
    EXPECT_EQ(apply("resolution", c.text), c.result);
    EXPECT_EQ(host_options.resolution_width, c.width);
    EXPECT_EQ(host_options.resolution_height, c.height);
    EXPECT_EQ(host_options.resolution_depth, c.depth);
    EXPECT_EQ(row("resolution")->priority, c.result == 0 ? 2 : 1);
    EXPECT_EQ(err, c.result == 0 ? "" : "error: invalid value for resolution: " + std::string(c.text) + "\n");
    // An accepted case leaves the row at priority 2, which would outrank the next case's starting
    // value at priority 1.
    row("resolution")->priority = 0;
  }
}

// Like resolution, a refused value clears both numbers instead of keeping 320x200. One number
// alone is refused, and so is a side of 20000.
TEST_F(OptionTables, DebugResolutionSetsTheDebuggerBitmapOrRefusesAndClears) {
  struct Case {
    const char* text;
    int result;
    int across, down;
  };
  const Case cases[] = {
      {"800x600", 0, 800, 600},     {"auto", 0, 0, 0},        {"800", -1, 0, 0},
      {"-800x600", -1, 0, 0},       {"800x20000", -1, 0, 0},  {"wide", -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // This value and the next both go in at priority 2 and the second still takes effect, so an
    // equal priority is enough to replace a value.
    ASSERT_EQ(apply("debug_resolution", "320x200"), 0);
    EXPECT_EQ(apply("dr", c.text), c.result);
    EXPECT_EQ(run_options.debugger_pixels_across, c.across);
    EXPECT_EQ(run_options.debugger_pixels_down, c.down);
    // The message says debugres although the value was given through dr.
    EXPECT_EQ(err, c.result == 0 ? "" : "error: invalid value for debugres: " + std::string(c.text) + "\n");
  }
}

TEST_F(OptionTables, BppAcceptsOnlyTheCoreDepths) {
  struct Case {
    const char* text;
    int result;
    int bpp;
  };
  // No starting value is applied between these cases, so each begins with the bpp the one before
  // it left. The two refused depths come after 0 and expect 0; keep that in mind when reordering
  // or adding rows.
  const Case cases[] = {
      {"15", 0, 15}, {"32", 0, 32}, {"8", 0, 8}, {"0", 0, 0}, {"24", -1, 0}, {"12", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Set by hand so that the check below can tell an accepted value, which raises it to 2, from a
    // refused one, which leaves it at 1.
    row("bpp")->priority = 1;
    EXPECT_EQ(apply("bpp", c.text), c.result);
    EXPECT_EQ(run_options.bpp, c.bpp);
    EXPECT_EQ(row("bpp")->priority, c.result == 0 ? 2 : 1);
    EXPECT_EQ(err, c.result == 0 ? "" : "error: invalid value for bpp: " + std::string(c.text) + "\n");
  }
}

// Counts with no limit of their own still cannot be negative: a frame count
// of -1 would run for ever, a refresh rate of -60 match no display mode.
TEST_F(OptionTables, CountsRefuseNegativesAndTakeAnyOtherInt) {
  // ftr is the short name of frames_to_run, and its case uses the lowest int; the highest,
  // 2147483647, is accepted.
  struct Case {
    const char* option;
    const char* text;
    int result;
    int stored;  // after 7 was set
  };
  const Case cases[] = {
      {"frames_to_run", "-1", -1, 7},         {"frames_to_run", "0", 0, 0},
      {"frames_to_run", "2147483647", 0, 2147483647}, {"ftr", "-2147483648", -1, 7},
      {"refresh", "-60", -1, 7},               {"refresh", "0", 0, 0},
      {"refresh", "144", 0, 144},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.text);
    ASSERT_EQ(apply(c.option, "7"), 0);
    EXPECT_EQ(apply(c.option, c.text), c.result);
    EXPECT_EQ(*static_cast<int*>(row(c.option)->dest), c.stored);
    // The message gives the row's long name even when the short one was used, so ftr is reported
    // as frames_to_run. Its wording has no colon after "error", unlike the messages for resolution
    // and bpp.
    EXPECT_EQ(err, c.result == 0 ? "" : "error invalid value for " + std::string(row(c.option)->name) + ": " + c.text + "\n");
  }
}

// The stored number is the text times 65536: 2.5 gives 163840 and 16 gives 1048576. Both ends of
// the range, 1 and 16, are accepted, and a refusal keeps the old value, where resolution would
// clear it.
TEST_F(OptionTables, BeamBecomesSixteenDotSixteenWithinItsRange) {
  struct Case {
    const char* text;
    int result;
    int beam;
  };
  // Each case follows 2.5; a refused value leaves its 163840.
  const Case cases[] = {
      {"2.5", 0, 163840}, {"1.0", 0, 65536}, {"16", 0, 1048576},
      {"1.00001", 0, 65536},  // truncated to 65536
      {"0.5", -1, 163840}, {"16.5", -1, 163840},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(apply("beam", "2.5"), 0);
    EXPECT_EQ(apply("beam", c.text), c.result);
    EXPECT_EQ(run_options.beam, c.beam);
  }
}

TEST_F(OptionTables, FlickerPercentBecomesALevelUpTo255) {
  struct Case {
    const char* text;
    float level;
  };
  // The level is the percentage of 255 with the fraction dropped: 50 gives 127.5 and is stored as
  // 127, 1 gives 2.55 and is stored as 2. The top value is 254, not 255.
  const Case cases[] = {{"100", 254.0f}, {"50", 127.0f}, {"0", 0.0f}, {"1", 2.0f}};
  for (const Case& c : cases) {
    EXPECT_EQ(apply("flicker", c.text), 0) << c.text;
    EXPECT_EQ(run_options.flicker, c.level) << c.text;
  }
}

TEST_F(OptionTables, EveryDeviceNameRegistersItsOwnType) {
  // The device type is the index into device_type_names, and the options start at type 1.
  for (int type = 1; type < DEVICE_TYPE_COUNT; ++type) {
    for (const char* name : {device_type_names[type].name, device_type_names[type].brief_name}) {
      SCOPED_TRACE(name);
      int before = run_options.cmdline_images_used;
      ASSERT_EQ(apply(name, "image.bin"), 0);
      ASSERT_EQ(run_options.cmdline_images_used, before + 1);
      EXPECT_EQ(run_options.cmdline_images[before].type, type);
      // The message carries the long device name for the brief option as well.
      EXPECT_EQ(out, "Image [image.bin] Registered for Device [" +
                         std::string(device_type_names[type].name) + "]\n");
      EXPECT_EQ(row(name)->priority, 2);
      // Starts the next name with an empty list; otherwise the images of all the names would add
      // up towards the limit of 32.
      release_images();
    }
  }
}

TEST_F(OptionTables, ThirtyThirdImageOptionIsRefused) {
  // Odd numbers go to cart and even ones to cassette, 16 each, so the limit is shown to count
  // images over all devices. Repeating an option adds an image and does not replace the earlier
  // one.
  for (int i = 0; i < 32; ++i)
    ASSERT_EQ(apply(i % 2 ? "cart" : "cassette", ("img" + std::to_string(i)).c_str()), 0) << i;
  EXPECT_EQ(apply("cart", "one.too.many"), -1);
  EXPECT_EQ(out, "Too many image names specified!\n");
  EXPECT_EQ(run_options.cmdline_images_used, 32);
}

TEST_F(OptionTables, EachDeviceOptionKeepsItsOwnImage) {
  ASSERT_EQ(apply("cart", "game.rom"), 0);
  ASSERT_EQ(apply("flop", "disk.dsk"), 0);
  for (int type = 1; type < DEVICE_TYPE_COUNT; ++type) {
    const char* name = device_type_names[type].name;
    // Type 1 is the device behind cart and type 2 the one behind flop; the others were not given
    // and must still be null.
    const char* expected = type == 1 ? "game.rom" : type == 2 ? "disk.dsk" : nullptr;
    const char* held = text_of(name);
    EXPECT_STREQ(held ? held : "(null)", expected ? expected : "(null)") << name;
  }
}

// The settings written after -cart game.rom read back as that one image.
TEST_F(OptionTables, WrittenSettingsReadBackAsTheSameImages) {
  rc_struct* rc = rc_new();
  // Deletes the rc on every way out, including the early return of a failed ASSERT.
  std::unique_ptr<rc_struct, void (*)(rc_struct*)> owner(rc, rc_delete);
  ASSERT_NE(rc, nullptr);
  ASSERT_EQ(rc_register_option(rc, root_options), 0);
  // This goes straight to root_options, the same table the rc has registered, so the rc writes out
  // what is set here.
  ASSERT_EQ(apply("cart", "game.rom"), 0);

  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(rc_stream_emit(rc, file, "plen.ini"), 0);
  std::rewind(file);
  // Reads at most 16384 bytes and then trims the string to what was read; settings that grow past
  // that would be cut off before the searches below.
  std::string written(4096 * 4, '\0');
  written.resize(std::fread(written.data(), 1, written.size(), file));
  EXPECT_NE(written.find("cartridge               game.rom\n"), std::string::npos);
  // An unset text is written as a comment line, so reading the file back does not register an
  // image called <NULL>.
  EXPECT_NE(written.find("# floppydisk            <NULL> (not set)\n"), std::string::npos);
  EXPECT_NE(written.find("tobuinfo_file           tobuinfo.dat\n"), std::string::npos);

  // Forgets the image and puts the priorities back to 0, so that the file's values, read at
  // priority 1, are not outranked by the 2 that cart was given.
  SetUp();
  std::rewind(file);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(rc_parse_stream(rc, file, "plen.ini", 1, 0), 0);
  std::string parse_out = testing::internal::GetCapturedStdout();
  std::string parse_err = testing::internal::GetCapturedStderr();
  std::fclose(file);
  EXPECT_EQ(parse_err, "");
  // Exactly one registration line: nothing else in the file may add an image.
  EXPECT_EQ(parse_out, "Image [game.rom] Registered for Device [cartridge]\n");
  ASSERT_EQ(run_options.cmdline_images_used, 1);
  EXPECT_STREQ(run_options.cmdline_images[0].name, "game.rom");
  EXPECT_EQ(run_options.cmdline_images[0].type, 1);
}

TEST_F(OptionTables, HelpUnderAllThreeNamesSetsShowHelp) {
  for (const char* word : {"-help", "-h", "-?", "--help"}) {
    // Cleared for each word, or the 1 set by the word before could pass the check.
    host_options.frontend_show_help = 0;
    rc_struct* rc = rc_new();
    std::unique_ptr<rc_struct, void (*)(rc_struct*)> owner(rc, rc_delete);
    ASSERT_NE(rc, nullptr);
    ASSERT_EQ(rc_register_option(rc, root_options), 0);
    char program[] = "plen";
    // The argument list takes writable char pointers, so the word is copied out of its constant.
    std::string option = word;
    char* argv[] = {program, option.data(), nullptr};
    EXPECT_EQ(rc_parse_commadline(rc, 2, argv, 2, nullptr), 0) << word;
    EXPECT_EQ(host_options.frontend_show_help, 1) << word;
  }
}

TEST(OptionTableLayout, GroupsComeInTheirFixedOrder) {
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(root_options[i].type, OPT_LINK) << "root row " << i;
  std::vector<std::string> titles;
  // The walk follows the links, so the titles of the linked tables arrive in one flat list, in
  // table order.
  walk_rows(root_options, [&](OptionRow* row) {
    if (row->type == OPT_SEPARATOR)
      titles.push_back(row->name);
  });
  const std::vector<std::string> expected = {
      "Frontend Related",        "Windows path and directory options",
      "Windows video options",   "Input device options",
      "Tobu CORE video options", "Tobu CORE vector game options",
      "Tobu CORE sound options", "Tobu CORE misc options",
      "PLEN specific options",   "Configuration options",
  };
  EXPECT_EQ(titles, expected);
  // each linked table opens with its own title
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(static_cast<OptionRow*>(root_options[i].dest)[0].type, OPT_SEPARATOR) << i;
}

TEST(OptionTableLayout, EveryNameIsUniqueAndFindsItsOwnRow) {
  std::set<std::string> seen;
  int rows = 0;
  // Separators are skipped because their name is a title, not an option that can be looked up.
  walk_rows(root_options, [&](OptionRow* row) {
    if (row->type == OPT_SEPARATOR || row->type == OPT_DELETED)
      return;
    ++rows;
    // Long and short names go into one set, so a short name that repeats another row's long name
    // is caught too. A row may have no short name.
    for (const char* name : {row->name, row->shortname}) {
      if (!name)
        continue;
      EXPECT_TRUE(seen.insert(name).second) << "duplicate name " << name;
      EXPECT_EQ(rc_lookup(root_options, name), row) << name;
    }
  });
  // The sum is 111, in ten terms, as many as there are titles in the order test; adding or
  // removing an option means changing its term.
  EXPECT_EQ(rows, 34 + 15 + 20 + 4 + 8 + 4 + 5 + 4 + 12 + 5);
}

// Runs without the fixture and plants values that differ from the defaults, so the checks pass
// only if registration itself stored them.
TEST(OptionDefaults, RegistrationAppliesEveryDefaultThroughTheHandlers) {
  // Comes before the planted values, since it zeroes run_options.
  release_images();
  clear_unset_texts();
  run_options.beam = 0;
  run_options.flicker = 9.0f;
  run_options.debugger_pixels_across = 7;
  host_options.resolution_width = host_options.resolution_depth = 7;
  rc_struct* rc = rc_new();
  std::unique_ptr<rc_struct, void (*)(rc_struct*)> owner(rc, rc_delete);
  ASSERT_NE(rc, nullptr);
  ASSERT_EQ(rc_register_option(rc, root_options), 0);
  // The beam's default goes through the same conversion as a typed value: 65536 is 1.0.
  EXPECT_EQ(run_options.beam, 65536);
  EXPECT_EQ(run_options.flicker, 0.0f);
  EXPECT_EQ(run_options.debugger_pixels_across, 0);
  EXPECT_EQ(host_options.resolution_width, 0);
  EXPECT_EQ(host_options.resolution_depth, 0);
  EXPECT_STREQ(host_options.tobuinfo_file, "tobuinfo.dat");
  EXPECT_STREQ(host_options.resolution, "auto");
  EXPECT_EQ(run_options.samplerate, 44100);
  EXPECT_EQ(host_options.frontend_show_clones, 1);
  EXPECT_EQ(host_options.readconfig, 1);
  EXPECT_EQ(host_options.gamma, 1.0f);
  EXPECT_EQ(run_options.cmdline_images_used, 0);
  // A device option has no default, so registration leaves it unset and adds no image.
  EXPECT_EQ(*static_cast<char**>(rc_lookup(root_options, "cartridge")->dest), nullptr);
}

}  // namespace
