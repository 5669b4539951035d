// A plain-stream file handle, as the file layer hands out for saved states:
// calloc'd, closed (and freed) by osd_handle_close.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "src/host/fileio.h"

namespace testsupport {

inline FakeFileHandle* open_stream_handle(const std::string& path, const char* mode) {
  FILE* f = std::fopen(path.c_str(), mode);
  if (!f)
    return nullptr;
  auto* h = static_cast<FakeFileHandle*>(std::calloc(1, sizeof(FakeFileHandle)));
  h->file = f;
  return h;
}

}  // namespace testsupport
