// The profiler's marks. Not built yet: the profiler is always off, so a mark
// does nothing.
#pragma once

constexpr int PROFILER_CPU1 = 0;      // categories "CPU 1" to "CPU 8": CPUs 0-7
constexpr int PROFILER_VIDEO = 10;     // category "Video"
constexpr int PROFILER_CALLBACK = 18;  // category "Callbck": timer callbacks
constexpr int PROFILER_EXTRA = 21;    // category "Extra": the main loop's own work
constexpr int PROFILER_END = -1;       // ends the innermost mark

void profiler_category_switch(int category);  // 0-27 begins a mark, -1 ends one
