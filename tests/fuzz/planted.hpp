// A known fault for the fuzz build that proves its runs can find one: built
// with LUMARO_FUZZ_PLANTED (tools/fuzz.sh --planted), every harness reads one
// byte past a heap copy of its input when the input opens with "[[1]]", a
// prefix none of the seed corpora holds, so the fuzzer has to build it from
// what the comparisons tell it. Every other build compiles it to
// nothing.
#ifndef LUMARO_TESTS_FUZZ_PLANTED_HPP
#define LUMARO_TESTS_FUZZ_PLANTED_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace lumaro::fuzz {

inline void planted(const std::uint8_t* data, std::size_t size) {
#ifdef LUMARO_FUZZ_PLANTED
  // "[[1]" read as one word, then "]": two comparisons the fuzzer is told of.
  constexpr std::uint32_t kHead = 0x5d315b5bU;
  if (size < 5) return;
  std::uint32_t head = 0;
  std::memcpy(&head, data, sizeof head);
  if (head != kHead || data[4] != ']') return;
  const auto copy = std::make_unique<std::uint8_t[]>(size);
  for (std::size_t i = 0; i < size; ++i) copy[i] = data[i];
  volatile std::uint8_t past = copy[size];
  (void)past;
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace lumaro::fuzz

#endif
