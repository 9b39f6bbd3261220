// A PARI that answers wrong, preloaded (LD_PRELOAD) by the test that breaks
// each peer of the benchmarks: isprime answers the opposite and RgX_sturmpart
// counts one real root more, on every call, or on half of them when
// LUMARO_BENT_PEER is "half": the n-th call (from 0) when n has an odd number
// of ones in binary, so that no fixed stride of a benchmark's calls (one
// answer, then three timed calls) stays on one side.
#include <dlfcn.h>

#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

bool bend() {
  static unsigned long calls = 0;
  const char* mode = std::getenv("LUMARO_BENT_PEER");
  const bool half = mode != nullptr && std::strcmp(mode, "half") == 0;
  return !half || std::popcount(calls++) % 2 == 1;
}

template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// PARI's GEN is a long*: the same in the calling convention.
extern "C" long isprime(long* x) {
  static const auto next = real<long (*)(long*)>("isprime");
  const long answer = next(x);
  return bend() ? !answer : answer;
}

extern "C" long RgX_sturmpart(long* x, long* ab) {
  static const auto next = real<long (*)(long*, long*)>("RgX_sturmpart");
  const long answer = next(x, ab);
  return bend() ? answer + 1 : answer;
}
