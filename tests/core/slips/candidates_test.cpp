// The candidate search: which steps run for each form of line, the equation
// finders' exact candidates, dropping wrong lines equal to the start line, and
// the order and caps of the finished list.
#include "core/slips/candidates.hpp"

#include <map>

#include <gtest/gtest.h>

#include "core/interpret/interpret.hpp"
#include "core/slips/build.hpp"
#include "core/slip_kinds/spell.hpp"
#include "tests/core/slips/support.hpp"

namespace lumaro::slips {
namespace candidates_test {
namespace {

using namespace testing;

ScalarItem read(std::string_view text) {
  auto reading = scalar::interpret(text, "s");
  EXPECT_TRUE(reading.has_value()) << text;
  return reading ? reading->item : ScalarItem{};
}

std::vector<Candidate> search(const ScalarItem& start, std::string_view letter = "s:x") {
  return candidates_in(start, letter, notation::Notation::portuguese());
}

std::vector<const Candidate*> of_kind(const std::vector<Candidate>& all, Slip slip) {
  std::vector<const Candidate*> out;
  for (const Candidate& c : all)
    if (c.slip == slip) out.push_back(&c);
  return out;
}

Expr sen(Expr angle) { return Expr::Trig{"sen", std::move(angle)}; }

TEST(SlipCandidates, FormsWithoutSteps) {
  EXPECT_TRUE(search(read("f(x)=x^2+1")).empty());
  const ScalarItem either =
      ScalarItem::Joined{"or", {scalar::Related{"eq", x(), n(1)}, scalar::Related{"eq", x(), n(2)}}};
  EXPECT_TRUE(search(either).empty());
  const ScalarItem other =
      ScalarItem::Joined{"xor", {scalar::Related{"eq", x(), n(1)}, scalar::Related{"eq", y(), n(2)}}};
  EXPECT_TRUE(search(other).empty());
  // An inequality runs only the books' inequality finders: no node rule on its
  // members.
  EXPECT_TRUE(of_kind(search(rel("lt", add(num(2), mul(num(3), x())), num(1))), Slip::add_first).empty());
}

TEST(SlipCandidates, OneMemberByDivision) {
  const std::vector<Candidate> all = search(eq(mul(num(3), x()), num(12)));
  const std::vector<const Candidate*> one = of_kind(all, Slip::one_member);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(shape(one[0]->wrong), shape(eq(x(), num(12))));
  EXPECT_EQ(shape(one[0]->right), shape(eq(x(), num(4))));
  EXPECT_EQ(one[0]->text, "x=4");
  EXPECT_EQ(one[0]->values, (Named{{"k", "3"}, {"member", "1"}, {"op", "divide"}, {"place", "12"}}));
  EXPECT_FALSE(one[0]->parts);
  EXPECT_TRUE(of_kind(all, Slip::moved_keeps_sign).empty());
  // On the right: 12 = −3x gives 12 = x with k spelled with its sign.
  const std::vector<Candidate> right = search(eq(num(12), neg(mul(num(3), x()))));
  const std::vector<const Candidate*> r = of_kind(right, Slip::one_member);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(written_item(r[0]->wrong), "12=x");
  EXPECT_EQ(written_item(r[0]->right), "-4=x");
  EXPECT_EQ(r[0]->values.front().second, "-3");
}

TEST(SlipCandidates, MovedKeepsSign) {
  const std::vector<Candidate> all = search(eq(add(mul(num(2), x()), num(3)), num(7)));
  const std::vector<const Candidate*> moved = of_kind(all, Slip::moved_keeps_sign);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(shape(moved[0]->wrong), shape(eq(mul(num(2), x()), add(num(7), num(3)))));
  EXPECT_EQ(shape(moved[0]->right), shape(eq(mul(num(2), x()), add(num(7), neg(num(3))))));
  EXPECT_EQ(moved[0]->values, (Named{{"term", "3"}, {"place", "3"}}));
  // Terms carried both ways: the constants left first, then the letters right.
  const std::vector<Candidate> both = search(eq(add(x(), num(1)), add(mul(num(2), x()), num(5))));
  const std::vector<const Candidate*> m = of_kind(both, Slip::moved_keeps_sign);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(written_item(m[0]->wrong), "x-2x=5+1");
  EXPECT_EQ(written_item(m[1]->wrong), "x+2x=5-1");
  EXPECT_EQ(m[0]->text, "x-2x=5-1");
  // No letter: no term is moved.
  EXPECT_TRUE(of_kind(search(eq(add(mul(num(2), x()), num(3)), num(7)), ""), Slip::moved_keeps_sign).empty());
}

TEST(SlipCandidates, OneMemberByMultiplicationAndProportions) {
  const std::vector<Candidate> all = search(eq(div(x(), num(2)), frac(3, 4)));
  const std::vector<const Candidate*> one = of_kind(all, Slip::one_member);
  ASSERT_GE(one.size(), 2u);
  EXPECT_EQ(written_item(one[0]->wrong), "2x=3/4");
  EXPECT_EQ(written_item(one[0]->right), "2x=3");
  EXPECT_EQ(one[0]->values, (Named{{"k", "4"}, {"member", "1"}, {"op", "multiply"}, {"place", "3/4"}}));
  EXPECT_EQ(one[1]->values, (Named{{"k", "4"}, {"member", "2"}, {"op", "multiply"}, {"place", "x/2"}}));
  const std::vector<const Candidate*> proportion = of_kind(all, Slip::proportion_in_line);
  ASSERT_EQ(proportion.size(), 1u);
  EXPECT_EQ(shape(proportion[0]->wrong), shape(eq(mul(num(3), x()), num(8))));
  EXPECT_EQ(shape(proportion[0]->right), shape(eq(mul(num(4), x()), num(6))));
  EXPECT_EQ(proportion[0]->values,
            (Named{{"a", "x"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"place", "x/2=3/4"}}));
  // x/2 = 0: multiplying only the zero side changes nothing, so that wrong line
  // is the start line and is dropped.
  const std::vector<Candidate> over_zero = search(eq(div(x(), num(2)), num(0)));
  const std::vector<const Candidate*> zero = of_kind(over_zero, Slip::one_member);
  ASSERT_EQ(zero.size(), 2u);  // by multiplication, then by division
  for (const Candidate* c : zero) EXPECT_EQ(c->values[1], (std::pair<std::string_view, std::string>{"member", "1"}));
}

TEST(SlipCandidates, RootLost) {
  const std::vector<Candidate> all = search(eq(pow(x(), 2), num(9)));
  const std::vector<const Candidate*> lost = of_kind(all, Slip::root_lost);
  ASSERT_EQ(lost.size(), 2u);
  const ScalarItem right = eq(mul(add(x(), neg(num(3))), add(x(), num(3))), num(0));
  EXPECT_EQ(shape(lost[0]->wrong), shape(eq(x(), num(3))));
  EXPECT_EQ(shape(lost[1]->wrong), shape(eq(x(), neg(num(3)))));
  for (const Candidate* c : lost) {
    EXPECT_EQ(shape(c->right), shape(right));
    EXPECT_EQ(c->text, "x=3 ∨ x=-3");
  }
  EXPECT_EQ(lost[1]->values, (Named{{"equation", "x^2=9"}, {"kept", "-3"}, {"lost", "3"}, {"place", "x^2=9"}}));
  EXPECT_TRUE(of_kind(search(eq(pow(x(), 2), num(8))), Slip::root_lost).empty());
  EXPECT_TRUE(of_kind(search(eq(pow(x(), 2), neg(num(9)))), Slip::root_lost).empty());
  EXPECT_EQ(of_kind(search(eq(num(9), pow(x(), 2))), Slip::root_lost).size(), 2u);
}

TEST(SlipCandidates, MembersGetTheirOwnRulesAndTheWholeLine) {
  // x² + 6x + 5 = 0: the left member stands alone, so factor-signs is tried.
  const ScalarItem line = eq(add(pow(x(), 2), mul(num(6), x()), num(5)), num(0));
  const std::vector<Candidate> all = search(line);
  const std::vector<const Candidate*> signs = of_kind(all, Slip::factor_signs);
  ASSERT_EQ(signs.size(), 1u);
  EXPECT_EQ(written_item(signs[0]->wrong), "(x-5)(x-1)=0");
  EXPECT_EQ(signs[0]->text, "(x+5)(x+1)=0");
  EXPECT_TRUE(signs[0]->parts);
  EXPECT_TRUE(of_kind(search(eq(add(pow(x(), 2), mul(num(6), x()), num(5)), num(1))), Slip::factor_signs).empty());
  // A node rule in the right member comes back as a whole line.
  const std::vector<Candidate> right = search(eq(x(), neg(pow(num(3), 2))));
  const std::vector<const Candidate*> square = of_kind(right, Slip::minus_square);
  ASSERT_EQ(square.size(), 1u);
  EXPECT_EQ(written_item(square[0]->wrong), "x=9");
  EXPECT_EQ(square[0]->text, "x=-9");
}

TEST(SlipCandidates, PlaneAndTrigonometryFinders) {
  const std::vector<Candidate> line = search(read("y=2x+1"));
  EXPECT_EQ(of_kind(line, Slip::slope_sign).size(), 1u);
  const std::vector<Candidate> point = search(read("x=2 ∧ y=-3"));
  // The point itself and the crossing of its two lines.
  ASSERT_EQ(of_kind(point, Slip::coordinates_swapped).size(), 2u);
  EXPECT_EQ(of_kind(point, Slip::coordinate_sign).size(), 2u);
  EXPECT_EQ(of_kind(point, Slip::coordinates_swapped)[0]->text, "(2;-3)");
  const std::vector<Candidate> ratio = search(eq(sen(x()), frac(2, 3)));
  EXPECT_EQ(of_kind(ratio, Slip::ratio_inverted).size(), 1u);
}

TEST(SlipCandidates, SortedByKindWithinKindInOrderMade) {
  const std::vector<Candidate> all = search(eq(add(pow(x(), 2), x(), neg(num(6))), num(0)));
  ASSERT_FALSE(all.empty());
  for (std::size_t i = 1; i < all.size(); ++i) EXPECT_LE(all[i - 1].slip, all[i].slip) << i;
}

TEST(SlipCandidates, CapsPerKindFromTermNotMultiplied) {
  // Eight sines of different letters: eight "trig-swapped" made, the first six
  // kept in the order made.
  std::vector<Expr> sines;
  const std::string letters = "abcdefgh";
  for (char c : letters) sines.push_back(sen(sym(std::string("s:") + c)));
  const std::vector<Candidate> trig = search(ScalarItem::Expression{slips::sum(sines)});
  const std::vector<const Candidate*> swapped = of_kind(trig, Slip::trig_swapped);
  ASSERT_EQ(swapped.size(), kCandidatesPerKind);
  for (std::size_t i = 0; i < swapped.size(); ++i)
    EXPECT_EQ(swapped[i]->values.back().second, std::string("sen ") + letters[i]) << i;
  // Eight pairs of powers: all eight "exponents-multiplied" stay (kind 3 is not
  // capped).
  std::vector<Expr> powers;
  for (int k = 2; k <= 10; ++k) powers.push_back(pow(x(), k));
  const std::vector<Candidate> product_of_powers = search(ScalarItem::Expression{Expr::Multiply{powers}});
  EXPECT_EQ(of_kind(product_of_powers, Slip::exponents_multiplied).size(), 8u);
  // Two members with seven lost minuses each: twelve made, six kept.
  std::vector<Expr> negatives;
  for (int k = 1; k <= 7; ++k) negatives.push_back(neg(mul(num(k), sym("s:y"))));
  const ScalarItem both = eq(slips::sum(negatives), slips::sum(negatives));
  EXPECT_EQ(of_kind(search(both, ""), Slip::minus_lost).size(), kCandidatesPerKind);
}

TEST(SlipCandidates, CapInAllCutsTheHighestKinds) {
  // Five products of nine powers (40 "exponents-multiplied") and eight sines
  // (six "trig-swapped" after the per-kind cap): 46 of kinds 3 and 69 alone.
  std::vector<Expr> terms;
  for (int p = 0; p < 5; ++p) {
    std::vector<Expr> powers;
    for (int k = 2; k <= 10; ++k) powers.push_back(pow(x(), k));
    terms.push_back(Expr::Multiply{powers});
  }
  for (char c : std::string("abcdefgh")) terms.push_back(sen(sym(std::string("s:") + c)));
  const ScalarItem line = ScalarItem::Expression{slips::sum(terms)};
  // One more product of powers brings the uncapped total past 48.
  std::vector<Expr> more_powers;
  for (int k = 2; k <= 10; ++k) more_powers.push_back(pow(x(), k));
  std::vector<Expr> longer = terms;
  longer.push_back(Expr::Multiply{more_powers});
  const std::vector<Candidate> all = search(ScalarItem::Expression{slips::sum(longer)});
  ASSERT_EQ(all.size(), kCandidatesInAll);
  std::map<Slip, std::size_t> counts;
  for (std::size_t i = 0; i < all.size(); ++i) {
    ++counts[all[i].slip];
    if (i > 0) {
      EXPECT_LE(all[i - 1].slip, all[i].slip);
    }
  }
  EXPECT_EQ(counts[Slip::exponents_multiplied], 48u);
  EXPECT_EQ(counts[Slip::trig_swapped], 0u);
  for (const auto& [slip, count] : counts)
    if (slip >= kFirstCappedKind) {
      EXPECT_LE(count, kCandidatesPerKind) << id(slip);
    }
  const std::vector<Candidate> fewer = search(line);
  EXPECT_EQ(of_kind(fewer, Slip::exponents_multiplied).size(), 40u);
  EXPECT_EQ(of_kind(fewer, Slip::trig_swapped).size(), kCandidatesPerKind);
}

}  // namespace
}  // namespace candidates_test
}  // namespace lumaro::slips
