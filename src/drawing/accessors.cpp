/*
 * Every combination of pixel type, orientation and dirty marking is compiled as its own small
 * function, and the current accessors are function pointers into a constant table of them. Each
 * member turns game coordinates into stored ones first, then touches the row, and a marking member
 * passes the stored rectangle to dirty_rect_sink. select_pixel_accessors reads depth, orientation
 * and marking from Machine, so it has to run again after one of them changes. The accessors trust
 * that choice and never look at the bitmap's own depth.
 */
#include "src/drawing/accessors.h"

#include <algorithm>
#include <utility>

#include "src/drawing/pixelmode.h"
#include "src/machine/machine.h"
#include "src/osd.h"

namespace {

// Game (x, y) to the stored column and row of a W x H bitmap under O.
template <int O>
inline void to_stored(int W, int H, int& x, int& y) {
  // The exchange comes first because W and H are the stored sides. With transpose and mirror x on
  // a bitmap 320 wide, game (10, 20) becomes (20, 10) and then x = 320 - 1 - 20 = 299.
  if constexpr ((O & ORIENT_TRANSPOSE) != 0)
    std::swap(x, y);
  if constexpr ((O & ORIENT_MIRROR_X) != 0)
    x = W - 1 - x;
  if constexpr ((O & ORIENT_MIRROR_Y) != 0)
    y = H - 1 - y;
}

template <typename P>
inline P* row_of(Bitmap* bitmap, int y) {
  // P must match the depth of the bitmap, and y must already be a stored row inside it; nothing
  // here checks either.
  return static_cast<P*>(bitmap->line[y]);
}

template <typename P, bool Dirty, int O>
void pen_put_member(Bitmap* bitmap, int x, int y, uint32_t pen) {
  to_stored<O>(bitmap->width, bitmap->height, x, y);
  row_of<P>(bitmap, y)[x] = static_cast<P>(pen);
  // x and y are stored coordinates by now, as the sink expects, and the inclusive rectangle covers
  // one pixel.
  if constexpr (Dirty)
    dirty_rect_sink(x, y, x, y);
}

template <typename P, int O>
uint32_t pen_get_member(Bitmap* bitmap, int x, int y) {
  to_stored<O>(bitmap->width, bitmap->height, x, y);
  return row_of<P>(bitmap, y)[x];
}

template <typename P, bool Dirty, int O>
void box_fill_member(Bitmap* bitmap, int x, int y, int width, int height, uint32_t pen) {
  // The stored box: its sides exchanged under a transpose, its position
  // mirrored by its far edge.
  if constexpr ((O & ORIENT_TRANSPOSE) != 0) {
    std::swap(x, y);
    std::swap(width, height);
  }
  // The box's far edge becomes its near one, so width is subtracted too: on 320 columns, x = 10
  // with width 4 covers 10 to 13, which mirrors to 306 to 309, and 320 - 10 - 4 = 306.
  if constexpr ((O & ORIENT_MIRROR_X) != 0)
    x = bitmap->width - x - width;
  if constexpr ((O & ORIENT_MIRROR_Y) != 0)
    y = bitmap->height - y - height;
  if constexpr (Dirty)
    dirty_rect_sink(x, y, x + width - 1, y + height - 1);
  if (width <= 0 || height <= 0)
    return;
  const P value = static_cast<P>(pen);
  for (int r = y; r < y + height; ++r)
    std::fill_n(row_of<P>(bitmap, r) + x, width, value);
}

template <int O>
void dirty_rect_report_member(int x1, int y1, int x2, int y2) {
  // No bitmap is passed in, so mirrored members take their sizes from the screen bitmap, which
  // must exist when they run.
  const Bitmap* screen = Machine->screen_bitmap;
  if constexpr ((O & ORIENT_TRANSPOSE) != 0) {
    std::swap(x1, y1);
    std::swap(x2, y2);
  }
  if constexpr ((O & ORIENT_MIRROR_X) != 0) {
    // Mirroring reverses the order of the edges, so the new left comes from the old right and x1
    // <= x2 still holds. The temporary keeps x1 intact until x2 has been computed from it.
    const int left = screen->width - 1 - x2;
    x2 = screen->width - 1 - x1;
    x1 = left;
  }
  if constexpr ((O & ORIENT_MIRROR_Y) != 0) {
    const int top = screen->height - 1 - y2;
    y2 = screen->height - 1 - y1;
    y1 = top;
  }
  dirty_rect_sink(x1, y1, x2, y2);
}

// The tables are built member by member from the templates above, one row per
// table, in orientation order.
using Orients = std::make_integer_sequence<int, 8>;

template <typename P, bool Dirty, int... O>
constexpr void fill_put(PenPutFn (&row)[8], std::integer_sequence<int, O...>) {
  ((row[O] = pen_put_member<P, Dirty, O>), ...);
}
template <typename P, int... O>
constexpr void fill_get(PenGetFn (&row)[8], std::integer_sequence<int, O...>) {
  ((row[O] = pen_get_member<P, O>), ...);
}
template <typename P, bool Dirty, int... O>
constexpr void fill_box(BoxFillFn (&row)[8], std::integer_sequence<int, O...>) {
  ((row[O] = box_fill_member<P, Dirty, O>), ...);
}
template <int... O>
constexpr void fill_report(DirtyRectFn (&row)[8], std::integer_sequence<int, O...>) {
  ((row[O] = dirty_rect_report_member<O>), ...);
}

constexpr PixelAccessorTables make_tables() {
  // The braces zero the whole table; before C++20 a constexpr function may not leave a local
  // uninitialised.
  PixelAccessorTables t{};
  // Rows go by depth, with the plain one before the marking one. select_pixel_accessors computes
  // its row numbers from this order, so the two must change together.
  fill_put<uint8_t, false>(t.pen_put[0], Orients{});
  fill_put<uint8_t, true>(t.pen_put[1], Orients{});
  fill_put<uint16_t, false>(t.pen_put[2], Orients{});
  fill_put<uint16_t, true>(t.pen_put[3], Orients{});
  fill_put<uint32_t, false>(t.pen_put[4], Orients{});
  fill_put<uint32_t, true>(t.pen_put[5], Orients{});
  fill_get<uint8_t>(t.pen_get[0], Orients{});
  fill_get<uint16_t>(t.pen_get[1], Orients{});
  fill_get<uint32_t>(t.pen_get[2], Orients{});
  fill_box<uint8_t, false>(t.box_fill[0], Orients{});
  fill_box<uint8_t, true>(t.box_fill[1], Orients{});
  fill_box<uint16_t, false>(t.box_fill[2], Orients{});
  fill_box<uint16_t, true>(t.box_fill[3], Orients{});
  fill_box<uint32_t, false>(t.box_fill[4], Orients{});
  fill_box<uint32_t, true>(t.box_fill[5], Orients{});
  fill_report(t.dirty_rect_report, Orients{});
  return t;
}

}  // namespace

