/*
 * Opens a device instance's image by trying names and systems in turn, then fills the image's
 * record with length, CRC and database fields. image_fopen drives the work: the search settles the
 * name and the open handle, the handle gives the length, the length feeds the CRC sources, and the
 * CRC is the key crc_database_lookup searches for. Each step needs the one before it, so their
 * order matters. The reason for a failed search stays in one static buffer until the next
 * image_fopen resets it.
 */
#include "src/devices/image.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "src/devices/device.h"
#include "src/devices/kvfile.h"
#include "src/machine/machine.h"
#include "src/machine/run_options.h"

namespace {

constexpr int max_checksummed_length = 0xFFFFF;  // larger files are not read whole for their CRC
// A longer value is cut to 1023 characters and a terminator.
constexpr int database_value_size = 1024;

// The image lookup's only mutable state.
struct ImageLookupState {
  // Why the last image_fopen found nothing, for its caller to tell the user.
  char lookup_fault[320] = "not found";
};
ImageLookupState image_lookup;

// After a name found nothing under a system: the first reason any of its
// places gives is kept over the later names and systems the lookup tries.
void note_lookup_fault(bool& noted, const char* system, const char* name) {
  // Filled apart from the shared buffer, so an answer other than 1 leaves the reason kept there
  // untouched.
  char reason[sizeof image_lookup.lookup_fault];
  if (noted || osd_image_fault(system, name, reason, sizeof reason) != 1)
    return;
  std::snprintf(image_lookup.lookup_fault, sizeof image_lookup.lookup_fault, "%s", reason);
  noted = true;
}

// The parent under which images are also looked up; the placeholder record
// "root" that parentless systems name is none.
const SystemDriver* lookup_parent(const SystemDriver* system) {
  const SystemDriver* parent = system->parent;
  if (!parent || !parent->name || std::strcmp(parent->name, "root") == 0)
    return nullptr;
  return parent;
}

// The copy comes from malloc, so crc_database_lookup can release it with free. A field of blanks
// alone gives an empty string, not null.
char* trimmed_copy(const char* begin, const char* end) {
  while (begin < end && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
  return strndup(begin, static_cast<std::size_t>(end - begin));
}

// The first checksum source: the device's own, over the whole image.
uint32_t device_partial_crc(const SystemDriver* system, int type, FakeFileHandle* handle, int length) {
  uint32_t crc = 0;
  // A CRC of 0 counts as no answer, so the walk goes on to the next entry of this type until one
  // gives another value.
  for (const DeviceEntry* d = system->device_list; d && d->count != 0 && crc == 0; ++d) {
    log_to_error_file("partialcrc() -> %08lx\n",
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(d->partialcrc)));
    if (d->type != type || !d->partialcrc)
      continue;
    // one spare byte: an empty image still gets a buffer
    auto* buffer = length >= 0 ? static_cast<uint8_t*>(std::calloc(static_cast<std::size_t>(length) + 1, 1))
                               : nullptr;
    if (!buffer) {
      log_to_error_file("failed to malloc(%d)\n", length);
      continue;
    }
    osd_handle_seek(handle, 0, SEEK_SET);
    osd_handle_read(handle, buffer, length);
    // Rewound again because the read moved the position, and image_fopen hands this same handle to
    // its caller.
    osd_handle_seek(handle, 0, SEEK_SET);
    log_to_error_file("Calling partialcrc()\n");
    crc = d->partialcrc(buffer, static_cast<uint32_t>(length));
    std::free(buffer);
  }
  return crc;
}

}  // namespace

