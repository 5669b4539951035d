#include "src/host/platform/clock.h"

#include "src/host/platform/backend_records.h"
#include "src/host/platform/clock_backend.h"

namespace plat::clock {
namespace {

const Ops& ops() { return *backends().clock; }

}  // namespace

uint64_t ticks() { return ops().ticks(); }
uint64_t ticks_per_second() { return ops().ticks_per_second(); }
uint32_t millis32() { return ops().millis32(); }
bool has_high_resolution_counter() { return ops().has_high_resolution_counter(); }
void raise_priority(bool raise) { ops().raise_priority(raise); }
void sleep_ms(uint32_t ms) { ops().sleep_ms(ms); }

}  // namespace plat::clock
