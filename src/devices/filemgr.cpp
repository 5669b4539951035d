// The file manager, the file selector, the text entry and the tape control.
#include "src/devices/filemgr.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "src/devices/device.h"
#include "src/devices/menu_services.h"
#include "src/devices/text.h"
#include "src/input/inputcodes.h"
#include "src/input/inputports.h"
#include "src/machine/machine.h"
#include "src/osd.h"

// Holds what the menus must remember from one frame to the next. The references below are bound to
// its members, so a reset assigns to this object and they stay valid.
FileManagerState file_manager_state;

namespace {

char (&fs_chosen_name)[256] = file_manager_state.fs_chosen_name;

// ---- text entry -----------------------------------------------------------

using TextEntry = FileManagerState::TextEntry;
TextEntry& entry = file_manager_state.entry;

// One key of the entry: the characters it gives plain, with Shift and with
// Control (0: none). They are the table's, whatever the host's keyboard prints.
struct KeyRow {
  uint32_t code;
  char plain, shift, control;
};

// 10 digits, 26 letters and 13 other keys; a smaller number would make make_key_table write past
// the array.
constexpr int key_rows = 49;

constexpr std::array<KeyRow, key_rows> make_key_table() {
  std::array<KeyRow, key_rows> t{};
  int n = 0;
  constexpr char shifted_digits[] = ")!\"#$%^&*(";
  for (int i = 0; i < 10; ++i)
    t[n++] = {IC_KEY_0 + i, static_cast<char>('0' + i), shifted_digits[i], 0};
  // Control with a letter gives 1 to 26: M gives 0x0D, the same as Enter, and Y gives 0x19, which
  // clears the entry. The input codes of the letters must be consecutive for this.
  for (int i = 0; i < 26; ++i)
    t[n++] = {IC_KEY_A + i, static_cast<char>('a' + i), static_cast<char>('A' + i), static_cast<char>(0x01 + i)};
  const KeyRow rest[] = {
      {IC_KEY_OPEN_BRACKET, '[', '{', 0x1B}, {IC_KEY_BACKSLASH, '\\', '|', 0x1C},
      {IC_KEY_CLOSE_BRACKET, ']', '}', 0x1D}, {IC_KEY_TILDE, '^', '~', 0x1E},
      {IC_KEY_BACKSPACE, 0x7F, 0x7F, 0x1F},   {IC_KEY_COLON, ':', ';', 0},
      {IC_KEY_EQUALS, '=', '+', 0},           {IC_KEY_MINUS, '-', '_', 0},
      {IC_KEY_STOP, '.', '<', 0},             {IC_KEY_COMMA, ',', '>', 0},
      {IC_KEY_SLASH, '/', '?', 0},            {IC_KEY_ENTER, 0x0D, 0x0D, 0x0D},
      {IC_KEY_ESC, 0x1B, 0x1B, 0x1B},
  };
  for (const KeyRow& r : rest)
    t[n++] = r;
  return t;
}
constexpr auto key_table = make_key_table();
static_assert(key_table[9].shift == '(' && key_table[10].control == 0x01 && key_table[key_rows - 1].code == IC_KEY_ESC);

constexpr char key_enter = 0x0D, key_clear = 0x19, key_escape = 0x1B, key_delete = 0x7F;

// Used only for an entry started with the filter. It refuses, among others, the double quote, '*',
// '/', ':', '?' and the backslash.
constexpr bool file_name_char(unsigned char c) {
  return c == ' ' || c == '!' || (c >= '#' && c <= ')') || c == ',' || c == '-' || c == '.' ||
         (c >= '0' && c <= '9') || c == '@' || (c >= 'A' && c <= 'Z') || c == '[' || c == ']' || c == '^' ||
         c == '_' || (c >= 'a' && c <= 'z') || c == '{' || c == '}' || c == '~' || c == 0x15;
}
static_assert(!file_name_char('*') && !file_name_char('/') && file_name_char('~') && file_name_char(0x15));

bool shift_held() { return input_code_down(IC_KEY_LSHIFT) || input_code_down(IC_KEY_RSHIFT); }
bool control_held() { return input_code_down(IC_KEY_LCONTROL) || input_code_down(IC_KEY_RCONTROL); }

// ---- file selector ----------------------------------------------------------

using FileList = FileManagerState::FileList;
FileList& list = file_manager_state.list;

constexpr int first_chunk = 512, next_chunk = 256;
constexpr char default_pattern[] = "*.*";
char (&file_pattern)[33] = file_manager_state.file_pattern;
char (&pattern_edit)[33] = file_manager_state.pattern_edit;
bool& start_folder_entered = file_manager_state.start_folder_entered;

// Copies a text into the list's own storage, for names from a buffer that is soon reused. The
// pointer is good until fs_free or the next listing.
const char* own(const char* text) { return list.owned.emplace_back(text).c_str(); }

// Stores the pointers and not the texts, so each text must outlive the list: a literal, a string
// from own() or a lasting buffer such as file_pattern.
int add_entry(const char* name, const char* subitem, int kind) {
  int n = fs_alloc();
  list.names[n] = name;
  list.subitems[n] = subitem;
  list.kinds[n] = kind;
  return n;
}

// Entries from first on by kind (drives, folders, files), then by name in
// byte order.
void sort_from(int first) {
  const int n = list.count - first;
  log_to_error_file("fs_generate_filelist: sorting %d entries\n", n);
  std::vector<int>& order = list.order;
  for (int i = 0; i < n; ++i) order[i] = first + i;
  std::stable_sort(order.begin(), order.begin() + n, [](int a, int b) {
    if (list.kinds[a] != list.kinds[b])
      return list.kinds[a] < list.kinds[b];
    return std::strcmp(list.names[a], list.names[b]) < 0;
  });
  // The sorted rows are gathered in temporaries, because writing them straight back would
  // overwrite rows that are still to be read.
  std::vector<const char*> names(n), subitems(n);
  std::vector<int> kinds(n);
  for (int i = 0; i < n; ++i) {
    names[i] = list.names[order[i]];
    subitems[i] = list.subitems[order[i]];
    kinds[i] = list.kinds[order[i]];
  }
  std::copy(names.begin(), names.end(), list.names.begin() + first);
  std::copy(subitems.begin(), subitems.end(), list.subitems.begin() + first);
  std::copy(kinds.begin(), kinds.end(), list.kinds.begin() + first);
}

// Row 9 of 5 becomes 4 and a negative row becomes 0. With no rows the answer is still 0, which is
// then no valid index.
int clamp_row(int row, int rows) { return row < 0 || rows <= 0 ? 0 : row >= rows ? rows - 1 : row; }

// The move of a Down (step 1) or Up (step -1) press: one row, a page with
// Shift, the far end with Control; wrapping.
int moved_row(int row, int rows, int step) {
  if (control_held())
    return step > 0 ? rows - 1 : 0;
  int distance = 1;
  if (shift_held()) {
    // A line takes one and a half character heights: a height of 240 with characters of 8 gives
    // 240 / 12 = 20 rows a page. A character height of 0 gives one row instead of a division by
    // zero.
    double line = 1.5 * Machine->ui_char_height;
    distance = line > 0 ? static_cast<int>(Machine->ui_height / line) : 1;
    if (distance < 1)
      distance = 1;
  }
  // A remainder keeps the sign of its left operand, so rows is added before the second one: row 2
  // of 10 moved up by 5 gives -3, then 7.
  return ((row + step * distance) % rows + rows) % rows;
}

// folder (ending in its separator) and name into buffer; false, and the
// buffer untouched, when the path does not fit.
bool join_path(char* buffer, size_t size, const char* folder, const char* name) {
  const size_t folder_length = std::strlen(folder);
  // size includes the terminating zero, hence >=: in 256 bytes a joint length of 255 fits and 256
  // does not.
  if (folder_length + std::strlen(name) >= size)
    return false;
  std::memcpy(buffer, folder, folder_length);
  std::strcpy(buffer + folder_length, name);
  return true;
}

int redrawn(int answer) {
  mark_frame_for_redraw();
  return answer;
}

// The keys every menu checks last: UI Cancel goes back (0), the Config Menu
// key closes every menu (-1); 1 when neither was hit.
int leave_keys() {
  if (ui_key_hit(IPT_UI_CANCEL))
    return 0;
  if (ui_key_hit(IPT_UI_CONFIG_MENU))
    return -1;
  return 1;
}

// The way out of the selector. Freeing sets the entry count to 0, which makes file_selector_menu
// list the folder again when it next opens.
int leave(int answer) {
  fs_free();
  return redrawn(answer);
}

// ---- file manager -------------------------------------------------------------

struct DeviceRow {
  int type, id;
};

// The rows of the running system's devices, rebuilt each frame.
struct ManagerRows {
  // Menu row r is devices[r], and the row after the last device is the return row.
  std::vector<DeviceRow> devices;
  std::vector<std::string> labels;  // own copies: the label buffers rotate
  std::vector<const char*> items, subitems;
  std::vector<uint8_t> highlight;
};

int& remembered_row = file_manager_state.remembered_row;

constexpr const char* no_image = "---";

void build_rows(ManagerRows& rows) {
  const SystemDriver* system = Machine->system;
  for (const DeviceEntry* d = system ? system->device_list : nullptr; d && d->type != 0; ++d)
    for (int i = 0; i < d->count && rows.devices.size() < FS_MAX_ENTRIES; ++i) {
      rows.devices.push_back({d->type, i});
      rows.labels.emplace_back(device_instance_label(d->type, i));
    }
  // Runs only once labels is complete: a vector that grows moves its strings, and c_str() pointers
  // taken before that could be left dangling.
  for (size_t r = 0; r < rows.devices.size(); ++r) {
    const char* path = mounted_image_path(rows.devices[r].type, rows.devices[r].id);
    rows.items.push_back(rows.labels[r].c_str());
    rows.subitems.push_back(path ? path : no_image);
  }
  rows.items.push_back("Return to Main Menu");
  rows.subitems.push_back(nullptr);
  rows.items.push_back(nullptr);
  rows.subitems.push_back(nullptr);
  rows.highlight.assign(rows.items.size(), 0);
}

void replace_image(const ManagerRows& rows, int row, const char* name) {
  // Turns away the return row and a remembered row whose device is no longer there.
  if (row < 0 || row >= static_cast<int>(rows.devices.size()))
    return;
  // a failed start is the device's to report; the menu stays open
  (void)instance_image_replace(rows.devices[row].type, rows.devices[row].id, name);
  mark_frame_for_redraw();
}

// ---- tape control ---------------------------------------------------------------

constexpr int cassette = 5;
constexpr int tape_step = 11025;  // samples a rewind or fast forward moves
int& tape_instance = file_manager_state.tape_instance;

// Counts the first cassette row only. The result is 1 to 5, never 0, because tape_control_menu
// divides by it.
int cassette_instances() {
  const SystemDriver* system = Machine->system;
  for (const DeviceEntry* d = system ? system->device_list : nullptr; d && d->type != 0; ++d)
    if (d->type == cassette)
      return std::clamp(d->count, 1, MAX_DEV_INSTANCES);
  return 1;
}

}  // namespace

