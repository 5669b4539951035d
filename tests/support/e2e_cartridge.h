// What the test cartridge of tests/roms/coleco draws, read back from a frame
// shot: row 4, columns 8-23, its count of frame interrupts (16 bits, most
// significant first, white 1, dark red 0); row 8, columns 12-19, the keypad
// byte of controller 1 (bit 7 first, light yellow 1, medium green 0); cells
// of 8 x 8, solid, on the dark blue backdrop.
#pragma once

#include "tests/support/png_check.h"

namespace testsupport {

inline constexpr png_check::Rgb cart_white{0xFF, 0xFF, 0xFF};         // colour 15
inline constexpr png_check::Rgb cart_dark_red{0xD4, 0x52, 0x4D};      // 6
inline constexpr png_check::Rgb cart_light_yellow{0xE6, 0xCE, 0x80};  // 11
inline constexpr png_check::Rgb cart_medium_green{0x21, 0xC8, 0x42};  // 2
inline constexpr int cart_keypad_idle = 0x7F;  // keypad mode, nothing held
inline constexpr int cart_keypad_3 = 0x7C;     // key 3 held: its code 0x0C

// The value of bits cells from (row, first column), read at their centres;
// -1 for a cell of neither colour.
inline int bits_shown(const png_check::Decoded& shot, int row, int first_column, int bits, png_check::Rgb one,
                      png_check::Rgb zero) {
  int value = 0;
  for (int bit = 0; bit < bits; ++bit) {
    png_check::Rgb c = shot.at((first_column + bit) * 8 + 4, row * 8 + 4);
    if (c != one && c != zero)
      return -1;
    value = value << 1 | (c == one ? 1 : 0);
  }
  return value;
}

inline int cart_count_shown(const png_check::Decoded& shot) {
  return bits_shown(shot, 4, 8, 16, cart_white, cart_dark_red);
}
inline int cart_keypad_shown(const png_check::Decoded& shot) {
  return bits_shown(shot, 8, 12, 8, cart_light_yellow, cart_medium_green);
}

}  // namespace testsupport
