/*
 * Reduces an elementary function of an exact argument to a simpler exact value where a rule
 * applies, and otherwise keeps the call symbolic. The entry point charges the budget and picks a
 * rule by function name; the rules for abs, log, sqrt, asin and acos first settle signs or bounds
 * by exact comparison. Sines, cosines and tangents of multiples of pi come from one shared table
 * of sines in steps of pi/12. The inverse functions run the same table backwards, trying a few
 * angles and testing whether the result equals the argument.
 */
#include "core/functions/elementary.hpp"

#include <array>
#include <string>
#include <utility>

#include <gmpxx.h>

#include "core/functions/arithmetic.hpp"
#include "core/functions/compare.hpp"
#include "core/functions/pi_multiple.hpp"

namespace lumaro::functions::expression {
// Named apart: the library is compiled in unity batches with other sources
// that have helpers of the same names.
namespace elementary_values {

using arithmetic::add;
using arithmetic::div;
using arithmetic::mul;
using arithmetic::neg;
using arithmetic::power;

std::unexpected<MathError> refuse(std::string_view code, std::string_view message) {
  return std::unexpected(MathError{code, std::string(message)});
}

Expr constant(lumaro::Rational value) { return Expr::Rational{std::move(value)}; }
// Small constants built from words: Expr::rational goes through decimal texts.
Expr fraction(long n, long d) {
  // d must not be zero, because the quotient is unwrapped without a check.
  const lumaro::Rational whole = lumaro::Rational::from_integer(n);
  return constant(d == 1 ? whole : whole.div(lumaro::Rational::from_integer(d)).value());
}
Expr root_of(long n) { return Expr::call("sqrt", fraction(n, 1)); }

const lumaro::Rational* rational_of(const Expr& e) {
  const auto* r = std::get_if<Expr::Rational>(&e);
  return r != nullptr ? &r->value : nullptr;
}

// The argument of a call of `name`, or nothing.
const Expr* argument_of(const Expr& e, std::string_view name) {
  // The result points into e, so callers copy the argument out before e is moved or destroyed.
  const auto* c = std::get_if<Expr::ElementaryCall>(&e);
  return c != nullptr && c->function == name ? &*c->argument : nullptr;
}

Expr call(std::string_view name, Expr x) { return Expr::call(name, std::move(x)); }

// The two codes keep different outcomes apart: a condition that exact comparison could not decide,
// and one that is proven to fail.
constexpr std::string_view kCondition = "condition_unavailable";
constexpr std::string_view kUndefined = "undefined_expression";

core::Result<Expr> absolute(Expr x, algebra::Budget& budget) {
  const Order sign = LUMARO_TRY(compare(x, Expr::zero(), budget));
  if (sign == Order::less) return neg(std::move(x));
  if (sign == Order::undecided) return refuse(kCondition, "The sign of this exact value is unresolved.");
  return x;
}

core::Result<Expr> logarithm(Expr x, algebra::Budget& budget) {
  const Order sign = LUMARO_TRY(compare(x, Expr::zero(), budget));
  // The undecided case has to be tested first; the next line would otherwise report it as a proven
  // domain error.
  if (sign == Order::undecided) return refuse(kCondition, "The logarithm argument's positivity is unresolved.");
  if (sign != Order::greater) return refuse(kUndefined, "The real logarithm requires a positive argument.");
  if (x.is_one()) return Expr::zero();
  if (std::holds_alternative<Expr::E>(x)) return Expr::one();
  // log(exp(y)) = y holds for every real y, so this needs no further condition.
  if (const Expr* y = argument_of(x, "exp")) return Expr(*y);
  return call("log", std::move(x));
}

// Undoes a logarithm inside the exponent: exp(3*log(2)) becomes 2 to the power 3, and exp(log(y))
// becomes y. The first form is recognised only with the rational factor on the left of the
// product, and only if it is an integer that fits an int. Any other product stays a symbolic call.
core::Result<Expr> exponential(Expr x, algebra::Budget& budget) {
  if (const auto* m = std::get_if<Expr::Multiply>(&x)) {
    const auto* c = rational_of(*m->left);
    const Expr* y = argument_of(*m->right, "log");
    if (c != nullptr && y != nullptr && c->is_integer()) {
      const mpz_class whole = c->gmp_numerator();
      if (whole.fits_sint_p()) return power(Expr(*y), static_cast<std::int32_t>(whole.get_si()), budget);
    }
    return call("exp", std::move(x));
  }
  if (const auto* r = rational_of(x)) {
    if (r->is_zero()) return Expr::one();
    if (r->is_one()) return Expr::E{};
    return call("exp", std::move(x));
  }
  if (const Expr* y = argument_of(x, "log")) return Expr(*y);
  return call("exp", std::move(x));
}

// sqrt(a/b) = f * sqrt(n/m) with every square p^2, 2 <= p <= 64, taken out of
// a into f and out of b into 1/f.
core::Result<Expr> square_factor_root(Expr x, const lumaro::Rational& value, algebra::Budget& budget) {
  // A value with an exact rational root, such as 9/4 with root 3/2, needs no factoring.
  if (auto exact = value.sqrt_exact()) return constant(std::move(*exact));
  mpz_class n = value.gmp_numerator();
  mpz_class m = value.gmp_denominator();
  mpz_class up = 1;
  mpz_class down = 1;
  // For 72/5, p = 2 turns 72 into 18 and p = 3 turns 18 into 2, so up is 6 and the result is
  // 6*sqrt(2/5). Composite p find nothing, since the squares of their prime factors are already
  // gone. A larger square stays under the root: 8978 = 2*67^2 is left whole.
  for (unsigned long p = 2; p <= 64; ++p) {
    LUMARO_CHECK(budget.charge(1));
    const unsigned long square = p * p;
    while (mpz_divisible_ui_p(n.get_mpz_t(), square) != 0) {
      // Each division is charged as well as each p, so a number with many repeated factors cannot
      // run past the budget.
      LUMARO_CHECK(budget.charge(1));
      mpz_divexact_ui(n.get_mpz_t(), n.get_mpz_t(), square);
      up *= p;
    }
    while (mpz_divisible_ui_p(m.get_mpz_t(), square) != 0) {
      LUMARO_CHECK(budget.charge(1));
      mpz_divexact_ui(m.get_mpz_t(), m.get_mpz_t(), square);
      down *= p;
    }
  }
  if (up == 1 && down == 1) return call("sqrt", std::move(x));
  mpq_class f(up, down);
  // GMP does not reduce a fraction built from two integers, yet its arithmetic expects the reduced
  // form.
  f.canonicalize();
  lumaro::Rational coefficient = LUMARO_TRY(lumaro::Rational::bounded(std::move(f)));
  lumaro::Rational rest = LUMARO_TRY(lumaro::Rational::make(n.get_str(), m.get_str()));
  return mul(constant(std::move(coefficient)), call("sqrt", constant(std::move(rest))));
}

core::Result<Expr> square_root(Expr x, algebra::Budget& budget) {
  const Order sign = LUMARO_TRY(compare(x, Expr::zero(), budget));
  if (sign == Order::less) return refuse(kUndefined, "Square root requires a nonnegative real argument.");
  if (sign == Order::undecided) return refuse(kCondition, "The square-root condition is unresolved.");
  const auto* r = rational_of(x);
  if (r == nullptr) return call("sqrt", std::move(x));
  // A copy is needed because r points into x, which the next line moves away.
  const lumaro::Rational value = *r;
  return square_factor_root(std::move(x), value, budget);
}

// Multiples of pi whose sines the arcsine table knows, in the order tried.
const std::array<lumaro::Rational, 9>& arcsine_angles() {
  // The angles cover -pi/2 to pi/2, the range of the arcsine. The sine is strictly increasing
  // there, so at most one entry can match.
  static const std::array<lumaro::Rational, 9> table = {
      lumaro::Rational::make("-1", "2").value(), lumaro::Rational::make("-1", "3").value(),
      lumaro::Rational::make("-1", "4").value(), lumaro::Rational::make("-1", "6").value(),
      lumaro::Rational::zero(),                  lumaro::Rational::make("1", "6").value(),
      lumaro::Rational::make("1", "4").value(),  lumaro::Rational::make("1", "3").value(),
      lumaro::Rational::make("1", "2").value(),
  };
  return table;
}

const std::array<lumaro::Rational, 4>& arctangent_angles() {
  // The angles 0 and pi/4 with its negative are missing because inverse_tangent handles the
  // rational tangents 0, 1 and -1 itself. One half must stay out, since the cosine is zero there
  // and trig would divide by it.
  static const std::array<lumaro::Rational, 4> table = {
      lumaro::Rational::make("-1", "3").value(), lumaro::Rational::make("-1", "6").value(),
      lumaro::Rational::make("1", "6").value(), lumaro::Rational::make("1", "3").value()};
  return table;
}

core::Result<Expr> inverse_sine(std::string_view name, Expr x, algebra::Budget& budget) {
  const Expr low = fraction(-1, 1);
  const Expr high = Expr::one();
  constexpr std::string_view kOutside = "The inverse-trigonometric input must be in [-1,1].";
  constexpr std::string_view kBounds = "The inverse-trigonometric input bounds are unresolved.";
  // Both bounds are tested for a proven violation before either is tested for an undecided order.
  // A value proven to be above 1 is thus reported as undefined even if its comparison with -1 is
  // unresolved.
  if (LUMARO_TRY(compare(x, low, budget)) == Order::less) return refuse(kUndefined, kOutside);
  if (LUMARO_TRY(compare(x, high, budget)) == Order::greater) return refuse(kUndefined, kOutside);
  if (LUMARO_TRY(compare(x, low, budget)) == Order::undecided) return refuse(kCondition, kBounds);
  if (LUMARO_TRY(compare(x, high, budget)) == Order::undecided) return refuse(kCondition, kBounds);
  for (const lumaro::Rational& k : arcsine_angles()) {
    Expr angle = LUMARO_TRY(mul(constant(k), Expr::Pi{}));
    // The sine serves acos too, through acos(x) = pi/2 - asin(x). For x = 1/2 the match is k =
    // 1/6, which gives pi/6 for asin and pi/2 - pi/6, that is pi/3, for acos.
    const std::optional<Expr> v = LUMARO_TRY(trig("sin", k, budget));
    if (!v || *v != x) continue;
    if (name == "asin") return angle;
    Expr quarter_turn = LUMARO_TRY(mul(fraction(1, 2), Expr::Pi{}));
    return add(std::move(quarter_turn), neg(std::move(angle)));
  }
  return call(name, std::move(x));
}

core::Result<Expr> inverse_tangent(Expr x, algebra::Budget& budget) {
  for (const lumaro::Rational& k : arctangent_angles()) {
    const std::optional<Expr> v = LUMARO_TRY(trig("tan", k, budget));
    if (v && *v == x) return mul(constant(k), Expr::Pi{});
  }
  if (const auto* r = rational_of(x)) {
    if (r->is_zero()) return Expr::zero();
    if (r->is_one()) return mul(fraction(1, 4), Expr::Pi{});
    if (*r == lumaro::Rational::from_integer(-1)) return mul(fraction(-1, 4), Expr::Pi{});
  }
  return call("atan", std::move(x));
}

core::Result<Expr> circular(std::string_view name, Expr x, algebra::Budget& budget) {
  const std::string_view inverse = name == "sin" ? "asin" : name == "cos" ? "acos" : "atan";
  // Only this direction cancels without a condition. The reverse, asin(sin(y)) = y, holds only for
  // y from -pi/2 to pi/2, and inverse_sine does not attempt it.
  if (const Expr* y = argument_of(x, inverse)) return Expr(*y);
  if (auto k = pi_multiple(x)) {
    // An empty result, as for pi/5, falls through to the symbolic call, whereas an error from trig
    // is passed on to the caller.
    if (auto exact = LUMARO_TRY(trig(name, *k, budget))) return std::move(*exact);
  }
  return call(name, std::move(x));
}

}  // namespace elementary_values

namespace elementary_detail {

// The sine of b * pi / 12 for 0 <= b < 24, or nothing at the odd twelfths
// that are not multiples of pi/4 (15 degrees and its kin).
std::optional<Expr> unit_circle_sine(std::int64_t b) {
  using elementary_values::fraction;
  using elementary_values::root_of;
  // Folds the circle onto its first quarter. For b = 20 (300 degrees) the sign is -1, r = 4 and d
  // = 4, so the value is -sqrt(3)/2. Here b = 12 counts as positive, so the zero at pi is
  // multiplied by 1.
  const long sign = b < 13 ? 1 : -1;
  const std::int64_t r = b < 13 ? b : 24 - b;
  const std::int64_t d = r < 7 ? r : 12 - r;
  Expr magnitude;
  switch (d) {
    case 0: magnitude = Expr::zero(); break;
    case 2: magnitude = fraction(1, 2); break;
    case 3: magnitude = arithmetic::mul(fraction(1, 2), root_of(2)).value(); break;
    case 4: magnitude = arithmetic::mul(fraction(1, 2), root_of(3)).value(); break;
    case 6: magnitude = Expr::one(); break;
    default: return std::nullopt;
  }
  return arithmetic::mul(fraction(sign, 1), std::move(magnitude)).value();
}

core::Result<Expr> sine_at(std::int64_t twelfths) {
  // Built once: the inverse trigonometric tables ask for up to nine of them.
  static const std::array<std::optional<Expr>, 24> table = [] {
    std::array<std::optional<Expr>, 24> out;
    for (std::int64_t b = 0; b < 24; ++b) out[static_cast<std::size_t>(b)] = unit_circle_sine(b);
    return out;
  }();
  std::int64_t b = twelfths % 24;
  // The C++ remainder takes the sign of the dividend, so -1 stays -1 and becomes 23 here.
  if (b < 0) b += 24;
  const auto& value = table[static_cast<std::size_t>(b)];
  if (!value) return elementary_values::refuse("exact_unavailable", "This angle has no admitted exact reduction.");
  return *value;
}

}  // namespace elementary_detail

// Exact value at the angle k*pi, or nothing if the denominator of k is not 1, 2, 3, 4 or 6. For k
// = -1/3, m is 5 and o is 20; the sine is -sqrt(3)/2, the cosine, read at 26 and wrapped to 2, is
// 1/2, and the tangent is their quotient.
core::Result<std::optional<Expr>> trig(std::string_view name, const Rational& k, algebra::Budget& budget) {
  LUMARO_CHECK(budget.charge(1));
  const mpz_class q = k.gmp_denominator();
  // These denominators all divide 12 and yield twelfths that are multiples of 2 or 3, which a
  // further 6 does not change. The empty table entries (1, 5, 7, 11 and their mirror images) are
  // therefore never requested from here.
  if (q != 1 && q != 2 && q != 3 && q != 4 && q != 6) return std::nullopt;
  const mpz_class turn = 2 * q;
  mpz_class m;
  // The floor remainder brings a negative k into 0 <= m < 2q, one full turn; a truncating
  // remainder would keep the minus sign.
  mpz_fdiv_r(m.get_mpz_t(), k.gmp_numerator().get_mpz_t(), turn.get_mpz_t());
  const mpz_class twelfths = 12 * m / q;
  const std::int64_t o = twelfths.get_si();
  Expr s = LUMARO_TRY(elementary_detail::sine_at(o));
  // cos(t) = sin(t + pi/2), and pi/2 is six twelfths, so one table serves both functions.
  Expr c = LUMARO_TRY(elementary_detail::sine_at(o + 6));
  if (name == "sin") return std::optional<Expr>(std::move(s));
  if (name == "cos") return std::optional<Expr>(std::move(c));
  return std::optional<Expr>(LUMARO_TRY(arithmetic::div(std::move(s), std::move(c), budget)));
}

// The rules match only the outer shape of the argument and do not simplify inside it. The unit
// charged here comes on top of what the chosen rule spends; an unknown name is refused after that
// charge.
core::Result<Expr> elementary(std::string_view name, Expr argument, algebra::Budget& budget) {
  using namespace elementary_values;
  LUMARO_CHECK(budget.charge(1));
  if (name == "abs") return absolute(std::move(argument), budget);
  if (name == "log") return logarithm(std::move(argument), budget);
  if (name == "exp") return exponential(std::move(argument), budget);
  if (name == "sin" || name == "cos" || name == "tan") return circular(name, std::move(argument), budget);
  if (name == "sqrt") return square_root(std::move(argument), budget);
  if (name == "asin" || name == "acos") return inverse_sine(name, std::move(argument), budget);
  if (name == "atan") return inverse_tangent(std::move(argument), budget);
  return refuse("invalid_function", "Unknown elementary function.");
}

}  // namespace lumaro::functions::expression
