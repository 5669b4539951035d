/*
 * Decides before an instruction whether the machine runs on or stops, and handles the keys while
 * it is stopped. debugger_hook updates the flags in debugger_state and enters interactive_loop,
 * which redraws the windows and passes one key at a time to the focused one. The run controls end
 * that loop only by setting flags: debugger_step sets leave_loop and keeps stopped,
 * debugger_go_now clears stopped. debugger_open must fill the CPU records before the first hook
 * call, and debugger_shut clears them again.
 */
#include "src/ui/debugger.h"

#include <climits>
#include <cstdarg>
#include <cstring>

#include "src/cpu/cpuintrf.h"
#include "src/drawing/accessors.h"
#include "src/input/inputcodes.h"
#include "src/input/inputports.h"
#include "src/machine/cpu_table.h"
#include "src/machine/machine.h"
#include "src/machine/run_options.h"
#include "src/machine/standin.h"
#include "src/osd.h"
#include "src/ui/ui.h"

DebuggerState debugger_state;

void debugger_state_reset() { debugger_state = DebuggerState{}; }

namespace {

DebuggerState& d = debugger_state;

namespace dc = debugger_colour;

// The scheduler's reload: the hook call after it polls the break key.
constexpr int32_t BREAK_KEY_POLL_AT = 32766;

int command_window(int cpu) { return DEBUGGER_WINDOWS_PER_CPU * cpu; }

// Needs a chosen CPU: debugger_cpu is -1 while the debugger is closed and until the first hook
// call sets it.
DebuggerCpuState& working_cpu() { return d.cpus[d.debugger_cpu]; }

// Open's first step, and shut's last.
void clear_records_and_globals() {
  // Zero does not mean "none" for breakpoints and watchpoints, so debugger_open has to set those
  // fields afterwards. The colours are not touched.
  std::memset(d.cpus, 0, sizeof d.cpus);
  d.debugger_cpu = -1;
  d.debugger_cpu_count = 0;
  d.debugger_cpu_type = 0;
  d.fast_mode = d.leave_loop = d.animate_mode = d.refresh = d.recenter = d.stopped = 0;
  d.squeeze = d.show_opcodes = d.dasm_case = d.relative_jumps = 0;
  d.hit_message = nullptr;
}

// The breakpoint, watchpoint and trace tests, and the windows' contents, are
// not built yet. The tests answer "go on" without a call while nothing is set,
// which keeps the hook's common path short.
int exec_breakpoint_test(const DebuggerCpuState& c) {
  return c.temp_bp != DEBUGGER_NONE || c.bp_address != DEBUGGER_NONE ? standin_call("exec_breakpoint_test") : 0;
}
int data_watchpoint_test(const DebuggerCpuState& c) {
  return c.wp_address != DEBUGGER_NONE ? standin_call("data_watchpoint_test") : 0;
}
int register_watchpoint_test(const DebuggerCpuState& c) {
  return c.rp_register != -1 ? standin_call("register_watchpoint_test") : 0;
}

// The run keys, as the command table will bind them.
struct RunKey {
  uint32_t code;
  void (*handler)();
};
constexpr RunKey run_keys[] = {
    {IC_KEY_F1 + 11, debugger_go_now},  // F12
    {IC_KEY_ESC, debugger_go_now},
    {IC_KEY_F1 + 7, debugger_step},     // F8
};

// One key for the focused window. The command line's editor is not built
// yet: there only the run keys act, and an Enter on the empty line steps.
void focused_window_key(uint8_t focus) {
  switch (focus) {
    case FOCUS_REGISTERS: register_window_edit(); return;
    case FOCUS_DASM: dasm_window_keys(); return;
    case FOCUS_MEM1: memory_window_edit(0); return;
    case FOCUS_MEM2: memory_window_edit(1); return;
    default: break;
  }
  const uint32_t key = debugger_wait_key();
  // Only an empty line makes Enter a step; with text in the line, Enter goes to the dispatcher
  // like other keys.
  if (key == IC_KEY_ENTER && working_cpu().command_line[0] == '\0') {
    debugger_step();
    return;
  }
  debugger_key_dispatch(key);
}

// Every window of the working CPU shown and painted whole, then their contents.
void refresh_windows() {
  const int base = command_window(d.debugger_cpu);
  DebuggerCpuState& c = working_cpu();
  for (int w = 1; w < DEBUGGER_WINDOWS_PER_CPU; ++w) win_reveal(base + w);
  win_reveal(base);
  register_window_draw();
  memory_window_refresh(0, c.focus != FOCUS_MEM1);
  memory_window_refresh(1, c.focus != FOCUS_MEM2);
  c.dasm_pc = slice_cpu_pc();
  // The list stays put while the program counter is inside it: with top 0x100 and end 0x120, 0x11E
  // keeps the list and 0x120 moves it. In a fresh record both limits are 0, an empty range, so the
  // first list starts at the program counter.
  if (c.dasm_pc < c.dasm_top || c.dasm_pc >= c.dasm_end)
    c.dasm_top = c.dasm_pc;
  c.dasm_end = dasm_window_draw(c.dasm_top);
  // This test needs the end address the first draw has just returned. Once the cursor has moved,
  // the list is drawn a second time.
  if (c.dasm_cursor < c.dasm_top || c.dasm_cursor >= c.dasm_end || d.recenter) {
    c.dasm_cursor = c.dasm_pc;
    c.dasm_end = dasm_window_draw(c.dasm_top);
    d.recenter = 0;
  }
  d.refresh = 0;
}

void interactive_loop() {
  DebuggerCpuState& c = working_cpu();
  while (d.stopped && !d.leave_loop) {
    if (d.animate_mode) {
      // While animating, the loop makes one turn per instruction and waits for no key.
      d.leave_loop = 1;
      // With an interval of 3, two instructions pass without a redraw and the third redraws and
      // reloads the count. With INT_MAX the count runs out because a presented frame clears it, so
      // no frame is presented from here.
      if (--d.animate_countdown > 0) {
        d.refresh = 0;
      } else {
        if (d.animate_interval != INT_MAX && ui_run_hooks.present_frame)
          ui_run_hooks.present_frame();
        d.animate_countdown = d.animate_interval;
        // Ending the animation also takes back leave_loop, so this same turn goes on to redraw and
        // wait for a key.
        if (d.break_request) {
          d.animate_mode = 0;
          d.leave_loop = 0;
          osd_show_debugger(1);
        }
      }
    }
    if (d.refresh)
      refresh_windows();
    if (!d.animate_mode)
      focused_window_key(c.focus);
  }
}

// The caret cell's pixels inverted through the debugger's pens: pen 0 and 15
// change places, and so do i and 15 - i.
void invert_caret_cell() {
  Bitmap* bitmap = Machine->debug_bitmap;
  const uint32_t* pens = Machine->debug_pen_table;
  if (!bitmap || !pens)
    return;
  const int32_t saved_depth = Machine->colour_depth;
  // The accessors are chosen anew for the debugger bitmap's depth, and again below once the
  // machine's own depth and orientation are back; otherwise later drawing would go on with the
  // ones picked here.
  Machine->colour_depth = bitmap->depth;
  ui_orientation_begin();
  select_pixel_accessors();
  const int x0 = d.caret_col * DEBUG_FONT_WIDTH, y0 = d.caret_row * DEBUG_FONT_HEIGHT;
  for (int y = y0; y < y0 + DEBUG_FONT_HEIGHT && y < bitmap->height; ++y)
    for (int x = x0; x < x0 + DEBUG_FONT_WIDTH && x < bitmap->width; ++x) {
      uint32_t pen = pen_get(bitmap, x, y);
      // The exchange is its own inverse while the 16 pens differ: 3 becomes 12, and 12 becomes 3.
      // A second call thus restores the cell, and caret_phase tells which of the two states is
      // showing. Pixels in other colours stay as they are.
      if (pen == pens[0]) {
        pen = pens[15];
      } else {
        for (int i = 1; i < 16; ++i)
          if (pens[i] == pen) {
            pen = pens[15 - i];
            break;
          }
      }
      pen_put(bitmap, x, y, pen);
    }
  Machine->colour_depth = saved_depth;
  ui_orientation_end();
  select_pixel_accessors();
  d.caret_phase ^= 1;
}

// Both key tests rely on the numeric order of the input codes, so reordering those codes changes
// which keys repeat, act once or are ignored.
bool key_wanted_repeating(uint32_t code) { return code <= IC_KEY_PAD_0 + 9 || (code >= IC_KEY_MINUS && code <= IC_KEY_PAD_PLUS); }
// F5 and the tilde key are the machine's (the break key), never the debugger's.
bool key_wanted_once(uint32_t code) { return code >= IC_KEY_F1 && code <= IC_KEY_ESC && code != IC_KEY_F1 + 4; }

}  // namespace

