#include "src/ui/debugger.h"

#include <cstdlib>

#include "src/drawing/element.h"
#include "src/machine/standin.h"

DebuggerState debugger_state;

void debugger_state_reset() { debugger_state = DebuggerState{}; }

// A blank set; answer non-zero: null.
ElementSet* debugger_font_create() {
  if (standin_call("debugger_font_create") != 0)
    return nullptr;
  return static_cast<ElementSet*>(std::calloc(1, sizeof(ElementSet)));
}

void debugger_screen_invalidate() { standin_call("debugger_screen_invalidate"); }

void debugger_open() { standin_call("debugger_open"); }

void debugger_shut() { standin_call("debugger_shut"); }

// Stand-in: records the call (a test counts the instructions it precedes).
void debugger_hook() { standin_call("debugger_hook"); }
