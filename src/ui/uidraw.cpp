#include "src/ui/uidraw.h"

#include <algorithm>
#include <cstring>

#include "src/drawing/accessors.h"
#include "src/drawing/drawgfx.h"
#include "src/drawing/pixelmode.h"
#include "src/machine/machine.h"
#include "src/osd.h"  // Bitmap
#include "src/ui/ui.h"
#include "src/ui/uifont.h"
#include "src/ui/uitext.h"

namespace {

// UI texts of the menu's marks: single glyphs a language file may replace.
constexpr int TEXT_TRIANGLE_LEFT = 32, TEXT_TRIANGLE_RIGHT = 33, TEXT_ARROW_UP = 34, TEXT_ARROW_DOWN = 35,
              TEXT_ARROW_RIGHT = 36, TEXT_ARROW_LEFT = 37;

struct Bracket {
  Bracket() { ui_orientation_begin(); }
  ~Bracket() { ui_orientation_end(); }
  Bracket(const Bracket&) = delete;
  Bracket& operator=(const Bracket&) = delete;
};

// The font's cell and the UI area's size, read once per primitive.
struct Cells {
  int cw, ch, W, H;
};

Cells cells() { return {Machine->ui_char_width, Machine->ui_char_height, Machine->ui_width, Machine->ui_height}; }

// No font yet: no text to draw, no cell to measure with (and nothing to
// divide by).
bool no_font(const Cells& c) { return !Machine->ui_font || c.cw <= 0 || c.ch <= 0; }

int length(const char* text) { return static_cast<int>(std::strlen(text)); }

void put_glyph(Bitmap* bitmap, uint8_t code, int colour, int x, int y) {
  drawgfx(bitmap, Machine->ui_font, code, static_cast<uint32_t>(colour), 0, 0, Machine->ui_x + x, Machine->ui_y + y,
          nullptr, PXMODE_COPY, 0);
}

// Boxes and bars stand inside the area's top left and are no larger than it.
struct Placed {
  int bx, by, width, height;
};

Placed place(const Cells& c, int x, int y, int width, int height) {
  return {Machine->ui_x + std::max(x, 0), Machine->ui_y + std::max(y, 0), std::min(width, c.W), std::min(height, c.H)};
}

// One line of at most `columns` characters from p: words that fit join it, a
// word longer than a whole line is cut at the line's width, and one blank or
// line feed after a full line is passed over.
struct WrappedLine {
  const char* start;
  int length;
  const char* next;
};

WrappedLine split_line(const char* p, const char* end, int columns) {
  const char* start = p;
  int len = 0;
  while (p != end && len < columns) {
    if (*p == '\n')
      return {start, len, p + 1};
    if (*p == ' ') {
      const char* e = p + 1;
      while (e != end && *e != ' ' && *e != '\n')
        ++e;
      const int word = static_cast<int>(e - p);
      if (len + word > columns) {
        if (len > 0)
          return {start, len, p + 1};
        return {start, columns, start + columns};
      }
      len += word;
      p = e;
    } else {
      ++len;
      ++p;
    }
  }
  if (p != end && (*p == ' ' || *p == '\n'))
    ++p;
  return {start, len, p};
}

// A text list of fixed room built by the menu and the wrapped box; entries
// past the room are dropped.
struct TextList {
  UiTextItem items[UI_TEXT_LIST_ROOM];
  int count = 0;

  void add(const char* text, int colour, int x, int y) {
    if (count < UI_TEXT_LIST_ROOM - 1)
      items[count++] = {text, colour, x, y};
  }
  void draw(Bitmap* bitmap) {
    items[count] = {nullptr, 0, 0, 0};
    ui_draw_text_list(bitmap, items);
  }
};

}  // namespace

// The accessors do not clip, and a box may stand out of the UI area past the
// bitmap's edge: cut it to the bitmap, in the axes of the orientation now
// set.
void ui_fill_clipped(Bitmap* bitmap, int x, int y, int width, int height, uint32_t pen) {
  const bool turned = Machine->orientation & ORIENT_TRANSPOSE;
  const long long right = std::min<long long>(static_cast<long long>(x) + width, turned ? bitmap->height : bitmap->width);
  const long long bottom = std::min<long long>(static_cast<long long>(y) + height, turned ? bitmap->width : bitmap->height);
  const int left = std::max(x, 0), top = std::max(y, 0);
  if (right > left && bottom > top)
    box_fill(bitmap, left, top, static_cast<int>(right - left), static_cast<int>(bottom - top), pen);
}

