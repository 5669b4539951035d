// The driver list reports over a made-up list that holds what the one-system
// build cannot show: clones of one parent, ROMs shared under other names,
// complemented CRCs and CRC 0, ROM_CONTINUE chunks, length words of no
// length, tall, square, vector and 50 Hz-looking screens, years outside
// 1980-1995 and an empty first CPU entry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/host/reports.h"
#include "src/machine/machine.h"
#include "src/romsets/roms.h"
#include "src/run/wiring.h"
#include "support/globals_guard.h"

namespace {

SystemDriver system(const char* name, const SystemDriver* parent, const char* description, const char* year,
                    const MachineSetup* setup, const RomModule* roms) {
  SystemDriver d{};
  d.source_path = "systems/made_up";
  d.parent = parent;
  d.name = name;
  d.description = description;
  d.year = year;
  d.maker = "Maker";
  d.config = setup;
  d.rom_list = roms;
  return d;
}

MachineSetup screen(Rect visible, float rate, uint32_t first_cpu = CPU_Z80, uint32_t video_flags = 0) {
  MachineSetup m{};
  m.cpus[0].type_word = first_cpu;
  m.cpus[1].type_word = first_cpu == 0 ? CPU_Z80 : 0;  // an empty first entry hides a CPU behind it
  m.frame_rate = rate;
  m.default_visible_rect = visible;
  m.video_flags = video_flags;
  return m;
}

// A file entry with its length word as given.
RomModule raw_load(const char* name, uint32_t length_word, uint32_t crc) {
  return {reinterpret_cast<uintptr_t>(name), 0, length_word, crc};
}

SystemDriver placeholder_record() {
  SystemDriver d = system("root", nullptr, nullptr, nullptr, nullptr, nullptr);
  d.flags = SYSFLAG_PLACEHOLDER;
  return d;
}
const SystemDriver placeholder = placeholder_record();

struct MadeUpList {
  const MachineSetup wide = screen({0, 319, 0, 256}, 60.0f);             // 320x257
  const MachineSetup tall_screen = screen({8, 231, 0, 255}, 60.0f);      // 224x256
  const MachineSetup square_screen = screen({0, 243, 0, 243}, 60.0f, 0);  // 244 lines; first CPU entry empty
  const MachineSetup vector_screen = screen({0, 199, 0, 299}, 60.0f, CPU_Z80, VIDEO_VECTOR_DISPLAY);
  const MachineSetup at_57 = screen({0, 319, 0, 249}, 57.0f);            // 320x250, not above 57 Hz
  const MachineSetup pal_screen = screen({0, 319, 16, 260}, 57.5f, CPU_Z80 | CPU_FLAG_MUTE_HALTS);  // 320x245

  const std::vector<RomModule> alpha_roms = {
      rom_region(0x10000, REGION_CPU0, 0),
      rom_load("a1.rom", 0x0000, 0x1000, 0x11111111),
      rom_load("a2.rom", 0x1000, 0x1000, 0x22222222),
      rom_continue(0x3000, 0x800),
      rom_reload(0x4000, 0x1000),  // no bytes of its own
      rom_load("a3.rom", 0x5000, 0x100, 0),  // no good dump known
      rom_fill(0x6000, 0x100, 0xff),
      rom_region(0x1000, 0x82, 0),
      rom_load("c.rom", 0x0000, 0x1000, 0x44444444),
      rom_end(),
  };
  const std::vector<RomModule> alphaj_roms = {
      rom_region(0x10000, REGION_CPU0, 0),
      rom_load("a1.rom", 0, 0x1000, ~0x11111111u),  // a bad dump of the parent's: agrees
      rom_load("a2.rom", 0x1000, 0x1000, 0x2222aaaa),
      rom_load("a2j.rom", 0x2000, 0x1000, 0x22222222),  // the parent's a2.rom under another name
      rom_load("a3.rom", 0x5000, 0x100, 0x12345678),
      rom_load("c.rom", 0x6000, 0x1000, 0x44444444),
      rom_load("d.rom", 0x7000, 0x1000, 0x66666666),
      rom_end(),
  };
  const std::vector<RomModule> alphab_roms = {
      rom_region(0x10000, REGION_CPU0, 0),
      rom_load("a1.rom", 0, 0x1000, 0),  // no good dump: agrees
      rom_load("d.rom", 0x1000, 0x1000, 0x77777777),
      rom_load("c2.rom", 0x2000, 0x1000, 0x44444444),
      rom_load("e.rom", 0x3000, 0x1000, 0x77777777),  // d.rom's CRC in the same set: no finding
      rom_end(),
  };
  const std::vector<RomModule> tall_roms = {rom_region(0x2000, REGION_CPU0, 0),
                                            rom_load("t.rom", 0, 0x2000, 0x11111111), rom_end()};
  // the parent's ROM under its name, and a copy under another: the name agrees
  const std::vector<RomModule> tallc_roms = {rom_region(0x4000, REGION_CPU0, 0),
                                             rom_load("t.rom", 0, 0x2000, 0x11111111),
                                             rom_load("t2.rom", 0x2000, 0x2000, 0x11111111), rom_end()};
  const std::vector<RomModule> square_roms = {
      rom_region(0x100000, REGION_CPU0, 0),
      raw_load("z.rom", ROMLEN_ZERO | ROMLEN_MAY_SKIP, 0x99999999),  // the low 11 bits all set: no length
      raw_load("big.rom", 0x3ff, 0x88888888),                        // 0xff << 12
      rom_end(),
  };
  const std::vector<RomModule> vec_roms = {rom_region(0x800, REGION_CPU0, 0),
                                           rom_load("v.rom", 0, 0x800, 0x5a5a5a5a), rom_end()};
  const std::vector<RomModule> pal_roms = {rom_region(0x400, REGION_CPU0, 0),
                                           rom_load("p.rom", 0, 0x400, 0xabcdef01), rom_end()};

