// The built-in debugger: it stops the emulated machine before an instruction
// of any CPU and shows, in a window of its own, five text windows per CPU
// (registers, disassembly, two memory windows, the command line) on its
// 8-bit bitmap (Machine->debug_bitmap), through the text window manager.
// It exists while the option debug is on (run_state.debugger_active): the
// main loop opens and shuts it, and the CPU cores call debugger_hook before
// every instruction.
//
// Here: the per-CPU records and the globals, open and shut, the hook with
// its interactive loop, the key reader, the three ways of leaving the loop
// (fast run, step, go), the screen layout and the message box; the
// register, disassembly and memory windows (debugger_registers.cpp,
// debugger_dasm.cpp, debugger_memory.cpp) and the names of addresses
// (debugger_names.cpp). The command line, the command table and the
// breakpoint and trace tests are not built yet: their calls are stand-ins,
// and of the command bindings only the run keys work (F12 and Esc go, F8
// and an Enter on the command line step).
//
// The break key is the "On Screen Display" input (the tilde key by default),
// which the per-frame UI leaves alone while the debugger is on. It is polled
// every 32767 instructions and at the first one after each timer event: the
// count is run_state.debugger_poll_countdown, which the scheduler sets to
// 32766 after firing timers.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "src/ui/debugger_font.h"
#include "src/ui/textwin.h"

constexpr int DEBUGGER_CPUS = 8;
constexpr int DEBUGGER_REGISTERS = 128;
constexpr uint32_t DEBUGGER_NONE = 0xffffffffu;  // no breakpoint, watchpoint or address

// Colour elements, indexes of debugger_colours (in a namespace: PC and
// ERROR are names other headers use too).
namespace debugger_colour {
enum Element : int {
  TITLE, FRAME, REGS, DASM, MEM1, MEM2, CMDS, BRK_EXEC,
  BRK_DATA, BRK_REGS, ERROR, HELP, PROMPT, CHANGES, PC, CURSOR,
};
}  // namespace debugger_colour
constexpr int DEBUGGER_COLOUR_ELEMENTS = 16;
// The attributes at start; an unchanging copy for the COLOR command's defaults.
inline constexpr std::array<uint8_t, DEBUGGER_COLOUR_ELEMENTS> debugger_default_colours = {
    /* TITLE .. BRK_EXEC */ 14, 11, 15, 15, 15, 15, 15, 14,
    /* BRK_DATA .. CURSOR */ 30, 30, 78, 31, 3, 11, 31, 79,
};
static_assert(debugger_default_colours[debugger_colour::CURSOR] == 79);

// Window numbers: CPU n owns 5n + focus; three pop-ups stand above them.
constexpr int DEBUGGER_WINDOWS_PER_CPU = 5;
constexpr int DEBUGGER_SEARCH_WINDOW = 29;
constexpr int DEBUGGER_MESSAGE_WINDOW = 30;
constexpr int DEBUGGER_HELP_WINDOW = 31;

// Focus values: which window takes the keys.
constexpr uint8_t FOCUS_COMMANDS = 0, FOCUS_REGISTERS = 1, FOCUS_DASM = 2, FOCUS_MEM1 = 3, FOCUS_MEM2 = 4;

struct RegisterPosition {
  uint8_t column, line, value_chars, prefix_chars;
};

struct EffectiveAddress {
  int32_t value;  // -1: no operand
  int32_t kind;
  int32_t size;
};

struct MemoryCellPosition {
  uint8_t column, row, digits, byte_in_unit;
};

struct MemoryWindowState {
  uint8_t previous[512];  // values at the last resume
  uint8_t current[512];   // values read by the last draw
  MemoryCellPosition positions[512];
  uint32_t base;          // first address shown
  uint32_t cursor_address;
  uint32_t space_offset;
  int32_t cursor_offset;  // cursor byte inside the page
  int32_t nibble;         // 0 high, 1 low
  uint32_t line_bytes;
  uint32_t line_units;
  uint32_t page_bytes;    // 512 at most
  uint8_t mode;           // 0 bytes, 1 words, 2 double words
  uint8_t ascii_mode;     // 0 hex, 1 translated, 2 full
  uint8_t internal;
  uint8_t changed;
};

// One CPU slot's debugger record.
struct DebuggerCpuState {
  int32_t ignored;           // the hook returns at once for this CPU
  uint32_t step_over_pc;     // the instruction after the one stepped over
  uint32_t step_over_sp;     // stack pointer when the step-over began; 0 none
  uint32_t bp_address;       // execution breakpoint, DEBUGGER_NONE none
  int32_t bp_passes_left;
  int32_t bp_pass_count;
  uint32_t wp_address;       // data watchpoint, DEBUGGER_NONE none
  int32_t wp_last_byte;
  int32_t wp_value;          // -1: any change
  int32_t rp_register;       // register watchpoint's register, -1 none
  uint32_t rp_last_value;
  int32_t rp_value;          // -1: any change
  uint32_t rp_mask;
  uint32_t temp_bp;          // go to, run to cursor, step over; DEBUGGER_NONE none
  uint32_t regs_previous[DEBUGGER_REGISTERS];  // at the last resume
  uint32_t regs_current[DEBUGGER_REGISTERS];   // read by the last draw
  RegisterPosition register_positions[DEBUGGER_REGISTERS];
  char register_names[DEBUGGER_REGISTERS][16];
  uint8_t register_ids[DEBUGGER_REGISTERS];
  int32_t register_field_width;
  int32_t register_cursor;
  int32_t register_count;    // 0 until the register window is first drawn
  int32_t register_digit;
  int32_t registers_changed;
  int32_t register_header_lines;
  int32_t register_top_line;
  uint32_t dasm_pc;          // program counter at the last refresh
  uint32_t dasm_top;         // the disassembly's first line
  uint32_t dasm_cursor;
  uint32_t dasm_end;         // the address after its last line
  EffectiveAddress ea_dst;
  EffectiveAddress ea_src;
  MemoryWindowState mem[2];
  uint32_t trace_pc_ring[64];
  uint8_t trace_registers[DEBUGGER_REGISTERS];
  std::FILE* trace_file;
  int32_t trace_iteration;
  int32_t trace_loops;
  int32_t follow_depth;
  uint32_t follow_history[16][5];
  char command_line[81];
  uint8_t focus;             // FOCUS_*
};

