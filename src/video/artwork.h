// Artwork backdrops and overlays. Not built yet: a stand-in with no artwork, so
// artwork_state.artwork_bitmap stays null and the screen bitmap is presented.
#pragma once

struct Bitmap;

struct ArtworkState {
  Bitmap* artwork_bitmap = nullptr;  // the combined picture, null without artwork
};
extern ArtworkState artwork_state;
void artwork_state_reset();  // no combined picture

void artwork_pens_refresh();
void artwork_compose(Bitmap* artwork, Bitmap* screen, int full_refresh);
void artwork_release_all();
