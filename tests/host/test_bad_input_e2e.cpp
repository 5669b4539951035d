// End-to-end runs of the real program on bad input: cartridges that cannot
// be used, broken zip archives, configuration files that cannot be read or
// hide text in a long line, numeric options out of their range. Each gives
// its one line, on the stream the run's other messages of its kind use, and
// its exit status; no file the user gave the run is changed by it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/png_check.h"
#include "tests/support/process.h"
#include "tests/support/startup_keys.h"

namespace {

namespace fs = std::filesystem;

// The general failure texts a cartridge's own line must come before.
constexpr const char* device_failure = "Driver Reports Initialisation [for cartridge device] failed\n";
constexpr const char* machine_failure = "Unable to initialize machine emulation\n";

// The run folder: the free BIOS in bios/, the test cartridge, the key script
// that answers the ROM report's prompt (the free BIOS is not the checksum the
// ROM list knows) and a plen.ini of the user's.
struct RunFolder {
  testsupport::TempDir dir;
  fs::path path = dir.path;

  RunFolder() {
    fs::create_directory(path / "bios");
    fs::copy_file(fs::path(PLEN_DEMO_DIR) / "coleco.rom", path / "bios" / "coleco.rom");
    std::vector<uint8_t> rom = png_check::read_file(COLECO_E2E_ROM);
    put("e2e.rom", std::string(rom.begin(), rom.end()));
    put("keys.txt", testsupport::startup_keys);
    put("plen.ini", "frameskip 2\n");
  }
  void put(const fs::path& name, const std::string& bytes) const { testsupport::write_file(path / name, bytes); }
  std::string cartridge() const { return testsupport::read_file(path / "e2e.rom"); }
  // A case whose input this file system cannot hold leaves the reason here.
  std::string left_out;
};

// A cartridge of size bytes, sparse, starting with head.
std::function<void(RunFolder&)> sparse_cartridge(const char* name, const std::string& head, std::uintmax_t size) {
  return [=](RunFolder& f) {
    if (!testsupport::write_sparse_file(f.path / name, head, size))
      f.left_out = "the file system refuses a sparse file of " + std::to_string(size) + " bytes";
  };
}

void pipe_at(RunFolder& f, const char* name) {
  fs::remove(f.path / name);
  ASSERT_EQ(mkfifo((f.path / name).c_str(), 0644), 0) << name;
}

// A pipe in place of a file of the file layer's folder.
std::function<void(RunFolder&)> pipe_in(const char* folder, const char* name) {
  return [=](RunFolder& f) {
    fs::create_directories(f.path / folder);
    ASSERT_EQ(mkfifo((f.path / folder / name).c_str(), 0644), 0) << name;
  };
}

// The high-score test cartridge and the table that names its scores.
void hiscore_cartridge(RunFolder& f) {
  std::vector<uint8_t> rom = png_check::read_file(COLECO_HISCORE_ROM);
  f.put("hiscore.rom", std::string(rom.begin(), rom.end()));
  f.put("hiscore.dat", "coleco:\n0:7100:4:A5:5A\n");
}

// Every entry under the folder: its kind, and a regular file's bytes (its
// size alone past a megabyte: the sparse giants are not read).
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::directory_entry& e = *it;
    std::string key = e.path().lexically_relative(root).string();
    if (e.is_symlink())
      entries[key] = "link to " + fs::read_symlink(e.path()).string();
    else if (e.is_directory())
      entries[key] = "folder";
    else if (!e.is_regular_file())
      entries[key] = "special file";
    else if (e.file_size() > (1u << 20))
      entries[key] = "file of " + std::to_string(e.file_size()) + " bytes";
    else
      entries[key] = "file " + testsupport::read_file(e.path());
  }
  return entries;
}

int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

enum Stream { out, err };

struct Case {
  const char* name;
  std::function<void(RunFolder&)> make;  // the bad input, put into the run folder
  std::vector<std::string> args;         // after the system's name and the run's own options
  int status;
  Stream stream;
  std::string line;                // once, whole, on that stream
  bool needs_permissions = false;  // the case relies on a file's permissions, which root ignores
  std::function<void(const RunFolder&, const testsupport::RunResult&)> check = nullptr;
  std::string also = "";  // a second line the case gives, once, whole, on the same stream
};

