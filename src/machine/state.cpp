/*
 * Keeps a sorted registry of pointers to live variables and moves their contents to and from one
 * in-memory image of a saved-state file. A save lays out and allocates the image, fills it tag by
 * tag and writes it in one go; a load reads and checks the image before the copy passes touch a
 * variable. Both walk the registry in the same order, so the registrations must not change between
 * the first and last step of a transfer. A null transfer image means none is under way, and the
 * copy passes then do nothing.
 */
#include "src/machine/state.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/machine/popup.h"

// Saved-state file: a 24-byte header, then every item in registry order
// (modules by name, instances 0-24, items by name), count x size bytes each.
//   0  8  "TOBUSAVE"
//   8  1  version 1
//   9  1  flags: bit 0 sound was off, bit 1 data big-endian (never written here)
//  10 10  system short name, zero-padded
//  20  4  signature (state_layout_crc), little-endian
StateSaveState state_save;

// Drops the pointers without freeing the lists behind them; state_registry_clear is the one that
// frees.
void state_save_reset() { state_save = StateSaveState{}; }

namespace {

constexpr char state_magic[8] = {'T', 'O', 'B', 'U', 'S', 'A', 'V', 'E'};
constexpr uint8_t state_version = 1;
constexpr uint8_t flag_sound_off = 0x01;
constexpr uint8_t flag_big_endian = 0x02;
constexpr int name_field = 10;
constexpr size_t name_limit = name_field - 1;  // the field keeps a terminating zero
// 8 + 2 + 10 + 4 = 24, so the first item starts right behind the signature.
static_assert(sizeof state_magic + 2 + name_field + 4 == STATE_HEADER_SIZE);

// Indexed by StateItemType, so the order must follow the enum. These are sizes in the file:
// ITEM_INT takes 4 bytes there.
constexpr int item_sizes[8] = {1, 1, 2, 2, 4, 4, 4, 8};

// Can be called with no transfer under way, since free accepts null. The file handle is forgotten,
// not closed.
void transfer_release() {
  std::free(state_save.transfer.image);
  state_save.transfer = StateTransfer{};
}

size_t item_bytes(const StateItem* item) {
  return static_cast<size_t>(item->count) * static_cast<size_t>(item_sizes[item->type]);
}

// Visits modules by name, then instances 0 to 24, then items by name. File offsets follow from
// this order, and state_layout_crc walks the lists the same way.
template <typename Fn>
void each_item(Fn fn) {
  for (StateGroup* g = state_save.groups; g; g = g->next)
    for (StateItem* list : g->items)
      for (StateItem* item = list; item; item = item->next)
        fn(item);
}

// Offsets from the end of the header in registry order; answers the file size.
size_t assign_offsets() {
  // Items are packed without alignment gaps: three u8 followed by two u16 get offsets 24 and 27,
  // and the file size is 31. An item may therefore start at an odd address in the image and has to
  // be copied bytewise.
  size_t offset = STATE_HEADER_SIZE;
  each_item([&](StateItem* item) {
    item->offset = static_cast<uint32_t>(offset);
    offset += item_bytes(item);
  });
  return offset;
}

// Shifts make the result independent of the host's byte order: 0x01020304 is stored as 04 03 02
// 01.
void put_le32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t get_le32(const uint8_t* in) {
  return uint32_t{in[0]} | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16 | uint32_t{in[3]} << 24;
}

// Turns each element around in place: with size 4, byte 0 changes places with byte 3 and byte 1
// with byte 2.
void reverse_elements(uint8_t* data, int count, int size) {
  for (int i = 0; i < count; ++i) {
    uint8_t* e = data + static_cast<size_t>(i) * size;
    for (int a = 0, b = size - 1; a < b; ++a, --b) {
      uint8_t t = e[a];
      e[a] = e[b];
      e[b] = t;
    }
  }
}

char* copy_name(const char* name) {
  size_t n = std::strlen(name) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy)
    std::memcpy(copy, name, n);
  return copy;
}

