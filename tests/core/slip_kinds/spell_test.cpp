// Slip kinds and the plain-text spelling of slip values.
#include "core/slip_kinds/spell.hpp"

#include <set>

#include <gtest/gtest.h>

#include "tests/core/algebra/trees.hpp"

namespace lumaro {
namespace {

using namespace algebra::trees;
using namespace slips;

// Pins a few identifiers to literal numbers, at the start, around 13 and 14 and at the end, so
// that inserting a kind in the middle shows up as a shift.
TEST(SlipKinds, IdentifiersInTheirFixedOrder) {
  EXPECT_EQ(id(Slip::minus_square), "minus-square");
  EXPECT_EQ(id(static_cast<Slip>(13)), "factor-signs");
  EXPECT_EQ(id(static_cast<Slip>(14)), "term-not-multiplied");
  EXPECT_EQ(id(static_cast<Slip>(75)), "solution-lost");
  EXPECT_EQ(id(static_cast<Slip>(76)), "period-not-divided");
  EXPECT_EQ(id(static_cast<Slip>(77)), "angle-swapped");
  EXPECT_EQ(static_cast<int>(Slip::angle_swapped), 77);
  // The set drops repeats, so its size reaches kSlipKinds only if all identifiers differ.
  std::set<std::string_view> ids;
  for (std::size_t k = 0; k < kSlipKinds; ++k) ids.insert(id(static_cast<Slip>(k)));
  EXPECT_EQ(ids.size(), kSlipKinds);
}

TEST(SlipSpelling, EveryKindWithItsBrackets) {
  const Expr pi = Expr::Constant{"pi"};
  struct Case {
    Expr expr;
    std::string_view text;
  };
  // The trees are spelled as they stand, without simplifying. A negative fraction held as one
  // number is -(3/4), while a negation around 3/4 is -3/4. The dot of a product is dropped where
  // the factors can't be misread, as in 2x, x^2y and (x+1)(x-1), and kept in x·y, x·2 and 2·(-3).
  // Only numeric angles of a Trig node get a degree sign, and prefixes such as s: are not shown.
  const Case cases[] = {
      {num(-7), "-7"},
      {num(-3, 4), "-(3/4)"},
      {neg(num(3, 4)), "-3/4"},
      {num(0), "0"},
      {add(mul(num(2), x()), num(1)), "2x+1"},
      {add(x(), num(-3)), "x-3"},
      {add(x(), neg(y())), "x-y"},
      {add(x(), add(y(), num(1))), "x+y+1"},
      {neg(add(x(), num(1))), "-(x+1)"},
      {neg(num(-3)), "-(-3)"},
      {neg(neg(x())), "-(-x)"},
      {mul(num(3), pow(x(), 2)), "3x^2"},
      {mul(x(), y()), "x·y"},
      {mul(pow(x(), 2), y()), "x^2y"},
      {mul(add(x(), num(1)), add(x(), num(-1))), "(x+1)(x-1)"},
      {mul(num(2), num(-3)), "2·(-3)"},
      {mul(x(), num(2)), "x·2"},
      {mul(num(2), sqrt(num(3))), "2√3"},
      {mul(x(), sqrt(num(3))), "x·√3"},
      {mul(num(2), pi), "2π"},
      {mul(num(2), var("s:k"), pi), "2kπ"},
      {mul(num(2), div(x(), num(3))), "2·(x/3)"},
      {div(x(), add(x(), num(1))), "x/(x+1)"},
      {div(add(x(), num(1)), num(2)), "(x+1)/2"},
      {div(x(), mul(num(2), y())), "x/(2y)"},
      {div(x(), num(-3)), "x/(-3)"},
      {div(sqrt(num(3)), num(2)), "√3/2"},
      {pow(num(-3), 2), "(-3)^2"},
      {pow(num(1, 2), 2), "(1/2)^2"},
      {pow(x(), -1), "x^(-1)"},
      {Expr::Power{x(), num(1, 2)}, "x^(1/2)"},
      {sqrt(add(x(), num(1))), "√(x+1)"},
      {sqrt(num(1, 2)), "√(1/2)"},
      {sqrt(x()), "√x"},
      {Expr::Common{false, {num(4), num(6)}}, "mmc(4,6)"},
      {Expr::Common{true, {num(12), num(18)}}, "mdc(12,18)"},
      {Expr::Absolute{add(x(), num(-2))}, "|x-2|"},
      {Expr::Trig{"sen", num(30)}, "sen 30°"},
      {Expr::Trig{"cos", num(-30)}, "cos (-30)°"},
      {Expr::Trig{"sen", num(45, 2)}, "sen (45/2)°"},
      {Expr::Trig{"sen", x()}, "sen x"},
      {Expr::Real{"sen", mul(num(2), x())}, "sen(2x)"},
      {Expr::Call{"s:f", x()}, "f(x)"},
      {Expr::Factorial{add(var("s:n"), num(1))}, "(n+1)!"},
      {Expr::Count{"arr", num(5), num(2)}, "A(5, 2)"},
      {Expr::Count{"comb", num(5), num(2)}, "C(5, 2)"},
      {Expr::Count{"arr_rep", num(5), num(2)}, "A'(5, 2)"},
      {Expr::NthRoot{3, x()}, "√[3](x)"},
      {Expr::Derivative{y(), "s:x", 1, std::nullopt}, "dy/dx"},
      {Expr::Derivative{y(), "s:x", 2, std::nullopt}, "d^2y/dx^2"},
      {Expr::Derivative{pow(x(), 2), "s:x", 1, std::nullopt}, "d/dx(x^2)"},
      {Expr::Derivative{var("s:f"), "", 1, num(2)}, "f'(2)"},
      {Expr::Derivative{pow(x(), 2), "", 1, std::nullopt}, "(x^2)'"},
      {Expr::Derivative{x(), "", 0, std::nullopt}, "d(x)"},
  };
  for (const Case& c : cases) EXPECT_EQ(written(c.expr), c.text) << c.text;
  // The second argument tells how tightly the surroundings bind: a sum is bracketed at level 2 and
  // left bare at level 1.
  EXPECT_EQ(spell(add(x(), num(1)), 2), "(x+1)");
  EXPECT_EQ(spell(add(x(), num(1)), 1), "x+1");
}

TEST(SlipSpelling, LinesAndFormulaLines) {
  using scalar::ScalarItem;
  // Relations are given by short codes and spelled with their sign, without spaces around it.
  EXPECT_EQ(written_relation("le", x(), num(3)), "x≤3");
  EXPECT_EQ(written_relation("ge", x(), num(3)), "x≥3");
  // Joined relations are linked by ∨ for or and ∧ for and, again without spaces.
  EXPECT_EQ(written_item(ScalarItem::Joined{"or", {{"eq", x(), num(1)}, {"eq", x(), num(-1)}}}), "x=1∨x=-1");
  EXPECT_EQ(written_item(ScalarItem::Joined{"and", {{"gt", x(), num(0)}, {"lt", x(), num(5)}}}), "x>0∧x<5");
  EXPECT_EQ(written_item(ScalarItem::FunctionDefinition{"s:f", "s:x", add(mul(num(2), x()), num(1))}), "f(x)=2x+1");
  // The line with both ± and the root of Δ counts as written with the formula; ± alone is not
  // enough, and neither is a plain solution.
  EXPECT_TRUE(written_with_formula("x = \\frac{-b \\pm \\sqrt{\\Delta}}{2a}"));
  EXPECT_FALSE(written_with_formula("x = -b \\pm 1"));
  EXPECT_FALSE(written_with_formula("x = 1/2"));
  // with_place adds the spelled place after the values already there, so place is the last pair
  // and term keeps its position.
  Named values = with_place({{"term", "x"}}, add(x(), num(1)));
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values.back().first, "place");
  EXPECT_EQ(values.back().second, "x+1");
}

// A place is shown to the learner in the notebook's notation.
TEST(SlipSpelling, APlaceInEachNotation) {
  struct Case {
    Expr expr;
    std::string_view pt;
    std::string_view en;
    std::string_view en_gb;
  };
  // The input is the neutral spelling from written, which uses Portuguese names and plain commas,
  // as in mmc(4,6). Portuguese separates arguments with a semicolon, since the comma is its
  // decimal mark; English uses a comma and a space. Names are replaced at any depth, so an mdc
  // inside an mmc becomes a gcd inside an lcm. The two English notations differ here only in csc
  // and cosec.
  const Case cases[] = {
      {Expr::Common{false, {num(4), num(6)}}, "mmc(4; 6)", "lcm(4, 6)", "lcm(4, 6)"},
      {add(Expr::Common{false, {Expr::Common{true, {num(12), num(18)}}, num(4), num(5)}}, num(1)),
       "mmc(mdc(12; 18); 4; 5)+1", "lcm(gcd(12, 18), 4, 5)+1", "lcm(gcd(12, 18), 4, 5)+1"},
      {Expr::Trig{"sen", num(30)}, "sen 30°", "sin 30°", "sin 30°"},
      {div(num(5), Expr::Trig{"tg", x()}), "5/tg x", "5/tan x", "5/tan x"},
      {Expr::Real{"cosec", x()}, "cosec(x)", "csc(x)", "cosec(x)"},
      {add(Expr::Real{"arcsen", x()}, Expr::Real{"cotg", x()}), "arcsen(x)+cotg(x)", "arcsin(x)+cot(x)",
       "arcsin(x)+cot(x)"},
      {Expr::Count{"arr", num(5), num(2)}, "A(5; 2)", "P(5, 2)", "P(5, 2)"},
      {Expr::Count{"comb", Expr{Expr::Common{false, {num(2), num(3)}}}, num(2)}, "C(mmc(2; 3); 2)", "C(lcm(2, 3), 2)",
       "C(lcm(2, 3), 2)"},
      {Expr::Count{"arr_rep", num(5), num(2)}, "A'(5; 2)", "P'(5, 2)", "P'(5, 2)"},
      // A function named with the letter of a count is no count.
      {Expr::Call{"s:C", add(x(), num(1))}, "C(x+1)", "C(x+1)", "C(x+1)"},
      {mul(x(), y(), Expr::Real{"ln", x()}), "x·y·ln(x)", "x·y·ln(x)", "x·y·ln(x)"},
      {Expr::Derivative{y(), "s:x", 2, std::nullopt}, "d^2y/dx^2", "d^2y/dx^2", "d^2y/dx^2"},
  };
  for (const Case& c : cases) {
    // The expression is spelled once and that text is converted three times, so differences
    // between the columns come from in_notation alone.
    const std::string spelled = written(c.expr);
    EXPECT_EQ(in_notation(spelled, notation::Notation::of("pt")), c.pt) << spelled;
    EXPECT_EQ(in_notation(spelled, notation::Notation::of("en")), c.en) << spelled;
    EXPECT_EQ(in_notation(spelled, notation::Notation::of("en-GB")), c.en_gb) << spelled;
  }
  // The texts some rules write themselves: a percentage of a number, and
  // decimals, which they already write with the notebook's mark.
  EXPECT_EQ(in_notation("20% de 50", notation::Notation::of("en")), "20% of 50");
  EXPECT_EQ(in_notation("20% de 50", notation::Notation::of("pt")), "20% de 50");
  // The comma between digits is a decimal mark and not a separator, so it must not turn into a
  // semicolon.
  EXPECT_EQ(in_notation("0,3·0,2", notation::Notation::of("pt")), "0,3·0,2");
  EXPECT_EQ(in_notation("6÷0.5", notation::Notation::of("en")), "6÷0.5");
}

// The other values of a slip: a function named alone, a point, and the words
// some rules give as values, which stay as they are.
TEST(SlipSpelling, ValuesInEachNotation) {
  struct Case {
    std::string_view spelled;
    std::string_view pt;
    std::string_view en;
    std::string_view en_gb;
  };
  // A function name standing alone is translated, but mdc is not: it changes only when it is
  // followed by its arguments. A point keeps its tight semicolon in Portuguese and gets a comma
  // and a space in English.
  const Case cases[] = {
      {"sen", "sen", "sin", "sin"},
      {"tg", "tg", "tan", "tan"},
      {"cosec", "cosec", "csc", "cosec"},
      {"(2;-3)", "(2;-3)", "(2, -3)", "(2, -3)"},
      {"(-3;-4)", "(-3;-4)", "(-3, -4)", "(-3, -4)"},
      {"mdc", "mdc", "mdc", "mdc"},
      {"12 e 18", "12 e 18", "12 e 18", "12 e 18"},
      {"divide", "divide", "divide", "divide"},
      {"between", "between", "between", "between"},
      {"x=1 ∨ x=-1", "x=1 ∨ x=-1", "x=1 ∨ x=-1", "x=1 ∨ x=-1"},
  };
  // The conversion has to leave plain words such as divide or between untouched in all three
  // notations, since it works on text and can't tell a value's role from its type.
  for (const Case& c : cases) {
    EXPECT_EQ(in_notation(c.spelled, notation::Notation::of("pt")), c.pt) << c.spelled;
    EXPECT_EQ(in_notation(c.spelled, notation::Notation::of("en")), c.en) << c.spelled;
    EXPECT_EQ(in_notation(c.spelled, notation::Notation::of("en-GB")), c.en_gb) << c.spelled;
  }
}

}  // namespace
}  // namespace lumaro
