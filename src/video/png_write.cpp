// The PNG writer: screenshots of the running machine's screen bitmap.
//
// A written file holds the signature, then IHDR (13 bytes: width, height,
// bit depth, colour type, compression, filter and interlace method), PLTE
// (palette images only), one IDAT, tEXt "Software", tEXt "Game" and IEND.
// Every chunk is its 4-byte big-endian length, its type, its data and the
// big-endian CRC-32 of type and data: length + 12 bytes.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/video/palette.h"
#include "src/version.h"
#include "src/video/png.h"

namespace {

constexpr uint8_t png_signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr int text_buffer_size = 1024;

void put_be32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// One chunk, written whole or logged as failed.
int write_chunk(FakeFileHandle* file, const char* type, const uint8_t* data, uint32_t length) {
  uint8_t head[8], tail[4];
  put_be32(head, length);
  std::memcpy(head + 4, type, 4);
  uLong crc = crc32(0, head + 4, 4);
  if (length)
    crc = crc32(crc, data, length);
  put_be32(tail, static_cast<uint32_t>(crc));
  int64_t written = osd_handle_write(file, head, 8);
  if (length)
    written += osd_handle_write(file, data, static_cast<int>(length));
  written += osd_handle_write(file, tail, 4);
  if (written != int64_t{length} + 12) {
    log_to_error_file("Chunk write failed\n");
    return 0;
  }
  return 1;
}

void free_buffers(PngImage& p) {
  std::free(p.palette);
  std::free(p.image);
  std::free(p.compressed);
  std::free(p.filtered);
  p.palette = p.image = p.compressed = p.filtered = nullptr;
}

uint8_t* allocate(size_t size) {
  auto* buffer = static_cast<uint8_t*>(std::calloc(size ? size : 1, 1));
  if (!buffer)
    log_to_error_file("Out of memory\n");
  return buffer;
}

// An 8-bit screen: a palette image of the pens shown, packed to the fewest
// bits that hold them. Every pen takes the colour the host holds for it, not
// only the game's: the UI's text and the debugger draw with pens of their own.
int convert_palette_image(PngImage& p, const Bitmap* bitmap) {
  p.colour_type = 3;
  if (!(p.palette = allocate(256 * 3)))
    return 0;
  for (int pen = 0; pen < 256; ++pen)
    osd_query_pen_rgb(pen, &p.palette[pen * 3], &p.palette[pen * 3 + 1], &p.palette[pen * 3 + 2]);
  p.palette_count = 256;
  if (!(p.image = allocate(size_t{p.width} * p.height)))
    return 0;
  for (uint32_t y = 0; y < p.height; ++y)
    std::memcpy(p.image + size_t{y} * p.width, bitmap->line[y], p.width);
  pngfile_prune_palette(&p);
  p.bit_depth = p.palette_count > 16 ? 8 : p.palette_count > 4 ? 4 : p.palette_count > 2 ? 2 : 1;
  p.row_bytes = (p.bit_depth * p.width + 7) / 8;
  return pngfile_pack_low_depth(&p);
}

// A channel of a direct-colour pixel, by its mask, to 8 bits.
uint8_t channel5(uint32_t pixel, uint32_t mask) {
  uint32_t unit = mask / 31;
  uint32_t v = unit ? (pixel & mask) / unit : 0;
  return static_cast<uint8_t>(v << 3 | v >> 2);
}

uint8_t channel8(uint32_t pixel, uint32_t mask) {
  uint32_t unit = mask / 255;
  return static_cast<uint8_t>(unit ? (pixel & mask) / unit : 0);
}

// Deeper screens: 8-bit RGB, by the machine's colour depth.
int convert_rgb_image(PngImage& p, const Bitmap* bitmap, int depth) {
  p.colour_type = 2;
  p.bit_depth = 8;
  p.row_bytes = p.width * 3;
  if (!(p.image = allocate(size_t{p.row_bytes} * p.height)))
    return 0;
  uint32_t masks[3] = {0, 0, 0};
  if (palette.host_pens)
    std::memcpy(masks, palette.host_pens, sizeof masks);
  for (uint32_t y = 0; y < p.height; ++y) {
    uint8_t* out = p.image + size_t{y} * p.row_bytes;
    const auto* row16 = static_cast<const uint16_t*>(bitmap->line[y]);
    const auto* row32 = static_cast<const uint32_t*>(bitmap->line[y]);
    for (uint32_t x = 0; x < p.width; ++x, out += 3) {
      switch (depth) {
        case 15:
          for (int c = 0; c < 3; ++c)
            out[c] = channel5(row16[x], masks[c]);
          break;
        case 16: osd_query_pen_rgb(row16[x], &out[0], &out[1], &out[2]); break;
        default:
          for (int c = 0; c < 3; ++c)
            out[c] = channel8(row32[x], masks[c]);
          break;
      }
    }
  }
  return 1;
}

// What a bitmap of the machine's colour depth stores a pixel in.
bool depth_matches(int colour_depth, int bitmap_depth) {
  switch (colour_depth) {
    case 8: return bitmap_depth == 8;
    case 15:
    case 16: return bitmap_depth == 15 || bitmap_depth == 16;
    case 32: return bitmap_depth == 32;
    default: return false;
  }
}

}  // namespace

