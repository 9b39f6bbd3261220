/*
 * Converts the polynomials to PARI's form once, then counts and isolates their roots call by call,
 * putting PARI's stack back after each. Without LUMARO_HAVE_PARI, stubs hold no polynomials and
 * answer nothing.
 */
#include "bench/support/pari.hpp"

#ifdef LUMARO_HAVE_PARI
#include <pari/pari.h>
#endif

namespace lumaro::bench::pari {

#ifdef LUMARO_HAVE_PARI

namespace {

void start() {
  // The static's initializer runs pari_init() once, however many Polynomials are made.
  static const bool started = [] {
    pari_init(64'000'000, 0);
    return true;
  }();
  (void)started;
}

}  // namespace

bool available() { return true; }

Polynomials::Polynomials(const std::vector<std::vector<long>>& polynomials) {
  start();
  for (const std::vector<long>& p : polynomials) {
    const pari_sp top = avma;
    // Two code words come before the coefficients, so coefficient k sits in slot k + 2: 1 + 3x has
    // length 4, with 1 in slot 2 and 3 in slot 3.
    GEN poly = cgetg(static_cast<long>(p.size()) + 2, t_POL);
    poly[1] = evalvarn(0) | evalsigne(1);
    for (std::size_t k = 0; k < p.size(); ++k) gel(poly, k + 2) = stoi(p[k]);
    // Drops zero leading coefficients, and corrects the sign set above if none is left.
    poly = normalizepol(poly);
    held_.push_back(gclone(poly));  // kept off the stack, which each call resets
    set_avma(top);
  }
}

Polynomials::~Polynomials() {
  for (void* p : held_) gunclone(static_cast<GEN>(p));
}

std::optional<Answer> Polynomials::count_and_isolate(std::size_t i) const {
  const GEN poly = static_cast<GEN>(held_[i]);
  const pari_sp top = avma;
  // PARI reports errors by longjmp: what changes inside is volatile.
  volatile bool failed = false;
  volatile long count = 0;
  volatile bool found = false;
  volatile double smallest = 0;
  pari_CATCH(CATCH_ALL) { failed = true; }
  pari_TRY {
    count = RgX_sturmpart(poly, NULL);
    if (count > 0) {
      const GEN roots = realroots(poly, NULL, LOWDEFAULTPREC);
      // lg() counts the code word too, so 1 means no roots; they come in increasing order, the
      // smallest at index 1.
      if (lg(roots) > 1) {
        smallest = rtodbl(gel(roots, 1));
        found = true;
      }
    }
  }
  pari_ENDCATCH;
  set_avma(top);
  if (failed) return std::nullopt;
  Answer answer;
  answer.count = count;
  if (found) answer.smallest = smallest;
  return answer;
}

#else

bool available() { return false; }
Polynomials::Polynomials(const std::vector<std::vector<long>>&) {}
Polynomials::~Polynomials() = default;
std::optional<Answer> Polynomials::count_and_isolate(std::size_t) const { return std::nullopt; }

#endif

}  // namespace lumaro::bench::pari
