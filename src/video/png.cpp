// The PNG reader: signature, chunks with their CRCs, the chunk types artwork
// needs, inflation of the joined IDAT data, the five row filters, widening of
// packed pixels and palette pruning.
//
// File layout: the 8-byte signature, then chunks of a 4-byte big-endian data
// length, a 4-byte type, the data and a 4-byte big-endian CRC-32 (zlib's,
// from 0, over the type and the data). A lower-case first type letter (bit 5)
// marks an ancillary chunk, an upper-case one a critical chunk.
#include "src/video/png.h"

#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "src/osd.h"

namespace {

constexpr uint8_t png_signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// The PNG format's own limit for a chunk length and an image side; also what
// keeps every size below in int range.
constexpr uint32_t png_max_length = 0x7fffffff;
// Deflate turns 2 bits into at most a 258-byte match: no zlib stream yields
// more than 1032 bytes a byte (plus a few for its header and trailer).
constexpr uint64_t inflate_max_ratio = 1032;
// Chunk data are read in pieces of this size, the buffer growing only as the
// file delivers them, so a made-up length cannot claim memory the file lacks.
constexpr uint32_t read_piece = 1u << 16;

uint32_t be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

int channels_of(uint8_t colour_type) {
  static constexpr int channels[7] = {1, 0, 3, 1, 2, 0, 4};
  return colour_type < 7 ? channels[colour_type] : 0;
}

// The bit depths each colour type allows. Any other pair has no pixel layout:
// the row sizes worked out from it would not match what the later steps read.
bool depth_allowed(uint8_t colour_type, uint8_t depth) {
  switch (colour_type) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
  }
}

struct Chunk {
  char type[5];
  uint32_t length;
  uint8_t* data;  // length + 1 bytes (the last free for a terminator); null when length is 0
};

// Reads `length` bytes into a malloc'd buffer of length + 1: the buffer, or
// null (logged) when the file ends first or memory runs out.
uint8_t* read_chunk_data(FakeFileHandle* file, uint32_t length) {
  uint32_t capacity = length < read_piece ? length : read_piece;
  auto* data = static_cast<uint8_t*>(std::malloc(capacity + size_t{1}));
  if (!data) {
    log_to_error_file("Out of memory\n");
    return nullptr;
  }
  uint32_t have = 0;
  while (have < length) {
    if (have == capacity) {
      capacity = length - capacity < capacity ? length : capacity * 2;
      auto* bigger = static_cast<uint8_t*>(std::realloc(data, capacity + size_t{1}));
      if (!bigger) {
        std::free(data);
        log_to_error_file("Out of memory\n");
        return nullptr;
      }
      data = bigger;
    }
    int got = osd_handle_read(file, data + have, static_cast<int>(capacity - have));
    if (got <= 0) {
      log_to_error_file("Unexpected EOF in PNG file\n");
      std::free(data);
      return nullptr;
    }
    have += static_cast<uint32_t>(got);
  }
  return data;
}

// One chunk, its CRC checked: 1, or 0 (logged). A field cut short ends the
// file: going on with stale bytes could read the same chunk forever.
int read_chunk(FakeFileHandle* file, Chunk* chunk) {
  uint8_t field[4];
  chunk->data = nullptr;
  if (osd_handle_read(file, field, 4) != 4) {
    log_to_error_file("Unexpected EOF in PNG\n");
    return 0;
  }
  chunk->length = be32(field);
  uint8_t type[4];
  if (osd_handle_read(file, type, 4) != 4) {
    log_to_error_file("Unexpected EOF in PNG file\n");
    return 0;
  }
  std::memcpy(chunk->type, type, 4);
  chunk->type[4] = 0;
  if (chunk->length > png_max_length) {
    log_to_error_file("PNG chunk %s length %u is too large\n", chunk->type, chunk->length);
    return 0;
  }
  uLong crc = crc32(0, type, 4);
  if (chunk->length != 0) {
    chunk->data = read_chunk_data(file, chunk->length);
    if (!chunk->data)
      return 0;
    crc = crc32(crc, chunk->data, chunk->length);
  }
  if (osd_handle_read(file, field, 4) != 4) {
    log_to_error_file("Unexpected EOF in PNG\n");
    std::free(chunk->data);
    chunk->data = nullptr;
    return 0;
  }
  if (crc != be32(field)) {
    log_to_error_file("CRC check failed while reading PNG chunk %s\n", chunk->type);
    log_to_error_file("Found: %08X  Expected: %08X\n", static_cast<unsigned>(crc), be32(field));
    std::free(chunk->data);
    chunk->data = nullptr;
    return 0;
  }
  log_to_error_file("Reading PNG chunk %s\n", chunk->type);
  return 1;
}

