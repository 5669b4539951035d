// The menu drawing the device layer's menus (file manager, file selector,
// tape control, option items) use. The on-screen UI sits above the device
// layer, so it fills this in when the program is wired up; until then (and in
// tests that do not set it) the menus draw nothing and still answer keys.
// Also the keys that end a menu, which the UI's menus above read alike.
#pragma once

#include <cstdint>

struct Bitmap;

// Same arguments as the UI's menu: null-terminated items, sub-items (or
// null), highlight flags (or null), the selected row and the arrow flags.
using DeviceMenuRender = void (*)(Bitmap* bitmap, const char* const* items, const char* const* subitems,
                                  const uint8_t* highlight, int selected, int arrow_flags);

extern DeviceMenuRender device_menu_render;  // null: nothing is drawn

// The device layer's menus call this; it is a no-op while no UI is wired.
void device_menu_draw(Bitmap* bitmap, const char* const* items, const char* const* subitems,
                      const uint8_t* highlight, int selected, int arrow_flags);

// The keys a menu reads last: UI Cancel gives -1 (back), the Config Menu key
// -2 (close every menu), both with the next frame drawn in full; sel else.
// Answered + 1 it is the menu's new state.
int menu_leave_keys(int sel);