// The module's record, inserted in name order when new; null when out of memory.
StateGroup* group_for(const char* module) {
  // link addresses the pointer that leads to the current record, so inserting at the head, in the
  // middle or at the end is the same two assignments.
  StateGroup** link = &state_save.groups;
  while (*link && std::strcmp((*link)->name, module) < 0)
    link = &(*link)->next;
  if (*link && std::strcmp((*link)->name, module) == 0)
    return *link;
  // The zeroed record starts with all its instance lists empty.
  StateGroup* g = static_cast<StateGroup*>(std::calloc(1, sizeof(StateGroup)));
  char* name = copy_name(module);
  // Either allocation may have failed alone; freeing both covers each case, as free ignores null.
  if (!g || !name) {
    std::free(g);
    std::free(name);
    return nullptr;
  }
  g->name = name;
  g->next = *link;
  *link = g;
  return g;
}

// Stores the address of the data, not its contents, so the variable must outlive its registration.
// A failure is logged and the item stays out of the layout; the caller gets no result to test.
void register_item(const char* module, int instance, const char* name, int type, void* data, int count) {
  if (instance < 0 || instance >= STATE_INSTANCES) {
    log_to_error_file("Bad save state instance (%s, %d, %s)\n", module, instance, name);
    return;
  }
  StateGroup* g = group_for(module);
  if (!g) {
    log_to_error_file("malloc failed in ss_register_entry\n");
    return;
  }
  StateItem** link = &g->items[instance];
  while (*link && std::strcmp((*link)->name, name) < 0)
    link = &(*link)->next;
  // The tag is not compared, so the same module, instance and name under another tag still counts
  // as a duplicate.
  if (*link && std::strcmp((*link)->name, name) == 0) {
    log_to_error_file("Duplicate save state registration entry (%s, %d, %s)\n", module, instance, name);
    return;
  }
  StateItem* item = static_cast<StateItem*>(std::calloc(1, sizeof(StateItem)));
  char* copy = copy_name(name);
  if (!item || !copy) {
    std::free(item);
    std::free(copy);
    log_to_error_file("malloc failed in ss_register_entry\n");
    return;
  }
  *item = StateItem{*link, copy, type, data, count, state_save.state_tag, 0};
  *link = item;
}

void register_function(StateFuncNode** list, void (*function)()) {
  for (StateFuncNode* n = *list; n; n = n->next) {
    // One function may be registered again under a different tag; it then runs in the pass of
    // each.
    if (n->function == function && n->tag == state_save.state_tag) {
      log_to_error_file("Duplicate save state function (%d, 0x%x)\n", state_save.state_tag,
                        static_cast<unsigned>(reinterpret_cast<uintptr_t>(function)));
      std::exit(1);
    }
  }
  StateFuncNode* node = static_cast<StateFuncNode*>(std::malloc(sizeof(StateFuncNode)));
  if (!node) {
    log_to_error_file("malloc failed in ss_register_func\n");
    return;
  }
  *node = StateFuncNode{*list, function, state_save.state_tag};
  *list = node;
}

void run_functions(const StateFuncNode* list) {
  for (const StateFuncNode* n = list; n; n = n->next)
    if (n->tag == state_save.state_tag)
      n->function();
}

// Takes the head by reference and leaves it null, so the list can be filled again afterwards.
void free_functions(StateFuncNode*& list) {
  while (list) {
    StateFuncNode* next = list->next;
    std::free(list);
    list = next;
  }
}

void crc_bytes(uLong& crc, const void* data, size_t length) {
  crc = crc32(crc, static_cast<const Bytef*>(data), static_cast<uInt>(length));
}

}  // namespace

void state_item_u8(const char* module, int instance, const char* name, uint8_t* data, int count) {
  register_item(module, instance, name, ITEM_U8, data, count);
}
void state_item_i8(const char* module, int instance, const char* name, int8_t* data, int count) {
  register_item(module, instance, name, ITEM_I8, data, count);
}
void state_item_u16(const char* module, int instance, const char* name, uint16_t* data, int count) {
  register_item(module, instance, name, ITEM_U16, data, count);
}
void state_item_i16(const char* module, int instance, const char* name, int16_t* data, int count) {
  register_item(module, instance, name, ITEM_I16, data, count);
}
void state_item_u32(const char* module, int instance, const char* name, uint32_t* data, int count) {
  register_item(module, instance, name, ITEM_U32, data, count);
}
void state_item_i32(const char* module, int instance, const char* name, int32_t* data, int count) {
  register_item(module, instance, name, ITEM_I32, data, count);
}
void state_item_int(const char* module, int instance, const char* name, int* data) {
  register_item(module, instance, name, ITEM_INT, data, 1);
}
void state_item_double(const char* module, int instance, const char* name, double* data, int count) {
  register_item(module, instance, name, ITEM_DOUBLE, data, count);
}

