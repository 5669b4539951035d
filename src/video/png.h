// The PNG writer, as the snapshot writer meets it. Not built yet: a stand-in
// that writes nothing and keeps a copy of the last bitmap it was given (pixels
// as 32-bit values, row by row), so the snapshot's size and pixels can be read.
#pragma once

#include <cstdint>
#include <vector>

struct Bitmap;
struct FakeFileHandle;

// Writes the bitmap as a PNG image into an open file: 1 ok, 0 failure.
int pngfile_store_bitmap(FakeFileHandle* file, Bitmap* bitmap);

// The stand-in's copy of the last bitmap stored.
struct PngStoredBitmap {
  int width = 0;
  int height = 0;
  int depth = 0;
  std::vector<uint32_t> pixels;
};
const PngStoredBitmap& pngfile_last_stored();