testsupport::RunResult run(const RunFolder& f, const std::vector<std::string>& extra) {
  // Through timeout(1): a run that does not end fails instead of hanging the suite.
  std::vector<std::string> args = {"60", PLEN_EXE, "coleco", "-biospath", "bios", "-softwarepath", ".",
                                   "-frames_to_run", "5", "-nothrottle"};
  args.insert(args.end(), extra.begin(), extra.end());
  return testsupport::run_program(
      "/usr/bin/timeout", args, f.path,
      {"PLEN_PLATFORM=headless", "COLUMNS", "PLEN_INPUT_SCRIPT=" + (f.path / "keys.txt").string()});
}

// The BIOS archive holding a real 64 MB + 1 member: a valid archive, made by
// the zip tool from zeros, whose member is over the reader's limit.
void bios_zip_over_the_limit(RunFolder& f) {
  fs::path staging = f.path / "staging";
  fs::create_directory(staging);
  fs::remove(f.path / "bios" / "coleco.rom");
  {
    std::ofstream big(staging / "coleco.rom", std::ios::binary);
    big.seekp((64 << 20));  // 64 MB of zeros before the last byte
    big.put('\0');
  }
  std::string command = "zip -q -9 -j '" + (f.path / "bios" / "coleco.zip").string() + "' '" +
                        (staging / "coleco.rom").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  fs::remove_all(staging);
}