// Declared with the font in ui.h; drawn here with the other texts.
void ui_put_string(Bitmap* bitmap, const char* text, int x, int y) {
  Bracket bracket;
  for (int i = 0; text[i]; ++i)
    put_glyph(bitmap, static_cast<uint8_t>(text[i]), 0, x + i * Machine->ui_char_width, y);
}

void ui_draw_text_list(Bitmap* bitmap, const UiTextItem* list) {
  const Cells c = cells();
  if (no_font(c))
    return;
  Bracket bracket;
  // Texts land anywhere in the area: all of it is copied to the display
  // (the sink is osd_dirty_rect in the program).
  dirty_rect_sink(Machine->ui_x, Machine->ui_y, Machine->ui_x + c.W - 1, Machine->ui_y + c.H - 1);
  for (const UiTextItem* entry = list; entry->text; ++entry) {
    int x = entry->x;
    for (const char* p = entry->text; *p && *p != '\n'; ++p) {
      if (*p == ' ' && x != entry->x) {
        const char* q = p + 1;
        while (*q && *q != ' ' && *q != '\n')
          ++q;
        const long long next_word = static_cast<long long>(c.cw) * (q - p - 1);
        if (x + c.cw + next_word > c.W)
          break;
      }
      put_glyph(bitmap, static_cast<uint8_t>(*p), entry->colour, x, entry->y);
      x += c.cw;
    }
  }
}

void ui_frame_rect(Bitmap* bitmap, int x, int y, int width, int height) {
  Bracket bracket;
  const Placed b = place(cells(), x, y, width, height);
  const uint32_t foreground = ui_font_state.ui_font_colortable[1], background = ui_font_state.ui_font_colortable[0];
  ui_fill_clipped(bitmap, b.bx, b.by, b.width, 1, foreground);
  ui_fill_clipped(bitmap, b.bx, b.by + b.height - 1, b.width, 1, foreground);
  ui_fill_clipped(bitmap, b.bx, b.by, 1, b.height, foreground);
  ui_fill_clipped(bitmap, b.bx + b.width - 1, b.by, 1, b.height, foreground);
  ui_fill_clipped(bitmap, b.bx + 1, b.by + 1, b.width - 2, b.height - 2, background);
}

void ui_draw_bar(Bitmap* bitmap, int x, int y, int width, int height, int percent, int default_percent) {
  Bracket bracket;
  const Placed b = place(cells(), x, y, width, height);
  const uint32_t pen = ui_font_state.ui_font_colortable[1];
  const int m = b.height / 8;
  const int dx = b.bx + (b.width - 1) * default_percent / 100;
  ui_fill_clipped(bitmap, dx, b.by, 1, m, pen);
  ui_fill_clipped(bitmap, b.bx, b.by + m, b.width, 1, pen);
  ui_fill_clipped(bitmap, b.bx, b.by + m, (b.width - 1) * percent / 100 + 1, b.height - 2 * m, pen);
  ui_fill_clipped(bitmap, b.bx, b.by + b.height - m - 1, b.width, 1, pen);
  ui_fill_clipped(bitmap, dx, b.by + b.height - m, 1, m, pen);
}

void ui_wrapped_extent(int* width, int* height, const char* start, const char* end, int columns) {
  const Cells c = cells();
  int lines = 0, longest = 0;
  for (const char* p = start; p != end;) {
    const WrappedLine line = split_line(p, end, columns);
    if (line.next == p)
      break;  // a line of no columns: nothing more would fit
    ++lines;
    longest = std::max(longest, line.length);
    p = line.next;
  }
  *width = (longest + 1) * c.cw;
  *height = 2 * c.ch + ((lines - 1) * 3 * c.ch) / 2;
}

const char* ui_draw_wrapped_lines(Bitmap* bitmap, const char* start, const char* end, int columns, int x, int y,
                                  int colour) {
  const Cells c = cells();
  if (no_font(c))
    return start;
  Bracket bracket;
  const char* p = start;
  while (p != end) {
    const WrappedLine line = split_line(p, end, columns);
    if (line.next == p)
      break;
    for (int i = 0; i < line.length; ++i)
      put_glyph(bitmap, static_cast<uint8_t>(line.start[i]), colour, x + i * c.cw, y);
    y += (3 * c.ch) / 2;
    p = line.next;
  }
  return p;
}

