// The register window: the CPU's name, flags and cycles in the title or in
// header lines, then its registers in the core's layout, the ones that
// changed since the last resume highlighted; with the focus, a cursor over
// the hex digits edits them.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "src/cpu/cpuintrf.h"
#include "src/cpu/mainloop.h"
#include "src/input/inputcodes.h"
#include "src/ui/debugger.h"

namespace {

// Shows one CPU's registers in a debugger window and lets hex digits be typed over them. Drawing
// walks the core's layout bytes, prints each register's text and fills the per-CPU tables of ids,
// values and positions; editing takes one key per call and finds its place through those tables,
// so it draws first when they are empty. A register_count of zero marks that first draw, the only
// one that records positions and names. Both sides use register_header_lines and register_top_line
// to turn a register line into a window row.
DebuggerState& d = debugger_state;
namespace dc = debugger_colour;

// The layout is a string of bytes ended by zero: this value starts a new line, other values are
// register ids for slice_cpu_info_text.
constexpr uint8_t LAYOUT_NEW_LINE = 0xFF;

int register_window(int cpu) { return DEBUGGER_WINDOWS_PER_CPU * cpu + FOCUS_REGISTERS; }

// The part of a register text after its name and separator: after the
// first colon, else after the first apostrophe (kept with the name), else
// the whole text.
const char* value_part(const char* text) {
  // A colon wins even when an apostrophe stands before it: "AF':12" gives "12", while "AF'12"
  // reaches the second test and gives the same.
  if (const char* colon = std::strchr(text, ':'))
    return colon + 1;
  if (const char* quote = std::strchr(text, '\''))
    return quote + 1;
  return text;
}

void copy_name(char (&name)[16], const char* text, const char* value) {
  // "A :12" has its value at offset 3; dropping the colon and then the blank leaves "A". A text
  // that is all value gives an empty name, and a long name is cut to 15 characters.
  size_t length = static_cast<size_t>(value - text);
  if (length > 0 && text[length - 1] == ':')
    --length;
  while (length > 0 && text[length - 1] == ' ') --length;
  length = std::min<size_t>(length, sizeof name - 1);
  std::memcpy(name, text, length);
  name[length] = '\0';
}

// Title and header lines: the first form that fits the width.
void print_title_and_header(int w, int cpu, uint32_t width, uint32_t height, DebuggerCpuState& c) {
  const unsigned cycles = static_cast<unsigned>(cpu_cycles_to_vblank_irq());
  const char* flags = slice_cpu_flags_text();
  char head[64], cycles_text[32], cyc_text[32];
  std::snprintf(head, sizeof head, "CPU #%d %-8s", cpu, slice_cpu_name());
  std::snprintf(cycles_text, sizeof cycles_text, "Cycles:%6u", cycles);
  std::snprintf(cyc_text, sizeof cyc_text, "Cyc:%6u", cycles);
  const std::string flags_text = std::string("Flags:") + flags;

  // Longest first: a form fits with two columns to spare, and with four its
  // gap becomes a tab. What a form leaves out goes into header lines: the
  // second the cycles, the third the flags, none fitting both.
  struct Form {
    std::string left;
    const char* gap;
    std::string right;
  };
  const Form forms[] = {
      {std::string(head) + " " + flags_text, "  ", cycles_text},
      {head, " ", flags_text},
      {head, " ", cyc_text},
  };
  int chosen = 0;
  // For a plain text of 30 characters, 33 is the smallest width that takes it and 35 the smallest
  // that gets the tab.
  for (; chosen < 3; ++chosen) {
    const Form& f = forms[chosen];
    const std::string plain = f.left + f.gap + f.right;
    if (plain.size() + 2 < width) {
      win_print_title(w, "%s", plain.size() + 4 < width ? (f.left + "\t" + f.right).c_str() : plain.c_str());
      break;
    }
  }
  if (chosen == 3)
    win_print_title(w, "%s", head);
  // Must be set before register_window_draw works out how many register lines fit below the
  // header.
  c.register_header_lines = chosen == 0 ? 0 : chosen == 3 ? 2 : 1;

  if ((chosen == 2 || chosen == 3) && height > 0) {
    const size_t length = std::strlen(flags);
    // Eight flag characters need a width of 17 for the long label and 11 for the short one; below
    // that they stand bare.
    if (length + 8 < width)
      win_print(w, "Flags: %s\n", flags);
    else if (length + 2 < width)
      win_print(w, "F:%s\n", flags);
    else
      win_print(w, "%s\n", flags);
  }
  // When no form fits, the flags hold the first header line, so the cycles need a second row.
  if ((chosen == 1 && height > 0) || (chosen == 3 && height > 1))
    win_print(w, "%s\n", cycles_text);
}

}  // namespace

