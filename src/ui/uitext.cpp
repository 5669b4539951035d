#include "src/ui/uitext.h"

#include "src/machine/standin.h"

int uisting_init(FakeFileHandle*) { return standin_call("uisting_init"); }

void ui_text_free() { standin_call("ui_text_free"); }
