// The 72 routines of blit_8_to_8.
#include "host/blit/members.h"
#include "host/blit/to8.h"

BLIT_MEMBERS(BLIT_INSTANTIATE, blit::PenTo8)
