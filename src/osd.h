// The host services the core, devices, chips and systems call. The host layer
// (host/) implements them; nothing below the host includes a host header, only
// this one. It declares services only: what the core reads of the options
// comes in the run options (src/machine/run_options.h), which the host fills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct FakeFileHandle;

// A bitmap the host allocates for the core: rows of width pixels at depth 8,
// 15, 16 or 32 bits (15 and 16 store 2 bytes a pixel). line[y] is pixel 0 of
// row y; rows -16 to height + 15 exist, each with 16 spare pixels either side.
struct Bitmap {
  int32_t width;
  int32_t height;
  int32_t depth;
  void* base;   // the one allocation behind every row
  void** line;  // row pointers; line[-16] .. line[height + 15] are valid
};

// Bytes from one row of a bitmap to the next.
inline int32_t bitmap_row_bytes(const Bitmap* bitmap) {
  return static_cast<int32_t>(static_cast<const uint8_t*>(bitmap->line[1]) -
                              static_cast<const uint8_t*>(bitmap->line[0]));
}

// What a file is for; it decides where osd_fopen looks and how it opens.
enum FileKind {
  FK_ROM = 1,
  FK_SAMPLE,
  FK_NVRAM,
  FK_SCORES,
  FK_SCORE_DEFS,
  FK_SETTINGS,
  FK_INPUT_LOG,
  FK_SAVED_STATE,
  FK_ARTWORK,
  FK_MEMCARD,
  FK_SNAPSHOT,
  FK_DATAFILE,
  FK_CHEAT,
  FK_LANGUAGE,
  FK_IMAGE_READ,
  FK_IMAGE_UPDATE,
};

