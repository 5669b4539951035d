// Snapshots of the visible area as PNG files (FK_SNAPSHOT): the system's
// short name (8 characters at most) for the first, then the first 4
// characters and a running number while the name exists.
#pragma once

struct Bitmap;
struct FakeFileHandle;

struct SnapshotState {
  int snapshot_counter = 0;  // the next running number, kept for the whole run
};
extern SnapshotState snapshot_state;
void snapshot_state_reset();  // numbering starts again at 0
void snapshot_to_file(Bitmap* bitmap);
// The visible area, pixels doubled for VIDEO_PIXEL_WIDE / VIDEO_PIXEL_TALL, as
// PNG into an open file; nothing is written when no bitmap can be allocated.
void snapshot_store_image(FakeFileHandle* file, Bitmap* bitmap);
