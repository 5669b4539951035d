// Frame pacing and the display, as the core meets them (osd_open_display,
// osd_end_display, osd_frame_dropped, osd_present_frame, osd_dirty_rect,
// osd_visible_rect_moved in src/osd.h). Not built yet: stand-ins that open no
// display, show nothing and never drop a frame.
#pragma once
