#include "src/ui/setupmenu.h"

namespace {
UiAdjuster adjusters[1] = {};
int adjuster_count = 0;
}  // namespace

int ui_setup_menu(Bitmap*, int) { return 0; }

void ui_setup_menu_build() {}

void ui_adjusters_build() { adjuster_count = 0; }

int ui_adjuster_count() { return adjuster_count; }

const UiAdjuster& ui_adjuster(int index) { return adjusters[index < 0 || index >= adjuster_count ? 0 : index]; }
