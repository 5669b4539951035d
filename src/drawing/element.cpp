/*
 * Turns planar graphics data into element sets that the drawing code can read directly.
 * element_set_decode sizes and allocates a set for the machine's orientation, then runs
 * element_decode_one over every code; that function can also refresh a single element in place.
 * Both read Machine->orientation, so it must not change between building a set and decoding into
 * it again.
 */
#include "src/drawing/element.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "src/machine/machine.h"

ElementState element_state;

void element_state_reset() { element_state = ElementState{}; }

namespace {

// Offsets are summed in 64 bits: a code times the stride can pass 32 bits.
inline bool bit_at(const uint8_t* data, uint64_t offset) {
  // Bits count from the top of each byte: offset 10 is byte 1, mask 0x20.
  return (data[offset >> 3] & (0x80u >> (offset & 7))) != 0;
}

}  // namespace

// Neither code nor the layout is checked: code must be below the set's count, and the layout must
// fit the size the set was built with.
void element_decode_one(ElementSet* set, uint32_t code, const uint8_t* data, const ElementLayout* layout) {
  // Rows and columns of the stored element; each exchange of axes swaps the
  // tables, so a transposed set under ORIENT_TRANSPOSE reads them as laid out.
  const uint32_t* rows = layout->row_bit_offsets;
  const uint32_t* cols = layout->column_bit_offsets;
  if (Machine->orientation & ORIENT_TRANSPOSE)
    std::swap(rows, cols);
  if (set->flags & ELEMENT_TRANSPOSED)
    std::swap(rows, cols);

  uint8_t* pixels = set->pixel_data + static_cast<size_t>(code) * static_cast<size_t>(set->element_stride);
  // The planes are ORed in below, so bits from an earlier decode would survive without this.
  std::memset(pixels, 0, static_cast<size_t>(set->element_stride));
  const uint64_t base = uint64_t{code} * layout->element_bit_stride;
  const bool packed = (set->flags & ELEMENT_PACKED4) != 0;
  const int bytes = packed ? set->width / 2 : set->width;

  for (int p = 0; p < layout->planes; ++p) {
    // The first plane supplies the highest bit: with 4 planes the masks run 8, 4, 2, 1.
    const uint8_t mask = static_cast<uint8_t>(1u << (layout->planes - 1 - p));
    const uint64_t plane = base + layout->plane_bit_offsets[p];
    for (int y = 0; y < set->height; ++y) {
      uint8_t* row = pixels + static_cast<size_t>(y) * set->row_stride;
      const uint64_t at = plane + rows[y];
      for (int j = 0; j < bytes; ++j) {
        if (!packed) {
          if (bit_at(data, at + cols[j]))
            row[j] |= mask;
          continue;
        }
        // Packed bytes hold the odd column in the high half and the even one in the low half,
        // which leaves room for at most 4 planes.
        if (bit_at(data, at + cols[2 * j + 1]))
          row[j] |= static_cast<uint8_t>(mask << 4);
        if (bit_at(data, at + cols[2 * j]))
          row[j] |= mask;
      }
    }
  }

  // Null for sets of more than 32 colours, or when its allocation failed.
  if (!set->used_pen_mask)
    return;
  uint32_t used = 0;
  for (int y = 0; y < set->height; ++y) {
    const uint8_t* row = pixels + static_cast<size_t>(y) * set->row_stride;
    for (int j = 0; j < bytes; ++j) {
      if (packed) {
        used |= 1u << (row[j] & 0x0f);
        used |= 1u << (row[j] >> 4);
      } else {
        // Pens 32 apart would share a bit.
        used |= 1u << (row[j] & 31);
      }
    }
  }
  set->used_pen_mask[code] = used;
}

ElementSet* element_set_decode(const uint8_t* data, const ElementLayout* layout) {
  element_state.element_decode_last_layout = *layout;
  // Zeroed memory leaves flags clear, so the decode below stores one byte a pixel, and leaves
  // colortable null, so zoom_scaled draws nothing until pens are attached.
  auto* set = static_cast<ElementSet*>(std::calloc(1, sizeof(ElementSet)));
  if (!set)
    return nullptr;
  const bool transpose = (Machine->orientation & ORIENT_TRANSPOSE) != 0;
  // Matches the table exchange in element_decode_one: an 8 by 16 layout is stored 16 wide and 8
  // high when transposed.
  set->width = transpose ? layout->height : layout->width;
  set->height = transpose ? layout->width : layout->height;
  set->row_stride = set->width;
  set->element_stride = set->width * set->height;

  // calloc checks the product of the count and the element size itself.
  set->pixel_data = static_cast<uint8_t*>(std::calloc(layout->total, static_cast<size_t>(set->element_stride)));
  // calloc may return null for an empty request, which is not a failure.
  if (!set->pixel_data && layout->total != 0 && set->element_stride != 0) {
    std::free(set);
    return nullptr;
  }
  set->element_count = static_cast<int>(layout->total);
  set->colours_per_code = 1 << layout->planes;
  if (set->colours_per_code <= 32)
    set->used_pen_mask = static_cast<uint32_t*>(std::calloc(layout->total, sizeof(uint32_t)));

  // Runs last because each decode relies on the sizes, strides and mask array set above.
  for (uint32_t code = 0; code < layout->total; ++code)
    element_decode_one(set, code, data, layout);
  return set;
}

// Accepts null. The pens behind colortable were not allocated here and are left alone.
void element_set_free(ElementSet* set) {
  if (!set)
    return;
  std::free(set->used_pen_mask);
  std::free(set->pixel_data);
  std::free(set);
}
