// The 72 routines of blit_32_to_32.
#include "host/blit/members.h"
#include "host/blit/to32.h"

BLIT_MEMBERS(BLIT_INSTANTIATE, blit::PenTo32<4>)
