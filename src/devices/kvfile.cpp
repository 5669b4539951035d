#include "src/devices/kvfile.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "src/hex_digit.h"
#include "src/osd.h"

namespace {

constexpr int line_size = 2048;         // 2047 characters and a terminator
constexpr int data_step = 512;          // entry data grows in steps of this many bytes
constexpr int max_data_bytes = 1 << 20;  // no entry holds more, whatever a row's offset says

}  // namespace

// One key's value: count elements of width bytes (width 0: a string, one byte
// a character, its terminator counted).
struct KvEntry {
  KvEntry* next;
  char* key;
  int count;
  int capacity;  // bytes allocated for data
  int width;
  uint8_t* data;
};

struct KvFile {
  FILE* file;
  std::string section;  // a copy: the caller's text may not outlive the handle
  bool has_section;     // false until a section is read or written
  int index;
  KvEntry* head;
  KvEntry* tail;
};

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

enum class LineRead { none, complete, too_long };

// Reads one line without its line end ("\n", "\r" or "\r\n") into line:
// none at the end of the file, too_long when 2047 characters came without a
// line end (the rest stays unread). A last line without a line end is complete.
LineRead read_line(FILE* f, char (&line)[line_size]) {
  int n = 0;
  int c = EOF;
  bool ended = false;
  while (n < line_size - 1 && (c = std::fgetc(f)) != EOF) {
    if (c == '\n' || c == '\r') {
      ended = true;
      break;
    }
    line[n++] = static_cast<char>(c);
  }
  line[n] = '\0';
  if (!ended && n == line_size - 1) {
    c = std::fgetc(f);
    if (c != '\n' && c != '\r') {
      if (c == EOF)
        return LineRead::complete;
      std::ungetc(c, f);
      return LineRead::too_long;
    }
  }
  if (c == '\r') {
    int next = std::fgetc(f);
    if (next != '\n' && next != EOF)
      std::ungetc(next, f);
  }
  return n > 0 || c != EOF ? LineRead::complete : LineRead::none;
}

void skip_rest_of_line(FILE* f) {
  int c;
  while ((c = std::fgetc(f)) != EOF && c != '\n' && c != '\r') {
  }
}

bool same_section(const KvFile* f, const char* section, int index) {
  return f->has_section && f->index == index && strcasecmp(f->section.c_str(), section) == 0;
}

void make_current(KvFile* f, const char* section, int index) {
  f->section = section;
  f->has_section = true;
  f->index = index;
}

std::string header_text(const char* section, int index) {
  char text[line_size];
  if (index != 0)
    std::snprintf(text, sizeof text, "[%s.%d]", section, index);
  else
    std::snprintf(text, sizeof text, "[%s]", section);
  return text;
}

KvEntry* find_entry(const KvFile* f, const char* key) {
  for (KvEntry* e = f->head; e; e = e->next)
    if (strcasecmp(e->key, key) == 0)
      return e;
  return nullptr;
}

// The entry a continuation row adds to: the latest of that key.
KvEntry* find_latest_entry(const KvFile* f, const char* key) {
  KvEntry* latest = nullptr;
  for (KvEntry* e = f->head; e; e = e->next)
    if (strcasecmp(e->key, key) == 0)
      latest = e;
  return latest;
}

bool reserve(KvEntry* e, long bytes) {
  if (bytes > max_data_bytes)
    return false;
  if (bytes <= e->capacity)
    return true;
  int capacity = static_cast<int>((bytes + data_step - 1) / data_step * data_step);
  auto* data = static_cast<uint8_t*>(std::realloc(e->data, capacity));
  if (!data)
    return false;
  std::memset(data + e->capacity, 0, capacity - e->capacity);
  e->data = data;
  e->capacity = capacity;
  return true;
}

uint32_t element(const KvEntry* e, int i) {
  switch (e->width) {
    case 2: {
      uint16_t v;
      std::memcpy(&v, e->data + 2 * i, 2);
      return v;
    }
    case 4: {
      uint32_t v;
      std::memcpy(&v, e->data + 4 * i, 4);
      return v;
    }
    default: return e->data[i];
  }
}

void set_element(KvEntry* e, int i, uint32_t value) {
  if (e->width == 2) {
    uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(e->data + 2 * i, &v, 2);
  } else if (e->width == 4) {
    std::memcpy(e->data + 4 * i, &value, 4);
  } else {
    e->data[i] = static_cast<uint8_t>(value);
  }
}

// The element width of a numeric value (hexadecimal digits and blanks only),
// from the digits of its first number: up to 2 give bytes, up to 4 16-bit and
// up to 8 32-bit elements. 0: the value is a string.
int numeric_width(const char* value) {
  if (!*value)
    return 0;
  for (const char* p = value; *p; ++p)
    if (!is_blank(*p) && hex_digit(*p) < 0)
      return 0;
  int digits = 0;
  while (hex_digit(value[digits]) >= 0) ++digits;
  return digits <= 2 ? 1 : digits <= 4 ? 2 : digits <= 8 ? 4 : 0;
}

