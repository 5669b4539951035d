// Pixel accessors: the four current accessors through which single pixels and
// small boxes are drawn in game coordinates, whatever the bitmap's depth and
// the machine's orientation. select_pixel_accessors aims them at members of
// constant tables specialised by depth, orientation and dirty marking, so a
// call makes no test of its own.
//
// Game (x, y) reaches the stored pixel by: ORIENT_TRANSPOSE exchanges x and y,
// then ORIENT_MIRROR_X makes x W - 1 - x and ORIENT_MIRROR_Y makes y H - 1 - y,
// W and H being the drawn bitmap's width and height (the screen bitmap's for
// dirty_rect_report). No accessor clips. An 8-bit pixel keeps the pen's low
// byte, a 15/16-bit one its low 16 bits, a 32-bit one all of it.
//
// Marking members report stored rectangles through dirty_rect_sink, which is
// osd_dirty_rect unless a test aims it elsewhere.
#pragma once

#include <cstdint>

struct Bitmap;

using PenPutFn = void (*)(Bitmap* bitmap, int x, int y, uint32_t pen);
using PenGetFn = uint32_t (*)(Bitmap* bitmap, int x, int y);
using BoxFillFn = void (*)(Bitmap* bitmap, int x, int y, int width, int height, uint32_t pen);
using DirtyRectFn = void (*)(int x1, int y1, int x2, int y2);

// The current accessors. box_fill stores nothing when width or height is 0 or
// less (a marking member still reports its rectangle); dirty_rect_report takes
// an inclusive game rectangle (x1 <= x2, y1 <= y2) of the screen.
extern PenPutFn pen_put;
extern PenGetFn pen_get;
extern BoxFillFn box_fill;
extern DirtyRectFn dirty_rect_report;

// The 16 tables of 8 members, each indexed by orientation 0-7. Member o of
// table t is named after its kind and depth, "dirty" when it marks, and o:
//   tables 0-5   pen_put[0..5]:  pen_put8_o, pen_put8_dirty_o, pen_put16_o,
//                                pen_put16_dirty_o, pen_put32_o, pen_put32_dirty_o
//   tables 6-8   pen_get[0..2]:  pen_get8_o, pen_get16_o, pen_get32_o
//   tables 9-14  box_fill[0..5]: box_fill8_o .. box_fill32_dirty_o, as pen_put
//   table 15     dirty_rect_report_o
// The 16-bit members serve 15-bit bitmaps too.
struct PixelAccessorTables {
  PenPutFn pen_put[6][8];
  PenGetFn pen_get[3][8];
  BoxFillFn box_fill[6][8];
  DirtyRectFn dirty_rect_report[8];
};

extern const PixelAccessorTables pixel_accessor_tables;

struct AccessorState {
  // One byte per PixelMode: 1 for the modes that add the pixel to a colour base.
  uint8_t raw_mode_flags[13] = {};
};
extern AccessorState accessor_state;
void accessor_state_reset();  // no raw modes marked, as before the first selection

// Where marking members and dirty_rect_report send stored rectangles.
extern DirtyRectFn dirty_rect_sink;

// Aims the current accessors for Machine->colour_depth, Machine->orientation
// and VIDEO_DIRTY_MARKING of Machine->config; fills accessor_state.raw_mode_flags. Called
// whenever the depth or the orientation changes.
void select_pixel_accessors();
