/*
 * Applies one operation at a time to evaluated operands, trying exact simplifications in a fixed
 * order and handing what remains to the expression builders. add and mul call themselves after
 * each rearrangement, so a coefficient that becomes 0 or 1 disappears by their opening checks. add
 * uses neg to recognise opposites, and div turns several of its cases into mul. The order of the
 * checks matters, because later branches rely on earlier ones having returned.
 */
#include "core/functions/arithmetic.hpp"

#include <cstdlib>
#include <utility>

#include "core/functions/compare.hpp"
#include "core/functions/pi_multiple.hpp"

namespace lumaro::functions::expression::arithmetic {
// Named apart: the library is compiled in unity batches with other sources
// that have helpers of the same names.
namespace arith {

// The pointer refers into e and is null for anything but a rational constant. It must not be read
// after e has been moved from.
const lumaro::Rational* rational_of(const Expr& e) {
  const auto* r = std::get_if<Expr::Rational>(&e);
  return r != nullptr ? &r->value : nullptr;
}

// Recognises only the literal constant 0, not an expression that merely equals zero; div and power
// ask compare for that.
bool is_zero(const Expr& e) {
  const auto* r = rational_of(e);
  return r != nullptr && r->is_zero();
}

bool is_sqrt(const Expr& e) {
  const auto* c = std::get_if<Expr::ElementaryCall>(&e);
  return c != nullptr && c->function == "sqrt";
}

const Expr& sqrt_argument(const Expr& e) { return *std::get<Expr::ElementaryCall>(e).argument; }

Expr constant(lumaro::Rational value) { return Expr::Rational{std::move(value)}; }

std::unexpected<MathError> refuse(std::string_view code, std::string_view message) {
  return std::unexpected(MathError{code, std::string(message)});
}

}  // namespace arith


Expr neg(Expr value) {
  if (const auto* r = arith::rational_of(value)) return arith::constant(r->neg());
  if (auto* n = std::get_if<Expr::Negate>(&value)) {
    // The inner value lives inside value, so it is moved to a local before being returned.
    Expr inner = std::move(*n->value);
    return inner;
  }
  if (auto* m = std::get_if<Expr::Multiply>(&value)) {
    // Built directly: -(-1 * y) stays the product 1 * y.
    if (const auto* c = arith::rational_of(*m->left)) return Expr::Multiply{arith::constant(c->neg()), std::move(*m->right)};
  }
  return Expr::negative(std::move(value));
}

core::Result<Expr> add(Expr a, Expr b) {
  if (arith::is_zero(a)) return b;
  if (arith::is_zero(b)) return a;
  const auto* ra = arith::rational_of(a);
  const auto* rb = arith::rational_of(b);
  if (ra != nullptr && rb != nullptr) return arith::constant(LUMARO_TRY(ra->add(*rb)));
  // The match is structural: for 3 * y and -3 * y, neg turns the second into 3 * y and the sum is
  // 0. neg gets a copy because b is still needed.
  if (a == neg(Expr(b))) return Expr::zero();
  if (auto p = pi_multiple(a)) {
    // Going through mul tidies the coefficient: pi/2 + pi/2 gives 1 * pi, which mul returns as
    // plain pi.
    if (auto q = pi_multiple(b)) return mul(arith::constant(LUMARO_TRY(p->add(*q))), Expr::Pi{});
  }
  if (rb != nullptr) {
    // Gathers constants: (2 + x) + 3 becomes 5 + x, and (2 + x) + (-2) becomes x.
    if (auto* sum = std::get_if<Expr::Add>(&a); sum != nullptr && arith::rational_of(*sum->left) != nullptr) {
      Expr gathered = LUMARO_TRY(add(Expr(*sum->left), std::move(b)));
      return add(std::move(gathered), Expr(*sum->right));
    }
    // The swap happens once, since a is not rational here and so cannot bring the call back to
    // this branch.
    return add(std::move(b), std::move(a));
  }
  return Expr::plus(std::move(a), std::move(b));
}

core::Result<Expr> mul(Expr a, Expr b) {
  if (arith::is_zero(a) || arith::is_zero(b)) return Expr::zero();
  if (a.is_one()) return b;
  if (b.is_one()) return a;
  const auto* ra = arith::rational_of(a);
  const auto* rb = arith::rational_of(b);
  if (ra != nullptr && rb != nullptr) return arith::constant(LUMARO_TRY(ra->mul(*rb)));
  if (arith::is_sqrt(a) && arith::is_sqrt(b) && arith::sqrt_argument(a) == arith::sqrt_argument(b)) return arith::sqrt_argument(a);
  if (auto* n = std::get_if<Expr::Negate>(&a)) {
    Expr inner = LUMARO_TRY(mul(std::move(*n->value), std::move(b)));
    // The sign becomes a factor -1 that can merge with a coefficient: (-x) * 3 gives 3 * x inside,
    // then -3 * x.
    return mul(arith::constant(lumaro::Rational::from_integer(-1)), std::move(inner));
  }
  if (auto* n = std::get_if<Expr::Negate>(&b)) {
    Expr inner = LUMARO_TRY(mul(std::move(a), std::move(*n->value)));
    return mul(arith::constant(lumaro::Rational::from_integer(-1)), std::move(inner));
  }
  if (rb != nullptr) return mul(std::move(b), std::move(a));
  // Merges coefficients: 2 * (3 * x) becomes 6 * x.
  if (ra != nullptr) {
    if (auto* m = std::get_if<Expr::Multiply>(&b); m != nullptr && arith::rational_of(*m->left) != nullptr) {
      Expr coefficient = LUMARO_TRY(mul(std::move(a), Expr(*m->left)));
      return mul(std::move(coefficient), Expr(*m->right));
    }
  }
  // Pulls the coefficient out to the front: (2 * x) * y becomes 2 * (x * y).
  if (auto* m = std::get_if<Expr::Multiply>(&a); m != nullptr && arith::rational_of(*m->left) != nullptr) {
    Expr coefficient = *m->left;
    Expr rest = LUMARO_TRY(mul(Expr(*m->right), std::move(b)));
    return mul(std::move(coefficient), std::move(rest));
  }
  return Expr::times(std::move(a), std::move(b));
}

core::Result<Expr> div(Expr n, Expr d, algebra::Budget& budget) {
  // The divisor is settled before any simplification; otherwise n == d would turn 0 / 0 into 1,
  // and a zero numerator would hide a zero divisor.
  const Order divisor = LUMARO_TRY(compare(d, Expr::zero(), budget));
  if (divisor == Order::equal) return arith::refuse("undefined_expression", "Division by zero is undefined.");
  if (divisor == Order::undecided)
    return arith::refuse("condition_unavailable", "The divisor has not been established nonzero.");
  if (n == d) return Expr::one();
  // Dividing by 1 / q becomes multiplying by q.
  if (auto* q = std::get_if<Expr::Divide>(&d); q != nullptr && q->left->is_one()) return mul(std::move(n), *q->right);
  if (auto p = pi_multiple(n)) {
    // The factor pi cancels: 3 * pi over 2 * pi is 3/2.
    if (auto q = pi_multiple(d)) return arith::constant(LUMARO_TRY(p->div(*q)));
  }
  if (const auto* rd = arith::rational_of(d)) return mul(std::move(n), arith::constant(LUMARO_TRY(lumaro::Rational::one().div(*rd))));
  if (arith::is_zero(n)) return Expr::zero();
  return Expr::over(std::move(n), std::move(d));
}

core::Result<Expr> power(Expr x, std::int32_t k, algebra::Budget& budget) {
  // Checked first, which also keeps std::abs below away from the smallest 32-bit value, whose
  // absolute value does not fit.
  if (k > 1024 || k < -1024) return arith::refuse("computation_limit", "Integer exponent exceeds 1,024.");
  if (k == 0) {
    if (LUMARO_TRY(compare(x, Expr::zero(), budget)) == Order::equal)
      return arith::refuse("undefined_expression", "Zero to the zeroth power is undefined.");
    return Expr::one();
  }
  if (k == 1) return x;
  if (k == 2 && arith::is_sqrt(x)) return arith::sqrt_argument(x);
  const auto* r = arith::rational_of(x);
  if (r == nullptr) return Expr::pow(std::move(x), k);
  // Squaring, lowest bit first: one budget unit per bit of |k|.
  lumaro::Rational accumulator = lumaro::Rational::one();
  lumaro::Rational square = *r;
  for (unsigned bits = static_cast<unsigned>(std::abs(k));;) {
    LUMARO_CHECK(budget.charge(1));
    if ((bits & 1U) != 0) accumulator = LUMARO_TRY(accumulator.mul(square));
    bits >>= 1U;
    // Leaving before the next squaring avoids computing a square that is not needed and might
    // exceed the rational bound. For 2^5 the squares are 2, 4 and 16, the accumulator takes 2 and
    // 16 to give 32, and three units are charged.
    if (bits == 0) break;
    square = LUMARO_TRY(square.mul(square));
  }
  if (k < 0) return arith::constant(LUMARO_TRY(lumaro::Rational::one().div(accumulator)));
  return arith::constant(std::move(accumulator));
}

}  // namespace lumaro::functions::expression::arithmetic
