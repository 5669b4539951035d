// Drawing modes: how a drawing operation turns a source pixel into a
// destination pixel. The raw modes add the pixel to a colour base (or, in a
// bitmap copy, take it unchanged) instead of looking it up in a colour table.
#pragma once

enum PixelMode : int {
  PXMODE_COPY = 0,         // every pixel drawn through the colour table
  PXMODE_COPY_RAW = 1,     // every pixel drawn as colour base + pixel
  PXMODE_KEYED = 2,        // a transparent pen skipped
  PXMODE_KEYED_RAW = 3,
  PXMODE_KEYSET = 4,       // pens whose bit (pen & 31) of a mask is set skipped
  PXMODE_KEYSET_RAW = 5,
  PXMODE_COLOUR_KEY = 6,   // pixels of one game colour skipped
  PXMODE_PER_PEN = 7,      // each pen drawn, shaded or skipped by a table
  PXMODE_PER_PEN_RAW = 8,
  PXMODE_OR_REMAP = 9,     // destination ORed with the shifted pixel, then remapped
  PXMODE_OR_RAW = 10,      // destination ORed with the pixel
  PXMODE_BLEND_PEN = 11,   // one pen blended with the destination
  PXMODE_BLEND = 12,       // every pixel but the transparent pen blended
};

constexpr int pixel_mode_count = 13;
