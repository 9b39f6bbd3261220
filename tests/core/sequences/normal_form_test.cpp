/*
 * Checks that normalize() turns an expression into a polynomial with exact rational coefficients,
 * or says why it cannot. The caller supplies the polynomials that replace the index and the
 * earlier terms, so one rule can be expanded at n or at n + 1. In these tests variable 0 is the
 * index, variable 1 an earlier term and variable 9 the geometric base raised to variable 0. Equal
 * expressions must give equal polynomials, and anything that cancels must give the empty one.
 */
#include "core/sequences/normal_form.hpp"

#include <gtest/gtest.h>

#include "tests/core/sequences/checking_support.hpp"

namespace lumaro::sequences::checking {
namespace {

using namespace sequences::testing;

core::Result<Poly> form(const Expr& e, const Poly& index, std::optional<Rational> base = std::nullopt,
                        const std::vector<Poly>& earlier = {}, const Values& values = {}) {
  Meter m;
  return normalize(e, values, index, earlier, base, m.work);
}

// Builds an expected polynomial from pairs of exponents and coefficient, one monomial at a time.
// Each position in the exponents belongs to the variable of that number.
Poly poly(std::initializer_list<std::pair<Exponents, Rational>> terms) {
  Meter m;
  Poly p;
  for (const auto& [e, c] : terms) {
    Poly mono = Poly::constant(c);
    for (int i = 0; i < 10; ++i)
      if (e[i]) mono = Poly::mul(mono, Poly::pow(Poly::var(i), e[i], m.work).value(), m.work).value();
    p = Poly::add(std::move(p), mono, m.work).value();
  }
  return p;
}

// Positions not listed are zero, so kOne is the constant monomial, kN and kN2 are powers of
// variable 0, and kQ is variable 9 alone.
constexpr Exponents kOne{};
constexpr Exponents kN{1};
constexpr Exponents kN2{2};
constexpr Exponents kQ{0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

TEST(SequenceNormalForm, Polynomials) {
  Meter m;
  const Poly x0 = pvar(0);
  const Poly x0_plus_1 = Poly::add(pvar(0), pconst(1), m.work).value();
  EXPECT_EQ(form(c(3) + idx() * c(2), x0).value(), poly({{kN, q(2)}, {kOne, q(3)}}));
  // With n + 1 in place of the index, 3 + 2(n + 1) becomes 2n + 5.
  EXPECT_EQ(form(c(3) + idx() * c(2), x0_plus_1).value(), poly({{kN, q(2)}, {kOne, q(5)}}));
  // Zero has a single form, the polynomial without terms, so no zero coefficient may be left
  // behind.
  EXPECT_TRUE(form(c(0), x0).value().empty());
  EXPECT_TRUE(form(c(0) * idx(), x0).value().empty());
  EXPECT_TRUE(form(idx() - idx(), x0).value().empty());
  EXPECT_EQ(form((pw(idx(), 2) + idx()) / c(2), x0).value(), poly({{kN2, q(1, 2)}, {kN, q(1, 2)}}));
  EXPECT_EQ(form(idx() / frac(1, 2), x0).value(), poly({{kN, q(2)}}));
  EXPECT_EQ(form(pw(c(2), -2), x0).value(), pconst(1, 4));
  EXPECT_TRUE(form(par("k") * idx(), x0, std::nullopt, {}, {{"k", q(0)}}).value().empty());
}

TEST(SequenceNormalForm, Refusals) {
  Meter m;
  const Poly x0 = pvar(0);
  const Poly x0_plus_1 = Poly::add(pvar(0), pconst(1), m.work).value();
  struct Case {
    Expr e;
    const Poly* index;
    std::optional<Rational> base;
    const char* code;
    const char* message;
  };
  const char* kFixed = "Use one fixed geometric base for this check.";
  const char* kShift = "Use a nonnegative constant shift of the geometric exponent.";
  // n^2 / n is refused although it would cancel, because the quotient has no value at n = 0. At
  // index n + 1 the power 2^(n-2) has the exponent n - 1, a shift below zero, and 2^(2n) is not a
  // plain shift at all. Without a base, no power with the index in its exponent is admitted.
  const Case cases[] = {
      {pw(idx(), 2) / idx(), &x0, std::nullopt, "check_unavailable",
       "This check requires a constant nonzero denominator before cancellation."},
      {c(1) / (c(2) - c(2)), &x0, std::nullopt, "undefined_expression", "The candidate has a zero denominator."},
      {pw(idx(), frac(1, 2)), &x0, std::nullopt, "check_unavailable", "This check requires integer powers."},
      {pw(idx(), 7), &x0, std::nullopt, "check_unavailable", "Use a polynomial of degree at most six for this check."},
      {pw(idx(), -1), &x0, std::nullopt, "check_unavailable", "Use a polynomial of degree at most six for this check."},
      {pw(c(0), -1), &x0, std::nullopt, "undefined_expression", "A negative power of zero is undefined."},
      {pw(c(2), idx() - c(2)), &x0_plus_1, q(2), "check_unavailable", kShift},
      {pw(c(3), idx()), &x0_plus_1, q(2), "check_unavailable", kFixed},
      {pw(c(2), c(2) * idx()), &x0_plus_1, q(2), "check_unavailable", kShift},
      {pw(c(2), idx()), &x0, std::nullopt, "check_unavailable", kFixed},
      {pw(idx(), idx()), &x0, q(2), "check_unavailable", kFixed},
      {prev(2), &x0, std::nullopt, "check_unavailable", "Supply a candidate for every previous term."},
      {prev(0), &x0, std::nullopt, "check_unavailable", "Supply a candidate for every previous term."},
      {par("k"), &x0, std::nullopt, "missing_input", "Give an exact value for k."},
      {pw(idx(), pw(c(10), 30)), &x0, std::nullopt, "computation_limit", "The exponent is too large."},
      {pw(c(2), idx() + c(1'000'001)), &x0, q(2), "computation_limit", "The exponent exceeds the finite calculation budget."},
  };
  for (const Case& t : cases) {
    // One candidate is supplied, which covers prev(1) only; prev(2) lies beyond it and prev(0) is
    // never valid.
    const std::vector<Poly> one = {pvar(1)};
    expect_failure(form(t.e, *t.index, t.base, one), t.code, t.message);
  }
}

TEST(SequenceNormalForm, GeometricPowers) {
  Meter m;
  const Poly x0_plus_1 = Poly::add(pvar(0), pconst(1), m.work).value();
  // At index n + 1 the exponent n - 1 becomes n, leaving 3 * 2^n. On the next line the shift of 1
  // becomes a factor 2.
  EXPECT_EQ(form(c(3) * pw(c(2), idx() - c(1)), x0_plus_1, q(2)).value(), poly({{kQ, q(3)}}));
  EXPECT_EQ(form(pw(c(2), idx()), x0_plus_1, q(2)).value(), poly({{kQ, q(2)}}));
  EXPECT_EQ(form(pw(c(1), idx()), pvar(0), q(1)).value(), pconst(1));
  // 0^n is 1 at n = 0 and 0 afterwards, so it must stay a variable. 0^(n+1) is 0 for every n from
  // 0 on and vanishes, while base 1 reduces to the constant 1.
  EXPECT_EQ(form(pw(c(0), idx()), pvar(0), q(0)).value(), poly({{kQ, q(1)}}));
  EXPECT_TRUE(form(pw(c(0), idx() + c(1)), pvar(0), q(0)).value().empty());
  EXPECT_EQ(form(prev(1) * c(2), pvar(0), std::nullopt, {pvar(1)}).value(), Poly::mul(pvar(1), pconst(2), m.work).value());
}

}  // namespace
}  // namespace lumaro::sequences::checking
