// The 72 routines of blit_32_to_24.
#include "src/host/blit/members.h"
#include "src/host/blit/to24.h"

BLIT_MEMBERS(BLIT_INSTANTIATE, blit::PenTo24<4>)
