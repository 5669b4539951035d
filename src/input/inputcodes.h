// Input codes: keys and joystick inputs named independently of the host, and
// the input sequences (InputCombo) that combine them with and, not and or.
//
// Codes 0-104 are the standard keys, 105-144 the standard joystick codes
// (joystick j, 1-4, at 105 + 10 (j - 1): left, right, up, down, buttons 1-6);
// codes from 145 up are appended, for the rest of the run, for host items that
// have no standard code. The host's key and joystick lists (osd_keyboard_items,
// osd_stick_items) give each host item its standard code or IC_HOST_ONLY, and
// every state test asks the host through them.
//
// Press memory: each code remembers that a press was already reported (or is
// to be ignored until released); down_once, the new-press scan, recording and
// combo_held honour it. The auto-repeat counters are shared by all codes, and
// the user-interface types have their own counters and a memory per type.
// Recording measures its time window on the host's monotonic millisecond clock.
// Within a port refresh a key's answer is kept for as long as the host's
// epoch (osd_key_answers_epoch) stays the same.
#pragma once

#include <cstdint>

// Up to 16 input codes; IC_NONE ends and pads it.
struct InputCombo {
  uint32_t codes[16];
};

// Standard keys.
constexpr uint32_t IC_KEY_A = 0;  // A-Z: 0-25
constexpr uint32_t IC_KEY_C = 2;
constexpr uint32_t IC_KEY_Y = 24;
constexpr uint32_t IC_KEY_0 = 26;      // digits 0-9: 26-35
constexpr uint32_t IC_KEY_PAD_0 = 36;  // keypad 0-9: 36-45
constexpr uint32_t IC_KEY_F1 = 46;     // F1-F12: 46-57
constexpr uint32_t IC_KEY_ESC = 58;
constexpr uint32_t IC_KEY_TILDE = 59;
constexpr uint32_t IC_KEY_MINUS = 60;
constexpr uint32_t IC_KEY_EQUALS = 61;
constexpr uint32_t IC_KEY_BACKSPACE = 62;
constexpr uint32_t IC_KEY_TAB = 63;
constexpr uint32_t IC_KEY_OPEN_BRACKET = 64;
constexpr uint32_t IC_KEY_CLOSE_BRACKET = 65;
constexpr uint32_t IC_KEY_ENTER = 66;
constexpr uint32_t IC_KEY_COLON = 67;
constexpr uint32_t IC_KEY_QUOTE = 68;
constexpr uint32_t IC_KEY_BACKSLASH = 69;
constexpr uint32_t IC_KEY_COMMA = 71;
constexpr uint32_t IC_KEY_STOP = 72;
constexpr uint32_t IC_KEY_SLASH = 73;
constexpr uint32_t IC_KEY_SPACE = 74;
constexpr uint32_t IC_KEY_INSERT = 75;
constexpr uint32_t IC_KEY_DELETE = 76;
constexpr uint32_t IC_KEY_HOME = 77;
constexpr uint32_t IC_KEY_END = 78;
constexpr uint32_t IC_KEY_PGUP = 79;
constexpr uint32_t IC_KEY_PGDN = 80;
constexpr uint32_t IC_KEY_LEFT = 81;
constexpr uint32_t IC_KEY_RIGHT = 82;
constexpr uint32_t IC_KEY_UP = 83;
constexpr uint32_t IC_KEY_DOWN = 84;
constexpr uint32_t IC_KEY_PAD_SLASH = 85;
constexpr uint32_t IC_KEY_PAD_ASTERISK = 86;
constexpr uint32_t IC_KEY_PAD_MINUS = 87;
constexpr uint32_t IC_KEY_PAD_PLUS = 88;
constexpr uint32_t IC_KEY_PAD_DELETE = 89;
constexpr uint32_t IC_KEY_PAD_ENTER = 90;
constexpr uint32_t IC_KEY_PRINT_SCREEN = 91;
constexpr uint32_t IC_KEY_LSHIFT = 93;
constexpr uint32_t IC_KEY_RSHIFT = 94;
constexpr uint32_t IC_KEY_LCONTROL = 95;
constexpr uint32_t IC_KEY_RCONTROL = 96;
constexpr uint32_t IC_KEY_LALT = 97;
constexpr uint32_t IC_KEY_RALT = 98;
constexpr uint32_t IC_KEY_SCROLL_LOCK = 99;
constexpr uint32_t IC_KEY_NUM_LOCK = 100;
constexpr uint32_t IC_KEY_CAPS_LOCK = 101;
constexpr uint32_t IC_KEY_LWIN = 102;
constexpr uint32_t IC_KEY_RWIN = 103;
constexpr uint32_t IC_KEY_MENU = 104;
constexpr uint32_t IC_KEY_LAST = 104;

