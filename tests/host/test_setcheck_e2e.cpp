// The set checks and the ROM identification through the real program, on a
// BIOS folder made for each case: a file with the real BIOS's CRC-32, the
// free demo BIOS (which the ROM list flags as a wrong checksum), a missing
// file, wrong lengths and a zip with a damaged member, in a set folder or a
// zip; then -romident and -isknown on files, a folder and zips. Every
// command ends with status 0.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/process.h"
#include "tests/support/crc.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::run_plen;
using testsupport::TempDir;
using testsupport::write_file;

constexpr uint32_t bios_crc = 0x3aa93ef3;  // the ColecoVision BIOS in our ROM list

using testsupport::crc_of;
using testsupport::hex8;

// 8 KB of our own bytes whose last four are chosen so that the whole has the
// given CRC-32 (the CRC is linear: four bytes can steer it anywhere). Nothing
// of the real BIOS is in it; only its checksum is.
std::string bytes_with_crc(uint32_t target) {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[n] = c;
  }
  std::string data(0x2000 - 4, '\0');
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<char>(i * 31 + 7);
  // the register after the bytes so far, and the one the four bytes must start
  // from to end in the target: the top bytes of the table's rows are unique,
  // so each step can be undone
  const uint32_t before = ~crc_of(data);
  uint32_t reg = ~target;
  for (int step = 0; step < 4; ++step) {
    uint32_t k = 0;
    while ((table[k] >> 24) != (reg >> 24))
      ++k;
    reg = ((reg ^ table[k]) << 8) | k;
  }
  const uint32_t patch = before ^ reg;
  for (int i = 0; i < 4; ++i)
    data.push_back(static_cast<char>(patch >> (8 * i)));
  return data;
}

std::string demo_bios() { return read_file(fs::path(PLEN_DEMO_DIR) / "coleco.rom"); }

void zip_into(const fs::path& zip, const fs::path& staging, const std::string& member, const std::string& data,
              const char* flags) {
  fs::create_directories(staging);
  fs::create_directories(zip.parent_path());
  write_file(staging / member, data);
  const std::string command =
      "cd '" + staging.string() + "' && zip -q " + flags + " '" + zip.string() + "' '" + member + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  fs::remove_all(staging);
}

// A stored member with one byte of its data flipped, its directory as it was.
void damaged_zip(const fs::path& zip, const fs::path& staging, const std::string& member, const std::string& data) {
  zip_into(zip, staging, member, data, "-0");
  std::string bytes = read_file(zip);
  const size_t at = bytes.find(data.substr(0, 64));
  ASSERT_NE(at, std::string::npos);
  bytes[at + 100] = static_cast<char>(bytes[at + 100] ^ 0x5a);
  write_file(zip, bytes);
}

std::string line(const std::string& tail) { return "coleco  : coleco.rom      8192 bytes 3aa93ef3 " + tail + "\n"; }