// The one diagnostic sink: printf-style, written to "error.log" only while the
// option log is on; returns what the formatted write returned, 0 when off.
int log_to_error_file(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Around a machine run: window and input devices up (0 = success), and down.
int osd_startup();
void osd_shutdown();

// How the image kinds (FK_IMAGE_READ, FK_IMAGE_UPDATE) open: "rb", "wb",
// "r+b", and "r+b" falling back to "w+b", which creates the file.
enum ImageOpenMode {
  IMG_ACCESS_READ = 0,
  IMG_ACCESS_CREATE = 1,
  IMG_ACCESS_UPDATE = 2,
  IMG_ACCESS_UPDATE_OR_CREATE = 3,
};

// Files: the handle of a system's (or set's) file of a kind, or null when it
// cannot be found or opened as asked (write: 0 read, 1 write; the image kinds
// take an ImageOpenMode instead). The handle is a plain stream, or the whole
// file or a zip member held in memory with its CRC-32. Closing frees it.
FakeFileHandle* osd_fopen(const char* game, const char* filename, int kind, int write);
// The one open path for a path the core opens as a plain stream (zip
// archives, ini-like files): only a regular file is opened, and never
// blocking (a pipe in its place is refused). Null when it is not there or
// cannot be opened.
FILE* osd_open_regular(const char* path, const char* mode);
// 1-based index of the next directory of kind's list that holds the set name
// (null: go on after the last hit), or 0; FK_SNAPSHOT: 1 when name.png exists.
int osd_set_exists(const char* name, int kind);
// Length and CRC-32 of a ROM file of game's set without loading it into a
// handle: 0 when found, -1 otherwise. crc given in finds a zip member by CRC;
// a zip member whose data fails the CRC its archive records is reported as
// damaged and not found there.
int osd_fchecksum(const char* game, const char* filename, unsigned int* length, unsigned int* crc);
// After an image lookup (FK_IMAGE_READ) of game's filename found nothing: 1
// with a short reason in text when one of its places held what could not be
// taken ("a folder, not a file", "not a regular file", "unreadable (Permission
// denied)", "not read from <zip archive>"), 0 when every place was empty or
// the last such lookup was of another file.
int osd_image_fault(const char* game, const char* filename, char* text, int size);
// After a ROM lookup (FK_ROM) of game's filename found nothing: 1 with the
// reason a place that holds it could not be taken ("bios/coleco.rom: a
// folder, not a file"), else 0 (nothing there at all).
int osd_rom_fault(const char* game, const char* filename, char* text, int size);
// The one-line loading notice ("loading <name>", null clears it); answers 0.
int osd_show_loading_message(const char* name);

// Handle operations; each answers for plain streams and memory images alike
// (a memory image is never written, and never read outside its bytes).
int osd_handle_read(FakeFileHandle* handle, void* buffer, int length);        // bytes read
int osd_handle_write(FakeFileHandle* handle, const void* data, int length);   // bytes written
int osd_handle_seek(FakeFileHandle* handle, int offset, int whence);          // 0 start, 1 current, 2 end
void osd_handle_close(FakeFileHandle* handle);                                // null allowed
int osd_handle_length(FakeFileHandle* handle);                                // bytes; INT_MAX from 2 GB up
uint32_t osd_handle_crc(FakeFileHandle* handle);                              // 0 for plain streams
int osd_handle_next_byte(FakeFileHandle* handle);                             // 0-255, -1 at the end
int osd_handle_push_back(int byte, FakeFileHandle* handle);
char* osd_handle_line(char* buffer, int size, FakeFileHandle* handle);        // null at the end
int osd_handle_at_end(FakeFileHandle* handle);
int osd_handle_offset(FakeFileHandle* handle);                                // -1 for memory images
// Reads and writes of 16-bit pairs with their two bytes exchanged, and a read
// of count bytes into every step-th byte of buffer.
int osd_handle_read_swapped(FakeFileHandle* handle, void* buffer, int length);
int osd_handle_write_swapped(FakeFileHandle* handle, void* data, int length);
int osd_handle_read_strided(FakeFileHandle* handle, void* buffer, int count, int step);

// Bitmaps: a zeroed bitmap, or null (unknown depth, or no memory); release
// takes null too.
Bitmap* osd_alloc_bitmap(int width, int height, int depth);
void osd_release_bitmap(Bitmap* bitmap);

// Pens: the numbers the core writes into its bitmaps for colours. Set up once
// a run, after the display opened: one pen per RGB triplet into pens (direct
// colour: the pens of pure red, green and blue in entries 0-2), the
// debugger's 16 pens when debug_pens is given; modifiable allows
// osd_modify_pen. Answers 0, or 1 when out of memory.
int osd_setup_colors(int count, const uint8_t* rgb, uint32_t* pens, int modifiable,
                     const uint8_t* debug_palette, uint32_t* debug_pens);
void osd_modify_pen(int pen, uint8_t r, uint8_t g, uint8_t b);  // shown from the next drawn frame
void osd_query_pen_rgb(int pen, uint8_t* r, uint8_t* g, uint8_t* b);  // the colour the display shows
void osd_display_gamma_level_set(float gamma);  // 0.5 to 2.0
float osd_display_gamma_level();
void osd_display_brightness_level_set(int percent);
int osd_display_brightness_level();

// The display around a machine run: opened for frames of a size, depth, rate,
// video flags and orientation (0 ok, 1 failure), and closed again.
int osd_open_display(int width, int height, int depth, int fps, uint32_t video_flags, int orientation);
void osd_end_display();
// The visible area in screen-bitmap coordinates has moved.
void osd_visible_rect_moved(int min_x, int max_x, int min_y, int max_y);
// An inclusive rectangle of the screen bitmap has changed (dirty tracking).
void osd_dirty_rect(int x1, int y1, int x2, int y2);
// 1 when the host will not show the current frame, else 0.
int osd_frame_dropped();
// One finished frame: lights, pacing, display, hot keys, events and input.
void osd_present_frame(Bitmap* bitmap, Bitmap* debug_bitmap, uint32_t led_bits);
// The UI's snapshot key: the bitmap as a PNG snapshot file.
void osd_take_snapshot(Bitmap* bitmap);
// The UI's pause: 1 freezes (input devices released, colours dimmed), 0 resumes.
void osd_freeze(int freeze);
// The debugger takes control (1: its window shown, with the focus) or gives it up (0).
void osd_show_debugger(int show);

// Sound: the host's stream of mixed frames, opened once at sound start (mono,
// or stereo when the flag is set) and closed at sound stop. Each push hands
// one frame of 16-bit signed samples, interleaved left/right when stereo, as
// many per channel as the host last asked for; open and push answer how many
// the next frame shall have (0 with the machine's sample rate 0).
int osd_sound_open(int stereo);
int osd_sound_frame_push(const int16_t* samples);
void osd_sound_close();
// The UI's volume: an attenuation in dB, kept within -32..0 and applied to
// the stream at once (the option volume is its value at the start).
void osd_attenuation_set(int decibels);
int osd_attenuation();
// 0 silences the stream (pause, debugger), 1 gives it the attenuation back;
// the attenuation itself is kept.
void osd_sound_gate(int on);

// Input: the host's key list and joystick list (joystick directions and
// buttons, mouse buttons), each ended by an entry with a null name. An item
// carries its standard input code (0-104 keys, 105-144 joystick codes) or
// IC_HOST_ONLY (0x8001). Null while the input devices are closed.
struct HostCodeInfo {
  const char* name;
  uint32_t host_code;
  uint32_t standard_code;
};
const HostCodeInfo* osd_keyboard_items();
const HostCodeInfo* osd_stick_items();
int osd_key_code_pressed(uint32_t host_key);  // non-zero when the key is down
void osd_key_queries_begin();  // until the end, key queries share the first one's clock reading
void osd_key_queries_end();
// Whether key answers may be kept: 0 while a query can answer otherwise than
// the last one for the same key with no poll between (a quit is pending, so
// each Esc query flips; or no window is on screen, so a query takes the
// console's key); else a number that changes whenever a key's answer may:
// while it stays the same, every key answers as it last did. Ask it after a
// run's first query, which may poll.
uint32_t osd_key_answers_epoch();
int osd_joy_code_pressed(uint32_t host_joy);  // 1 when the button is down or the axis pushed
void osd_stick_axes(int player, int* x, int* y);     // joystick player's X and Y, -128..128 (0 when absent)
void osd_mouse_delta(int player, int* dx, int* dy);  // that mouse's movement read by the last poll
// Key waits (a prompt waiting for a press): begin polls the devices at once;
// each idle step between two looks at the keys sleeps a few milliseconds,
// takes in the window's events and polls again. Both answer 1 once the run
// must end (the window closed, SIGINT or SIGTERM), else 0.
int osd_key_wait_begin();
// 1 once the run must end, as the key waits answer, without polling: for
// prompts that read the keys more than once a pass, where the Esc answers
// a pending quit gives may never line up with their cancel test.
int osd_quit_pending();
int osd_key_wait_idle();
// A start-up screen waiting for keys (waits: what it waits for, "the legal
// notice waits for O, then K"): 1 once no key can ever come, in a headless
// run whose input script has given all its keys or that has none, after
// one line on standard error saying so; the screen then ends the run, and
// the program ends with status 1. Else 0.
int osd_key_wait_unanswerable(const char* waits);
// A monotonic millisecond clock, wrapping at 2^32 (the input recording's window).
uint32_t osd_clock_ms();
// The host's own changes to the default input table, before the user's
// settings are applied, rows rewritten in place up to the terminator: the
// configuration menu's sequence always (so Alt+Tab does not open it), and
// with the option hotrod or hotrodse the arcade control panels' keys.
struct DefaultInputRow;
void osd_hotrod_remap(DefaultInputRow* table);
// Typed-character entry: this host offers none, so always 0 (no character).
int osd_read_typed_char(int flush);
// Joystick calibration: this host needs none (required answers 0, so the UI
// offers none); the steps do nothing and the hint is null (finished).
int osd_axis_setup_required();
void osd_axis_setup_open();
void osd_axis_setup_record();
void osd_axis_setup_close();
const char* osd_axis_setup_hint();

// Folders, for the file selector: a remembered current directory of the
// host's (never the process's own), listings of a directory and the host's
// drives. Relative paths count from the remembered directory.
struct DirListing;  // the host's own record of an open listing
const char* folder_current();  // the remembered directory, ending in the path separator
// Makes path the remembered directory when it can be listed; else no change.
void folder_enter(const char* path);
// The entries of directory matching pattern ("*", "?", "*.*" every name), "."
// and ".." first; null when the folder is missing or nothing matches.
DirListing* folder_open(const char* directory, const char* pattern);
// The current entry's name into buffer (when given; bounded by size) and its
// folder flag, then on to the next: the name's length, or 0 (and an empty
// buffer) at the end.
int folder_next_name(DirListing* listing, char* buffer, std::size_t size, int* is_dir);
void folder_close(DirListing* listing);  // null is allowed
int drive_count();
const char* drive_name(int index);     // the drive's root text; "" past the count
void drive_change(const char* drive);  // enters the drive's root

// The file manager's device row asks the host to choose an image file: 1 with
// the chosen name in name, 0 when the host offers no choice of its own (the
// menu goes on with its selector); other results make the menu do nothing.
int osd_pick_file_native(int row, char* name);
