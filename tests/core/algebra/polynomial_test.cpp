/*
 * Pins down exact polynomial arithmetic: results, canonical term order, error codes and the work
 * charged. A Poly holds a sorted map from monomials to rational coefficients, and a monomial lists
 * names with their exponents. Most operations take a Budget whose work counter keeps growing, so
 * tests that check a charge depend on the order of the calls before it. Results are unwrapped by
 * ok, while refusals go through expect_code.
 */
#include "core/algebra/polynomial.hpp"

#include <gtest/gtest.h>

#include "tests/core/algebra/trees.hpp"

namespace lumaro::algebra::polynomial {
namespace {

using trees::q;
using scalar::Expr;

// One message serves all three limits, so a test has to build its input such that just the
// intended limit can be crossed.
constexpr std::string_view kLimits = "Polynomial arithmetic admits eight variables, degree twelve and 256 terms.";

Poly sym(std::string name) { return Poly::symbol(std::move(name)); }
Poly c(long n, long d = 1) { return Poly::constant(q(n, d)); }

// Univariate polynomial in "s:x" from coefficients, constant term first.
Poly px(std::vector<long> cs, std::string var = "s:x") {
  Poly p;
  Budget b = Budget::default_();
  for (std::size_t k = 0; k < cs.size(); ++k) {
    Monomial m;
    // The constant term keeps an empty monomial; no exponent of 0 is stored. For example, {1, 0,
    // 3} puts 1 under {} and 3 under x^2.
    if (k > 0) m.emplace_back(var, static_cast<std::uint16_t>(k));
    EXPECT_TRUE(Poly::put(p, m, q(cs[k]), b).has_value());
  }
  return p;
}

template <class T>
T ok(core::Result<T> r) {
  // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a failure the
  // test goes on with a default T.
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().debug());
  return r ? std::move(*r) : T{};
}

void expect_code(const auto& r, std::string_view code, std::string_view message = {}) {
  // ASSERT leaves just this helper, not the calling test; it keeps error() from being read on a
  // success.
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, code);
  if (!message.empty()) {
    EXPECT_EQ(r.error().message, message);
  }
}

TEST(Poly, SurdProductsReduceSquaresToThePrime) {
  Budget b = Budget::default_();
  const Poly s2 = sym("surd:2");
  EXPECT_EQ(ok(Poly::mul(s2, s2, b)), c(2));
  // sqrt(2)^3 = 2 * sqrt(2): the square turns into a coefficient and one factor stays.
  EXPECT_EQ(ok(Poly::power(s2, 3, b)), ok(Poly::scale(s2, q(2), b)));
  const Poly both = ok(Poly::mul(s2, sym("surd:3"), b));
  ASSERT_EQ(both.terms.size(), 1u);
  EXPECT_EQ(both.terms.begin()->first, (Monomial{{"surd:2", 1}, {"surd:3", 1}}));
  // A "surd:" name that is no integer is an ordinary variable.
  EXPECT_EQ(Poly::degree(ok(Poly::mul(sym("surd:z"), sym("surd:z"), b)), "surd:z"), 2);
}

TEST(Poly, LimitsHoldAtTheBoundAndFailOver) {
  Budget b = Budget::default_();
  EXPECT_EQ(Poly::degree(ok(Poly::power(sym("s:x"), 12, b)), "s:x"), 12);
  // x^12 * y has degree 13 although no single exponent passes 12, so the limit applies to the
  // total degree.
  expect_code(Poly::mul(ok(Poly::power(sym("s:x"), 12, b)), sym("s:y"), b), "computation_limit", kLimits);

  Poly eight = c(0);
  for (char v = 'a'; v < 'a' + 8; ++v) eight = ok(Poly::add(eight, sym(std::string("s:") + v), b));
  EXPECT_EQ(eight.terms.size(), 8u);
  // The names a to h fill the eight variables, and z would be the ninth.
  expect_code(Poly::add(eight, sym("s:z"), b), "computation_limit", kLimits);

  // Distinct monomials a^i b^j c^k of degree <= 12, put one by one: the 257th fails.
  Budget big = Budget::default_();
  Poly many;
  int placed = 0;
  // Three variables up to degree 12 give 455 monomials, more than enough to reach the 257th. The
  // check on placed in each loop header ends all three loops there.
  for (std::uint16_t i = 0; i <= 12 && placed < 257; ++i) {
    for (std::uint16_t j = 0; i + j <= 12 && placed < 257; ++j) {
      for (std::uint16_t k = 0; i + j + k <= 12 && placed < 257; ++k) {
        Monomial m;
        if (i > 0) m.emplace_back("s:a", i);
        if (j > 0) m.emplace_back("s:b", j);
        if (k > 0) m.emplace_back("s:c", k);
        auto r = Poly::put(many, m, q(1), big);
        if (++placed <= 256) {
          ASSERT_TRUE(r.has_value()) << placed;
        } else {
          expect_code(r, "computation_limit", kLimits);
        }
      }
    }
  }
  // Shows that the failing put was really attempted.
  EXPECT_EQ(placed, 257);
}

