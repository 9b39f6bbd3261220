/*
 * Checks the exact polynomial arithmetic used for checking formulas: cancellation, LaTeX text,
 * substitution, and the limits on size and degree. Variable 0 is the index, printed under the name
 * given, while variable 9 prints as the power q^m. Operations draw on a shared work counter, and
 * some tests compare its visits before and after a call to show that a refusal came before any
 * expansion was paid for.
 */
#include "core/sequences/poly.hpp"

#include <gtest/gtest.h>

#include "tests/core/sequences/checking_support.hpp"

namespace lumaro::sequences::checking {
namespace {

using namespace sequences::testing;

// 3n^2 - n + 1.
Poly sample(Work& w) {
  Poly p = Poly::mul(pvar(0), pvar(0), w).value();
  p = Poly::mul(p, pconst(3), w).value();
  p = Poly::sub(std::move(p), pvar(0), w).value();
  return Poly::add(std::move(p), pconst(1), w).value();
}

// The first `count` monomials (coefficient 1) in the variables `vars`, of
// total degree at most `degree`, in counting order.
Poly monomials(std::vector<int> vars, unsigned degree, std::size_t count, Work& w) {
  // The vector e holds one exponent per variable and runs like a counter with digits 0 to degree,
  // the first variable moving fastest. No combination repeats, so each accepted one adds a new
  // monomial.
  Poly p;
  std::vector<unsigned> e(vars.size(), 0);
  while (p.size() < count) {
    unsigned total = 0;
    for (unsigned v : e) total += v;
    if (total <= degree) {
      Poly m = Poly::constant(q(1));
      for (std::size_t i = 0; i < vars.size(); ++i) m = Poly::mul(m, Poly::pow(Poly::var(vars[i]), e[i], w).value(), w).value();
      p = Poly::add(std::move(p), m, w).value();
    }
    // Past the limit, a digit returns to 0 and carries on: with degree 3, exponents 3,0,0 are
    // followed by 0,1,0.
    std::size_t i = 0;
    while (i < e.size() && ++e[i] > degree) e[i++] = 0;
    // A carry out of the last variable means the combinations are used up, so the result can hold
    // fewer than count monomials. The tests assert the size for that reason.
    if (i == e.size()) break;
  }
  return p;
}

TEST(SequencePoly, ConstantsAndCancellation) {
  Meter m;
  Poly p = sample(m.work);
  // Cancelled monomials must be dropped, not kept with coefficient 0, because an empty polynomial
  // is how zero is recognised.
  Poly zero = Poly::add(p, Poly::neg(p), m.work).value();
  EXPECT_TRUE(zero.empty());
  EXPECT_EQ(zero.as_constant(), q(0));
  EXPECT_EQ(zero.latex("n"), "0");
  EXPECT_TRUE(pconst(0).empty());
  EXPECT_EQ(pconst(5).latex("n"), "5");
  EXPECT_EQ(pconst(5).latex("k"), "5");
  EXPECT_FALSE(pvar(0).as_constant().has_value());
}

TEST(SequencePoly, Latex) {
  Meter m;
  // Monomials are joined by a plus sign whatever their sign, hence "+-1", and an exponent of 1 is
  // written out.
  EXPECT_EQ(sample(m.work).latex("n"), "1+-1\\,n^{1}+3\\,n^{2}");
  EXPECT_EQ(Poly::mul(pvar(1), pconst(2), m.work).value().latex("n"), "2\\,u_{1}^{1}");
  EXPECT_EQ(Poly::mul(pvar(9), pconst(-1, 2), m.work).value().latex("n"), "-\\frac{1}{2}\\,\\left(q^{m}\\right)^{1}");
}

TEST(SequencePoly, ProductLimits) {
  Meter m;
  Poly sixteen = monomials({1, 2, 3}, 3, 16, m.work);
  Poly seventeen = monomials({1, 2, 3}, 3, 17, m.work);
  Poly other = monomials({4, 5, 6}, 3, 16, m.work);
  ASSERT_EQ(sixteen.size(), 16u);
  ASSERT_EQ(seventeen.size(), 17u);
  // The two factors share no variables, so 16 times 16 gives 256 distinct monomials, exactly the
  // limit, of degree at most 3 + 3 = 6. With 17 the count is 272.
  auto big = Poly::mul(sixteen, other, m.work);
  ASSERT_TRUE(big.has_value()) << big.error().message;
  EXPECT_EQ(big->size(), 256u);
  const auto before = m.work.visits;
  expect_failure(Poly::mul(seventeen, other, m.work), "computation_limit",
                 "Polynomial expansion exceeds 256 products before collection.");
  EXPECT_EQ(m.work.visits, before);
  EXPECT_TRUE(Poly::mul(sixteen, Poly(), m.work).value().empty());
  EXPECT_EQ(m.work.visits, before);
}

TEST(SequencePoly, MonomialLimitIsTestedAtEveryMerge) {
  Meter m;
  Poly wide = Poly::add(monomials({1, 2, 3, 4, 5, 6, 7, 8}, 4, 255, m.work), pvar(0), m.work).value();
  ASSERT_EQ(wide.size(), 256u);
  // q^m sorts before n, so the 257th monomial arrives before n cancels.
  Poly right = Poly::sub(pvar(9), pvar(0), m.work).value();
  expect_failure(Poly::add(wide, right, m.work), "computation_limit", "Polynomial expansion exceeds 256 monomials.");
  // The other way round (n cancelled first) the sum passes.
  Poly wide_q = Poly::add(monomials({1, 2, 3, 4, 5, 6, 7, 8}, 4, 255, m.work), pvar(9), m.work).value();
  // The incoming -q^m cancels first and leaves 255 monomials, so adding n brings the count back to
  // 256 without passing it.
  EXPECT_EQ(Poly::add(wide_q, Poly::sub(pvar(0), pvar(9), m.work).value(), m.work).value().size(), 256u);
}

TEST(SequencePoly, DegreeAndPowers) {
  Meter m;
  Poly p = pvar(0);
  // Five multiplications raise n to n^6, the highest degree accepted.
  for (int i = 1; i < 6; ++i) p = Poly::mul(p, pvar(0), m.work).value();
  expect_failure(Poly::mul(p, pvar(0), m.work), "computation_limit", "Formula checking supports polynomial degree at most six.");
  const auto before = m.work.visits;
  expect_failure(Poly::pow(pvar(0), 7, m.work), "check_unavailable", "Use a polynomial of degree at most six for this check.");
  expect_failure(Poly::pow(pvar(0), -1, m.work), "check_unavailable", "Use a polynomial of degree at most six for this check.");
  EXPECT_EQ(m.work.visits, before);
  EXPECT_EQ(Poly::pow(pvar(0), 0, m.work).value(), pconst(1));
  // The bound on exponents does not apply to constants, which also take negative powers.
  EXPECT_EQ(Poly::pow(pconst(2), 10, m.work).value(), pconst(1024));
  EXPECT_EQ(Poly::pow(pconst(2), -2, m.work).value(), pconst(1, 4));
  Poly quadratic = Poly::add(Poly::mul(pvar(0), pvar(0), m.work).value(), pconst(1), m.work).value();
  EXPECT_EQ(Poly::pow(quadratic, 3, m.work).value().size(), 4u);
  // The exponent 4 is acceptable in itself, but the degree would reach 2 times 4 = 8, so the error
  // comes from the multiplication and not from the exponent check.
  expect_failure(Poly::pow(quadratic, 4, m.work), "computation_limit",
                 "Formula checking supports polynomial degree at most six.");
}

TEST(SequencePoly, ShiftAndValue) {
  Meter m;
  Poly square = Poly::mul(pvar(0), pvar(0), m.work).value();
  EXPECT_EQ(Poly::shift(square, 0, m.work).value(), square);
  Poly expected = Poly::add(Poly::add(square, Poly::mul(pvar(0), pconst(2), m.work).value(), m.work).value(), pconst(1), m.work).value();
  EXPECT_EQ(Poly::shift(square, 1, m.work).value(), expected);
  // For n = 2 the sample gives 12 - 2 + 1 = 11.
  EXPECT_EQ(Poly::at(sample(m.work), 2, m.work).value(), q(11));
  EXPECT_EQ(Poly::at(Poly(), 7, m.work).value(), q(0));
  // Only variable 0 receives the value, so a polynomial that still holds another variable has no
  // number to return.
  for (int var : {1, 9})
    expect_failure(Poly::at(Poly::add(pvar(0), pvar(var), m.work).value(), 1, m.work), "check_unavailable",
                   "The candidate contains an unbound proof variable.");
  // The furthest shift comes first: n - 2, then n - 1.
  auto back = shifted_back(pvar(0), 2, 1, m.work).value();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0], Poly::add(pvar(0), pconst(-2), m.work).value());
  EXPECT_EQ(back[1], Poly::add(pvar(0), pconst(-1), m.work).value());
  EXPECT_EQ(variables(1, 3).size(), 3u);
}

TEST(SequencePoly, CanceledBudgetStopsTheFirstVisit) {
  auto budget = canceled_budget();
  Work work(budget);
  // Even adding to the zero polynomial makes a visit, and that is where the cancellation is
  // noticed.
  expect_failure(Poly::add(Poly(), pvar(0), work), "canceled", "The calculation was canceled.");
}

}  // namespace
}  // namespace lumaro::sequences::checking
