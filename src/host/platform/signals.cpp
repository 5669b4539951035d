#include "src/host/platform/signals.h"

#include <atomic>
#include <csignal>

namespace plat::signals {
namespace {

// Lock-free, so the handler may set it from whichever thread the signal
// lands on (SDL's audio thread included) and the main thread sees it.
std::atomic<int> quit_flag{0};
static_assert(std::atomic<int>::is_always_lock_free);
// The rest of the module's state: what install put aside, for reset to put
// back. The flag above stays alone: the handler touches nothing else.
struct SignalsState {
  bool installed = false;
  struct sigaction old_int = {}, old_term = {};
};
SignalsState sigs;

void on_quit_signal(int sig) {
  if (quit_flag.load()) {
    // The run is already ending and the user asks again: stop now.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return;
  }
  quit_flag.store(1);
}

}  // namespace

void install() {
  if (sigs.installed) return;
  struct sigaction sa = {};
  sa.sa_handler = on_quit_signal;
  sigemptyset(&sa.sa_mask);
  // One handler at a time: the second signal always sees the first's flag.
  sigaddset(&sa.sa_mask, SIGINT);
  sigaddset(&sa.sa_mask, SIGTERM);
  // No SA_RESTART: a blocking call in a wait returns at once with EINTR.
  sigaction(SIGINT, &sa, &sigs.old_int);
  sigaction(SIGTERM, &sa, &sigs.old_term);
  sigs.installed = true;
}

bool quit_requested() { return quit_flag.load() != 0; }

namespace headless {

void request_quit() { quit_flag.store(1); }

void reset() {
  if (sigs.installed) {
    sigaction(SIGINT, &sigs.old_int, nullptr);
    sigaction(SIGTERM, &sigs.old_term, nullptr);
    sigs.installed = false;
  }
  quit_flag.store(0);
}

}  // namespace headless

}  // namespace plat::signals
