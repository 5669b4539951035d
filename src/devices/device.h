// Device types, the images named on the command line and the device
// lifecycle. A system's devices take software images (cartridges, disks,
// tapes, ...); each type has a long name and a brief name, both of which are
// also the command-line options that attach an image. Registration only
// records the names in run_options; at machine start they go to per-type image
// records (5 per type, no more than the device's instances) and each declared
// device instance is initialised; at machine stop the records are freed.
#pragma once

#include <cstdint>
#include "src/machine/run_options.h"

struct SystemDriver;

// One row of the device-type table: the type number and its two names.
struct DeviceTypeName {
  int type;
  const char* name;        // long name, e.g. "cartridge"
  const char* brief_name;  // short name, e.g. "cart"
};

// Type 0 is "NONE", images attach to types 1-12; 13 is the number of types and
// the type of the table's end row.
constexpr int DEVICE_TYPE_COUNT = 13;
constexpr int DEVICE_TYPE_CARTRIDGE = 1;

extern const DeviceTypeName device_type_names[DEVICE_TYPE_COUNT + 1];  // in type order, end row last

// Records an image for a type 1-12 in run_options.cmdline_images (an own copy
// of the name); 0, or -1 for a bad type, a 33rd image or a failed copy.
int register_device(int type, const char* name);
const char* devtype_long_label(int type);   // "UNKNOWN" outside 0-12
const char* devtype_short_label(int type);  // "UNKNOWN" outside 0-12

// The device layer's console: printf to standard output, silent (returns 0)
// while run_options.quiet_host is set.
int console_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A row of a driver's device list; the list ends at the first row of count 0.
// Empty slots are null, so a row names only the slots its device fills.
struct DeviceEntry {
  int32_t type = 0;                       // device type 1-12
  int32_t count = 0;                      // instances
  const char* file_extensions = nullptr;  // NUL-terminated names, ended by an empty one
  int32_t reset_kind = 0;                 // 1: a new image asks for a machine reset
  intptr_t unused1 = 0;
  int (*init)(int id) = nullptr;          // 0 ok
  void (*exit)(int id) = nullptr;
  intptr_t unused2 = 0;
  int (*aux_op1)(int id, int a, int b) = nullptr;
  void (*aux_op2)(int id) = nullptr;
  int (*status)(int id, int new_status) = nullptr;  // new status -1: only ask
  int (*seek)(int id, int offset, int whence) = nullptr;
  int (*tell)(int id) = nullptr;
  int (*aux_op3)(int id) = nullptr;
  void (*aux_op4)(int id, int a) = nullptr;
  int (*aux_op5)(int id, int a, int b) = nullptr;
  void (*aux_op6)(int id, int a, int b) = nullptr;
  uint32_t (*partialcrc)(const uint8_t* buffer, uint32_t length) = nullptr;  // image checksum
};

constexpr int32_t DEVICE_RESET_MACHINE = 1;

constexpr int MAX_DEV_INSTANCES = 5;  // image records per device type

// The image attached to one device instance. Texts are own copies, null when
// absent.
struct ImageRecord {
  char* name;      // file name; image_fopen leaves the extension it was found with
  uint32_t crc;    // 0 when none was found
  int32_t length;  // bytes
  char* info[5];   // the five fields of the image's CRC-database line
};

// Checks the device-type table's order and completeness; 1 after a console
// line for each fault, else 0. The table form checks any table of rows rows.
int devices_validity_check();
int devices_table_check(const DeviceTypeName* table, int rows);

// Machine start and stop. images_assign_to_types hands the registered names to
// the per-type records; init_devices checks every name has a device of its
// type, assigns them (a name past its device's instances is left out with a
// warning) and calls init for every declared instance (0 ok, 1 failure). devices_release_all calls exit for the attached
// images of the running system's devices and frees every record.
int images_assign_to_types();
int init_devices(const SystemDriver* driver);
void devices_release_all();
// A new image (null: none) for instance id of the running system's device of
// type: exit, new record, a reset request for DEVICE_RESET_MACHINE devices,
// init. 0 ok, 1 failure.
int instance_image_replace(int type, int id, const char* name);

// Queries; a (type, id) outside the attached images answers 0 or null.
ImageRecord* image_record(int type, int id);
int images_of_type_count(int type);
const char* device_instance_label(int type, int id);  // "cartridge #1"; valid for 39 more calls
const char* mounted_image_path(int type, int id);
int mounted_image_size(int type, int id);
uint32_t mounted_image_checksum(int type, int id);
const char* image_info_field(int type, int id, int field);  // field 1-5
void device_set_crc(int type, int id, uint32_t crc);
// Extension n (from 0) of the running system's device of type, null past the last.
const char* devtype_nth_extension(int type, int n);
int system_has_cassette();  // 1 when the running system has a cassette device

// The running system's first device of type with that slot set answers; with
// none, the default in brackets.
int image_io_status(int type, int id, int new_status);       // [0]
int image_io_seek(int type, int id, int offset, int whence);  // [0]
int image_io_tell(int type, int id);                          // [0]
int device_aux_call1(int type, int id, int a, int b);         // [1]
void device_aux_call2(int type, int id);
int device_aux_call3(int type, int id);                       // [0]
void device_aux_call4(int type, int id, int a);
int device_aux_call5(int type, int id, int a, int b);         // [1]
void device_aux_call6(int type, int id, int a, int b);

void image_records_reset();  // as the program starts: no image attached, no labels made (nothing freed)
