// Test helpers for PNG files: a decoder of its own (chunks parsed here, CRCs
// and inflation by zlib directly, all five row filters) that checks what the
// writer produced, handles over files and memory for the reader and writer,
// and a pen set-up with known colours for every colour depth.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "src/host/fileio.h"
#ifdef PLEN_OSD_STUB
#include "tests/support/osd_stub.h"
#else
#include "src/host/pens.h"
#endif
#include "src/machine/machine.h"
#include "tests/support/error_log.h"
#include "tests/support/globals_guard.h"
#include "src/osd.h"
#include "src/video/palette.h"

namespace png_check {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

struct Decoded {
  std::string error;                    // empty when the file decoded
  std::vector<std::string> chunks;      // types in file order
  std::vector<std::pair<std::string, std::string>> texts;  // tEXt keyword, text
  uint32_t width = 0, height = 0;
  int bit_depth = 0, colour_type = 0;
  std::vector<Rgb> palette;
  std::vector<std::vector<uint8_t>> rows;  // unfiltered rows as stored
  std::vector<uint8_t> indices;            // colour type 3: palette index per pixel
  std::vector<Rgb> pixels;                 // every pixel's colour, row by row

  Rgb at(uint32_t x, uint32_t y) const { return pixels[size_t{y} * width + x]; }
};

inline uint32_t be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

inline Decoded decode(const std::vector<uint8_t>& file) {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Decoded d;
  if (file.size() < 8 || std::memcmp(file.data(), signature, 8) != 0) {
    d.error = "no PNG signature";
    return d;
  }
  std::vector<uint8_t> stream;
  size_t at = 8;
  for (;;) {
    if (file.size() - at < 12) {
      d.error = "file ends inside a chunk";
      return d;
    }
    uint32_t length = be32(&file[at]);
    if (length > file.size() - at - 12) {
      d.error = "chunk longer than the file";
      return d;
    }
    std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
    const uint8_t* data = &file[at + 8];
    if (crc32(crc32(0, &file[at + 4], 4), data, length) != be32(data + length)) {
      d.error = "bad CRC in " + type;
      return d;
    }
    d.chunks.push_back(type);
    if (type == "IHDR" && length == 13) {
      d.width = be32(data);
      d.height = be32(data + 4);
      d.bit_depth = data[8];
      d.colour_type = data[9];
    } else if (type == "PLTE") {
      for (uint32_t i = 0; i + 3 <= length; i += 3)
        d.palette.push_back({data[i], data[i + 1], data[i + 2]});
    } else if (type == "IDAT") {
      stream.insert(stream.end(), data, data + length);
    } else if (type == "tEXt") {
      std::string all(reinterpret_cast<const char*>(data), length);
      size_t zero = all.find('\0');
      d.texts.emplace_back(all.substr(0, zero), zero == std::string::npos ? "" : all.substr(zero + 1));
    }
    at += size_t{length} + 12;
    if (type == "IEND")
      break;
  }
  if (at != file.size()) {
    d.error = "bytes after IEND";
    return d;
  }
  int channels = d.colour_type == 2 ? 3 : d.colour_type == 3 ? 1 : 0;
  if (!channels || d.width == 0 || d.height == 0 || d.width > 4096 || d.height > 4096) {
    d.error = "unexpected IHDR";
    return d;
  }
  size_t row_bytes = (size_t{d.width} * channels * d.bit_depth + 7) / 8;
  size_t bpp = (channels * d.bit_depth + 7) / 8;
  std::vector<uint8_t> raw((row_bytes + 1) * d.height);
  uLongf raw_length = raw.size();
  if (uncompress(raw.data(), &raw_length, stream.data(), stream.size()) != Z_OK || raw_length != raw.size()) {
    d.error = "IDAT does not inflate to the image size";
    return d;
  }
  std::vector<uint8_t> above(row_bytes, 0);
  for (uint32_t y = 0; y < d.height; ++y) {
    const uint8_t* in = &raw[y * (row_bytes + 1)];
    std::vector<uint8_t> row(row_bytes);
    for (size_t j = 0; j < row_bytes; ++j) {
      int a = j >= bpp ? row[j - bpp] : 0, b = above[j], c = j >= bpp ? above[j - bpp] : 0;
      int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      int predictor[5] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
      if (in[0] > 4) {
        d.error = "unknown filter type";
        return d;
      }
      row[j] = static_cast<uint8_t>(in[1 + j] + predictor[in[0]]);
    }
    above = row;
    d.rows.push_back(row);
  }
  for (uint32_t y = 0; y < d.height; ++y)
    for (uint32_t x = 0; x < d.width; ++x) {
      const std::vector<uint8_t>& row = d.rows[y];
      if (channels == 3) {
        d.pixels.push_back({row[x * 3], row[x * 3 + 1], row[x * 3 + 2]});
        continue;
      }
      int per_byte = 8 / d.bit_depth;
      int shift = d.bit_depth * (per_byte - 1 - static_cast<int>(x) % per_byte);
      uint8_t index = static_cast<uint8_t>(row[x / per_byte] >> shift & ((1 << d.bit_depth) - 1));
      if (index >= d.palette.size()) {
        d.error = "pixel outside the palette";
        return d;
      }
      d.indices.push_back(index);
      d.pixels.push_back(d.palette[index]);
    }
  return d;
}

inline std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A plain-stream handle over an anonymous temporary file, for the writer;
// bytes() reads back what was written.
struct TempFile {
  FakeFileHandle handle{};
  TempFile() { handle.file = std::tmpfile(); }
  ~TempFile() {
    if (handle.file)
      std::fclose(handle.file);
  }
  std::vector<uint8_t> bytes() {
    std::fflush(handle.file);
    std::vector<uint8_t> out;
    std::rewind(handle.file);
    for (int c; (c = std::fgetc(handle.file)) != EOF;)
      out.push_back(static_cast<uint8_t>(c));
    return out;
  }
};

// A memory handle over bytes the test keeps (never closed: it owns nothing).
inline FakeFileHandle memory_handle(std::vector<uint8_t>& bytes) {
  FakeFileHandle h{};
  h.data = bytes.data();
  h.length = static_cast<int32_t>(bytes.size());
  h.kind = 1;
  return h;
}

inline int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

// The colours a screenshot must show: 8- and 16-bit pens read back through
// the host pens, 15- and 32-bit pixels split by the palette.host_pens channel masks.
inline Rgb pen_colour(uint32_t pen) {
  return {static_cast<uint8_t>(pen * 7 + 3), static_cast<uint8_t>(pen >> 8 ^ pen * 3),
          static_cast<uint8_t>(255 - (pen & 0xff))};
}

inline Rgb expected_colour(int depth, uint32_t pixel) {
  switch (depth) {
    case 8:
    case 16: return pen_colour(pixel);
    case 15: {
      auto five = [](uint32_t v) { return static_cast<uint8_t>(v << 3 | v >> 2); };
      return {five(pixel >> 10 & 31), five(pixel >> 5 & 31), five(pixel & 31)};
    }
    default:
      return {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel)};
  }
}