void state_hook_before_save(void (*function)()) { register_function(&state_save.before_save, function); }
void state_hook_after_load(void (*function)()) { register_function(&state_save.after_load, function); }

void state_registry_tag_set(int tag) { state_save.state_tag = tag; }

// The description behind the signature, in registry order: per module its name
// and a zero; per instance one byte of its number, then per item its name, a
// zero, a type byte and the count as 4 bytes little-endian.
uint32_t state_layout_crc() {
  // Covers names, instance numbers, types and counts, but not tags, addresses or values. As the
  // lists are sorted, the order in which modules register does not alter the result.
  uLong crc = crc32(0L, Z_NULL, 0);
  for (const StateGroup* g = state_save.groups; g; g = g->next) {
    // The terminating zero is hashed too, which keeps a name apart from the bytes that follow it.
    crc_bytes(crc, g->name, std::strlen(g->name) + 1);
    for (int i = 0; i < STATE_INSTANCES; ++i) {
      uint8_t instance = static_cast<uint8_t>(i);
      // The number goes in even for an instance without items.
      crc_bytes(crc, &instance, 1);
      for (const StateItem* item = g->items[i]; item; item = item->next) {
        crc_bytes(crc, item->name, std::strlen(item->name) + 1);
        uint8_t entry[5];
        entry[0] = static_cast<uint8_t>(item->type);
        put_le32(entry + 1, static_cast<uint32_t>(item->count));
        crc_bytes(crc, entry, sizeof entry);
      }
    }
  }
  return static_cast<uint32_t>(crc);
}

void state_save_save_begin(FakeFileHandle* file) {
  transfer_release();
  size_t size = assign_offsets();
  // Zeroed, so name padding and items whose tag gets no copy pass are written as zeros.
  state_save.transfer.image = static_cast<uint8_t*>(std::calloc(size, 1));
  if (!state_save.transfer.image) {
    log_to_error_file("malloc failed in state_save_save_begin\n");
    return;
  }
  state_save.transfer.file = file;
  state_save.transfer.size = size;
}

void state_save_copy_items() {
  if (!state_save.transfer.image)
    return;
  // Run before the copy, so a function can still bring its registered variables up to date for the
  // image.
  run_functions(state_save.before_save);
  each_item([](StateItem* item) {
    // Items of other tags keep what earlier passes put in the image.
    if (item->tag != state_save.state_tag)
      return;
    uint8_t* out = state_save.transfer.image + item->offset;
    if (item->type == ITEM_INT) {
      const int* values = static_cast<const int*>(item->data);
      for (int i = 0; i < item->count; ++i)
        put_le32(out + 4 * i, static_cast<uint32_t>(values[i]));
    } else {
      std::memcpy(out, item->data, item_bytes(item));
    }
  });
}

void state_save_end() {
  if (!state_save.transfer.image)
    return;
  uint8_t* header = state_save.transfer.image;
  std::memcpy(header, state_magic, sizeof state_magic);
  header[8] = state_version;
  header[9] = Machine->sample_rate == 0 ? flag_sound_off : 0;
  const char* name = Machine->system ? Machine->system->name : "";
  size_t n = std::strlen(name);
  // Copies at most 9 bytes, so a 12-character name loses its last three; the zeroed image supplies
  // the terminator.
  std::memcpy(header + 10, name, n < name_limit ? n : name_limit);
  put_le32(header + 20, state_layout_crc());
  osd_handle_write(state_save.transfer.file, state_save.transfer.image, static_cast<int>(state_save.transfer.size));
  transfer_release();
}

