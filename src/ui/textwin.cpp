/*
 * Turns writes to numbered, overlapping text windows into the fewest cell draws. Output stores
 * characters and attributes in a window's own buffers and passes the visible ones through
 * window_put, which applies priority and shadow, to put, which drops cells that already look
 * right. Changes to position, size, priority or visibility go through uncover and rebuild_maps,
 * because the painting code trusts the two maps and does not look at other windows itself. The
 * cursor block is drawn on the screen and is not in the buffers, so output takes it off first and
 * draws it again afterwards. Everything needs win_init_engine first: without it the window table
 * is empty and the operations find no window.
 */
#include "src/ui/textwin.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "src/ui/debugger_font.h"

TextWindowState text_window_state;

namespace {

TextWindowState& tw = text_window_state;

// As the highest byte value this fits the maps' "less than" tests without a special case: an empty
// cell neither covers a window nor shades one.
constexpr uint8_t NO_WINDOW = 255;
constexpr uint8_t ATTR_BACKGROUND = 7;
constexpr uint8_t ATTR_SHADED = 8;
constexpr uint8_t ATTR_CURSOR = 15;

// These four answer 0 or 1 so that they can be added directly as frame offsets and sizes.
uint32_t L(const TextWindow& w) { return w.flags & TW_BORDER_LEFT ? 1 : 0; }
uint32_t R(const TextWindow& w) { return w.flags & TW_BORDER_RIGHT ? 1 : 0; }
uint32_t T(const TextWindow& w) { return w.flags & TW_BORDER_TOP ? 1 : 0; }
uint32_t B(const TextWindow& w) { return w.flags & TW_BORDER_BOTTOM ? 1 : 0; }
uint32_t outer_width(const TextWindow& w) { return w.width + L(w) + R(w); }
uint32_t outer_height(const TextWindow& w) { return w.height + T(w) + B(w); }
// Rows are as wide as the screen, not the window, and the frame rows are counted too: 10 text rows
// with top and bottom frames on 80 columns take 12 * 80 = 960 bytes. The height is a parameter so
// that win_set_h can compare the old size with the new one.
size_t buffer_bytes(const TextWindow& w, uint32_t height) { return size_t(height + T(w) + B(w)) * tw.cols; }

bool valid(int number) { return !tw.windows.empty() && number >= 0 && number < TEXT_WINDOWS; }

// The window when it is open, else null.
TextWindow* open_window(int number) {
  if (!valid(number))
    return nullptr;
  TextWindow& w = tw.windows[number];
  // The buffers alone decide whether a window is open; a closed window's record stays in the table
  // with its other fields.
  return w.chars && w.attrs ? &w : nullptr;
}

bool shown(const TextWindow* w) { return w && !(w->flags & TW_HIDDEN); }

// The background goes as well: 0x1F becomes 0x07 and 0x17 becomes 0x08.
uint8_t dimmed(uint8_t a) { return a & 8 ? a & 7 : ATTR_SHADED; }

size_t cell(uint32_t c, uint32_t r) { return size_t(r) * tw.cols + c; }
bool on_screen(uint32_t c, uint32_t r) { return c < tw.cols && r < tw.rows; }

// Through the cache: the painter sees only changes.
void put(uint8_t g, uint8_t a, uint32_t c, uint32_t r) {
  size_t i = cell(c, r);
  if (tw.cache_glyph[i] == g && tw.cache_attr[i] == a)
    return;
  tw.cache_glyph[i] = g;
  tw.cache_attr[i] = a;
  (tw.paint_cell ? tw.paint_cell : debugger_draw_cell)(g, a, c, r);
}

// The test is strict, so a window is not dimmed by its own shadow or by that of a window of equal
// priority.
bool in_shadow(const TextWindow& w, uint32_t c, uint32_t r) { return tw.shadow_map[cell(c, r)] < w.priority; }

// A window's own cell: painted where no window in front covers it, dimmed in shadow.
void window_put(const TextWindow& w, uint8_t g, uint8_t a, uint32_t c, uint32_t r) {
  // The screen test must come first: a column past the right edge would index a cell of the next
  // row, and a row past the bottom would index beyond the map.
  if (!on_screen(c, r) || tw.priority_map[cell(c, r)] < w.priority)
    return;
  put(g, in_shadow(w, c, r) ? dimmed(a) : a, c, r);
}

// Must run after a change to a window's place, size, priority, flags or open state, before
// anything is painted. Both maps are built from nothing, so no trace of the old layout stays.
void rebuild_maps() {
  std::fill(tw.priority_map.begin(), tw.priority_map.end(), NO_WINDOW);
  // Going from the back (255) to the front (0) lets nearer windows overwrite those behind them. Of
  // several shown windows with one priority, just the one with the lowest number is entered.
  for (int p = 255; p >= 0; --p) {
    const TextWindow* entered = nullptr;
    for (int n = 0; n < TEXT_WINDOWS && !entered; ++n) {
      const TextWindow* w = open_window(n);
      if (shown(w) && w->priority == p)
        entered = w;
    }
    if (!entered || entered->left >= tw.cols || entered->top >= tw.rows)
      continue;
    // The sum is taken in 64 bits so that a far-off left edge cannot wrap round to a small number
    // before the cut to the screen.
    uint32_t x1 = std::min<uint64_t>(uint64_t{entered->left} + outer_width(*entered), tw.cols);
    uint32_t y1 = std::min<uint64_t>(uint64_t{entered->top} + outer_height(*entered), tw.rows);
    for (uint32_t r = entered->top; r < y1; ++r)
      std::fill_n(tw.priority_map.begin() + cell(entered->left, r), x1 - entered->left, static_cast<uint8_t>(p));
  }

  std::fill(tw.shadow_map.begin(), tw.shadow_map.end(), NO_WINDOW);
  for (int n = TEXT_WINDOWS - 1; n >= 0; --n) {
    const TextWindow* w = open_window(n);
    if (!shown(w) || !(w->flags & TW_SHADOW))
      continue;
    // For a window at column 10, row 5, with outer size 20 by 6, the strip below is row 11,
    // columns 11 to 30, and the strip at the right is column 30, rows 6 to 10.
    uint64_t W = outer_width(*w), H = outer_height(*w), left = w->left, top = w->top;
    auto shade = [&](uint64_t c, uint64_t r) {
      uint8_t& s = tw.shadow_map[cell(static_cast<uint32_t>(c), static_cast<uint32_t>(r))];
      // Taking the minimum keeps the front-most caster where shadows overlap, so the order of this
      // loop does not matter.
      s = std::min(s, w->priority);
    };
    // one cell deep below and to the right, shifted by one, never onto the
    // screen's last row or column
    if (top + H + 1 < tw.rows)
      for (uint64_t c = left + 1; c <= left + W && c < tw.cols; ++c)
        shade(c, top + H);
    if (left + W + 1 < tw.cols)
      for (uint64_t r = top + 1; r + 1 <= top + H && r < tw.rows; ++r)
        shade(left + W, r);
  }
}

// The priorities a new window's shadow falls on.
void mark_shadowed(const TextWindow& w, bool (&set)[256]) {
  // The set is indexed by priority, not by window number, because that is what the map holds;
  // win_open then repaints the open windows whose priority is marked. It reads priority_map, so
  // the maps must be current.
  if (!(w.flags & TW_SHADOW))
    return;
  uint64_t W = outer_width(w), H = outer_height(w), left = w.left, top = w.top;
  auto mark = [&](uint64_t c, uint64_t r) {
    if (c < tw.cols && r < tw.rows && tw.priority_map[cell(c, r)] != NO_WINDOW)
      set[tw.priority_map[cell(c, r)]] = true;
  };
  if (top + H < tw.rows)
    for (uint64_t c = left + 2; c <= left + W + 1; ++c)
      mark(c, top + H);
  for (uint64_t r = top + 1; r <= top + H && r < tw.rows; ++r) {
    mark(left + W, r);
    mark(left + W + 1, r);
  }
}

// Draws frame, title and text from the window's record, leaving covered and unchanged cells to
// window_put and put. The cursor block is not part of this and is painted over, so a caller that
// wants it must call win_cursor_cell afterwards.
void paint(int number) {
  const TextWindow* wp = open_window(number);
  if (!shown(wp))
    return;
  const TextWindow& w = *wp;
  const uint32_t l = L(w), t = T(w);
  // The frame column and row just past the text area.
  const uint32_t right = w.left + l + w.width, bottom = w.top + t + w.height;
  const uint8_t fa = w.frame_attr;
  if (l && t)
    window_put(w, TW_GLYPH_TOP_LEFT, fa, w.left, w.top);
  if (l && B(w))
    window_put(w, TW_GLYPH_BOTTOM_LEFT, fa, w.left, bottom);
  if (R(w) && t)
    window_put(w, TW_GLYPH_TOP_RIGHT, fa, right, w.top);
  if (R(w) && B(w))
    window_put(w, TW_GLYPH_BOTTOM_RIGHT, fa, right, bottom);
  for (uint32_t i = 0; i < w.height; ++i) {
    if (l)
      window_put(w, TW_GLYPH_VERTICAL, fa, w.left, w.top + t + i);
    if (R(w))
      window_put(w, TW_GLYPH_VERTICAL, fa, right, w.top + t + i);
  }
  if (B(w))
    for (uint32_t j = 0; j < w.width; ++j)
      window_put(w, TW_GLYPH_HORIZONTAL, fa, w.left + l + j, bottom);

  if (t) {
    // the part before a tab at the left, the part after it at the right end;
    // where they meet the left one wins
    const char* title = w.title ? w.title : "";
    const char* tab = std::strchr(title, '\t');
    const int64_t m = tab ? tab - title : static_cast<int64_t>(std::strlen(title));
    const char* tail = tab ? tab + 1 : nullptr;
    const int64_t n = tail ? static_cast<int64_t>(std::strlen(tail)) : 0;
    // Signed, because the start of the right-hand part, width - n - 2, falls below zero in a
    // narrow window.
    const int64_t width = w.width;
    // With width 20 and the title "Regs\tF1", m is 4 and n is 2: the left marks stand at 1 and 6
    // around letters 2 to 5, and the right marks at 16 and 19 around letters 17 and 18. Column 0
    // stays frame line. An empty title still gets its two marks, at 1 and 2.
    for (int64_t k = 0; k < width; ++k) {
      uint8_t g = TW_GLYPH_HORIZONTAL, a = fa;
      if (k <= m + 2) {
        if (k == 1)
          g = TW_GLYPH_TITLE_OPEN;
        else if (k == m + 2)
          g = TW_GLYPH_TITLE_CLOSE;
        else if (k >= 2)
          g = static_cast<uint8_t>(title[k - 2]), a = w.title_attr;
      } else if (tail && k >= width - n - 2) {
        if (k == width - n - 2)
          g = TW_GLYPH_TITLE_OPEN;
        else if (k == width - 1)
          g = TW_GLYPH_TITLE_CLOSE;
        else
          g = static_cast<uint8_t>(tail[k - (width - n - 1)]), a = w.title_attr;
      }
      window_put(w, g, a, w.left + l + static_cast<uint32_t>(k), w.top);
    }
  }

  // The columns also stop at tw.cols, since a buffer row holds no more than that and a wider
  // window would read into the next row.
  for (uint32_t i = 0; i < w.height; ++i)
    for (uint32_t j = 0; j < w.width && j < tw.cols; ++j)
      window_put(w, w.chars[cell(j, i)], w.attrs[cell(j, i)], w.left + l + j, w.top + t + i);
}

// Takes the window off the screen: the background where no window remains,
// every other window painted again with its cursor block.
void uncover(int number) {
  TextWindow* w = open_window(number);
  if (!w)
    return;
  const uint32_t flags = w->flags;
  // Hidden for the time being, so that the rebuilt maps leave this window out and the ones behind
  // it may paint in its place.
  w->flags |= TW_HIDDEN;
  rebuild_maps();
  const uint64_t x1 = std::min<uint64_t>(uint64_t{w->left} + outer_width(*w), tw.cols);
  const uint64_t y1 = std::min<uint64_t>(uint64_t{w->top} + outer_height(*w), tw.rows);
  for (uint64_t r = w->top; r < y1; ++r)
    for (uint64_t c = w->left; c < x1; ++c)
      if (tw.priority_map[cell(c, r)] == NO_WINDOW)
        put(TW_GLYPH_BACKGROUND, in_shadow(*w, c, r) ? ATTR_SHADED : ATTR_BACKGROUND, c, r);
  // All the others are painted, not just those under the rectangle, because the shadow that went
  // away reached outside it. The cache keeps unchanged cells from the painter.
  for (int n = 0; n < TEXT_WINDOWS; ++n) {
    if (n == number)
      continue;
    paint(n);
    if (TextWindow* other = open_window(n))
      win_cursor_cell(n, other->flags & TW_CURSOR, 0);
  }
  // The flags return but the maps still lack the window. The caller must free it, set TW_HIDDEN,
  // or change it and call rebuild_maps.
  w->flags = flags;
}

// Clearing the pointers is what marks the window as closed. Null pointers are accepted, so
// win_open can use this after a partly failed allocation.
void free_buffers(TextWindow& w) {
  std::free(w.chars);
  std::free(w.attrs);
  std::free(w.title);
  w.chars = w.attrs = nullptr;
  w.title = nullptr;
}

// The window records have no destructor, so their buffers must be freed before the table is
// cleared.
void free_engine() {
  for (TextWindow& w : tw.windows) free_buffers(w);
  tw.windows.clear();
  tw.priority_map.clear();
  tw.shadow_map.clear();
  tw.cache_glyph.clear();
  tw.cache_attr.clear();
  tw.cols = tw.rows = 0;
}

// Used in a pair with cursor_draw around output. Without this step the block would stay behind at
// the old cell, or be saved as the text under itself if the cursor had not moved.
void cursor_restore(int number, const TextWindow& w) {
  if (w.flags & TW_CURSOR)
    win_cursor_cell(number, 0, 1);
}
void cursor_draw(int number, const TextWindow& w) {
  if (w.flags & TW_CURSOR)
    win_cursor_cell(number, 1, 0);
}

}  // namespace

