// The UI text table and its translation. Every text the on-screen interface and
// the cheat menus show is asked for by number from 123 built-in English texts;
// a language file read at machine start can replace any of them.
//
// The language file is read a line at a time, at most 254 characters a read (a
// longer line arrives in pieces, each a line of its own). Empty lines and lines
// starting ";" are skipped; "[name]" starts a section. In section "LangInfo"
// the lines "Version=", "Language=", "Font=" and "Author=" fill the language
// record (no blanks around the "="). In section "Strings" a line equal to a
// built-in text is followed by its translation, taken as it stands (no
// escapes). Lines of other sections, and a carriage return left before a line
// end, match nothing. A damaged file changes only what it names correctly.
#pragma once

#include <cstdint>

struct FakeFileHandle;

constexpr int UI_TEXT_COUNT = 123;        // numbers 0-122; number 123 is the table's null end
constexpr int LANG_INFO_TEXT_SIZE = 255;  // 254 characters and the terminator

// Texts 32-37 are single glyphs of the UI font: left and right triangles, then
// the up, down, right and left arrows.
extern const char* const ui_text_table[];  // UI_TEXT_COUNT + 1 entries

// From the file's "LangInfo" section; nothing else in the system reads it.
struct LangInfo {
  int32_t version;
  char language[LANG_INFO_TEXT_SIZE];
  char font[LANG_INFO_TEXT_SIZE];
  char author[LANG_INFO_TEXT_SIZE];
};

int uisting_init(FakeFileHandle* language);  // drops earlier translations, reads the file (null: none); always 0
void ui_text_free();                         // frees every translation
const char* ui_text_lookup(int number);      // translation, else the built-in text; "" outside 0-122
const LangInfo& ui_language_info();          // cleared by uisting_init, then filled from the file

void ui_text_state_reset();  // as the program starts: no translation, no language information
