// The device layer's menus of the on-screen main menu: the file manager (every
// device instance of the running system with its image; a new image typed in
// or chosen in the file selector), the file selector that walks the host's
// drives and folders, the one-line text entry both use, and the tape control
// of the cassette devices.
//
// Menu functions are called once per frame with the current selection and
// answer the next one: a positive value keeps the menu open at row value - 1,
// 0 goes back to the main menu, -1 closes every menu. Between frames a
// selection may carry flags above the row (FM_TEXT_ENTRY, FM_SELECTOR). They
// draw through devices/menu_services.h, read the UI keys of the input codes
// and ask for a full redraw whenever they change something or are left. No
// state is saved.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct Bitmap;

constexpr int FM_TEXT_ENTRY = 0x1000;  // selection flag: text entry runs on that row
constexpr int FM_SELECTOR = 0x2000;    // selection flag: the file selector is open
// The file selector's answer when a file was picked: its folder and name, in
// fs_chosen_name; a path of more than 255 characters cannot be picked.
constexpr int FS_FILE_CHOSEN = -2;

constexpr int FS_MAX_ENTRIES = 4094;  // entries a list takes: every row stays below the flags
// File selector entry kinds.
enum FsKind { FS_PLAIN = 0, FS_QUIT = 1, FS_PATTERN = 2, FS_DRIVE = 3, FS_DIR = 4, FS_FILE = 5 };

int file_manager_menu(Bitmap* bitmap, int selection);
int tape_control_menu(Bitmap* bitmap, int selection);  // 0 at once while no cassette image is attached
int file_selector_menu(Bitmap* bitmap, int selection);  // FS_FILE_CHOSEN when a file was picked

// Text entry into a buffer of capacity + 1 bytes, appended from its present
// end; keys held when it starts count only once released and pressed again.
void text_entry_start(char* buffer, int capacity, int file_name_filter);
char* text_entry_edit();  // once per frame: the buffer when Enter was pressed, else null

// The file selector's list: regenerated from the remembered folder, and one
// new entry's index (the program ends when the list cannot grow).
void fs_generate_filelist();
int fs_alloc();
void fs_free();                       // the list dropped
int fs_entry_count();                 // entries of the present list
const char* fs_entry_name(int index);  // null outside the list
int fs_entry_kind(int index);          // -1 outside the list

// Everything back to a new session's state: no list, the file pattern "*.*",
// the start folder not yet entered, the first cassette.
void file_manager_reset();

// The file manager's only mutable state.
struct FileManagerState {
  char fs_chosen_name[256] = {};  // the path picked, and the file manager's typed name

  struct TextEntry {
    char* buffer;
    int position;
    int capacity;
    int filter;  // 1: file-name characters only
  };
  TextEntry entry = {};

  // The selector's parallel arrays, one slot more than the capacity for the
  // terminators the menu drawing reads.
  struct FileList {
    std::vector<const char*> names;
    std::vector<const char*> subitems;
    std::vector<uint8_t> highlight;
    std::vector<int> kinds;
    std::vector<int> order;         // the sort's permutation
    std::deque<std::string> owned;  // texts the list made; a deque never moves them
    int count = 0;
    int capacity = 0;
  };
  FileList list;
  char file_pattern[33] = "*.*";  // 32 characters
  char pattern_edit[33] = {};     // the file pattern being typed
  bool start_folder_entered = false;

  int remembered_row = 0;  // the row whose image the selector chooses
  int tape_instance = 0;
};
extern FileManagerState file_manager_state;
void file_manager_state_reset();  // as the program starts: the list freed, nothing chosen or typed
