// The module records a fixture changes (and the few globals that stand
// outside a record), copied when it starts and put back when it ends, so
// that each test leaves the program's state as it found it and the tests pass
// in any order. A fixture holds one guard as a member and names the records
// it touches in SetUp, before changing any of it:
//   globals.keep(*Machine, run_options, entry_state).keep_standins();
// The guard puts everything back when the fixture object goes, after
// TearDown has freed what the test made. The last thing kept is put back
// first, so a value kept twice (a table row's fresh start) ends as it was
// first found.
#pragma once

#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#ifndef PLEN_OSD_STUB
#include "src/host/platform/backend.h"
#endif
#include "src/machine/standin.h"

namespace testsupport {

class GlobalsGuard {
 public:
  GlobalsGuard() = default;
  GlobalsGuard(const GlobalsGuard&) = delete;
  GlobalsGuard& operator=(const GlobalsGuard&) = delete;
  ~GlobalsGuard() { restore(); }

  // Copies each global (a variable, an array or a module's record) as it is now.
  template <typename... T>
  GlobalsGuard& keep(T&... globals) {
    (keep_one(globals), ...);
    return *this;
  }

  // Stand-in answers and recordings: none from now on and none afterwards,
  // which is how the program has them.
  GlobalsGuard& keep_standins() {
    standin_reset();
    return at_restore(standin_reset);
  }

#ifndef PLEN_OSD_STUB
  // The platform backend in use, behind its query and its setter (tests
  // linked with the osd_ stub have no platform).
  GlobalsGuard& keep_backend() {
    plat::Backend saved = plat::backend();
    return at_restore([saved] { plat::set_backend(saved); });
  }
#endif

  // State only reachable through calls: fn puts it back.
  GlobalsGuard& at_restore(std::function<void()> fn) {
    undo_.push_back(std::move(fn));
    return *this;
  }

  // Puts everything back now, the last kept first; the guard is empty after.
  void restore() {
    while (!undo_.empty()) {
      std::function<void()> fn = std::move(undo_.back());
      undo_.pop_back();
      fn();
    }
  }

 private:
  template <typename T>
  void keep_one(T& global) {
    if constexpr (std::is_trivially_copyable_v<T>) {
      // Byte copies: arrays and records of pointers and numbers come back
      // whole, the pointers as pointers (what they point to is the test's).
      std::vector<unsigned char> bytes(sizeof(T));
      std::memcpy(bytes.data(), &global, sizeof(T));
      undo_.push_back([&global, bytes = std::move(bytes)] { std::memcpy(&global, bytes.data(), sizeof(T)); });
    } else {
      // A record that owns buffers (strings, vectors) comes back by
      // assignment, its buffers' contents with it.
      static_assert(std::is_copy_assignable_v<T>, "keep takes variables, arrays and records that can be copied");
      undo_.push_back([&global, saved = global] { global = saved; });
    }
  }

  std::vector<std::function<void()>> undo_;
};

}  // namespace testsupport
