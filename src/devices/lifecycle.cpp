// The image records of the device types, the start and stop of a system's
// devices, image replacement, and the queries and dispatchers that reach a
// device's records and operations.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "src/devices/device.h"
#include "src/machine/machine.h"
#include "src/cpu/mainloop.h"
#include "src/machine/run_options.h"
#include "src/osd.h"

namespace {

// The labels form a ring: each call of device_instance_label takes the next of the 40 buffers, so
// a returned text holds until the fortieth call after it.
constexpr int label_count = 40;
constexpr int label_size = 32;

// The image records' only mutable state.
struct LifecycleState {
  ImageRecord records[DEVICE_TYPE_COUNT][MAX_DEV_INSTANCES];
  // Records 0 to count - 1 are the attached ones and the only ones the queries reach. A counted
  // record may still have a null name, after an eject or below an instance mounted out of order.
  int record_counts[DEVICE_TYPE_COUNT];  // attached images per type
  char labels[label_count][label_size];
  int label_next;
};
LifecycleState life;

bool type_in_range(int type) { return type >= 0 && type < DEVICE_TYPE_COUNT; }

bool attached(int type, int id) { return type_in_range(type) && id >= 0 && id < life.record_counts[type]; }

void clear_info(ImageRecord& r) {
  for (char*& field : r.info) {
    std::free(field);
    field = nullptr;
  }
}

const DeviceEntry* running_devices() {
  const SystemDriver* system = Machine->system;
  return system ? system->device_list : nullptr;
}

// The running system's device of type, walking up to the row of count 0.
const DeviceEntry* device_of_type(int type) {
  for (const DeviceEntry* d = running_devices(); d && d->count != 0; ++d)
    if (d->type == type)
      return d;
  return nullptr;
}

// The first device of type whose slot is set; the caller reads the slot.
template <typename Slot>
const DeviceEntry* device_with_slot(int type, Slot DeviceEntry::*slot) {
  // A row of the right type with an empty slot is passed over, so a later row of that type can
  // still answer; device_of_type stops at the first.
  for (const DeviceEntry* d = running_devices(); d && d->count != 0; ++d)
    if (d->type == type && d->*slot)
      return d;
  return nullptr;
}

// A driver's device of type, walking up to the row of type 0.
const DeviceEntry* listed_device(const DeviceEntry* list, int type) {
  for (const DeviceEntry* d = list; d && d->type != 0; ++d)
    if (d->type == type)
      return d;
  return nullptr;
}

// The console line refusing an image for which its type has no record left.
void refuse_extra_image(const CmdlineImage& image, int takes) {
  console_printf(" ERROR: Too many images for Device [%s] - [%s] refused, it takes %d\n",
                 devtype_long_label(image.type), image.name, takes);
}

// Every registered name has a device of its type. A name past the instances
// of its device is left out with a warning, and the system runs with the
// ones before it; used tells which names are attached.
int check_registered_images(const DeviceEntry* list, bool (&used)[max_cmdline_images]) {
  int named[DEVICE_TYPE_COUNT] = {};
  for (int i = 0; i < run_options.cmdline_images_used; ++i) {
    const CmdlineImage& image = run_options.cmdline_images[i];
    const DeviceEntry* device = type_in_range(image.type) ? listed_device(list, image.type) : nullptr;
    if (!device) {
      console_printf(" ERROR: Device [%s] is not supported by this system\n", devtype_long_label(image.type));
      return 1;
    }
    int instances = device->count < MAX_DEV_INSTANCES ? device->count : MAX_DEV_INSTANCES;
    // The count goes up before the comparison: with a device of 2 instances, the third name makes
    // 3 <= 2 false and stays unused, as do later ones of its type.
    used[i] = ++named[image.type] <= instances;
    if (!used[i]) {
      const char* label = devtype_long_label(image.type);
      console_printf("Warning: %s %s is not used: the %s device takes %d %s\n", label, image.name, label, instances,
                     instances == 1 ? "image" : "images");
    }
  }
  return 0;
}

// The registered names, those of used only when it is given, into their
// type's records in order.
int assign_images(const bool* used) {
  log_to_error_file("Distributing Images to Devices...\n");
  // Old names are freed in every record, counted or not, but the counts are left alone. New names
  // are appended from the current count, so it must be 0 for the first name to land in record 0.
  for (auto& of_type : life.records)
    for (ImageRecord& r : of_type) {
      std::free(r.name);
      r.name = nullptr;
    }
  for (int i = 0; i < run_options.cmdline_images_used; ++i) {
    if (used && !used[i])
      continue;
    const CmdlineImage& image = run_options.cmdline_images[i];
    // Tested here as well because images_assign_to_types comes in without check_registered_images.
    if (image.type < 0 || image.type >= DEVICE_TYPE_COUNT) {
      console_printf(" Invalid Device type %d for %s\n", image.type, image.name);
      return 1;
    }
    int& count = life.record_counts[image.type];
    if (count >= MAX_DEV_INSTANCES) {
      refuse_extra_image(image, MAX_DEV_INSTANCES);
      return 1;
    }
    char* copy = image.name ? strdup(image.name) : nullptr;
    if (!copy) {
      console_printf(" ERROR - dupe() failed\n");
      return 1;
    }
    life.records[image.type][count++].name = copy;
  }
  return 0;
}

}  // namespace

