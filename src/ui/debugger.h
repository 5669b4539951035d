// The built-in debugger, as the run sequence meets it. Not built yet: its font
// is a stand-in.
#pragma once

struct ElementSet;

extern int debugger_frame_polls;     // frame poll counter; cleared by every presented frame
extern int debugger_poll_countdown;  // instructions to the next break-key poll; the scheduler reloads it

ElementSet* debugger_font_create();  // the debugger font, or null
void debugger_open();   // the start of the main loop, when the debugger is on
void debugger_shut();   // its end
// Called by a CPU core before each instruction while debugger_active is set
// (the core has set the instruction's address; it reads PC again afterwards).
void debugger_hook();
