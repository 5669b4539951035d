#include "src/host/fileio.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "src/host/options.h"
#include "src/host/safefile.h"
#include "src/osd.h"
#include "src/run/run_sequence.h"
#include "src/romsets/zip.h"

namespace {

struct PathList {
  char* copy = nullptr;   // the option text, cut at ";" in place
  char** dirs = nullptr;  // the non-empty pieces, in order
  int count = 0;
};

struct StatCacheEntry {
  std::string path;
  int result = -1;  // 0: the path exists
  plat::fs::Stat data;
};

// Most recently used first, at most size entries. The index finds a path's
// entry without a walk: a list of thousands of ROM directories makes a cache
// of thousands of entries, and every lookup tries every directory.
struct StatCache {
  size_t size = 0;  // 0 until the lists are first set: every query goes to the file system
  std::list<StatCacheEntry> entries;
  std::unordered_map<std::string_view, std::list<StatCacheEntry>::iterator> index;  // keys view entries' paths
};

// Why the last image read lookup found nothing: the first place, in the
// lookup's order, that held what it could not take. Empty places note nothing.
struct LookupFault {
  std::string game, file;  // the lookup's
  bool noted = false;
  char text[file_path_size + 48] = {};  // the longest: "not read from <path> (not a regular file)"
  std::string place;                    // the path that gave it
  bool images = false;                  // an image lookup: large files are streamed, not loaded
};

// The largest file read whole into memory, as for zip members. A larger
// image is streamed, so its reader takes only what it needs; a larger ROM
// cannot be the one asked for.
constexpr uint64_t whole_load_limit = uint64_t{64} << 20;

// The file layer's only mutable state; file_layer_reset puts it back as the
// program starts.
struct FileLayerState {
  PathList rom_dirs, sample_dirs, software_dirs;
  StatCache stat_cache;
  // The name osd_set_exists was last given and the directory to go on from.
  std::string set_name;
  bool set_name_known = false;
  int set_next_dir = 0;
  LookupFault image_fault;
};
FileLayerState file_layer;

PathList &rom_dirs = file_layer.rom_dirs, &sample_dirs = file_layer.sample_dirs,
         &software_dirs = file_layer.software_dirs;
StatCache& stat_cache = file_layer.stat_cache;
std::string& set_name = file_layer.set_name;
bool& set_name_known = file_layer.set_name_known;
int& set_next_dir = file_layer.set_next_dir;
LookupFault& image_fault = file_layer.image_fault;

// The open modes by ImageOpenMode, the fifth the fallback that creates for
// IMG_ACCESS_UPDATE_OR_CREATE.
constexpr const char* open_modes[5] = {"rb", "wb", "r+b", "r+b", "w+b"};
constexpr int max_extension = 31;  // the extension with its dot, for the extension folders

// A path assembled from pieces in a fixed buffer. Once a piece does not fit
// the text is unusable: a cut path could name some other file.
struct PathText {
  char text[file_path_size] = {};
  size_t length = 0;
  bool ok = true;

