// The menu drawing the device layer's menus (file manager, file selector,
// tape control, option items) use. The on-screen UI sits above the device
// layer, so it fills this in when the program is wired up; until then (and in
// tests that do not set it) the menus draw nothing and still answer keys.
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
