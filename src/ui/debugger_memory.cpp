// The two memory windows of a CPU: a page from the window's base address as
// bytes, words or double words in hex, or as characters, the address at the
// start of every line; bytes that changed since the last resume and the
// data watchpoint's byte in colours of their own. With the focus a cursor
// edits the bytes digit by digit.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "src/cpu/cpuintrf.h"
#include "src/input/inputcodes.h"
#include "src/memory/memory.h"
#include "src/ui/debugger.h"

namespace {

DebuggerState& d = debugger_state;
namespace dc = debugger_colour;

// Bounds every page, because the draw stores each byte in current at its offset in the page.
constexpr uint32_t PAGE_LIMIT = sizeof(MemoryWindowState::current);

int memory_window(int cpu, int k) { return DEBUGGER_WINDOWS_PER_CPU * cpu + FOCUS_MEM1 + k; }
int working_cpu_index() { return d.debugger_cpu < 0 ? 0 : d.debugger_cpu; }
// The row of the CPU's slot: the row of its type, or a test's own core.
const CpuIntfEntry* working_row() { return &cpu_slot_row(working_cpu_index()); }
uint8_t window_attribute(int k) { return d.debugger_colours[k == 0 ? dc::MEM1 : dc::MEM2]; }

// Codes 32-126 show themselves, every other code a dot.
constexpr std::array<char, 256> make_translation() {
  std::array<char, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = i >= 32 && i <= 126 ? static_cast<char>(i) : '.';
  return t;
}
constexpr std::array<char, 256> translation = make_translation();
static_assert(translation['A'] == 'A' && translation[0x0A] == '.' && translation[0x7F] == '.');

// Reads one byte from the source the window shows: on-chip memory first, then the opcode memory
// when space_offset is set, else the CPU's normal read. A source that is not there reads as 0.
uint8_t read_value(const MemoryWindowState& m, uint32_t address) {
  const CpuIntfEntry* row = working_row();
  if (m.internal)
    return row && row->onchip_read ? static_cast<uint8_t>(row->onchip_read(address)) : 0;
  if (m.space_offset != 0)
    return active_mem.opcode_base ? active_mem.opcode_base[(address + m.space_offset) & active_mem.mem_addr_mask] : 0;
  return row && row->read_byte ? static_cast<uint8_t>(row->read_byte(address)) : 0;
}

// The XOR that shows a unit's most significant byte first.
uint32_t unit_flip(uint8_t mode) {
  if (slice_cpu_byte_order() != 0)
    return 0;
  // Used as an XOR on the byte offset: in words 0 1 2 3 become 1 0 3 2, in double words 3 2 1 0.
  return mode == 1 ? 1 : mode == 2 ? 3 : 0;
}

// The window's rows from the first one a page does not reach: a page of
// fewer lines (another mode, the 512-byte limit) must not leave old ones.
void blank_rows(int w, int from, int height) {
  for (int r = from; r < height; ++r) {
    win_place_cursor(w, 0, static_cast<uint32_t>(r));
    win_fill_to_line_end(w, ' ');
  }
}

// A redraw after the user's own move or edit highlights nothing new.
void redraw(int k) {
  MemoryWindowState& m = d.cpus[working_cpu_index()].mem[k];
  std::memcpy(m.previous, m.current, std::min(m.page_bytes, PAGE_LIMIT));
  memory_window_refresh(k, false);
}

}  // namespace

// Turns the mode into digits a unit: 2, 4 or 8. Another mode draws nothing.
void memory_window_refresh(int k, bool set_title) {
  if (k != 0 && k != 1)
    return;
  const int cpu = working_cpu_index();
  MemoryWindowState& m = d.cpus[cpu].mem[k];
  // The digits are for the address as printed, in the core's own units: 16 byte-address bits with
  // shift 3 need 19 bits and so 5 digits.
  const int digits = (slice_cpu_addr_bits() + slice_cpu_addr_shift() + 3) / 4;
  if (set_title) {
    if (m.internal)
      win_print_title(memory_window(cpu, k), "CPU internal");
    else
      win_print_title(memory_window(cpu, k), "%s", memory_name(m.base + m.space_offset));
  }
  switch (m.mode) {
    case 0: memory_window_draw(k, digits, 2); break;
    case 1: memory_window_draw(k, digits, 4); break;
    case 2: memory_window_draw(k, digits, 8); break;
    default: break;
  }
}

