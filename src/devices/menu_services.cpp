#include "src/devices/menu_services.h"

DeviceMenuRender device_menu_render = nullptr;

void device_menu_draw(Bitmap* bitmap, const char* const* items, const char* const* subitems,
                      const uint8_t* highlight, int selected, int arrow_flags) {
  if (device_menu_render) device_menu_render(bitmap, items, subitems, highlight, selected, arrow_flags);
}
