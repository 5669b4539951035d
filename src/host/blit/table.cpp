// blit_table: every routine generated from the frame and one pixel path per
// depth pair. A group holds 72 members, numbered (x - 1) + 3 (y - 1) +
// 12 scan + 36 update; each goes to the slot that run_blitter computes as
// update + 2 scan + 6 (y - 1) + 24 (x - 1) + 96 (display bytes - 1) +
// 384 (source bytes - 1). x multiplier 4 has no members.
#include <array>

#include "src/host/blit/blit.h"
#include "src/host/blit/members.h"
#include "src/host/blit/to16.h"
#include "src/host/blit/to24.h"
#include "src/host/blit/to32.h"
#include "src/host/blit/to8.h"

// compiled in their groups' own files
BLIT_MEMBERS(BLIT_EXTERN, blit::PenTo8)
BLIT_MEMBERS(BLIT_EXTERN, blit::PenTo16<1>)
BLIT_MEMBERS(BLIT_EXTERN, blit::PenTo16<2>)
BLIT_MEMBERS(BLIT_EXTERN, blit::PenTo16<4>)
BLIT_MEMBERS(BLIT_EXTERN, blit::PenTo24<1>)
BLIT_MEMBERS(BLIT_EXTERN, blit::PenTo24<2>)
BLIT_MEMBERS(BLIT_EXTERN, blit::PenTo24<4>)
BLIT_MEMBERS(BLIT_EXTERN, blit::PenTo32<1>)
BLIT_MEMBERS(BLIT_EXTERN, blit::PenTo32<2>)
BLIT_MEMBERS(BLIT_EXTERN, blit::PenTo32<4>)

namespace {

using blit::Scan;

constexpr int group_size = 72;
constexpr int slot_count = 4 * 4 * 4 * 4 * 3 * 2;

struct Member {
  int x, y, scan, update;
};

constexpr Member member_of(int number) {
  return {number % 3 + 1, number / 3 % 4 + 1, number / 12 % 3, number / 36};
}

constexpr int slot_of(int src_bytes, int dst_bytes, Member m) {
  return m.update + 2 * m.scan + 6 * (m.y - 1) + 24 * (m.x - 1) + 96 * (dst_bytes - 1) +
         384 * (src_bytes - 1);
}

struct Group {
  int src_bytes, dst_bytes;
  std::array<blitter, group_size> members;  // by member number
};

template <class Path>
constexpr Group group_of() {
  return {Path::src_bytes, Path::dst_bytes, []<int... N>(std::integer_sequence<int, N...>) {
            return std::array<blitter, group_size>{
                &blit::member<Path, member_of(N).x, member_of(N).y, Scan(member_of(N).scan),
                              member_of(N).update == 1>...};
          }(std::make_integer_sequence<int, group_size>{})};
}

// A new group is its pixel path, a file like blit_8_to_16.cpp, its
// BLIT_EXTERN line above and a row here, by source and then display bytes.
constexpr Group groups[] = {
    group_of<blit::PenTo8>(),     group_of<blit::PenTo16<1>>(), group_of<blit::PenTo24<1>>(),
    group_of<blit::PenTo32<1>>(), group_of<blit::PenTo16<2>>(), group_of<blit::PenTo24<2>>(),
    group_of<blit::PenTo32<2>>(), group_of<blit::PenTo16<4>>(), group_of<blit::PenTo24<4>>(),
    group_of<blit::PenTo32<4>>(),
};

// The groups in slot order, each depth pair once, and 720 routines in all:
// 504 for pens, 216 for direct colour.
constexpr bool groups_in_slot_order() {
  for (size_t i = 1; i < std::size(groups); ++i)
    if (slot_of(groups[i - 1].src_bytes, groups[i - 1].dst_bytes, member_of(0)) >=
        slot_of(groups[i].src_bytes, groups[i].dst_bytes, member_of(0)))
      return false;
  return true;
}
static_assert(groups_in_slot_order());
static_assert(group_size * std::size(groups) == 720);

// The slots in the order of the formula above, and how many members each
// received (a routine's address is not compared with null here: builds that
// keep null-pointer checks cannot do that at compile time).
struct Flat {
  std::array<blitter, slot_count> routine{};
  std::array<int, slot_count> members{};
};

constexpr Flat slots_by_formula() {
  Flat flat{};
  for (const Group& g : groups)
    for (int n = 0; n < group_size; ++n) {
      int slot = slot_of(g.src_bytes, g.dst_bytes, member_of(n));
      flat.routine[slot] = g.members[n];
      ++flat.members[slot];
    }
  return flat;
}

constexpr Flat flat = slots_by_formula();

struct Slots {
  BlitTable slot;
};

// The same slots under six subscripts, the last varying fastest.
constexpr Slots table_of(const Flat& f) {
  Slots t{};
  int i = 0;
  for (auto& a : t.slot)
    for (auto& b : a)
      for (auto& c : b)
        for (auto& d : c)
          for (auto& e : d)
            for (auto& routine : e)
              routine = f.routine[i++];
  return t;
}

constexpr Slots slots = table_of(flat);

static_assert(sizeof slots.slot / sizeof(blitter) == 1536);

// No two members share a slot, and the slots with x multiplier 4 stay empty.
constexpr bool one_member_a_slot() {
  int filled = 0;
  for (int slot = 0; slot < slot_count; ++slot) {
    if (flat.members[slot] > 1 || (flat.members[slot] == 1 && slot / 24 % 4 == 3))
      return false;
    filled += flat.members[slot];
  }
  return filled == group_size * int(std::size(groups));
}
static_assert(one_member_a_slot());

// Every member is found under its own six subscripts: the formula and the
// subscripts name the same slot.
constexpr bool members_in_place() {
  for (const Group& g : groups)
    for (int n = 0; n < group_size; ++n) {
      Member m = member_of(n);
      if (slots.slot[g.src_bytes - 1][g.dst_bytes - 1][m.x - 1][m.y - 1][m.scan][m.update] != g.members[n])
        return false;
    }
  return true;
}
static_assert(members_in_place());
static_assert(member_of(71).x == 3 && member_of(71).y == 4 && member_of(71).scan == 2 &&
              member_of(71).update == 1);

}  // namespace

const BlitTable& blit_table = slots.slot;