  PathText& add(const char* piece) {
    size_t n = piece ? std::strlen(piece) : 0;
    if (!ok || !piece || length + n >= sizeof text) {
      ok = false;
      return *this;
    }
    std::memcpy(text + length, piece, n + 1);
    length += n;
    return *this;
  }
};

bool format_path(PathText& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool format_path(PathText& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(out.text, sizeof out.text, format, args);
  va_end(args);
  out.ok = n >= 0 && static_cast<size_t>(n) < sizeof out.text;
  out.length = out.ok ? static_cast<size_t>(n) : 0;
  return out.ok;
}

// The position of the last "." of name when no separator follows it, else null.
const char* last_extension_dot(const char* name) {
  const char* dot = std::strrchr(name, '.');
  if (!dot || std::strchr(dot, '/') || std::strchr(dot, '\\'))
    return nullptr;
  return dot;
}

// F's extension for the extension folders: false when F has none, or one too
// long to be an extension folder.
bool extension_folder(const char* name, char (&out)[max_extension + 1]) {
  const char* dot = last_extension_dot(name);
  if (!dot || dot[1] == '\0' || std::strlen(dot) > max_extension)
    return false;
  std::strcpy(out, dot + 1);
  return true;
}

bool is_read_only_mode(const char* mode) { return std::strcmp(mode, "rb") == 0 || std::strcmp(mode, "r") == 0; }

void stat_forget(const char* path) {
  auto found = stat_cache.index.find(path);
  if (found == stat_cache.index.end())
    return;
  const auto entry = found->second;
  stat_cache.index.erase(found);
  stat_cache.entries.erase(entry);  // its place is the first to be taken again
}

// Opens path through the one open path (a regular file only, never
// blocking), retrying through the case-insensitive match of its elements (of
// its folder, for a file a write mode creates). After any writing open the
// cache forgets the path, so the file this just made is seen next time.
// opened_as (when given) receives the path the file was opened under; why
// (when given) the reason a file that is there was refused, else null.
FILE* open_file(const char* path, const char* mode, std::string* opened_as = nullptr, const char** why = nullptr) {
  const char* refused = nullptr;
  FILE* f = file_open_regular(path, mode, &refused);
  std::string actual = path;
  if (!f && !refused) {
    actual = plat::fs::resolve_case(path);
    if (actual != path) {
      f = file_open_regular(actual.c_str(), mode, &refused);
    } else if (mode[0] != 'r') {
      const char* slash = std::strrchr(path, '/');
      if (slash && slash != path) {
        std::string folder(path, static_cast<size_t>(slash - path));
        actual = plat::fs::resolve_case(folder.c_str()) + slash;
        if (actual != path)
          f = file_open_regular(actual.c_str(), mode, &refused);
      }
    }
  }
  if (!is_read_only_mode(mode)) {
    stat_forget(path);
    if (actual != path)
      stat_forget(actual.c_str());
  }
  if (f && opened_as)
    *opened_as = actual;
  if (why)
    *why = refused;
  return f;
}

// The path a replacing write of path goes to: the existing file whatever
// the case of its name, else path in its folder as that exists.
std::string write_target(const char* path) {
  std::string actual = plat::fs::resolve_case(path);
  if (actual != path)
    return actual;
  const char* slash = std::strrchr(path, '/');
  if (!slash || slash == path)
    return actual;
  return plat::fs::resolve_case(std::string(path, static_cast<size_t>(slash - path)).c_str()) + slash;
}

// Files the run writes are replaced whole (src/host/safefile.h). Of the
// kind's places the first that can be written is taken; when none can, the
// first place is named with its reason.
FakeFileHandle* open_replacing(FakeFileHandle* h, const char* const* formats, int count, const char* dir,
                               const char* name) {
  if (!dir || !name)
    return nullptr;
  std::string first_path, first_fault;
  for (int i = 0; i < count; ++i) {
    PathText path;
    const bool fits = format_path(path, formats[i], dir, name);
    if (fits && file_write_start(h, write_target(path.text).c_str(), FILE_WRITE_QUIET) == 0) {
      h->write_flags = 0;
      stat_forget(path.text);
      return h;
    }
    if (i == 0) {
      char whole[2 * file_path_size];
      std::snprintf(whole, sizeof whole, formats[i], dir, name);
      first_path = whole;
      first_fault = fits ? file_write_fault() : std::strerror(ENAMETOOLONG);
    }
  }
  file_report_unwritable(first_path.c_str(), first_fault.c_str());
  return nullptr;
}

bool exists(const char* path, plat::fs::Stat* st = nullptr) {
  plat::fs::Stat local;
  if (!st)
    st = &local;
  return stat_memo(path, st) == 0;
}

bool is_folder(const char* path) {
  plat::fs::Stat st;
  return exists(path, &st) && st.is_dir;
}


void note_fault(LookupFault* fault, const char* format, ...) __attribute__((format(printf, 2, 3)));
void note_fault(LookupFault* fault, const char* format, ...) {
  if (!fault || fault->noted)
    return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(fault->text, sizeof fault->text, format, args);
  va_end(args);
  fault->noted = true;
}

// What the status query cannot tell: a file that refuses reading, a link that
// leads nowhere readable. Only for a place the query found missing or a
// regular file, so the open cannot block.
void note_unreadable(LookupFault* fault, const char* path) {
  if (!fault || fault->noted)
    return;
  const char* why = nullptr;
  FILE* f = file_open_regular(path, "rb", &why);
  if (f)
    std::fclose(f);
  else if (why)
    note_fault(fault, "unreadable (%s)", why);
}

// The zip archive named like path: its last extension replaced by ".zip",
// or ".zip" appended when it has none.
bool archive_path_of(const char* path, PathText& out) {
  const char* dot = last_extension_dot(path);
  size_t keep = dot ? static_cast<size_t>(dot - path) : std::strlen(path);
  if (keep + 4 >= sizeof out.text) {
    out.ok = false;
    return false;
  }
  std::memcpy(out.text, path, keep);
  std::memcpy(out.text + keep, ".zip", 5);
  out.length = keep + 4;
  out.ok = true;
  return true;
}

// Loads the member of an existing archive into the handle as kind 2. An
// archive that reads but lacks the member is no fault: that place is empty.
bool load_member(FakeFileHandle* h, const char* zip_path, const char* member, bool with_crc,
                 LookupFault* fault = nullptr) {
  plat::fs::Stat st;
  if (!exists(zip_path, &st) || st.is_dir)  // a folder named like an archive is searched as a folder
    return false;
  if (!st.is_file) {  // a pipe would block the reader, a device read as anything
    note_fault(fault, "not read from %s (not a regular file)", zip_path);
    return false;
  }
  std::string actual = plat::fs::resolve_case(zip_path);
  uint8_t* data = nullptr;
  uint32_t length = 0;
  if (int loaded = load_zipped_file(actual.c_str(), member, &data, &length); loaded != 0) {
    if (loaded != zip_member_absent)
      note_fault(fault, "not read from %s", zip_path);
    return false;
  }
  if (length > INT32_MAX) {  // a handle counts its bytes in 32 signed bits
    std::free(data);
    return false;
  }
  h->data = data;
  h->length = static_cast<int32_t>(length);
  h->offset = 0;
  h->kind = 2;
  h->crc = with_crc ? static_cast<uint32_t>(crc32(0L, data, length)) : 0;
  return true;
}

void list_free(PathList& list) {
  std::free(list.copy);
  std::free(list.dirs);
  list = PathList{};
}

void list_set(PathList& list, const char* text) { list.copy = decompose(list.copy, &list.count, text, &list.dirs); }

// The per-game kinds: the first of the three places that opens.
FakeFileHandle* open_first(FakeFileHandle* h, const char* const (&formats)[3], const char* dir, const char* game,
                           const char* mode) {
  if (!dir || !game)
    return nullptr;
  if (mode[0] != 'r')
    return open_replacing(h, formats, 3, dir, game);
  for (const char* format : formats) {
    PathText path;
    if (!format_path(path, format, dir, game))
      continue;
    const char* why = nullptr;
    if ((h->file = open_file(path.text, mode, nullptr, &why)))
      return h;
    file_report_unreadable(path.text, why);
  }
  return nullptr;
}

// What a step of the lookup tables names: nothing, the game, the file, the
// game's archive folder "G.zip", the file's extension, or the current name of
// an image being updated.
enum Part { none, game_part, file_part, game_zip_part, ext_part, name_part };

struct Step {
  Part sub1, sub2, file;
  bool zip;
};

struct StepNames {
  const char* game;
  const char* file;
  const char* game_zip;
  const char* ext;
  const char* name;

  const char* of(Part p) const {
    switch (p) {
      case game_part: return game;
      case file_part: return file;
      case game_zip_part: return game_zip;
      case ext_part: return ext;
      case name_part: return name;
      default: return nullptr;
    }
  }
};

// ROM and sample places within one directory; the second nine repeat them
// under the file's extension folder.
constexpr Step rom_steps[18] = {
    {none, none, file_part, false},         {none, none, file_part, true},
    {game_part, none, file_part, false},    {game_part, none, file_part, true},
    {none, none, game_part, false},         {none, none, game_part, true},
    {game_part, none, game_part, false},    {game_part, none, game_part, true},
    {game_zip_part, none, file_part, false},
    {ext_part, none, file_part, false},     {ext_part, none, file_part, true},
    {ext_part, game_part, file_part, false}, {ext_part, game_part, file_part, true},
    {ext_part, none, game_part, false},     {ext_part, none, game_part, true},
    {ext_part, game_part, game_part, false}, {ext_part, game_part, game_part, true},
    {ext_part, game_zip_part, file_part, false},
};

bool uses_ext(const Step& s) { return s.sub1 == ext_part || s.sub2 == ext_part; }

// Opens or loads the file at path as one place of a lookup (zip: the archive
// named like it, and its member), noting in fault why it could not be taken.
int open_at_path_noting(FakeFileHandle* h, const PathText& path, const char* member, int load_whole, int zip,
                        int mode, LookupFault* fault) {
  if (zip) {
    PathText archive;
    return archive_path_of(path.text, archive) && load_member(h, archive.text, member, true, fault);
  }
  plat::fs::Stat st;
  bool found = exists(path.text, &st);
  // A read takes regular files alone: a folder reads as an empty file, a
  // pipe blocks the open until something writes to it, a device reads as
  // endless bytes or none.
  if (!found) {
    note_unreadable(fault, path.text);
  } else if (st.is_dir) {
    note_fault(fault, "a folder, not a file");
    return 0;
  } else if (!st.is_file && (load_whole || mode == IMG_ACCESS_READ)) {
    note_fault(fault, "not a regular file");
    return 0;
  }
  if (load_whole && found && st.size > whole_load_limit) {
    if (!fault || !fault->images) {
      note_fault(fault, "too large to load (%llu bytes, at most %llu)", static_cast<unsigned long long>(st.size),
                 static_cast<unsigned long long>(whole_load_limit));
      return 0;
    }
    load_whole = 0;
  }
  if (load_whole) {
    uint8_t* data = nullptr;
    int32_t length = 0;
    uint32_t crc = 0;
    if (!found || load_whole_file(path.text, &data, &length, &crc) != 0) {
      if (found)
        note_unreadable(fault, path.text);
      return 0;
    }
    h->data = data;
    h->length = length;
    h->crc = crc;
    h->offset = 0;
    h->kind = 1;
    return 1;
  }
  // The create modes make a missing file: "wb" creates by itself, and
  // update-or-create falls back to "w+b" only when "r+b" opened nothing.
  if (found || mode == IMG_ACCESS_CREATE)
    h->file = open_file(path.text, open_modes[mode]);
  if (!h->file && mode == IMG_ACCESS_UPDATE_OR_CREATE)
    h->file = open_file(path.text, open_modes[4]);
  if (!h->file) {
    if (found)
      note_unreadable(fault, path.text);
    return 0;
  }
  h->kind = 0;
  return 1;
}

int open_at_path(FakeFileHandle* h, const PathText& path, const char* member, int load_whole, int zip, int mode,
                 LookupFault* fault) {
  const bool noted_before = fault && fault->noted;
  const int found = open_at_path_noting(h, path, member, load_whole, zip, mode, fault);
  if (fault && fault->noted && !noted_before)
    fault->place = path.text;
  return found;
}

// try_open_in_dir, noting in fault (when given) why a place it looked at
// could not be taken.
int open_in_dir(FakeFileHandle* h, const char* dir, const char* sub1, const char* sub2, const char* file,
                const char* member, int load_whole, int zip, int mode, LookupFault* fault) {
  if (!h || !dir || !file || mode < IMG_ACCESS_READ || mode > IMG_ACCESS_UPDATE_OR_CREATE)
    return 0;
  PathText base;
  base.add(dir);
  if (sub1)
    base.add("/").add(sub1);
  if (sub2)
    base.add("/").add(sub2);
  if (!base.ok || !is_folder(base.text))
    return 0;
  PathText path = base;
  if (!path.add("/").add(file).ok)
    return 0;
  return open_at_path(h, path, member ? member : file, load_whole, zip, mode, fault);
}

// fault (when given) notes why a place that holds the file itself could
// not be taken; the set's own name standing for a folder is no fault.
FakeFileHandle* find_rom_or_sample(FakeFileHandle* h, const PathList& list, const char* game, const char* file,
                                   bool whole, LookupFault* fault = nullptr) {
  PathText game_zip;
  char ext[max_extension + 1];
  bool has_ext = extension_folder(file, ext);
  if (!format_path(game_zip, "%s.zip", game))
    return nullptr;
  StepNames names{game, file, game_zip.text, ext, nullptr};
  for (int d = 0; d < list.count; ++d) {
    for (const Step& s : rom_steps) {
      if (uses_ext(s) && !has_ext)
        break;
      if (open_in_dir(h, list.dirs[d], names.of(s.sub1), names.of(s.sub2), names.of(s.file), file,
                      whole && !s.zip, s.zip, IMG_ACCESS_READ, s.file == file_part ? fault : nullptr))
        return h;
    }
  }
  return nullptr;
}

// Image reading: memory loads and zip members first, then plain opens of the
// same places, then all of it again under the extension folder.
constexpr Step image_read_steps[12] = {
    {game_part, none, file_part, false}, {game_part, none, file_part, true},
    {none, none, file_part, false},      {none, none, file_part, true},
    {game_part, none, file_part, false}, {none, none, file_part, false},
    {ext_part, game_part, file_part, false}, {ext_part, game_part, file_part, true},
    {ext_part, none, file_part, false},      {ext_part, none, file_part, true},
    {ext_part, game_part, file_part, false}, {ext_part, none, file_part, false},
};
constexpr bool image_read_whole[12] = {true, false, true, false, false, false,
                                       true, false, true, false, false, false};

FakeFileHandle* find_image_read(FakeFileHandle* h, const char* game, const char* file) {
  image_fault.game = game;
  image_fault.images = true;
  image_fault.file = file;
  char ext[max_extension + 1];
  bool has_ext = extension_folder(file, ext);
  StepNames names{game, file, nullptr, ext, nullptr};
  for (int d = 0; d < software_dirs.count; ++d) {
    for (int i = 0; i < 12; ++i) {
      const Step& s = image_read_steps[i];
      if (uses_ext(s) && !has_ext)
        break;
      if (open_in_dir(h, software_dirs.dirs[d], names.of(s.sub1), names.of(s.sub2), names.of(s.file), file,
                      image_read_whole[i], s.zip, IMG_ACCESS_READ, &image_fault)) {
        image_fault.noted = false;  // found: nothing to explain
        return h;
      }
    }
  }
  // A name none of the software folders holds is taken as the path it is, so
  // that a cartridge given as /home/me/game.rom or ./game.rom, or picked in
  // the file selector's folder, is found where the user said it is.
  PathText path;
  if (path.add(file).ok && open_at_path(h, path, file, 1, 0, IMG_ACCESS_READ, &image_fault)) {
    image_fault.noted = false;
    return h;
  }
  return nullptr;
}

// Image updating: the mode's opens, and for reading also the zip members and
// the system's archive folder; the name loses one extension per pass.
struct UpdateStep {
  Step step;
  bool read_only;  // taken with mode 0 only
};

constexpr UpdateStep image_update_steps[9] = {
    {{game_part, none, name_part, false}, false},
    {{game_part, none, name_part, true}, true},
    {{none, none, name_part, false}, false},
    {{none, none, name_part, true}, true},
    {{game_zip_part, none, name_part, false}, true},
    {{game_part, ext_part, name_part, false}, false},
    {{game_part, ext_part, name_part, true}, true},
    {{ext_part, none, name_part, false}, false},
    {{ext_part, none, name_part, true}, true},
};

FakeFileHandle* find_image_update(FakeFileHandle* h, const char* game, const char* file, int mode) {
  PathText game_zip;
  char ext[max_extension + 1];
  char name[file_path_size];
  if (!format_path(game_zip, "%s.zip", game) || std::strlen(file) >= sizeof name)
    return nullptr;
  std::strcpy(name, file);
  bool has_ext = extension_folder(file, ext);
  StepNames names{game, file, game_zip.text, ext, name};
  for (;;) {
    for (int d = 0; d < software_dirs.count; ++d) {
      for (const UpdateStep& u : image_update_steps) {
        const Step& s = u.step;
        if (uses_ext(s) && !has_ext)
          break;
        if (u.read_only && mode != IMG_ACCESS_READ)
          continue;
        if (try_open_in_dir(h, software_dirs.dirs[d], names.of(s.sub1), names.of(s.sub2), names.of(s.file), file,
                            0, s.zip, mode))
          return h;
      }
    }
    char* dot = const_cast<char*>(last_extension_dot(name));
    if (!dot)
      return nullptr;
    *dot = '\0';
  }
}

FakeFileHandle* find_input_log(FakeFileHandle* h, const char* game, int write) {
  static constexpr const char* formats[3] = {"%s/%s.inp", "%s.zip/%s.inp", "%s.zif/%s.inp"};
  const char* dir = host_options.input_directory;
  if (open_first(h, formats, dir, game, write ? "wb" : "rb"))
    return h;
  if (write || !dir || !game)
    return nullptr;
  PathText archive, member;
  if (!format_path(archive, "%s/%s.zip", dir, game) || !format_path(member, "%s.inp", game))
    return nullptr;
  return load_member(h, archive.text, member.text, false) ? h : nullptr;
}

FakeFileHandle* find_artwork(FakeFileHandle* h, const char* game, const char* file) {
  const char* dir = host_options.artwork_directory;
  if (!dir || !file)
    return nullptr;
  for (const char* format : {"%s/%s", "%s.zip/%s", "%s.zif/%s"}) {
    PathText path;
    if (format_path(path, format, dir, file) && (h->file = open_file(path.text, "rb")))
      return h;
  }
  PathText plain, archive;
  if (format_path(plain, "%s/%s", dir, file) && archive_path_of(plain.text, archive) &&
      load_member(h, archive.text, file, false))
    return h;
  if (game && format_path(archive, "%s/%s.zip", dir, game) && load_member(h, archive.text, file, false))
    return h;
  return nullptr;
}

// The kinds that name their path: a read or a replacing write ("wb").
FakeFileHandle* open_direct(FakeFileHandle* h, const char* path, const char* mode) {
  if (!path)
    return nullptr;
  if (std::strcmp(mode, "wb") == 0) {
    static constexpr const char* as_given[1] = {"%s%s"};
    return open_replacing(h, as_given, 1, path, "");
  }
  const char* why = nullptr;
  h->file = open_file(path, mode, nullptr, &why);
  file_report_unreadable(path, why);
  return h->file ? h : nullptr;
}

// An append that cannot cost the file what it holds: the old bytes are
// copied into a replacing write, the caller adds its own after them, and the
// close puts old and new in place at once. A file that is there but cannot
// be read whole is not written at all.
FakeFileHandle* open_appending(FakeFileHandle* h, const char* path) {
  if (!path)
    return nullptr;
  const char* why = nullptr;
  std::vector<char> old;
  if (FILE* f = open_file(path, "rb", nullptr, &why)) {
    char piece[4096];
    size_t got;
    while ((got = std::fread(piece, 1, sizeof piece, f)) > 0)
      old.insert(old.end(), piece, piece + got);
    const bool whole = !std::ferror(f);
    std::fclose(f);
    if (!whole) {
      file_report_unreadable(path, std::strerror(EIO));
      return nullptr;
    }
  } else if (why) {
    file_report_unreadable(path, why);
    return nullptr;
  }
  static constexpr const char* as_given[1] = {"%s%s"};
  if (!open_replacing(h, as_given, 1, path, ""))
    return nullptr;
  if (!old.empty() && std::fwrite(old.data(), 1, old.size(), h->file) != old.size()) {
    file_write_discard(h);
    return nullptr;
  }
  return h;
}

// The folder a per-system kind writes into, or null for kinds that keep no
// folder of their own.
const char* own_folder(int kind) {
  switch (kind) {
    case FK_NVRAM: return host_options.nvram_directory;
    case FK_SCORES: return host_options.hiscore_directory;
    case FK_SETTINGS: return host_options.cfg_directory;
    case FK_SAVED_STATE: return host_options.state_directory;
    case FK_INPUT_LOG: return host_options.input_directory;
    case FK_MEMCARD: return host_options.memcard_directory;
    case FK_SNAPSHOT: return host_options.snapshot_directory;
    default: return nullptr;
  }
}

// Makes a missing folder, with any missing folders above it. The program's
// own files (settings, scores, saved states, snapshots) would otherwise be
// dropped without a word on a first run, where none of their folders exist.
void make_folders(const char* dir) {
  PathText path;
  if (!dir || !*dir || !path.add(dir).ok || is_folder(path.text))
    return;
  for (size_t i = 1; i <= path.length; ++i) {
    if (path.text[i] != '/' && path.text[i] != '\0')
      continue;
    const char kept = path.text[i];
    path.text[i] = '\0';
    if (!is_folder(path.text)) {
      plat::fs::make_dir(path.text);
      stat_forget(path.text);
    }
    path.text[i] = kept;
  }
}

FakeFileHandle* lookup(FakeFileHandle* h, const char* game, const char* file, int kind, int w) {
  const char* rw = w ? "wb" : "rb";
  if (w && kind != FK_SCORES)
    make_folders(own_folder(kind));
  switch (kind) {
    case FK_ROM:
    case FK_SAMPLE:
      if (w || !game || !file)
        return nullptr;
      return find_rom_or_sample(h, kind == FK_ROM ? rom_dirs : sample_dirs, game, file, kind == FK_ROM);
    case FK_NVRAM: {
      static constexpr const char* formats[3] = {"%s/%s.nv", "%s.zip/%s.nv", "%s.zif/%s.nv"};
      return open_first(h, formats, host_options.nvram_directory, game, rw);
    }
    case FK_SCORES: {
      if (!hiscore_saving_allowed())
        return nullptr;
      if (w)
        make_folders(host_options.hiscore_directory);
      static constexpr const char* formats[3] = {"%s/%s.hi", "%s.zip/%s.hi", "%s.zif/%s.hi"};
      return open_first(h, formats, host_options.hiscore_directory, game, rw);
    }
    case FK_SETTINGS: {
      static constexpr const char* formats[3] = {"%s/%s.cfg", "%s.zip/%s.cfg", "%s.zif/%s.cfg"};
      return open_first(h, formats, host_options.cfg_directory, game, rw);
    }
    case FK_SAVED_STATE: {
      // One file per position, "<system>-<position>.sta": a single file for
      // every position would hand back whichever position was saved last.
      // A position is a letter or a digit, so it cannot reach another folder;
      // without one the system's own name is used.
      static constexpr const char* formats[3] = {"%s/%s.sta", "%s.zip/%s.sta", "%s.zif/%s.sta"};
      if (!file || !*file)
        return open_first(h, formats, host_options.state_directory, game, rw);
      for (const char* c = file; *c; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c)))
          return nullptr;
      const std::string named = std::string(game) + "-" + file;
      return open_first(h, formats, host_options.state_directory, named.c_str(), rw);
    }
    case FK_INPUT_LOG:
      return find_input_log(h, game, w);
    case FK_SCORE_DEFS:
    case FK_DATAFILE:
      return w ? nullptr : open_direct(h, file, "rb");
    case FK_ARTWORK:
      return w ? nullptr : find_artwork(h, game, file);
    case FK_MEMCARD: {
      static constexpr const char* formats[1] = {"%s/%s"};
      PathText path;
      const char* dir = host_options.memcard_directory;
      if (w)
        return open_replacing(h, formats, 1, dir, file);  // a path too long is named
      if (!dir || !file || !format_path(path, formats[0], dir, file))
        return nullptr;
      return open_direct(h, path.text, rw);
    }
    case FK_SNAPSHOT: {
      static constexpr const char* formats[1] = {"%s/%s.png"};
      if (!w)
        return nullptr;
      return open_replacing(h, formats, 1, host_options.snapshot_directory, file);
    }
    case FK_CHEAT:
      return w ? open_appending(h, file) : open_direct(h, file, "r");
    case FK_LANGUAGE: {
      PathText path;
      if (w || !file || !format_path(path, "%s.lng", file))
        return nullptr;
      return open_direct(h, path.text, "r");
    }
    case FK_IMAGE_READ:
      image_fault = LookupFault{};
      if (w != IMG_ACCESS_READ || !game || !file)
        return nullptr;
      return find_image_read(h, game, file);
    case FK_IMAGE_UPDATE:
      if (w < IMG_ACCESS_READ || w > IMG_ACCESS_UPDATE_OR_CREATE || !game || !file)
        return nullptr;
      return find_image_update(h, game, file, w);
    default:
      return nullptr;
  }
}

