// The frame shot of headless test runs: with PLEN_FRAME_SHOT=<frame>:<file.png>
// set, the frame presented at that count is written as a PNG of its visible
// area in its real colours. The display calls this for every presented frame.
#pragma once

struct Bitmap;

// frames_presented: the frames presented before this one.
void frame_shot_on_present(Bitmap* bitmap, int frames_presented);
