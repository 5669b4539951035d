// PNG pictures: the reader for artwork (palette, RGB and RGB-with-alpha images
// of bit depth 8 or less, non-interlaced, with an optional "Screen" text
// giving the picture's screen placement) and the writer for screenshots
// (palette images of bit depth 1, 2, 4 or 8 for 8-bit screens, 8-bit RGB
// images otherwise, with the chunks IHDR, PLTE, IDAT, tEXt "Software",
// tEXt "Game" and IEND). zlib compresses, inflates and computes the CRCs.
// Files are open FakeFileHandles; the caller opens and closes them.
// Diagnostics go to the error log only; every function answers 1 for
// success and 0 for failure unless said otherwise.
//
// Files are refused, with a log line, when a chunk is cut short or longer
// than 2^31 - 1 bytes, a fixed-size chunk (IHDR 13, gAMA 4, pHYs 9, tIME 7
// bytes) is shorter than its layout, there is no IHDR, the bit depth is not
// one the colour type allows (grey 1, 2, 4, 8, 16; palette 1, 2, 4, 8; RGB,
// grey + alpha and RGB + alpha 8, 16), the image size is 0,
// above 2^31 - 1 pixels a side, above 2^31 - 1 bytes of filtered rows or more
// than its compressed data can hold, or the palette or transparency data hold
// more than 256 entries. No buffer is allocated beyond what the file backs.
#pragma once

#include <cstdint>

struct Bitmap;
struct FakeFileHandle;

// Buffers are malloc'd; palette, transparency and image belong to the caller
// after a successful load (free them with free). The reader frees compressed
// and filtered itself.
struct PngImage {
  uint32_t width;
  uint32_t height;
  uint32_t x_pixels_per_unit;  // pHYs
  uint32_t y_pixels_per_unit;
  int32_t screen_rect[4];      // the "Screen" text; filled only by pngfile_screen_rect_text
  double source_gamma;         // gAMA / 100000
  uint32_t resolution_unit;    // pHYs: 0 unspecified, 1 metre
  uint8_t bit_depth;
  uint8_t colour_type;         // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGB + alpha
  uint8_t compression_method;
  uint8_t filter_method;
  uint8_t interlace_method;
  uint32_t palette_count;      // entries of 3 bytes (red, green, blue)
  uint8_t* palette;
  uint32_t transparent_count;  // bytes of tRNS data
  uint8_t* transparency;       // palette images: one alpha byte per entry from 0
  uint8_t* image;              // height rows of row_bytes, no filter bytes
  uint8_t bytes_per_pixel;     // of a whole pixel, at least 1; used by the filters
  uint32_t row_bytes;          // bytes per row without the filter byte
  uint8_t* compressed;         // the zlib stream (all IDAT data joined)
  uint32_t compressed_length;
  uint8_t* filtered;           // height rows: filter-type byte, then row_bytes bytes
};

// Reads a whole file: image, palette and transparency filled; pixels below 8
// bits are still packed (see pngfile_widen_pixels). screen_rect is kept.
int pngfile_load(FakeFileHandle* file, PngImage* image);
// Reads the IHDR fields and the four numbers of the last valid "Screen" text:
// 1 when one was found, 0 otherwise and on any error.
int pngfile_screen_rect_text(FakeFileHandle* file, PngImage* image);
int pngfile_check_magic(FakeFileHandle* file);  // the 8-byte signature
int pngfile_inflate_idat(PngImage* image);      // compressed -> filtered; frees compressed
int pngfile_undo_filters(PngImage* image);      // filtered -> image; frees filtered
// Depths 1, 2 and 4: image becomes one byte per pixel (width x height bytes).
int pngfile_widen_pixels(PngImage* image);
// Drops the palette entries no pixel uses and renumbers the pixels (one byte
// per pixel; only the first 256 entries can be used).
void pngfile_prune_palette(PngImage* image);

// Writing: the whole file from the IHDR fields, palette and compressed data.
int pngfile_store(FakeFileHandle* file, PngImage* image);
int pngfile_put_text(FakeFileHandle* file, const char* keyword, const char* text);
int pngfile_pack_low_depth(PngImage* image);        // one-byte pixels below 8 bits, packed in place
int pngfile_prefix_filter_bytes(PngImage* image);   // image -> filtered, filter type 0 on every row
// A screen bitmap of the running machine as a PNG file: a palette image at
// colour depth 8, else RGB. The bitmap's depth must be the machine's.
int pngfile_store_bitmap(FakeFileHandle* file, Bitmap* bitmap);
