// The debugger screen's layout and its message box.
#include <algorithm>
#include <cstdarg>

#include "src/cpu/cpuintrf.h"
#include "src/machine/machine.h"
#include "src/machine/run_options.h"
#include "src/osd.h"
#include "src/ui/debugger.h"

namespace {

namespace dc = debugger_colour;

// A CPU layout's rectangle: outer top-left (title row included), text area size.
struct LayoutRect {
  int x, y, w, h;
};
// Inclusive cell bounds.
struct Bounds {
  int x0, x1, y0, y1;
};

// The layouts are made for 80 x 25 cells; a smaller grid is laid out as if
// it were that large, and the windows are cut at its edges.
constexpr int LAYOUT_COLS = 80, LAYOUT_ROWS = 25;

// Opens a window from inclusive bounds, so columns 0 to 79 are 80 wide. Bounds that have crossed
// over still give one cell in each direction.
void open_window(int number, const Bounds& b, uint32_t flags, uint8_t text_attr) {
  TextWindow t{};
  t.left = static_cast<uint32_t>(b.x0);
  t.top = static_cast<uint32_t>(b.y0);
  t.width = static_cast<uint32_t>(std::max(b.x1 - b.x0 + 1, 1));
  t.height = static_cast<uint32_t>(std::max(b.y1 - b.y0 + 1, 1));
  t.blank_char = ' ';
  // Behind the message box, which opens at priority 0.
  t.priority = 1;
  t.under_char = ' ';
  t.under_attr = 7;
  t.frame_attr = debugger_state.debugger_colours[dc::FRAME];
  t.title_attr = debugger_state.debugger_colours[dc::TITLE];
  t.text_attr = text_attr;
  t.flags = flags;
  win_open(number, &t);
}

}  // namespace