TEST(Poly, AProductFailsWhenAnIntermediateStateCrossesTheTermLimit) {
  // (1 + x + ... + x^6)(1 + y + ... + y^6) has 49 terms; squaring the sum of 17 distinct
  // monomials in four variables crosses 256 at its 257th distinct term.
  Budget b = Budget::default_();
  Poly p;
  const char* vars[] = {"s:a", "s:b", "s:c", "s:d"};
  for (int i = 0; i < 4; ++i)
    for (int e = 1; e <= 6; ++e)
      ASSERT_TRUE(Poly::put(p, Monomial{{vars[i], static_cast<std::uint16_t>(e)}}, q(1), b).has_value());
  // p has 24 terms. Its square would have 11 powers for each of the 4 variables and 36 mixed
  // products for each of the 6 pairs, 44 + 216 = 260 terms. Degree 12 and four variables stay
  // within bounds, so the term limit is the one that fails.
  expect_code(Poly::mul(p, p, b), "computation_limit", kLimits);
}

TEST(Poly, CoefficientsLeadingAndDegree) {
  Budget b = Budget::default_();
  expect_code(Poly::coefficients(ok(Poly::add(px({0, 0, 1}), sym("s:y"), b)), "s:x"), "needs_context",
              "Give values to the remaining parameters or choose a symbolic operation.");
  expect_code(Poly::coefficients(ok(Poly::add(sym("s:x"), sym("surd:2"), b)), "s:x"), "needs_context");
  EXPECT_EQ(ok(Poly::coefficients(c(5), "s:x")), std::vector<Rational>{q(5)});
  // Zero gives one zero coefficient, not an empty list.
  EXPECT_EQ(ok(Poly::coefficients(Poly{}, "s:x")), std::vector<Rational>{q(0)});
  EXPECT_EQ(ok(Poly::coefficients(px({1, 0, 3}), "s:x")), (std::vector<Rational>{q(1), q(0), q(3)}));
  const Poly x2y_x = ok(Poly::add(ok(Poly::mul(px({0, 0, 1}), sym("s:y"), b)), sym("s:x"), b));
  // In x^2*y + x the highest power of x is 2, but its term also contains y, so the rational
  // coefficient of the bare x^2 is 0.
  EXPECT_EQ(Poly::leading(x2y_x, "s:x"), (std::pair<std::uint16_t, Rational>{2, q(0)}));
}

TEST(Poly, DivisionAndGcd) {
  Budget b = Budget::default_();
  auto [quotient, remainder] = ok(Poly::div_rem(px({-1, 0, 1}), px({-1, 1}), "s:x", b));
  EXPECT_EQ(quotient, px({1, 1}));
  EXPECT_TRUE(remainder.is_zero());
  // Per step: 1, then q + t (1), t * divisor (2 per pair) and r - product (1 per term).
  EXPECT_EQ(b.work, 16u);

  Budget fresh = Budget::default_();
  // A dividend of lower degree comes back as the remainder, free of charge.
  auto [q0, r0] = ok(Poly::div_rem(px({0, 1}), px({0, 0, 1}), "s:x", fresh));
  EXPECT_TRUE(q0.is_zero());
  EXPECT_EQ(r0, px({0, 1}));
  EXPECT_EQ(fresh.work, 0u);
  expect_code(Poly::div_rem(px({0, 1}), Poly{}, "s:x", b), "undefined_expression",
              "Polynomial division by zero is undefined.");

  // The gcd is made monic: 2x^2 - 2 and 4x - 4 give x - 1. Two zeros give one, not zero.
  EXPECT_EQ(ok(Poly::gcd(px({-2, 0, 2}), px({-4, 4}), "s:x", b)), px({-1, 1}));
  EXPECT_EQ(ok(Poly::gcd(Poly{}, Poly{}, "s:x", b)), Poly::one());
  EXPECT_EQ(ok(Poly::gcd(Poly{}, px({6, 3}), "s:x", b)), px({2, 1}));
}

