/*
 * Orders two closed expressions by trying cheap exact rules first and interval arithmetic last.
 * The entry point calls itself on operands and arguments, so a product's sign comes from its
 * factors and a call's order from its argument. What no rule settles goes to by_enclosures, which
 * builds an interval for each side bottom-up through two mutually recursive functions. One budget
 * passes through every step, and an error from it or from a size limit ends the whole comparison,
 * while a form without an interval only yields undecided.
 */
#include "core/functions/compare.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/functions/pi_multiple.hpp"

namespace lumaro::functions::expression {
// Named apart: the library is compiled in unity batches with other sources
// that have helpers of the same names.
namespace comparing {

// A side's root has depth 0 and the test is "greater than", so depth 64 still passes and 65 fails.
constexpr std::size_t kMaxDepth = 64;
constexpr std::size_t kMaxBits = 4096;
// A larger exponent gives no enclosure, hence undecided, where the two limits above give an error.
constexpr unsigned kMaxPower = 16;

std::unexpected<MathError> refuse(std::string_view message) {
  return std::unexpected(MathError{"computation_limit", std::string(message)});
}

const lumaro::Rational* rational_of(const Expr& e) {
  const auto* r = std::get_if<Expr::Rational>(&e);
  return r != nullptr ? &r->value : nullptr;
}

// Sees only a rational node holding zero; a sum that merely adds up to zero is not recognised.
bool is_zero(const Expr& e) {
  const auto* r = rational_of(e);
  return r != nullptr && r->is_zero();
}

// The same value with unit coefficients written away: 1·y is y, -1·y is -y,
// and a double negation cancels. Arithmetic keeps such products in the forms
// it builds (the negation of -1·y is the product 1·y), so two forms of one
// value can differ only by them; comparing the plain forms keeps them from
// going to the enclosures, which can never tell an irrational value equal.
bool unit_coefficient(const Expr& e) {
  const auto* r = rational_of(e);
  return r != nullptr && (r->is_one() || r->neg().is_one());
}

// Read-only scan that spares compare the rebuilding done by plain. It descends through the same
// four node kinds as plain, so a coefficient inside a power or a call is neither found nor
// rewritten; keep the two in step.
bool has_unit_coefficient(const Expr& e) {
  if (const auto* m = std::get_if<Expr::Multiply>(&e))
    return unit_coefficient(*m->left) || has_unit_coefficient(*m->left) || has_unit_coefficient(*m->right);
  if (const auto* n = std::get_if<Expr::Negate>(&e)) return has_unit_coefficient(*n->value);
  if (const auto* a = std::get_if<Expr::Add>(&e)) return has_unit_coefficient(*a->left) || has_unit_coefficient(*a->right);
  if (const auto* d = std::get_if<Expr::Divide>(&e))
    return has_unit_coefficient(*d->left) || has_unit_coefficient(*d->right);
  return false;
}

Expr plain(const Expr& e) {
  if (const auto* m = std::get_if<Expr::Multiply>(&e)) {
    // The right factor is made plain first, so for -1·(-1·y) the outer negation is applied to an
    // already plain -y.
    Expr right = plain(*m->right);
    if (const auto* r = rational_of(*m->left); r != nullptr && r->neg().is_one()) return Expr::negative(std::move(right));
    return Expr::times(plain(*m->left), std::move(right));
  }
  if (const auto* n = std::get_if<Expr::Negate>(&e)) return Expr::negative(plain(*n->value));
  if (const auto* a = std::get_if<Expr::Add>(&e)) return Expr::plus(plain(*a->left), plain(*a->right));
  if (const auto* d = std::get_if<Expr::Divide>(&e)) return Expr::over(plain(*d->left), plain(*d->right));
  return e;
}

Order order_of(const std::strong_ordering o) {
  if (o < 0) return Order::less;
  if (o > 0) return Order::greater;
  return Order::equal;
}

// [N / 10^50, (N + 1) / 10^50] from the integer digit and 50 decimals of a
// constant.
Enclosure constant(const char* digits) {
  // The digits must be cut off, not rounded: a last digit rounded up would put the lower end above
  // the constant.
  const mpz_class n(digits, 10);
  mpz_class scale;
  mpz_ui_pow_ui(scale.get_mpz_t(), 10, 50);
  Enclosure out{mpq_class(n, scale), mpq_class(n + 1, scale)};
  // Building a fraction from two integers does not reduce it, and GMP arithmetic and comparison
  // expect lowest terms.
  out.lower.canonicalize();
  out.upper.canonicalize();
  return out;
}

const Enclosure& pi_enclosure() {
  // Built once on first use; the returned reference stays valid afterwards.
  static const Enclosure value = constant("314159265358979323846264338327950288419716939937510");
  return value;
}

const Enclosure& e_enclosure() {
  static const Enclosure value = constant("271828182845904523536028747135266249775724709369995");
  return value;
}

const mpz_class& sqrt_scale() {
  static const mpz_class value = [] {
    mpz_class s;
    mpz_ui_pow_ui(s.get_mpz_t(), 10, 40);
    return s;
  }();
  return value;
}

// The sign is not counted, and exactly 4,096 bits still passes.
bool too_long(const mpz_class& z) { return mpz_sizeinbase(z.get_mpz_t(), 2) > kMaxBits; }

bool too_long(const Enclosure& e) {
  return too_long(e.lower.get_num()) || too_long(e.lower.get_den()) || too_long(e.upper.get_num()) ||
         too_long(e.upper.get_den());
}

// The least and greatest of the four end products. Every product of fractions
// costs GCDs, so the common cases (a point factor, two nonnegative factors)
// form only the two products that can be extreme.
Enclosure product(const Enclosure& x, const Enclosure& y) {
  if (x.lower == x.upper || y.lower == y.upper) {
    const bool point_x = x.lower == x.upper;
    const mpq_class& c = point_x ? x.lower : y.lower;
    const Enclosure& other = point_x ? y : x;
    mpq_class a = c * other.lower;
    mpq_class b = c * other.upper;
    // A negative point factor turns the ends round: -2 times [1, 3] gives -2 and -6, stored as
    // [-6, -2].
    if (a > b) std::swap(a, b);
    return Enclosure{std::move(a), std::move(b)};
  }
  if (sgn(x.lower) >= 0 && sgn(y.lower) >= 0) return Enclosure{x.lower * y.lower, x.upper * y.upper};
  // With mixed signs any pair may be extreme: [-2, 3] times [-1, 4] gives 2, -8, -3 and 12, hence
  // [-8, 12].
  mpq_class p[4] = {x.lower * y.lower, x.lower * y.upper, x.upper * y.lower, x.upper * y.upper};
  const auto [lo, hi] = std::minmax_element(std::begin(p), std::end(p));
  return Enclosure{*lo, *hi};
}

// 1 / v for v != 0: the parts swapped, no GCD needed.
mpq_class inverse(const mpq_class& v) {
  mpq_class out;
  mpq_inv(out.get_mpq_t(), v.get_mpq_t());
  return out;
}

// isqrt(floor(v * S^2)) for v >= 0 and S = 10^40: the largest grid count whose
// square stays at or below v.
mpz_class grid_root(const mpq_class& v) {
  const mpz_class& s = sqrt_scale();
  // Scaling comes before the division so that the fraction survives: v = 1/4 becomes 25·10^78,
  // whose root 5·10^39 stands for 0.5.
  mpz_class scaled = v.get_num() * s * s;
  mpz_fdiv_q(scaled.get_mpz_t(), scaled.get_mpz_t(), v.get_den().get_mpz_t());
  mpz_class root;
  mpz_sqrt(root.get_mpz_t(), scaled.get_mpz_t());
  return root;
}

// Powers of coprime integers stay coprime, so no reduction is needed. Exponent 0 gives 1/1, even
// for base 0.
mpq_class power_of(const mpq_class& base, unsigned n) {
  mpz_class num;
  mpz_class den;
  mpz_pow_ui(num.get_mpz_t(), base.get_num().get_mpz_t(), n);
  mpz_pow_ui(den.get_mpz_t(), base.get_den().get_mpz_t(), n);
  return mpq_class(num, den);  // already in lowest terms
}

using Enclosed = core::Result<std::optional<Enclosure>>;

// Three outcomes: an error when the budget or a limit is hit, nothing for a form without an
// interval, or the interval itself.
Enclosed enclose(const Expr& e, algebra::Budget& budget, std::size_t depth);

Enclosed node_enclosure(const Expr& e, algebra::Budget& budget, std::size_t depth) {
  const std::size_t below = depth + 1;
  if (const auto* r = rational_of(e)) {
    const mpq_class v = r->gmp();
    return Enclosure{v, v};
  }
  if (std::holds_alternative<Expr::Pi>(e)) return pi_enclosure();
  if (std::holds_alternative<Expr::E>(e)) return e_enclosure();
  if (const auto* n = std::get_if<Expr::Negate>(&e)) {
    auto x = LUMARO_TRY(enclose(*n->value, budget, below));
    if (!x) return std::nullopt;
    // Negation swaps the ends: [1, 2] becomes [-2, -1].
    return Enclosure{-x->upper, -x->lower};
  }
  if (const auto* n = std::get_if<Expr::Add>(&e)) {
    auto x = LUMARO_TRY(enclose(*n->left, budget, below));
    auto y = LUMARO_TRY(enclose(*n->right, budget, below));
    if (!x || !y) return std::nullopt;
    // The operands are treated as independent, so pi + (-pi) yields [-10^-50, 10^-50] and not the
    // point 0.
    return Enclosure{x->lower + y->lower, x->upper + y->upper};
  }
  if (const auto* n = std::get_if<Expr::Multiply>(&e)) {
    auto x = LUMARO_TRY(enclose(*n->left, budget, below));
    auto y = LUMARO_TRY(enclose(*n->right, budget, below));
    if (!x || !y) return std::nullopt;
    return product(*x, *y);
  }
  if (const auto* n = std::get_if<Expr::Divide>(&e)) {
    auto x = LUMARO_TRY(enclose(*n->left, budget, below));
    auto y = LUMARO_TRY(enclose(*n->right, budget, below));
    if (!x || !y) return std::nullopt;
    // A divisor interval that contains or touches zero has no bounded reciprocal, and this test
    // also keeps zero out of inverse.
    if (sgn(y->lower) <= 0 && sgn(y->upper) >= 0) return std::nullopt;
    // Within one sign the reciprocal is decreasing, so the ends trade places: [2, 4] becomes [1/4,
    // 1/2].
    return product(*x, Enclosure{inverse(y->upper), inverse(y->lower)});
  }
  if (const auto* n = std::get_if<Expr::IntegerPower>(&e)) {
    // The range is checked before the cast below, which would turn a negative exponent into a huge
    // one.
    if (n->exponent < 0 || n->exponent > static_cast<std::int32_t>(kMaxPower)) return std::nullopt;
    auto x = LUMARO_TRY(enclose(*n->base, budget, below));
    if (!x) return std::nullopt;
    const auto k = static_cast<unsigned>(n->exponent);
    mpq_class p = power_of(x->lower, k);
    mpq_class q = power_of(x->upper, k);
    // An even power of a negative interval reverses the ends: [-3, -2] squared gives 9 and 4,
    // stored as [4, 9].
    if (p > q) std::swap(p, q);
    // For an even power across zero the end values miss the minimum: [-2, 3] squared gives 4 and
    // 9, yet the base may be 0, so the lower end must be 0.
    if (k % 2 == 0 && sgn(x->lower) <= 0 && sgn(x->upper) >= 0) return Enclosure{0, q};
    return Enclosure{std::move(p), std::move(q)};
  }
  if (const auto* n = std::get_if<Expr::ElementaryCall>(&e); n != nullptr && n->function == "sqrt") {
    auto x = LUMARO_TRY(enclose(*n->argument, budget, below));
    // The lower end decides, so a nonnegative value whose interval dips below zero gets no
    // enclosure either.
    if (!x || sgn(x->lower) < 0) return std::nullopt;
    // The floored root may lie below the true one, so the upper end takes the next grid point.
    // Even sqrt(4) becomes [2, 2 + 10^-40], never a point.
    Enclosure out{mpq_class(grid_root(x->lower), sqrt_scale()), mpq_class(grid_root(x->upper) + 1, sqrt_scale())};
    out.lower.canonicalize();
    out.upper.canonicalize();
    return out;
  }
  return std::nullopt;
}

Enclosed enclose(const Expr& e, algebra::Budget& budget, std::size_t depth) {
  LUMARO_CHECK(budget.charge(1));
  if (depth > kMaxDepth) return refuse("Exact comparison reached its depth limit.");
  auto out = LUMARO_TRY(node_enclosure(e, budget, depth));
  // Checked at every node, before a parent can use the ends. A 16th power can thus grow parts of
  // 4,096 bits to at most 65,536 before being refused.
  if (out && too_long(*out)) return refuse("Exact comparison reached its enclosure limit.");
  return out;
}

// Step 6 onwards: multiples of pi, then one enclosure of each side.
core::Result<Order> by_enclosures(const Expr& a, const Expr& b, algebra::Budget& budget) {
  // Since pi is positive, the multiples order as their factors do. This can prove equality, which
  // overlapping intervals cannot.
  if (auto ka = pi_multiple(a)) {
    if (auto kb = pi_multiple(b)) return order_of(*ka <=> *kb);
  }
  const auto x = LUMARO_TRY(enclose(a, budget, 0));
  const auto y = LUMARO_TRY(enclose(b, budget, 0));
  if (!x || !y) return Order::undecided;
  if (x->upper < y->lower) return Order::less;
  if (x->lower > y->upper) return Order::greater;
  // Neither interval lies strictly beyond the other here, so equality is proven only if both are
  // single points.
  if (x->lower != x->upper || y->lower != y->upper) return Order::undecided;
  return Order::equal;
}

// On these functions the order of the arguments settles the order of the values. acos is the one
// that decreases, and compare reverses its result.
bool is_monotone(std::string_view name) {
  return name == "sqrt" || name == "atan" || name == "asin" || name == "acos" || name == "exp" || name == "log";
}

}  // namespace comparing

Order reversed(Order order) {
  if (order == Order::less) return Order::greater;
  if (order == Order::greater) return Order::less;
  return order;
}

core::Result<Order> compare(const Expr& a, const Expr& b, algebra::Budget& budget) {
  using namespace comparing;
  LUMARO_CHECK(budget.charge(1));
  // Identical forms are equal even when they have no enclosure, such as two equal symbols.
  if (a == b) return Order::equal;
  if ((has_unit_coefficient(a) || has_unit_coefficient(b)) && plain(a) == plain(b)) return Order::equal;
  // Every path in this branch returns, so the rules after it can rely on b not being a literal
  // zero.
  if (is_zero(b)) {
    if (std::holds_alternative<Expr::Pi>(a) || std::holds_alternative<Expr::E>(a) ||
        std::holds_alternative<Expr::PositiveRealPower>(a))
      return Order::greater;
    if (const auto* n = std::get_if<Expr::Negate>(&a)) return reversed(LUMARO_TRY(compare(*n->value, b, budget)));
    const Expr* left = nullptr;
    const Expr* right = nullptr;
    if (const auto* m = std::get_if<Expr::Multiply>(&a)) {
      left = &*m->left;
      right = &*m->right;
    } else if (const auto* d = std::get_if<Expr::Divide>(&a)) {
      left = &*d->left;
      right = &*d->right;
    }
    if (left != nullptr) {
      const Order x = LUMARO_TRY(compare(*left, b, budget));
      const Order y = LUMARO_TRY(compare(*right, b, budget));
      // An unknown sign on either operand voids the sign rule, but the interval of the whole may
      // still decide.
      if (x == Order::undecided || y == Order::undecided) return by_enclosures(a, b, budget);
      // Must precede the next test, which would report a quotient with a zero divisor as equal to
      // zero.
      if (std::holds_alternative<Expr::Divide>(a) && y == Order::equal) return Order::undecided;
      if (x == Order::equal || y == Order::equal) return Order::equal;
      // Both signs are now strict, so matching ones give a positive result: (-2)·(-3) has less
      // twice and yields greater.
      return x == y ? Order::greater : Order::less;
    }
    if (const auto* c = std::get_if<Expr::ElementaryCall>(&a)) {
      if (c->function == "exp") return Order::greater;
      // log is increasing and log 1 = 0, so its sign is the order of its argument against 1.
      if (c->function == "log") return compare(*c->argument, Expr::one(), budget);
    }
    if (const auto* r = rational_of(a)) return order_of(r->sign() <=> 0);
    return by_enclosures(a, b, budget);
  }
  // The swapped call has its zero on the right and enters the branch above, so this cannot swap
  // back and forth.
  if (is_zero(a)) return reversed(LUMARO_TRY(compare(b, a, budget)));
  const auto* ca = std::get_if<Expr::ElementaryCall>(&a);
  const auto* cb = std::get_if<Expr::ElementaryCall>(&b);
  if (ca != nullptr && cb != nullptr && ca->function == cb->function && is_monotone(ca->function)) {
    // An undecided inner order is returned as it is, without trying enclosures of the two calls.
    const Order inner = LUMARO_TRY(compare(*ca->argument, *cb->argument, budget));
    return ca->function == "acos" ? reversed(inner) : inner;
  }
  const auto* ra = rational_of(a);
  const auto* rb = rational_of(b);
  if (ra != nullptr && rb != nullptr) return order_of(*ra <=> *rb);
  return by_enclosures(a, b, budget);
}

namespace compare_detail {
// The starting depth counts towards the limit: from 60, only four further levels fit.
core::Result<std::optional<Enclosure>> enclosure(const Expr& expression, algebra::Budget& budget, std::size_t depth) {
  return comparing::enclose(expression, budget, depth);
}
}  // namespace compare_detail

}  // namespace lumaro::functions::expression
