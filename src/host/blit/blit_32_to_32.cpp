// The 72 routines of blit_32_to_32.
#include "src/host/blit/members.h"
#include "src/host/blit/to32.h"

BLIT_MEMBERS(BLIT_INSTANTIATE, blit::PenTo32<4>)
