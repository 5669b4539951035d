// The history and information data files: text files that describe the
// emulated systems, read through the host's file layer (FK_DATAFILE, plain
// binary reads). Each file is indexed once per run, on its first use.
//
// Format, as read here: an entry starts with a word whose first five
// characters are "$info" (any case), "=", and system names separated by
// commas; the first name of a compiled-in system is the one the entry is
// found by. Inside an entry a section starts with its tag word ("$bio" in the
// history file, "$tobu" in the information file) and runs to the next word
// starting with "$" after an empty line. Words are separated by blanks, tabs
// and single line ends (LF, CR or CR LF); an empty line is a paragraph break.
//   $info=coleco,colecoa
//   $bio
//
//   The ColecoVision, 1982.
//
//   $end
// A section comes out as its words each followed by a blank, a comma set
// right after the word before it, and a line feed for each empty line.
#pragma once

#include <cstdint>

struct SystemDriver;
struct FakeFileHandle;

enum DatafileToken {
  DFT_END = -1,         // end of the file
  DFT_COMMA = 0,        // ","
  DFT_EQUALS = 1,       // "="
  DFT_WORD = 2,         // the word
  DFT_BLANK_LINE = 3,   // the empty line's end as found: "\n", "\r" or "\r\n"
};

// One indexed entry: where its first known name stands, and that system.
struct DatafileDirRow {
  int32_t offset;
  const SystemDriver* system;
};

constexpr int DATAFILE_INDEX_ROWS = 3000;  // at most 2999 entries and the end row {0, null}
constexpr int DATAFILE_TOKEN_SIZE = 256;   // a longer word keeps its first 255 characters

// The data files' only mutable state.
struct DatafileState {
  // The names the files are opened by; the host sets them from its options.
  const char* history_filename = "history.dat";
  const char* tobuinfo_filename = "tobuinfo.dat";
  // The one open data file and where its next byte lies; the three readers
  // share it, one call at a time.
  struct Reader {
    FakeFileHandle* file = nullptr;
    int position = 0;
    char token[DATAFILE_TOKEN_SIZE] = {};
  };
  Reader rd;
  DatafileDirRow* history_index = nullptr;
  DatafileDirRow* info_index = nullptr;
};
extern DatafileState datafile_state;
void datafile_state_reset();  // as the program starts: the default names, no file, no indexes (nothing freed)

// On the open data file: the next token, its text (valid until the next call)
// and the file offset of its first byte; either out may be null.
int datafile_read_token(char** text, int* position);
// Builds an index of the open data file; the rows recorded (null index and 0
// when the rewind or the allocation fails).
int datafile_scan_entries(DatafileDirRow** index);
// The system's section of that tag into the buffer: 0 when the entry has the
// section, 1 when not (the buffer then empty); a text too long is cut before
// the first token that does not fit.
int datafile_copy_entry(const SystemDriver* system, char* buffer, int size, const DatafileDirRow* index,
                        const char* tag);
// The history text and then the information text of the system, each from
// the system or the nearest parent that has one: 0 when either was found.
int driver_history_text(const SystemDriver* system, char* buffer, int size);
// Forgets both indexes, so the next call builds them again.
void datafile_indexes_free();
