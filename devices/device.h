// Device types and the images named on the command line. A system's devices
// take software images (cartridges, disks, tapes, ...); each type has a long
// name and a brief name, both of which are also the command-line options that
// attach an image. Registration only records the names in run_options; the
// images are handed to the devices when a machine starts.
#pragma once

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
