#include "src/ui/ui.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "src/drawing/element.h"
#include "src/machine.h"
#include "src/standin.h"

// Answer 0 gives a blank 6 x 8 font; without one, as in the program, null.
ElementSet* ui_font_create() {
  if (standin_call("ui_font_create", 1) != 0)
    return nullptr;
  auto* font = static_cast<ElementSet*>(std::calloc(1, sizeof(ElementSet)));
  if (font) {
    Machine->ui_char_width = 6;
    Machine->ui_char_height = 8;
  }
  return font;
}

void ui_orientation_begin() { standin_call("ui_orientation_begin"); }

void ui_orientation_end() { standin_call("ui_orientation_end"); }

int ui_legal_notice_screen(Bitmap*) { return standin_call("ui_legal_notice_screen"); }

int ui_warnings_screen(Bitmap*) { return standin_call("ui_warnings_screen"); }

void ui_session_init() { standin_call("ui_session_init"); }

int ui_frame_handler(Bitmap*) { return standin_call("ui_frame_handler"); }

void ui_put_string(Bitmap*, const char* text, int x, int y) {
  std::string call = "ui_put_string " + std::to_string(x) + " " + std::to_string(y) + " " + text;
  standin_call(call.c_str());
}

void ui_area_from_screen(int, int, int, int) { standin_call("ui_area_from_screen"); }

void ui_popup_message(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0)
    std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  standin_call(text.c_str());
}
