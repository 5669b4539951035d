// The UI language file reader on any file, read as the host hands it over (a
// plain stream), then every text looked up. Each read drops what the one
// before left, so no run depends on the one before.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "src/host/fileio.h"
#include "src/ui/uitext.h"

namespace {
volatile size_t text_bytes;  // where the lookups' lengths go, so that they are made
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakeFileHandle handle{};
  // an empty file is a handle with no stream: it reads as nothing
  handle.file = size ? fmemopen(const_cast<uint8_t*>(data), size, "r") : nullptr;
  uisting_init(&handle);
  size_t shown = 0;
  for (int n = -1; n <= UI_TEXT_COUNT; ++n)
    shown += std::strlen(ui_text_lookup(n));
  const LangInfo& info = ui_language_info();
  shown += std::strlen(info.language) + std::strlen(info.font) + std::strlen(info.author);
  if (handle.file)
    std::fclose(handle.file);
  ui_text_free();
  text_bytes = shown;
  return 0;
}
