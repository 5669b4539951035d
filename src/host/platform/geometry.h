// Records shared by the window and display services: rectangles, pixel
// formats and display modes.
//
// Rectangles are left, top, right, bottom with right and bottom exclusive
// (the host's window arithmetic is written that way). Window rectangles are
// client-area values: a window manager's frame lies outside them.
//
// A pixel format is bytes per pixel and the red, green and blue masks of a
// little-endian pixel. Bits per pixel is 16 for every 2-byte format (5-5-5
// too) and 32 for every 4-byte one; 8-bit pixels are palette indexes and
// have no masks.
#pragma once

#include <cstdint>

namespace plat {

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;   // exclusive
  int32_t bottom = 0;  // exclusive
};

constexpr int32_t rect_width(const Rect& r) { return r.right - r.left; }
constexpr int32_t rect_height(const Rect& r) { return r.bottom - r.top; }
constexpr bool rect_empty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }
constexpr bool operator==(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct PixelFormat {
  uint32_t bytes = 0;       // 1, 2, 3 or 4
  uint32_t bits = 0;        // 8, 16, 24 or 32 (see above)
  uint32_t red_mask = 0;
  uint32_t green_mask = 0;
  uint32_t blue_mask = 0;
};

constexpr bool operator==(const PixelFormat& a, const PixelFormat& b) {
  return a.bytes == b.bytes && a.bits == b.bits && a.red_mask == b.red_mask &&
         a.green_mask == b.green_mask && a.blue_mask == b.blue_mask;
}

// The reported bit count of a format of that many bytes.
constexpr uint32_t bits_for_bytes(uint32_t bytes) { return bytes == 2 ? 16 : bytes * 8; }

constexpr PixelFormat make_format(uint32_t bytes, uint32_t r, uint32_t g, uint32_t b) {
  return {bytes, bits_for_bytes(bytes), r, g, b};
}

constexpr PixelFormat format_indexed8 = make_format(1, 0, 0, 0);
constexpr PixelFormat format_rgb555 = make_format(2, 0x7c00, 0x03e0, 0x001f);
constexpr PixelFormat format_rgb565 = make_format(2, 0xf800, 0x07e0, 0x001f);
constexpr PixelFormat format_rgb888 = make_format(3, 0xff0000, 0x00ff00, 0x0000ff);
constexpr PixelFormat format_xrgb8888 = make_format(4, 0xff0000, 0x00ff00, 0x0000ff);

static_assert(format_rgb555.bits == 16 && format_xrgb8888.bits == 32 && format_rgb888.bits == 24);

struct DisplayMode {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t refresh = 0;  // Hz; 0 when not known or not asked for
  PixelFormat format;
};

}  // namespace plat
