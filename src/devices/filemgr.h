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
extern char fs_chosen_name[256];      // the path picked, and the file manager's typed name

// Everything back to a new session's state: no list, the file pattern "*.*",
// the start folder not yet entered, the first cassette.
void file_manager_reset();