  SystemDriver alpha = system("alpha", &placeholder, "Alpha", "1980", &wide, alpha_roms.data());
  SystemDriver alphaj = system("alphaj", &alpha, "Alpha (Japan)", "1981", &wide, alphaj_roms.data());
  SystemDriver alphab = system("alphab", &alpha, "Alpha (bootleg)", "1981", &wide, alphab_roms.data());
  SystemDriver tall = system("tall", &placeholder, "Tall", "1979", &tall_screen, tall_roms.data());
  SystemDriver tallc = system("tallc", &tall, "Tall (set 2)", "1980", &tall_screen, tallc_roms.data());
  SystemDriver square = system("square", &placeholder, "Square", "1995", &square_screen, square_roms.data());
  SystemDriver vec = system("vec", nullptr, "Vector", "1995", &vector_screen, vec_roms.data());
  SystemDriver odd = system("odd", &placeholder, "Odd", "19??", &at_57, nullptr);
  SystemDriver pal = system("pal", &placeholder, "Pal", "1990", &pal_screen, pal_roms.data());
  std::vector<const SystemDriver*> list = {&alpha, &alphaj, &alphab, &tall, &tallc, &square, &vec, &odd, &pal, nullptr};
};

struct Printed {
  int result;
  std::string out, err;
};
template <typename Report>
Printed printed(Report report) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int result = report();
  std::string out = testing::internal::GetCapturedStdout();
  return {result, out, testing::internal::GetCapturedStderr()};
}

class Reports : public testing::Test {
 protected:
  void SetUp() override {
    wiring_install();  // the CPU names
    globals.keep(reports_state);
  }
  testsupport::GlobalsGuard globals;
  MadeUpList m;
};