void register_window_draw() {
  const int cpu = d.debugger_cpu < 0 ? 0 : d.debugger_cpu;
  DebuggerCpuState& c = d.cpus[cpu];
  const int w = register_window(cpu);
  const uint32_t width = win_text_width(w), height = win_text_height(w);
  const auto* layout = reinterpret_cast<const uint8_t*>(slice_cpu_register_layout());
  const bool first_draw = c.register_count == 0;
  if (!layout)
    return;
  // Fields are as wide as the longest register text plus one blank, so that columns line up from
  // line to line.
  if (first_draw)
    for (const uint8_t* b = layout; *b; ++b)
      if (*b != LAYOUT_NEW_LINE)
        c.register_field_width =
            std::max(c.register_field_width, static_cast<int32_t>(std::strlen(slice_cpu_info_text(*b))) + 1);

  const uint8_t regs = d.debugger_colours[dc::REGS];
  win_recolor_text(w, regs);
  win_place_cursor(w, 0, 0);
  print_title_and_header(w, cpu, width, height, c);

  const int32_t shown_lines = static_cast<int32_t>(height) - c.register_header_lines;
  // Lines count from the first register line, not from the window's top.
  auto visible = [&](int32_t line) { return line >= c.register_top_line && line < c.register_top_line + shown_lines; };
  int32_t line = 0, k = 0, column = 0;
  for (const uint8_t* b = layout; *b && k < DEBUGGER_REGISTERS; ++b) {
    if (*b == LAYOUT_NEW_LINE) {
      if (visible(line)) {
        win_fill_to_line_end(w, ' ');
        win_emit(w, '\n');
      }
      column = 0;
      ++line;
      continue;
    }
    const char* text = slice_cpu_info_text(*b);
    // An id without text takes neither an entry nor a column, so entry k need not be the k-th
    // layout byte; register_ids keeps the link for editing.
    if (!text[0])
      continue;
    c.register_ids[k] = *b;
    const uint32_t value = slice_cpu_register(*b);
    // Values are stored and compared for lines scrolled out of view too, so registers_changed does
    // not depend on the scroll position.
    c.regs_current[k] = value;
    uint8_t attribute = static_cast<int32_t>(*b) == c.rp_register ? d.debugger_colours[dc::BRK_REGS] : regs;
    if (value != c.regs_previous[k]) {
      c.registers_changed = 1;
      // Keeps the upper four bits of the register's own colour: 0x4F with a change colour of 0x0E
      // becomes 0x4E.
      attribute = static_cast<uint8_t>((attribute & 0xF0) | d.debugger_colours[dc::CHANGES]);
    }
    const char* value_text = value_part(text);
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    const int32_t value_length = static_cast<int32_t>(std::strlen(value_text));
    if (first_draw) {
      // "PC:1234" has 4 value characters and a prefix of 3; the editor adds the prefix to the
      // column to reach the first digit.
      c.register_positions[k] = {static_cast<uint8_t>(column), static_cast<uint8_t>(line + c.register_top_line),
                                 static_cast<uint8_t>(value_length), static_cast<uint8_t>(length - value_length)};
      copy_name(c.register_names[k], text, value_text);
    }
    if (visible(line)) {
      win_recolor_text(w, attribute);
      win_print(w, "%s", text);
      win_recolor_text(w, regs);
      // The last field of a line needs no padding, as the new-line step fills the rest.
      if (b[1] != LAYOUT_NEW_LINE)
        win_print(w, "%*s", std::max(c.register_field_width - length, 0), "");
    }
    column += c.register_field_width;
    ++k;
  }
  // the rest of the last register line and the visible lines below it: a
  // scrolled view may have shown a longer line on these rows
  for (; line < c.register_top_line + shown_lines; ++line)
    if (visible(line)) {
      win_fill_to_line_end(w, ' ');
      win_emit(w, '\n');
    }
  c.register_count = k;
}

