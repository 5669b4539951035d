#include "devices/text.h"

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
  bounded_strcpy(dest + used, src, size - used);
}