bool is_type(const Chunk& chunk, const char* type) { return std::memcmp(chunk.type, type, 4) == 0; }

// Fixed-layout chunks shorter than their layout are refused.
int long_enough(const Chunk& chunk, uint32_t need) {
  if (chunk.length >= need)
    return 1;
  log_to_error_file("PNG chunk %s too short: %u bytes\n", chunk.type, chunk.length);
  return 0;
}

int take_ihdr(const Chunk& chunk, PngImage* p) {
  if (!long_enough(chunk, 13))
    return 0;
  const uint8_t* d = chunk.data;
  p->width = be32(d);
  p->height = be32(d + 4);
  p->bit_depth = d[8];
  p->colour_type = d[9];
  p->compression_method = d[10];
  p->filter_method = d[11];
  p->interlace_method = d[12];
  log_to_error_file("PNG IHDR information:\n");
  log_to_error_file("Width: %i, Height: %i\n", static_cast<int>(p->width), static_cast<int>(p->height));
  log_to_error_file("Bit depth %i, color type: %i\n", p->bit_depth, p->colour_type);
  log_to_error_file("Compression method: %i, filter: %i, interlace: %i\n", p->compression_method,
                    p->filter_method, p->interlace_method);
  return 1;
}

// Text and keyword of a tEXt chunk, its data terminated after the last byte.
// Without a zero byte after the keyword the text is empty.
void split_text(Chunk& chunk, const char** keyword, const char** text) {
  static const char empty[] = "";
  if (!chunk.data) {
    *keyword = *text = empty;
    return;
  }
  chunk.data[chunk.length] = 0;
  *keyword = reinterpret_cast<const char*>(chunk.data);
  size_t keyword_length = std::strlen(*keyword);
  *text = keyword_length < chunk.length ? *keyword + keyword_length + 1 : empty;
}

// Appends IDAT data to the compressed stream, doubling its buffer as it grows.
int append_idat(PngImage* p, const Chunk& chunk, uint32_t* capacity) {
  if (chunk.length > png_max_length - p->compressed_length) {
    log_to_error_file("PNG image data too large\n");
    return 0;
  }
  uint32_t need = p->compressed_length + chunk.length;
  if (need > *capacity) {
    uint32_t grown = *capacity > png_max_length / 2 ? png_max_length : *capacity * 2;
    if (grown < need)
      grown = need;
    auto* bigger = static_cast<uint8_t*>(std::realloc(p->compressed, grown));
    if (!bigger) {
      log_to_error_file("Out of memory\n");
      return 0;
    }
    p->compressed = bigger;
    *capacity = grown;
  }
  if (chunk.length)
    std::memcpy(p->compressed + p->compressed_length, chunk.data, chunk.length);
  p->compressed_length = need;
  return 1;
}

