/*
 * Formats a pop-up text in two passes, one to measure and one to write, and hands it to the
 * installed hook.
 */
#include "src/machine/popup.h"

#include <cstdarg>
#include <cstdio>
#include <string>

void (*popup_text_hook)(const char* text) = nullptr;

void ui_popup_message(const char* format, ...) {
  if (!popup_text_hook)
    return;
  va_list args;
  va_start(args, format);
  // Measuring uses up args, so the writing pass needs its own copy.
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0)
    std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  // The text is freed on return, so a hook that keeps it must copy it.
  popup_text_hook(text.c_str());
}