void text_window_state_reset() {
  // Must come before the assignment, which would drop the table and leak the window buffers.
  // Unlike win_exit_engine this draws nothing, and it also sets paint_cell back to null.
  free_engine();
  tw = TextWindowState{};
}

int win_init_engine(uint32_t cols, uint32_t rows) {
  // Starting again while an engine runs blanks and frees the old grid first, while its size is
  // still known. A painter set in paint_cell is kept.
  win_exit_engine();
  const size_t cells = size_t(cols) * rows;
  tw.cols = cols;
  tw.rows = rows;
  tw.windows.assign(TEXT_WINDOWS, TextWindow{});
  tw.priority_map.assign(cells, NO_WINDOW);
  tw.shadow_map.assign(cells, NO_WINDOW);
  tw.cache_glyph.assign(cells, 0);
  tw.cache_attr.assign(cells, 0);
  rebuild_maps();
  // the cache starts as nothing drawn, so every cell reaches the painter
  std::fill(tw.cache_glyph.begin(), tw.cache_glyph.end(), 255);
  std::fill(tw.cache_attr.begin(), tw.cache_attr.end(), 255);
  for (uint32_t r = 0; r < rows; ++r)
    for (uint32_t c = 0; c < cols; ++c)
      put(TW_GLYPH_BACKGROUND, ATTR_BACKGROUND, c, r);
  return 1;
}