TEST_F(Reports, EachReportPrintsWhatTheMadeUpListHolds) {
  struct Case {
    const char* report;
    int (*run)(DriverList);
    const char* out;
  };
  const Case cases[] = {
      // main raster screens only: the vector screen and the clone are passed over
      {"-wrongorientation", report_wrong_orientation,
       "tall 224x256\n"
       "square 244x244\n"},
      // more than 57 frames a second on 245 to 256 lines
      {"-wrongfps", report_wrong_fps,
       "tall 224x256 60.000000Hz\n"
       "pal 320x245 57.500000Hz\n"},
      // every file entry, CRC 0 too; chunks, reloads and fills are no files
      {"-listcrc", report_crcs,
       "11111111 a1.rom       Alpha\n"
       "22222222 a2.rom       Alpha\n"
       "00000000 a3.rom       Alpha\n"
       "44444444 c.rom        Alpha\n"
       "eeeeeeee a1.rom       Alpha (Japan)\n"
       "2222aaaa a2.rom       Alpha (Japan)\n"
       "22222222 a2j.rom      Alpha (Japan)\n"
       "12345678 a3.rom       Alpha (Japan)\n"
       "44444444 c.rom        Alpha (Japan)\n"
       "66666666 d.rom        Alpha (Japan)\n"
       "00000000 a1.rom       Alpha (bootleg)\n"
       "77777777 d.rom        Alpha (bootleg)\n"
       "44444444 c2.rom       Alpha (bootleg)\n"
       "77777777 e.rom        Alpha (bootleg)\n"
       "11111111 t.rom        Tall\n"
       "11111111 t.rom        Tall (set 2)\n"
       "11111111 t2.rom       Tall (set 2)\n"
       "99999999 z.rom        Square\n"
       "88888888 big.rom      Square\n"
       "5a5a5a5a v.rom        Vector\n"
       "abcdef01 p.rom        Pal\n"},
      // one CRC under two names in two sets, from the earlier set; the same
      // name in both, or two names in one set, is no finding
      {"-listdupcrc", report_duplicate_crcs,
       "11111111 a1.rom       alpha    <-> t.rom        tall    \n"
       "11111111 a1.rom       alpha    <-> t.rom        tallc   \n"
       "11111111 a1.rom       alpha    <-> t2.rom       tallc   \n"
       "22222222 a2.rom       alpha    <-> a2j.rom      alphaj  \n"
       "44444444 c.rom        alpha    <-> c2.rom       alphab  \n"
       "44444444 c.rom        alphaj   <-> c2.rom       alphab  \n"
       "11111111 t.rom        tall     <-> t2.rom       tallc   \n"},
      // a parent meets each clone from its side, two clones of one parent
      // meet from the earlier; a complemented CRC or CRC 0 agrees, and where
      // nothing of the name agrees the parent's CRC is looked for under other names
      // (not where the name agrees: tallc's t2.rom)
      {"-listwrongmerge", report_wrong_merges,
       "a2.rom       22222222 alpha    <-> 2222aaaa alphaj  \n"
       "22222222 a2.rom       alpha    <-> a2j.rom      alphaj  \n"
       "44444444 c.rom        alpha    <-> c2.rom       alphab  \n"
       "44444444 c.rom        alphaj   <-> c2.rom       alphab  \n"
       "d.rom        66666666 alphaj   <-> 77777777 alphab  \n"},
      // main sets: files and their continuations; a length word of all ones
      // in its low 11 bits counts nothing, a set without a ROM list 0
      {"-listromsize", report_rom_sizes,
       "alpha   \t1980 \t14592\n"
       "tall    \t1979 \t8192\n"
       "square  \t1995 \t1044480\n"
       "vec     \t1995 \t2048\n"
       "odd     \t19?? \t0\n"
       "pal     \t1990 \t1024\n"},
      // main sets by the CPU of their first entry, flag bits ignored; 1979,
      // "19??", the clone in 1980 and the empty first entry count nowhere
      {"-listcpu", report_cpus_by_year,
       "\tZ80\n"
       "1980\t1\n1981\t0\n1982\t0\n1983\t0\n1984\t0\n1985\t0\n1986\t0\n1987\t0\n"
       "1988\t0\n1989\t0\n1990\t1\n1991\t0\n1992\t0\n1993\t0\n1994\t0\n1995\t1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    Printed p = printed([&] { return c.run(m.list.data()); });
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.out, c.out);
    EXPECT_EQ(p.err, "");
  }
}

// Stands in for the audit: the sets whose own ROMs are all missing.
const char* const absent_sets[] = {"alphaj", "tall", "vec"};
int listed_as_absent(const SystemDriver* system) {
  for (const char* name : absent_sets)
    if (std::strcmp(system->name, name) == 0)
      return 1;
  return 0;
}
int none_absent(const SystemDriver*) { return 0; }

TEST_F(Reports, LmrPrintsItsHeaderOnceAndNamesEveryParentAndCountsItsProgress) {
  const std::string progress = "11%\r22%\r33%\r44%\r55%\r66%\r77%\r88%\r100%\r";
  const std::string lines =
      "alphaj    alpha     Alpha (Japan)\n"
      "tall      root      Tall\n"       // the placeholder by its name
      "vec                 Vector\n";  // no parent at all
  reports_state.lmr_header_pending = 1;
  Printed none = printed([&] { return report_missing_own_roms(m.list.data(), none_absent); });
  EXPECT_EQ(none.result, 0);
  EXPECT_EQ(none.out, "");  // the header waits for a first line
  EXPECT_EQ(none.err, progress);
  Printed first = printed([&] { return report_missing_own_roms(m.list.data(), listed_as_absent); });
  EXPECT_EQ(first.result, 0);
  EXPECT_EQ(first.out, "game      clone of  description\n--------  --------  -----------\n" + lines);
  EXPECT_EQ(first.err, progress);
  Printed again = printed([&] { return report_missing_own_roms(m.list.data(), listed_as_absent); });
  EXPECT_EQ(again.out, lines);  // once per run
}

}  // namespace
