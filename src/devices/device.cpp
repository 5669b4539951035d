/*
 * Names the device types, prints to the console and records the images named on the command line.
 * A registration checks the type and the room left, copies the name and appends it to run_options.
 * Labels are read from the table with the type number as index, which is why the validity check
 * wants each row at its own index.
 */
#include "src/devices/device.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "src/machine/run_options.h"
#include "src/machine/term_text.h"
#include "src/osd.h"

// One row more than there are types: the end row's type, 13, stops the walk in
// devices_table_check.
const DeviceTypeName device_type_names[DEVICE_TYPE_COUNT + 1] = {
    {0, "NONE", "NONE"},
    {1, "cartridge", "cart"},
    {2, "floppydisk", "flop"},
    {3, "harddisk", "hard"},
    {4, "cylinder", "cyln"},
    {5, "cassette", "cass"},
    {6, "punchcard", "pcrd"},
    {7, "punchtape", "ptap"},
    {8, "printer", "prin"},
    {9, "serial", "serl"},
    {10, "parallel", "parl"},
    {11, "snapshot", "dump"},
    {12, "quickload", "quik"},
    {DEVICE_TYPE_COUNT, "", ""},
};

namespace {

bool known_type(int type) { return type >= 0 && type < DEVICE_TYPE_COUNT; }

}  // namespace

int console_printf(const char* format, ...) {
  if (run_options.quiet_host)
    return 0;
  va_list args;
  va_start(args, format);
  int written = term_vprintf(stdout, format, args);
  va_end(args);
  return written;
}

int register_device(int type, const char* name) {
  if (type < 1 || type >= DEVICE_TYPE_COUNT) {
    console_printf("register_device() failed! - device type [%d] is not valid\n", type);
    return -1;
  }
  if (run_options.cmdline_images_used >= max_cmdline_images) {
    console_printf("Too many image names specified!\n");
    return -1;
  }
  // The copy comes before the slot is taken, so a null name or a failed strdup returns -1 with
  // cmdline_images_used unchanged.
  char* copy = name ? strdup(name) : nullptr;
  if (!copy)
    return -1;
  console_printf("Image [%s] Registered for Device [%s]\n", name, device_type_names[type].name);
  CmdlineImage& image = run_options.cmdline_images[run_options.cmdline_images_used++];
  image.name = copy;
  image.type = type;
  return 0;
}

const char* devtype_long_label(int type) {
  return known_type(type) ? device_type_names[type].name : "UNKNOWN";
}

const char* devtype_short_label(int type) {
  return known_type(type) ? device_type_names[type].brief_name : "UNKNOWN";
}

int devices_table_check(const DeviceTypeName* table, int rows) {
  int result = 0;
  int i = 0;
  // Stops at the end row or after rows rows. With the end row at index 11, i stays below 13 and an
  // entry is reported missing.
  for (; i < rows && table[i].type != DEVICE_TYPE_COUNT; ++i) {
    if (table[i].type != i) {
      console_printf("PLEN Validity Error - Device struct array order mismatch\n");
      result = 1;
    }
  }
  // the end row belongs at index 13, after a row for each type
  if (i < DEVICE_TYPE_COUNT) {
    console_printf("PLEN Validity Error - Device struct entry missing\n");
    result = 1;
  }
  return result;
}

int devices_validity_check() { return devices_table_check(device_type_names, DEVICE_TYPE_COUNT + 1); }