// Standard joystick codes: joystick 1 here, joystick j at + 10 (j - 1).
constexpr uint32_t IC_JOY1_LEFT = 105;
constexpr uint32_t IC_JOY1_RIGHT = 106;
constexpr uint32_t IC_JOY1_UP = 107;
constexpr uint32_t IC_JOY1_DOWN = 108;
constexpr uint32_t IC_JOY1_BUTTON1 = 109;  // buttons 1-6: 109-114
constexpr uint32_t IC_JOY_LAST = 144;
constexpr uint32_t IC_FIRST_APPENDED = 145;

// Special codes.
constexpr uint32_t IC_NONE = 0x8000;        // no code; ends and pads a sequence
constexpr uint32_t IC_HOST_ONLY = 0x8001;   // host lists: an item without a standard code
constexpr uint32_t IC_FROM_TABLE = 0x8002;  // first code of a port row: the default table's sequence
constexpr uint32_t IC_FROM_ABOVE = 0x8003;  // first code of a port row: the previous row's sequence
constexpr uint32_t IC_NOT = 0x8004;         // inverts the next code
constexpr uint32_t IC_OR = 0x8005;          // separates alternatives

constexpr uint32_t IC_KIND_KEY = 1;
constexpr uint32_t IC_KIND_JOY = 2;

int code_init();          // 0, or -1 when out of memory: the 145 standard codes
void input_codes_free();  // the table gone, count 0
void input_code_host_lists_changed();  // the host rebuilt its key or joystick list
uint32_t input_code_count();  // entries in the table (0 before code_init)
// Around one frame's port refresh (and the host's run of key queries): while
// the host's epoch says key answers repeat, each key is asked of the host once
// an epoch, not once a query.
void input_code_queries_begin();
void input_code_queries_end();
void input_code_keep_answers(int allow);  // 0: every query asks the host (tests compare both)
// What the open run's answers so far rest on: two runs with equal marks, the
// epoch not 0, that ask the same sequences get the same answers and leave the
// same press memories. Epoch 0: an answer asked again may differ.
struct QueryRunMark {
  uint32_t epoch;
  uint32_t version;  // press memories, the table and the host items asked
};
QueryRunMark input_code_run_mark();

uint32_t input_code_find_host(uint32_t host_code, uint32_t kind);  // code, or IC_NONE
int input_code_state(uint32_t code);             // 1 held, 0 not: the host's raw state
const char* input_code_host_name(uint32_t code); // the host item's name, or "n/a"
void input_code_add_host_codes();                // appends the new host-only items
uint32_t input_code_add_key(uint32_t host_key);  // its code, appended when new; IC_NONE when full
uint32_t input_code_add_joy(uint32_t host_joy);
uint32_t input_code_pack_stored(uint32_t code);     // the settings files' 32-bit form
uint32_t input_code_unpack_stored(uint32_t stored); // IC_NONE for a form it cannot place
const char* input_code_label(uint32_t code);        // host name, "None", "not", "or", else "n/a"

int input_code_down(uint32_t code);               // held now; no memory
int input_code_down_once(uint32_t code);          // 1 once per press
int input_code_down_repeat(uint32_t code, int speed);  // the press, then at the repeat rate
uint32_t input_code_poll_new_press();             // first new press in table order, or IC_NONE
int input_code_poll_hex_digit();                  // 0-15 for a new press of 0-9 or A-F, else -1

void combo_clear(InputCombo* combo);  // all IC_NONE
void combo_of_one(InputCombo* combo, uint32_t a);
void combo_of_two(InputCombo* combo, uint32_t a, uint32_t b);
void combo_of_three(InputCombo* combo, uint32_t a, uint32_t b, uint32_t c);
void combo_copy(InputCombo* to, const InputCombo* from);
int combo_compare(const InputCombo* a, const InputCombo* b);  // 0 equal, -1 different
int combo_held(const InputCombo* combo);                       // 1 or 0

// A sequence's result kept with what it was found under; a port row's or a
// user-interface type's own.
constexpr int kept_combo_codes = 6;  // sequences of up to 5 codes are kept
struct KeptCombo {
  uint32_t codes[kept_combo_codes];
  uint32_t epoch;    // 0: nothing kept
  uint32_t version;
  uint8_t held;
};
// combo_held, answered from kept when nothing its result depends on has
// changed since kept was filled (within query runs whose answers repeat).
int combo_held_kept(const InputCombo* combo, KeptCombo* kept);
void combo_label(const InputCombo* combo, char* buffer, int size);  // names joined by blanks

// Interactive recording, one step per frame after the begin: 1 cancelled
// (sequence unchanged), -1 still recording, 0 finished (the sequence holds
// the recording, or is cleared when the recording is not a valid sequence).
void combo_capture_begin();
int combo_capture_step(InputCombo* combo, int replace);

int ui_key_hit(int type);                    // 1 once per press of the type's default sequence
int ui_key_hit_repeat(int type, int speed);  // with auto-repeat
