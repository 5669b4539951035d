#include "host/fileio.h"

#include <cstdlib>

#include "src/osd.h"
#include "src/standin.h"

// Stand-in until the file lookup exists: no file of any kind is found or made.
FakeFileHandle* osd_fopen(const char*, const char*, int, int) {
  standin_call("osd_fopen");
  return nullptr;
}

void set_rom_sample_paths(const char*, const char*) { standin_call("set_rom_sample_paths"); }

void set_software_paths(const char*) { standin_call("set_software_paths"); }
