/*
 * Builds exact rationals from integers, and the number expressions that the slip rules write.
 */
#include "core/slips.hpp"

#include <string>

namespace lumaro::slips {

Rational rat(std::int64_t n) { return Rational::make(std::to_string(n), "1").value(); }

scalar::Expr num(const Rational& r) {
  using scalar::Expr;
  // Taking the sign off first leaves both branches below a value that is not negative.
  if (r.is_negative()) return Expr::Negate{num(r.neg())};
  if (r.is_integer()) return Expr::Rational{r};
  Expr numerator = Expr::Rational{Rational::make(r.numerator(), "1").value()};
  Expr denominator = Expr::Rational{Rational::make(r.denominator(), "1").value()};
  return Expr::Divide{std::move(numerator), std::move(denominator)};
}

}  // namespace lumaro::slips
