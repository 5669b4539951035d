#include "src/host/platform/audio.h"

#include <algorithm>

#include "src/host/platform/audio_backend.h"
#include "src/host/platform/backend_records.h"

namespace plat::audio {
namespace {

const Ops& ops() { return *backends().audio; }

// The service's only mutable state; each open() starts it afresh.
struct AudioService {
  const char* refusal = nullptr;  // why open() refused its sizes; null when it did not
};
AudioService service;

}  // namespace

// Bounded before any backend allocates a ring from them.
Result open(uint32_t rate, uint32_t channels, uint32_t ring_bytes, Opened* opened) {
  Opened ignored;
  Opened& report = opened ? *opened : ignored;
  report = {};
  service.refusal = nullptr;
  if (rate < min_rate || rate > max_rate || channels < 1 || channels > 2) {
    ops().close();
    report.failed = OpenStep::format;
    service.refusal = "sound format out of range";
    return err_generic;
  }
  if (ring_bytes == 0 || ring_bytes > max_ring_bytes || ring_bytes % (channels * 2) != 0) {
    ops().close();
    report.failed = OpenStep::ring;
    service.refusal = "sound ring size out of range";
    return err_generic;
  }
  return ops().open(rate, channels, ring_bytes, &report);
}

uint32_t play_cursor() { return ops().play_cursor(); }

Result lock(uint32_t pos, uint32_t n, Parts* out) {
  if (!out) return err_generic;
  return ops().lock(pos, n, out);
}

void unlock() { ops().unlock(); }
void set_volume_centibels(int32_t v) { ops().set_volume_centibels(std::clamp(v, volume_min, volume_max)); }
void close() { ops().close(); }
const char* last_error() { return service.refusal ? service.refusal : ops().last_error(); }

}  // namespace plat::audio