// ---- text entry -----------------------------------------------------------

void text_entry_start(char* buffer, int capacity, int file_name_filter) {
  // The entry keeps the caller's buffer, which must outlive the editing. capacity leaves out the
  // terminating zero: the 33 bytes of pattern_edit are passed as 32. Text already in the buffer
  // stays and is continued.
  entry = {buffer, 0, capacity, file_name_filter};
  if (buffer) {
    buffer[capacity] = '\0';
    entry.position = static_cast<int>(std::strlen(buffer));
  }
  // the Select press (and Shift) that opened the entry is no typed key
  for (uint32_t n = input_code_count(); n > 0 && input_code_poll_new_press() != IC_NONE; --n) {
  }
}

// Takes at most one new key press a call, so a menu calls it each frame. Only Enter returns the
// buffer; null means that editing goes on, after Escape too.
char* text_entry_edit() {
  uint32_t code = input_code_poll_new_press();
  if (code == IC_NONE || !entry.buffer)
    return nullptr;
  const KeyRow* row = std::find_if(key_table.begin(), key_table.end(), [code](const KeyRow& r) { return r.code == code; });
  if (row == key_table.end())
    return nullptr;
  char c = control_held() ? row->control : shift_held() ? row->shift : row->plain;
  switch (c) {
    case key_enter:
      return entry.buffer;
    case key_clear:
      entry.position = 0;
      entry.buffer[0] = '\0';
      return nullptr;
    case key_escape:
    case 0:
      return nullptr;
    case key_delete:
      if (entry.position > 0)
        entry.buffer[--entry.position] = '\0';
      return nullptr;
    default:
      break;
  }
  // A character that is refused or finds no room is dropped silently. The filter sees typed
  // characters only, so a starting path may contain '/'.
  if (entry.position < entry.capacity && (!entry.filter || file_name_char(static_cast<unsigned char>(c)))) {
    entry.buffer[entry.position++] = c;
    entry.buffer[entry.position] = '\0';
  }
  return nullptr;
}

