#include "src/ui/uitext.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "src/osd.h"

const char* const ui_text_table[] = {
    /*   0 */ "PLEN",
    /*   1 */ "Usage of emulators in conjunction with ROMs you don't own is forbidden by copyright law.",
    /*   2 */ "IF YOU ARE NOT LEGALLY ENTITLED TO PLAY \"%s\" ON THIS EMULATOR, PRESS ESC.",
    /*   3 */ "Otherwise, type OK to continue",
    /*   4 */ "Return to Main Menu",
    /*   5 */ "Return to Prior Menu",
    /*   6 */ "Press Any Key",
    /*   7 */ "On",
    /*   8 */ "Off",
    /*   9 */ "NA",
    /*  10 */ "OK",
    /*  11 */ "INVALID",
    /*  12 */ "(none)",
    /*  13 */ "CPU",
    /*  14 */ "Address",
    /*  15 */ "Value",
    /*  16 */ "Sound",
    /*  17 */ "sound",
    /*  18 */ "stereo",
    /*  19 */ "Vector Game",
    /*  20 */ "Screen Resolution",
    /*  21 */ "Text",
    /*  22 */ "Volume",
    /*  23 */ "Relative",
    /*  24 */ "ALL CHANNELS",
    /*  25 */ "Brightness",
    /*  26 */ "Gamma",
    /*  27 */ "Vector Flicker",
    /*  28 */ "Vector Intensity",
    /*  29 */ "Overclock",
    /*  30 */ "ALL CPUS",
    /*  31 */ "System Info not available",
    /*  32 */ "\x11",
    /*  33 */ "\x10",
    /*  34 */ "\x18",
    /*  35 */ "\x19",
    /*  36 */ "\x1A",
    /*  37 */ "\x1B",
    /*  38 */ "There are known problems with this system",
    /*  39 */ "The colors aren't 100% accurate.",
    /*  40 */ "The colors are completely wrong.",
    /*  41 */ "The video emulation isn't 100% accurate.",
    /*  42 */ "The sound emulation isn't 100% accurate.",
    /*  43 */ "The game lacks sound.",
    /*  44 */ "Screen flipping in cocktail mode is not supported.",
    /*  45 */ "THIS SYSTEM DOESN'T WORK PROPERLY",
    /*  46 */ "The game has protection which isn't fully emulated.",
    /*  47 */ "There are working clones of this game. They are:",
    /*  48 */ "Type OK to continue",
    /*  49 */ "The emulated system is a computer: ",
    /*  50 */ "The keyboard emulation may not be 100% accurate.",
    /*  51 */ "Input (general)",
    /*  52 */ "Dip Switches",
    /*  53 */ "Analog Controls",
    /*  54 */ "Calibrate Joysticks",
    /*  55 */ "Bookkeeping Info",
    /*  56 */ "Input (this machine)",
    /*  57 */ "Machine Information",
    /*  58 */ "Machine Usage & History",
    /*  59 */ "Reset Machine",
    /*  60 */ "Return to Machine",
    /*  61 */ "Image Information",
    /*  62 */ "File Manager",
    /*  63 */ "Tape Control",
    /*  64 */ "Cheat",
    /*  65 */ "Memory Card",
    /*  66 */ "Key/Joy Speed",
    /*  67 */ "Reverse",
    /*  68 */ "Sensitivity",
    /*  69 */ "Tickets dispensed",
    /*  70 */ "Coin",
    /*  71 */ "(locked)",
    /*  72 */ "Load Memory Card",
    /*  73 */ "Eject Memory Card",
    /*  74 */ "Create Memory Card",
    /*  75 */ "Call Memory Card Manager (RESET)",
    /*  76 */ "Failed To Load Memory Card!",
    /*  77 */ "Load OK!",
    /*  78 */ "Memory Card Ejected!",
    /*  79 */ "Memory Card Created OK!",
    /*  80 */ "Failed To Create Memory Card!",
    /*  81 */ "(It already exists ?)",
    /*  82 */ "DAMN!! Internal Error!",
    /*  83 */ "Enable/Disable a Cheat",
    /*  84 */ "Add/Edit a Cheat",
    /*  85 */ "Start a New Cheat Search",
    /*  86 */ "Continue Search",
    /*  87 */ "View Last Results",
    /*  88 */ "Restore Previous Results",
    /*  89 */ "Configure Watchpoints",
    /*  90 */ "General Help",
    /*  91 */ "Watchpoint",
    /*  92 */ "Disabled",
    /*  93 */ "Cheats",
    /*  94 */ "Watchpoints",
    /*  95 */ "More Info",
    /*  96 */ "More Info for",
    /*  97 */ "Name",
    /*  98 */ "Description",
    /*  99 */ "Code",
    /* 100 */ "Max",
    /* 101 */ "Set",
    /* 102 */ "Cheat conflict found: disable",
    /* 103 */ "Help not available yet",
    /* 104 */ "Number of bytes",
    /* 105 */ "Label type",
    /* 106 */ "Label",
    /* 107 */ "X position",
    /* 108 */ "Y position",
    /* 109 */ "Watch",
    /* 110 */ "Lives (or another value)",
    /* 111 */ "Timers (+/- some value)",
    /* 112 */ "Energy (greater or less)",
    /* 113 */ "Status (bits or flags)",
    /* 114 */ "Change search speed",
    /* 115 */ "Matches found",
    /* 116 */ "Search not initialized",
    /* 117 */ "No previous values saved",
    /* 118 */ "Previous values already restored",
    /* 119 */ "Restoration successful",
    /* 120 */ "Select a value",
    /* 121 */ "All values saved",
    /* 122 */ "One match found - added to list",
    /* 123 */ nullptr,
};
static_assert(std::size(ui_text_table) == UI_TEXT_COUNT + 1, "a row of the table is missing or extra");

