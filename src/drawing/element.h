// Graphics element decoding: the planar layout of a graphics bank, the rows of
// a machine's decode list and the decoded element sets the drawing operations
// draw from. The decoder itself is not built yet: element_set_decode is a
// stand-in that hands out an empty set of the layout's size.
#pragma once

#include <cstdint>

// Where each bit of an element lies, in bits from the start of element 0. A
// total or offset with bit 31 set is a fraction of the bank's region
// (numerator in bits 27-30, denominator in bits 23-26, addend in bits 0-22),
// resolved before decoding.
struct ElementLayout {
  uint16_t width;   // 1-64
  uint16_t height;  // 1-64
  uint32_t total;   // elements, or a fraction
  uint16_t planes;  // 1-8
  uint32_t plane_bit_offsets[8];   // entry 0 is the pixel value's top bit
  uint32_t column_bit_offsets[64];
  uint32_t row_bit_offsets[64];
  uint16_t element_bit_stride;
};

constexpr uint32_t LAYOUT_FRACTION = 0x80000000u;

// One bank of a machine's decode list; region -1 ends the list.
struct ElementDecodeRow {
  int32_t region;                // region type of the data
  uint32_t start;                // byte offset of element 0 in the region
  const ElementLayout* layout;
  uint32_t color_offset;         // first entry in Machine->pen_colortable
  uint32_t total_colors;         // colour codes the set may be drawn with
};

constexpr uint8_t ELEMENT_PACKED4 = 0x01;
constexpr uint8_t ELEMENT_TRANSPOSED = 0x02;

struct ElementSet {
  int width;                // pixels per stored row
  int height;               // stored rows
  int element_count;
  int colours_per_code;     // 1 << planes
  uint32_t* colortable;     // host pens of colour code 0; null until set
  uint32_t total_colors;    // colour codes; 0 until set
  uint32_t* used_pen_mask;  // one word per element; null above 32 colours per code
  uint8_t* pixel_data;      // element_count x element_stride bytes
  int row_stride;
  int element_stride;
  uint8_t flags;            // ELEMENT_*
};

// A new set for the layout (every fraction resolved), or null when memory runs
// out. Freeing takes null too.
ElementSet* element_set_decode(const uint8_t* data, const ElementLayout* layout);
void element_set_free(ElementSet* set);

// The layout the last element_set_decode was given, for tests of the callers.
extern ElementLayout element_decode_last_layout;
