// The built-in debugger, as the run sequence meets it. Not built yet: its font
// is a stand-in.
#pragma once

struct ElementSet;

// The debugger's only mutable state.
struct DebuggerState {
  int debugger_frame_polls = 0;  // frame poll counter; cleared by every presented frame
};
extern DebuggerState debugger_state;
void debugger_state_reset();  // as the program starts: no polls counted

ElementSet* debugger_font_create();  // the debugger font, or null
void debugger_screen_invalidate();   // every cell of its screen drawn again; nothing before it exists
// The CPU interface's debugger hooks (DebuggerHooks, src/cpu/cpuintrf.h),
// filled in by src/run/wiring.h.
void debugger_open();   // the start of the main loop, when the debugger is on
void debugger_shut();   // its end
// Before each instruction while run_state.debugger_active is set (the core
// has set the instruction's address; it reads PC again afterwards).
void debugger_hook();