// ---- file selector ----------------------------------------------------------

int fs_alloc() {
  // Room goes from 0 to 512 and then grows by 256. Growing may move the arrays, so callers keep
  // the returned index and no pointers into them.
  if (list.count >= list.capacity) {
    int capacity = list.capacity == 0 ? first_chunk : list.capacity + next_chunk;
    if (list.capacity == 0)
      log_to_error_file("fs_alloc() first chunk %d\n", capacity);
    else
      log_to_error_file("fs_alloc() next chunk (total %d)\n", capacity);
    try {
      // One slot more than the capacity, so that a null name follows the last entry even when the
      // list is full.
      const size_t slots = static_cast<size_t>(capacity) + 1;
      list.names.resize(slots, nullptr);
      list.subitems.resize(slots, nullptr);
      list.highlight.resize(slots, 0);
      list.kinds.resize(slots, FS_PLAIN);
      list.order.resize(slots, 0);
    } catch (const std::bad_alloc&) {
      log_to_error_file("failed to allocate fileselect buffers!\n");
      std::abort();
    }
    list.capacity = capacity;
  }
  int n = list.count++;
  list.names[n] = list.subitems[n] = nullptr;
  list.highlight[n] = 0;
  list.kinds[n] = FS_PLAIN;
  return n;
}

