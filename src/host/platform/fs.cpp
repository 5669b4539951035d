#include "src/host/platform/fs.h"

#include "src/host/platform/ascii.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::fs {

struct DirSearch {
  std::vector<DirEntry> entries;  // every match, in listing order
  size_t next = 0;                // the entry dir_next hands out
};

namespace {

// The service's only mutable state; reset_stat_queries puts it back as the
// program starts.
struct FsService {
  uint64_t stat_count = 0;
};
FsService service;

// Case-insensitive order, ties broken by bytes, so a listing is the same on
// every file system.
bool listing_before(const DirEntry& a, const DirEntry& b) {
  size_t n = std::min(a.name.size(), b.name.size());
  for (size_t i = 0; i < n; ++i) {
    char x = ascii_lower(a.name[i]), y = ascii_lower(b.name[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;
}

// "*" any run, "?" any one character, everything else itself ignoring case.
// Backtracks only to the last star, so the cost stays linear-ish in practice.
bool glob_match(std::string_view pat, std::string_view name) {
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pat.size() && pat[p] == '*') {
      star = p++;
      mark = n;
    } else if (p < pat.size() && (pat[p] == '?' || ascii_lower(pat[p]) == ascii_lower(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

// A trailing ".*" also matches a name with no dot at all, which is what makes
// "*.*" list every name.
bool name_matches(std::string_view pat, std::string_view name) {
  if (glob_match(pat, name)) return true;
  if (pat.size() >= 2 && pat.substr(pat.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
    return glob_match(pat.substr(0, pat.size() - 2), name);
  return false;
}

Stat to_stat(const struct stat& st) {
  Stat out;
  out.ok = true;
  out.is_dir = S_ISDIR(st.st_mode);
  out.is_file = S_ISREG(st.st_mode);
  out.size = out.is_file ? static_cast<uint64_t>(st.st_size) : 0;
  return out;
}

bool exists_as(const std::string& path, bool need_dir) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  return !need_dir || S_ISDIR(st.st_mode);
}

// The name in folder dir that equals element ignoring case (and is a folder
// when need_dir); the first in byte order when several do. Empty when none.
std::string find_folded(const std::string& dir, std::string_view element, bool need_dir) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string best;
  while (struct dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (!equal_ignoring_case(name, element)) continue;
    if (!best.empty() && name >= best) continue;
    if (exists_as(dir + std::string(name), need_dir)) best = name;
  }
  closedir(d);
  return best;
}

// Rebuilds path element by element, replacing each element that does not
// exist by its case-insensitive match. Separators are kept as written.
// False when some element has no match.
bool resolve_elements(std::string_view path, std::string& out) {
  out.clear();
  size_t i = 0;
  while (i < path.size()) {
    if (path[i] == '/') {
      out += '/';
      ++i;
      continue;
    }
    size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view element = path.substr(i, end - i);
    bool need_dir = end < path.size();  // a "/" follows: it must be a folder
    if (element == "." || element == ".." || exists_as(out + std::string(element), need_dir)) {
      out += element;
    } else {
      std::string match = find_folded(out, element, need_dir);
      if (match.empty()) return false;
      out += match;
    }
    i = end;
  }
  return true;
}

bool missing(int err) { return err == ENOENT || err == ENOTDIR; }

}  // namespace

Stat stat(const char* path) {
  ++service.stat_count;
  if (!path) return {};
  struct stat st;
  if (::stat(path, &st) == 0) return to_stat(st);
  if (!missing(errno)) return {};
  std::string resolved;
  if (resolve_elements(path, resolved) && ::stat(resolved.c_str(), &st) == 0) return to_stat(st);
  return {};
}

std::string resolve_case(const char* path) {
  if (!path) return {};
  struct stat st;
  if (::stat(path, &st) == 0 || !missing(errno)) return path;
  std::string resolved;
  if (resolve_elements(path, resolved) && ::stat(resolved.c_str(), &st) == 0) return resolved;
  return path;
}

DirSearch* dir_open(const char* dir, const char* pattern, DirEntry* first) {
  if (!dir || !pattern) return nullptr;
  DIR* d = opendir(dir);
  if (!d && missing(errno)) {
    std::string resolved = resolve_case(dir);
    if (resolved != dir) d = opendir(resolved.c_str());
  }
  if (!d) return nullptr;

  auto search = new DirSearch;
  std::string_view pat = pattern;
  // "." and ".." come first, as the selector expects them at the top.
  for (const char* special : {".", ".."})
    if (name_matches(pat, special)) search->entries.push_back({special, true});
  size_t specials = search->entries.size();

  while (struct dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == ".." || !name_matches(pat, name)) continue;
    bool is_dir = e->d_type == DT_DIR;
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st;  // a link to a folder is listed as a folder
      is_dir = fstatat(dirfd(d), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    search->entries.push_back({std::string(name), is_dir});
  }
  closedir(d);
  std::sort(search->entries.begin() + specials, search->entries.end(), listing_before);

  if (search->entries.empty()) {
    delete search;
    return nullptr;
  }
  if (first) *first = search->entries[0];
  search->next = 1;
  return search;
}

bool dir_next(DirSearch* search, DirEntry* entry) {
  if (!search || search->next >= search->entries.size()) return false;
  if (entry) *entry = search->entries[search->next];
  ++search->next;
  return true;
}

void dir_close(DirSearch* search) { delete search; }

std::string cwd() {
  std::string buf(256, '\0');
  // Grows until the path fits; a bound keeps a broken getcwd from eating memory.
  while (!getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE || buf.size() >= (1u << 20)) return {};
    buf.resize(buf.size() * 2);
  }
  buf.resize(std::strlen(buf.c_str()));
  if (buf.empty() || buf.back() != '/') buf += '/';
  return buf;
}

std::vector<std::string> drives() { return {"/"}; }

int make_dir(const char* path) {
  if (!path) return -1;
  return ::mkdir(path, 0777) == 0 ? 0 : -1;
}

uint64_t stat_queries() { return service.stat_count; }
void reset_stat_queries() { service.stat_count = 0; }

}  // namespace plat::fs
