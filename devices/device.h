// Device types and the images named on the command line. A system's devices
// take software images (cartridges, disks, tapes, ...); each type has a long
// name and a brief name, both of which are also the command-line options that
// attach an image. Registration only records the names in run_options; the
// images are handed to the devices when a machine starts.
#pragma once

#include <cstdint>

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
// Empty slots are null.
struct DeviceEntry {
  int32_t type;                 // device type 1-12
  int32_t count;                // instances
  const char* file_extensions;  // NUL-terminated names, ended by an empty one
  int32_t reset_kind;           // 1: a new image asks for a machine reset
  intptr_t unused1;
  int (*init)(int id);          // 0 ok
  void (*exit)(int id);
  intptr_t unused2;
  int (*aux_op1)(int id, int a, int b);
  void (*aux_op2)(int id);
  int (*status)(int id, int new_status);  // new status -1: only ask
  int (*seek)(int id, int offset, int whence);
  int (*tell)(int id);
  int (*aux_op3)(int id);
  void (*aux_op4)(int id, int a);
  int (*aux_op5)(int id, int a, int b);
  void (*aux_op6)(int id, int a, int b);
  uint32_t (*partialcrc)(const uint8_t* buffer, uint32_t length);  // image checksum
};

constexpr int32_t DEVICE_RESET_MACHINE = 1;

// Checks the device-type table's order and completeness; 1 after a console
// line for each fault, else 0.
int devices_validity_check();
// Machine start and stop of the driver's devices. Not built yet: stand-ins
// that start no device (0 ok).
int init_devices(const SystemDriver* driver);
void devices_release_all();
