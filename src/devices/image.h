// Image lookup for the device callbacks. image_fopen opens the image named for
// a device instance through the host's file layer: under the running system's
// name, then its parent's (the placeholder "root" is no parent), then again
// with each of the device's file extensions appended. The record of the image
// found gets its length, a CRC-32 (from the device's partialcrc, else the
// handle's own CRC, else the file layer's checksum for files up to 0xFFFFF
// bytes) and the information fields of its line in the CRC database.
//
// CRC database ("<system>.crc", ini-like, see devices/kvfile.h): in the section
// "[<system>]", one line per image, the key its CRC-32 as 8 lower-case hex
// digits, the value up to five fields separated by '|', e.g.
//   [coleco]
//   3aa93ef3=Donkey Kong|1982|Coleco
#pragma once

#include "src/osd.h"

struct ImageRecord;

// The caller owns the handle (osd_handle_close). Null when nothing is found,
// leaving the record's name as it was. kind FK_IMAGE_READ or FK_IMAGE_UPDATE,
// mode an ImageOpenMode; the create modes try the registered name alone.
FakeFileHandle* image_fopen(int type, int id, int kind, int mode);
// Why the last image_fopen answered null, for the user: "not found", or for
// FK_IMAGE_READ what stood in the image's place ("a folder, not a file", ...).
const char* image_fopen_fault();

// Fills record->info from the line of record->crc in the section of the
// database at path: 0 found, 1 not (fields left as they were).
int crc_database_lookup(const char* path, ImageRecord* record, const char* section);

void image_lookup_state_reset();  // as the program starts: the fault "not found"