const PathList* list_of_kind(int kind) {
  switch (kind) {
    case FK_ROM: return &rom_dirs;
    case FK_SAMPLE: return &sample_dirs;
    case FK_IMAGE_READ:
    case FK_IMAGE_UPDATE: return &software_dirs;
    default: return nullptr;
  }
}

}  // namespace

char* decompose(char* old_copy, int* count, const char* text, char*** array) {
  if (!text)
    text = ".";
  size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::realloc(old_copy, size));
  if (!copy) {
    log_to_error_file("decompose: failed to malloc!\n");
    *count = 0;
    std::abort();
  }
  std::memcpy(copy, text, size);
  *count = 0;
  // room for every piece at once: a list of thousands is not grown one by one
  const size_t most = static_cast<size_t>(std::count(copy, copy + size, ';')) + 1;
  auto grown = static_cast<char**>(std::realloc(*array, sizeof(char*) * most));
  if (!grown)
    return copy;  // the list is empty
  *array = grown;
  char* piece = copy;
  for (;;) {
    char* end = std::strchr(piece, ';');
    if (end)
      *end = '\0';
    if (*piece)
      (*array)[(*count)++] = piece;
    if (!end)
      break;
    piece = end + 1;
  }
  return copy;
}

void set_rom_sample_paths(const char* biospath, const char* samplepath) {
  list_set(rom_dirs, biospath);
  list_set(sample_dirs, samplepath);
  if (stat_cache.size == 0)
    stat_cache.size = static_cast<size_t>(6 * rom_dirs.count + 6);
}

