// The -listinfo writer over made-up drivers: the quoting, the ROM lines with
// merges, regions and flags, the chip, video and sound lines, the input and
// DIP switch summaries, the history line and the status line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "src/chips/sn76496.h"
#include "src/input/inputports.h"
#include "src/machine/machine.h"
#include "src/romsets/roms.h"
#include "src/run/listinfo.h"
#include "src/run/wiring.h"
#include "src/sound/sndintrf.h"
#include "src/systems/coleco.h"
#include "src/ui/datafile.h"
#include "tests/support/globals_guard.h"
#include "tests/support/process.h"

namespace {

// What a writer puts on a stream, as text.
template <typename Write>
std::string written(Write write) {
  // The temporary file is open for update in binary mode, so one stream serves the writer and the
  // read-back, and the bytes return unchanged. It is deleted when closed.
  FILE* f = std::tmpfile();
  write(f);
  std::string text;
  // C requires a repositioning call between writing and reading on one stream; this one also sends
  // the buffered output to the file and goes back to its start.
  std::rewind(f);
  // The int keeps EOF distinct from a 0xff byte, which a char could confuse with it.
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  std::fclose(f);
  return text;
}

class ListInfo : public testing::Test {
 protected:
  void SetUp() override { wiring_install(); }  // the CPU and sound chip names
};

TEST_F(ListInfo, QuotedTextsEscapeControlsQuotesBackslashesAndBytesOutsideAscii) {
  struct Case {
    const char* text;
    // The whole output, enclosing quotes included.
    const char* out;
  };
  // Seven control characters have letter escapes; other control bytes, 0x7f and bytes above it
  // become \x with two lower-case hex digits. Where char is signed, 0xe9 is negative, so that row
  // would also show a sign-extended print. Null and empty text both give a bare pair of quotes.
  const Case cases[] = {
      {"Plain (text) 1-2", "\"Plain (text) 1-2\""},
      {"Tab\there \xe9", "\"Tab\\there \\xe9\""},
      {"\a\b\n\v\f\r", "\"\\a\\b\\n\\v\\f\\r\""},
      {"say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o/\""},
      {"\x01\x1f\x7f", "\"\\x01\\x1f\\x7f\""},
      {"", "\"\""},
      {nullptr, "\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(written([&](FILE* f) { info_print_quoted(f, c.text); }), c.out);
  }
}

// Parent of the drivers that are not clones. A record whose parent is this one has neither a romof
// nor a cloneof line.
const SystemDriver placeholder = {.source_path = "system", .parent = nullptr, .name = "root", .description = nullptr,
                                  .year = nullptr, .maker = nullptr, .config = nullptr, .port_defs = nullptr,
                                  .init_cb = nullptr, .rom_list = nullptr, .device_list = nullptr,
                                  .flags = SYSFLAG_PLACEHOLDER};

// Region numbers whose printed names the ROM lines are checked for. The clone's last region, 0xa5,
// has no name and is printed as its number instead.
constexpr uint32_t gfx2 = 0x8a, proms = 0x91, user8 = 0xa1;

TEST_F(ListInfo, RomLinesMergeWithTheParentsFileOfTheSameCrcAndNameRegionsAndFlags) {
  // Two CRCs occur twice here, so a lookup from the clone has to choose. 11111111 must give
  // same.rom although first.rom comes earlier, because the names agree; 22222222 has no file
  // called other.rom, so two.rom is taken and not dup.rom.
  const RomModule parent_roms[] = {
      rom_region(0x10000, REGION_CPU0, 0),
      rom_load("first.rom", 0, 0x1000, 0x11111111),
      rom_load("same.rom", 0x1000, 0x1000, 0x11111111),  // same CRC later, under the clone's name
      rom_load("two.rom", 0x2000, 0x1000, 0x22222222),
      rom_load("dup.rom", 0x3000, 0x1000, 0x22222222),
      rom_end(),
  };
  // A region's name and flags apply to the files listed after it, up to the next region. Two flags
  // are printed as words, dispose and soundonly, while the value 0x21 is printed as a number.
  // split.rom adds its continuation to its own length: 0x1000 + 0x1000 = 8192 bytes.
  const RomModule clone_roms[] = {
      rom_region(0x10000, REGION_CPU0, 0),
      rom_load("same.rom", 0, 0x1000, 0x11111111),   // a later file of its own name wins
      rom_load("other.rom", 0x1000, 0x1000, 0x22222222),  // the first of the CRC
      rom_load("split.rom", 0x4000, 0x1000, 0x33333333),
      rom_continue(0x8000, 0x1000),  // counts towards the size
      rom_region(0x2000, gfx2, RF_FREE_AFTER_START),
      rom_load("nodump.rom", 0, 0x800, 0),  // no CRC: no merge
      rom_region(0x100, proms, RF_SKIP_WITHOUT_SOUND),
      rom_load("p.rom", 0x10, 0x100, 0x44444444),
      rom_region(0x100, user8, 0x21),
      rom_load("u.rom", 0, 0x100, 0x55555555),
      rom_region(0x100, 0xa5, 0),
      rom_load("", 0, 0x100, 0x66666666),  // no name
      rom_end(),
  };
  SystemDriver parent{.source_path = "x", .parent = &placeholder, .name = "par", .description = nullptr,
                      .year = nullptr, .maker = nullptr, .config = nullptr, .port_defs = nullptr, .init_cb = nullptr,
                      .rom_list = parent_roms, .device_list = nullptr, .flags = 0};
  SystemDriver clone = parent;
  // The clone holds a pointer to the local parent, so both must live until the writer has
  // returned.
  clone.parent = &parent;
  clone.name = "kid";
  clone.rom_list = clone_roms;
  // Sizes are decimal but offsets are hexadecimal without a prefix: other.rom, 0x1000 bytes at
  // 0x1000, reads "size 4096" and "offs 1000". The nameless file keeps its line and only loses the
  // name field.
  EXPECT_EQ(written([&](FILE* f) { info_write_roms(f, &clone); }),
            "\tromof par\n"
            "\trom ( name same.rom merge same.rom size 4096 crc 11111111 region cpu1 offs 0 )\n"
            "\trom ( name other.rom merge two.rom size 4096 crc 22222222 region cpu1 offs 1000 )\n"
            "\trom ( name split.rom size 8192 crc 33333333 region cpu1 offs 4000 )\n"
            "\trom ( name nodump.rom size 2048 crc 00000000 region gfx2 flags dispose offs 0 )\n"
            "\trom ( name p.rom size 256 crc 44444444 region proms flags soundonly offs 10 )\n"
            "\trom ( name u.rom size 256 crc 55555555 region user8 flags 0x21 offs 0 )\n"
            "\trom ( size 256 crc 66666666 region 0xa5 offs 0 )\n");
  // the placeholder parent is no parent: no romof, no merges
  EXPECT_EQ(written([&](FILE* f) { info_write_roms(f, &parent); }),
            "\trom ( name first.rom size 4096 crc 11111111 region cpu1 offs 0 )\n"
            "\trom ( name same.rom size 4096 crc 11111111 region cpu1 offs 1000 )\n"
            "\trom ( name two.rom size 4096 crc 22222222 region cpu1 offs 2000 )\n"
            "\trom ( name dup.rom size 4096 crc 22222222 region cpu1 offs 3000 )\n");
}

// The summary takes the highest number, not a count of entries: the single button entry is button
// 3 and gives "buttons 3", the single coin entry is coin 2 and gives "coins 2", and the player
// flag on that coin gives "players 3". In a DIP name row the second value is the default, which is
// matched against the second value of the settings below it.
const InputPortDef ports[] = {
    {0, 0, PORT_START, nullptr},
    {0x01, 0x01, IPT_STICK_UP | IPF_NO_DIAGONALS, nullptr},
    {0x02, 0x02, IPT_BUTTON_1 + 2, nullptr},  // button 3
    {0x04, 0x04, (IPT_COIN_1 + 1) | IPF_PLAYER3, nullptr},
    {0x08, 0x08, IPT_SERVICE_SWITCH, nullptr},
    {0, 0, ipt_analog_params(25, 3), nullptr},  // parameters, not a player
    {0, 0, PORT_START, nullptr},
    {0x03, 0x02, IPT_DIP_NAME, "Lives"},
    {0x03, 0x03, IPT_DIP_SETTING, "3"},
    {0x03, 0x02, IPT_DIP_SETTING, "4 \"extra\""},
    {0x03, 0x02, IPT_DIP_SETTING, "5"},  // the last of the default's value
    {0x04, 0x04, IPT_DIP_NAME, "Demo Sounds"},
    {0x04, 0x00, IPT_DIP_SETTING, "Off"},  // no setting of the default's value
    {0, 0, IPT_TERMINATOR, nullptr},
};

TEST_F(ListInfo, AMachineRecordHasItsLinesInOrder) {
  const SnPsgConfig two_psgs = {2, {3000000, 3000000}, {100, 100}};
  MachineSetup setup{};
  setup.cpus[0].type_word = CPU_Z80 | CPU_FLAG_MUTE_HALTS;  // a sound CPU and no sound chip
  setup.cpus[0].clock_hz = 4000000;
  setup.cpus[2].type_word = CPU_Z80;  // after an empty entry
  setup.cpus[2].clock_hz = 2000000;
  // 57.5 is exact in a float, so the six printed decimals are certain.
  setup.frame_rate = 57.5f;
  // Both bounds are inclusive: 247 - 8 + 1 = 240 wide and 239 - 16 + 1 = 224 high. The transposed
  // orientation swaps them, so the record says vertical, x 224 y 240.
  setup.default_visible_rect = {8, 247, 16, 239};
  setup.total_colors = 32;
  // The year is not all digits, so no year line is expected. Of the flags, not working gives
  // status preliminary, rough colours give color imperfect, silent gives sound preliminary and the
  // 16-bit need gives colordeep 16.
  SystemDriver driver{.source_path = "x", .parent = &placeholder, .name = "mach",
                      .description = "Tab\there", .year = "19??", .maker = "Maker \"M\"", .config = &setup,
                      .port_defs = ports, .init_cb = nullptr, .rom_list = nullptr, .device_list = nullptr,
                      .flags = ORIENT_TRANSPOSE | SYSFLAG_NOT_WORKING | SYSFLAG_ROUGH_COLOURS | SYSFLAG_SILENT |
                               SYSFLAG_NEEDS_16BIT};
  // Setting texts go through the same quoting as descriptions. Lives has default value 2, shared
  // by two settings, and the later one is named; Demo Sounds has no match, so its default field is
  // left out.
  const std::string dips = "\tdipswitch ( name \"Lives\" entry \"3\" entry \"4 \\\"extra\\\"\" entry \"5\" default \"5\" )\n"
                           "\tdipswitch ( name \"Demo Sounds\" entry \"Off\" )\n";
  EXPECT_EQ(written([&](FILE* f) { info_write_machine(f, &driver); }),
            "machine (\n"
            "\tname mach\n"
            "\tdescription \"Tab\\there\"\n"
            "\tmanufacturer \"Maker \\\"M\\\"\"\n"
            "\tchip ( type cpu flags audio name Z80 clock 4000000 )\n"
            "\tchip ( type cpu name Z80 clock 2000000 )\n"
            "\tvideo ( screen raster orientation vertical x 224 y 240 colors 32 freq 57.500000 )\n"
            "\tsound ( channels 1 )\n"
            "\tinput ( players 3 control joy4way buttons 3 coins 2 service yes )\n" +
                dips +
                "\tdriver ( status preliminary color imperfect sound preliminary colordeep 16 )\n"
                ")\n\n");

  // a clone, stereo sound chips, a vector screen, a year of digits
  setup.cpus[0].type_word = CPU_Z80;
  // Both drivers point to this one setup, so it may change only after the first record has been
  // checked. The single sound entry describes two chips and must give two audio chip lines, each
  // with its own clock.
  setup.sounds[0] = {SOUND_SN76496, &two_psgs};
  setup.sound_flags = 1;
  // A vector screen has no x and y fields, but keeps its colors and freq.
  setup.video_flags = VIDEO_VECTOR_DISPLAY;
  // The null texts drop their lines, and null ports leave only "players 0". The real parent brings
  // a cloneof line, but no romof appears, as the driver has no ROM list. The new flags replace the
  // copied ones, so the orientation is horizontal again.
  SystemDriver clone = driver;
  clone.parent = &driver;
  clone.name = "mach2";
  clone.description = nullptr;
  clone.maker = nullptr;
  clone.year = "1983";
  clone.port_defs = nullptr;
  clone.flags = SYSFLAG_BAD_COLOURS | SYSFLAG_ROUGH_SOUND;
  EXPECT_EQ(written([&](FILE* f) { info_write_machine(f, &clone); }),
            "machine (\n"
            "\tname mach2\n"
            "\tyear 1983\n"
            "\tcloneof mach\n"
            "\tchip ( type cpu name Z80 clock 4000000 )\n"
            "\tchip ( type cpu name Z80 clock 2000000 )\n"
            "\tchip ( type audio name SN76496 clock 3000000 )\n"
            "\tchip ( type audio name SN76496 clock 3000000 )\n"
            "\tvideo ( screen vector orientation horizontal colors 32 freq 57.500000 )\n"
            "\tsound ( channels 2 )\n"
            "\tinput ( players 0 )\n"
            "\tdriver ( status good color preliminary sound imperfect colordeep 8 )\n"
            ")\n\n");
}

// The history line: the system's history and information texts from the data
// files, quoted, after the maker and before the ROM lines; none without text.
TEST_F(ListInfo, TheHistoryLineQuotesTheDataFilesTextsForTheSystem) {
  testsupport::GlobalsGuard globals;
  globals.keep(datafile_state);
  testsupport::TempDir dir;
  const std::string history_path = (dir.path / "history.dat").string();
  const std::string info_path = (dir.path / "tobuinfo.dat").string();
  // The state receives pointers into the two path strings, so these must stay alive and unchanged
  // while records are written.
  datafile_state.history_filename = history_path.c_str();
  datafile_state.tobuinfo_filename = info_path.c_str();
  std::string many_words;
  // 10 words of 6 characters, 90 of 7, 900 of 8 and 2000 of 9, spaces included, make 25890
  // characters, well past 16384.
  for (int i = 0; i < 3000; ++i) many_words += "word" + std::to_string(i) + " ";
  struct Case {
    const char* name;
    const char* history;  // null: no file
    std::string info;
    const char* line;  // null: no history line
  };
  // In the expected lines a text line's end becomes a space and an empty line becomes \n, so "H"
  // and an empty line read "H \n". Information follows history with nothing added between them.
  const Case cases[] = {
      {"no data files", nullptr, "", nullptr},
      {"no entry for the system", "$info=nosuch\n$bio\n\nH\n\n$end\n", "", nullptr},
      {"history with a quote and a control byte", "$info=coleco\n$bio\n\nA \"home\" console\x01.\n\n$end\n", "",
       "\thistory \"\\nA \\\"home\\\" console\\x01. \\n\"\n"},
      {"history, then information", "$info=coleco\n$bio\nH\n\n$end\n", "$info=coleco\n$tobu\nI\n\n$end\n",
       "\thistory \"H \\nI \\n\"\n"},
      {"information alone", nullptr, "$info=coleco\n$tobu\nI\n\n$end\n", "\thistory \"I \\n\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts without the files of the row before; removing a file that does not exist is
    // no error.
    std::filesystem::remove(history_path);
    std::filesystem::remove(info_path);
    if (c.history)
      testsupport::write_file(history_path, c.history);
    if (!c.info.empty())
      testsupport::write_file(info_path, c.info);
    // Indexes built from the previous row's files must go, or this row could be looked up in them.
    datafile_indexes_free();
    const std::string record = written([](FILE* f) { info_write_machine(f, &coleco); });
    const size_t at = record.find("\thistory ");
    if (!c.line) {
      EXPECT_EQ(at, std::string::npos) << record;
      continue;
    }
    // If the line is missing, substr throws on the npos position, and that fails the test too.
    EXPECT_EQ(record.substr(at, std::strlen(c.line)), c.line) << record;
    EXPECT_LT(record.find("\tmanufacturer "), at);
    EXPECT_GT(record.find("\trom ("), at);
  }

  // a text longer than the 16 KB buffer is cut before the word that does not fit
  std::filesystem::remove(info_path);
  testsupport::write_file(history_path, "$info=coleco\n$bio\n" + many_words + "\n\n$end\n");
  datafile_indexes_free();
  const std::string record = written([](FILE* f) { info_write_machine(f, &coleco); });
  const size_t at = record.find("\thistory \"word0 word1 ");
  ASSERT_NE(at, std::string::npos) << record.substr(0, 200);
  // Line breaks inside the text are escaped, so the first real newline ends the history line.
  const std::string line = record.substr(at, record.find('\n', at) - at);
  // The 11 is the tab, "history", a space and the two quotes, which leaves the text itself under
  // 16384 characters.
  EXPECT_LT(line.size(), 16384u + 11);
  EXPECT_GT(line.size(), 16000u);
  // Each word carries its trailing space, so a cut inside a word would put a letter or digit
  // before the closing quote.
  EXPECT_EQ(line.substr(line.size() - 2), " \"") << "whole words only";
  // The files vanish with the temporary directory, so no index of them is left for later tests in
  // this process.
  datafile_indexes_free();
}

TEST_F(ListInfo, TheListWritesOneRecordPerSystemInOrder) {
  SystemDriver a{.source_path = "x", .parent = nullptr, .name = "a", .description = nullptr, .year = "",
                 .maker = nullptr, .config = nullptr, .port_defs = nullptr, .init_cb = nullptr, .rom_list = nullptr,
                 .device_list = nullptr, .flags = 0};
  SystemDriver b = a;
  b.name = "b";
  // The null pointer ends the list. With no setup, the inclusive bounds of an all-zero rectangle
  // give x 1 y 1, not 0.
  const SystemDriver* list[] = {&a, &b, nullptr};
  // an empty year passes as digits; without a setup the lines read as empty
  const std::string record =
      "\tyear \n"
      "\tvideo ( screen raster orientation horizontal x 1 y 1 colors 0 freq 0.000000 )\n"
      "\tsound ( channels 0 )\n"
      "\tinput ( players 0 )\n"
      "\tdriver ( status good color good sound good colordeep 8 )\n"
      ")\n\n";
  EXPECT_EQ(written([&](FILE* f) { info_write_list(f, list); }),
            "machine (\n\tname a\n" + record + "machine (\n\tname b\n" + record);
}

}  // namespace
