/*
 * Passes menu drawing on to whatever function the UI has put in the pointer, and maps the leaving
 * keys to negative selections.
 */
#include "src/devices/menu_services.h"

#include "src/input/inputcodes.h"
#include "src/input/inputports.h"
#include "src/machine/machine.h"

DeviceMenuRender device_menu_render = nullptr;

void device_menu_draw(Bitmap* bitmap, const char* const* items, const char* const* subitems,
                      const uint8_t* highlight, int selected, int arrow_flags) {
  if (device_menu_render) device_menu_render(bitmap, items, subitems, highlight, selected, arrow_flags);
}

int menu_leave_keys(int sel) {
  if (ui_key_hit(IPT_UI_CANCEL))
    sel = -1;
  // Read second, so it wins when both keys are hit.
  if (ui_key_hit(IPT_UI_CONFIG_MENU))
    sel = -2;
  if (sel < 0)
    mark_frame_for_redraw();
  return sel;
}