// The header's extern declaration gives this constant external linkage. Being built at compile
// time, it lets the pointers below hold valid members before any dynamic initialiser runs.
constexpr PixelAccessorTables pixel_accessor_tables = make_tables();

// Until the first selection: 8-bit, upright, no marking.
PenPutFn pen_put = pixel_accessor_tables.pen_put[0][0];
PenGetFn pen_get = pixel_accessor_tables.pen_get[0][0];
BoxFillFn box_fill = pixel_accessor_tables.box_fill[0][0];
DirtyRectFn dirty_rect_report = pixel_accessor_tables.dirty_rect_report[0];

static_assert(pixel_mode_count == 13);
// The header writes the array size as a plain 13, so these checks stop the build if the mode count
// and the flag array drift apart.
static_assert(sizeof AccessorState::raw_mode_flags == pixel_mode_count);
AccessorState accessor_state;

void accessor_state_reset() { accessor_state = AccessorState{}; }

DirtyRectFn dirty_rect_sink = osd_dirty_rect;

void select_pixel_accessors() {
  // The mask keeps the index within the eight members of a row.
  const int o = Machine->orientation & 7;
  const bool marking = Machine->config && (Machine->config->video_flags & VIDEO_DIRTY_MARKING) != 0;
  const int depth_row = Machine->colour_depth == 8 ? 0
                        : (Machine->colour_depth == 15 || Machine->colour_depth == 16) ? 1
                                                                                        : 2;
  // A 16-bit depth with marking gives 2 * 1 + 1 = 3, the uint16_t marking row filled in
  // make_tables.
  const int put_row = 2 * depth_row + (marking ? 1 : 0);
  dirty_rect_report = pixel_accessor_tables.dirty_rect_report[o];
  pen_get = pixel_accessor_tables.pen_get[depth_row][o];
  pen_put = pixel_accessor_tables.pen_put[put_row][o];
  box_fill = pixel_accessor_tables.box_fill[put_row][o];
  // Flags are only set here, so selecting again changes nothing; accessor_state_reset is what
  // clears them.
  for (int mode : {PXMODE_COPY_RAW, PXMODE_KEYED_RAW, PXMODE_KEYSET_RAW, PXMODE_PER_PEN_RAW, PXMODE_OR_RAW})
    accessor_state.raw_mode_flags[mode] = 1;
}