// Open windows are dropped without their on_close being asked. With no engine running there is
// nothing to blank and the call does no harm.
void win_exit_engine() {
  if (!tw.windows.empty() && !tw.cache_glyph.empty()) {
    // Cells shadowed by a window in front of window 0 are blanked in the shaded attribute. If
    // window 0 was never opened its priority is 0, nothing is lower, and the plain background
    // attribute is used throughout.
    const uint8_t front = tw.windows[0].priority;
    for (uint32_t r = 0; r < tw.rows; ++r)
      for (uint32_t c = 0; c < tw.cols; ++c)
        put(' ', tw.shadow_map[cell(c, r)] < front ? ATTR_SHADED : ATTR_BACKGROUND, c, r);
  }
  free_engine();
}

// Paints nothing itself; it just makes the cache forget. Glyph 255 with attribute 255 stands for
// "nothing drawn" here, as in win_init_engine.
void debugger_screen_invalidate() {
  std::fill(tw.cache_glyph.begin(), tw.cache_glyph.end(), 255);
  std::fill(tw.cache_attr.begin(), tw.cache_attr.end(), 255);
}

// The template is copied and stays the caller's. Its buffer, title and cursor fields are ignored:
// the title starts empty and the cursor at the top left. 0 is also the answer for a bad number, a
// null template, a missing engine or failed memory.
int win_open(int number, const TextWindow* tpl) {
  if (!valid(number) || open_window(number) || !tpl)
    return 0;
  TextWindow w = *tpl;
  // At least one cell each way; win_scroll_up and win_set_h compute height - 1 on unsigned values
  // and rely on this.
  w.width = std::max<uint32_t>(w.width, 1);
  w.height = std::max<uint32_t>(w.height, 1);
  const size_t bytes = buffer_bytes(w, w.height);
  w.chars = static_cast<uint8_t*>(std::malloc(bytes));
  w.attrs = static_cast<uint8_t*>(std::malloc(bytes));
  w.title = static_cast<char*>(std::calloc(size_t(tw.cols) + 1, 1));
  if (!w.chars || !w.attrs || !w.title) {
    free_buffers(w);
    return 0;
  }
  std::memset(w.chars, w.blank_char, bytes);
  std::memset(w.attrs, w.text_attr, bytes);
  w.cursor_col = w.cursor_row = 0;
  // The record must be in the table before rebuild_maps, which reads the windows from there.
  tw.windows[number] = w;
  rebuild_maps();
  bool shadowed[256] = {};
  mark_shadowed(w, shadowed);
  for (int n = 0; n < TEXT_WINDOWS; ++n) {
    const TextWindow* other = open_window(n);
    if (n == number || !other || !shadowed[other->priority])
      continue;
    paint(n);
    win_cursor_cell(n, other->flags & TW_CURSOR, 0);
  }
  // The new window's block is drawn once, over its own painted cell, so the
  // cell it saves is the window's blank and not a block of its own.
  paint(number);
  TextWindow& opened = tw.windows[number];
  opened.under_char = opened.blank_char;
  opened.under_attr = opened.text_attr;
  win_cursor_cell(number, opened.flags & TW_CURSOR, 0);
  // Called last, when the window is in the table and painted, so the callback can already print
  // into it.
  if (opened.on_open)
    opened.on_open(number, &opened);
  return 1;
}

