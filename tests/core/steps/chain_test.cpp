// Chain records and the builders every strategy shares: the JSON form in its
// fixed key order, texts of values, and polynomial readings.
#include "core/steps/chain.hpp"

#include <gtest/gtest.h>

#include "core/budget/budget.hpp"
#include "core/algebra/form.hpp"
#include "core/slip_kinds/spell.hpp"
#include "tests/core/algebra/trees.hpp"
#include "tests/core/steps/support.hpp"

namespace lumaro::steps {
namespace {

using namespace testing;
using algebra::trees::add;
using algebra::trees::div;
using algebra::trees::mul;
using algebra::trees::neg;
using algebra::trees::num;
using algebra::trees::pow;
using algebra::trees::sqrt;
using algebra::trees::x;

const notation::Notation& en() { return *notation::Notation::row("en"); }

// The text is compared whole, so key order counts. The values go in as term then by and come out
// sorted, with by first. A link without tries has no tried key, while a link without a line still
// writes it as null.
TEST(StepChains, JsonKeepsItsKeyOrderAndLeavesOutWhatIsUnset) {
  Chain chain{"members", "moved", {}, std::nullopt};
  Link first = link("subtract", {{"term", "3"}, {"by", "b"}}, {part("7-3", num(4))}, std::nullopt);
  chain.links.push_back(first);
  Link second = link("pairs", {}, {}, "x=4");
  second.tried = {Tried{"1", "6", false}, Tried{"2", "3", true}};
  chain.links.push_back(second);
  EXPECT_EQ(chain.json_text(),
            R"({"way":"members","rule":"moved","links":[)"
            R"({"does":"subtract","values":{"by":"b","term":"3"},"parts":[{"from":"7-3","to":"4"}],"line":null},)"
            R"({"does":"pairs","values":{},"parts":[],"tried":[["1","6",false],["2","3",true]],"line":"x=4"}]})");

  // failed is an index into links, so 0 names the first link and must not be taken for unset. It
  // is written as the last key, and kept and wrote follow from and to in the part they mark.
  chain.failed = 0;
  chain.links[0].parts[0].kept = false;
  chain.links[0].parts[0].wrote = "10";
  const std::string marked = chain.json_text();
  EXPECT_NE(marked.find(R"("parts":[{"from":"7-3","to":"4","kept":false,"wrote":"10"}])"), std::string::npos);
  EXPECT_TRUE(marked.ends_with(R"(,"failed":0})"));

  // The value form holds the same members (its writer sorts the keys).
  const json::Value v = chain.json_value();
  EXPECT_EQ(v["failed"], 0);
  EXPECT_EQ(v["links"][0]["line"], nullptr);
  EXPECT_FALSE(v["links"][0].contains("tried"));
  EXPECT_EQ(v["links"][1]["tried"][1], json::Value::array({"2", "3", true}));
  EXPECT_EQ(v["links"][0]["parts"][0]["wrote"], "10");
}

TEST(StepChains, SignsJoinsAndTellingParts) {
  EXPECT_EQ(sign("eq"), "=");
  EXPECT_EQ(sign("ne"), "≠");
  EXPECT_EQ(sign("lt"), "<");
  EXPECT_EQ(sign("le"), "≤");
  EXPECT_EQ(sign("gt"), ">");
  EXPECT_EQ(sign("ge"), "≥");
  // An operator name that is not known falls through to ≥, the same answer as for ge.
  EXPECT_EQ(sign("other"), "≥");
  EXPECT_EQ(join({"2", "-3", "4"}), "2-3+4");
  // A plus goes before a later piece unless that piece begins with a minus, so an empty piece
  // still brings its plus.
  EXPECT_EQ(join({"2", ""}), "2+");
  EXPECT_EQ(join({}), "");
  // telling drops a part whose from text is already its result: 3 to 3 and x to x go, 2+1 to 3
  // stays.
  const std::vector<Part> kept = telling({part("3", num(3)), part("2+1", num(3)), part("x", x())});
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].from, "2+1");
}

TEST(StepChains, FrameWritesTheWholeLine) {
  Frame frame;
  frame.notation = &pt();
  EXPECT_EQ(frame.line("x"), "x");
  frame.relation = "eq";
  frame.other = num(5);
  EXPECT_EQ(frame.line("x"), "x=5");
  // member says where the text stands: 0 puts it left of the sign and 1 puts it right, with other
  // on the opposite side.
  frame.member = 1;
  frame.other = add(x(), num(1));
  EXPECT_EQ(frame.line("5"), "x+1=5");
}

// A negative factor is bracketed, as in 2·(-3), but a minus before a whole product is not, as in
// -2·3. A letter or a negative power gives nullopt, and 5/2 is written with the decimal comma of
// the pt row.
TEST(StepChains, SayWritesLetterFreeValuesAsALearnerDoes) {
  struct Case {
    scalar::Expr e;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {mul(num(2), neg(num(3))), "2·(-3)"},
      {neg(mul(num(2), num(3))), "-2·3"},
      {neg(neg(num(3))), "-(-3)"},
      {neg(add(num(2), num(3))), "-(2+3)"},
      {pow(num(2), -1), std::nullopt},
      {x(), std::nullopt},
      {div(add(num(2), num(3)), num(4)), "(2+3)/4"},
      {div(num(2), mul(num(3), num(4))), "2/(3·4)"},
      {pow(add(num(1), num(2)), 2), "(1+2)^2"},
      {sqrt(num(9)), "√(9)"},
      {num(5, 2), "2,5"},
  };
  for (const Case& c : cases) EXPECT_EQ(say(c.e, 0, pt()), c.want) << slips::spell(c.e);
}