// Works out how many units fit a line, then prints the page and records each byte's value and
// cell. memory_window_edit relies on the line_bytes, page_bytes and positions left here, so a
// change of mode or width needs a draw before the next edit.
void memory_window_draw(int k, int digits, int unit_digits) {
  if ((k != 0 && k != 1) || unit_digits <= 0)
    return;
  const int cpu = working_cpu_index();
  DebuggerCpuState& c = d.cpus[cpu];
  MemoryWindowState& m = c.mem[k];
  const int w = memory_window(cpu, k);
  const int width = static_cast<int>(win_text_width(w));
  const int height = static_cast<int>(win_text_height(w));
  const uint32_t mask = slice_cpu_addr_mask();
  const int u = unit_digits;

  // Layout: whole 8-byte groups once a line holds more than one.
  const int avail = width - digits - 1;
  // Units in 8 bytes: 8 bytes, 4 words or 2 double words. Units of more than 16 digits give 0,
  // which the rounding below has to skip to avoid dividing by it.
  const int group = 16 / u;
  auto round_units = [&](int units) { return units > group - 1 && group > 0 ? units - units % group : units; };
  int units = round_units(std::max(avail, 0) / (u + 1));
  int gap = 1;
  // Squeezing drops the gaps between units when the line is not a multiple of 8 units. In word
  // mode, 40 columns with 4 address digits leave 35: 7 units round to 4, but without gaps 8 fit.
  const bool squeezed = d.squeeze && units % 8 != 0;
  if (squeezed) {
    units = round_units(std::max(avail, 0) / u);
    gap = 0;
  }
  m.line_units = static_cast<uint32_t>(units);
  m.line_bytes = static_cast<uint32_t>(units * u / 2);
  // Not even one unit fits. The empty page tells memory_window_edit that there is nothing to edit.
  if (m.line_bytes == 0) {
    m.page_bytes = 0;
    win_recolor_text(w, window_attribute(k));
    blank_rows(w, 0, height);
    return;
  }
  // Whole lines only: at 24 bytes a line the 512-byte limit allows 21 rows, a page of 504 bytes.
  const int rows = std::min<int>(height, static_cast<int>(PAGE_LIMIT / m.line_bytes));
  m.page_bytes = m.line_bytes * static_cast<uint32_t>(rows);

  // Centring.
  const int chars = (u + gap) * units;
  // s1 is a blank after the colon, s2 one on each side of the dash in mid-line, both given only if
  // there is room; the rest is split into the indent. At 80 columns, 4 address digits and 24
  // bytes, chars is 72, both are 1 and so is the indent.
  const int s1 = chars + 1 + digits < width ? 1 : 0;
  const int s2 = chars + 2 + digits + s1 < width ? 1 : 0;
  int indent = 0;
  while (width > digits + 2 * indent + s1 + chars + s2 + 1) ++indent;

  const uint8_t own = window_attribute(k);
  const uint32_t flip = unit_flip(m.mode);
  const int per_unit = u / 2;
  const int addr_shift = slice_cpu_addr_shift();
  win_place_cursor(w, 0, 0);
  uint32_t j = 0;
  for (uint32_t i = 0; i < m.page_bytes; ++i) {
    const uint32_t address = (m.base + (i ^ flip)) & mask;
    if (j == 0) {
      // Taken without the flip, so that the line shows its lowest address and not that of the byte
      // printed first.
      uint32_t line_address = (m.base + i) & mask;
      line_address = addr_shift == -1 ? line_address >> 1 : addr_shift == 3 ? line_address << 3 : line_address;
      win_recolor_text(w, own);
      win_print(w, "%*s%0*X:%*s", indent, "", digits, static_cast<unsigned>(line_address), s1, "");
    }
    uint8_t attribute = address == c.wp_address ? d.debugger_colours[dc::BRK_DATA] : own;
    const uint8_t value = read_value(m, address);
    m.current[i] = value;
    if (value != m.previous[i]) {
      m.changed = 1;
      // Only the foreground changes, so a changed byte under the watchpoint keeps the watchpoint's
      // background.
      attribute = static_cast<uint8_t>((attribute & 0xF0) | (d.debugger_colours[dc::CHANGES] & 0x0F));
    }
    // With no gaps, every other unit has the intensity bit of its foreground flipped to set it
    // apart. In words, bytes 0 and 1 are unit 0, and bytes 2 and 3 are unit 1, which is flipped.
    if (squeezed && ((j * 2 / static_cast<uint32_t>(u)) & 1))
      attribute ^= 8;
    // Must come before the print, which moves the window's cursor on. The last value is the byte's
    // place in its unit in memory: 3 for the leftmost byte of a little-endian double word.
    m.positions[i] = {static_cast<uint8_t>(win_cursor_col(w)), static_cast<uint8_t>(win_cursor_row(w)), 2,
                      static_cast<uint8_t>((j % static_cast<uint32_t>(per_unit)) ^ flip)};
    win_recolor_text(w, attribute);
    // Every form prints two columns a byte, so the layout and the recorded positions hold for all
    // three.
    switch (m.ascii_mode) {
      case 1: win_print(w, "%c ", translation[value]); break;
      case 2: {
        const bool control = value == 0 || value == 8 || value == 9 || value == 10 || value == 13;
        win_print(w, "%c ", control ? '.' : static_cast<char>(value));
        break;
      }
      default: win_print(w, "%02X", value); break;
    }
    ++j;
    // Back to the window's own colour, or the gap would carry the byte's.
    win_recolor_text(w, own);
    if (j < m.line_bytes) {
      if (j == m.line_bytes / 2)
        win_print(w, "%*s-%*s", s2, "", s2, "");
      else if (!squeezed && j % static_cast<uint32_t>(per_unit) == 0)
        win_print(w, " ");
    } else {
      win_print(w, "\n");
      j = 0;
    }
  }
  blank_rows(w, rows, height);
}