void win_close(int number) {
  TextWindow* w = open_window(number);
  if (!w)
    return;
  // Asked while the window is still whole and on the screen; 0 leaves it untouched.
  if (w->on_close && w->on_close(number, w) == 0)
    return;
  // Needs the window's place and size, so it comes before the buffers go. The maps need no second
  // rebuild, since uncover has already left the window out.
  uncover(number);
  free_buffers(*w);
}

int win_exists(int number) { return open_window(number) ? 1 : 0; }

void win_conceal(int number) {
  TextWindow* w = open_window(number);
  if (!shown(w))
    return;
  uncover(number);
  // Set after uncover, which puts the old flags back on its way out. The maps already match the
  // hidden state.
  w->flags |= TW_HIDDEN;
}

void win_reveal(int number) {
  TextWindow* w = open_window(number);
  if (!w)
    return;
  // A window that was not hidden is simply painted again, with no change to the maps.
  if (w->flags & TW_HIDDEN) {
    w->flags &= ~TW_HIDDEN;
    rebuild_maps();
  }
  paint(number);
}

namespace {
// Off the screen, changed, back on.
template <typename Change>
void rearrange(int number, Change change) {
  TextWindow* w = open_window(number);
  if (!w)
    return;
  // The old place is cleared while the record still describes it; changing first would leave the
  // old picture on the screen. A hidden window takes the change too, but its paint does nothing.
  uncover(number);
  change(*w);
  rebuild_maps();
  paint(number);
}
}  // namespace

