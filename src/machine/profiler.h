// The profiler's marks: the Z80, memory, mixer, scheduler, streams, drawing
// and host mark where the time goes, and the UI's profiler display reads the
// bookkeeping kept here. Not built yet: the profiler is always off, so a
// mark does nothing.
#pragma once

constexpr int PROFILER_CPU1 = 0;       // categories "CPU 1" to "CPU 8": CPUs 0-7
constexpr int PROFILER_MEMREAD = 8;    // "Mem rd": memory and port reads
constexpr int PROFILER_MEMWRITE = 9;   // "Mem wr": memory and port writes
constexpr int PROFILER_VIDEO = 10;     // "Video"
constexpr int PROFILER_DRAWGFX = 11;   // "drawgfx": element drawing and fills
constexpr int PROFILER_COPYBITMAP = 12;  // "copybmp": bitmap copies
constexpr int PROFILER_TILEMAP_UPDATE = 13;  // "tmupdat"
constexpr int PROFILER_TILEMAP_DRAW = 14;    // "tmdraw"
constexpr int PROFILER_BLIT = 15;      // "Blit": the host's copy of the frame
constexpr int PROFILER_SOUND = 16;     // "Sound": the frame's sound and stream updates
constexpr int PROFILER_MIXER = 17;     // "Mixer"
constexpr int PROFILER_CALLBACK = 18;  // "Callbck": timer callbacks
constexpr int PROFILER_INPUT = 20;     // "Input": input codes and ports
constexpr int PROFILER_EXTRA = 21;     // "Extra": the main loop's own work
constexpr int PROFILER_IDLE = 27;      // "Idle": the host's throttle and beam waits
constexpr int PROFILER_END = -1;       // ends the innermost mark

void profiler_category_switch(int category);  // 0-27 begins a mark, -1 ends one
void profiler_switch_on();
void profiler_switch_off();
