// The operations on the handles osd_fopen hands out. Kind 0 is a plain
// stream; kinds 1 and 2 are memory images (a whole file, a zip member), which
// are read only and never read outside their bytes. Any other kind answers as
// "nothing there".
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "src/host/fileio.h"
#include "src/osd.h"

namespace {

constexpr int kind_stream = 0;

bool is_stream(const FakeFileHandle* h) { return h && h->kind == kind_stream && h->file; }
bool is_memory(const FakeFileHandle* h) { return h && (h->kind == 1 || h->kind == 2); }

// Bytes left from the read position; 0 when the position lies outside the
// image. Computed in 64 bits so no position near INT_MAX can wrap.
int64_t memory_left(const FakeFileHandle* h) {
  if (!h->data || h->offset < 0 || h->offset >= h->length)
    return 0;
  return int64_t{h->length} - h->offset;
}

void swap_pairs(uint8_t* bytes, int length) {
  for (int i = 0; i + 1 < length; i += 2)
    std::swap(bytes[i], bytes[i + 1]);
}

}  // namespace

int osd_handle_read(FakeFileHandle* h, void* buffer, int length) {
  if (length <= 0)
    return 0;
  if (is_stream(h))
    return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(length), h->file));
  if (!is_memory(h) || !h->data)
    return 0;
  int64_t left = memory_left(h);
  // Only a request that passes the end sets the end flag.
  h->eof = int64_t{h->offset} + length > h->length ? 1 : 0;
  int count = static_cast<int>(length < left ? length : left);
  if (count > 0) {
    std::memcpy(buffer, h->data + h->offset, static_cast<size_t>(count));
    h->offset += count;
  }
  return count;
}

int osd_handle_write(FakeFileHandle* h, const void* data, int length) {
  if (!is_stream(h) || length <= 0)
    return 0;
  const size_t wrote = std::fwrite(data, 1, static_cast<size_t>(length), h->file);
  if (wrote != static_cast<size_t>(length) && h->write_error == 0)
    h->write_error = errno ? errno : EIO;  // named when the write ends
  return static_cast<int>(wrote);
}

int osd_handle_seek(FakeFileHandle* h, int offset, int whence) {
  if (is_stream(h)) {
    static constexpr int origins[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (whence < 0 || whence > 2)
      return -1;
    return std::fseek(h->file, offset, origins[whence]);
  }
  if (!is_memory(h))
    return 0;
  int64_t base;
  switch (whence) {
    case 0: base = 0; break;
    case 1: base = h->offset; break;
    case 2: base = h->length; break;
    default: return 0;
  }
  // A position outside int is kept out of reach rather than wrapped back in.
  int64_t position = base + offset;
  if (position < INT32_MIN)
    position = INT32_MIN;
  if (position > INT32_MAX)
    position = INT32_MAX;
  h->offset = static_cast<int32_t>(position);
  return 0;
}

void osd_handle_close(FakeFileHandle* h) {
  if (!h)
    return;
  if (h->file && h->replaces)
    replacing_write_finish(h);
  else if (h->file)
    std::fclose(h->file);
  std::free(h->data);
  std::free(h);
}

int osd_handle_length(FakeFileHandle* h) {
  if (is_memory(h))
    return h->length;
  if (!is_stream(h))
    return 0;
  long here = std::ftell(h->file);
  if (here < 0 || std::fseek(h->file, 0, SEEK_END) != 0)
    return 0;
  long end = std::ftell(h->file);
  std::fseek(h->file, here, SEEK_SET);
  if (end < 0)
    return 0;
  // a file of 2 GB or more answers INT_MAX: wrapped, its length could pass for a small one
  return end > INT_MAX ? INT_MAX : static_cast<int>(end);
}

uint32_t osd_handle_crc(FakeFileHandle* h) { return h ? h->crc : 0; }

int osd_handle_next_byte(FakeFileHandle* h) { return is_stream(h) ? std::fgetc(h->file) : -1; }

int osd_handle_push_back(int byte, FakeFileHandle* h) {
  return is_stream(h) ? std::ungetc(byte, h->file) : -1;
}

char* osd_handle_line(char* buffer, int size, FakeFileHandle* h) {
  if (!is_stream(h) || size <= 0)
    return nullptr;
  return std::fgets(buffer, size, h->file);
}

int osd_handle_at_end(FakeFileHandle* h) {
  if (is_stream(h))
    return std::feof(h->file);
  if (is_memory(h) && h->data)
    return h->eof;
  return 1;
}

int osd_handle_offset(FakeFileHandle* h) {
  return is_stream(h) ? static_cast<int>(std::ftell(h->file)) : -1;
}

int osd_handle_read_swapped(FakeFileHandle* h, void* buffer, int length) {
  int count = osd_handle_read(h, buffer, length);
  if (length > 0)
    swap_pairs(static_cast<uint8_t*>(buffer), length);
  return count;
}

int osd_handle_write_swapped(FakeFileHandle* h, void* data, int length) {
  if (!is_stream(h) || length <= 0)
    return 0;
  uint8_t* bytes = static_cast<uint8_t*>(data);
  swap_pairs(bytes, length);
  int count = osd_handle_write(h, bytes, length);
  swap_pairs(bytes, length);
  return count;
}

int osd_handle_read_strided(FakeFileHandle* h, void* buffer, int count, int step) {
  if (count <= 0)
    return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  if (is_stream(h)) {
    uint8_t bounce[4096];
    int done = 0;
    while (done < count) {
      int want = count - done < static_cast<int>(sizeof bounce) ? count - done : static_cast<int>(sizeof bounce);
      int got = static_cast<int>(std::fread(bounce, 1, static_cast<size_t>(want), h->file));
      for (int i = 0; i < got; ++i)
        out[static_cast<size_t>(done + i) * step] = bounce[i];
      done += got;
      if (got < want)
        break;
    }
    return done;
  }
  if (!is_memory(h) || !h->data)
    return 0;
  int64_t left = memory_left(h);
  int n = static_cast<int>(count < left ? count : left);
  for (int i = 0; i < n; ++i)
    out[static_cast<size_t>(i) * step] = h->data[h->offset + i];
  h->offset += n;
  return n;
}