void win_relocate(int number, uint32_t left, uint32_t top) {
  rearrange(number, [&](TextWindow& w) {
    w.left = left;
    w.top = top;
  });
}

// Limited to 1 up to the screen's columns. Columns cut off stay in the buffers and show again when
// the window is widened.
void win_change_width(int number, uint32_t width) {
  // the buffers' rows are screen-wide, so they stay
  rearrange(number, [&](TextWindow& w) { w.width = std::clamp<uint32_t>(width, 1, std::max<uint32_t>(tw.cols, 1)); });
}

void win_change_priority(int number, uint8_t priority) {
  TextWindow* w = open_window(number);
  if (!w || w->priority == priority)
    return;
  rearrange(number, [&](TextWindow& win) { win.priority = priority; });
}

void win_set_h(int number, uint32_t height) {
  TextWindow* w = open_window(number);
  if (!w)
    return;
  height = std::max<uint32_t>(height, 1);
  // Both sizes are taken before the height changes, because the old one marks where the new rows
  // begin.
  const size_t old_bytes = buffer_bytes(*w, w->height), bytes = buffer_bytes(*w, height);
  // A successful result is stored at once, since realloc may have moved the block and made the old
  // pointer invalid.
  auto* chars = static_cast<uint8_t*>(std::realloc(w->chars, bytes));
  if (chars)
    w->chars = chars;
  auto* attrs = static_cast<uint8_t*>(std::realloc(w->attrs, bytes));
  if (attrs)
    w->attrs = attrs;
  if (!chars || !attrs)
    return;  // the window keeps its height
  uncover(number);
  // Growing from 10 to 12 rows without a frame on 80 columns fills bytes 800 to 959. Shrinking
  // cuts rows off at the bottom.
  if (bytes > old_bytes) {
    // new rows start blank
    std::memset(w->chars + old_bytes, w->blank_char, bytes - old_bytes);
    std::memset(w->attrs + old_bytes, w->text_attr, bytes - old_bytes);
  }
  w->height = height;
  // Keeps the cursor inside the text area, on the new last row if its own row is gone.
  if (w->cursor_row >= height)
    w->cursor_row = height - 1;
  rebuild_maps();
  paint(number);
}

