#include "src/ui/setupmenu.h"

#include <algorithm>
#include <string>

#include "src/machine/standin.h"

namespace {

void adjuster_stand_in(Bitmap*, int increment, int argument) {
  standin_call(("ui_adjuster " + std::to_string(argument) + " " + std::to_string(increment)).c_str());
}

constexpr int adjuster_room = 4;
const UiAdjuster adjusters[adjuster_room] = {
    {adjuster_stand_in, 0}, {adjuster_stand_in, 1}, {adjuster_stand_in, 2}, {adjuster_stand_in, 3}};

}  // namespace

int ui_setup_menu(Bitmap*, int state) { return standin_call(("ui_setup_menu " + std::to_string(state)).c_str()); }

void ui_setup_menu_build() {}

void ui_adjusters_build() {}

int ui_adjuster_count() { return std::clamp(standin_call("ui_adjuster_count"), 0, adjuster_room); }

const UiAdjuster& ui_adjuster(int index) { return adjusters[index < 0 || index >= adjuster_room ? 0 : index]; }
