/*
 * Holds the single table of setting texts and turns a pointer into it back into its index;
 * compile-time checks at four entries tie the table's order to the enumeration.
 */
#include "src/input/setting_texts.h"

namespace {

// std::strcmp is not constexpr, so the static_assert below needs its own comparison.
constexpr bool same_text(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  // True only if both walks ended on their terminators; "Coin A" against "Coin B" stops at 'A' and
  // 'B' and gives false.
  return *a == *b;
}

}  // namespace

// The header's extern declaration gives this constexpr array external linkage, so every file sees
// the same entry addresses.
constexpr char DEF_STR[SETTING_TEXT_COUNT][SETTING_TEXT_FIELD] = {
    /*  0 */ "Off", "On", "No", "Yes", "Lives", "Bonus Life", "Difficulty", "Demo Sounds",
    /*  8 */ "Coinage", "Coin A", "Coin B",
    /* 11 */ "9 Coins/1 Credit", "8 Coins/1 Credit", "7 Coins/1 Credit", "6 Coins/1 Credit",
    /* 15 */ "5 Coins/1 Credit", "4 Coins/1 Credit", "3 Coins/1 Credit", "8 Coins/3 Credits",
    /* 19 */ "4 Coins/2 Credits", "2 Coins/1 Credit", "5 Coins/3 Credits", "3 Coins/2 Credits",
    /* 23 */ "4 Coins/3 Credits", "4 Coins/4 Credits", "3 Coins/3 Credits", "2 Coins/2 Credits",
    /* 27 */ "1 Coin/1 Credit", "4 Coins/5 Credits", "3 Coins/4 Credits", "2 Coins/3 Credits",
    /* 31 */ "4 Coins/7 Credits", "2 Coins/4 Credits", "1 Coin/2 Credits", "2 Coins/5 Credits",
    /* 35 */ "2 Coins/6 Credits", "1 Coin/3 Credits", "2 Coins/7 Credits", "2 Coins/8 Credits",
    /* 39 */ "1 Coin/4 Credits", "1 Coin/5 Credits", "1 Coin/6 Credits", "1 Coin/7 Credits",
    /* 43 */ "1 Coin/8 Credits", "1 Coin/9 Credits", "Free Play",
    /* 46 */ "Cabinet", "Upright", "Cocktail", "Flip Screen", "Service Mode", "Unused", "Unknown",
};
// A row missing or added against the enumeration moves these.
static_assert(same_text(DEF_STR[STR_DEMO_SOUNDS], "Demo Sounds") && same_text(DEF_STR[STR_1C_1C], "1 Coin/1 Credit") &&
              same_text(DEF_STR[STR_FREE_PLAY], "Free Play") && same_text(DEF_STR[STR_UNKNOWN], "Unknown"));

int setting_text_index(const char* name) {
  // Compares addresses, not letters: a pointer to the start of entry 7 gives 7, while null or a
  // pointer inside an entry gives -1.
  for (int k = 0; k < SETTING_TEXT_COUNT; ++k)
    if (name == DEF_STR[k])
      return k;
  return -1;
}
