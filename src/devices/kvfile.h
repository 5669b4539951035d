// The ini-like key/value file: sections headed "[name]" or "[name.index]"
// (names matched without regard to case), then "key=value" lines. A value is
// either an escaped string or an array of upper-case hexadecimal numbers of 2,
// 4 or 8 digits (8-, 16- or 32-bit elements) separated by blanks. Empty lines
// and lines beginning with '#' or ';' are comments. Lines hold at most 2047
// characters and end with a line feed, a carriage return or both.
//
// In strings, ' ' to 'Z' and '^' to 127 stand for themselves, '[', '\\' and ']'
// follow a '\\', every other byte is '\\' and its value in octal (three digits
// written, up to three read). The writer also codes a first character that
// would be lost or misread (a blank, or a text that looks like numbers).
//
// Reading only goes forward: a section is looked for from where the last one
// ended, and a fresh handle starts at the top. Entries of every section read
// stay in the handle's list; a getter takes the first entry of its key from the
// head of the list. Arrays longer than one line are written in rows keyed
// "key.XXXX" (XXXX the index of the row's first element); the reader joins the
// rows back into the array of "key".
//
// Getters never fail: an absent key gives zeros. Read and allocation failures
// end a section quietly, keeping what was read.
#pragma once

#include <cstdint>

struct KvFile;  // an open file, its current section and the entries read

// Null for a null or empty path or a file that cannot be opened; the write
// form creates or empties the file.
KvFile* kvfile_open_read(const char* path);
KvFile* kvfile_open_write(const char* path);
void kvfile_close(KvFile* file);          // frees every entry, closes the file; null allowed
void kvfile_entries_release(KvFile* file);  // frees every entry, keeps the file open

// Makes (section, index) current and reads its entries; a section not found
// before the end of the file changes nothing.
void kvfile_section_load(KvFile* file, const char* section, int index);

// Copies the string value of key into buffer: at most size - 1 characters and a
// terminator; an absent key fills all size bytes with zeros.
void kvfile_string_value(KvFile* file, const char* section, int index, const char* key, char* buffer,
                         int size);
// Copy min(count, stored) elements of key into values, each converted to the
// getter's width; an absent key fills all count elements with zeros.
void kvfile_u8_values(KvFile* file, const char* section, int index, const char* key, uint8_t* values,
                      int count);
void kvfile_u16_values(KvFile* file, const char* section, int index, const char* key, uint16_t* values,
                       int count);
void kvfile_u32_values(KvFile* file, const char* section, int index, const char* key, uint32_t* values,
                       int count);

// Writers. Each first writes the section header when (section, index) is not
// the current one, with an empty line before every header but the first.
void kvfile_section_write(KvFile* file, const char* section, int index);
void kvfile_string_write(KvFile* file, const char* section, int index, const char* key, const char* value);
void kvfile_u8_write(KvFile* file, const char* section, int index, const char* key, const uint8_t* values,
                     int count);
void kvfile_u16_write(KvFile* file, const char* section, int index, const char* key, const uint16_t* values,
                      int count);
void kvfile_u32_write(KvFile* file, const char* section, int index, const char* key, const uint32_t* values,
                      int count);