// Stores the numbers of value as elements from index first on; false when
// the entry cannot hold them.
bool store_numbers(KvEntry* e, long first, const char* value) {
  const char* p = value;
  long i = first;
  while (*p) {
    while (is_blank(*p)) ++p;
    if (!*p)
      break;
    uint32_t v = 0;
    for (; hex_digit(*p) >= 0; ++p) v = (v << 4) | static_cast<uint32_t>(hex_digit(*p));
    if (!reserve(e, (i + 1) * e->width))
      return false;
    set_element(e, static_cast<int>(i), v);
    ++i;
    if (i > e->count)
      e->count = static_cast<int>(i);
  }
  return true;
}

// Decodes an escaped string into the entry, its terminator included.
bool store_string(KvEntry* e, const char* value) {
  int n = 0;
  for (const char* p = value;;) {
    char c = *p;
    bool end = c == '\0';
    if (!end) {
      ++p;
      if (c == '\\') {
        if (*p >= '0' && *p <= '7') {
          int v = 0;
          for (int digits = 0; digits < 3 && *p >= '0' && *p <= '7'; ++digits) v = v * 8 + (*p++ - '0');
          c = static_cast<char>(v);
        } else if (*p) {
          c = *p++;
        } else {
          end = true;  // a backslash ending the line stands for nothing
          c = '\0';
        }
      }
    }
    if (!reserve(e, n + 1))
      return false;
    e->data[n++] = static_cast<uint8_t>(c);
    e->count = n;
    if (end)
      return true;
  }
}

KvEntry* append_entry(KvFile* f, const char* key) {
  auto* e = static_cast<KvEntry*>(std::calloc(1, sizeof(KvEntry)));
  if (!e)
    return nullptr;
  e->key = strdup(key);
  if (!e->key) {
    std::free(e);
    return nullptr;
  }
  if (f->tail)
    f->tail->next = e;
  else
    f->head = e;
  f->tail = e;
  return e;
}

// One "key=value" line; false ends the section.
bool read_entry(KvFile* f, char* line) {
  char* eq = std::strchr(line, '=');
  if (!eq)
    return false;
  *eq = '\0';
  char* value = eq + 1;
  while (is_blank(*value)) ++value;
  char* key = line;
  long offset = 0;
  if (char* dot = std::strchr(key, '.')) {
    *dot = '\0';
    for (const char* p = dot + 1; hex_digit(*p) >= 0; ++p) {
      offset = offset * 16 + hex_digit(*p);
      if (offset > max_data_bytes)
        return false;
    }
  } else {
    std::size_t n = std::strlen(key);
    while (n > 0 && is_blank(key[n - 1])) key[--n] = '\0';
  }
  int width = numeric_width(value);
  if (offset != 0) {
    // a continuation row of an array written in rows
    KvEntry* e = find_latest_entry(f, key);
    if (!e || width == 0 || e->width != width)
      return false;
    return store_numbers(e, offset, value);
  }
  KvEntry* e = append_entry(f, key);
  if (!e)
    return false;
  e->width = width;
  return width ? store_numbers(e, 0, value) : store_string(e, value);
}

void write_header_if_new(KvFile* f, const char* section, int index) {
  if (same_section(f, section, index))
    return;
  if (f->has_section)
    std::fputc('\n', f->file);
  std::fprintf(f->file, "%s\n", header_text(section, index).c_str());
  make_current(f, section, index);
}

void write_escaped(FILE* out, unsigned char c) {
  if (c == '[' || c == '\\' || c == ']')
    std::fprintf(out, "\\%c", c);
  else if ((c >= ' ' && c <= 'Z') || (c >= '^' && c <= 127))
    std::fputc(c, out);
  else
    std::fprintf(out, "\\%03o", c);  // three digits: a digit that follows stays itself
}

template <typename T>
void write_array(KvFile* f, const char* section, int index, const char* key, const T* values, int count) {
  if (!f || !section || !key || (!values && count > 0))
    return;
  write_header_if_new(f, section, index);
  constexpr int per_row = 16 / sizeof(T);
  constexpr int digits = 2 * sizeof(T);
  if (count <= per_row)
    std::fprintf(f->file, "%s=", key);
  for (int i = 0; i < count; ++i) {
    if (count > per_row && i % per_row == 0)
      std::fprintf(f->file, "%s%s.%04X=", i ? "\n" : "", key, i);
    std::fprintf(f->file, "%s%0*X", i % per_row ? " " : "", digits, static_cast<unsigned>(values[i]));
  }
  std::fputc('\n', f->file);
}

// The entry for key in the given section, loaded first; null when any of
// them is missing.
const KvEntry* lookup(KvFile* f, const char* section, int index, const char* key) {
  if (!f || !section || !key)
    return nullptr;
  kvfile_section_load(f, section, index);
  return find_entry(f, key);
}