// Reads no more than the registered layout needs and copies nothing into the
// machine unless the whole layout is there: a short or foreign file changes
// nothing.
int state_load_open(FakeFileHandle* file) {
  transfer_release();
  // Taken from the present registrations, so every module must have registered before a load is
  // opened.
  uint32_t expected = state_layout_crc();
  size_t needed = assign_offsets();
  uint8_t* image = static_cast<uint8_t*>(std::calloc(needed, 1));
  if (!image) {
    log_to_error_file("malloc failed in state_load_open\n");
    return 1;
  }
  int length = osd_handle_length(file);
  size_t want = length > 0 ? static_cast<size_t>(length) : 0;
  // Bytes beyond the layout are left unread: with 31 needed, a 40-byte file gives 31 and a 28-byte
  // file gives 28, which is refused further down.
  if (want > needed)
    want = needed;
  int got = want ? osd_handle_read(file, image, static_cast<int>(want)) : 0;
  size_t have = got > 0 ? static_cast<size_t>(got) : 0;

  // Frees the local image while state_save.transfer is still empty, so copy passes after a refusal
  // do nothing.
  auto refuse = [&]() {
    std::free(image);
    return 1;
  };
  // The header must be complete before its fields are looked at.
  if (have < STATE_HEADER_SIZE) {
    ui_popup_message("Error: Save file too short (%d bytes, %d expected)", static_cast<int>(have),
                     static_cast<int>(needed));
    return refuse();
  }
  if (std::memcmp(image, state_magic, sizeof state_magic) != 0) {
    ui_popup_message("Error: This is not a tobu save file");
    return refuse();
  }
  if (image[8] != state_version) {
    ui_popup_message("Error: Wrong version in save file (%d, 1 expected)", image[8]);
    return refuse();
  }
  uint32_t signature = get_le32(image + 20);
  // Tested before the full length, so a file of another layout is reported as incompatible rather
  // than as too short.
  if (signature != expected) {
    ui_popup_message("Error: Incompatible save file (signature %08x, expected %08x)", signature, expected);
    return refuse();
  }
  if (have < needed) {
    ui_popup_message("Error: Save file too short (%d bytes, %d expected)", static_cast<int>(have),
                     static_cast<int>(needed));
    return refuse();
  }

  uint8_t flags = image[9];
  // A difference in sound gives a warning and the load goes on; sound does not enter into the
  // signature.
  bool saved_without_sound = flags & flag_sound_off;
  bool sound_off = Machine->sample_rate == 0;
  if (saved_without_sound && !sound_off)
    ui_popup_message("Warning: Game was saved with sound off, but sound is on.  Result may be interesting.");
  if (!saved_without_sound && sound_off)
    ui_popup_message("Warning: Game was saved with sound on, but sound is off.  Result may be interesting.");

  // The image is handed to the copy passes once every check has passed; from here state_load_end
  // frees it.
  state_save.transfer.file = file;
  state_save.transfer.image = image;
  state_save.transfer.size = needed;
  state_save.transfer.flags = flags;
  return 0;
}

void state_load_copy_items() {
  if (!state_save.transfer.image)
    return;
  bool swap = state_save.transfer.flags & flag_big_endian;
  each_item([swap](StateItem* item) {
    if (item->tag != state_save.state_tag)
      return;
    const uint8_t* in = state_save.transfer.image + item->offset;
    // Returns before the swap below, because ints are little-endian in the file whatever the flag
    // says.
    if (item->type == ITEM_INT) {
      int* values = static_cast<int*>(item->data);
      for (int i = 0; i < item->count; ++i)
        values[i] = static_cast<int>(get_le32(in + 4 * i));
      return;
    }
    std::memcpy(item->data, in, item_bytes(item));
    int size = item_sizes[item->type];
    // Single bytes have no order to reverse.
    if (swap && size > 1)
      reverse_elements(static_cast<uint8_t*>(item->data), item->count, size);
  });
  // Run after the items of this tag are in place, so a function can rebuild what depends on them.
  run_functions(state_save.after_load);
}

void state_load_end() { transfer_release(); }

// Frees the records and their name copies but not the registered variables, which belong to the
// modules. An open transfer is dropped as well, since its offsets refer to the items just freed.
void state_registry_clear() {
  while (state_save.groups) {
    StateGroup* g = state_save.groups;
    state_save.groups = g->next;
    for (StateItem* list : g->items) {
      while (list) {
        StateItem* next = list->next;
        std::free(list->name);
        std::free(list);
        list = next;
      }
    }
    std::free(g->name);
    std::free(g);
  }
  free_functions(state_save.before_save);
  free_functions(state_save.after_load);
  transfer_release();
  state_save.state_tag = 0;
}

void state_reset_hook() {}