TEST(BadInputE2e, EachGivesItsOneLineAndStatusAndChangesNoFileOfTheUsers) {
  auto cart = [](const char* name, const std::string& bytes) {
    return [=](RunFolder& f) { f.put(name, bytes); };
  };
  const std::string cannot = "Cartridge ";
  const Case cases[] = {
      // cartridges: on standard output, before the general failure texts
      {"missing cartridge", nullptr, {"-cart", "missing.rom"}, 1, out,
       "Cartridge missing.rom cannot be used: not found\n"},
      {"empty cartridge", cart("empty.rom", ""), {"-cart", "empty.rom"}, 1, out,
       "Cartridge empty.rom cannot be used: the file is empty\n"},
      {"cartridge of one byte", cart("one.rom", "\xAA"), {"-cart", "one.rom"}, 1, out,
       "Cartridge one.rom cannot be used: too short for a header (1 byte)\n"},
      {"bad header", [](RunFolder& f) { f.put("bad.rom", "\xAA\xAA" + f.cartridge().substr(2)); },
       {"-cart", "bad.rom"}, 1, out, "Cartridge bad.rom cannot be used: bad header (AA AA, not AA 55 or 55 AA)\n"},
      {"a folder as the cartridge", [](RunFolder& f) { fs::create_directory(f.path / "dir.rom"); },
       {"-cart", "dir.rom"}, 1, out, "Cartridge dir.rom cannot be used: a folder, not a file\n"},
      {"a cartridge link that loops", [](RunFolder& f) { fs::create_symlink("loop.rom", f.path / "loop.rom"); },
       {"-cart", "loop.rom"}, 1, out,
       "Cartridge loop.rom cannot be used: unreadable (Too many levels of symbolic links)\n"},
      {"a cartridge without read permission",
       [](RunFolder& f) {
         f.put("locked.rom", f.cartridge());
         fs::permissions(f.path / "locked.rom", fs::perms::none);
       },
       {"-cart", "locked.rom"}, 1, out, "Cartridge locked.rom cannot be used: unreadable (Permission denied)\n",
       true},
      {"cartridge over the slot's 32 KB: loaded with a warning",
       [](RunFolder& f) {
         std::string rom = f.cartridge();
         rom.resize(0x9000, '\x5A');
         f.put("big.rom", rom);
       },
       {"-cart", "big.rom"}, 0, out,
       "Warning: cartridge big.rom is 36864 bytes, the slot takes 32768: the rest is not loaded\n"},
      {"cartridge of 3 GB: its length does not wrap", sparse_cartridge("huge.rom", "\x55\xAA", 3000000000u),
       {"-cart", "huge.rom"}, 0, out,
       "Warning: cartridge huge.rom is 2147483647 bytes or more, the slot takes 32768: the rest is not loaded\n"},
      {"cartridge of exactly 4 GiB is not empty", sparse_cartridge("huge.rom", "\x12\x34", 0x100000000u),
       {"-cart", "huge.rom"}, 1, out, "Cartridge huge.rom cannot be used: bad header (12 34, not AA 55 or 55 AA)\n"},
      {"a pipe as the cartridge", [](RunFolder& f) { pipe_at(f, "pipe.rom"); }, {"-cart", "pipe.rom"}, 1, out,
       "Cartridge pipe.rom cannot be used: not a regular file\n"},
      {"a link to a device as the cartridge",
       [](RunFolder& f) { fs::create_symlink("/dev/zero", f.path / "zero.rom"); }, {"-cart", "zero.rom"}, 1, out,
       "Cartridge zero.rom cannot be used: not a regular file\n"},
      {"a pipe named like the cartridge's archive", [](RunFolder& f) { pipe_at(f, "pipe.zip"); },
       {"-cart", "pipe.rom"}, 1, out,
       "Cartridge pipe.rom cannot be used: not read from ./pipe.zip (not a regular file)\n"},
      {"a good archive named like the cartridge, without it",
       [](RunFolder& f) {
         f.put("g.rom", f.cartridge());
         std::string command = "cd '" + f.path.string() + "' && zip -q good.zip g.rom";
         ASSERT_EQ(std::system(command.c_str()), 0) << command;
         fs::remove(f.path / "g.rom");
       },
       {"-cart", "good.rom"}, 1, out, "Cartridge good.rom cannot be used: not found\n"},

      // zip archives: their fault once
      {"broken BIOS archive",
       [](RunFolder& f) {
         fs::remove(f.path / "bios" / "coleco.rom");
         f.put("bios/coleco.zip", std::string(3000, 'x'));
       },
       {}, 1, out, "Error in zipfile bios/coleco.zip\nThe zipfile seems to be corrupt, please check it\n"},
      {"BIOS archive with a member over the size limit", bios_zip_over_the_limit, {}, 1, out,
       "Error in zipfile bios/coleco.zip\n"
       "The file coleco.rom in it is too large to load (67108865 bytes, at most 67108864)\n",
       false,
       [](const RunFolder&, const testsupport::RunResult& r) {
         EXPECT_EQ(r.out.find("corrupt"), std::string::npos) << r.out;
       }},

      // configuration files: a warning on standard error, and the run goes on
      {"long plen.ini line hiding an option",
       [](RunFolder& f) { f.put("plen.ini", "#" + std::string(510, 'x') + "log 1\nframeskip 2\n"); },
       {"-cart", "e2e.rom"}, 0, err,
       "warning: line longer than 511 characters, ignoring line 1 of file: plen.ini\n", false,
       [](const RunFolder& f, const testsupport::RunResult&) {
         EXPECT_FALSE(fs::exists(f.path / "error.log")) << "the hidden log option took effect";
       }},
      {"plen.ini a folder",
       [](RunFolder& f) {
         fs::remove(f.path / "plen.ini");
         fs::create_directory(f.path / "plen.ini");
       },
       {"-cart", "e2e.rom"}, 0, err, "warning: couldn't read file: plen.ini (a folder, not a file)\n"},
      {"plen.ini a pipe", [](RunFolder& f) { pipe_at(f, "plen.ini"); }, {"-cart", "e2e.rom"}, 0, err,
       "warning: couldn't read file: plen.ini (not a regular file)\n"},
      {"plen.ini a link that loops",
       [](RunFolder& f) {
         fs::remove(f.path / "plen.ini");
         fs::create_symlink("plen.ini", f.path / "plen.ini");
       },
       {"-cart", "e2e.rom"}, 0, err,
       "warning: couldn't read file: plen.ini (Too many levels of symbolic links)\n"},
      {"plen.ini without read permission",
       [](RunFolder& f) { fs::permissions(f.path / "plen.ini", fs::perms::none); }, {"-cart", "e2e.rom"}, 0, err,
       "warning: couldn't read file: plen.ini (Permission denied)\n", true},

      // the file layer's own files: what stands in a file's place is named,
      // nothing waits on a pipe, and a file that cannot be written is named
      // with its reason while the run goes on
      {"cfg/coleco.cfg a pipe", pipe_in("cfg", "coleco.cfg"), {"-cart", "e2e.rom"}, 0, err,
       "warning: couldn't read file: cfg/coleco.cfg (not a regular file)\n"},
      {"cfg/default.cfg a pipe", pipe_in("cfg", "default.cfg"), {"-cart", "e2e.rom"}, 0, err,
       "warning: couldn't read file: cfg/default.cfg (not a regular file)\n"},
      {"hiscore.dat a pipe", [](RunFolder& f) { pipe_at(f, "hiscore.dat"); }, {"-cart", "e2e.rom"}, 0, err,
       "warning: couldn't read file: hiscore.dat (not a regular file)\n"},
      {"hi/coleco.hi a pipe",
       [](RunFolder& f) {
         pipe_in("hi", "coleco.hi")(f);
         hiscore_cartridge(f);
       },
       {"-cart", "hiscore.rom"}, 0, err, "warning: couldn't read file: hi/coleco.hi (not a regular file)\n"},
      {"sta/coleco-a.sta a pipe, loaded from",
       [](RunFolder& f) {
         pipe_in("sta", "coleco-a.sta")(f);
         f.put("keys.txt", testsupport::after_startup("5 F7 down\n8 A down\n10 F7 up\n10 A up\n"));
       },
       {"-cart", "e2e.rom", "-frames_to_run", "40"}, 0, err,
       "warning: couldn't read file: sta/coleco-a.sta (not a regular file)\n"},
      {"a file in cfg's place", [](RunFolder& f) { f.put("cfg", "not a folder"); }, {"-cart", "e2e.rom"}, 0, err,
       "warning: couldn't write file: cfg/default.cfg (Not a directory)\n", false, nullptr,
       "warning: couldn't write file: cfg/coleco.cfg (Not a directory)\n"},
      {"a read-only cfg folder",
       [](RunFolder& f) {
         fs::create_directory(f.path / "cfg");
         fs::permissions(f.path / "cfg", fs::perms::owner_read | fs::perms::owner_exec);
       },
       {"-cart", "e2e.rom"}, 0, err, "warning: couldn't write file: cfg/default.cfg (Permission denied)\n", true,
       [](const RunFolder& f, const testsupport::RunResult&) {
         fs::permissions(f.path / "cfg", fs::perms::owner_all);
       },
       "warning: couldn't write file: cfg/coleco.cfg (Permission denied)\n"},
      {"a cfg folder name too long for a path", nullptr, {"-cart", "e2e.rom", "-cfg_directory", std::string(300, 'c')},
       0, err, "warning: couldn't write file: " + std::string(300, 'c') + "/default.cfg (File name too long)\n",
       false, nullptr, "warning: couldn't write file: " + std::string(300, 'c') + "/coleco.cfg (File name too long)\n"},
      {"a file in hi's place: the scores are not saved",
       [](RunFolder& f) {
         hiscore_cartridge(f);
         f.put("hi", "not a folder");
       },
       {"-cart", "hiscore.rom"}, 0, err, "warning: couldn't write file: hi/coleco.hi (Not a directory)\n"},
      {"a file in sta's place: the state is not saved",
       [](RunFolder& f) {
         f.put("sta", "not a folder");
         f.put("keys.txt", testsupport::after_startup("5 Left Shift down\n6 F7 down\n8 A down\n10 F7 up\n"
                                                      "10 Left Shift up\n10 A up\n"));
       },
       {"-cart", "e2e.rom", "-frames_to_run", "40"}, 0, err,
       "warning: couldn't write file: sta/coleco-a.sta (Not a directory)\n"},
      {"a snapshot folder name too long for a path",
       [](RunFolder& f) { f.put("keys.txt", testsupport::after_startup("5 F12 down\n7 F12 up\n")); },
       {"-cart", "e2e.rom", "-frames_to_run", "20", "-snapshot_directory", std::string(300, 's')}, 0, err,
       "warning: couldn't write file: " + std::string(300, 's') + "/coleco.png (File name too long)\n"},
      {"a BIOS that is a folder",
       [](RunFolder& f) {
         fs::remove(f.path / "bios" / "coleco.rom");
         fs::create_directory(f.path / "bios" / "coleco.rom");
       },
       {"-cart", "e2e.rom"}, 1, out, "coleco.rom   NOT FOUND (bios/coleco.rom: a folder, not a file)\n"},
      {"a BIOS that is a pipe", [](RunFolder& f) { pipe_at(f, "bios/coleco.rom"); }, {"-cart", "e2e.rom"}, 1, out,
       "coleco.rom   NOT FOUND (bios/coleco.rom: not a regular file)\n"},
      {"a BIOS without read permission",
       [](RunFolder& f) { fs::permissions(f.path / "bios" / "coleco.rom", fs::perms::none); }, {"-cart", "e2e.rom"},
       1, out, "coleco.rom   NOT FOUND (bios/coleco.rom: unreadable (Permission denied))\n", true},
      {"a cartridge option without a name", nullptr, {"-cart", ""}, 1, out,
       "Cartridge cannot be used: no file name was given\n"},
      {"a cartridge of 3 GB named by its path, outside the software folders",
       [](RunFolder& f) {
         fs::create_directory(f.path / "big");
         sparse_cartridge("big/huge.rom", "\x55\xAA", 3000000000u)(f);
       },
       {"-softwarepath", "none", "-cart", "big/huge.rom"},
       0, out, "Warning: cartridge big/huge.rom is 2147483647 bytes or more, the slot takes 32768: the rest is not loaded\n"},

      // numeric options out of their range: refused before anything runs
      {"negative frames_to_run", nullptr, {"-cart", "e2e.rom", "-frames_to_run", "-1"}, 1, err,
       "error invalid value for frames_to_run: -1\n"},
      {"negative refresh", nullptr, {"-cart", "e2e.rom", "-refresh", "-60"}, 1, err,
       "error invalid value for refresh: -60\n"},

      // the run's texts on outside input: what is wrong said plainly, outside
      // text with its control characters escaped
      {"a second cartridge: the run goes on with the first",
       [](RunFolder& f) { f.put("other.rom", f.cartridge()); }, {"-cart", "e2e.rom", "-cart", "other.rom"}, 0, out,
       "Warning: cartridge other.rom is not used: the cartridge device takes 1 image\n"},
      {"plen.ini lines of terminal commands",
       [](RunFolder& f) { f.put("plen.ini", "frameskip 2\n\x1b[2J 1\nframeskip 1 \x1b]0;title\x07\n"); },
       {"-cart", "e2e.rom"}, 0, err, "error: unknown option \\x1b[2J, on line 2 of file: plen.ini\n", false,
       [](const RunFolder&, const testsupport::RunResult& r) {
         EXPECT_NE(r.err.find("error: trailing garbage: \"\\x1b]0;title\\x07\" on line: 3 of file: plen.ini\n"),
                   std::string::npos)
             << r.err;
       }},
      {"a cartridge name that would clear the screen", nullptr, {"-cart", "x\x1b[2J.rom"}, 1, out,
       "Cartridge x\\x1b[2J.rom cannot be used: not found\n"},
      {"file and zip member names a ROM identification finds",
       [](RunFolder& f) {
         // the system's name is the bare word the identification walks
         fs::create_directories(f.path / "coleco" / "staging");
         f.put("coleco/staging/\x1b[2J.rom", f.cartridge());
         f.put("coleco/n\x1b]0;t\x07.bin", "abc");
         std::string command = "cd '" + (f.path / "coleco" / "staging").string() + "' && zip -q ../names.zip *";
         ASSERT_EQ(std::system(command.c_str()), 0) << command;
         fs::remove_all(f.path / "coleco" / "staging");
       },
       {"-romident"}, 0, out, "\\x1b[2J.rom     NOT A ROM\n", false,
       [](const RunFolder&, const testsupport::RunResult& r) {
         EXPECT_NE(r.out.find("n\\x1b]0;t\\x07.bin  NOT A ROM\n"), std::string::npos) << r.out;
       }},
      {"an empty BIOS archive",
       [](RunFolder& f) {
         fs::remove(f.path / "bios" / "coleco.rom");
         f.put("bios/coleco.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
       },
       {}, 1, out, "Error in zipfile bios/coleco.zip\nThe zipfile is empty: it holds no files\n", false,
       [](const RunFolder&, const testsupport::RunResult& r) {
         EXPECT_EQ(r.out.find("recompress"), std::string::npos) << r.out;
       }},
      {"the history file's text in the -listinfo record",
       [](RunFolder& f) { f.put("history.dat", "$info=coleco\n$bio\n\nA \"home\" console\x1b[2J.\n\n$end\n"); },
       {"-listinfo"}, 0, out, "\thistory \"\\nA \\\"home\\\" console\\x1b[2J. \\n\"\n", false,
       [](const RunFolder&, const testsupport::RunResult& r) {
         EXPECT_LT(r.out.find("\tmanufacturer "), r.out.find("\thistory ")) << r.out;
         EXPECT_LT(r.out.find("\thistory "), r.out.find("\trom (")) << r.out;
       }},
  };
  const bool root = geteuid() == 0;
  if (root)
    std::printf("note: running as root, which reads any file: the cases on read permissions are left out\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_permissions && root)
      continue;
    RunFolder f;
    if (c.make)
      c.make(f);
    if (!f.left_out.empty()) {
      std::printf("note: %s left out: %s\n", c.name, f.left_out.c_str());
      continue;
    }
    // the files a case locks are read for the comparison with their permission lent back
    std::vector<fs::path> locked;
    for (const auto& e : fs::directory_iterator(f.path)) {
      fs::file_status st = e.symlink_status();
      if (fs::is_regular_file(st) && (st.permissions() & fs::perms::owner_read) == fs::perms::none)
        locked.push_back(e.path());
    }
    auto lend = [&locked](fs::perms perms) {
      for (const fs::path& p : locked) fs::permissions(p, perms);
    };
    lend(fs::perms::owner_read);
    const auto before = snapshot(f.path);
    lend(fs::perms::none);
    testsupport::RunResult r = run(f, c.args);
    lend(fs::perms::owner_read);

    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    const std::string& text = c.stream == out ? r.out : r.err;
    EXPECT_EQ(occurrences(text, c.line), 1) << text;
    // a line of its own; the ROM loading notice ends with a carriage return
    size_t at = text.find(c.line);
    EXPECT_TRUE(at == 0 || (at != std::string::npos && (text[at - 1] == '\n' || text[at - 1] == '\r')))
        << "not a line of its own:\n" << text;
    if (!c.also.empty()) {
      EXPECT_EQ(occurrences(text, c.also), 1) << text;
    }
    // no warning but the case's own
    EXPECT_EQ(occurrences(r.err, "warning: "),
              (c.line.rfind("warning: ", 0) == 0 ? 1 : 0) + (c.also.rfind("warning: ", 0) == 0 ? 1 : 0))
        << r.err;
    if (c.line.rfind("Error in zipfile", 0) == 0) {
      EXPECT_EQ(occurrences(r.out, "Error in zipfile"), 1) << r.out;
    }
    if (c.line.rfind(cannot, 0) == 0) {
      EXPECT_EQ(occurrences(r.out, cannot), 1) << r.out;
      EXPECT_LT(r.out.find(c.line), r.out.find(device_failure)) << r.out;
      EXPECT_LT(r.out.find(c.line), r.out.find(machine_failure)) << r.out;
    }
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "a raw ESC on standard output";
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "a raw ESC on standard error";
    if (c.check)
      c.check(f, r);

    auto after = snapshot(f.path);
    for (const auto& [name, entry] : before) {
      auto it = after.find(name);
      ASSERT_NE(it, after.end()) << name << " is gone";
      EXPECT_TRUE(it->second == entry) << name << " changed";
    }
  }
}

// A pipe in place of a file the run only consults (the CRC database of the
// image information) is passed over: the run neither waits on it nor stops.
TEST(BadInputE2e, APipeInPlaceOfTheCrcDatabaseHoldsNothingUp) {
  RunFolder f;
  pipe_in("crc", "coleco.crc")(f);
  testsupport::RunResult r = run(f, {"-cart", "e2e.rom"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Device Initialision Complete!\n"), std::string::npos) << r.out;
}

}  // namespace