TEST(StepChains, DecimalsOfAtMostNinePlaces) {
  auto r = [](long n, long d) { return Rational::make(std::to_string(n), std::to_string(d)).value(); };
  EXPECT_EQ(decimal(r(5, 2), pt()), "2,5");
  EXPECT_EQ(decimal(r(5, 2), en()), "2.5");
  EXPECT_EQ(decimal(r(-1, 20), pt()), "-0,05");
  // 1/512 needs exactly nine places and sits on the limit. 1/1024 = 0.0009765625 needs ten and 1/3
  // has no end, so both give nullopt.
  EXPECT_EQ(decimal(r(1, 512), pt()), "0,001953125");
  EXPECT_EQ(decimal(r(-7, 1), pt()), "-7");
  EXPECT_EQ(decimal(r(1, 1024), pt()), std::nullopt);
  EXPECT_EQ(decimal(r(1, 3), pt()), std::nullopt);
}

TEST(StepChains, PolynomialReadings) {
  EXPECT_TRUE(same(expr("x+1"), expr("1+x")));
  EXPECT_TRUE(same(expr("(x+1)^2"), expr("x^2+2x+1")));
  EXPECT_FALSE(same(expr("x"), mul(sqrt(num(2)), x())));  // a surd is refused
  EXPECT_FALSE(same(expr("1/x"), expr("1/x")));          // a letter in a denominator
  ASSERT_TRUE(poly(expr("(6x+4)/2")));

  // mono accepts a single term, or an empty polynomial, which reads as 0; x+1 has two terms and
  // gives nullopt.
  EXPECT_EQ(slips::spell(*mono(*poly(expr("3x^2")), "s:x")), "3x^2");
  EXPECT_EQ(slips::spell(*mono(*poly(expr("-2*x*y")), "s:x")), "-2x·y");
  EXPECT_EQ(mono(*poly(expr("x+1")), "s:x"), std::nullopt);
  EXPECT_EQ(slips::spell(*mono(Poly{}, "s:x")), "0");
}

// Lines that are polynomials as written are read straight into one; the
// general form's reading must give the same polynomial.
TEST(StepChains, PolynomialReadingsAgreeWithTheGeneralForm) {
  // Accepts the general form when its denominator is a number other than zero, then scales the
  // numerator by the inverse: 6x+4 over 2 becomes 3x+2. The zero test has to come before the
  // division, whose result is unwrapped unchecked.
  auto general = [](const Expr& e) -> std::optional<Poly> {
    auto budget = algebra::Budget::default_();
    auto form = algebra::polynomial::Form::from_expr(e, budget);
    if (!form) return std::nullopt;
    const std::optional<Rational> d = Poly::scalar(form->denominator);
    if (!d || *d == Rational::zero()) return std::nullopt;
    return Poly::scale(form->numerator, Rational::one().div(*d).value(), budget).value();
  };
  for (const char* text : {"(6x+4)/2", "2(x+1)^2-3x", "-(x-y)·(x+y)", "x/2/3", "3-(-x)^3", "0·x+0",
                           "(2x+1)/(1/2)"}) {
    const Expr e = expr(text);
    EXPECT_EQ(poly(e), general(e)) << text;
  }
  // A factor with a letter cancelled, or a letter's power zero: the general
  // form keeps the value it forbids only as a condition, so no polynomial
  // stands for the line.
  for (const char* text : {"(x^2-1)/(x-1)", "(x+1)^0", "x/x+x", "2x^2/x"}) {
    const Expr e = expr(text);
    // Both readers are asked, to pin down where they differ: the general form reads x/x+x as x+1,
    // but poly refuses it because the line as written has no value at x = 0.
    EXPECT_TRUE(general(e)) << text;
    EXPECT_EQ(poly(e), std::nullopt) << text;
  }
  // The denominator is 2-2, which is zero only once worked out, so looking for a written 0 would
  // not catch it.
  const Expr over_zero = div(x(), add(num(2), neg(num(2))));
  EXPECT_EQ(poly(over_zero), std::nullopt);
  EXPECT_EQ(general(over_zero), std::nullopt);
}

TEST(StepChains, MembersOfALine) {
  const auto relation = two_members(line("x+1<5"));
  ASSERT_TRUE(relation);
  EXPECT_EQ(relation->op, "lt");
  EXPECT_EQ(relation->members.size(), 2u);
  const auto bare = two_members(line("x+1"));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->op, std::nullopt);
  EXPECT_EQ(bare->members.size(), 1u);
  // A line with ≠ has two sides and still gives nullopt, unlike a bare expression, which gives one
  // member and no op.
  EXPECT_EQ(two_members(line("x≠1")), std::nullopt);
}

}  // namespace
}  // namespace lumaro::steps
