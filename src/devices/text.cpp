/*
 * Copies and trims text in fixed buffers and does small BCD and calendar arithmetic, with no state
 * kept between calls.
 */
#include "src/devices/text.h"

#include <cstring>

void bounded_strcpy(char* dest, const char* src, std::size_t size) {
  if (size == 0)
    return;
  std::size_t n = strnlen(src, size - 1);
  std::memcpy(dest, src, n);
  dest[n] = '\0';
}

void bounded_strcat(char* dest, const char* src, std::size_t size) {
  if (size == 0)
    return;
  // strnlen: a destination with no terminator inside the size is never read past it
  std::size_t used = strnlen(dest, size);
  if (used >= size - 1) {
    dest[size - 1] = '\0';
    return;
  }
  // With size 8 and 5 characters present, bounded_strcpy gets 3 bytes: two characters and the
  // terminator.
  bounded_strcpy(dest + used, src, size - used);
}

void text_trim_right(char* text) {
  std::size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ')
    --n;
  text[n] = '\0';
}

const char* path_file_part(const char* path) {
  const char* slash = std::strrchr(path, '\\');
  return slash ? slash + 1 : path;
}

int bcd_adjust(int value) {
  if ((value & 0x0f) > 0x09)
    value += 0x06;
  // Tested after the low digit's carry: 0x9A is 0xA0 by now and goes on to 0x100.
  if ((value & 0xf0) >= 0xa0)
    value += 0x60;
  return value;
}

// 47 gives 7 | 4 << 4, which is 0x47.
int number_to_bcd(int n) { return (n % 10) | (n / 10) << 4; }

int bcd_to_number(int b) { return (b & 0x0f) + (b >> 4) * 10; }

int is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 1 : 0; }

int days_in_month(int month, int year) {
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12)
    return 0;
  // February 2000 gives 29, February 1900 gives 28.
  return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}
