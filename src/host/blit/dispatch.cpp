// run_blitter: a BlitJob to the blitter state and one routine of
// blit_table. The table's subscripts are checked, and a job the routines
// cannot take safely is refused with nothing drawn.
#include <cstdint>
#include <cstdio>

#include "src/host/blit/blit.h"
#include "src/host/blit/frame.h"

BlitState blit_state;

void blit_state_reset() { blit_state = BlitState{}; }

namespace blit {

bool host_has_ssse3() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
  }();
  return has;
#else
  return false;
#endif
}

}  // namespace blit

bool blit_host_has_avx2() {
#if defined(__x86_64__) || defined(__i386__)
  // the CPU's flag and the system's saving of the 256-bit registers alike
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
#else
  return false;
#endif
}

namespace {

// 64-bit, so that no depth a job holds overflows
int64_t pixel_bytes(int32_t depth) { return (int64_t{depth} + 7) / 8; }

// The addresses of a job that is then refused may lie anywhere: they are
// computed without pointer overflow.
template <class T>
T* advanced(T* base, int64_t bytes) {
  return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(base) + static_cast<uintptr_t>(bytes));
}

// Pens become display pixels through the lookup on every display deeper
// than one byte.
bool reads_lookup(int64_t src_bytes, int64_t dst_bytes) { return src_bytes <= 2 && dst_bytes >= 2; }

// A dirty routine reads bytes 0 to width >> 4 of the map row of every band
// of 16 source rows.
bool map_covers(const BlitJob* job) {
  int64_t last_column = job->width >> 4;
  int64_t bands = (int64_t{job->height} + 15) / 16;
  int64_t map_bytes = int64_t{blit_dirty_map_columns} * blit_dirty_map_rows;
  return last_column < job->dirty_pitch && (bands - 1) * job->dirty_pitch + last_column < map_bytes;
}

bool in_1_to_4(int64_t v) { return v >= 1 && v <= 4; }

// A subscript counted from 0 as the report prints it, worked out in 64 bits;
// only a multiplier of INT_MIN does not fit, and wraps to INT_MAX.
int from_0(int64_t v) { return static_cast<int>(v - 1); }

}  // namespace

int run_blitter(const BlitJob* job, int force) {
  const int64_t src_bytes = pixel_bytes(job->src_depth);
  const int64_t dst_bytes = pixel_bytes(job->dst_depth);
  const int scan = job->scanlines == 0 ? 0 : force ? 2 : 1;
  // An area beyond the map's blocks is drawn whole: its marks could never
  // be made, and the map is not read past its end.
  const int update = job->dirty_map && !force && map_covers(job) ? 1 : 0;

  blit_state.blit_src = advanced(job->src_base, int64_t{job->src_y} * job->src_pitch + job->src_x * src_bytes);
  blit_state.blit_src_pitch = job->src_pitch;
  blit_state.blit_width = static_cast<uint32_t>(job->width);
  blit_state.blit_rows = job->height;
  blit_state.blit_lut = job->lookup;
  blit_state.blit_dst = advanced(job->dst_base, int64_t{job->dst_y} * job->dst_pitch + job->dst_x * dst_bytes);
  blit_state.blit_dst_pitch = job->dst_pitch;
  blit_state.blit_dirty_map = job->dirty_map;
  blit_state.blit_dirty_pitch = job->dirty_pitch;

  blitter routine = nullptr;
  if (in_1_to_4(src_bytes) && in_1_to_4(dst_bytes) && in_1_to_4(job->x_mult) && in_1_to_4(job->y_mult))
    routine = blit_table[src_bytes - 1][dst_bytes - 1][job->x_mult - 1][job->y_mult - 1][scan][update];
  if (!routine) {
    if (blit_state.blit_report_armed)
      std::fprintf(stderr, "blit_table[%d][%d][%d][%d][%d][%d]\n", from_0(src_bytes), from_0(dst_bytes),
                   from_0(job->x_mult), from_0(job->y_mult), scan, update);
    blit_state.blit_report_armed = 0;
    return 0;
  }
  // Below the routines' preconditions: refused quietly, the slot is not at fault.
  if (job->width < 16 || job->height < 1 || (reads_lookup(src_bytes, dst_bytes) && !job->lookup))
    return 0;
  routine();
  return 1;
}