// The debugger's only mutable state: the eight CPU records and its globals.
struct DebuggerState {
  DebuggerCpuState cpus[DEBUGGER_CPUS] = {};
  int32_t debugger_cpu = -1;        // the CPU worked on; -1 while closed
  int32_t debugger_cpu_count = 0;   // configured CPUs, taken at open
  uint32_t debugger_cpu_type = 0;   // CPU number of debugger_cpu
  int32_t break_request = 0;        // stop at the next instruction
  int32_t first_entry = 0;          // from open until the first stop
  int32_t fast_mode = 0;            // the hook only polls the break key
  int32_t leave_loop = 0;           // one instruction runs, then the hook stops again
  int32_t animate_mode = 0;
  int32_t refresh = 0;              // redraw the windows at the loop's next turn
  int32_t recenter = 0;             // disassembly cursor back on the program counter
  int32_t stopped = 0;              // the interactive loop runs
  int32_t animate_interval = 0;     // INT_MAX: once per frame
  int32_t animate_countdown = 0;    // cleared by every presented frame
  int32_t squeeze = 0, show_opcodes = 0, dasm_case = 0, relative_jumps = 0;
  const char* hit_message = nullptr;
  std::array<uint8_t, DEBUGGER_COLOUR_ELEMENTS> debugger_colours = debugger_default_colours;
  int32_t key_repeat = 4;
  int32_t trace_on = 0, trace_cpu = 0;
  int32_t caret_col = 0, caret_row = 0;  // the blinking cursor's cell
  int32_t caret_phase = 0;               // 1 while it is drawn inverted
  // Name texts, used in turn, so that a returned text lives until its ring
  // comes round: 16 read-map names, 16 write-map names, 8 combined names.
  char read_names[16][80] = {};
  char write_names[16][80] = {};
  char combined_names[8][80] = {};
  int32_t read_name_last = 0, write_name_last = 0, combined_name_last = 0;
  char ea_title[192] = {};  // the disassembly title's operand text
};
extern DebuggerState debugger_state;
void debugger_state_reset();  // as the program starts: closed, default colours

// The CPU interface's debugger hooks (DebuggerHooks, src/cpu/cpuintrf.h),
// filled in by src/run/wiring.h.
void debugger_open();   // the start of the main loop: windows laid out, the first instruction will stop
void debugger_shut();   // its end: windows closed, the engine ended
// Before each instruction while run_state.debugger_active is set (the core
// has set the instruction's address; it reads PC again afterwards).
void debugger_hook();

uint32_t debugger_wait_key();  // one key's input code; the frames go on meanwhile
void command_line_reset();     // the command line emptied, its cursor home

// The run controls.
void debugger_fast();     // run on without breakpoint tests until the break key
void debugger_step();     // one instruction
void debugger_go_now();   // run on

// Names of an address of the working CPU by the row of its memory maps that
// serves it: "RAM2+0010", "BANK3+0000", the ROM file and the offset in it.
const char* memory_read_name(uint32_t address);   // empty when no read row names it
const char* memory_write_name(uint32_t address);  // empty when no write row names it
const char* memory_name(uint32_t address);        // both, tab-separated when they differ; "N/A:%04X" for none
// The disassembly title for the line at address: its name, a tab, then the
// source and destination operands of the line just listed ("<6000").
const char* dasm_ea_text(uint32_t address);

// The windows of the working CPU. Each *_edit / *_keys handles one key
// while its window has the focus; keys it does not take go to the command
// bindings (debugger_key_dispatch).
void register_window_draw();   // registers read, the changed ones highlighted
void register_window_edit();
// Instructions from top down; -> the address after the last line drawn.
uint32_t dasm_window_draw(uint32_t top);
void dasm_window_keys();
// Memory window k (0 or 1) drawn again; set_title names its base address.
void memory_window_refresh(int k, bool set_title);
void memory_window_draw(int k, int address_digits, int unit_digits);
void memory_window_edit(int k);

void command_line_prompt();             // the command window's title refreshed
void debugger_key_dispatch(uint32_t key);  // the command bound to key for the focused window

// The screen: five windows per CPU, stretched from the CPU's 80 x 25 layout
// to the cell grid of the debugger bitmap.
void debugger_layout_windows();
// A box over the windows until a key is pressed: its input code.
uint32_t debugger_message_box(uint8_t attribute, const char* title, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
