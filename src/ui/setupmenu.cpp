#include "src/ui/setupmenu.h"

#include <string>

#include "src/machine/standin.h"

int input_record_replace = 1;

int ui_setup_menu(Bitmap*, int state) { return standin_call(("ui_setup_menu " + std::to_string(state)).c_str()); }

void ui_setup_menu_build() {}
