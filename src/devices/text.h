// Bounded text copies for fixed-size buffers: both always leave a terminated
// text within the size they are given and never write past it.
#pragma once

#include <cstddef>

// Copies at most size - 1 characters and terminates; size 0 writes nothing.
void bounded_strcpy(char* dest, const char* src, std::size_t size);
// Appends what fits in a total of size bytes (present text and terminator
// counted) and terminates; a destination already filling the size gets nothing.
void bounded_strcat(char* dest, const char* src, std::size_t size);

// Removes the blanks (' ' only) at the end of text.
void text_trim_right(char* text);
// The file name of a path: what follows its last '\\', or the whole path.
const char* path_file_part(const char* path);

// Two-digit BCD: a low digit above 9 carries into the high digit, then a high
// digit of 0xA or more carries into the hundreds (0x9A gives 0x100).
int bcd_adjust(int value);
int number_to_bcd(int n);  // 0-99 -> two BCD digits
int bcd_to_number(int b);  // two BCD digits -> 0-99

int is_leap_year(int year);             // 1 or 0, Gregorian
int days_in_month(int month, int year);  // month 1-12; 0 for any other month
