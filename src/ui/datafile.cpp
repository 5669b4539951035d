/*
 * Extracts the text about one system from word-based text files. datafile_read_token cuts the open
 * file into words, commas, equals signs and empty lines; datafile_scan_entries uses it to note
 * where entries lie, and datafile_copy_entry seeks to such a place and joins one section's tokens
 * in the caller's buffer. driver_history_text does this for two files in turn through
 * section_from_file, which opens the file, indexes it if needed and closes it. They share the
 * reader rd, so a file must be open there before a token is read.
 */
#include "src/ui/datafile.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "src/machine/machine.h"
#include "src/osd.h"

DatafileState datafile_state;

void datafile_state_reset() { datafile_state = DatafileState{}; }

namespace {

// The reset assigns over datafile_state in place, so this reference stays valid.
DatafileState::Reader& rd = datafile_state.rd;

// A parent chain longer than this is a broken table, not a family.
constexpr int max_generations = 64;

// The end of the file does not move the position, so token offsets stay true to the bytes read.
int next_byte() {
  const int byte = osd_handle_next_byte(rd.file);
  if (byte >= 0)
    ++rd.position;
  return byte;
}

// The end of the file is no byte and is ignored here, so callers can hand back whatever they
// looked ahead at.
void push_back(int byte) {
  if (byte < 0)
    return;
  osd_handle_push_back(byte, rd.file);
  --rd.position;
}

void set_back(int offset) {
  osd_handle_seek(rd.file, offset, 0);
  rd.position = offset;
}

bool ends_word(int byte) {
  return byte < 0 || byte == ',' || byte == '=' || byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

int token(const char* text, int start, int kind, char** out_text, int* out_position) {
  std::strcpy(rd.token, text);
  if (out_text)
    *out_text = rd.token;
  if (out_position)
    *out_position = start;
  return kind;
}

bool begins_with(const char* text, const char* tag) { return strncasecmp(text, tag, std::strlen(tag)) == 0; }

const SystemDriver* system_named(const char* name) {
  for (int i = 0; system_list[i]; ++i)
    if (system_list[i]->name && strcasecmp(system_list[i]->name, name) == 0)
      return system_list[i];
  return nullptr;
}

// The section of the tag for the system or its nearest parent that has one.
bool copy_from_family(const SystemDriver* system, char* buffer, int size, const DatafileDirRow* index,
                      const char* tag) {
  // An entry is indexed under one name only, so a clone listed after its parent is found by
  // climbing to that parent. The bound also ends a chain that loops.
  for (int n = 0; system && n < max_generations; ++n, system = system->parent)
    if (datafile_copy_entry(system, buffer, size, index, tag) == 0)
      return true;
  return false;
}

// Opens the named file, builds its index when there is none yet and copies
// the system's section: true when it counts as found.
bool section_from_file(const char* name, DatafileDirRow*& index, const SystemDriver* system, char* buffer, int size,
                       const char* tag) {
  FakeFileHandle* file = name ? osd_fopen(nullptr, name, FK_DATAFILE, 0) : nullptr;
  if (!file)
    return false;
  rd.file = file;
  rd.position = 0;
  bool found = index != nullptr;
  if (!index && datafile_scan_entries(&index) > 0)
    found = true;
  // A file without known entries still leaves an index holding just the end row. Lookups in it
  // fail, and the file is not scanned again.
  if (index)
    found = copy_from_family(system, buffer, size, index, tag);
  osd_handle_close(file);
  rd.file = nullptr;
  return found;
}

}  // namespace

int datafile_read_token(char** text, int* position) {
  for (;;) {
    const int byte = next_byte();
    if (byte < 0)
      return token("", rd.position, DFT_END, text, position);
    if (byte == ' ' || byte == '\t')
      continue;
    const int start = rd.position - 1;
    if (byte == ',')
      return token(",", start, DFT_COMMA, text, position);
    if (byte == '=')
      return token("=", start, DFT_EQUALS, text, position);
    if (byte > ' ') {
      int length = 0;
      rd.token[length++] = static_cast<char>(byte);
      for (;;) {
        const int next = next_byte();
        if (ends_word(next)) {
          push_back(next);
          break;
        }
        // The rest of an overlong word is passed over.
        if (length < DATAFILE_TOKEN_SIZE - 1)
          rd.token[length++] = static_cast<char>(next);
      }
      rd.token[length] = '\0';
      if (text)
        *text = rd.token;
      if (position)
        *position = start;
      return DFT_WORD;
    }
    if (byte == '\n') {
      // The second LF stays unread, so it can start the next pair: three LFs in a row give two
      // empty lines. A line holding only blanks does not count as empty.
      const int next = next_byte();
      push_back(next);
      if (next == '\n')
        return token("\n", start, DFT_BLANK_LINE, text, position);
      continue;
    }
    if (byte == '\r') {
      const int next = next_byte();
      if (next == '\r') {
        push_back(next);
        return token("\r", start, DFT_BLANK_LINE, text, position);
      }
      if (next != '\n') {
        push_back(next);
        continue;
      }
      // CR LF: an empty line only when another pair follows at once; the
      // second pair is read again by the next call.
      const int after_pair = rd.position;
      const int third = next_byte();
      if (third != '\r') {
        push_back(third);
        continue;
      }
      const int fourth = next_byte();
      // Two bytes may have been read ahead, so a seek goes back over both. With CR LF CR LF at
      // offset 10, the token reports offset 12 and reading resumes there.
      set_back(after_pair);
      if (fourth == '\n')
        return token("\r\n", after_pair, DFT_BLANK_LINE, text, position);
      continue;
    }
    // any other control byte is passed over
  }
}

int datafile_scan_entries(DatafileDirRow** index) {
  *index = nullptr;
  if (osd_handle_seek(rd.file, 0, 0) != 0)
    return 0;
  rd.position = osd_handle_offset(rd.file);
  auto* rows = static_cast<DatafileDirRow*>(std::calloc(DATAFILE_INDEX_ROWS, sizeof(DatafileDirRow)));
  *index = rows;
  if (!rows)
    return 0;
  int count = 0;
  char* text = nullptr;
  int position = 0;
  int kind = datafile_read_token(&text, &position);
  // The last row is kept free for the end mark that lookups stop at.
  while (kind != DFT_END && count < DATAFILE_INDEX_ROWS - 1) {
    if (kind != DFT_WORD || !begins_with(text, "$info")) {
      kind = datafile_read_token(&text, &position);
      continue;
    }
    if (datafile_read_token(&text, &position) != DFT_EQUALS || datafile_read_token(&text, &position) != DFT_WORD) {
      kind = datafile_read_token(&text, &position);
      continue;
    }
    for (;;) {
      if (const SystemDriver* system = system_named(text)) {
        // The offset is that of the name, behind the entry's own "$info", so the next "$info" a
        // copy meets belongs to another entry. In "$info=foo,coleco" at offset 0, with foo unknown
        // and coleco known, the row gets offset 10. The remaining names are then skipped as
        // ordinary words.
        rows[count++] = {position, system};
        kind = datafile_read_token(&text, &position);
        break;
      }
      if (datafile_read_token(&text, &position) != DFT_COMMA ||
          datafile_read_token(&text, &position) != DFT_WORD) {
        kind = datafile_read_token(&text, &position);
        break;
      }
    }
  }
  rows[count] = {0, nullptr};
  return count;
}

int datafile_copy_entry(const SystemDriver* system, char* buffer, int size, const DatafileDirRow* index,
                        const char* tag) {
  if (size < 1)
    return 1;
  buffer[0] = '\0';
  const DatafileDirRow* row = index;
  while (row->system && row->system != system)
    ++row;
  if (!row->system)
    return 1;
  if (osd_handle_seek(rd.file, row->offset, 0) != 0)
    return 1;
  rd.position = osd_handle_offset(rd.file);

  char* text = nullptr;
  for (;;) {
    const int kind = datafile_read_token(&text, nullptr);
    if (kind == DFT_END)
      return 1;
    if (kind != DFT_WORD)
      continue;
    if (begins_with(text, tag))
      break;
    // The next entry has begun, so this one lacks the section.
    if (begins_with(text, "$info"))
      return 1;
  }

  int length = 0;
  // Starting as a word makes a "$" word right behind the tag count as text; only an empty line
  // before it ends the section.
  int previous = DFT_WORD;
  for (;;) {
    const int kind = datafile_read_token(&text, nullptr);
    if (kind == DFT_END)
      break;
    if (kind == DFT_WORD && text[0] == '$' && previous == DFT_BLANK_LINE)
      break;
    // Takes back the blank written after the previous word: "ColecoVision " and a comma become
    // "ColecoVision, ". An equals sign gets no such treatment, so "a=b" comes out as "a = b ".
    if (kind == DFT_COMMA && length > 0 && buffer[length - 1] == ' ')
      buffer[--length] = '\0';
    // An empty line counts as one character even when its token is CR LF, since a single line feed
    // is written for it.
    const int piece = kind == DFT_BLANK_LINE ? 1 : static_cast<int>(std::strlen(text)) + 1;
    // Using >= keeps a byte for the terminator. With size 10 and "The " in the buffer, a
    // four-letter word still fits (4 + 5 = 9), a five-letter one does not.
    if (length + piece >= size)
      break;
    if (kind == DFT_BLANK_LINE) {
      buffer[length++] = '\n';
    } else {
      std::memcpy(buffer + length, text, piece - 1);
      length += piece - 1;
      buffer[length++] = ' ';
    }
    buffer[length] = '\0';
    previous = kind;
  }
  return 0;
}

int driver_history_text(const SystemDriver* system, char* buffer, int size) {
  if (size < 1)
    return 1;
  buffer[0] = '\0';
  const bool history =
      section_from_file(datafile_state.history_filename, datafile_state.history_index, system, buffer, size, "$bio");
  const int used = static_cast<int>(std::strlen(buffer));
  // Appends at the terminator of the history text. If the section is missing, only that terminator
  // is written again, so the history text survives.
  const bool info = section_from_file(datafile_state.tobuinfo_filename, datafile_state.info_index, system,
                                      buffer + used, size - used, "$tobu");
  return history || info ? 0 : 1;
}

void datafile_indexes_free() {
  std::free(datafile_state.history_index);
  std::free(datafile_state.info_index);
  datafile_state.history_index = nullptr;
  datafile_state.info_index = nullptr;
}
