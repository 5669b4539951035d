// The UI text table and its translation. Not built yet: stand-ins that load
// nothing.
#pragma once

struct FakeFileHandle;

int uisting_init(FakeFileHandle* language);  // 0 ok; language file or null
void ui_text_free();
