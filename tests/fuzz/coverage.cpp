// Edge coverage for AFL++ from code that g++ instruments with
// -fsanitize-coverage=trace-pc: every call site of __sanitizer_cov_trace_pc
// marks the edge from the site before it in AFL's shared map, as AFL's own
// instrumentation does (the site's address hashed into the map's 64 Ki
// entries, the previous site's shifted by one so that A→B and B→A differ).
// The map is AFL++'s runtime's (afl-compiler-rt.o), which points it at a
// dummy until the fork server maps the fuzzer's. This file itself is not
// instrumented.
#include <cstddef>
#include <cstdint>

extern "C" {
extern std::uint8_t* __afl_area_ptr;
}

namespace {

constexpr std::uintptr_t kMapMask = (1U << 16) - 1;
thread_local std::uintptr_t previous = 0;

}  // namespace

extern "C" void __sanitizer_cov_trace_pc() {
  const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  const std::uintptr_t here = (pc ^ (pc >> 16) ^ (pc >> 32)) & kMapMask;
  ++__afl_area_ptr[here ^ previous];
  previous = here >> 1;
}

// g++'s trace-cmp also reports comparisons of floating-point values, which
// AFL++'s runtime has no use for.
extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}