// Sizes the cell grid, starts the window engine on it and then opens five windows for each CPU.
// The engine has to be set up first, since the windows are opened on its grid.
void debugger_layout_windows() {
  const Bitmap* bitmap = Machine->debug_bitmap;
  const int width = bitmap ? bitmap->width : run_options.debugger_pixels_across;
  const int height = bitmap ? bitmap->height : run_options.debugger_pixels_down;
  // Only whole cells count: 640 x 325 pixels make 80 x 25. A tiny bitmap still gives one cell.
  const int cols = std::max(width / DEBUG_FONT_WIDTH, 1), rows = std::max(height / DEBUG_FONT_HEIGHT, 1);
  win_init_engine(static_cast<uint32_t>(cols), static_cast<uint32_t>(rows));

  const int gc = std::max(cols, LAYOUT_COLS), gr = std::max(rows, LAYOUT_ROWS);
  // The columns and rows beyond 80 x 25, whole and in halves. hx rounds up and dx / 2 down, so
  // together they make dx; hy1 and hy2 make dy in the same way. A grid of 101 x 40 gives dx 21, hx
  // 11, dy 15, hy1 8 and hy2 7.
  const int dx = gc - 80, dy = gr - 25, hx = (gc - 79) / 2, hy1 = (gr - 24) / 2, hy2 = (gr - 25) / 2;
  const uint8_t* colours = debugger_state.debugger_colours.data();

  for (int n = 0; n < debugger_state.debugger_cpu_count && n < DEBUGGER_CPUS; ++n) {
    const char* layout = indexed_cpu_window_layout(n);
    LayoutRect r{}, D{}, M1{}, M2{}, Lc{};
    // The order must match the layout's bytes: four each for registers, disassembly, first memory,
    // second memory and command line.
    LayoutRect* rects[] = {&r, &D, &M1, &M2, &Lc};
    for (int i = 0; i < 5; ++i)
      *rects[i] = {layout[4 * i], layout[4 * i + 1], layout[4 * i + 2], layout[4 * i + 3]};
    const LayoutRect& R = r;
    // The command line moves down by all the extra rows and keeps its height; only its width
    // grows.
    const Bounds line = {Lc.x, Lc.x + Lc.w + dx - 1, Lc.y + dy, Lc.y + Lc.h + dy - 1};
    Bounds reg{}, dasm{}, mem1{}, mem2{};
    if (D.y != 0) {
      // The disassembly starts below the top row here. It takes hx of the extra columns and the
      // memory windows the other dx / 2, after moving right by hx, so their right edge moves by
      // exactly dx.
      reg = {R.x, R.x + R.w + dx - 1, R.y, R.y + R.h - 1};
      dasm = {D.x, D.x + D.w + hx - 1, D.y, D.y + D.h + dy - 1};
      mem1 = {M1.x + hx, M1.x + M1.w + dx / 2 + hx - 1, M1.y, M1.y + M1.h + hy1 - 1};
      mem2.x0 = M2.x + hx, mem2.x1 = M2.x + M2.w + dx / 2 + hx - 1, mem2.y0 = M2.y + hy1;
      mem2.y1 = mem2.y0 + M2.h + hy2 - 1;
    } else if (D.h + 1 == Lc.y) {
      // the disassembly runs down to the command line
      reg = {R.x + dx, R.x + R.w + dx - 1, R.y, R.y + R.h - 1};
      // The disassembly takes all the extra columns and rows; the other three keep their width and
      // move right.
      dasm = {D.x, D.x + D.w + dx - 1, D.y, D.y + D.h + dy - 1};
      mem1 = {M1.x + dx, M1.x + M1.w + dx - 1, M1.y, M1.y + M1.h + hy1 - 1};
      mem2.x0 = M2.x + dx, mem2.x1 = M2.x + M2.w + dx - 1, mem2.y0 = M2.y + hy1;
      mem2.y1 = mem2.y0 + M2.h + hy2 - 1;
    } else if (M2.x == M1.x) {
      reg = {R.x + dx, R.x + R.w + dx - 1, R.y, R.y + R.h - 1};
      // The memory windows share a left column, and the extra rows go to them alone: the first
      // grows by hy1, the second moves down by hy1 and grows by hy2.
      dasm = {D.x, D.x + D.w + dx - 1, D.y, D.y + D.h - 1};
      mem1 = {M1.x, M1.x + M1.w + dx - 1, M1.y, M1.y + M1.h + hy1 - 1};
      mem2.x0 = M2.x, mem2.x1 = M2.x + M2.w + dx - 1, mem2.y0 = M2.y + hy1;
      mem2.y1 = mem2.y0 + M2.h + hy2 - 1;
    } else {
      // Whichever of the two is on the left takes the extra columns and hy1 rows; the right one
      // keeps its size and moves by dx.
      if (D.x < R.x) {
        reg = {R.x + dx, R.x + R.w + dx - 1, R.y, R.y + R.h - 1};
        dasm = {D.x, D.x + D.w + dx - 1, D.y, D.y + D.h + hy1 - 1};
      } else {
        // Row 0 equals D.y here, as a non-zero D.y took the first branch.
        dasm = {D.x + dx, D.x + D.w + dx - 1, 0, D.h - 1};
        reg = {R.x, R.x + R.w + dx - 1, R.y, R.y + R.h + hy1 - 1};
      }
      mem1 = {M1.x, M1.x + M1.w + dx - 1, M1.y + hy1, M1.y + hy1 + M1.h + hy2 - 1};
      // The window above this one did not grow, so it keeps its top and takes all dy rows, while
      // the first memory window moves down by hy1.
      mem2 = {M2.x + dx, M2.x + M2.w + dx - 1, M2.y, M2.y + M2.h + dy - 1};
    }

    const int base = DEBUGGER_WINDOWS_PER_CPU * n;
    // Only the first CPU's command window starts visible: the other four windows add TW_HIDDEN
    // themselves.
    const uint32_t common = TW_BORDER_TOP | TW_NO_WRAP | TW_NO_SCROLL | (base == 0 ? 0 : TW_HIDDEN);
    // Tests the real grid, not the enlarged one: in 80 columns a window ending at column 79 has no
    // room for a frame, one ending at 78 has.
    auto right_frame = [&](const Bounds& b) { return b.x1 + 1 < cols ? TW_BORDER_RIGHT : 0; };
    open_window(base + FOCUS_REGISTERS, reg, common | TW_HIDDEN | right_frame(reg), colours[dc::REGS]);
    open_window(base + FOCUS_DASM, dasm, common | TW_HIDDEN | TW_BORDER_RIGHT, colours[dc::DASM]);
    open_window(base + FOCUS_MEM1, mem1, common | TW_HIDDEN | right_frame(mem1), colours[dc::MEM1]);
    open_window(base + FOCUS_MEM2, mem2, common | TW_HIDDEN | right_frame(mem2), colours[dc::MEM2]);
    open_window(base + FOCUS_COMMANDS, line, common, colours[dc::CMDS]);
    win_print_title(base + FOCUS_COMMANDS, "Command (press F1 for help)");
  }
}

// Blocks until a key arrives, then closes the box and returns that key. The format takes
// printf-style arguments; the title is printed as it stands, percent signs included.
uint32_t debugger_message_box(uint8_t attribute, const char* title, const char* format, ...) {
  TextWindow t{};
  t.blank_char = ' ';
  t.priority = 0;  // in front of everything
  t.left = 4;
  t.top = 6;
  t.width = 60;
  t.height = 3;
  t.flags = TW_BORDER_LEFT | TW_BORDER_RIGHT | TW_BORDER_TOP | TW_BORDER_BOTTOM | TW_HIDDEN | TW_NO_WRAP |
            TW_NO_SCROLL | TW_SHADOW;
  t.text_attr = attribute;
  t.frame_attr = debugger_state.debugger_colours[dc::FRAME];
  t.title_attr = debugger_state.debugger_colours[dc::TITLE];
  t.under_char = ' ';
  t.under_attr = 7;
  win_open(DEBUGGER_MESSAGE_WINDOW, &t);
  win_print_title(DEBUGGER_MESSAGE_WINDOW, "%s", title);
  va_list args;
  va_start(args, format);
  win_print_args(DEBUGGER_MESSAGE_WINDOW, format, args);
  va_end(args);
  // Shown only now, with title and text already in place.
  win_reveal(DEBUGGER_MESSAGE_WINDOW);
  uint32_t key = debugger_wait_key();
  win_close(DEBUGGER_MESSAGE_WINDOW);
  return key;
}
