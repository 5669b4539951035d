// Host bitmaps: the layout of the bitmaps the core draws into (see Bitmap in
// src/osd.h), allocated by osd_alloc_bitmap and freed by osd_release_bitmap.
// A row holds the width rounded up to 8 pixels plus 16 spare pixels either
// side; 16 spare rows lie above and below; every pixel starts at zero.
#pragma once

constexpr int max_bitmap_side = 1 << 16;  // a larger side is refused (null)
