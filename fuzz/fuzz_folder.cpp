// The folder layer and the file layer's name lookups on any names. The input
// is up to five lines:
//   1. a folder path, 2. a name pattern: resolved, listed, entered (from the
//      remembered folder, which starts afresh at a small tree for every
//      input), and listed again from where that left;
//   3. a ";"-separated folder list, 4. a system name, 5. a file name: the
//      ROM, sample and image lookups, the set search and the checksum query,
//      every one of them read-only, through that list.
// The lookups stay inside the tree: names that could lead out of it (an
// absolute path or "..") are left to the folder part alone, which only lists.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "src/host/entry.h"
#include "src/host/fileio.h"
#include "src/host/folder.h"
#include "src/host/options.h"
#include "src/osd.h"
#include "src/romsets/zip.h"

namespace {

namespace fs = std::filesystem;

// The tree the lookups search: loose files, system and extension folders,
// archives, a folder named like an archive, names in another case, names
// with blanks and wildcard characters, a hidden folder and an empty one.
void make_tree(const std::string& root) {
  const fuzz::Bytes rom(0x400, 0x5a);
  const fuzz::Bytes archive = fuzz::zip_archive({{"coleco.rom", rom, true}, {"game.rom", {1, 2, 3}, false}});
  for (const char* file : {"coleco/coleco.rom", "coleco/Game.ROM", "rom/coleco/game.rom", "rom/x.rom",
                           "software/coleco/cart.rom", "software/cart.rom.bak", "software/coleco.zip/cart.rom",
                           "with blank/a?b*[1].rom", ".hidden/h.rom", "deep/a/b/c/d.rom"})
    fuzz::write_file(root + "/" + file, rom);
  for (const char* file : {"coleco.zip", "rom/coleco.zip", "software/coleco/cart.zip", "artwork/coleco.zip"})
    fuzz::write_file(root + "/" + file, archive);
  fs::create_directories(root + "/empty");
}

std::vector<std::string> lines_of(const uint8_t* data, size_t size) {
  std::vector<std::string> lines(5);
  size_t line = 0;
  for (size_t i = 0; i < size && line < lines.size(); ++i) {
    if (data[i] == '\n')
      ++line;
    else
      lines[line] += static_cast<char>(data[i]);
  }
  return lines;
}

bool stays_inside(const std::string& text) {
  if (text.find("..") != std::string::npos)
    return false;
  for (size_t at = 0;; ++at) {
    if (text[at] == '/')  // a piece of the list that begins at the root
      return false;
    at = text.find(';', at);
    if (at == std::string::npos)
      return true;
  }
}

void list(const char* folder, const char* pattern) {
  DirListing* listing = folder_open(folder, pattern);
  char name[16];  // short: long names are cut to it
  int is_dir = 0;
  for (int n = 0; n < 64 && folder_next_name(listing, name, sizeof name, &is_dir) > 0; ++n) {
  }
  folder_next_name(listing, nullptr, 0, nullptr);
  folder_close(listing);
}

void folder_part(const std::string& path, const std::string& pattern) {
  folder_forget_current();
  char roomy[512], small[8];
  resolve_dir_path(path.c_str(), roomy, sizeof roomy);
  resolve_dir_path(path.c_str(), small, sizeof small);
  list(path.c_str(), pattern.c_str());
  folder_enter(path.c_str());
  list(nullptr, pattern.c_str());
  list(".", "*.*");
  resolve_dir_path(pattern.c_str(), roomy, sizeof roomy);
  for (int d = 0; d <= drive_count(); ++d)
    drive_name(d);
  drive_change(drive_name(0));
  folder_current();
}

void close(FakeFileHandle* handle) { osd_handle_close(handle); }

void lookup_part(const std::string& dirs, const std::string& game, const std::string& file) {
  file_layer_reset();
  set_rom_sample_paths(dirs.c_str(), dirs.c_str());
  set_software_paths(dirs.c_str());
  const char* g = game.c_str();
  const char* f = file.c_str();
  close(osd_fopen(g, f, FK_ROM, 0));
  close(osd_fopen(g, f, FK_SAMPLE, 0));
  close(osd_fopen(g, f, FK_IMAGE_READ, IMG_ACCESS_READ));
  char fault[64];
  osd_image_fault(g, f, fault, sizeof fault);
  close(osd_fopen(g, f, FK_IMAGE_UPDATE, IMG_ACCESS_READ));
  close(osd_fopen(g, f, FK_ARTWORK, 0));
  close(osd_fopen(g, f, FK_INPUT_LOG, 0));
  close(osd_fopen(g, f, FK_NVRAM, 0));
  for (int kind : {FK_ROM, FK_IMAGE_READ}) {
    if (osd_set_exists(g, kind))
      while (osd_set_exists(nullptr, kind)) {
      }
  }
  unsigned int length = 0, crc = 0;
  osd_fchecksum(g, f, &length, &crc);
  crc = 0x3aa93ef3;  // a member found by its CRC
  osd_fchecksum(g, f, &length, &crc);
  archive_mru_clear();
  file_layer_reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  entry_state.log_switch = 1;
  // The process's own folder is the tree: relative names start there.
  static const std::string tree = [] {
    std::string root = fuzz::scratch_path("tree");
    make_tree(root);
    if (chdir(root.c_str()) != 0)
      std::abort();
    static char artwork[] = "artwork", inputs[] = "software", nvram[] = "coleco";
    host_options.artwork_directory = artwork;
    host_options.input_directory = inputs;
    host_options.nvram_directory = nvram;
    return root;
  }();
  const std::vector<std::string> lines = lines_of(data, size);
  folder_part(lines[0], lines[1]);
  if (stays_inside(lines[2]) && stays_inside(lines[3]) && stays_inside(lines[4]))
    lookup_part(lines[2], lines[3], lines[4]);
  folder_forget_current();
  return 0;
}
