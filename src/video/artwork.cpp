/*
 * Owns the shared artwork state; a reset only nulls the picture pointer, so it frees no bitmap.
 */
#include "src/video/artwork.h"

#include "src/machine/standin.h"

ArtworkState artwork_state;

void artwork_state_reset() { artwork_state = ArtworkState{}; }

void artwork_pens_refresh() { standin_call("artwork_pens_refresh"); }

void artwork_compose(Bitmap*, Bitmap*, int) { standin_call("artwork_compose"); }

void artwork_release_all() { standin_call("artwork_release_all"); }