// A running machine for the writer: a fresh MachineState with the coleco
// driver ("Coleco", "ColecoVision") and a set-up of 256 colours; the machine
// as it was is put back at the end.
struct ShotMachine {
  testsupport::GlobalsGuard globals;
  MachineSetup setup{};
  SystemDriver driver{};

  ShotMachine() {
    globals.keep(*Machine);
    *Machine = MachineState{};
    setup.total_colors = 256;
    driver.name = "coleco";
    driver.maker = "Coleco";
    driver.description = "ColecoVision";
    driver.config = &setup;
    Machine->system = &driver;
    Machine->config = &setup;
  }
};

// Installs the pens behind expected_colour for the machine's colour depth
// (pen table: game colour i is pen i, all 256 of them), in the host's pens or
// the osd_ stub's, and puts back what was there.
struct ShotPens {
  testsupport::GlobalsGuard globals;
  std::vector<uint8_t> rgb;
  std::vector<uint32_t> table;
  uint32_t masks[3] = {};

  explicit ShotPens(int depth) {
    int pens = depth == 16 ? 65536 : 256;
    for (int p = 0; p < pens; ++p) {
      Rgb c = pen_colour(static_cast<uint32_t>(p));
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
#ifdef PLEN_OSD_STUB
    globals.keep(osd_stub, palette, Machine->pen_table);
    std::memcpy(osd_stub.pen_rgb, rgb.data(), rgb.size());
#else
    globals.keep(pen_state, palette, Machine->pen_table);
    pen_state.pen_count = pens;
    pen_state.pen_rgb = rgb.data();
    pen_state.direct_colour = false;
#endif
    for (uint32_t p = 0; p < 256; ++p)
      table.push_back(p);
    Machine->pen_table = table.data();
    uint32_t fifteen[3] = {0x7c00, 0x03e0, 0x001f}, thirty_two[3] = {0xff0000, 0x00ff00, 0x0000ff};
    std::memcpy(masks, depth == 15 ? fifteen : thirty_two, sizeof masks);
    palette.host_pens = masks;
  }
};

}  // namespace png_check
