// The profiler's marks. Not built yet: the profiler is always off, so a mark
// does nothing.
#pragma once

constexpr int PROFILER_VIDEO = 10;     // category "Video"
constexpr int PROFILER_CALLBACK = 18;  // category "Callbck": timer callbacks
constexpr int PROFILER_END = -1;       // ends the innermost mark

void profiler_category_switch(int category);  // 0-27 begins a mark, -1 ends one