FakeFileHandle* image_fopen(int type, int id, int kind, int mode) {
  std::snprintf(image_lookup.lookup_fault, sizeof image_lookup.lookup_fault, "not found");
  if (type < 0 || type >= DEVICE_TYPE_COUNT) {
    log_to_error_file("image_fopen: type out of range (%d)\n", type);
    return nullptr;
  }
  if (id < 0 || id >= images_of_type_count(type)) {
    log_to_error_file("image_fopen: id out of range (%d)\n", id);
    return nullptr;
  }
  ImageRecord* r = image_record(type, id);
  const SystemDriver* system = Machine->system;
  if (!r->name || !system)
    return nullptr;
  const SystemDriver* parent = lookup_parent(system);
  // Extensions are appended at this offset, and cutting here brings back the registered name.
  const std::size_t registered_length = std::strlen(r->name);

  FakeFileHandle* handle = nullptr;
  const char* found_under = nullptr;
  bool fault_noted = false;
  // Each pass tries one name under the system, then under its parent. With "game" and the
  // extensions "rom" and "bin" the names are "game", "game.rom" and "game.bin"; the loop ends at
  // the first hit or when the extensions run out.
  for (int i = 0;; ++i) {
    log_to_error_file("image_fopen: trying %s for system %s\n", r->name, system->name);
    handle = osd_fopen(system->name, r->name, kind, mode);
    found_under = system->name;
    if (!handle && kind == FK_IMAGE_READ)
      note_lookup_fault(fault_noted, system->name, r->name);
    if (!handle && parent) {
      log_to_error_file("image_fopen: now trying %s for system %s\n", r->name, parent->name);
      handle = osd_fopen(parent->name, r->name, kind, mode);
      found_under = parent->name;
      if (!handle && kind == FK_IMAGE_READ)
        note_lookup_fault(fault_noted, parent->name, r->name);
    }
    if (handle)
      break;
    // an image being created keeps the name it was given
    if (run_options.image_no_retry || (mode != IMG_ACCESS_READ && mode != IMG_ACCESS_UPDATE))
      break;
    const char* ext = devtype_nth_extension(type, i);
    if (!ext)
      break;
    // For "game" and "rom" this is 4 + 1 + 3 + 1 = 9 bytes, the dot and the terminator included.
    std::size_t size = registered_length + 1 + std::strlen(ext) + 1;
    // The name must be a heap block the record owns. If realloc fails the old block is still
    // valid, so it is only cut back to the registered name.
    auto* name = static_cast<char*>(std::realloc(r->name, size));
    if (!name) {
      log_to_error_file("image_fopen: realloc failed.. damn it!\n");
      r->name[registered_length] = '\0';
      return nullptr;
    }
    r->name = name;
    // Writes over the previous extension, so they never pile up.
    std::snprintf(r->name + registered_length, size - registered_length, ".%s", ext);
  }
  if (!handle) {
    r->name[registered_length] = '\0';
    return nullptr;
  }

  log_to_error_file("image_fopen: found image %s for system %s\n", r->name, found_under);
  r->length = osd_handle_length(handle);
  r->crc = device_partial_crc(system, type, handle, r->length);
  if (r->crc == 0)
    r->crc = osd_handle_crc(handle);
  if (r->crc == 0 && r->length <= max_checksummed_length) {
    log_to_error_file("image_fopen: calling osd_fchecksum() for %d bytes\n", r->length);
    unsigned int length = static_cast<unsigned int>(r->length);
    unsigned int crc = 0;
    // Length and CRC go through locals, so a failed checksum leaves the record's values as they
    // were.
    if (osd_fchecksum(found_under, r->name, &length, &crc) == 0) {
      r->length = static_cast<int32_t>(length);
      r->crc = crc;
    }
    log_to_error_file("image_fopen: CRC is %08x\n", r->crc);
  }
  // The first search uses the section of the system the image was found under; the parent's file
  // is consulted only when that search answers 1.
  if (crc_database_lookup(run_options.crc_file_path, r, found_under) == 1 && system->parent && system->parent->name)
    crc_database_lookup(run_options.parent_crc_file_path, r, system->parent->name);
  return handle;
}

const char* image_fopen_fault() { return image_lookup.lookup_fault; }

int crc_database_lookup(const char* path, ImageRecord* record, const char* section) {
  if (!record || !section)
    return 1;
  KvFile* file = kvfile_open_read(path);
  if (!file)
    return 1;
  char key[9];
  // Padded with zeros to match the database's keys: 0x1234 becomes "00001234".
  std::snprintf(key, sizeof key, "%08x", record->crc);
  char value[database_value_size];
  kvfile_string_value(file, section, 0, key, value, sizeof value);
  // A missing section or key also arrives as an empty string, and returning here keeps the old
  // fields.
  if (value[0] == '\0') {
    kvfile_close(file);
    return 1;
  }
  log_to_error_file("found CRC %s= %s\n", key, value);
  // fields between '|'; empty ones between two separators are skipped
  const char* p = value;
  // "A||B" gives "A" and "B" in the first two fields. Once the text is used up, the remaining
  // fields are still freed and set to null, so nothing of an earlier image survives.
  for (char*& field : record->info) {
    std::free(field);
    field = nullptr;
    while (*p == '|') ++p;
    if (!*p)
      continue;
    const char* end = std::strchr(p, '|');
    if (!end)
      end = p + std::strlen(p);
    field = trimmed_copy(p, end);
    p = end;
  }
  kvfile_close(file);
  return 0;
}

void image_lookup_state_reset() { image_lookup = ImageLookupState{}; }