void register_window_edit() {
  const int cpu = d.debugger_cpu < 0 ? 0 : d.debugger_cpu;
  DebuggerCpuState& c = d.cpus[cpu];
  const int w = register_window(cpu);
  const int32_t height = static_cast<int32_t>(win_text_height(w));
  command_line_prompt();
  if (c.register_count == 0)
    register_window_draw();
  // Still nothing after a draw: the core gave no layout or no register texts, so the focus goes
  // back to the command line.
  if (c.register_count == 0) {
    c.focus = FOCUS_COMMANDS;
    return;
  }
  c.register_cursor = std::clamp(c.register_cursor, 0, c.register_count - 1);

  const RegisterPosition* p = &c.register_positions[c.register_cursor];
  const int32_t y = p->line;
  if (y < c.register_top_line) {
    c.register_top_line = y;
    register_window_draw();
  } else if (y >= c.register_top_line + height - c.register_header_lines) {
    c.register_top_line = y + c.register_header_lines - height + 1;
    register_window_draw();
  }
  win_place_cursor(w, static_cast<uint32_t>(p->column + p->prefix_chars + c.register_digit),
                   static_cast<uint32_t>(y + c.register_header_lines - c.register_top_line));
  // The caret is read back from the window cursor, which must therefore be placed first.
  d.caret_col = static_cast<int32_t>(win_cursor_screen_col(w));
  d.caret_row = static_cast<int32_t>(win_cursor_screen_row(w));

  uint32_t key = debugger_wait_key();
  const char* label = input_code_label(key);
  // Lower case is refused because the conversion below counts letters from 'A'.
  if (label[0] && !label[1] && std::isxdigit(static_cast<unsigned char>(label[0])) &&
      !std::islower(static_cast<unsigned char>(label[0]))) {
    const unsigned digit = static_cast<unsigned>(label[0] <= '9' ? label[0] - '0' : label[0] - 'A' + 10);
    // The leftmost digit is the highest: digit 0 of a four-digit value gives a shift of 12, so
    // typing A over 1234 makes A234. A position beyond the low 32 bits changes nothing.
    const int shift = (p->value_chars - c.register_digit - 1) * 4;
    if (shift >= 0 && shift < 32) {
      const int id = c.register_ids[c.register_cursor];
      const unsigned value = (slice_cpu_register(id) & ~(0xFu << shift)) | digit << shift;
      slice_cpu_register_set(id, value);
    }
    register_window_draw();
    // A typed digit goes on as a right-arrow key, so the switch below moves the cursor to the next
    // digit.
    key = IC_KEY_RIGHT;
  }

  const int32_t count = c.register_count;
  auto value_chars = [&](int32_t entry) { return static_cast<int32_t>(c.register_positions[entry].value_chars); };
  switch (key) {
    case IC_KEY_ENTER:
      c.focus = FOCUS_COMMANDS;
      break;
    case IC_KEY_LEFT:
      // Stepping off the first digit lands on the last digit of the entry before, the first entry
      // wrapping to the last.
      if (--c.register_digit < 0) {
        c.register_cursor = c.register_cursor > 0 ? c.register_cursor - 1 : count - 1;
        c.register_digit = std::max(value_chars(c.register_cursor) - 1, 0);
      }
      break;
    case IC_KEY_RIGHT:
      if (++c.register_digit >= value_chars(c.register_cursor)) {
        c.register_digit = 0;
        c.register_cursor = c.register_cursor + 1 < count ? c.register_cursor + 1 : 0;
      }
      break;
    case IC_KEY_UP:
    case IC_KEY_DOWN: {
      const int32_t step = key == IC_KEY_UP ? count - 1 : 1;  // one entry back or on, wrapping once
      const RegisterPosition& from = c.register_positions[c.register_cursor];
      // With 5 entries, Up from entry 1 has a step of 4: 5 % 5 is entry 0, then 9 % 5 is entry 4,
      // with no negative remainder.
      for (int32_t i = 1; i < count; ++i) {
        const int32_t entry = (c.register_cursor + step * i) % count;
        const RegisterPosition& to = c.register_positions[entry];
        // Takes the nearest entry in the same column on another line, passing over lines too short
        // to reach it; without one the cursor stays.
        if (to.column == from.column && to.line != from.line) {
          c.register_cursor = entry;
          // A shorter value pulls the cursor back to its last digit.
          c.register_digit = std::min(c.register_digit, std::max(value_chars(entry) - 1, 0));
          break;
        }
      }
      break;
    }
    default:
      debugger_key_dispatch(key);
      break;
  }
}