void fs_free() { list = FileList{}; }

int fs_entry_count() { return list.count; }
const char* fs_entry_name(int index) { return index >= 0 && index < list.count ? list.names[index] : nullptr; }
int fs_entry_kind(int index) { return index >= 0 && index < list.count ? list.kinds[index] : -1; }

void fs_generate_filelist() {
  // Done once until a reset, so later listings show the folder the user has moved to and do not
  // jump back to the start.
  if (!start_folder_entered) {
    start_folder_entered = true;
    folder_enter("software");
    if (Machine->system && Machine->system->name)
      folder_enter(Machine->system->name);
  }
  fs_free();
  add_entry("Quit Fileselector", nullptr, FS_QUIT);
  add_entry("-", nullptr, FS_PLAIN);
  add_entry(own(folder_current()), nullptr, FS_PLAIN);
  add_entry("-", nullptr, FS_PLAIN);
  add_entry("File Specification", file_pattern, FS_PATTERN);
  add_entry("-", nullptr, FS_PLAIN);
  // The six fixed rows keep their places, with the pattern at row 4; sorting begins at row 6.
  const int first_sorted = list.count;
  const int drives = drive_count();
  log_to_error_file("fs_generate_filelist: %d devices\n", drives);
  for (int i = 0; i < drives && list.count < FS_MAX_ENTRIES; ++i)
    add_entry(own(drive_name(i)), "[DRIVE]", FS_DRIVE);
  // The drives are already in, so they come first when FS_MAX_ENTRIES cuts the list. A folder that
  // cannot be opened adds no rows.
  if (DirListing* dir = folder_open(".", file_pattern)) {
    char name[261];  // names of up to 260 characters
    int is_dir = 0;
    while (list.count < FS_MAX_ENTRIES && folder_next_name(dir, name, sizeof name, &is_dir) > 0)
      add_entry(own(name), is_dir ? "[DIR]" : "[FILE]", is_dir ? FS_DIR : FS_FILE);
    folder_close(dir);
  }
  sort_from(first_sorted);
}

