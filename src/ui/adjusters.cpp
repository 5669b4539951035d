#include "src/ui/adjusters.h"

UiAdjusterList ui_adjuster_list = {};

void ui_adjusters_build() { ui_adjuster_list.count = 0; }
