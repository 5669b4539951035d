// The 72 routines of blit_32_to_16.
#include "src/host/blit/members.h"
#include "src/host/blit/to16.h"

BLIT_MEMBERS(BLIT_INSTANTIATE, blit::PenTo16<4>)
