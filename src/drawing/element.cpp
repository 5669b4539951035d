#include "src/drawing/element.h"

#include <cstdlib>

#include "src/standin.h"

ElementLayout element_decode_last_layout;

// Stand-in: the set has the layout's size but no pixels. Answer non-zero: out
// of memory.
ElementSet* element_set_decode(const uint8_t*, const ElementLayout* layout) {
  element_decode_last_layout = *layout;
  if (standin_call("element_set_decode") != 0)
    return nullptr;
  auto* set = static_cast<ElementSet*>(std::calloc(1, sizeof(ElementSet)));
  if (!set)
    return nullptr;
  set->width = layout->width;
  set->height = layout->height;
  set->element_count = static_cast<int>(layout->total);
  set->colours_per_code = 1 << layout->planes;
  set->row_stride = set->width;
  set->element_stride = set->width * set->height;
  return set;
}

void element_set_free(ElementSet* set) {
  if (!set)
    return;
  standin_call("element_set_free");
  std::free(set->used_pen_mask);
  std::free(set->pixel_data);
  std::free(set);
}
