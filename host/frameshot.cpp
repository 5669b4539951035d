#include "host/frameshot.h"

// Not built yet: no frame is written.
void frame_shot_on_present(Bitmap*, int) {}
