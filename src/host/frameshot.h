// The frame shot of headless test runs: with PLEN_FRAME_SHOT=<frame>:<file.png>
// set, the frame presented at that count (0: the first) is written as a PNG
// of its visible area in its real colours, through the PNG writer. The
// variable is read once, at the first presented frame; a value that is not a
// frame number from 0 to 2^31 - 1, a colon and a file name is reported on
// standard error and no frame is written. The display calls this for every
// presented frame.
#pragma once

struct Bitmap;

// frames_presented: the frames presented before this one.
void frame_shot_on_present(Bitmap* bitmap, int frames_presented);

// At the run's end: a frame that the run never presented says so in one line
// on standard error.
void frame_shot_run_end(int frames_presented);

// Tests: forgets the variable, so the next frame reads it again.
void frame_shot_reset();
