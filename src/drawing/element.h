// Graphics element decoding: the planar layout of a graphics bank, the rows of
// a machine's decode list and the decoded element sets the drawing operations
// draw from. A bank is decoded once into one byte per pixel (the pen within a
// colour code), in the screen bitmap's axes: under ORIENT_TRANSPOSE the stored
// pixel (x, y) is the layout's pixel (y, x). Each element gets a word of the
// pens that occur in it (pen mod 32) when a colour code has 32 pens or fewer.
//
// Bits are numbered from the top bit of each byte: offset b is bit 0x80 >> (b
// mod 8) of byte b / 8. Layouts are trusted (sides 1-64, 1-8 planes, at most 4
// when packed, every addressed bit inside the data).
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

// Two 4-bit pixels per byte: column 2j in the low nibble of byte j of a
// stored row, column 2j + 1 in its high nibble.
constexpr uint8_t ELEMENT_PACKED4 = 0x01;
// Axes exchanged against the layout: stored row r is the element's column r.
// The drawing cores read such an element as `width` stored rows of `height`
// pixels, which the decoder's storage matches for square elements only.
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
  int row_stride;           // equal to width
  int element_stride;       // width x height
  uint8_t flags;            // ELEMENT_*; clear after element_set_decode
};

// A new set for the layout (every fraction resolved), decoded for
// Machine->orientation as it is now, or null when memory runs out. A set
// whose used-pen words cannot be allocated has none. Freeing takes null too.
ElementSet* element_set_decode(const uint8_t* data, const ElementLayout* layout);
void element_set_free(ElementSet* set);

// Decodes element `code` of data into the set's pixels (honouring the set's
// flags as they are now) and its used-pen word.
void element_decode_one(ElementSet* set, uint32_t code, const uint8_t* data, const ElementLayout* layout);

struct ElementState {
  // The layout the last element_set_decode was given, for tests of the callers.
  ElementLayout element_decode_last_layout = {};
};
extern ElementState element_state;
void element_state_reset();  // no layout given yet, as at program start
