// The disassembly window: instructions from its top line down, each with its
// address, optionally its bytes, and the core's listing text; the program
// counter's line, the cursor line and a breakpoint's line in colours of
// their own, and the cursor line's name and operands in the title.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "src/cpu/cpuintrf.h"
#include "src/cpu/ea_info.h"
#include "src/input/inputcodes.h"
#include "src/machine/standin.h"
#include "src/ui/debugger.h"

namespace {

DebuggerState& d = debugger_state;
namespace dc = debugger_colour;

int dasm_window(int cpu) { return DEBUGGER_WINDOWS_PER_CPU * cpu + FOCUS_DASM; }

// Turns a core address into a byte address. With shift -1 an address counts two-byte units, so
// 0x100 becomes byte 0x200; with shift 3 it counts bits, so 0x100 becomes byte 0x20.
uint32_t to_bytes(uint32_t units) {
  switch (slice_cpu_addr_shift()) {
    case -1: return units << 1;
    case 3: return units >> 3;
    default: return units;
  }
}
uint32_t to_units(uint32_t bytes) {
  switch (slice_cpu_addr_shift()) {
    case -1: return bytes >> 1;
    case 3: return bytes << 3;
    default: return bytes;
  }
}

// An operand the core did not report gets value -1 with kind and size 0, the same -1 the draw loop
// stores before each disassembly.
EffectiveAddress recorded(const EaOperand& o) {
  if (!o.reported)
    return {-1, 0, 0};
  return {static_cast<int32_t>(o.value), o.kind, o.size};
}

// The instruction's bytes, unit by unit, most significant byte first; blank
// fields up to the longest instruction. -> characters printed.
int print_opcodes(int w, uint32_t first, uint32_t next) {
  const CpuIntfEntry* row = &cpu_slot_row(d.debugger_cpu < 0 ? 0 : d.debugger_cpu);
  if (!row || !row->read_byte)
    return 0;
  // The end comes in before the address mask is applied, so the length stays right for an
  // instruction that ends at the top of the address space. With shift -1, units 0x100 to 0x102
  // give 4 bytes.
  const uint32_t from = to_bytes(first), to = to_bytes(next);
  const uint32_t length = to - from;  // bytes of the instruction, wrapping like the addresses
  const int alignment = slice_cpu_alignment();
  const int room = slice_cpu_max_inst_len();
  const bool little_endian = slice_cpu_byte_order() == 0;
  auto byte_at = [&](uint32_t i) { return row->read_byte(from + i) & 0xFF; };
  int printed = 0;
  // With any other alignment no bytes are printed and 0 goes back, which leaves the whole rest of
  // the line to the listing text.
  if (alignment != 1 && alignment != 2 && alignment != 4)
    return 0;
  // The number of fields depends on the longest instruction, not on this one, so the listing text
  // starts in the same column on every line: 10 bytes at alignment 2 make five fields of 5
  // characters, 25 in all.
  for (int unit = 0; unit < room / alignment; ++unit) {
    const uint32_t at = static_cast<uint32_t>(unit * alignment);
    if (at >= length) {
      printed += win_print(w, "%*s", 2 * alignment + 1, "");
      continue;
    }
    for (int b = 0; b < alignment; ++b) {
      // Little-endian units are read from their last byte down: bytes 34 12 at alignment 2 print
      // as 1234.
      const uint32_t i = at + static_cast<uint32_t>(little_endian ? alignment - 1 - b : b);
      printed += win_print(w, "%02X", byte_at(i));
    }
    printed += win_print(w, " ");
  }
  return printed;
}

}  // namespace

