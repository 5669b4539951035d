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

int profiler_on = 0;
ProfilerEntry profiler_stack[PROFILER_STACK_SIZE] = {};
int profiler_depth = 0;
uint64_t profiler_ring[PROFILER_RING_FRAMES][PROFILER_CATEGORIES] = {};
int32_t profiler_switches[PROFILER_RING_FRAMES] = {};
int profiler_frame = 0;

uint32_t profiler_tsc_ticks() {
#if defined(__x86_64__) || defined(__i386__)
  return static_cast<uint32_t>(__rdtsc());
#else
  // Any free-running count of similar resolution serves: only differences
  // modulo 2^32 are used.
  return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

uint32_t (*profiler_tick_source)() = profiler_tsc_ticks;

void profiler_mark(int category) {
  if (!profiler_on) {
    profiler_depth = 0;
    return;
  }
  // An end mark (-1) is no CPU's, compared unsigned.
  if (static_cast<unsigned>(category) < 8)
    ++profiler_switches[profiler_frame];
  const uint32_t now = profiler_tick_source();
  uint64_t* sums = profiler_ring[profiler_frame];
  if (category == PROFILER_END) {
    if (profiler_depth <= 0) {
      log_to_error_file("Profiler error: FILO buffer underflow\n");
      return;
    }
    const ProfilerEntry& ended = profiler_stack[--profiler_depth];
    sums[ended.category] += static_cast<uint32_t>(now - ended.start);
    if (profiler_depth > 0)
      profiler_stack[profiler_depth - 1].start = now;
    return;
  }
  if (static_cast<unsigned>(category) >= PROFILER_CATEGORIES)
    return;  // no such category: nothing to charge it to
  if (profiler_depth >= PROFILER_STACK_SIZE) {
    log_to_error_file("Profiler error: FILO buffer overflow\n");
    return;
  }
  if (profiler_depth > 0) {
    // The interrupted category is charged up to now; its start is set again
    // when it resumes.
    const ProfilerEntry& top = profiler_stack[profiler_depth - 1];
    sums[top.category] += static_cast<uint32_t>(now - top.start);
  }
  profiler_stack[profiler_depth++] = {category, now};
}

void profiler_switch_on() {
  profiler_on = 1;
  profiler_depth = 0;
}

void profiler_switch_off() { profiler_on = 0; }

void profiler_next_frame() {
  profiler_frame = (profiler_frame + 1) % PROFILER_RING_FRAMES;
  profiler_switches[profiler_frame] = 0;
  for (uint64_t& sum : profiler_ring[profiler_frame])
    sum = 0;
}
