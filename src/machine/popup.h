// The one-line pop-up text the core shows the user (a palette that overflows,
// a drawing mode that is not supported, a saved state that is refused). The
// UI shows it for two seconds: popup_text_hook is filled in from above
// (src/run/wiring.h). Without a UI the text is dropped.
#pragma once

extern void (*popup_text_hook)(const char* text);  // null: no UI

// Formatted like printf and handed to the hook; formats nothing without one.
void ui_popup_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