namespace {

// The host's line reader fills this many bytes: 254 characters, the line feed
// among them, and the terminator.
constexpr int line_size = 255;

// The UI texts' only mutable state.
struct UiTextState {
  // One separately allocated copy per translated number; null = none.
  std::array<std::unique_ptr<char[]>, UI_TEXT_COUNT + 1> ui_text_translated;
  LangInfo language_info;
};
UiTextState uitext;

// Text up to (not including) the first line feed, or the whole text.
std::string_view up_to_line_end(const char* text) {
  std::string_view view(text);
  return view.substr(0, view.find('\n'));
}

void copy_text(char (&field)[LANG_INFO_TEXT_SIZE], std::string_view value) {
  size_t n = value.size() < sizeof field - 1 ? value.size() : sizeof field - 1;
  std::memcpy(field, value.data(), n);
  field[n] = '\0';
}

// Decimal with an optional sign after leading blanks; stops at the first other
// character. Out-of-range values stop at the int32 limits instead of wrapping.
int32_t decimal_value(const std::string& text) {
  long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > INT32_MAX)
    return INT32_MAX;
  if (value < INT32_MIN)
    return INT32_MIN;
  return static_cast<int32_t>(value);
}

// "[name]": the name runs from after the "[" (and any "]" right after it) to
// the next "]" or the end of the line; the rest of the line is ignored. A
// header without its "]" keeps the line feed in its name, which then matches
// no section.
std::string_view section_name(const char* after_bracket) {
  std::string_view rest(after_bracket);
  size_t start = rest.find_first_not_of(']');
  if (start == std::string_view::npos)
    return "";
  rest.remove_prefix(start);
  return rest.substr(0, rest.find(']'));
}

// "Key=value": leading "=" are passed over, the key runs to the next "=", the
// value from there to the line end. No value leaves the field as it was.
void read_info_line(const char* line) {
  std::string_view text(line);
  size_t key_start = text.find_first_not_of('=');
  if (key_start == std::string_view::npos)
    return;
  size_t equals = text.find('=', key_start);
  if (equals == std::string_view::npos)
    return;
  std::string_view key = text.substr(key_start, equals - key_start);
  std::string_view value = up_to_line_end(line + equals + 1);
  if (value.empty())
    return;
  if (key == "Version")
    uitext.language_info.version = decimal_value(std::string(value));
  else if (key == "Language")
    copy_text(uitext.language_info.language, value);
  else if (key == "Font")
    copy_text(uitext.language_info.font, value);
  else if (key == "Author")
    copy_text(uitext.language_info.author, value);
}

// A line equal to a built-in text takes the next line as its translation,
// whatever that line holds. Its line feed is cut, but a line that is only a
// line feed keeps it, so an empty translation still shows as a line end.
void read_string_pair(const char* line, FakeFileHandle* file) {
  std::string_view candidate = up_to_line_end(line);
  for (int number = 0; number < UI_TEXT_COUNT; ++number) {
    if (candidate != ui_text_table[number])
      continue;
    char translation[line_size];
    if (!osd_handle_line(translation, sizeof translation, file))
      return;
    std::string_view text(translation);
    if (text.size() > 1 && text.back() == '\n')
      text.remove_suffix(1);
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.data(), text.size());
    copy[text.size()] = '\0';
    uitext.ui_text_translated[number] = std::move(copy);
    return;
  }
}

void read_language_file(FakeFileHandle* file) {
  char line[line_size];
  std::string section;
  while (osd_handle_line(line, sizeof line, file)) {
    if (line[0] == '\n' || line[0] == ';')
      continue;
    if (line[0] == '[') {
      section.assign(section_name(line + 1));
      continue;
    }
    if (section == "LangInfo")
      read_info_line(line);
    else if (section == "Strings")
      read_string_pair(line, file);
  }
}

}  // namespace

int uisting_init(FakeFileHandle* language) {
  ui_text_free();
  uitext.language_info = LangInfo{};
  if (language)
    read_language_file(language);
  return 0;
}

void ui_text_free() {
  for (auto& translation : uitext.ui_text_translated)
    translation.reset();
}

const char* ui_text_lookup(int number) {
  if (number < 0 || number >= UI_TEXT_COUNT)
    return "";
  const char* translation = uitext.ui_text_translated[static_cast<size_t>(number)].get();
  return translation ? translation : ui_text_table[number];
}

const LangInfo& ui_language_info() { return uitext.language_info; }

void ui_text_state_reset() { uitext = UiTextState{}; }
