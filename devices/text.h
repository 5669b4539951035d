// Bounded text copies for fixed-size buffers: both always leave a terminated
// text within the size they are given and never write past it.
#pragma once

#include <cstddef>

// Copies at most size - 1 characters and terminates; size 0 writes nothing.
void bounded_strcpy(char* dest, const char* src, std::size_t size);
// Appends what fits in a total of size bytes (present text and terminator
// counted) and terminates; a destination already filling the size gets nothing.
void bounded_strcat(char* dest, const char* src, std::size_t size);