TEST(SetCheckProgram, VerifyromsReportsEachStateOfTheBiosSet) {
  const std::string demo = demo_bios();
  ASSERT_EQ(demo.size(), 0x2000u);
  ASSERT_NE(crc_of(demo), bios_crc);
  const std::string real_crc = bytes_with_crc(bios_crc);
  ASSERT_EQ(crc_of(real_crc), bios_crc);
  const std::string bad = "romset coleco is bad\n1 romsets found, 0 were OK.\n";
  const std::string none = "romset \"       *\" not found!\n";
  struct Case {
    const char* name;
    std::function<void(const fs::path& bios, const fs::path& staging)> make;
    std::string out;
  };
  const Case cases[] = {
      {"the real BIOS's checksum in the set's folder",
       [&](const fs::path& bios, const fs::path&) {
         fs::create_directories(bios / "coleco");
         write_file(bios / "coleco" / "coleco.rom", real_crc);
       },
       "1 romsets found, 1 were OK.\n"},
      {"the real BIOS's checksum in the set's zip",
       [&](const fs::path& bios, const fs::path& staging) {
         zip_into(bios / "coleco.zip", staging, "coleco.rom", real_crc, "-9");
       },
       "1 romsets found, 1 were OK.\n"},
      {"the real BIOS's checksum under another name in the zip: found by its CRC",
       [&](const fs::path& bios, const fs::path& staging) {
         zip_into(bios / "coleco.zip", staging, "bios.bin", real_crc, "-9");
       },
       "1 romsets found, 1 were OK.\n"},
      {"the free demo BIOS in the set's folder",
       [&](const fs::path& bios, const fs::path&) {
         fs::create_directories(bios / "coleco");
         write_file(bios / "coleco" / "coleco.rom", demo);
       },
       line("INCORRECT CHECKSUM: " + hex8(crc_of(demo))) + bad},
      {"the free demo BIOS in the set's zip",
       [&](const fs::path& bios, const fs::path& staging) {
         zip_into(bios / "coleco.zip", staging, "coleco.rom", demo, "-9");
       },
       line("INCORRECT CHECKSUM: " + hex8(crc_of(demo))) + bad},
      {"missing: an empty set folder",
       [&](const fs::path& bios, const fs::path&) { fs::create_directories(bios / "coleco"); },
       line("NOT FOUND") + bad},
      {"missing: a zip of other files",
       [&](const fs::path& bios, const fs::path& staging) {
         zip_into(bios / "coleco.zip", staging, "readme.txt", "not a ROM\n", "-9");
       },
       line("NOT FOUND") + bad},
      {"too short: half the demo BIOS",
       [&](const fs::path& bios, const fs::path&) {
         fs::create_directories(bios / "coleco");
         write_file(bios / "coleco" / "coleco.rom", demo.substr(0, 0x1000));
       },
       line("INCORRECT LENGTH:     4096") + bad},
      {"too long: the demo BIOS twice, in the zip",
       [&](const fs::path& bios, const fs::path& staging) {
         zip_into(bios / "coleco.zip", staging, "coleco.rom", demo + demo, "-9");
       },
       line("INCORRECT LENGTH:    16384") + bad},
      {"a zip whose member's data is damaged: reported, never good",
       [&](const fs::path& bios, const fs::path& staging) {
         damaged_zip(bios / "coleco.zip", staging, "coleco.rom", real_crc);
       },
       "Error in zipfile @/coleco.zip\nThe zipfile seems to be corrupt, please check it\n" + line("NOT FOUND") + bad},
      {"the BIOS loose in the biospath is no set",
       [&](const fs::path& bios, const fs::path&) {
         fs::create_directories(bios);
         write_file(bios / "coleco.rom", real_crc);
       },
       none},
      {"no biospath folder", [](const fs::path&, const fs::path&) {}, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path bios = dir.path / "bios";
    c.make(bios, dir.path / "staging");
    std::string out = c.out;
    if (size_t at = out.find('@'); at != std::string::npos)
      out.replace(at, 1, bios.string());
    auto r = run_plen({"-verifyroms", "-rp", bios.string()}, dir.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.err, "100%\r");
  }
}

// Each set check option and each form of the name, on the demo BIOS in the
// set's folder.
TEST(SetCheckProgram, EachOptionAndNameFormOnTheDemoBios) {
  const std::string demo = demo_bios();
  const std::string demo_line = line("INCORRECT CHECKSUM: " + hex8(crc_of(demo)));
  const std::string counts = "1 romsets found, 0 were OK.\n";
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{"-verifyroms"}, demo_line + "romset coleco is bad\n" + counts, "100%\r"},
      {{"coleco", "-verifyroms"}, demo_line + "romset coleco is bad\n" + counts, "100%\r"},
      {{"CO*", "-verifyroms"}, demo_line + "romset coleco is bad\n" + counts, "100%\r"},
      {{"xyz", "-verifyroms"}, "romset \"     xyz\" not supported!\n", ""},
      {{"-vset"}, demo_line + "romset coleco is bad\n" + counts, "100%\r"},
      {{"-verifysets"}, "romset coleco is bad\n" + counts, "100%\r"},
      {{"-verifysamples"}, "sampleset \"       *\" not supported!\n", "100%\r"},
      {{"xyz", "-verifysamples"}, "sampleset \"     xyz\" not supported!\n", ""},
  };
  TempDir dir;
  fs::create_directories(dir.path / "bios" / "coleco");
  write_file(dir.path / "bios" / "coleco" / "coleco.rom", demo);
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-rp", (dir.path / "bios").string()});
    std::string shown;
    for (const auto& a : c.args) shown += " " + a;
    SCOPED_TRACE("plen" + shown);
    auto r = run_plen(args, dir.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(SetCheckProgram, RomidentAndIsknownOnFilesAFolderAndZips) {
  const std::string demo = demo_bios();
  const std::string real_crc = bytes_with_crc(bios_crc);
  TempDir dir;
  const fs::path roms = dir.path / "roms";
  fs::create_directories(roms / "coleco");
  write_file(roms / "bios.rom", real_crc);
  write_file(roms / "demo_bios.rom", demo);
  write_file(roms / "notes.txt", std::string(3000, 'n'));
  write_file(roms / ".hidden.rom", real_crc);
  write_file(roms / "coleco" / "coleco.rom", real_crc);  // one level down: passed over
  zip_into(roms / "set.zip", dir.path / "staging", "coleco.rom", real_crc, "-9");
  damaged_zip(dir.path / "damaged.zip", dir.path / "staging", "coleco.rom", real_crc);
  write_file(dir.path / "empty.rom", "");
  ASSERT_EQ(mkfifo((dir.path / "pipe.rom").c_str(), 0600), 0);

  const std::string known = "= coleco.rom    Colecovision\n";
  struct Case {
    const char* name;
    fs::path path;
    std::string romident;
    const char* verdict;
    int status = 0;
  };
  const Case cases[] = {
      {"a file with the BIOS's checksum", roms / "bios.rom", "bios.rom     " + known, "KNOWN     "},
      {"the demo BIOS: 8 KB, no owner", roms / "demo_bios.rom", "demo_bios.rom NO MATCH\n", "UNKNOWN   "},
      {"3000 bytes: no ROM", roms / "notes.txt", "notes.txt    NOT A ROM\n", "ERROR     "},
      {"a zip member by its base name", roms / "set.zip", "coleco.rom   " + known, "KNOWN     "},
      {"a zip member by the CRC its directory records", dir.path / "damaged.zip", "coleco.rom   " + known,
       "KNOWN     "},
      {"an empty file", dir.path / "empty.rom", (dir.path / "empty.rom").string() + ": the file is empty\n",
       "ERROR     ", 1},
      {"a pipe", dir.path / "pipe.rom", (dir.path / "pipe.rom").string() + ": not a regular file\n", "ERROR     ", 1},
      {"the folder: its files and zips in name order", roms,
       "bios.rom     " + known + "demo_bios.rom NO MATCH\nnotes.txt    NOT A ROM\ncoleco.rom   " + known,
       "PARTKNOWN "},
      {"a missing path", dir.path / "missing.rom", (dir.path / "missing.rom").string() + ": No such file or directory\n",
       "ERROR     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_plen({c.path.string(), "-romident"}, dir.path);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.romident);
    EXPECT_EQ(r.err, "");
    // -isknown prints nothing of its own but the verdict; the missing path's
    // line and the zip reader's report stay
    std::string before;
    if (c.romident.find(": No such file") != std::string::npos || c.romident.find("Error in zipfile") == 0 ||
        c.status != 0)
      before = c.romident;
    r = run_plen({c.path.string(), "-isknown"}, dir.path);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, before + c.verdict + c.path.string() + "\n");
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
