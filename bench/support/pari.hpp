// PARI/GP's C library as a second peer of the real-root benchmark: the number
// of distinct real roots (polsturm, RgX_sturmpart) and the real roots
// isolated and approximated (polrootsreal, realroots) at PARI's lowest
// default precision, 64 bits. Built only when Debian's libpari-dev is found.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace lumaro::bench::pari {

// Whether the library was found when the benchmarks were built.
bool available();

struct Answer {
  long count = 0;
  std::optional<double> smallest;
};

// Integer polynomials (constant term first) held by PARI, made once so that
// each timed call does only the counting and the isolation.
class Polynomials {
 public:
  explicit Polynomials(const std::vector<std::vector<long>>& polynomials);
  ~Polynomials();
  Polynomials(const Polynomials&) = delete;
  Polynomials& operator=(const Polynomials&) = delete;

  std::size_t size() const { return held_.size(); }
  // The count and the smallest root of polynomial i; none when PARI refuses.
  std::optional<Answer> count_and_isolate(std::size_t i) const;

 private:
  std::vector<void*> held_;
};

}  // namespace lumaro::bench::pari
