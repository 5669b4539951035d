/*
 * Forwards each console call to the backend in use, looked up afresh every time, so a changed
 * choice takes effect at once.
 */
#include "src/host/platform/console.h"

#include "src/host/platform/backend_records.h"
#include "src/host/platform/console_backend.h"

namespace plat::console {
namespace {

const Ops& ops() { return *backends().console; }

}  // namespace

bool key_waiting_consume() { return ops().key_waiting_consume(); }
uint32_t leds_read() { return ops().leds_read(); }
void leds_set(uint32_t bits) { ops().leds_set(bits); }

}  // namespace plat::console
