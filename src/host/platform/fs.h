// The host's file-system services: status queries, folder searches, the
// current directory, drives and folder creation. POSIX on both backends (the
// headless one uses the real file system too).
//
// Paths use "/" separators and POSIX rules. A lookup that misses retries once
// with a case-insensitive match of each path element, so sets copied from
// case-insensitive systems are still found.
//
// Folder searches follow the semantics the host's file selector expects:
// "*" and "?" wildcards, matching that ignores case, "*.*" matching every
// name (a trailing ".*" also matches names without a dot), "." and ".."
// listed first, then the other matches sorted by name ignoring case. There
// are no drive letters: one drive, "/".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::fs {

struct Stat {
  bool ok = false;       // the path exists (directly or through the case fallback)
  bool is_dir = false;
  bool is_file = false;  // a regular file
  uint64_t size = 0;     // bytes, for regular files
};

struct DirEntry {
  std::string name;
  bool is_dir = false;
};

struct DirSearch;  // an open folder search

Stat stat(const char* path);               // follows symbolic links; counted by stat_queries()
std::string resolve_case(const char* path);  // the path as it exists, else as given

// Starts a search of dir for names matching pattern; fills first (when given)
// with the first match. Null when the folder is missing or nothing matches.
DirSearch* dir_open(const char* dir, const char* pattern, DirEntry* first);
bool dir_next(DirSearch* search, DirEntry* entry);  // the next match, false at the end
void dir_close(DirSearch* search);                  // null is allowed

std::string cwd();                    // the process's current directory ending in "/"; "" on failure
std::vector<std::string> drives();    // the root texts: one, "/"
int make_dir(const char* path);       // mkdir, no shell: 0, or -1 (also when it exists)

uint64_t stat_queries();              // tests: stat() calls so far
void reset_stat_queries();            // tests

}  // namespace plat::fs
