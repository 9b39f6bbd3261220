// The floating-point value of an expression made only of numbers.
//
// Exact sub-results (mmc, mdc, factorials, counts and the exponent of a power)
// are computed exactly through their polynomial forms, so this sits with the
// kernel's forms; the interpreter checks a number written after ≈ with it, and
// the comparisons of lines fall back on it where no exact value exists.
#include "core/algebra/real_value.hpp"

#include <cmath>
#include <cstdint>

#include "core/algebra/form.hpp"
#include "core/scalar/values.hpp"
#include "core/support/result.hpp"

namespace lumaro::algebra::lines {
namespace {

using scalar::Expr;
using Value = std::optional<double>;

// Exclusive limit on magnitude. It applies at each node and not just to the final result, because
// operands are evaluated through real_of too: a numerator of 1e13 leaves a quotient without a
// value even when the denominator would bring it back to 1.
constexpr double kBound = 1e12;
// Degrees to radians, for Trig nodes only; Real nodes pass their argument to named unscaled.
constexpr double kDegree = 0.017453292519943295;

// Turns NaN, infinities and oversized results into no value. The evaluators rely on this and do
// not test their domains: 1/0 arrives here as infinity and the square root of -1 as NaN.
Value checked(double v) {
  if (!std::isfinite(v) || std::fabs(v) >= kBound) return std::nullopt;
  return v;
}

// The exact number of an expression through its polynomial form; none when it
// is refused or keeps a variable.
std::optional<Rational> exact_number(const Expr& e, Budget& budget) {
  auto form = polynomial::Form::from_expr(e, budget);
  if (!form) return std::nullopt;
  auto value = polynomial::Form::scalar(*form);
  if (!value) return std::nullopt;
  return std::move(*value);
}

// Arguments are in radians, ln is the natural logarithm and log the decimal one. Poles and
// arguments outside the domain are left to checked in real_of, so ln of 0 gives minus infinity
// here and no value there.
Value named(std::string_view f, double x) {
  if (f == "tg") return std::tan(x);
  if (f == "ln") return std::log(x);
  if (f == "sen") return std::sin(x);
  if (f == "cos") return std::cos(x);
  if (f == "sec") return 1.0 / std::cos(x);
  if (f == "log") return std::log10(x);
  if (f == "exp") return std::exp(x);
  if (f == "cotg") return 1.0 / std::tan(x);
  if (f == "cosec") return 1.0 / std::sin(x);
  if (f == "arctg") return std::atan(x);
  if (f == "arcsen") return std::asin(x);
  if (f == "arccos") return std::acos(x);
  return std::nullopt;
}

// Visitor with one overload per kind of node. Operands go back through real_of, never straight to
// the visitor, so each one is bounded and the kinds that need exact arithmetic are diverted at any
// depth.
struct Evaluate {
  Budget& budget;

