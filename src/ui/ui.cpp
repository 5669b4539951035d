#include "src/ui/ui.h"

#include <cstdlib>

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
