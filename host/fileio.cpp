#include "host/fileio.h"

#include <cstdlib>

#include "src/osd.h"

void osd_handle_close(FakeFileHandle* handle) {
  if (!handle)
    return;
  if (handle->file)
    std::fclose(handle->file);
  std::free(handle->data);
  std::free(handle);
}