int images_assign_to_types() { return assign_images(nullptr); }

// Names are in the records before the first init runs, so an init can look its image up by
// instance number. A failure stops at once, and what was assigned and started before it stays so.
int init_devices(const SystemDriver* driver) {
  log_to_error_file("Initialising Devices...\n");
  const DeviceEntry* list = driver ? driver->device_list : nullptr;
  bool used[max_cmdline_images] = {};
  if (check_registered_images(list, used) != 0 || assign_images(used) != 0)
    return 1;
  for (const DeviceEntry* d = list; d && d->count != 0; ++d) {
    const char* name = devtype_long_label(d->type);
    // Every instance the device declares is started, with or without an image: a count of 2 and a
    // single name give init(0) and init(1).
    for (int i = 0; i < d->count; ++i) {
      console_printf("Initialising %s device #%d\n", name, i + 1);
      if (!d->init) {
        console_printf(" %s does not support init!\n", name);
      } else if (d->init(i) != 0) {
        console_printf("Driver Reports Initialisation [for %s device] failed\n", name);
        console_printf("Ensure image is valid and exists and (if needed) can be created\n");
        console_printf("Also remember that some systems cannot boot without a valid image!\n");
        return 1;
      }
    }
  }
  console_printf("Device Initialision Complete!\n");
  return 0;
}

// The exits run first, while names and info texts are still there to be read. The records of all
// types are freed after that, also those of types the running system has no device for.
void devices_release_all() {
  for (const DeviceEntry* d = running_devices(); d && d->count != 0; ++d) {
    if (!type_in_range(d->type))
      continue;
    if (d->exit) {
      for (int i = 0; i < life.record_counts[d->type]; ++i) d->exit(i);
    } else {
      log_to_error_file("%s does not support exit!\n", devtype_long_label(d->type));
    }
  }
  for (int t = 0; t < DEVICE_TYPE_COUNT; ++t) {
    for (int j = 0; j < life.record_counts[t]; ++j) {
      ImageRecord& r = life.records[t][j];
      std::free(r.name);
      clear_info(r);
      r = ImageRecord{};
    }
    life.record_counts[t] = 0;
  }
}

// The old image's exit runs before its record is emptied, and init runs after the new name is in.
// A null name leaves the instance empty yet still calls init. The old name is freed before the new
// one is copied, so name must not be the pointer mounted_image_path gave for this instance.
int instance_image_replace(int type, int id, const char* name) {
  if (!type_in_range(type))
    return 1;
  const DeviceEntry* d = device_of_type(type);
  if (!d || id < 0 || id >= d->count || id >= MAX_DEV_INSTANCES)
    return 1;
  if (d->exit)
    d->exit(id);
  // Without an init there is nothing to take up a new image, so the record keeps its old name and
  // the call answers 0.
  if (!d->init)
    return 0;
  ImageRecord& r = life.records[type][id];
  std::free(r.name);
  // the old image's title and maker must not follow the new one
  clear_info(r);
  r = ImageRecord{};
  // With no image attached, a name for id 2 makes the count 3, and records 0 and 1 then count with
  // null names. A null name does not lower the count.
  if (name) {
    r.name = strdup(name);
    if (!r.name)
      return 1;
    // the record is reached through the count: every instance up to id counts
    if (life.record_counts[type] <= id)
      life.record_counts[type] = id + 1;
  }
  // The restart is requested before init is tried, so it stands even when init fails.
  if (d->reset_kind == DEVICE_RESET_MACHINE)
    machine_restart_request();
  return d->init(id) != 0 ? 1 : 0;
}

ImageRecord* image_record(int type, int id) { return attached(type, id) ? &life.records[type][id] : nullptr; }

