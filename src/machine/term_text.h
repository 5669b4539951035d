// Text for the terminal. Standard output and standard error carry text from
// outside the program: ini lines, file names from the user's folders, zip
// member names, data file text. A control character in it would reach the
// terminal as a command (ESC [ 2 J clears the screen), so everything the
// program prints that may hold such text goes through here: formatted like
// fprintf, then written with each control character as \xNN. Line feed,
// carriage return and tab pass, as the program's own lines use them; bytes
// from 0x80 up pass, so UTF-8 names read as they are, except the UTF-8 form
// of the C1 controls (C2 80 to C2 9F), which terminals also obey.
// The error log is written as it is: it is a file, not the terminal.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

// The text with its control characters escaped as above.
std::string term_escaped(std::string_view text);

// Formatted like fprintf and written escaped; the bytes written, or -1.
int term_printf(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int term_vprintf(FILE* stream, const char* format, va_list args) __attribute__((format(printf, 2, 0)));