// Nothing is repainted, as the attribute is stored with each character when it is written. The
// title and frame colours are read at paint time, so the next two functions paint at once.
void win_recolor_text(int number, uint8_t attribute) {
  if (TextWindow* w = open_window(number))
    w->text_attr = attribute;
}

void win_recolor_title(int number, uint8_t attribute) {
  if (TextWindow* w = open_window(number)) {
    w->title_attr = attribute;
    paint(number);
  }
}

void win_recolor_frame(int number, uint8_t attribute) {
  if (TextWindow* w = open_window(number)) {
    w->frame_attr = attribute;
    paint(number);
  }
}

int win_print_title(int number, const char* format, ...) {
  TextWindow* w = open_window(number);
  if (!w || !(w->flags & TW_BORDER_TOP))
    return 0;
  va_list args;
  va_start(args, format);
  std::vsnprintf(tw.scratch, sizeof tw.scratch, format, args);
  va_end(args);
  // the title holds cols characters
  tw.scratch[std::min<size_t>(tw.cols, sizeof tw.scratch - 1)] = '\0';
  // The cut above makes the text fit the title's cols + 1 bytes, so the copy cannot run over. An
  // unchanged title skips the paint and still answers 1.
  if (std::strcmp(w->title, tw.scratch) != 0) {
    std::strcpy(w->title, tw.scratch);
    paint(number);
  }
  return 1;
}

void win_place_cursor(int number, uint32_t column, uint32_t row) {
  TextWindow* w = open_window(number);
  if (!w)
    return;
  // A wrapping window ignores a position outside its text area. With TW_NO_WRAP it is accepted,
  // and win_cursor_cell then draws no block.
  if (!(w->flags & TW_NO_WRAP) && (column >= w->width || row >= w->height))
    return;
  // The block is taken off before the position changes, because win_cursor_cell works out its cell
  // from cursor_col and cursor_row.
  win_cursor_cell(number, 0, w->flags & TW_CURSOR);
  w->cursor_col = column;
  w->cursor_row = row;
  win_cursor_cell(number, w->flags & TW_CURSOR, 0);
}

