// The folder API behind the device layer's file selector: a remembered current
// directory (independent of the process's own, which is never changed), paths
// resolved against it, folder listings and the drives.
//
// Paths use "/": an absolute path begins with "/", the remembered directory
// always ends in "/", and there is one drive, "/". The remembered directory is
// a 260-byte text taken from the process's current directory at first use.
// folder_open and folder_enter refuse a path that does not fit 260 bytes once
// resolved, rather than act on a cut one.
#pragma once

#include <cstddef>

#include "host/platform/fs.h"

// An open folder listing and its current entry.
struct DirListing {
  plat::fs::DirSearch* search;
  plat::fs::DirEntry entry;
  int at_end;  // 1 when there is no current entry
};

// path resolved against the remembered directory into buffer (bounded by
// size): the buffer, or the remembered directory itself for null, "" and ".".
const char* resolve_dir_path(const char* path, char* buffer, std::size_t size);
// The entries of directory matching pattern ("*", "?", "*.*" every name), "."
// and ".." first; null when the folder is missing or nothing matches.
DirListing* folder_open(const char* directory, const char* pattern);
// The current entry's name into buffer (when given; bounded by size) and its
// folder flag, then on to the next: the name's length, or 0 (and an empty
// buffer) at the end.
int folder_next_name(DirListing* listing, char* buffer, std::size_t size, int* is_dir);
void folder_close(DirListing* listing);  // null is allowed
// Makes path the remembered directory when it can be listed; else no change.
void folder_enter(const char* path);
const char* folder_current();  // the remembered directory, ending in "/"
void folder_forget_current();  // the next use takes the process's directory again
int drive_count();
const char* drive_name(int index);     // the drive's root text; "" past the count
void drive_change(const char* drive);  // enters the drive's root