// Runs one frame of the selector. Its place is kept in the number it returns, which the caller
// hands back at the next frame: the row plus 1, so 5 means row 4, with FM_TEXT_ENTRY set in the
// row while the pattern is edited. 0 goes back, -1 closes every menu, and FS_FILE_CHOSEN says that
// fs_chosen_name holds the full path.
int file_selector_menu(Bitmap* bitmap, int selection) {
  int sel = selection > 0 ? selection - 1 : 0;
  if (list.count == 0)
    fs_generate_filelist();

  if (sel & FM_TEXT_ENTRY) {
    int row = clamp_row(sel & ~FM_TEXT_ENTRY, list.count);
    // Shows the text being edited in this row; file_pattern itself stays as it is until Enter.
    list.subitems[row] = pattern_edit;
    if (!text_entry_edit()) {
      list.highlight[row] = 1;
      device_menu_draw(bitmap, list.names.data(), list.subitems.data(), list.highlight.data(), row, 0);
      return (row | FM_TEXT_ENTRY) + 1;
    }
    bounded_strcpy(file_pattern, pattern_edit[0] ? pattern_edit : "*", sizeof file_pattern);
    fs_free();  // the new pattern lists again
    fs_generate_filelist();
    mark_frame_for_redraw();
    sel = row;
  }

  sel = clamp_row(sel, list.count);
  const int kind = list.kinds[sel];
  const int arrows = kind >= FS_PATTERN && kind <= FS_DIR ? 2 : 0;  // right arrow: the row leads somewhere
  device_menu_draw(bitmap, list.names.data(), list.subitems.data(), list.highlight.data(), sel, arrows);

  if (ui_key_hit_repeat(IPT_UI_DOWN, 8))
    sel = moved_row(sel, list.count, 1);
  if (ui_key_hit_repeat(IPT_UI_UP, 8))
    sel = moved_row(sel, list.count, -1);
  if (ui_key_hit(IPT_UI_SELECT)) {
    // Read again from the list, since Down or Up may have moved sel after kind was taken for
    // drawing.
    switch (list.kinds[sel]) {
      case FS_QUIT:
        return leave(0);
      case FS_PATTERN:
        bounded_strcpy(pattern_edit, file_pattern, sizeof pattern_edit);
        text_entry_start(pattern_edit, static_cast<int>(sizeof pattern_edit) - 1, 0);
        sel |= FM_TEXT_ENTRY;
        break;
      case FS_DRIVE:
        // The name belongs to the list that fs_generate_filelist frees, so it is used first. The
        // new list may be shorter, hence the clamp.
        drive_change(list.names[sel]);
        fs_generate_filelist();
        sel = clamp_row(sel, list.count);
        mark_frame_for_redraw();
        break;
      case FS_DIR:
        folder_enter(list.names[sel]);
        fs_generate_filelist();
        sel = clamp_row(sel, list.count);
        mark_frame_for_redraw();
        break;
      case FS_FILE:
        // the full path: a bare name is looked for in the software folders only
        if (!join_path(fs_chosen_name, sizeof fs_chosen_name, folder_current(), list.names[sel]))
          break;  // a cut path would name another file: the selector stays open
        return leave(FS_FILE_CHOSEN);
      default:
        break;
    }
  }
  if (const int answer = leave_keys(); answer <= 0)
    return leave(answer);
  return sel + 1;
}

