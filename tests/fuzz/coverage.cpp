// Edge coverage for libFuzzer from code that g++ instruments with
// -fsanitize-coverage=trace-pc: every call site of __sanitizer_cov_trace_pc
// bumps one of 64 Ki eight-bit counters, which libFuzzer reads as inline
// counters. (g++ has no trace-pc-guard, and libFuzzer's own trace-pc callback
// only refuses to run; this definition is linked ahead of it. This file
// itself is not instrumented.)
#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* begin, std::uint8_t* end);

namespace {

constexpr std::size_t kCounters = 1 << 16;
alignas(64) std::uint8_t counters[kCounters];

struct Register {
  Register() { __sanitizer_cov_8bit_counters_init(counters, counters + kCounters); }
} registered;

}  // namespace

extern "C" void __sanitizer_cov_trace_pc() {
  const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  const std::size_t slot = (pc ^ (pc >> 16)) & (kCounters - 1);
  ++counters[slot];
}
