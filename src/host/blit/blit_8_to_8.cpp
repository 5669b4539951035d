// The 72 routines of blit_8_to_8.
#include "src/host/blit/members.h"
#include "src/host/blit/to8.h"

BLIT_MEMBERS(BLIT_INSTANTIATE, blit::PenTo8)
