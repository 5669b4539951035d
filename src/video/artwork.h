// Artwork backdrops and overlays. Not built yet: a stand-in with no artwork, so
// artwork_bitmap stays null and the screen bitmap is presented.
#pragma once

struct Bitmap;

extern Bitmap* artwork_bitmap;  // the combined picture, null without artwork

void artwork_pens_refresh();
void artwork_compose(Bitmap* artwork, Bitmap* screen, int full_refresh);
void artwork_release_all();
