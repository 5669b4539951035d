// Pixel accessors: the four current accessors (pen_put, pen_get, box_fill,
// dirty_rect_report) chosen for the machine's colour depth and orientation.
// Not built yet: the selection is a stand-in.
#pragma once

void select_pixel_accessors();  // for Machine->colour_depth and Machine->orientation