void win_cursor_visible(int number, int on) {
  TextWindow* w = open_window(number);
  if (!w)
    return;
  if (on) {
    w->flags |= TW_CURSOR;
    win_cursor_cell(number, 1, 0);
  } else {
    win_cursor_cell(number, 0, 1);
    w->flags &= ~TW_CURSOR;
  }
}

// show wins over restore, and with both 0 nothing happens. TW_CURSOR is not looked at here;
// callers pass it in as one of the two arguments.
void win_cursor_cell(int number, int show, int restore) {
  TextWindow* w = open_window(number);
  if (!shown(w))
    return;
  if ((w->flags & TW_NO_WRAP) && (w->cursor_col >= w->width || w->cursor_row >= w->height))
    return;
  const uint64_t sc = uint64_t{w->left} + L(*w) + w->cursor_col, sr = uint64_t{w->top} + T(*w) + w->cursor_row;
  // A block off the screen or behind a nearer window is not drawn, and the saved cell stays as it
  // was.
  if (sc >= tw.cols || sr >= tw.rows || tw.priority_map[cell(sc, sr)] < w->priority)
    return;
  const bool shade = in_shadow(*w, sc, sr);
  if (show) {
    // Saved from the cache, that is, from what the screen shows, so the cell must have been
    // painted without the block before this runs. In shadow the block takes attribute 7, which is
    // what dimmed gives for 15.
    w->under_char = tw.cache_glyph[cell(sc, sr)];
    w->under_attr = tw.cache_attr[cell(sc, sr)];
    put(TW_GLYPH_CURSOR, shade ? ATTR_BACKGROUND : ATTR_CURSOR, sc, sr);
  } else if (restore) {
    put(w->under_char, shade ? dimmed(w->under_attr) : w->under_attr, sc, sr);
  }
}

// The answer counts columns: 1 for a stored character, even when it wraps, and negative for a move
// to the left.
int win_emit_raw(int number, int character) {
  TextWindow* w = open_window(number);
  if (!w)
    return 0;
  const uint8_t ch = static_cast<uint8_t>(character);
  switch (ch) {
    // Steps back without erasing, and stops at the start of the row instead of going up.
    case 8:
      if (w->cursor_col == 0)
        return 0;
      --w->cursor_col;
      return -1;
    case 9: {
      // Writes at least one space: from column 3 five, to column 8; from column 8 eight. In a
      // window 20 wide, a tab at column 18 writes two, wraps to column 0 and ends there.
      int moved = 0;
      do moved += win_emit_raw(number, ' ');
      while (w->cursor_col % 8 != 0);
      return moved;
    }
    case 10: {
      // Clears the rest of the old line, so it must run before the column is set to 0.
      win_fill_to_line_end(number, ' ');
      const int moved = -static_cast<int>(w->cursor_col);
      w->cursor_col = 0;
      // On the last row the text moves up and the cursor row stays. With TW_NO_SCROLL the scroll
      // does nothing, so later output overwrites that row.
      if (w->cursor_row + 1 >= w->height)
        win_scroll_up(number);
      else
        ++w->cursor_row;
      return moved;
    }
    case 13: {
      const int moved = -static_cast<int>(w->cursor_col);
      w->cursor_col = 0;
      return moved;
    }
    default:
      break;
  }
  const uint64_t sc = uint64_t{w->left} + L(*w) + w->cursor_col, sr = uint64_t{w->top} + T(*w) + w->cursor_row;
  // The buffers have rows for the text area and the frame rows only: a
  // cursor placed below them stores nothing.
  const bool in_buffer = w->cursor_row < w->height + T(*w) + B(*w);
  // The screen column being below cols also keeps cursor_col within a buffer row. A character off
  // the screen is not stored, but the cursor still moves on.
  if (sc < tw.cols && sr < tw.rows && in_buffer) {
    const size_t i = cell(w->cursor_col, w->cursor_row);
    w->chars[i] = ch;
    w->attrs[i] = w->text_attr;
    // window_put does not check TW_HIDDEN, so it is checked here. A hidden window still collects
    // text in its buffers, and win_reveal paints it.
    if (w->cursor_col < w->width && !(w->flags & TW_HIDDEN))
      window_put(*w, ch, w->text_attr, static_cast<uint32_t>(sc), static_cast<uint32_t>(sr));
  }
  ++w->cursor_col;
  if (w->cursor_col >= w->width && !(w->flags & TW_NO_WRAP)) {
    w->cursor_col = 0;
    ++w->cursor_row;
    // The row is set back to the last one whether or not the scroll took place.
    if (w->cursor_row >= w->height) {
      win_scroll_up(number);
      w->cursor_row = w->height - 1;
    }
  }
  return 1;
}