void set_software_paths(const char* softwarepath) { list_set(software_dirs, softwarepath); }

int stat_memo(const char* path, plat::fs::Stat* out) {
  if (!path)
    return -1;
  if (stat_cache.size == 0) {
    plat::fs::Stat st = plat::fs::stat(path);
    if (st.ok && out)
      *out = st;
    return st.ok ? 0 : -1;
  }
  std::list<StatCacheEntry>& entries = stat_cache.entries;
  if (auto found = stat_cache.index.find(path); found != stat_cache.index.end()) {
    entries.splice(entries.begin(), entries, found->second);
  } else {
    // a free place while there is one, else the least recently used entry takes the new path
    if (entries.size() < stat_cache.size) {
      entries.emplace_front();
    } else {
      stat_cache.index.erase(entries.back().path);
      entries.splice(entries.begin(), entries, std::prev(entries.end()));
    }
    StatCacheEntry& e = entries.front();
    e.path = path;
    e.data = plat::fs::stat(path);
    e.result = e.data.ok ? 0 : -1;
    stat_cache.index.emplace(e.path, entries.begin());
  }
  const StatCacheEntry& front = entries.front();
  if (front.result == 0 && out)
    *out = front.data;
  return front.result;
}

int load_whole_file(const char* path, uint8_t** buffer, int32_t* length, uint32_t* crc) {
  if (!path)
    return -1;
  FILE* f = open_file(path, "rb");
  if (!f)
    return -1;
  uint8_t* data = nullptr;
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0)
    size = std::ftell(f);
  // a handle counts its bytes in 32 signed bits
  bool ok = size >= 0 && size <= INT32_MAX && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    data = static_cast<uint8_t*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1));
    ok = data && std::fread(data, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
  }
  std::fclose(f);
  if (!ok) {
    std::free(data);
    return -1;
  }
  if (length)
    *length = static_cast<int32_t>(size);
  if (crc)
    *crc = size > 0 ? static_cast<uint32_t>(crc32(0L, data, static_cast<uInt>(size))) : 0;
  if (buffer)
    *buffer = data;
  else
    std::free(data);
  return 0;
}