TEST(Poly, PowerScaleAndEvalCharges) {
  Budget b = Budget::default_();
  EXPECT_EQ(ok(Poly::power(Poly{}, 0, b)), Poly::one());
  EXPECT_EQ(b.work, 0u);
  EXPECT_TRUE(ok(Poly::scale(px({1, 2}), q(0), b)).is_zero());
  EXPECT_EQ(b.work, 0u);
  EXPECT_EQ(ok(Poly::eval(px({1, 0, 1}), "s:x", q(2), b)), q(5));
  // The calls above left the counter at 0, so all 6 units belong to eval.
  EXPECT_EQ(b.work, 6u);
  EXPECT_EQ(ok(Poly::power(px({1, 1}), 3, b)), px({1, 3, 3, 1}));
}

TEST(Poly, BackToAnExpression) {
  using trees::num;
  const Expr x = trees::x();
  // Terms come out from the highest power down. A coefficient of -1 is written as a factor,
  // whereas a coefficient of 1 is left out, as the bare x below shows.
  EXPECT_EQ(Poly::expr(px({1, -1, 3})),
            trees::add(trees::mul(num(3), trees::pow(x, 2)), trees::mul(num(-1), x), num(1)));
  EXPECT_EQ(Poly::expr(Poly{}), num(0));
  EXPECT_EQ(Poly::expr(sym("surd:2")), trees::sqrt(num(2)));
  EXPECT_EQ(Poly::expr(sym("s:x")), x);
}

TEST(Poly, ScalarAndMonomialHelpers) {
  Budget b = Budget::default_();
  // A surd is not a rational scalar, even though it is a constant number.
  EXPECT_EQ(Poly::scalar(sym("surd:3")), std::nullopt);
  EXPECT_EQ(Poly::scalar(Poly{}), q(0));
  EXPECT_TRUE(Poly::has_root(ok(Poly::add(sym("s:x"), sym("surd:5"), b))));
  EXPECT_FALSE(Poly::has_root(sym("s:x")));

  // x^2*y + x^3*y^2 has the common monomial x^2*y.
  Poly p;
  ASSERT_TRUE(Poly::put(p, Monomial{{"s:x", 2}, {"s:y", 1}}, q(1), b).has_value());
  ASSERT_TRUE(Poly::put(p, Monomial{{"s:x", 3}, {"s:y", 2}}, q(4), b).has_value());
  const ExponentMap common = Poly::common_monomial(p);
  // The smaller exponent of each variable counts: min(2, 3) = 2 for x and min(1, 2) = 1 for y.
  EXPECT_EQ(common, (ExponentMap{{"s:x", 2}, {"s:y", 1}}));
  const Poly reduced = Poly::divide_monomial(p, common);
  EXPECT_EQ(reduced.terms.size(), 2u);
  // The quotient is 1 + 4xy, whose constant term sorts first.
  EXPECT_EQ(reduced.terms.begin()->first, Monomial{});
  EXPECT_EQ(Poly::coefficient_polynomial(p, "s:y", 2), ok(Poly::scale(px({0, 0, 0, 1}), q(4), b)));
  // A variable that does not occur has power 0 in every term, so the whole polynomial is returned.
  EXPECT_EQ(Poly::coefficient_polynomial(p, "s:z", 0), p);
  EXPECT_TRUE(Poly::common_monomial(Poly{}).empty());
}

TEST(Poly, MonomialOrder) {
  Budget b = Budget::default_();
  Poly p = ok(Poly::add(ok(Poly::add(sym("s:y"), px({1, 1, 1}), b)), ok(Poly::mul(sym("s:x"), sym("s:y"), b)), b));
  std::vector<Monomial> order;
  for (const auto& [m, c] : p.terms) order.push_back(m);
  // Monomials compare as lists of name and exponent pairs, not by degree: x*y precedes x^2 because
  // exponent 1 is below 2 in the first pair, and y follows every monomial that starts with x.
  EXPECT_EQ(order, (std::vector<Monomial>{{}, {{"s:x", 1}}, {{"s:x", 1}, {"s:y", 1}}, {{"s:x", 2}}, {{"s:y", 1}}}));
}

TEST(Poly, ExhaustedOrCancelledBudgetStopsArithmetic) {
  Budget b = Budget::default_();
  // Charging exactly the limit still succeeds; the next charge is the one that fails.
  ASSERT_TRUE(b.charge(Budget::kWorkLimit).has_value());
  expect_code(Poly::mul(px({1, 1}), px({1, 1}), b), "computation_limit");
  // The flag is set before any arithmetic, so the add must stop with "canceled" although no work
  // has been spent.
  auto flag = std::make_shared<std::atomic<bool>>(true);
  Budget cancelled = Budget::new_(flag);
  expect_code(Poly::add(px({1, 1}), px({1, 1}), cancelled), "canceled");
}

}  // namespace
}  // namespace lumaro::algebra::polynomial