int win_emit(int number, int character) {
  TextWindow* w = open_window(number);
  if (!w)
    return 0;
  cursor_restore(number, *w);
  int moved = win_emit_raw(number, character);
  cursor_draw(number, *w);
  return moved;
}

int win_print_args(int number, const char* format, va_list args) {
  TextWindow* w = open_window(number);
  if (!w)
    return 0;
  int n = std::vsnprintf(tw.scratch, sizeof tw.scratch, format, args);
  if (n < 0)
    return 0;
  // vsnprintf answers the length the full text would have had, so it is cut to the 511 characters
  // that scratch can hold.
  n = std::min<int>(n, sizeof tw.scratch - 1);
  // The block goes off and on once for the whole string, not for each character. The answer is the
  // number of characters sent, not the cursor's movement.
  cursor_restore(number, *w);
  for (int i = 0; i < n; ++i) win_emit_raw(number, tw.scratch[i]);
  cursor_draw(number, *w);
  return n;
}

int win_print(int number, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = win_print_args(number, format, args);
  va_end(args);
  return n;
}

void win_fill_to_line_end(int number, int character) {
  TextWindow* w = open_window(number);
  if (!w)
    return;
  cursor_restore(number, *w);
  const uint32_t col = w->cursor_col, row = w->cursor_row, flags = w->flags;
  // Filling the last row to its end wraps and would scroll the window, so scrolling is held off
  // until the cursor and flags are put back.
  w->flags |= TW_NO_SCROLL;
  for (uint32_t c = col; c < w->width; ++c) win_emit_raw(number, character);
  w->cursor_col = col;
  w->cursor_row = row;
  w->flags = flags;
  cursor_draw(number, *w);
}

int win_scroll_up(int number) {
  TextWindow* w = open_window(number);
  if (!w || (w->flags & TW_NO_SCROLL))
    return 0;
  if (w->height > 1) {
    // With 25 rows on 80 columns, 24 * 80 = 1920 bytes move up one row. The areas overlap, which
    // memmove allows.
    std::memmove(w->chars, w->chars + tw.cols, size_t(w->height - 1) * tw.cols);
    std::memmove(w->attrs, w->attrs + tw.cols, size_t(w->height - 1) * tw.cols);
  }
  const size_t last = cell(0, w->height - 1);
  const uint32_t width = std::min(w->width, tw.cols);
  // The freed row gets spaces in the current text attribute, not the window's blank_char. The
  // cursor does not move, and paint leaves the block out, so callers draw it again.
  std::memset(w->chars + last, ' ', width);
  std::memset(w->attrs + last, w->text_attr, width);
  paint(number);
  return 1;
}

namespace {
// Lets the queries skip a null check: a bad number or a missing engine reads as all zeros. A
// closed window still answers with its last position and size.
const TextWindow& any(int number) {
  static const TextWindow none{};
  return valid(number) ? tw.windows[number] : none;
}
}  // namespace

uint32_t win_cursor_col(int number) { return any(number).cursor_col; }
uint32_t win_cursor_row(int number) { return any(number).cursor_row; }
// A window at column 10 with a left frame and its cursor in column 5 answers 16.
uint32_t win_cursor_screen_col(int number) { return any(number).left + L(any(number)) + any(number).cursor_col; }
uint32_t win_cursor_screen_row(int number) { return any(number).top + T(any(number)) + any(number).cursor_row; }
uint32_t win_text_left(int number) { return any(number).left + L(any(number)); }
uint32_t win_text_top(int number) { return any(number).top + T(any(number)); }
uint32_t win_text_width(int number) { return any(number).width; }
uint32_t win_text_height(int number) { return any(number).height; }
// The 0 for an invalid number is also the front-most priority, so it does not show that a window
// exists; win_exists does.
int win_priority_of(int number) { return any(number).priority; }