int try_open_in_dir(FakeFileHandle* h, const char* dir, const char* sub1, const char* sub2, const char* file,
                    const char* member, int load_whole, int zip, int mode) {
  return open_in_dir(h, dir, sub1, sub2, file, member, load_whole, zip, mode, nullptr);
}

int replacing_write_finish(FakeFileHandle* h) {
  const std::string target = h->replaces;
  const int result = file_write_close(h);
  stat_forget(target.c_str());
  return result;
}

FakeFileHandle* osd_fopen(const char* game, const char* filename, int kind, int write) {
  auto* h = static_cast<FakeFileHandle*>(std::calloc(1, sizeof(FakeFileHandle)));
  if (!h) {
    log_to_error_file("osd_fopen: failed to malloc FakeFileHandle!\n");
    return nullptr;
  }
  if (kind < FK_ROM || kind > FK_IMAGE_UPDATE || !lookup(h, game, filename, kind, write)) {
    std::free(h);
    return nullptr;
  }
  return h;
}

int osd_set_exists(const char* name, int kind) {
  if (name) {
    set_name = name;
    set_name_known = true;
    set_next_dir = 0;
  }
  if (!set_name_known)
    return 0;
  if (kind == FK_SNAPSHOT) {
    PathText path;
    if (!host_options.snapshot_directory ||
        !format_path(path, "%s/%s.png", host_options.snapshot_directory, set_name.c_str()))
      return 0;
    FILE* f = open_file(path.text, "rb");
    if (!f)
      return 0;
    std::fclose(f);
    return 1;
  }
  const PathList* list = list_of_kind(kind);
  if (!list)
    return 0;
  for (int d = set_next_dir; d < list->count; ++d) {
    for (const char* format : {"%s/%s", "%s/%s.zip", "%s/%s.zif"}) {
      PathText path;
      if (format_path(path, format, list->dirs[d], set_name.c_str()) && exists(path.text)) {
        set_next_dir = d + 1;
        return d + 1;
      }
    }
  }
  set_next_dir = list->count;
  return 0;
}

