// The profiler's bookkeeping: where the processor's time goes, by kind of
// work. Code of every layer brackets its work with marks: a category mark
// starts charging time to that category (and charges the time so far to the
// one it interrupts), PROFILER_END ends the innermost category and resumes the
// one below it. Each category's sum counts only the time in which it was the
// innermost open mark; time outside every mark goes nowhere. The sums of the
// last six frames are kept in a ring; the UI's table (profiler_draw) reads
// them and ends each frame with profiler_next_frame.
//
// A tick is the low 32 bits of the processor's time-stamp counter (a steady
// clock's nanoseconds where there is none); elapsed times are differences
// modulo 2^32. Everything here is zero at program start; switching on or off
// leaves the ring as it is. Misused marks (more than ten open, or an end with
// none open) write a line to the error log and change nothing else.
#pragma once

#include <cstdint>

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
constexpr int PROFILER_HISCORE = 19;   // "Hiscore"
constexpr int PROFILER_INPUT = 20;     // "Input": input codes and ports
constexpr int PROFILER_EXTRA = 21;     // "Extra": the main loop's own work
constexpr int PROFILER_USER1 = 22;     // "User1" to "User4": 22-25
constexpr int PROFILER_PROFILER = 26;  // "Profilr": the table's own drawing
constexpr int PROFILER_IDLE = 27;      // "Idle": the host's throttle and beam waits
constexpr int PROFILER_END = -1;       // ends the innermost mark

constexpr int PROFILER_CATEGORIES = 28;
constexpr int PROFILER_EMULATION = 26;  // categories 0-25 are the emulation's own work
constexpr int PROFILER_STACK_SIZE = 10;
constexpr int PROFILER_RING_FRAMES = 6;

// The display names, seven characters each, blank-padded.
extern const char* const profiler_category_names[PROFILER_CATEGORIES];

struct ProfilerEntry {
  int category;    // 0-27
  uint32_t start;  // tick at which it became the innermost mark
};

uint32_t profiler_tsc_ticks();  // the time-stamp counter's low 32 bits

struct ProfilerState {
  int profiler_on = 0;  // 0 off, 1 on; a plain flag, so an off mark is one test
  ProfilerEntry profiler_stack[PROFILER_STACK_SIZE] = {};
  int profiler_depth = 0;  // entries in use, 0-10
  uint64_t profiler_ring[PROFILER_RING_FRAMES][PROFILER_CATEGORIES] = {};  // tick sums
  int32_t profiler_switches[PROFILER_RING_FRAMES] = {};  // CPU marks per ring frame
  int profiler_frame = 0;  // the ring frame being filled, 0-5
  // Where the marks read the time; tests aim it at a clock of their own.
  uint32_t (*profiler_tick_source)() = profiler_tsc_ticks;
};
extern ProfilerState profiler;
void profiler_reset();  // as at program start: off, empty, the time-stamp counter

// The mark's work, out of line: with the profiler off it only empties the
// stack; on, it reads the tick once and charges the innermost category.
void profiler_mark(int category);

// The mark: 0-27 begins a category, -1 ends the innermost one. Marks nest:
// every category mark is followed on the same path by one end mark. Off, the
// stack is not touched (profiler_switch_on empties it), so the whole cost is
// the test of the flag.
inline void profiler_category_switch(int category) {
  if (profiler.profiler_on) [[unlikely]]
    profiler_mark(category);
}

void profiler_switch_on();   // on, from an empty stack
void profiler_switch_off();
// Ends the ring frame: the next one becomes current, its sums and switch
// count cleared.
void profiler_next_frame();