void command_line_prompt() { standin_call("command_line_prompt"); }

// The command table's key bindings are not built yet: the run keys act from
// every window, the other keys are left alone.
void debugger_key_dispatch(uint32_t key) {
  for (const RunKey& k : run_keys)
    if (k.code == key) {
      k.handler();
      return;
    }
  standin_call("debugger_key_dispatch");
}

void command_line_reset() {
  // Before a CPU is chosen, window 0 is used and no record is touched.
  const int w = command_window(d.debugger_cpu < 0 ? 0 : d.debugger_cpu);
  if (d.debugger_cpu >= 0)
    working_cpu().command_line[0] = '\0';
  win_recolor_text(w, d.debugger_colours[dc::CMDS]);
  win_place_cursor(w, 0, 0);
  // The caret's screen cell is read after the cursor has gone home, because invert_caret_cell
  // works from these two values.
  d.caret_col = static_cast<int32_t>(win_cursor_screen_col(w));
  d.caret_row = static_cast<int32_t>(win_cursor_screen_row(w));
  win_fill_to_line_end(w, ' ');
}

void debugger_open() {
  clear_records_and_globals();
  osd_show_debugger(1);
  d.debugger_cpu_count = cpu_count();
  // Puts the second memory window at a page in the middle of the address bits: 16 bits give 1 <<
  // 8, or 0x100. The value comes from the current CPU and serves all records.
  const uint32_t second_page = 1u << (slice_cpu_addr_bits() / 2);
  for (int i = 0; i < d.debugger_cpu_count && i < DEBUGGER_CPUS; ++i) {
    DebuggerCpuState& c = d.cpus[i];
    c.focus = FOCUS_COMMANDS;
    c.bp_address = DEBUGGER_NONE;
    c.bp_passes_left = c.bp_pass_count = 0;
    c.wp_address = DEBUGGER_NONE;
    c.wp_last_byte = c.wp_value = c.rp_register = -1;
    c.rp_last_value = DEBUGGER_NONE;
    c.rp_value = -1;
    c.rp_mask = c.temp_bp = DEBUGGER_NONE;
    c.mem[0].base = 0;
    c.mem[1].base = second_page;
    const int alignment = indexed_cpu_alignment(i);
    const uint8_t mode = alignment == 4 ? 2 : alignment == 2 ? 1 : 0;
    c.mem[0].mode = c.mem[1].mode = mode;
  }
  // Converts the frame rate to a repeat count, cut to a whole number: 60 frames per second give 4.
  d.key_repeat = static_cast<int32_t>(Machine->config->frame_rate / 15);
  debugger_layout_windows();
  d.break_request = 1;
  // Besides forcing the first stop, this keeps that stop from closing the sound gate.
  d.first_entry = 1;
}

