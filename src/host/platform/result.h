// Result codes of the platform layer. Every call that can fail returns one:
// 0 for success, a distinct code for each case the host branches on, and a
// generic code otherwise. Failure texts print them as "%08x".
#pragma once

#include <cstdint>

namespace plat {

using Result = uint32_t;

constexpr Result ok = 0;
constexpr Result err_generic = 0x80004005;        // any other failure
constexpr Result err_surface_lost = 0x887601C2;   // display buffers must be recreated
constexpr Result err_surface_busy = 0x887601AE;   // buffer in use: drop this frame
constexpr Result err_still_drawing = 0x8876021C;  // previous copy not finished: drop this frame
constexpr Result err_input_lost = 0x8007001E;     // device taken away: re-acquire
constexpr Result err_not_acquired = 0x8007000C;   // device not acquired: re-acquire
constexpr Result err_unavailable = 0x80004001;    // the service is not provided by this backend

}  // namespace plat
