// The host's one open path and one write path: every file the program reads
// is opened through file_open_regular, every file it writes through
// file_write_open and file_write_close (or osd_fopen's writing kinds, which
// use them).
//
// Reading: only a regular file is opened, and the open never blocks (a pipe
// with no writer would hold the run for ever, a device reads as endless bytes
// or none).
//
// Writing: the bytes go to "<target>.<pid>.tmp" in the target's folder; at
// close the temporary is flushed, synced and renamed over the target, so a
// run killed at any moment leaves the old file or the new one, whole. A target
// reached through symbolic links is the file they lead to: the links stay.
// Temporaries of the same target left by runs that died are removed when it
// is next written. A write that cannot be made says so in one line on
// standard error, naming the file and the reason, and keeps the old file; the
// run goes on.
#pragma once

#include <cstdio>

struct FakeFileHandle;

// Opens path with an fopen mode, only when it names a regular file. Null when
// it does not: *why (when given) is null when nothing is there (a missing
// file or folder), else the reason: "a folder, not a file", "not a regular
// file" or the system's text ("Permission denied").
FILE* file_open_regular(const char* path, const char* mode, const char** why);

// The one-line report of a file that is there but cannot be read:
// "warning: couldn't read file: <path> (<why>)". Each path is named once a run.
void file_report_unreadable(const char* path, const char* why);

// The one-line report of a file that cannot be written:
// "warning: couldn't write file: <path> (<why>)". Each path is named once a run.
void file_report_unwritable(const char* path, const char* why);

enum FileWriteFlags {
  FILE_WRITE_TEXT = 1,   // the stream is for text ("w" rather than "wb"; the same bytes here)
  FILE_WRITE_QUIET = 2,  // the caller reports a failure itself (with file_write_fault)
};

// Starts the replacing write of path: a plain-stream handle (kind 0) whose
// stream writes the temporary. Null when it cannot be written, after the
// line "warning: couldn't write file: <path> (<reason>)" unless quiet.
FakeFileHandle* file_write_open(const char* path, int flags);

// The same into a handle the caller allocated (all zero): 0, or -1 with the
// handle left without a stream.
int file_write_start(FakeFileHandle* handle, const char* path, int flags);

// Ends a replacing write: 0 when the target now holds exactly what was
// written; else -1, the temporary removed, the old file kept and (unless
// quiet) the line said. The handle's stream is closed; the handle itself
// stays the caller's.
int file_write_close(FakeFileHandle* handle);

// Gives a replacing write up: the temporary removed, the old file kept,
// nothing said (the caller found its data could not be made).
void file_write_discard(FakeFileHandle* handle);

// Why the last failed file_write_open or file_write_close failed.
const char* file_write_fault();

// Tests: forgets the paths already reported and the last fault.
void safe_file_reset();