void debugger_shut() {
  for (int n = 0; n < d.debugger_cpu_count && n < DEBUGGER_CPUS; ++n) {
    for (int w = 1; w < DEBUGGER_WINDOWS_PER_CPU; ++w) win_close(command_window(n) + w);
    // The command window closes after the CPU's other four. The records are cleared last, since
    // the loop needs debugger_cpu_count.
    win_close(command_window(n));
  }
  win_exit_engine();
  clear_records_and_globals();
}

void debugger_hook() {
  if (run_state.debugger_poll_countdown++ == BREAK_KEY_POLL_AT) {
    run_state.debugger_poll_countdown = 0;
    // The poll overwrites the request, so it can also clear the one set at open; first_entry
    // brings about the first stop without it.
    d.break_request = combo_held(type_default_combo(IPT_UI_ON_SCREEN_DISPLAY));
  }
  // A fast run returns before the trace, step-over and breakpoint work. A break request ends it
  // and leads to a stop further down.
  if (d.fast_mode) {
    if (!d.break_request)
      return;
    d.fast_mode = 0;
  }
  const int cpu = slice_cpu_index();
  // CPUs beyond the eight records run without the debugger.
  if (cpu < 0 || cpu >= DEBUGGER_CPUS)
    return;
  d.debugger_cpu = cpu;
  DebuggerCpuState& c = d.cpus[cpu];
  if (c.ignored)
    return;
  d.debugger_cpu_type = Machine->config->cpus[cpu].type_word & ~0xff00u;
  if (d.trace_on) {
    standin_call("trace_cpu_switch");
    standin_call("trace_line");
  }

  if (c.step_over_sp != 0) {
    d.stopped = 1;
    // a call was entered: run until it returns
    if (slice_cpu_pc() != c.step_over_pc && slice_cpu_sp() < c.step_over_sp) {
      c.temp_bp = c.step_over_pc;
      d.refresh = 0;
      d.stopped = 0;
      osd_sound_gate(1);
      osd_show_debugger(0);
    }
    c.step_over_sp = 0;
  }

  if (d.first_entry || exec_breakpoint_test(c) || data_watchpoint_test(c) || register_watchpoint_test(c) ||
      d.break_request) {
    // Only the change from running to stopped needs this; during single steps stopped is still
    // set, so the screen and command line are not set up again.
    if (!d.stopped) {
      d.break_request = 0;
      if (!d.first_entry)
        osd_sound_gate(0);
      d.first_entry = 0;
      osd_show_debugger(1);
      debugger_screen_invalidate();
      command_line_reset();
      // Any new stop drops the temporary breakpoint, even when something else caused it.
      c.temp_bp = DEBUGGER_NONE;
      d.stopped = 1;
      d.recenter = 1;
      d.animate_mode = 0;
    }
  }

  // The flag is still set from the last step. Clearing it lets the loop hold again, with the
  // disassembly cursor moved along to the new instruction.
  if (d.leave_loop) {
    c.dasm_cursor = slice_cpu_pc();
    d.leave_loop = 0;
  }
  d.refresh = 1;
  interactive_loop();

  // what changed while the machine ran shows at the next stop
  for (MemoryWindowState& m : c.mem)
    if (m.changed) {
      m.changed = 0;
      std::memcpy(m.previous, m.current, m.page_bytes < sizeof m.current ? m.page_bytes : sizeof m.current);
    }
  if (c.registers_changed) {
    c.registers_changed = 0;
    // The count is 0 until the register window is first drawn; nothing is copied then.
    const int n = c.register_count < DEBUGGER_REGISTERS ? c.register_count : DEBUGGER_REGISTERS;
    std::memcpy(c.regs_previous, c.regs_current, sizeof(uint32_t) * (n > 0 ? n : 0));
  }
}

