#include "src/host/setcheck.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "src/host/frontend.h"
#include "src/host/safefile.h"
#include "src/machine/machine.h"
#include "src/machine/term_text.h"
#include "src/romsets/audit.h"
#include "src/romsets/roms.h"
#include "src/romsets/zip.h"

namespace {

int print_verify_output(const char* format, ...) __attribute__((format(printf, 1, 2)));
int print_verify_output(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = term_vprintf(stdout, format, args);
  va_end(args);
  return n;
}

// The identification run's state: the list it names owners from, whether
// it prints, and its verdict so far.
struct IdentState {
  DriverList ident_list = nullptr;
  int ident_quiet = 0;
  int ident_summary = IDENT_NOTHING;
  // The path the identification was given was there but could not be read:
  // its line is printed and the command fails, rather than say nothing.
  bool ident_path_refused = false;
};
IdentState ident;

void refuse_path(const char* path, const char* why) {
  std::printf("%s: %s\n", path, why);
  ident.ident_path_refused = true;
}

void summary_matched() {
  if (ident.ident_summary == IDENT_NOTHING)
    ident.ident_summary = IDENT_ALL_MATCHED;
  else if (ident.ident_summary == IDENT_NONE_MATCHED)
    ident.ident_summary = IDENT_SOME_MATCHED;
}

void summary_unmatched() {
  if (ident.ident_summary == IDENT_NOTHING)
    ident.ident_summary = IDENT_NONE_MATCHED;
  else if (ident.ident_summary == IDENT_ALL_MATCHED)
    ident.ident_summary = IDENT_SOME_MATCHED;
}

void crc_owner_lookup(const char* name, uint32_t crc, uint32_t size) {
  const char* shown = name;
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\')
      shown = p + 1;
  if (!ident.ident_quiet)
    term_printf(stdout, "%-12s ", shown);
  int owners = 0;
  for (DriverList system = ident.ident_list; *system; ++system) {
    romlist_each_file(romlist_region_head(*system), [&](const RomModule& file) {
      const bool same = crc == file.crc_or_value;
      if (!same && ~crc != file.crc_or_value)
        return;
      if (!ident.ident_quiet) {
        if (owners > 0)
          std::printf("%13s", "");
        std::printf(same ? "= %-12s  %s\n" : "= (BAD) %-12s  %s\n", rom_file_name(file),
                    text_or_empty((*system)->description));
      }
      ++owners;
    });
  }
  if (owners > 0) {
    summary_matched();
    return;
  }
  // ROM chips come in powers of two; a file of another size is no dump of one
  uint32_t odd = size;
  while (odd != 0 && (odd & 1) == 0)
    odd >>= 1;
  if (odd > 1) {
    if (!ident.ident_quiet)
      std::printf("NOT A ROM\n");
    return;
  }
  if (!ident.ident_quiet)
    std::printf("NO MATCH\n");
  summary_unmatched();
}

// The CRC is taken as the file streams by: the whole file need not fit in
// memory. Files whose length does not fit 32 bits are passed over, as is
// anything that cannot be opened, measured or read to its end.
// The path given itself (named) says why it cannot be identified; files
// found in a folder are passed over in silence.
void file_crc_report(const char* path, bool named) {
  const char* why = nullptr;
  FILE* f = file_open_regular(path, "rb", &why);
  if (!f) {
    if (named)
      refuse_path(path, why ? why : std::strerror(errno));
    return;
  }
  long length = -1;
  if (std::fseek(f, 0, SEEK_END) == 0)
    length = std::ftell(f);
  if (length <= 0 || static_cast<unsigned long>(length) > UINT32_MAX || std::fseek(f, 0, SEEK_SET) != 0) {
    if (named && length == 0)
      refuse_path(path, "the file is empty");
    std::fclose(f);
    return;
  }
  std::vector<uint8_t> chunk(65536);
  uLong crc = crc32(0L, Z_NULL, 0);
  unsigned long left = static_cast<unsigned long>(length);
  while (left > 0) {
    size_t want = std::min<unsigned long>(left, chunk.size());
    if (std::fread(chunk.data(), 1, want, f) != want) {
      std::fclose(f);
      return;
    }
    crc = crc32(crc, chunk.data(), static_cast<uInt>(want));
    left -= want;
  }
  std::fclose(f);
  crc_owner_lookup(path, static_cast<uint32_t>(crc), static_cast<uint32_t>(length));
}

// Each member of non-zero size (folder entries have none) by the CRC its
// directory records; nothing is unpacked, so members the reader cannot
// decode are identified too.
void zip_members_crc_report(const char* zip_path) {
  ZipArchive* zip = archive_open(zip_path);
  if (!zip)
    return;
  while (const ArchiveDirEntry* entry = archive_next_entry(zip)) {
    if (entry->uncompressed_size == 0)
      continue;
    std::string name = std::string(zip_path) + "/" + entry->name;
    crc_owner_lookup(name.c_str(), entry->crc, entry->uncompressed_size);
  }
  archive_close(zip);
}

void path_crc_report(const char* path, int descend);

// The folder's entries one level down, in name order; names beginning with
// "." are passed over.
void folder_crc_report(const char* dir_path) {
  DIR* dir = opendir(dir_path);
  if (!dir) {
    term_printf(stdout, "%s: %s\n", dir_path, std::strerror(errno));
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.')
      names.emplace_back(entry->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names)
    path_crc_report((std::string(dir_path) + "/" + name).c_str(), 0);
}

void path_crc_report(const char* path, int descend) {
  struct stat st;
  if (::stat(path, &st) != 0) {
    term_printf(stdout, "%s: %s\n", path, std::strerror(errno));
    return;
  }
  if (S_ISDIR(st.st_mode)) {
    if (descend)
      folder_crc_report(path);
    return;
  }
  // a pipe or a device would block the read or never end it
  if (!S_ISREG(st.st_mode)) {
    if (descend)
      refuse_path(path, "not a regular file");
    return;
  }
  size_t length = std::strlen(path);
  if (length > 3 && strcasecmp(path + length - 4, ".zip") == 0)
    zip_members_crc_report(path);
  else
    file_crc_report(path, descend != 0);
}

}  // namespace

int discard_verify_output(const char*, ...) { return 0; }

int verify_sets(DriverList list, const char* pattern, int code) {
  int matched = 0;
  for (DriverList system = list; *system; ++system)
    if (pattern8_match((*system)->name, pattern) == 0)
      ++matched;
  int not_found = 0, good = 0, bad = 0, progress = 0;
  for (DriverList at = list; *at; ++at) {
    const SystemDriver& system = **at;
    if (pattern8_match(system.name, pattern) != 0)
      continue;
    int result = AUDIT_GOOD;
    bool counted = false;
    if (code & SETCHECK_ROMS) {
      result = rom_inventory_print(&system, (code & SETCHECK_NO_DETAILS) ? discard_verify_output : print_verify_output);
      if (result == AUDIT_SET_NOT_FOUND) {
        ++not_found;
        counted = true;
      } else if (result == AUDIT_BAD || result == AUDIT_BEST_AVAILABLE || (code & SETCHECK_EVERY_SET)) {
        std::printf("romset %s ", text_or_empty(system.name));
        if (system_is_clone(system))
          std::printf("[%s] ", text_or_empty(system.parent->name));
      }
    }
    // A sample check (without the ROM audit) gives a status to the sets of
    // systems that name samples; the others it passes over.
    bool rated = !(code & SETCHECK_SAMPLES);
    if ((code & SETCHECK_SAMPLES) && !(code & SETCHECK_ROMS) && system.sample_names) {
      result = sample_inventory_print(&system, (code & SETCHECK_NO_DETAILS) ? discard_verify_output : print_verify_output);
      if (result == AUDIT_SET_NOT_FOUND) {
        ++not_found;
        counted = true;
      } else {
        rated = true;
        if (result == AUDIT_BAD || (code & SETCHECK_EVERY_SET))
          std::printf("sampleset %s ", text_or_empty(system.name));
      }
    }
    if (!counted && rated) {
      if (result == AUDIT_BAD) {
        std::printf("is bad\n");
        ++bad;
      } else if (result == AUDIT_GOOD) {
        if (code & SETCHECK_EVERY_SET)
          std::printf("is good\n");
        ++good;
      } else if (result == AUDIT_BEST_AVAILABLE) {
        std::printf("is best available\n");
        ++good;
      }
    }
    progress += 100;
    std::fflush(stdout);
    std::fprintf(stderr, "%d%%\r", progress / matched);
  }
  const char* kind = (code & SETCHECK_ROMS) ? "romset" : "sampleset";
  if (good + bad == 0) {
    std::printf("%s ", kind);
    term_printf(stdout, not_found > 0 ? "\"%8s\" not found!\n" : "\"%8s\" not supported!\n", pattern);
    return 1;
  }
  std::printf("%d %ss found, %d were OK.\n", good + bad, kind, good);
  return bad ? 2 : 0;
}

int identify_roms(DriverList list, const char* path, int code) {
  ident.ident_list = list;
  ident.ident_quiet = code == IDENT_VERDICT ? 1 : 0;
  ident.ident_summary = IDENT_NOTHING;
  ident.ident_path_refused = false;
  path_crc_report(path, 1);
  if (code == IDENT_VERDICT) {
    static const char* const verdicts[] = {"ERROR     %s\n", "KNOWN     %s\n", "UNKNOWN   %s\n", "PARTKNOWN %s\n"};
    term_printf(stdout, verdicts[ident.ident_summary], path);
  }
  return ident.ident_path_refused ? FRONTEND_FAILED : 0;
}

void setcheck_state_reset() { ident = IdentState{}; }