// Lists one instruction a row from top, starting over from a higher top while the program counter
// falls between two rows. The top finally used goes to dasm_top; the address after the last row is
// returned for the caller to keep.
uint32_t dasm_window_draw(uint32_t top) {
  const int cpu = d.debugger_cpu < 0 ? 0 : d.debugger_cpu;
  DebuggerCpuState& c = d.cpus[cpu];
  const int w = dasm_window(cpu);
  const int width = static_cast<int>(win_text_width(w));
  const uint32_t height = win_text_height(w);
  // Rounds up to whole hex digits: 16 bits take 4, 17 bits take 5.
  const int digits = (slice_cpu_addr_bits() + 3) / 4;
  const uint32_t mask = slice_cpu_addr_mask();
  // At least 1, because the retry below steps top by it and would otherwise repeat forever.
  const int alignment = slice_cpu_alignment() > 0 ? slice_cpu_alignment() : 1;
  const uint8_t* colours = d.debugger_colours.data();
  ea_info.ea_branches_relative = d.relative_jumps != 0;

  uint32_t end = top;
  int cursor_line = -1;
  for (;;) {
    bool pc_shown = false;
    cursor_line = -1;
    uint32_t a = top;
    for (uint32_t r = 0; r < height; ++r) {
      win_place_cursor(w, 0, r);
      // The breakpoint chooses the foreground; the program counter and then the cursor replace
      // only the background. On a line that is all three, the breakpoint's foreground stands on
      // the cursor's background.
      uint8_t attribute = a == c.bp_address ? colours[dc::BRK_EXEC] : colours[dc::DASM];
      if (a == c.dasm_pc) {
        pc_shown = true;
        attribute = static_cast<uint8_t>((attribute & 0x0F) | (colours[dc::PC] & 0xF0));
      }
      if (a == c.dasm_cursor) {
        cursor_line = static_cast<int>(r);
        attribute = static_cast<uint8_t>((attribute & 0x0F) | (colours[dc::CURSOR] & 0xF0));
      }
      win_recolor_text(w, attribute);
      int printed = win_print(w, "%0*X: ", digits, static_cast<unsigned>(a));

      char text[CPU_LISTING_SIZE] = {};
      // Cleared before each line, so that an instruction without operands does not inherit those
      // of the line above.
      c.ea_dst.value = c.ea_src.value = -1;
      ea_info_clear();
      unsigned length = slice_cpu_disassemble(text, a);
      if (length == 0)
        length = 1;  // no core listed it: the next line still moves on
      const EaRecord& operands = ea_info.ea_records[slice_cpu_index()];
      c.ea_dst = recorded(operands.operand[0]);
      c.ea_src = recorded(operands.operand[1]);
      const uint32_t next = a + length;
      // The title has to be made inside the loop: the next row overwrites ea_dst and ea_src.
      if (static_cast<int>(r) == cursor_line)
        win_print_title(w, "%s", dasm_ea_text(a));
      if (d.show_opcodes)
        printed += print_opcodes(w, a, next);
      // The mask applies to byte addresses, hence the round trip. With shift -1 and mask 0xFFFF,
      // unit 0x8000 is byte 0x10000, which wraps to 0.
      a = to_units(to_bytes(next) & mask);

      if (d.dasm_case == 1 || d.dasm_case == 2)
        for (char* t = text; *t; ++t)
          *t = static_cast<char>(d.dasm_case == 1 ? std::tolower(static_cast<unsigned char>(*t))
                                                  : std::toupper(static_cast<unsigned char>(*t)));
      const int room = width > printed ? width - printed : 0;
      // Pads with blanks and cuts at the window's edge, so a shorter text also wipes what an
      // earlier draw left on the row.
      win_print(w, "%-*.*s", room, room, text);
    }
    end = a;
    // a top inside an instruction hides the program counter's line: step down
    if (!pc_shown && c.dasm_pc > top && c.dasm_pc < end) {
      // Top 0x100 with two-byte instructions skips a program counter at 0x103; stepping by the
      // alignment ends at the latest when top reaches it.
      top += static_cast<uint32_t>(alignment);
      continue;
    }
    break;
  }
  c.dasm_top = top;
  if (cursor_line >= 0)
    win_place_cursor(w, 0, static_cast<uint32_t>(cursor_line));
  win_recolor_text(w, colours[dc::DASM]);
  return end;
}

// Handles one key. Only the keys that break out of the switch reach the redraw at the end; the
// others return first.
void dasm_window_keys() {
  const int cpu = d.debugger_cpu < 0 ? 0 : d.debugger_cpu;
  DebuggerCpuState& c = d.cpus[cpu];
  const int w = dasm_window(cpu);
  command_line_prompt();
  d.caret_col = static_cast<int32_t>(win_cursor_screen_col(w));
  d.caret_row = static_cast<int32_t>(win_cursor_screen_row(w));
  const uint32_t key = debugger_wait_key();
  switch (key) {
    case IC_KEY_A + ('D' - 'A'): d.dasm_case = 0; break;
    case IC_KEY_A + ('L' - 'A'): d.dasm_case = 1; break;
    case IC_KEY_A + ('U' - 'A'): d.dasm_case = 2; break;
    case IC_KEY_A + ('R' - 'A'): d.relative_jumps = !d.relative_jumps; break;
    case IC_KEY_A + ('M' - 'A'):
      // the OPCODES command does the toggle and sizes the window for the bytes
      std::snprintf(c.command_line, sizeof c.command_line, "%d", d.show_opcodes ? 0 : 1);
      standin_call("OPCODES");
      return;
    case IC_KEY_ENTER:
      c.focus = FOCUS_COMMANDS;
      return;
    default:
      debugger_key_dispatch(key);
      return;
  }
  c.dasm_end = dasm_window_draw(c.dasm_top);
}
