/*
 * Takes the nonnegative remainder first, then gets the quotient from it by an exact division.
 */
#include "core/integers/arithmetic.hpp"

#include "core/integers/bounds.hpp"
#include "core/support/result.hpp"

namespace lumaro::integers {

mpz_class modulo(const mpz_class& a, const mpz_class& m) {
  mpz_class r;
  mpz_tdiv_r(r.get_mpz_t(), a.get_mpz_t(), m.get_mpz_t());
  // Truncation leaves −17 by 5 the remainder −2; one added m makes it 3.
  if (sgn(r) < 0) r += m;
  return r;
}

core::Result<Division> division(const mpz_class& a, const mpz_class& b) {
  if (sgn(b) == 0) return std::unexpected(MathError{"undefined_operation", "Division by zero is undefined."});
  mpz_class r = modulo(a, abs(b));
  mpz_class q;
  // The exact division needs a − r to be a multiple of b, which r guarantees.
  mpz_divexact(q.get_mpz_t(), mpz_class(a - r).get_mpz_t(), b.get_mpz_t());
  q = LUMARO_TRY(bounded(std::move(q)));
  r = LUMARO_TRY(bounded(std::move(r)));
  return Division{std::move(q), std::move(r)};
}

}  // namespace lumaro::integers