template <typename T>
void read_array(KvFile* f, const char* section, int index, const char* key, T* values, int count) {
  if (!values || count <= 0)
    return;
  const KvEntry* e = lookup(f, section, index, key);
  if (!e) {
    std::memset(values, 0, sizeof(T) * count);
    return;
  }
  int n = count < e->count ? count : e->count;
  for (int i = 0; i < n; ++i) values[i] = static_cast<T>(element(e, i));
}

KvFile* open_with(const char* path, const char* mode) {
  if (!path || !*path)
    return nullptr;
  // a read takes a regular file alone: a pipe in the database's place would hold the start
  FILE* file = mode[0] == 'r' ? osd_open_regular(path, mode) : std::fopen(path, mode);
  if (!file)
    return nullptr;
  return new KvFile{.file = file, .section = {}, .has_section = false, .index = 0,
                    .head = nullptr, .tail = nullptr};
}

}  // namespace

KvFile* kvfile_open_read(const char* path) { return open_with(path, "rb"); }

KvFile* kvfile_open_write(const char* path) { return open_with(path, "wb"); }

void kvfile_entries_release(KvFile* file) {
  if (!file)
    return;
  for (KvEntry* e = file->head; e;) {
    KvEntry* next = e->next;
    std::free(e->key);
    std::free(e->data);
    std::free(e);
    e = next;
  }
  file->head = file->tail = nullptr;
}

void kvfile_close(KvFile* file) {
  if (!file)
    return;
  kvfile_entries_release(file);
  std::fclose(file->file);
  delete file;
}

void kvfile_section_load(KvFile* f, const char* section, int index) {
  if (!f || !section || same_section(f, section, index))
    return;
  const std::string header = header_text(section, index);
  char line[line_size];
  for (;;) {
    LineRead got = read_line(f->file, line);
    if (got == LineRead::none)
      return;
    if (got == LineRead::too_long)
      skip_rest_of_line(f->file);  // the rest of an over-long line is no line of its own
    if (std::strlen(line) >= header.size() && strncasecmp(line, header.c_str(), header.size()) == 0)
      break;
  }
  make_current(f, section, index);
  for (;;) {
    long start = std::ftell(f->file);
    LineRead got = read_line(f->file, line);
    if (got == LineRead::too_long)
      skip_rest_of_line(f->file);  // nor is it a line for the next load
    if (got != LineRead::complete)
      return;
    if (line[0] == '[') {
      // the next section's header stays unread for the next load
      std::fseek(f->file, start, SEEK_SET);
      return;
    }
    if (line[0] == '\0' || line[0] == '#' || line[0] == ';')
      continue;
    if (!read_entry(f, line))
      return;
  }
}

void kvfile_string_value(KvFile* f, const char* section, int index, const char* key, char* buffer, int size) {
  if (!buffer || size <= 0)
    return;
  const KvEntry* e = lookup(f, section, index, key);
  if (!e) {
    std::memset(buffer, 0, size);
    return;
  }
  int bytes = e->count * (e->width ? e->width : 1);
  int n = 0;
  while (n < size - 1 && n < bytes && e->data[n] != 0) {
    buffer[n] = static_cast<char>(e->data[n]);
    ++n;
  }
  buffer[n] = '\0';
}

void kvfile_u8_values(KvFile* f, const char* section, int index, const char* key, uint8_t* values, int count) {
  read_array(f, section, index, key, values, count);
}

void kvfile_u16_values(KvFile* f, const char* section, int index, const char* key, uint16_t* values,
                       int count) {
  read_array(f, section, index, key, values, count);
}

void kvfile_u32_values(KvFile* f, const char* section, int index, const char* key, uint32_t* values,
                       int count) {
  read_array(f, section, index, key, values, count);
}

void kvfile_section_write(KvFile* f, const char* section, int index) {
  if (f && section)
    write_header_if_new(f, section, index);
}

void kvfile_string_write(KvFile* f, const char* section, int index, const char* key, const char* value) {
  if (!f || !section || !key || !value)
    return;
  write_header_if_new(f, section, index);
  std::fprintf(f->file, "%s=", key);
  // The reader skips blanks after '=' and takes hexadecimal digits and blanks
  // for numbers: such a first character goes in octal, so the text reads back.
  bool escape_first = is_blank(value[0]) || numeric_width(value) != 0;
  for (const char* p = value; *p; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (p == value && escape_first)
      std::fprintf(f->file, "\\%03o", c);
    else
      write_escaped(f->file, c);
  }
  std::fputc('\n', f->file);
}

void kvfile_u8_write(KvFile* f, const char* section, int index, const char* key, const uint8_t* values,
                     int count) {
  write_array(f, section, index, key, values, count);
}

void kvfile_u16_write(KvFile* f, const char* section, int index, const char* key, const uint16_t* values,
                      int count) {
  write_array(f, section, index, key, values, count);
}

void kvfile_u32_write(KvFile* f, const char* section, int index, const char* key, const uint32_t* values,
                      int count) {
  write_array(f, section, index, key, values, count);
}