  Value operator()(const Expr::Rational& r) const { return r.value.approximate(); }
  Value operator()(const Expr::Symbol&) const { return std::nullopt; }
  Value operator()(const Expr::Call&) const { return std::nullopt; }
  Value operator()(const Expr::Derivative&) const { return std::nullopt; }
  Value operator()(const Expr::Negate& n) const {
    const Value v = real_of(*n.value, budget);
    if (!v) return v;
    return -*v;
  }
  Value operator()(const Expr::Add& a) const {
    double sum = 0;
    for (const Expr& t : a.terms) {
      const Value v = real_of(t, budget);
      if (!v) return v;
      sum += *v;
    }
    return sum;
  }
  Value operator()(const Expr::Multiply& m) const {
    double product = 1;
    for (const Expr& f : m.factors) {
      const Value v = real_of(f, budget);
      if (!v) return v;
      product *= *v;
    }
    return product;
  }
  Value operator()(const Expr::Divide& d) const {
    const Value n = real_of(*d.numerator, budget);
    const Value q = real_of(*d.denominator, budget);
    if (!n || !q) return std::nullopt;
    return *n / *q;
  }
  Value operator()(const Expr::IntegerPower& p) const {
    const Value b = real_of(*p.base, budget);
    if (!b) return b;
    return std::pow(*b, static_cast<double>(p.exponent));
  }
  Value operator()(const Expr::Root& r) const {
    const Value v = real_of(*r.radicand, budget);
    if (!v) return v;
    return std::sqrt(*v);
  }
  Value operator()(const Expr::NthRoot& r) const {
    const Value v = real_of(*r.radicand, budget);
    if (!v || r.index == 0) return std::nullopt;
    const double inverse = 1.0 / static_cast<double>(r.index);
    // std::pow gives NaN for a negative base with a fractional exponent, so an odd root is taken
    // of the magnitude and negated: index 3 of -8 gives -2. An even index falls through to that
    // NaN and ends without a value.
    if (*v < 0 && r.index % 2 == 1) return -std::pow(-*v, inverse);
    return std::pow(*v, inverse);
  }
  Value operator()(const Expr::Absolute& a) const {
    const Value v = real_of(*a.value, budget);
    if (!v) return v;
    return std::fabs(*v);
  }
  // Any function other than sen and cos is evaluated as a tangent. At 90 degrees the rounded angle
  // gives about 1.6e16 rather than infinity, and kBound is what rejects it.
  Value operator()(const Expr::Trig& t) const {
    const Value v = real_of(*t.angle, budget);
    if (!v) return v;
    const double x = *v * kDegree;
    if (t.function == "sen") return std::sin(x);
    if (t.function == "cos") return std::cos(x);
    return std::tan(x);
  }
  Value operator()(const Expr::Constant& c) const { return c.name == "pi" ? 3.141592653589793 : 2.718281828459045; }
  Value operator()(const Expr::Real& r) const {
    const Value v = real_of(*r.argument, budget);
    if (!v) return v;
    return named(r.function, *v);
  }
  Value operator()(const Expr::Power& p) const {
    // An empty exact exponent is not a failure: real_power then works from the floating exponent
    // alone.
    std::optional<Rational> exponent = exact_number(*p.exponent, budget);
    const Value b = real_of(*p.base, budget);
    const Value e = real_of(*p.exponent, budget);
    if (!b || !e) return std::nullopt;
    return real_power(exponent, *b, *e);
  }
  // real_of handles these three before visiting; the overloads are here because std::visit needs
  // one for each alternative.
  Value operator()(const Expr::Common&) const { return std::nullopt; }
  Value operator()(const Expr::Factorial&) const { return std::nullopt; }
  Value operator()(const Expr::Count&) const { return std::nullopt; }
};

}  // namespace

std::optional<double> real_of(const Expr& expr, Budget& budget) {
  Value v;
  if (std::holds_alternative<Expr::Common>(expr) || std::holds_alternative<Expr::Factorial>(expr) ||
      std::holds_alternative<Expr::Count>(expr)) {
    if (const std::optional<Rational> exact = exact_number(expr, budget)) v = exact->approximate();
  } else {
    v = std::visit(Evaluate{budget}, static_cast<const Expr::Base&>(expr));
  }
  if (!v) return v;
  return checked(*v);
}

double real_power(const std::optional<Rational>& exponent, double base, double power) {
  // Only a negative base with a fractional power needs care; everything else, such as (-2)^3, is
  // what std::pow already handles.
  if (!(base < 0) || std::trunc(power) == power) return std::pow(base, power);
  // get_si would silently drop high bits of a number that does not fit a long, and the parity
  // tests need the true values. Larger fractions go on to the search below.
  if (exponent && exponent->gmp_numerator().fits_slong_p() && exponent->gmp_denominator().fits_slong_p()) {
    const long p = exponent->gmp_numerator().get_si();
    const long q = exponent->gmp_denominator().get_si();
    // An even denominator has no real result for a negative base; std::pow gives NaN, which
    // real_of turns into no value.
    if (q % 2 == 0) return std::pow(base, power);
    const double magnitude = std::pow(-base, power);
    // The parity of p decides the sign: (-8)^(1/3) is -2, while (-8)^(2/3) is 4.
    return p % 2 != 0 ? -magnitude : magnitude;
  }
  // Tries odd denominators in increasing order and stops at the first that fits; whole powers have
  // already returned, so 1 is not tried. For 0.6, q = 3 gives 1.8 and is passed over, then q = 5
  // gives 3, an odd numerator, so the result is negative.
  for (int q = 3; q <= 99; q += 2) {
    const double scaled = power * q;
    const double n = std::round(scaled);
    // Multiplying by q also multiplies the rounding error of power, so the tolerance grows with q.
    const double tolerance = q == 99 ? 9.9e-11 : q * 1e-12;
    if (!(std::fabs(scaled - n) < tolerance)) continue;
    const long long p = n >= 9.2e18 ? INT64_MAX : n <= -9.2e18 ? INT64_MIN : static_cast<long long>(n);
    const double magnitude = std::pow(-base, power);
    return p % 2 != 0 ? -magnitude : magnitude;
  }
  // No odd denominator fits, as with 0.5, so the result is NaN.
  return std::pow(base, power);
}

}  // namespace lumaro::algebra::lines
