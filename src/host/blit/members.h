// Every member of a group, one per parameter set. Each group's routines are
// compiled in a file of their own (blit_8_to_8.cpp, ...), in parallel, while
// table.cpp takes their addresses as constants without compiling them again:
// BLIT_MEMBERS(F, Path) expands F(Path, x, y, scan, dirty) for the 72 sets,
// with F BLIT_INSTANTIATE in the group's file and BLIT_EXTERN in the table.
#pragma once

#include "src/host/blit/frame.h"

#define BLIT_MEMBERS_UPDATE(F, P, X, Y, S) F(P, X, Y, S, false) F(P, X, Y, S, true)
#define BLIT_MEMBERS_SCAN(F, P, X, Y)                   \
  BLIT_MEMBERS_UPDATE(F, P, X, Y, ::blit::Scan::none) \
  BLIT_MEMBERS_UPDATE(F, P, X, Y, ::blit::Scan::skip) \
  BLIT_MEMBERS_UPDATE(F, P, X, Y, ::blit::Scan::black)
#define BLIT_MEMBERS_Y(F, P, X)                                \
  BLIT_MEMBERS_SCAN(F, P, X, 1) BLIT_MEMBERS_SCAN(F, P, X, 2) \
  BLIT_MEMBERS_SCAN(F, P, X, 3) BLIT_MEMBERS_SCAN(F, P, X, 4)
#define BLIT_MEMBERS(F, P) BLIT_MEMBERS_Y(F, P, 1) BLIT_MEMBERS_Y(F, P, 2) BLIT_MEMBERS_Y(F, P, 3)

#define BLIT_INSTANTIATE(P, X, Y, S, D) template void ::blit::member<P, X, Y, S, D>();
#define BLIT_EXTERN(P, X, Y, S, D) extern template void ::blit::member<P, X, Y, S, D>();