int osd_fchecksum(const char* game, const char* filename, unsigned int* length, unsigned int* crc) {
  if (!game || !filename || !length || !crc)
    return -1;
  // dir/G/F (G a folder) or dir/G.zif/F (G.zif a file or a folder) read whole
  auto whole = [&](const char* dir, const char* folder_format, bool need_folder) {
    PathText folder, file;
    plat::fs::Stat st;
    int32_t len = 0;
    uint32_t sum = 0;
    if (!format_path(folder, folder_format, dir, game) || !exists(folder.text, &st) ||
        (need_folder && !st.is_dir) || !format_path(file, "%s/%s", folder.text, filename) ||
        load_whole_file(file.text, nullptr, &len, &sum) != 0)
      return false;
    *length = static_cast<unsigned int>(len);
    *crc = sum;
    return true;
  };
  for (int d = 0; d < rom_dirs.count; ++d) {
    const char* dir = rom_dirs.dirs[d];
    if (whole(dir, "%s/%s", true))
      return 0;
    PathText archive;
    plat::fs::Stat st;
    // a folder named like the archive is no archive: the zip reader would report it as one
    if (format_path(archive, "%s/%s.zip", dir, game) && exists(archive.text, &st) && !st.is_dir) {
      uint32_t len = 0;
      uint32_t sum = *crc;
      std::string actual = plat::fs::resolve_case(archive.text);
      // the member's data is read and checked: its directory entry alone could vouch for damaged bytes
      if (archive_member_crc_checked(actual.c_str(), filename, &len, &sum) == 0) {
        *length = len;
        *crc = sum;
        return 0;
      }
    }
    if (whole(dir, "%s/%s.zif", false))
      return 0;
  }
  return -1;
}