void ui_menu_render(Bitmap* bitmap, const char* const* items, const char* const* subitems, const uint8_t* highlight,
                    int selected, int arrow_flags) {
  const Cells c = cells();
  if (no_font(c))
    return;
  Bracket bracket;
  auto sub = [&](int k) -> const char* { return subitems ? subitems[k] : nullptr; };

  int count = 0;
  while (items[count])
    ++count;
  const int max_columns = c.W / c.cw;
  int wc = 0;  // the box's width in characters
  for (int k = 0; k < count; ++k) {
    const int need = sub(k) ? length(items[k]) + length(sub(k)) + 5 : length(items[k]) + 3;
    if (need <= max_columns)
      wc = std::max(wc, need);
  }

  // A row takes at most two texts and the selected one three marks more: no
  // more rows than a list holds with them.
  constexpr int most_rows = (UI_TEXT_LIST_ROOM - 1 - 3) / 2;
  int rows = std::min(c.H / ((3 * c.ch) / 2) - 1, most_rows);
  int top = 0;
  if (rows > count)
    rows = count;
  else
    top = std::clamp(selected - rows / 2, 0, std::max(count - rows, 0));

  const int left = (c.W - wc * c.cw) / 2;
  const int box_height = ((3 * rows + 1) * c.ch) / 2;
  const int top_y = (c.H - box_height) / 2;
  ui_frame_rect(bitmap, left, top_y, wc * c.cw, box_height);
  auto row_y = [&](int r) { return top_y + ((3 * r + 1) * c.ch) / 2; };
  auto centred = [&](const char* text) { return (c.W - length(text) * c.cw) / 2; };
  // What a row shows as its sub-item: the text, or "..." when it leaves the
  // item no room.
  auto too_long = [&](int k) { return length(sub(k)) > wc - length(items[k]) - 5; };
  auto shown_sub = [&](int k) { return too_long(k) ? "..." : sub(k); };

  TextList list;
  for (int r = 0; r < rows; ++r) {
    const int k = top + r;
    const int y = row_y(r);
    if (r == 0 && k > 0) {
      list.add(ui_text_lookup(TEXT_ARROW_UP), 0, centred(ui_text_lookup(TEXT_ARROW_UP)), y);
    } else if (r == rows - 1 && k < count - 1) {
      list.add(ui_text_lookup(TEXT_ARROW_DOWN), 0, centred(ui_text_lookup(TEXT_ARROW_DOWN)), y);
    } else if (sub(k)) {
      list.add(items[k], 0, left + (3 * c.cw) / 2, y);
      const char* shown = shown_sub(k);
      const int s = length(shown);
      const int x = left + (wc - s - 1) * c.cw - c.cw / 2;
      const bool inverse = highlight && highlight[k];
      if (inverse && s > 0) {
        // The glyphs reach their cell's left column and top row: a one-pixel
        // light edge there keeps them readable against the box's dark.
        const uint32_t light = ui_font_state.ui_font_colortable[1];
        ui_fill_clipped(bitmap, Machine->ui_x + x - 1, Machine->ui_y + y - 1, s * c.cw + 1, 1, light);
        ui_fill_clipped(bitmap, Machine->ui_x + x - 1, Machine->ui_y + y, 1, c.ch, light);
      }
      list.add(shown, inverse ? 1 : 0, x, y);
    } else {
      list.add(items[k], 0, centred(items[k]), y);
    }
  }

  const bool has_selected = selected >= 0 && selected < count;
  const int rs = selected - top;
  if (has_selected) {
    const int y = row_y(rs);
    list.add(ui_text_lookup(TEXT_ARROW_RIGHT), 0, left + c.cw / 2, y);
    if (sub(selected) && arrow_flags) {
      const int s = length(shown_sub(selected));
      if (arrow_flags & 1)
        list.add(ui_text_lookup(TEXT_TRIANGLE_LEFT), 0, left + (wc - s - 2) * c.cw - c.cw / 2 - 1, y);
      if (arrow_flags & 2)
        list.add(ui_text_lookup(TEXT_TRIANGLE_RIGHT), 0, left + (wc - 1) * c.cw - c.cw / 2, y);
    } else {
      list.add(ui_text_lookup(TEXT_ARROW_LEFT), 0, left + (wc - 1) * c.cw - c.cw / 2, y);
    }
  }
  list.draw(bitmap);

  // The selected row's long sub-item in full, by the row's right end: below
  // it, or above it when the box would reach past the bottom.
  if (has_selected && sub(selected) && too_long(selected)) {
    const char* text = sub(selected);
    const char* end = text + length(text);
    const int columns = c.W / c.cw - 2;
    int w = 0, h = 0;
    ui_wrapped_extent(&w, &h, text, end, columns);
    const int x = c.W - w;
    int y = top_y + ((rs + 1) * 3 * c.ch) / 2;
    if (y + h > c.H)
      y = top_y + (rs * 3 * c.ch) / 2 - h;
    ui_frame_rect(bitmap, x, y, w, h);
    ui_draw_wrapped_lines(bitmap, text, end, columns, x + c.cw / 2, y + c.ch / 2, 0);
  }
}