// ---- file manager -------------------------------------------------------------

int file_manager_menu(Bitmap* bitmap, int selection) {
  // The selection is again the row plus 1, here with a flag for the mode: FM_SELECTOR while the
  // selector has the frame, FM_TEXT_ENTRY while a path is typed, and none while the device list is
  // shown.
  int sel = selection > 0 ? selection - 1 : 0;
  ManagerRows rows;
  build_rows(rows);
  const int device_rows = static_cast<int>(rows.devices.size());
  const int total = device_rows + 1;

  // Tested before FM_TEXT_ENTRY, because the selector sets that flag in its own answer while its
  // pattern is edited, and both are then in the number.
  if (sel & FM_SELECTOR) {
    int answer = file_selector_menu(bitmap, (sel & ~FM_SELECTOR) + 1);
    // The selector stays open, and its row and flag go back under FM_SELECTOR. FS_FILE_CHOSEN must
    // not be positive, or it would pass for a row here.
    if (answer > 0)
      return ((answer - 1) | FM_SELECTOR) + 1;
    if (answer < 0 && answer != FS_FILE_CHOSEN)
      return answer;
    if (answer == FS_FILE_CHOSEN)
      replace_image(rows, remembered_row, fs_chosen_name);
    // Reached after a chosen file or a plain step back; the cursor returns to the device the
    // selector was opened for.
    return redrawn(clamp_row(remembered_row, total) + 1);
  }

  if (sel & FM_TEXT_ENTRY) {
    int row = sel & ~FM_TEXT_ENTRY;
    if (row >= device_rows)  // the devices changed under the entry
      return clamp_row(row, total) + 1;
    rows.subitems[row] = fs_chosen_name;
    if (const char* text = text_entry_edit()) {
      // An emptied text passes null, which leaves the device without an image. Returning the row
      // without the flag ends the entry.
      replace_image(rows, row, text[0] ? text : nullptr);
      return row + 1;
    }
    rows.highlight[row] = 1;
    device_menu_draw(bitmap, rows.items.data(), rows.subitems.data(), rows.highlight.data(), row, 0);
    return (row | FM_TEXT_ENTRY) + 1;
  }

  sel = clamp_row(sel, total);
  device_menu_draw(bitmap, rows.items.data(), rows.subitems.data(), rows.highlight.data(), sel, 0);

  if (ui_key_hit_repeat(IPT_UI_DOWN, 8))
    sel = (sel + 1) % total;
  if (ui_key_hit_repeat(IPT_UI_UP, 8))
    sel = (sel + total - 1) % total;
  if (ui_key_hit(IPT_UI_SELECT)) {
    if (sel == total - 1)
      return redrawn(0);
    // 1 means that fs_chosen_name now holds the picked name, and 0 that the menu must use its own
    // selector or text entry. After another answer nothing changes and the row stays selected.
    int native = osd_pick_file_native(sel, fs_chosen_name);
    if (native == 1) {
      replace_image(rows, sel, fs_chosen_name);
    } else if (native == 0) {
      // Shift with Select edits the attached path as text; Select alone opens the selector at its
      // first row.
      if (shift_held()) {
        const char* path = mounted_image_path(rows.devices[sel].type, rows.devices[sel].id);
        bounded_strcpy(fs_chosen_name, path ? path : "", sizeof fs_chosen_name);
        text_entry_start(fs_chosen_name, static_cast<int>(sizeof fs_chosen_name) - 1, 1);
        sel |= FM_TEXT_ENTRY;
      } else {
        remembered_row = sel;
        fs_free();  // the selector lists afresh
        sel = FM_SELECTOR;
      }
      mark_frame_for_redraw();
    }
  }
  if (const int answer = leave_keys(); answer <= 0)
    return redrawn(answer);
  return sel + 1;
}

// ---- tape control ---------------------------------------------------------------

