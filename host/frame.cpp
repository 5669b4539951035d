#include "host/frame.h"

#include "host/pens.h"
#include "src/osd.h"
#include "src/standin.h"

// The pens are set up for the bitmap's depth before the core asks for colours.
int osd_open_display(int, int, int depth, int, uint32_t video_flags, int) {
  pens_open_display(depth, video_flags);
  return standin_call("osd_open_display");
}

// No frame is ever shown here, so there is no frame rate to report.
void osd_end_display() {
  standin_call("osd_end_display");
  pens_close_display();
}

void osd_visible_rect_moved(int, int, int, int) { standin_call("osd_visible_rect_moved"); }

void osd_dirty_rect(int, int, int, int) { standin_call("osd_dirty_rect"); }

int osd_frame_dropped() { return standin_call("osd_frame_dropped"); }

void osd_present_frame(Bitmap*, Bitmap*, uint32_t) { standin_call("osd_present_frame"); }