// Acts on one chunk of pngfile_load; takes over or frees its data. 0: refused.
int load_chunk(Chunk& chunk, PngImage* p, bool* have_header, uint32_t* idat_capacity) {
  int ok = 1;
  if (is_type(chunk, "IHDR")) {
    ok = take_ihdr(chunk, p);
    *have_header = *have_header || ok;
  } else if (is_type(chunk, "PLTE")) {
    if (chunk.length / 3 > 256) {
      log_to_error_file("PNG palette of %u entries is too large\n", chunk.length / 3);
      ok = 0;
    } else {
      std::free(p->palette);
      p->palette_count = chunk.length / 3;
      p->palette = chunk.data;
      chunk.data = nullptr;
      log_to_error_file("%i palette entries\n", static_cast<int>(p->palette_count));
    }
  } else if (is_type(chunk, "tRNS")) {
    if (chunk.length > 256) {
      log_to_error_file("PNG transparency of %u entries is too large\n", chunk.length);
      ok = 0;
    } else {
      std::free(p->transparency);
      p->transparent_count = chunk.length;
      p->transparency = chunk.data;
      chunk.data = nullptr;
      log_to_error_file("%i transparent palette entries\n", static_cast<int>(p->transparent_count));
    }
  } else if (is_type(chunk, "IDAT")) {
    ok = append_idat(p, chunk, idat_capacity);
  } else if (is_type(chunk, "gAMA")) {
    if ((ok = long_enough(chunk, 4))) {
      p->source_gamma = be32(chunk.data) / 100000.0;
      log_to_error_file("Source gamma: %f\n", p->source_gamma);
    }
  } else if (is_type(chunk, "pHYs")) {
    if ((ok = long_enough(chunk, 9))) {
      p->x_pixels_per_unit = be32(chunk.data);
      p->y_pixels_per_unit = be32(chunk.data + 4);
      p->resolution_unit = chunk.data[8];
      log_to_error_file("Pixel per unit, X axis: %i\n", static_cast<int>(p->x_pixels_per_unit));
      log_to_error_file("Pixel per unit, Y axis: %i\n", static_cast<int>(p->y_pixels_per_unit));
      log_to_error_file(p->resolution_unit ? "Unit is meter\n" : "Unit is unknown\n");
    }
  } else if (is_type(chunk, "tEXt")) {
    const char *keyword, *text;
    split_text(chunk, &keyword, &text);
    log_to_error_file("Keyword: %s\n", keyword);
    log_to_error_file("Text: %s\n", text);
  } else if (is_type(chunk, "tIME")) {
    if ((ok = long_enough(chunk, 7))) {
      const uint8_t* d = chunk.data;
      log_to_error_file("Image last-modification time: %i/%i/%i (%i:%i:%i) GMT\n", d[0] * 256 + d[1], d[2],
                        d[3], d[4], d[5], d[6]);
    }
  } else if (chunk.type[0] & 0x20) {
    log_to_error_file("Ignoring ancillary chunk %s\n", chunk.type);
  } else {
    log_to_error_file("Ignoring critical chunk %s!\n", chunk.type);
  }
  std::free(chunk.data);
  chunk.data = nullptr;
  return ok;
}

void free_buffer(uint8_t*& buffer) {
  std::free(buffer);
  buffer = nullptr;
}

// Reads an integer as %i does (sign, decimal, 0x hex or 0 octal, leading
// white space) into out; false when there is none or it leaves int32 range.
bool read_integer(const char*& text, int32_t* out) {
  char* end;
  errno = 0;
  long value = std::strtol(text, &end, 0);
  if (end == text || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
    return false;
  *out = static_cast<int32_t>(value);
  text = end;
  return true;
}

}  // namespace

int pngfile_check_magic(FakeFileHandle* file) {
  uint8_t magic[8];
  if (osd_handle_read(file, magic, 8) != 8) {
    log_to_error_file("Unable to read PNG signature (EOF)\n");
    return 0;
  }
  if (std::memcmp(magic, png_signature, 8) != 0) {
    char found[9], expected[9];
    std::memcpy(found, magic, 8);
    std::memcpy(expected, png_signature, 8);
    found[8] = expected[8] = 0;
    log_to_error_file("PNG signature mismatch found: %s expected: %s\n", found, expected);
    return 0;
  }
  return 1;
}

