/*
 * Charges elapsed ticks to nested categories of work. While profiling is on, a category mark
 * charges the interrupted entry and pushes a new one, and an end mark charges the innermost entry
 * and pops it. The sums go to the current frame of the ring in the one shared profiler record,
 * until profiler_next_frame moves on to the next frame.
 */
#include "src/machine/profiler.h"

#include <chrono>

#include "src/osd.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

const char* const profiler_category_names[PROFILER_CATEGORIES] = {
    "CPU 1  ", "CPU 2  ", "CPU 3  ", "CPU 4  ", "CPU 5  ", "CPU 6  ", "CPU 7  ", "CPU 8  ",
    "Mem rd ", "Mem wr ", "Video  ", "drawgfx", "copybmp", "tmupdat", "tmdraw ", "Blit   ",
    "Sound  ", "Mixer  ", "Callbck", "Hiscore", "Input  ", "Extra  ", "User1  ", "User2  ",
    "User3  ", "User4  ", "Profilr", "Idle   ",
};

ProfilerState profiler;

void profiler_reset() { profiler = ProfilerState{}; }

uint32_t profiler_tsc_ticks() {
#if defined(__x86_64__) || defined(__i386__)
  return static_cast<uint32_t>(__rdtsc());
#else
  // Any free-running count of similar resolution serves: only differences
  // modulo 2^32 are used.
  return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

void profiler_mark(int category) {
  if (!profiler.profiler_on) {
    profiler.profiler_depth = 0;
    return;
  }
  // An end mark (-1) is no CPU's, compared unsigned.
  if (static_cast<unsigned>(category) < 8)
    ++profiler.profiler_switches[profiler.profiler_frame];
  const uint32_t now = profiler.profiler_tick_source();
  uint64_t* sums = profiler.profiler_ring[profiler.profiler_frame];
  if (category == PROFILER_END) {
    if (profiler.profiler_depth <= 0) {
      log_to_error_file("Profiler error: FILO buffer underflow\n");
      return;
    }
    const ProfilerEntry& ended = profiler.profiler_stack[--profiler.profiler_depth];
    // The 32-bit unsigned difference stays right across one wrap of the counter: start 0xfffffff0
    // and now 0x10 give 32 ticks.
    sums[ended.category] += static_cast<uint32_t>(now - ended.start);
    // The resumed category starts again from now; otherwise the nested category's time would be
    // charged to it as well.
    if (profiler.profiler_depth > 0)
      profiler.profiler_stack[profiler.profiler_depth - 1].start = now;
    return;
  }
  if (static_cast<unsigned>(category) >= PROFILER_CATEGORIES)
    return;  // no such category: nothing to charge it to
  if (profiler.profiler_depth >= PROFILER_STACK_SIZE) {
    log_to_error_file("Profiler error: FILO buffer overflow\n");
    return;
  }
  if (profiler.profiler_depth > 0) {
    // The interrupted category is charged up to now; its start is set again
    // when it resumes.
    const ProfilerEntry& top = profiler.profiler_stack[profiler.profiler_depth - 1];
    sums[top.category] += static_cast<uint32_t>(now - top.start);
  }
  profiler.profiler_stack[profiler.profiler_depth++] = {category, now};
}

// Entries still open from an earlier spell of profiling hold old start ticks, so the stack is
// emptied before marks count again.
void profiler_switch_on() {
  profiler.profiler_on = 1;
  profiler.profiler_depth = 0;
}

void profiler_switch_off() { profiler.profiler_on = 0; }

// Frame 5 is followed by 0, whose old sums are dropped as it becomes current. Open entries stay on
// the stack, so a category that spans the change is charged, from its last start, wholly to the
// frame in which its next charge falls.
void profiler_next_frame() {
  profiler.profiler_frame = (profiler.profiler_frame + 1) % PROFILER_RING_FRAMES;
  profiler.profiler_switches[profiler.profiler_frame] = 0;
  for (uint64_t& sum : profiler.profiler_ring[profiler.profiler_frame]) sum = 0;
}