int pngfile_put_text(FakeFileHandle* file, const char* keyword, const char* text) {
  size_t keyword_length = std::strlen(keyword), text_length = std::strlen(text);
  size_t length = keyword_length + 1 + text_length;
  auto* data = static_cast<uint8_t*>(std::malloc(length));
  if (!data)
    return 0;
  std::memcpy(data, keyword, keyword_length);
  data[keyword_length] = 0;
  std::memcpy(data + keyword_length + 1, text, text_length);
  int ok = write_chunk(file, "tEXt", data, static_cast<uint32_t>(length));
  std::free(data);
  return ok;
}

int pngfile_store(FakeFileHandle* file, PngImage* p) {
  if (osd_handle_write(file, png_signature, 8) != 8) {
    log_to_error_file("PNG sig write failed\n");
    return 0;
  }
  log_to_error_file("Type(%d) Color Depth(%d)\n", p->colour_type, p->bit_depth);
  uint8_t header[13];
  put_be32(header, p->width);
  put_be32(header + 4, p->height);
  header[8] = p->bit_depth;
  header[9] = p->colour_type;
  header[10] = p->compression_method;
  header[11] = p->filter_method;
  header[12] = p->interlace_method;
  if (!write_chunk(file, "IHDR", header, 13))
    return 0;
  if (p->palette_count && !write_chunk(file, "PLTE", p->palette, p->palette_count * 3))
    return 0;
  if (!write_chunk(file, "IDAT", p->compressed, p->compressed_length))
    return 0;
  char text[text_buffer_size];
  std::snprintf(text, sizeof text, "PLEN %s", build_version);
  if (!pngfile_put_text(file, "Software", text))
    return 0;
  const SystemDriver* system = Machine->system;
  std::snprintf(text, sizeof text, "%s %s", system && system->maker ? system->maker : "",
                system && system->description ? system->description : "");
  if (!pngfile_put_text(file, "Game", text))
    return 0;
  return write_chunk(file, "IEND", nullptr, 0);
}

int pngfile_pack_low_depth(PngImage* p) {
  const int depth = p->bit_depth;
  if (depth != 1 && depth != 2 && depth != 4)
    return 1;
  const uint32_t per_byte = 8 / depth;
  // Output never overtakes input: a packed row is shorter than the row it
  // comes from, and rows are packed in order.
  const uint8_t* in = p->image;
  uint8_t* out = p->image;
  for (uint32_t y = 0; y < p->height; ++y) {
    for (uint32_t x = 0; x < p->width; x += per_byte) {
      uint8_t packed = 0;
      for (uint32_t i = 0; i < per_byte && x + i < p->width; ++i)
        packed |= static_cast<uint8_t>(in[x + i] << (depth * static_cast<int>(per_byte - 1 - i)));
      *out++ = packed;
    }
    in += p->width;
  }
  return 1;
}

int pngfile_prefix_filter_bytes(PngImage* p) {
  size_t row_bytes = p->row_bytes;
  if (!(p->filtered = allocate((row_bytes + 1) * p->height)))
    return 0;
  for (uint32_t y = 0; y < p->height; ++y) {
    uint8_t* row = p->filtered + y * (row_bytes + 1);
    row[0] = 0;
    std::memcpy(row + 1, p->image + y * row_bytes, row_bytes);
  }
  return 1;
}

int pngfile_store_bitmap(FakeFileHandle* file, Bitmap* bitmap) {
  PngImage p{};
  p.width = static_cast<uint32_t>(bitmap->width);
  p.height = static_cast<uint32_t>(bitmap->height);
  const int depth = Machine->colour_depth;
  // Rows are read at the machine's depth; any other bitmap would be misread.
  if (!depth_matches(depth, bitmap->depth)) {
    log_to_error_file("Unknown color depth\n");
    return 0;
  }
  int ok = depth == 8 ? convert_palette_image(p, bitmap) : convert_rgb_image(p, bitmap, depth);
  ok = ok && pngfile_prefix_filter_bytes(&p);
  if (ok) {
    uLong filtered_size = (uLong{p.row_bytes} + 1) * p.height;
    uLong capacity = static_cast<uLong>(filtered_size * 1.1 + 12);
    // zlib's own bound wins where the rule of thumb is short (tiny images).
    if (capacity < compressBound(filtered_size))
      capacity = compressBound(filtered_size);
    ok = (p.compressed = allocate(capacity)) != nullptr;
    uLongf produced = capacity;
    if (ok && compress(p.compressed, &produced, p.filtered, filtered_size) != Z_OK) {
      log_to_error_file("Error while deflating image\n");
      ok = 0;
    }
    p.compressed_length = static_cast<uint32_t>(produced);
  }
  ok = ok && pngfile_store(file, &p);
  free_buffers(p);
  std::free(p.transparency);
  return ok ? 1 : 0;
}