// Handles one key with the focus in the window: places the caret from the recorded positions,
// waits, then writes a digit, moves or changes the view, and redraws if the page changed.
void memory_window_edit(int k) {
  if (k != 0 && k != 1)
    return;
  const int cpu = working_cpu_index();
  DebuggerCpuState& c = d.cpus[cpu];
  MemoryWindowState& m = c.mem[k];
  const int w = memory_window(cpu, k);
  const uint32_t mask = slice_cpu_addr_mask();
  command_line_prompt();
  // A page not drawn yet is drawn once; if it is still empty, the focus goes back to the command
  // line.
  if (m.page_bytes == 0)
    memory_window_refresh(k, false);
  if (m.page_bytes == 0) {
    c.focus = FOCUS_COMMANDS;
    return;
  }
  // The page may have shrunk since the cursor was set, through another mode or a narrower window.
  m.cursor_offset = std::clamp<int32_t>(m.cursor_offset, 0, static_cast<int32_t>(m.page_bytes) - 1);
  m.nibble &= 1;

  const MemoryCellPosition& p = m.positions[m.cursor_offset];
  win_place_cursor(w, static_cast<uint32_t>(p.column + m.nibble), p.row);
  d.caret_col = static_cast<int32_t>(win_cursor_screen_col(w));
  d.caret_row = static_cast<int32_t>(win_cursor_screen_row(w));
  const uint32_t offset = static_cast<uint32_t>(m.cursor_offset);
  // Gives the same address the draw read for this cell. For a little-endian double word, offset 5
  // lies in the unit at 4 with byte 2, so base + 6, just as 5 ^ 3 is 6 in the draw.
  switch (m.mode) {
    case 1: m.cursor_address = ((offset & ~1u) + m.base + p.byte_in_unit) & mask; break;
    case 2: m.cursor_address = ((offset & ~3u) + m.base + p.byte_in_unit) & mask; break;
    default: m.cursor_address = (offset + m.base) & mask; break;
  }
  win_print_title(w, "%s", memory_name(m.cursor_address + m.space_offset));

  uint32_t key = debugger_wait_key();
  bool moved_page = false;
  const char* label = input_code_label(key);
  // A to F are taken as digits before the switch sees them, so the command letters below must lie
  // outside that range.
  if (label[0] && !label[1] && ((label[0] >= '0' && label[0] <= '9') || (label[0] >= 'A' && label[0] <= 'F'))) {
    const int digit = label[0] <= '9' ? label[0] - '0' : label[0] - 'A' + 10;
    const int shift = m.nibble == 0 ? 4 : 0;
    const CpuIntfEntry* row = working_row();
    // Opcode memory is not written: with space_offset set the digit is dropped, though the cursor
    // still moves on.
    if (m.space_offset == 0 && row) {
      const bool onchip = m.internal && row->onchip_write && row->onchip_read;
      int (*read)(uint32_t) = onchip ? row->onchip_read : row->read_byte;
      void (*write)(uint32_t, int) = onchip ? row->onchip_write : row->write_byte;
      // Replaces one nibble and keeps the other: digit A on the high nibble of 0x3C writes 0xAC.
      if (read && write)
        write(m.cursor_address, (read(m.cursor_address) & ~(0xF << shift)) | digit << shift);
    }
    // Carries on as the right arrow, so typing runs on to the next digit and scrolls at the page's
    // end.
    key = IC_KEY_RIGHT;
    moved_page = true;  // the written byte shows at once
  }

  const int32_t line = static_cast<int32_t>(m.line_bytes);
  const int32_t page = static_cast<int32_t>(m.page_bytes);
  auto move_base = [&](int32_t bytes) {
    // A negative step wraps through the unsigned sum and the mask: base 0 less 24 under 0xFFFF is
    // 0xFFE8.
    m.base = (m.base + static_cast<uint32_t>(bytes)) & mask;
    moved_page = true;
  };
  switch (key) {
    case IC_KEY_A + ('H' - 'A'):
      m.ascii_mode = static_cast<uint8_t>((m.ascii_mode + 1) % 3);
      moved_page = true;
      break;
    case IC_KEY_A + ('I' - 'A'):
      if (const CpuIntfEntry* row = working_row(); row && row->onchip_read) {
        m.internal ^= 1;
        std::memset(m.positions, 0, sizeof m.positions);
        moved_page = true;
      }
      break;
    case IC_KEY_A + ('M' - 'A'):
      m.mode = static_cast<uint8_t>((m.mode + 1) % 3);
      std::memset(m.positions, 0, sizeof m.positions);
      moved_page = true;
      break;
    // The XOR makes this a toggle: one press sets the core's program offset, the next clears it
    // again.
    case IC_KEY_A + ('P' - 'A'):
      if (const CpuIntfEntry* row = working_row())
        m.space_offset ^= static_cast<uint32_t>(row->program_offset);
      std::memset(m.positions, 0, sizeof m.positions);
      moved_page = true;
      break;
    case IC_KEY_ENTER:
      c.focus = FOCUS_COMMANDS;
      break;
    case IC_KEY_HOME:
      m.cursor_offset = 0;
      m.base = 0;
      moved_page = true;
      break;
    case IC_KEY_END:
      m.cursor_offset = page - 1;
      // Puts the last byte of the page on the highest address: for 504 bytes under mask 0xFFFF the
      // base is 0xFE08, and 0xFE08 + 503 is 0xFFFF.
      m.base = ~static_cast<uint32_t>(m.cursor_offset) & mask;
      moved_page = true;
      break;
    case IC_KEY_PGUP: move_base(-page); break;
    case IC_KEY_PGDN: move_base(page); break;
    case IC_KEY_LEFT:
      // Stepping back from the first byte moves the base up a line and the cursor to that line's
      // end: with 24 bytes a line, offset -1 becomes 23, the same address.
      if (--m.nibble < 0) {
        m.nibble = 1;
        if (--m.cursor_offset < 0) {
          move_base(-line);
          m.cursor_offset += line;
        }
      }
      break;
    case IC_KEY_RIGHT:
      // The mirror of the left step: past a page of 504 bytes, offset 504 becomes 480 as the base
      // advances by 24.
      if (++m.nibble > 1) {
        m.nibble = 0;
        if (++m.cursor_offset >= page) {
          move_base(line);
          m.cursor_offset -= line;
        }
      }
      break;
    case IC_KEY_UP:
      // In the top row the base moves and the offset stays, so the cursor keeps its place while
      // the page scrolls beneath it.
      if (m.cursor_offset - line < 0)
        move_base(-line);
      else
        m.cursor_offset -= line;
      break;
    case IC_KEY_DOWN:
      if (m.cursor_offset + line >= page)
        move_base(line);
      else
        m.cursor_offset += line;
      break;
    default:
      debugger_key_dispatch(key);
      moved_page = true;
      break;
  }
  // A move within the page needs no redraw, as the next call places the caret from the same
  // positions.
  if (moved_page)
    redraw(k);
}
