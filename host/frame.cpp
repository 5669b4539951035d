#include "host/frame.h"

#include "src/osd.h"
#include "src/standin.h"

int osd_open_display(int, int, int, int, uint32_t, int) { return standin_call("osd_open_display"); }

// No frame is ever shown here, so there is no frame rate to report.
void osd_end_display() { standin_call("osd_end_display"); }

void osd_visible_rect_moved(int, int, int, int) { standin_call("osd_visible_rect_moved"); }

void osd_dirty_rect(int, int, int, int) { standin_call("osd_dirty_rect"); }

int osd_frame_dropped() { return standin_call("osd_frame_dropped"); }

void osd_present_frame(Bitmap*, Bitmap*, uint32_t) { standin_call("osd_present_frame"); }