int pngfile_load(FakeFileHandle* file, PngImage* p) {
  int32_t screen_rect[4];
  std::memcpy(screen_rect, p->screen_rect, sizeof screen_rect);
  *p = PngImage{};
  std::memcpy(p->screen_rect, screen_rect, sizeof screen_rect);

  if (!pngfile_check_magic(file))
    return 0;
  bool have_header = false;
  uint32_t idat_capacity = 0;
  for (;;) {
    Chunk chunk;
    if (!read_chunk(file, &chunk))
      goto fail;
    if (is_type(chunk, "IEND")) {
      std::free(chunk.data);
      break;
    }
    if (!load_chunk(chunk, p, &have_header, &idat_capacity))
      goto fail;
  }
  if (!have_header) {
    log_to_error_file("No IHDR chunk in PNG file\n");
    goto fail;
  }
  if (!depth_allowed(p->colour_type, p->bit_depth)) {
    log_to_error_file("Invalid PNG bit depth %i for color type %i\n", p->bit_depth, p->colour_type);
    goto fail;
  }
  {
    uint64_t channels = static_cast<uint64_t>(channels_of(p->colour_type));
    p->bytes_per_pixel = static_cast<uint8_t>((p->bit_depth * channels + 7) / 8);
    uint64_t row_bytes = (p->bit_depth * channels * p->width + 7) / 8;
    if (p->width == 0 || p->height == 0 || p->width > png_max_length || p->height > png_max_length ||
        row_bytes >= png_max_length) {
      log_to_error_file("Invalid PNG image size %u x %u\n", p->width, p->height);
      goto fail;
    }
    p->row_bytes = static_cast<uint32_t>(row_bytes);
  }
  if (!pngfile_inflate_idat(p))
    goto fail;
  if (!pngfile_undo_filters(p))
    goto fail;
  return 1;

fail:
  free_buffer(p->palette);
  free_buffer(p->transparency);
  free_buffer(p->compressed);
  free_buffer(p->filtered);
  free_buffer(p->image);
  p->palette_count = p->transparent_count = p->compressed_length = 0;
  return 0;
}

int pngfile_inflate_idat(PngImage* p) {
  uint64_t size = (uint64_t{p->row_bytes} + 1) * p->height;
  if (size > png_max_length) {
    log_to_error_file("Invalid PNG image size %u x %u\n", p->width, p->height);
    return 0;
  }
  if (size > (uint64_t{p->compressed_length} + 1) * inflate_max_ratio) {
    log_to_error_file("PNG image data too short for %u x %u\n", p->width, p->height);
    return 0;
  }
  p->filtered = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  if (!p->filtered) {
    log_to_error_file("Out of memory\n");
    free_buffer(p->compressed);
    return 0;
  }
  uLongf produced = static_cast<uLongf>(size);
  int result = uncompress(p->filtered, &produced, p->compressed, p->compressed_length);
  if (result != Z_OK) {
    log_to_error_file("Error while inflating image\n");
    free_buffer(p->filtered);
    return 0;
  }
  // Rows the stream does not hold would be read uninitialised.
  if (produced != size) {
    log_to_error_file("PNG image data too short for %u x %u\n", p->width, p->height);
    free_buffer(p->filtered);
    return 0;
  }
  free_buffer(p->compressed);
  p->compressed_length = 0;
  return 1;
}

