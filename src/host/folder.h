// The folder API behind the device layer's file selector: a remembered current
// directory (independent of the process's own, which is never changed), paths
// resolved against it, folder listings and the drives. The services the core
// calls are declared in src/osd.h; this header adds the host's own parts.
//
// Paths use "/": an absolute path begins with "/", the remembered directory
// always ends in "/", and there is one drive, "/". The remembered directory is
// a 260-byte text taken from the process's current directory at first use.
// folder_open and folder_enter refuse a path that does not fit 260 bytes once
// resolved, rather than act on a cut one.
#pragma once

#include <cstddef>

#include "src/host/platform/fs.h"
#include "src/osd.h"  // the folder services the core calls

// An open folder listing and its current entry (declared in src/osd.h).
struct DirListing {
  plat::fs::DirSearch* search;
  plat::fs::DirEntry entry;
  int at_end;  // 1 when there is no current entry
};

// path resolved against the remembered directory into buffer (bounded by
// size): the buffer, or the remembered directory itself for null, "" and ".".
const char* resolve_dir_path(const char* path, char* buffer, std::size_t size);
void folder_forget_current();  // the next use takes the process's directory again

void folder_state_reset();  // as the program starts: no directory remembered