int images_of_type_count(int type) { return type_in_range(type) ? life.record_counts[type] : 0; }

const char* device_instance_label(int type, int id) {
  if (!type_in_range(type))
    return "UNKNOWN";
  life.label_next = (life.label_next + 1) % label_count;
  // Instances are shown from 1, so id 0 reads "#1"; a longer text is cut to 31 characters.
  std::snprintf(life.labels[life.label_next], label_size, "%s #%d", device_type_names[type].name, id + 1);
  return life.labels[life.label_next];
}

// Null also for an attached instance without an image. The text belongs to the record and goes
// when that is replaced or released.
const char* mounted_image_path(int type, int id) { return attached(type, id) ? life.records[type][id].name : nullptr; }

int mounted_image_size(int type, int id) { return attached(type, id) ? life.records[type][id].length : 0; }

uint32_t mounted_image_checksum(int type, int id) { return attached(type, id) ? life.records[type][id].crc : 0; }

const char* image_info_field(int type, int id, int field) {
  if (!attached(type, id) || field < 1 || field > 5)
    return nullptr;
  // Fields are numbered from 1, so field 1 is info[0] and field 5 is info[4].
  return life.records[type][id].info[field - 1];
}

void device_set_crc(int type, int id, uint32_t crc) {
  if (!type_in_range(type)) {
    log_to_error_file("device_set_crc: type out of bounds (%d)\n", type);
    return;
  }
  if (!attached(type, id)) {
    log_to_error_file("device_set_crc: id out of bounds (%d)\n", id);
    return;
  }
  life.records[type][id].crc = crc;
  log_to_error_file("device_set_crc: new_crc %08x\n", crc);
}

const char* devtype_nth_extension(int type, int n) {
  if (!type_in_range(type) || n < 0)
    return nullptr;
  const DeviceEntry* d = device_of_type(type);
  if (!d || !d->file_extensions)
    return nullptr;
  // The list is texts laid end to end and closed by an empty one. In "cas\0wav\0" with n = 1, the
  // step of strlen + 1 = 4 bytes lands on "wav"; n = 2 meets the empty text and gives null.
  const char* ext = d->file_extensions;
  for (int i = 0; *ext; ext += std::strlen(ext) + 1, ++i)
    if (i == n)
      return ext;
  return nullptr;
}

int system_has_cassette() {
  constexpr int cassette = 5;
  return listed_device(running_devices(), cassette) ? 1 : 0;
}

// The dispatchers from here on pass id on as given, attached or not. Without an operation this one
// answers 0.
int image_io_status(int type, int id, int new_status) {
  const DeviceEntry* d = device_with_slot(type, &DeviceEntry::status);
  return d ? d->status(id, new_status) : 0;
}

int image_io_seek(int type, int id, int offset, int whence) {
  const DeviceEntry* d = device_with_slot(type, &DeviceEntry::seek);
  return d ? d->seek(id, offset, whence) : 0;
}

int image_io_tell(int type, int id) {
  const DeviceEntry* d = device_with_slot(type, &DeviceEntry::tell);
  return d ? d->tell(id) : 0;
}

// A missing operation answers 1 here and in device_aux_call5, where the other dispatchers that
// return a value give 0.
int device_aux_call1(int type, int id, int a, int b) {
  const DeviceEntry* d = device_with_slot(type, &DeviceEntry::aux_op1);
  return d ? d->aux_op1(id, a, b) : 1;
}

void device_aux_call2(int type, int id) {
  if (const DeviceEntry* d = device_with_slot(type, &DeviceEntry::aux_op2))
    d->aux_op2(id);
}

int device_aux_call3(int type, int id) {
  const DeviceEntry* d = device_with_slot(type, &DeviceEntry::aux_op3);
  return d ? d->aux_op3(id) : 0;
}

void device_aux_call4(int type, int id, int a) {
  if (const DeviceEntry* d = device_with_slot(type, &DeviceEntry::aux_op4))
    d->aux_op4(id, a);
}

int device_aux_call5(int type, int id, int a, int b) {
  const DeviceEntry* d = device_with_slot(type, &DeviceEntry::aux_op5);
  return d ? d->aux_op5(id, a, b) : 1;
}

void device_aux_call6(int type, int id, int a, int b) {
  if (const DeviceEntry* d = device_with_slot(type, &DeviceEntry::aux_op6))
    d->aux_op6(id, a, b);
}

// Zeroes the counts, the label ring and the pointers without freeing any text; devices_release_all
// is the one that frees.
void image_records_reset() { life = LifecycleState{}; }