int pngfile_undo_filters(PngImage* p) {
  size_t row_bytes = p->row_bytes;
  size_t size = row_bytes * p->height;
  p->image = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  if (!p->image) {
    log_to_error_file("Out of memory\n");
    free_buffer(p->filtered);
    return 0;
  }
  const size_t bpp = p->bytes_per_pixel;
  const uint8_t* in = p->filtered;
  uint8_t* out = p->image;
  const uint8_t* above = nullptr;  // the unfiltered row above, null on the first
  for (uint32_t y = 0; y < p->height; ++y) {
    int type = *in++;
    for (size_t j = 0; j < row_bytes; ++j) {
      int a = j >= bpp ? out[j - bpp] : 0;
      int b = above ? above[j] : 0;
      int c = above && j >= bpp ? above[j - bpp] : 0;
      int predictor;
      switch (type) {
        case 0: predictor = 0; break;
        case 1: predictor = a; break;
        case 2: predictor = b; break;
        case 3: predictor = (a + b) / 2; break;
        case 4: {
          int base = a + b - c;
          int pa = std::abs(base - a), pb = std::abs(base - b), pc = std::abs(base - c);
          predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default:
          log_to_error_file("Unknown filter type %i\n", type);
          predictor = 0;
          break;
      }
      out[j] = static_cast<uint8_t>(predictor + in[j]);
    }
    in += row_bytes;
    above = out;
    out += row_bytes;
  }
  free_buffer(p->filtered);
  return 1;
}

int pngfile_widen_pixels(PngImage* p) {
  const int depth = p->bit_depth;
  if (depth != 1 && depth != 2 && depth != 4)
    return 1;
  const uint32_t per_byte = 8 / depth;
  const size_t packed_row = (size_t{p->width} + per_byte - 1) / per_byte;
  const uint64_t size = uint64_t{p->width} * p->height;
  if (packed_row > p->row_bytes || size > png_max_length) {
    log_to_error_file("Out of memory\n");
    return 0;
  }
  auto* wide = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  if (!wide) {
    log_to_error_file("Out of memory\n");
    return 0;
  }
  const int mask = (1 << depth) - 1;
  uint8_t* out = wide;
  for (uint32_t y = 0; y < p->height; ++y) {
    const uint8_t* row = p->image + size_t{y} * p->row_bytes;
    for (uint32_t x = 0; x < p->width; ++x) {
      int shift = depth * static_cast<int>(per_byte - 1 - x % per_byte);
      *out++ = static_cast<uint8_t>(row[x / per_byte] >> shift & mask);
    }
  }
  std::free(p->image);
  p->image = wide;
  p->row_bytes = p->width;
  return 1;
}

void pngfile_prune_palette(PngImage* p) {
  uint8_t old_palette[256 * 3] = {};
  uint8_t old_alpha[256] = {};
  // A byte pixel reaches only the first 256 entries; the rest are unused.
  uint32_t entries = !p->palette ? 0 : p->palette_count < 256 ? p->palette_count : 256;
  uint32_t alphas = !p->transparency ? 0 : p->transparent_count < 256 ? p->transparent_count : 256;
  if (entries)
    std::memcpy(old_palette, p->palette, entries * 3);
  if (alphas)
    std::memcpy(old_alpha, p->transparency, alphas);
  size_t pixels = size_t{p->width} * p->height;
  uint32_t uses[256] = {};
  for (size_t i = 0; i < pixels; ++i)
    uses[p->image[i]] += 1;

  uint8_t new_index[256];
  for (int v = 0; v < 256; ++v)
    new_index[v] = static_cast<uint8_t>(v);
  uint32_t kept = 0, kept_alpha = 0;
  for (uint32_t e = 0; e < entries; ++e) {
    if (!uses[e])
      continue;
    new_index[e] = static_cast<uint8_t>(kept);
    std::memcpy(p->palette + kept * 3, old_palette + e * 3, 3);
    if (e < alphas) {
      p->transparency[kept] = old_alpha[e];
      kept_alpha += 1;
    }
    kept += 1;
  }
  for (size_t i = 0; i < pixels; ++i)
    p->image[i] = new_index[p->image[i]];
  if (kept != p->palette_count)
    log_to_error_file("%i unused pen(s) deleted\n", static_cast<int>(p->palette_count - kept));
  p->palette_count = kept;
  p->transparent_count = kept_alpha;
}

int pngfile_screen_rect_text(FakeFileHandle* file, PngImage* p) {
  if (!pngfile_check_magic(file))
    return 0;
  int found = 0;
  for (;;) {
    Chunk chunk;
    if (!read_chunk(file, &chunk))
      return 0;
    int ok = 1;
    if (is_type(chunk, "IEND")) {
      std::free(chunk.data);
      break;
    }
    if (is_type(chunk, "IHDR")) {
      ok = take_ihdr(chunk, p);
    } else if (is_type(chunk, "tEXt") && chunk.length >= 7 && std::memcmp(chunk.data, "Screen", 7) == 0) {
      const char *keyword, *text;
      split_text(chunk, &keyword, &text);
      int32_t rect[4];
      const char* at = text;
      int read = 0;
      while (read < 4 && read_integer(at, &rect[read]))
        read += 1;
      if (read == 4) {
        std::memcpy(p->screen_rect, rect, sizeof rect);
        found = 1;
        log_to_error_file("Screen location found at %i, %i, %i, %i\n", rect[0], rect[1], rect[2], rect[3]);
      } else {
        log_to_error_file("Invalid %s value %s\n", keyword, text);
      }
    }
    std::free(chunk.data);
    if (!ok)
      return 0;
  }
  return found;
}