int osd_rom_fault(const char* game, const char* filename, char* text, int size) {
  if (!game || !filename || !text || size <= 0)
    return 0;
  text[0] = '\0';
  LookupFault fault;
  FakeFileHandle probe{};
  if (find_rom_or_sample(&probe, rom_dirs, game, filename, true, &fault)) {
    if (probe.file)
      std::fclose(probe.file);
    std::free(probe.data);
    return 0;  // there now
  }
  if (!fault.noted)
    return 0;
  if (std::strncmp(fault.text, "not read from ", 14) == 0)
    std::snprintf(text, static_cast<size_t>(size), "%s", fault.text);
  else
    std::snprintf(text, static_cast<size_t>(size), "%s: %s", fault.place.c_str(), fault.text);
  return 1;
}

int osd_image_fault(const char* game, const char* filename, char* text, int size) {
  if (!game || !filename || !text || size <= 0)
    return 0;
  text[0] = '\0';
  if (!image_fault.noted || image_fault.game != game || image_fault.file != filename)
    return 0;
  std::snprintf(text, static_cast<size_t>(size), "%s", image_fault.text);
  return 1;
}

int osd_show_loading_message(const char* name) {
  if (name)
    std::printf("loading %-12s\r", name);
  else
    std::printf("%20s\r", "");
  std::fflush(stdout);
  return 0;
}

void file_layer_reset() {
  list_free(rom_dirs);
  list_free(sample_dirs);
  list_free(software_dirs);
  stat_cache = StatCache{};
  set_name.clear();
  set_name_known = false;
  set_next_dir = 0;
  image_fault = LookupFault{};
  safe_file_reset();
}
