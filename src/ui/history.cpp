/*
 * Shows a game's history text in a scrolling box, one step per call. The first call loads the
 * text, wraps it in place and adds a closing line; each call then draws, applies the scroll keys
 * and returns the state passed in to stay, 0 to leave or -1 when the menu key was hit. Leaving
 * frees the text, so a null pointer means that nothing is loaded. ui_scroll_text_box keeps no
 * state of its own and corrects the caller's scroll position in place.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "src/input/inputcodes.h"
#include "src/input/inputports.h"
#include "src/machine/machine.h"
#include "src/ui/datafile.h"
#include "src/ui/notices.h"
#include "src/ui/uidraw.h"
#include "src/ui/uitext.h"

namespace {

constexpr int history_size = 204800;  // bytes of the loaded text
constexpr int line_room = 2048;       // a longer line is cut on screen

// Loaded while the screen is shown, freed when it is left.
struct HistoryScreen {
  char* text = nullptr;
  int scroll = 0;
};
HistoryScreen history;

std::string return_line() {
  // The leading tab makes ui_scroll_text_box centre the line, and the closing newline makes it
  // count as one there.
  return std::string("\n\t") + ui_text_lookup(36) + " " + ui_text_lookup(4) + " " + ui_text_lookup(37) + "\n";
}

// Breaks lines in place at their last blank before column columns + 1; a line
// without a blank ends the wrapping, the rest staying as it is.
void wrap(char* text, int columns) {
  if (columns < 1)
    return;
  int column = 0;
  char* line = text;
  for (char* p = text; *p; ++p) {
    if (*p == '\n') {
      column = 0;
      line = p + 1;
      continue;
    }
    // With 10 columns, "hello world" gets here at the 'd': the blank at offset 5 becomes a
    // newline, and "worl" is already counted on the new line. The search starts at p itself, so a
    // full line followed by a blank keeps its whole length.
    if (column == columns) {
      char* blank = p;
      while (blank >= line && *blank != ' ')
        --blank;
      if (blank < line)
        return;
      *blank = '\n';
      line = blank + 1;
      if (blank == p) {
        column = 0;
        continue;
      }
      column = static_cast<int>(p - blank - 1);
    }
    ++column;
  }
}

void load(int columns) {
  const std::string tail = return_line();
  history.text = static_cast<char*>(std::malloc(history_size));
  if (!history.text)
    return;
  // The tail's length is held back for the strcat below; wrapping swaps blanks for newlines and
  // adds nothing. After a failure the null pointer makes ui_history_screen show its other message
  // and try again on the next call.
  if (driver_history_text(Machine->system, history.text, history_size - static_cast<int>(tail.size())) != 0) {
    std::free(history.text);
    history.text = nullptr;
    return;
  }
  history.scroll = 0;
  wrap(history.text, columns);
  std::strcat(history.text, tail.c_str());
}

}  // namespace

int ui_history_screen(Bitmap* bitmap, int state) {
  const int cw = Machine->ui_char_width, ch = Machine->ui_char_height;
  if (cw <= 0 || ch <= 0)
    return 0;
  const int columns = Machine->ui_width / cw - 3;
  // A row is one and a half characters high, plus half a character of margin: a height of 240 with
  // characters 8 high has room for 19 rows, and 8 fewer leaves 11.
  const int rows = (2 * Machine->ui_height - ch) / (3 * ch) - 8;
  if (!history.text)
    load(columns);
  if (history.text) {
    ui_scroll_text_box(bitmap, &history.scroll, columns, rows, history.text);
  } else {
    const std::string missing = std::string("\t") + ui_text_lookup(31) + "\n\n\t" + ui_text_lookup(36) + " " +
                                ui_text_lookup(4) + " " + ui_text_lookup(37);
    ui_wrapped_text_box(bitmap, missing.c_str());
  }

  if (ui_key_hit_repeat(IPT_UI_UP, 4) && history.scroll > 0)
    history.scroll = history.scroll == 2 ? 0 : history.scroll - 1;
  // Not limited here: the next ui_scroll_text_box call pulls it back to the end of the text.
  if (ui_key_hit_repeat(IPT_UI_DOWN, 4))
    history.scroll = history.scroll == 0 ? 2 : history.scroll + 1;
  int next = state;
  if (ui_key_hit(IPT_UI_SELECT) || ui_key_hit(IPT_UI_CANCEL))
    next = 0;
  else if (ui_key_hit(IPT_UI_CONFIG_MENU))
    next = -1;
  if (next == 0 || next == -1) {
    mark_frame_for_redraw();
    std::free(history.text);
    history.text = nullptr;
  }
  return next;
}

void ui_scroll_text_box(Bitmap* bitmap, int* scroll, int columns, int rows, const char* text) {
  const int cw = Machine->ui_char_width, ch = Machine->ui_char_height;
  const int W = Machine->ui_width, H = Machine->ui_height;
  const int x0 = std::max((W - (columns + 1) * cw) / 2, 0);
  const int box_height = ((3 * rows + 1) * ch) / 2;
  const int y0 = (H - box_height) / 2;
  ui_frame_rect(bitmap, x0, y0, (columns + 1) * cw, box_height);

  const int lines = static_cast<int>(std::count(text, text + std::strlen(text), '\n'));
  if (*scroll > 0) {
    if (lines <= rows) {
      *scroll = 0;
    } else {
      --rows;  // the arrow's row
      *scroll = std::min(*scroll, lines - rows);
    }
  }
  // If more lines remain than rows, the last row is kept for the lower arrow; the test after the
  // loop recognises this by the count.
  const int shown = lines - *scroll > rows ? rows - 1 : rows;

  std::vector<std::string> copies;
  std::vector<UiTextItem> list;
  // The list holds pointers into these strings; reserving the full count keeps the vector from
  // moving them and leaving the pointers dangling.
  copies.reserve(static_cast<size_t>(std::max(shown, 0)));
  int k = 0;
  auto row_y = [&](int row) { return y0 + ((3 * row + 1) * ch) / 2; };
  if (*scroll > 0)
    list.push_back({ui_text_lookup(34), 0, (W - cw) / 2, row_y(k++)});
  const char* line = text;
  for (int skipped = 0; skipped < *scroll && line; ++skipped) {
    line = std::strchr(line, '\n');
    if (line)
      ++line;
  }
  for (int n = 0; n < shown && line && *line; ++n) {
    const char* end = std::strchr(line, '\n');
    const size_t length = std::min<size_t>(end ? static_cast<size_t>(end - line) : std::strlen(line), line_room - 1);
    copies.emplace_back(line, length);
    const std::string& copy = copies.back();
    if (!copy.empty() && copy[0] == '\t') {
      const int m = static_cast<int>(copy.size()) - 1;
      list.push_back({copy.c_str() + 1, 0, (W - (m + 1) * cw) / 2, row_y(k++)});
    } else {
      list.push_back({copy.c_str(), 0, x0 + cw / 2, row_y(k++)});
    }
    line = end ? end + 1 : nullptr;
  }
  if (shown == rows - 1)
    list.push_back({ui_text_lookup(35), 0, (W - cw) / 2, row_y(k++)});
  // The null text marks the end of the list.
  list.push_back({nullptr, 0, 0, 0});
  ui_draw_text_list(bitmap, list.data());
}
