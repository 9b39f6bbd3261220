/*
 * Checks exact values, each a rational number or one root of a quadratic, from finding them to
 * printing, ordering and using them. Exact::roots produces them with their multiplicities; compare
 * and between order and separate them by rational brackets that refine halves, while sign_at and
 * zero_at evaluate a polynomial at them. The tests also pin the work charged, since each operation
 * that may have to refine runs on a Budget and must stop when it is spent or canceled.
 */
#include "core/algebra/exact.hpp"

#include <gtest/gtest.h>

#include "core/json/json.hpp"
#include "tests/core/algebra/trees.hpp"

namespace lumaro::algebra::exact {
namespace {

using polynomial::Monomial;
using polynomial::Poly;
using trees::px;
using trees::q;

using Roots = std::vector<std::pair<Exact, std::uint32_t>>;

// A failed call also returns an empty list, so the check inside is what tells a failure from a
// polynomial without roots.
Roots roots(const Poly& p, bool complex = false) {
  Budget b = Budget::default_();
  auto r = Exact::roots(p, "s:x", complex, b);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().debug());
  return r ? *r : Roots{};
}

Exact rat(long n, long d = 1) { return Exact::of(q(n, d)); }
// A root of x² + bx + c; the branch is the sign before the square root in the formula. quad(0, -2,
// "plus") is √2.
Exact quad(long b, long c, const char* branch) { return Exact{QuadraticRoot{q(1), q(b), q(c), branch}}; }

// px lists coefficients from the constant term up: px({6, -5, 1}) is x² − 5x + 6, with roots 2 and
// 3. Irrational roots are stored with the leading coefficient divided out, so 2x² + 6x + 2 gives b
// = 3 and c = 1. The zero polynomial gives no roots, not all numbers.
TEST(Exact, RootsUpToDegreeTwo) {
  EXPECT_TRUE(roots(Poly{}).empty());
  EXPECT_TRUE(roots(px({5})).empty());
  EXPECT_EQ(roots(px({6, 3})), (Roots{{rat(-2), 1}}));
  EXPECT_EQ(roots(px({2, -4, 2})), (Roots{{rat(1), 2}}));
  EXPECT_EQ(roots(px({6, -5, 1})), (Roots{{rat(2), 1}, {rat(3), 1}}));
  EXPECT_EQ(roots(px({-2, 0, 1})), (Roots{{quad(0, -2, "minus"), 1}, {quad(0, -2, "plus"), 1}}));
  EXPECT_TRUE(roots(px({1, 0, 1})).empty());
  EXPECT_EQ(roots(px({1, 0, 1}), true), (Roots{{quad(0, 1, "minus"), 1}, {quad(0, 1, "plus"), 1}}));
  EXPECT_EQ(roots(px({2, 6, 2})), (Roots{{quad(3, 1, "minus"), 1}, {quad(3, 1, "plus"), 1}}));

  Budget b = Budget::default_();
  auto cubic = Exact::roots(px({0, 0, 0, 1}), "s:x", false, b);
  ASSERT_FALSE(cubic.has_value());
  EXPECT_EQ(cubic.error().code, "degree_unavailable");
  EXPECT_EQ(cubic.error().message, "Exact solving admits degree at most two.");
  // The degree is refused before any work is charged, even for x³, whose only root is 0.
  EXPECT_EQ(b.work, 0u);
  Poly two = px({0, 1});
  two.terms.emplace(Monomial{{"s:y", 1}}, q(1));
  EXPECT_EQ(Exact::roots(two, "s:x", false, b).error().code, "needs_context");
}

TEST(Exact, LatexAndJson) {
  EXPECT_EQ(quad(0, -2, "plus").latex(), "\\frac{-(0) + \\sqrt{(0)^2-4(1)(-2)}}{2(1)}");
  EXPECT_EQ(rat(-1, 2).latex(), "-\\frac{1}{2}");
  EXPECT_EQ(json::write(quad(3, 1, "minus").json_value()),
            R"({"a":{"denominator":"1","numerator":"1"},"b":{"denominator":"1","numerator":"3"},)"
            R"("branch":"minus","c":{"denominator":"1","numerator":"1"},"kind":"quadraticRoot"})");
  EXPECT_EQ(json::write(rat(3).json_value()), R"({"kind":"rational","value":{"denominator":"1","numerator":"3"}})");

  // Equal ends print as a single point although both closed flags are false. A missing end, as in
  // the next interval, is infinite.
  const Interval point{rat(3), rat(3), false, false};
  EXPECT_EQ(point.latex(), "\\{3\\}");
  const Interval left{std::nullopt, rat(2), false, true};
  EXPECT_EQ(left.latex(), "(-\\infty, 2]");
  EXPECT_EQ(json::write(left.json_value()),
            R"({"lower":null,"lowerClosed":false,"upper":{"kind":"rational","value":{"denominator":"1","numerator":"2"}},"upperClosed":true})");
  EXPECT_EQ(Interval{}.latex(), "(-\\infty, \\infty)");
}

TEST(Exact, CompareAndBetween) {
  Budget b = Budget::default_();
  const Exact sqrt2 = quad(0, -2, "plus");
  const Exact minus_sqrt2 = quad(0, -2, "minus");
  // (3/2)² = 9/4 is above 2 and (7/5)² = 49/25 is below it, so √2 lies between the two.
  EXPECT_EQ(Exact::compare(sqrt2, rat(3, 2), b).value(), -1);
  EXPECT_EQ(Exact::compare(sqrt2, rat(7, 5), b).value(), 1);
  EXPECT_EQ(Exact::compare(minus_sqrt2, sqrt2, b).value(), -1);
  EXPECT_EQ(Exact::compare(sqrt2, sqrt2, b).value(), 0);
  EXPECT_EQ(Exact::compare(rat(1), rat(1), b).value(), 0);

  // Brackets that only touch already decide the order: one look, one unit,
  // no halving. Each root of x^2 - 2 has 0 as the end of its first bracket.
  struct Touching {
    Exact x;
    Exact y;
    int order;
  };
  for (const Touching& t : {Touching{rat(0), sqrt2, -1}, Touching{sqrt2, rat(0), 1}, Touching{minus_sqrt2, rat(0), -1},
                            Touching{rat(0), minus_sqrt2, 1}, Touching{minus_sqrt2, sqrt2, -1}}) {
    // A new budget for each pair, so that the work counted belongs to one comparison.
    Budget once = Budget::default_();
    EXPECT_EQ(Exact::compare(t.x, t.y, once).value(), t.order);
    EXPECT_EQ(once.work, 1u);
  }

  EXPECT_EQ(Exact::between(std::nullopt, std::nullopt, b).value(), q(0));
  EXPECT_EQ(Exact::between(std::nullopt, rat(5), b).value(), q(4));
  EXPECT_EQ(Exact::between(rat(5), std::nullopt, b).value(), q(6));
  EXPECT_EQ(Exact::between(rat(1), rat(2), b).value(), q(3, 2));
  EXPECT_EQ(Exact::between(minus_sqrt2, sqrt2, b).value(), q(0));

  // Equal values never separate: the passes end with the budget, or with the
  // 256-bit bound of the ever finer brackets, whichever comes first.
  Budget small = Budget::default_();
  // Only 100 units are left, so here the budget ends the halving first; the full budget below
  // lasts until the bound on the bracket's size, which has another error code.
  ASSERT_TRUE(small.charge(Budget::kWorkLimit - 100).has_value());
  auto endless = Exact::between(sqrt2, sqrt2, small);
  ASSERT_FALSE(endless.has_value());
  EXPECT_EQ(endless.error().code, "computation_limit");
  Budget fresh = Budget::default_();
  auto bounded = Exact::between(sqrt2, sqrt2, fresh);
  ASSERT_FALSE(bounded.has_value());
  EXPECT_EQ(bounded.error().code, "invalid_expression");
}

// The sign at a root can be read from the remainder after division by the root's quadratic: 3 −
// 2x² is −2(x² − 2) − 1, so at √2 it is −1. x² − 2 leaves no remainder and must give exactly 0 on
// both branches, which no bracket around the root could show.
TEST(Exact, SignsAndZerosAtRoots) {
  Budget b = Budget::default_();
  for (const char* branch : {"minus", "plus"}) {
    EXPECT_EQ(quad(0, -2, branch).sign_at(px({-2, 0, 1}), "s:x", b).value(), 0);
    EXPECT_TRUE(quad(0, -2, branch).zero_at(px({-2, 0, 1}), "s:x", b).value());
  }
  EXPECT_EQ(quad(0, -2, "plus").sign_at(px({-1, 1}), "s:x", b).value(), 1);
  EXPECT_EQ(quad(0, -2, "minus").sign_at(px({-1, 1}), "s:x", b).value(), -1);
  EXPECT_EQ(quad(0, -2, "plus").sign_at(px({3, 0, -2}), "s:x", b).value(), -1);
  EXPECT_EQ(rat(2).sign_at(px({-4, 0, 1}), "s:x", b).value(), 0);
  EXPECT_FALSE(rat(3).zero_at(px({-4, 0, 1}), "s:x", b).value());
  EXPECT_EQ(quad(0, -2, "plus").remainder(Poly{}, "s:x", b).value(), (std::pair<Rational, Rational>{q(0), q(0)}));
}

TEST(Exact, RefineHalvesTowardTheRoot) {
  Budget b = Budget::default_();
  const Exact sqrt2 = quad(0, -2, "plus");
  Bracket br = sqrt2.bracket().value();
  EXPECT_EQ(br.lo, q(0));
  EXPECT_EQ(br.hi, q(3));
  // Twenty halvings shrink the width 3 to 3/2^20, about 0.000003. Each costs 5 units, hence the
  // 100 below.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(sqrt2.refine(br, b).has_value());
  EXPECT_LE(br.lo.mul(br.lo).value(), q(2));
  EXPECT_GE(br.hi.mul(br.hi).value(), q(2));
  EXPECT_LT(br.hi.sub(br.lo).value(), q(1, 100000));
  EXPECT_EQ(b.work, 100u);
  auto flag = std::make_shared<std::atomic<bool>>(true);
  Budget cancelled = Budget::new_(flag);
  // A canceled refine must not leave the bracket half changed, so both ends are compared with this
  // copy.
  const Bracket before = br;
  EXPECT_EQ(sqrt2.refine(br, cancelled).error().code, "canceled");
  EXPECT_EQ(br.lo, before.lo);
  EXPECT_EQ(br.hi, before.hi);
}

}  // namespace
}  // namespace lumaro::algebra::exact
