// Whether the tests run under AddressSanitizer: its allocator aborts on a
// request it cannot meet instead of returning null, so the tests of the
// program's out-of-memory paths cannot run there.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define PLEN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLEN_ASAN 1
#endif
#endif

#ifdef PLEN_ASAN
constexpr bool under_asan = true;
#else
constexpr bool under_asan = false;
#endif
