#include "src/host/folder.h"

#include <cstring>
#include <string>
#include <vector>

#include "src/devices/text.h"

namespace {

constexpr std::size_t path_size = 260;  // the remembered directory and the paths resolved here
// The folder layer's only mutable state.
struct FolderState {
  char remembered[path_size];  // the remembered directory, ending in "/"; empty until first use
  char drive_strings[128];  // the drives' root texts, each terminated, then one more terminator
};
FolderState folder;

void init_remembered() {
  if (folder.remembered[0])
    return;
  bounded_strcpy(folder.remembered, plat::fs::cwd().c_str(), sizeof folder.remembered);
  size_t n = std::strlen(folder.remembered);
  if (n == 0 || folder.remembered[n - 1] != '/')
    bounded_strcat(folder.remembered, "/", sizeof folder.remembered);
}

// Drops the last folder of buffer; the root stays the root, and going above
// it keeps "/.." so that the folder still lists the root.
void go_up(char* buffer, std::size_t size) {
  size_t n = std::strlen(buffer);
  if (n && buffer[n - 1] == '/')
    buffer[--n] = '\0';
  char* last = std::strrchr(buffer, '/');
  if (!last)
    bounded_strcat(buffer, "/..", size);
  else if (last == buffer)
    buffer[1] = '\0';
  else
    *last = '\0';
}

// path resolved into buffer, or null when the result does not fit a path:
// cut short, it could name another folder.
const char* resolve_whole(const char* path, char (&buffer)[path_size + 1]) {
  const char* dir = resolve_dir_path(path, buffer, sizeof buffer);
  return std::strlen(dir) < path_size ? dir : nullptr;
}

int fill_drive_strings() {
  std::memset(folder.drive_strings, 0, sizeof folder.drive_strings);
  size_t used = 0;
  int count = 0;
  for (const std::string& root : plat::fs::drives()) {
    if (root.empty() || used + root.size() + 2 > sizeof folder.drive_strings)
      break;  // the last terminator must still fit
    std::memcpy(folder.drive_strings + used, root.c_str(), root.size() + 1);
    used += root.size() + 1;
    ++count;
  }
  return count;
}

}  // namespace

const char* resolve_dir_path(const char* path, char* buffer, std::size_t size) {
  init_remembered();
  if (!path || !path[0] || std::strcmp(path, ".") == 0 || !buffer)
    return folder.remembered;
  if (path[0] == '/') {
    bounded_strcpy(buffer, path, size);
    return buffer;
  }
  bounded_strcpy(buffer, folder.remembered, size);
  // Leading "." and ".." components walk from the remembered directory; a
  // name that merely begins with "." is an ordinary (hidden) folder.
  const char* p = path;
  while (p[0] == '.') {
    const char* slash = std::strchr(p, '/');
    size_t length = slash ? static_cast<size_t>(slash - p) : std::strlen(p);
    bool dot = length == 1;
    bool dot_dot = length == 2 && p[1] == '.';
    if (!dot && !dot_dot)
      break;
    if (dot_dot)
      go_up(buffer, size);
    p += slash ? length + 1 : length;
    if (!slash)
      break;
  }
  if (*p) {
    size_t n = std::strlen(buffer);
    if (n == 0 || buffer[n - 1] != '/')
      bounded_strcat(buffer, "/", size);
    bounded_strcat(buffer, p, size);
  }
  return buffer;
}

DirListing* folder_open(const char* directory, const char* pattern) {
  if (!pattern)
    return nullptr;
  char resolved[path_size + 1];
  const char* dir = resolve_whole(directory, resolved);
  if (!dir)
    return nullptr;
  auto* listing = new DirListing{};
  listing->search = plat::fs::dir_open(dir, pattern, &listing->entry);
  if (!listing->search) {
    delete listing;
    return nullptr;
  }
  return listing;
}

int folder_next_name(DirListing* listing, char* buffer, std::size_t size, int* is_dir) {
  if (!listing || listing->at_end) {
    if (buffer && size)
      buffer[0] = '\0';
    return 0;
  }
  if (buffer)
    bounded_strcpy(buffer, listing->entry.name.c_str(), size);
  if (is_dir)
    *is_dir = listing->entry.is_dir ? 1 : 0;
  int length = static_cast<int>(listing->entry.name.size());
  if (!plat::fs::dir_next(listing->search, &listing->entry))
    listing->at_end = 1;
  return length;
}

void folder_close(DirListing* listing) {
  if (!listing)
    return;
  plat::fs::dir_close(listing->search);
  delete listing;
}

void folder_enter(const char* path) {
  char resolved[path_size + 1];
  const char* dir = resolve_whole(path, resolved);
  if (!dir || dir == folder.remembered)
    return;
  size_t n = std::strlen(resolved);
  if (n == 0 || resolved[n - 1] != '/') {
    if (n + 1 >= path_size)
      return;  // no room for the closing "/"
    bounded_strcat(resolved, "/", sizeof resolved);
  }
  DirListing* listing = folder_open(resolved, "*.*");
  if (!listing)
    return;
  bool named = !listing->entry.name.empty();
  folder_close(listing);
  if (named)
    bounded_strcpy(folder.remembered, resolved, sizeof folder.remembered);
}

const char* folder_current() {
  init_remembered();
  return folder.remembered;
}

void folder_forget_current() { folder.remembered[0] = '\0'; }

int drive_count() { return fill_drive_strings(); }

const char* drive_name(int index) {
  int count = fill_drive_strings();
  if (index < 0 || index >= count)
    return "";
  const char* p = folder.drive_strings;
  for (int i = 0; i < index; ++i)
    p += std::strlen(p) + 1;
  return p;
}

void drive_change(const char* drive) {
  // one drive: every drive text names the root
  if (drive)
    folder_enter("/");
}

void folder_state_reset() { folder = FolderState{}; }