int tape_control_menu(Bitmap* bitmap, int selection) {
  if (images_of_type_count(cassette) == 0)
    return 0;
  const int instances = cassette_instances();
  // The remembered instance may be too high once a system with fewer cassettes is running.
  if (tape_instance >= instances)
    tape_instance = 0;
  const int id = tape_instance;

  enum Row { row_image, row_state, row_stop, row_play, row_rewind, row_forward, row_return, row_count };
  const int status = image_io_status(cassette, id, -1);
  // the length is where a seek to the end lands; the position is put back
  const int64_t tell = image_io_tell(cassette, id);
  // The position has to be read before this seek moves it. The last argument is 0 for the start, 1
  // for the current position and 2 for the end.
  const int64_t length = image_io_seek(cassette, id, 0, 2);
  image_io_seek(cassette, id, static_cast<int>(tell), 0);
  char percent[16];
  // tell is 64 bits wide because tell * 100 would overflow 32 bits above 21474836. 220500 of
  // 441000 shows 50%, and a length of 0 shows 0% instead of dividing by zero.
  std::snprintf(percent, sizeof percent, "%3d%%", length ? static_cast<int>(tell * 100 / length) : 0);

  const std::string label = device_instance_label(cassette, id);
  const char* path = mounted_image_path(cassette, id);
  const char* items[row_count + 1] = {label.c_str(), status & 1 ? "playing" : "stopped", "Pause/Stop", "Play",
                                      "Rewind", "Fast forward", "Return to Main Menu", nullptr};
  const char* subitems[row_count + 1] = {path ? path : no_image, percent};

  int sel = selection > 0 ? selection - 1 : 0;
  if (selection >= 256) {
    device_menu_draw(bitmap, items, subitems, nullptr, sel & 0xFF, 3);
    return selection;
  }
  sel = clamp_row(sel, row_count);
  device_menu_draw(bitmap, items, subitems, nullptr, sel, sel == row_image ? 3 : 0);

  if (ui_key_hit(IPT_UI_DOWN))
    sel = (sel + 1) % row_count;
  if (ui_key_hit(IPT_UI_UP))
    sel = (sel + row_count - 1) % row_count;
  if (sel == row_image) {
    if (ui_key_hit(IPT_UI_LEFT)) {
      // Adding instances first keeps the remainder from going negative: from 0 of 3 this gives 2.
      tape_instance = (id + instances - 1) % instances;
      mark_frame_for_redraw();
    }
    if (ui_key_hit(IPT_UI_RIGHT)) {
      tape_instance = (id + 1) % instances;
      mark_frame_for_redraw();
    }
  }
  if (ui_key_hit(IPT_UI_SELECT)) {
    switch (sel) {
      case row_image:
        tape_instance = (id + 1) % instances;
        break;
      case row_stop:
        // a stop of a stopped tape rewinds it to its start
        if (!(status & 1))
          image_io_seek(cassette, id, 0, 0);
        // Bit 0 is the playing flag; the other bits go back as they were read earlier in this
        // call.
        image_io_status(cassette, id, status & ~1);
        break;
      case row_play:
        image_io_status(cassette, id, status | 1);
        break;
      case row_rewind:
        image_io_seek(cassette, id, -tape_step, 1);
        break;
      case row_forward:
        image_io_seek(cassette, id, tape_step, 1);
        break;
      case row_return:
        return redrawn(0);
      default:
        break;
    }
    mark_frame_for_redraw();
  }
  if (const int answer = leave_keys(); answer <= 0)
    return redrawn(answer);
  return sel + 1;
}

// Restores the default pattern and lets the next listing enter the start folder again. The cleared
// entry has no buffer, so text_entry_edit changes nothing until text_entry_start is called.
void file_manager_reset() {
  fs_free();
  bounded_strcpy(file_pattern, default_pattern, sizeof file_pattern);
  start_folder_entered = false;
  remembered_row = 0;
  tape_instance = 0;
  entry = TextEntry{};
}

// Goes further than file_manager_reset: fs_chosen_name and pattern_edit take their initial values
// as well.
void file_manager_state_reset() {
  fs_free();
  file_manager_state = FileManagerState{};
}
