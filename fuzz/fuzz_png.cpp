// The PNG reader on any file, from a memory image (a zip member) and from a
// plain stream, each load taken on as artwork takes it: pixels widened and,
// for a palette image, the palette pruned. Then the placement-text scan.
//
// A mutated chunk almost never keeps its CRC, and mutated zlib data almost
// never inflates, so the reader would seldom get past either. Each input is
// therefore read three times: as it is; with the CRC of every whole chunk
// made right; and with the IDAT data taken as the filtered rows, cut or
// padded to what the IHDR needs (the reader's own sums), deflated here.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "src/host/entry.h"
#include "src/host/fileio.h"
#include "src/video/png.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint64_t max_rows_bytes = 1u << 16;  // rows padded no further: runs stay quick

uint32_t be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

void put_be32(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(v >> shift));
}

struct Chunk {
  std::string type;
  Bytes data;
};

void put_chunk(Bytes& out, const Chunk& c) {
  put_be32(out, static_cast<uint32_t>(c.data.size()));
  out.insert(out.end(), c.type.begin(), c.type.end());
  out.insert(out.end(), c.data.begin(), c.data.end());
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(c.type.data()), 4);
  if (!c.data.empty())
    crc = crc32(crc, c.data.data(), static_cast<uInt>(c.data.size()));
  put_be32(out, static_cast<uint32_t>(crc));
}

// The filtered rows' size for the IHDR data, as the reader works it out; 0
// when it is past max_rows_bytes.
uint64_t rows_size(const Bytes& ihdr) {
  static constexpr uint64_t channels[7] = {1, 0, 3, 1, 2, 0, 4};
  uint64_t width = be32(ihdr.data()), height = be32(ihdr.data() + 4);
  uint64_t per_pixel = ihdr[8] * (ihdr[9] < 7 ? channels[ihdr[9]] : 0);
  if (width > max_rows_bytes || height > max_rows_bytes)
    return 0;
  uint64_t size = ((per_pixel * width + 7) / 8 + 1) * height;
  return size <= max_rows_bytes ? size : 0;
}

// The input with its whole chunks written anew (CRCs right); with rows, the
// IDAT data joined, sized for the IHDR and deflated into the first IDAT.
// Bytes after the last whole chunk stay as they were.
Bytes repaired(const uint8_t* data, size_t size, bool rows) {
  if (size < 8)
    return Bytes(data, data + size);
  std::vector<Chunk> chunks;
  size_t at = 8;
  while (size - at >= 12) {
    uint32_t length = be32(data + at);
    if (length > size - at - 12)
      break;
    const uint8_t* type = data + at + 4;
    chunks.push_back({std::string(reinterpret_cast<const char*>(type), 4), Bytes(type + 4, type + 4 + length)});
    at += size_t{length} + 12;
  }
  if (rows) {
    Bytes raw;
    uint64_t want = 0;
    for (const Chunk& c : chunks) {
      if (c.type == "IHDR" && c.data.size() >= 13 && !want)
        want = rows_size(c.data);
      if (c.type == "IDAT")
        raw.insert(raw.end(), c.data.begin(), c.data.end());
    }
    if (want)
      raw.resize(want);
    uLongf packed = compressBound(raw.size());
    Bytes compressed(packed);
    compress(compressed.data(), &packed, raw.data(), raw.size());
    compressed.resize(packed);
    std::vector<Chunk> kept;
    bool placed = false;
    for (Chunk& c : chunks) {
      if (c.type != "IDAT") {
        kept.push_back(std::move(c));
      } else if (!placed) {
        kept.push_back({"IDAT", compressed});
        placed = true;
      }
    }
    chunks.swap(kept);
  }
  Bytes out(data, data + 8);
  for (const Chunk& c : chunks)
    put_chunk(out, c);
  out.insert(out.end(), data + at, data + size);
  return out;
}

void load_and_use(FakeFileHandle* file) {
  PngImage image{};
  if (pngfile_load(file, &image) == 1) {
    if (pngfile_widen_pixels(&image) == 1 && image.colour_type == 3)
      pngfile_prune_palette(&image);
  }
  std::free(image.palette);
  std::free(image.transparency);
  std::free(image.image);
}

// From a memory image and from a plain stream.
void read_all_ways(const uint8_t* data, size_t size) {
  // The handles only read: the casts lend them the fuzzer's bytes.
  FakeFileHandle memory{};
  memory.data = const_cast<uint8_t*>(data);
  memory.length = static_cast<int32_t>(size);
  memory.kind = 1;
  load_and_use(&memory);

  FakeFileHandle stream{};
  stream.file = size ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : std::tmpfile();
  if (!stream.file)
    return;
  load_and_use(&stream);
  std::rewind(stream.file);
  PngImage placement{};
  pngfile_screen_rect_text(&stream, &placement);
  std::fclose(stream.file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  entry_state.log_switch = 1;
  read_all_ways(data, size);
  for (bool rows : {false, true}) {
    Bytes bytes = repaired(data, size, rows);
    read_all_ways(bytes.data(), bytes.size());
  }
  return 0;
}
