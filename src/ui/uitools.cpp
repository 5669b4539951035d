#include "src/ui/uitools.h"

#include <cstdio>
#include <memory>
#include <new>

#include "src/drawing/accessors.h"
#include "src/drawing/drawgfx.h"
#include "src/drawing/pixelmode.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/ui/ui.h"

namespace {

// One entry per colour of 6 bits a component: r * 4096 + g * 64 + b.
constexpr int COUNT_TABLE_SIZE = 64 * 64 * 64;

}  // namespace

void ui_colour_count(Bitmap* bitmap) {
  std::unique_ptr<uint8_t[]> seen(new (std::nothrow) uint8_t[COUNT_TABLE_SIZE]());
  if (!seen)
    return;
  // pen_get takes game coordinates: the bitmap's sides in the machine's axes.
  const bool turned = Machine->orientation & ORIENT_TRANSPOSE;
  const int width = turned ? bitmap->height : bitmap->width;
  const int height = turned ? bitmap->width : bitmap->height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t r, g, b;
      osd_query_pen_rgb(static_cast<int>(pen_get(bitmap, x, y)), &r, &g, &b);
      seen[(r >> 2) * 4096 + (g >> 2) * 64 + (b >> 2)] = 1;
    }
  int count = 0;
  for (int i = 0; i < COUNT_TABLE_SIZE; ++i)
    count += seen[i];
  char text[24];
  std::snprintf(text, sizeof text, "%5d colors", count);
  // More than a 256-pen display can show at once: inverted as a warning.
  const uint32_t colour = count > 256 ? 1 : 0;
  if (!Machine->ui_font)
    return;
  ui_orientation_begin();
  for (int i = 0; text[i]; ++i)
    drawgfx(bitmap, Machine->ui_font, static_cast<uint8_t>(text[i]), colour, 0, 0,
            Machine->ui_x + i * Machine->ui_char_width, Machine->ui_y, nullptr, PXMODE_COPY, 0);
  ui_orientation_end();
}
