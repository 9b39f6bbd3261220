#include "core/algebra/real_roots.hpp"

#include <gtest/gtest.h>

#include "tests/core/algebra/trees.hpp"

namespace lumaro::algebra::real_roots {
namespace {

using trees::q;

Coefficients cs(std::vector<long> values) {
  Coefficients out;
  for (long v : values) out.push_back(q(v));
  return out;
}

template <class T>
T ok(core::Result<T> r) {
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().debug());
  return r ? std::move(*r) : T{};
}

TEST(RealRoots, SturmCounts) {
  Budget b = Budget::default_();
  EXPECT_EQ(ok(count(cs({-2, 0, 1}), b)), 2u);
  EXPECT_EQ(ok(count(cs({2, -3, 0, 1}), b)), 2u);  // (x - 1)^2 (x + 2)
  EXPECT_EQ(ok(count(cs({1, 0, 1}), b)), 0u);
  EXPECT_EQ(ok(count(cs({7}), b)), 0u);
  EXPECT_EQ(ok(count({}, b)), 0u);
  // (x^2 - 2)(x^2 - 3)(x - 1)(x + 5)... a degree-12 product of distinct linear factors.
  Coefficients p = cs({1});
  for (long r = -6; r <= 6; ++r) {
    if (r == 0) continue;
    Coefficients next(p.size() + 1);
    for (std::size_t k = 0; k < p.size(); ++k) {
      next[k + 1] = ok(next[k + 1].add(p[k]));
      next[k] = ok(next[k].sub(ok(p[k].mul(q(r)))));
    }
    p = next;
  }
  EXPECT_EQ(ok(count(p, b)), 12u);
  const auto seq = ok(sturm(cs({-2, 0, 1}), b));
  EXPECT_EQ(seq, (std::vector<Coefficients>{cs({-2, 0, 1}), cs({0, 2}), cs({2})}));
  EXPECT_EQ(ok(changes_at(seq, q(0), b)), 1u);
}

TEST(RealRoots, DivisionGcdSquareFreeAndWithout) {
  Budget b = Budget::default_();
  auto [quot, rem] = ok(divide(cs({-1, 0, 1}), cs({-1, 1}), b));
  EXPECT_EQ(quot, cs({1, 1}));
  EXPECT_TRUE(rem.empty());
  auto zero = divide(cs({1, 1}), {}, b);
  ASSERT_FALSE(zero.has_value());
  EXPECT_EQ(zero.error().code, "undefined_expression");
  EXPECT_EQ(zero.error().message, "Polynomial division by zero is undefined.");
  EXPECT_EQ(ok(square_free(cs({2, -3, 0, 1}), b)), cs({-2, 1, 1}));
  EXPECT_EQ(ok(square_free(cs({4}), b)), cs({4}));
  EXPECT_EQ(ok(gcd(cs({-1, 0, 1}), cs({2, -3, 1}), b)), cs({-1, 1}));
  EXPECT_EQ(ok(without(cs({-1, 0, 1}), cs({-1, 1}), b)), cs({1, 1}));
  EXPECT_EQ(ok(without(cs({-1, 0, 1}), cs({3}), b)), cs({-1, 0, 1}));
  EXPECT_EQ(ok(derivative(cs({5}), b)), Coefficients{});
  EXPECT_EQ(ok(monic(cs({2, 4}))), (Coefficients{q(1, 2), q(1)}));
}

TEST(RealRoots, RationalRootTest) {
  Budget b = Budget::default_();
  EXPECT_EQ(ok(rational_root(cs({1, -3, 2}), b)), q(1, 2));
  EXPECT_EQ(ok(rational_root(cs({-2, 0, 1}), b)), std::nullopt);
  Budget fresh = Budget::default_();
  EXPECT_EQ(ok(rational_root(cs({0, -1, 0, 1}), fresh)), q(0));
  EXPECT_EQ(fresh.work, 0u);
  // A scaled constant term beyond 10^12 tries nothing.
  Coefficients big{q("1000000000001"), q(0), q(-1)};
  EXPECT_EQ(ok(rational_root(big, fresh)), std::nullopt);
  EXPECT_EQ(fresh.work, 0u);
  // Fractions are scaled by the common denominator: x/3 - 1/2 has the root 3/2.
  EXPECT_EQ(ok(rational_root(Coefficients{q(-1, 2), q(1, 3)}, b)), q(3, 2));
  EXPECT_EQ(ok(rational_root(cs({3, 1}), b)), q(-3));
}

TEST(RealRoots, NearRootAndThreeDecimals) {
  Budget b = Budget::default_();
  const Rational r = ok(near_root(cs({-2, 0, 1}), b)).value();
  // |r + sqrt 2| <= 1/2,000,000, checked exactly: r lies within the bound around -sqrt 2.
  EXPECT_LT(r, q(0));
  const Rational lo = ok(r.sub(q(1, 2000000)));
  const Rational hi = ok(r.add(q(1, 2000000)));
  EXPECT_GE(ok(lo.mul(lo)), q(2));
  EXPECT_LE(ok(hi.mul(hi)), q(2));
  EXPECT_EQ(three_decimals(r), "-1.414");

  Budget again = Budget::default_();
  EXPECT_EQ(ok(near_root(cs({-1, 0, 1}), again)), q(-1));
  EXPECT_EQ(ok(near_root(cs({1, 0, 1}), again)), std::nullopt);

  EXPECT_EQ(three_decimals(q(-1, 10000)), "0.000");
  EXPECT_EQ(three_decimals(q(1, 8)), "0.125");
  EXPECT_EQ(three_decimals(q(2)), "2.000");
  EXPECT_EQ(three_decimals(q(-5, 4)), "-1.250");
}

TEST(RealRoots, ValuesBeyondTheRationalBoundFailAsRationalArithmeticDoes) {
  Budget b = Budget::default_();
  const std::string big(76, '9');  // within 256 bits; times 100 is not
  const Coefficients p{q(1), q(big)};
  auto over = value_at(p, q(100), b);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().code, "invalid_expression");
  EXPECT_EQ(over.error().message, "This operation exceeds the 256-bit exact integer limit.");
  EXPECT_EQ(ok(value_at(p, q(1), b)), ok(q(big).add(q(1))));
}

TEST(RealRoots, Divisors) {
  auto list = [](long n) {
    std::vector<long> out;
    if (auto d = divisors(mpz_class(n)))
      for (const mpz_class& v : *d) out.push_back(v.get_si());
    return out;
  };
  EXPECT_EQ(list(-12), (std::vector<long>{1, 2, 3, 4, 6, 12}));
  EXPECT_EQ(list(36), (std::vector<long>{1, 2, 3, 4, 6, 9, 12, 18, 36}));
  EXPECT_EQ(divisors(mpz_class(0)), std::nullopt);
  EXPECT_EQ(divisors(mpz_class("1000000000001")), std::nullopt);
  EXPECT_TRUE(divisors(mpz_class("1000000000000")).has_value());
}

TEST(RealRoots, BudgetStopsIsolation) {
  auto flag = std::make_shared<std::atomic<bool>>(true);
  Budget cancelled = Budget::new_(flag);
  auto r = count(cs({-2, 0, 1}), cancelled);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, "canceled");
  Budget spent = Budget::default_();
  ASSERT_TRUE(spent.charge(Budget::kWorkLimit).has_value());
  auto n = near_root(cs({-2, 0, 1}), spent);
  ASSERT_FALSE(n.has_value());
  EXPECT_EQ(n.error().code, "computation_limit");
}

}  // namespace
}  // namespace lumaro::algebra::real_roots