uint32_t debugger_wait_key() {
  for (int poll = 0;; ++poll) {
    // Poll 0 inverts the cell at once, so the caret shows immediately and then changes every 16
    // polls.
    if (poll % 16 == 0)
      invert_caret_cell();
    if (ui_run_hooks.render_screen)
      ui_run_hooks.render_screen();
    if (ui_run_hooks.present_frame)
      ui_run_hooks.present_frame();
    uint32_t key = IC_NONE;
    // The scan does not stop at the first hit, so of several keys at once the highest code wins.
    for (uint32_t code = 0; code <= IC_KEY_PAD_PLUS; ++code) {
      if (key_wanted_repeating(code) ? input_code_down_repeat(code, d.key_repeat)
                                     : key_wanted_once(code) && input_code_down_once(code))
        key = code;
    }
    if (key == IC_NONE)
      continue;
    // Restores the cell before returning, so no inverted caret is left behind and the next wait
    // starts from phase 0.
    if (d.caret_phase == 1)
      invert_caret_cell();
    return key;
  }
}

void debugger_fast() {
  // debugger_go_now leaves fast_mode alone but clears break_request, which would otherwise end the
  // fast run at the next hook.
  d.fast_mode = 1;
  debugger_go_now();  // the G command's handler with nothing after it
}

void debugger_step() {
  // Since stopped stays set, the next hook call enters the loop again; the sound gate and the
  // debugger display are not touched.
  d.leave_loop = 1;
  command_line_reset();
}

void debugger_go_now() {
  // Clearing stopped ends the loop and makes the next stop count as a new one, which shows the
  // debugger again and closes the sound gate.
  d.break_request = d.refresh = d.stopped = 0;
  command_line_reset();
  osd_sound_gate(1);
  osd_show_debugger(0);
}