void ui_wrapped_text_box(Bitmap* bitmap, const char* text) {
  const Cells c = cells();
  if (no_font(c))
    return;
  const int columns = c.W / c.cw - 1;
  const int max_lines = (2 * c.H - c.ch) / (3 * c.ch);
  if (columns < 1)
    return;  // not one character fits beside the frame
  Bracket bracket;

  // The text with a line feed at every break. A line may take a byte more
  // than its characters (the line feed), so a line is begun only while a
  // whole one still fits; what would not fit is left out.
  char broken[UI_WRAP_ROOM];
  int out = 0, lines = 0, longest = 0;
  const char* p = text;
  while (*p && lines < max_lines && out + columns + 1 < UI_WRAP_ROOM) {
    const int line_start = out;
    ++lines;
    if (*p == '\n') {
      broken[out++] = *p++;
      continue;
    }
    int copied = 0;
    while (*p && *p != '\n' && copied < columns) {
      broken[out++] = *p++;
      ++copied;
    }
    if (copied == columns && *p != '\n') {
      if (*p == ' ') {
        ++p;
        broken[out++] = '\n';
      } else {
        int blank = out - 1;
        while (blank >= line_start && broken[blank] != ' ')
          --blank;
        if (blank >= line_start) {
          p -= out - blank - 1;  // the word after the blank starts the next line
          copied = blank - line_start;
          broken[blank] = '\n';
          out = blank + 1;
        } else {
          broken[out++] = '\n';
        }
      }
    } else if (*p == '\n') {
      broken[out++] = *p++;
    }
    longest = std::max(longest, copied);
  }
  broken[out] = '\0';

  const int box_width = (longest + 1) * c.cw;
  const int left = std::max((c.W - box_width) / 2, 0);
  const int box_height = ((3 * lines + 1) * c.ch) / 2;
  const int top_y = (c.H - box_height) / 2;
  ui_frame_rect(bitmap, left, top_y, box_width, box_height);

  TextList list;
  const char* line = broken;
  for (int i = 0; i < lines; ++i) {
    const char* line_end = std::strchr(line, '\n');
    const int y = top_y + ((3 * i + 1) * c.ch) / 2;
    if (*line == '\t') {
      // Centred as if the tab were one more character, except on a last line
      // that no line feed ends.
      const int m = static_cast<int>((line_end ? line_end : line + length(line)) - line) - 1;
      const int cells_wide = line_end ? m + 1 : m;
      list.add(line + 1, 0, (c.W - cells_wide * c.cw) / 2, y);
    } else {
      list.add(line, 0, left + c.cw / 2, y);
    }
    if (!line_end)
      break;
    line = line_end + 1;
  }
  list.draw(bitmap);
}

void ui_message_box(Bitmap* bitmap, const char* text) {
  const Cells c = cells();
  if (no_font(c))
    return;
  const int n = length(text);
  if (static_cast<long long>(n) * c.cw > c.W) {
    ui_wrapped_text_box(bitmap, text);
    return;
  }
  Bracket bracket;
  ui_frame_rect(bitmap, (c.W - (n + 2) * c.cw) / 2, c.H - 3 * c.ch, (n + 2) * c.cw, 2 * c.ch);
  const UiTextItem list[] = {{text, 0, (c.W - n * c.cw) / 2, c.H - (5 * c.ch) / 2}, {nullptr, 0, 0, 0}};
  ui_draw_text_list(bitmap, list);
}
