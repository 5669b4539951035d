// The state save: every module that has state registers it once, at set-up,
// as named items (module, instance 0-24, item name, element type, count,
// address). The registry writes all items into one saved-state file and reads
// them back; a signature over the registered layout refuses files of a
// machine whose layout differs. Items and functions carry the tag current at
// registration (0 the machine, cpu + 1 what a CPU core registered), and saving
// and loading go tag by tag so the main loop can switch each CPU's context in
// before its items are copied:
//   save: state_save_save_begin, then per tag state_registry_tag_set and
//         state_save_copy_items, then state_save_end;
//   load: state_load_open (0 = accepted), then per tag state_registry_tag_set
//         and state_load_copy_items, then state_load_end.
// Multi-byte items are stored in the host's order (little-endian); ITEM_INT
// always as 4 bytes little-endian. Refused files are reported through the UI
// pop-up; diagnostics go to the error log.
#pragma once

#include <cstddef>
#include <cstdint>

struct FakeFileHandle;

// Item types; the file holds each element in the size noted.
enum StateItemType {
  ITEM_I8 = 0,      // 1
  ITEM_U8 = 1,      // 1
  ITEM_I16 = 2,     // 2
  ITEM_U16 = 3,     // 2
  ITEM_I32 = 4,     // 4
  ITEM_U32 = 5,     // 4
  ITEM_INT = 6,     // 4, one native int
  ITEM_DOUBLE = 7,  // 8
};

constexpr int STATE_INSTANCES = 25;  // instances 0-24 of one module
constexpr int STATE_HEADER_SIZE = 24;

// One registered item; each instance's list is sorted by name.
struct StateItem {
  StateItem* next;
  char* name;      // own copy
  int type;        // ITEM_*
  void* data;      // the first element
  int count;       // elements
  int tag;         // state_tag at registration
  uint32_t offset; // position in the file, assigned at save or load
};

// One module; the modules form one list sorted by name (byte order).
struct StateGroup {
  StateGroup* next;
  char* name;  // own copy
  StateItem* items[STATE_INSTANCES];
};

// A pre-save or post-load function; new nodes go to the front.
struct StateFuncNode {
  StateFuncNode* next;
  void (*function)();
  int tag;
};

// What the begin, copy and end steps of a save or a load share.
struct StateTransfer {
  FakeFileHandle* file;
  uint8_t* image;  // the whole file: header and items
  size_t size;
  uint8_t flags;  // the loaded header's flags
};

// The registrations and the transfer under way.
struct StateSaveState {
  StateGroup* groups = nullptr;  // sorted by name
  StateFuncNode* before_save = nullptr;  // latest registration first
  StateFuncNode* after_load = nullptr;
  StateTransfer transfer = {};
  int state_tag = 0;  // the tag of registrations and of the copy passes
};
extern StateSaveState state_save;
void state_save_reset();  // forgets every registration (frees nothing), as at program start

// Registration. A second item of the same module, instance and name is
// logged and ignored.
void state_item_u8(const char* module, int instance, const char* name, uint8_t* data, int count);
void state_item_i8(const char* module, int instance, const char* name, int8_t* data, int count);
void state_item_u16(const char* module, int instance, const char* name, uint16_t* data, int count);
void state_item_i16(const char* module, int instance, const char* name, int16_t* data, int count);
void state_item_u32(const char* module, int instance, const char* name, uint32_t* data, int count);
void state_item_i32(const char* module, int instance, const char* name, int32_t* data, int count);
void state_item_int(const char* module, int instance, const char* name, int* data);
void state_item_double(const char* module, int instance, const char* name, double* data, int count);
// Functions run before a save or after a load of their tag, latest first. The
// same function twice for one tag ends the program (status 1).
void state_hook_before_save(void (*function)());
void state_hook_after_load(void (*function)());
void state_registry_tag_set(int tag);

void state_save_save_begin(FakeFileHandle* file);  // assigns offsets, allocates the image
void state_save_copy_items();                      // pre-save functions, then items of state_tag
void state_save_end();                             // header, one write, free
int state_load_open(FakeFileHandle* file);         // 0 accepted, 1 refused (pop-up says why)
void state_load_copy_items();                      // items of state_tag, then post-load functions
void state_load_end();                             // frees the image

void state_registry_clear();  // forgets every item and function (machine shutdown); tag 0
void state_reset_hook();      // at every machine reset; nothing to do
uint32_t state_layout_crc();  // the signature of the registered layout
