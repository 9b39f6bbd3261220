// Periodic families: normal form, linear readings, whole lines read into
// families, writing back, and trigonometric equations solved by their known
// exact values.
#include "core/lines/lines_periodic.hpp"

#include <gtest/gtest.h>

#include "core/interpret/interpret.hpp"
#include "tests/core/algebra/trees.hpp"

namespace lumaro::algebra::lines::periodic {
namespace lines_periodic_test {
namespace {

using trees::q;

// On failure the reader's own message is added to the output, and a default item is returned so
// that the helper can still be used inside an expression.
ScalarItem line(std::string_view text) {
  auto reading = scalar::interpret(text, "s");
  EXPECT_TRUE(reading.has_value()) << text << ": " << (reading ? "" : reading.error().message);
  return reading ? reading->item : ScalarItem{};
}

// The text must read as an expression. For a relation or a joined line std::get throws
// std::bad_variant_access.
Expr expr(std::string_view text) {
  ScalarItem item = line(text);
  return std::get<ScalarItem::Expression>(item).value;
}

// Offset n/d and period p_n/p_d, both counted in units of π: fam(1, 6, 2) stands for π/6 + 2kπ,
// and a period of 0 for a single angle. The Family is filled in directly, without the reduction
// that Family::new_ performs, so unreduced offsets such as 13/6 can be used as input.
Family fam(long n, long d, long p_n, long p_d = 1) { return Family{q(n, d), q(p_n, p_d)}; }

// Keeps just the family list and turns a refused line into std::nullopt, so that one comparison
// covers both outcomes.
std::optional<std::vector<Family>> read(std::string_view text) {
  Budget budget = Budget::default_();
  auto read = families_of(line(text), "s:x", budget);
  if (!read) return std::nullopt;
  return read->families.list;
}

// The sign of the period is dropped and the offset is taken modulo the period: -1/6 with period -2
// becomes 11/6 with period 2, and an offset equal to the period becomes 0. With period 0 there is
// nothing to reduce by, so 5 stays 5.
TEST(PeriodicFamily, NewBringsTheOffsetIntoTheFirstPeriod) {
  struct Case {
    Rational offset, period, want_offset, want_period;
  };
  const Case cases[] = {
      {q(-1, 6), q(-2), q(11, 6), q(2)}, {q(1, 6), q(0), q(1, 6), q(0)}, {q(2), q(2), q(0), q(2)},
      {q(7, 3), q(2), q(1, 3), q(2)},    {q(5), q(0), q(5), q(0)},        {q(-5, 2), q(1), q(1, 2), q(1)},
  };
  for (const Case& c : cases) {
    auto f = Family::new_(c.offset, c.period);
    ASSERT_TRUE(f) << c.offset << " " << c.period;
    EXPECT_EQ(*f, (Family{c.want_offset, c.want_period})) << c.offset << " " << c.period;
  }
}

TEST(PeriodicLin, ReadsLinearFormsInTheUnknownPiAndTheLetter) {
  // The parameter letter is passed as a string_view on a literal, which outlives each call.
  auto form = [](std::string_view text) { return lin(expr(text), "s:x", std::string_view("s:k")); };
  // The coefficients are collected separately: kπ goes to pi_letter and the lone π to pi, so both
  // are 1 here.
  auto kpi = form("k\\pi + \\pi");
  ASSERT_TRUE(kpi);
  EXPECT_EQ(kpi->pi, q(1));
  EXPECT_EQ(kpi->pi_letter, q(1));
  auto third = form("2k\\pi/3");
  ASSERT_TRUE(third);
  EXPECT_EQ(third->pi_letter, q(2, 3));
  EXPECT_TRUE(third->pi == q(0) && third->constant == q(0));
  // The factor is distributed over the bracket: 2(x - π) gives 2 for the unknown and -2 for π.
  auto shifted = form("2(x - \\pi)");
  ASSERT_TRUE(shifted);
  EXPECT_EQ(shifted->unknown, q(2));
  EXPECT_EQ(shifted->pi, q(-2));
  auto sixth = form("-\\pi/6");
  ASSERT_TRUE(sixth);
  EXPECT_EQ(sixth->pi, q(-1, 6));

  // A letter with a constant part times π, a zero or letter denominator, a
  // second unknown, π times π and the unknown times anything not constant.
  EXPECT_FALSE(lin(trees::div(trees::x(), trees::num(0)), "s:x", std::nullopt));
  for (std::string_view text : {"\\pi(k + 1)", "x/(2k)", "y + 1", "\\pi\\pi", "x\\pi", "x^2", "\\sqrt{2}"})
    EXPECT_FALSE(form(text)) << text;
}

// The relation is solved for the unknown, so a coefficient divides offset and period alike: 2x = π
// + 2kπ gives 1/2 and 1. In degrees the numbers are divided by 180 first: 30 gives 1/6, 360 gives
// 2, and a bare 2k gives 2/180 = 1/90.
TEST(PeriodicRelation, ReadsOneWrittenFamily) {
  struct Case {
    std::string_view text;
    bool degrees;
    // Empty when the relation is not to be read as a family.
    std::optional<Family> want;
  };
  const Case cases[] = {
      {"x = \\pi/6 + 2k\\pi", false, fam(1, 6, 2)},
      {"2x = \\pi + 2k\\pi", false, fam(1, 2, 1)},
      {"x = 30 + 360k", true, fam(1, 6, 2)},
      {"x = 3\\pi/4", false, fam(3, 4, 0)},
      {"x = -\\pi/6 - 2k\\pi", false, fam(11, 6, 2)},
      {"x = 2k", false, std::nullopt},  // a letter without π in radians
      {"x = 2k", true, fam(0, 1, 1, 90)},
      {"\\pi = \\pi", false, std::nullopt},  // no unknown
      {"x + \\pi/2 = 0", false, fam(-1, 2, 0)},
      {"x = \\pi/6 + 2k\\pi", true, std::nullopt},  // π in a degrees reading
  };
  for (const Case& c : cases) {
    // The item needs a name of its own, because r below is a reference into it and would dangle if
    // it were bound to a temporary.
    const ScalarItem item = line(c.text);
    const auto& r = std::get<ScalarItem::Relation>(item);
    EXPECT_EQ(of_relation(r.left, r.right, "s:x", std::string_view("s:k"), c.degrees), c.want) << c.text;
  }
}

TEST(PeriodicFamilies, DistinctAndTidy) {
  // 13/6 - 2 = 1/6, so both describe the same angles and one remains.
  EXPECT_EQ(distinct({fam(1, 6, 2), fam(13, 6, 2)}), (std::vector{fam(1, 6, 2)}));
  // Repeated single angles, with period 0, are kept, unlike repeated periodic families.
  EXPECT_EQ(distinct({fam(1, 6, 0), fam(1, 6, 0)}), (std::vector{fam(1, 6, 0), fam(1, 6, 0)}));
  // The second family contains the first, but containment does not count as a repeat.
  EXPECT_EQ(distinct({fam(1, 6, 2), fam(1, 6, 1)}), (std::vector{fam(1, 6, 2), fam(1, 6, 1)}));

  // Two families of equal period that lie half a period apart merge: 7/6 - 1/6 = 1 is half of 2,
  // so the result is offset 1/6 with period 1.
  EXPECT_EQ(tidy({fam(1, 6, 2), fam(7, 6, 2)}), (std::vector{fam(1, 6, 1)}));
  EXPECT_EQ(tidy({fam(0, 1, 2), fam(1, 1, 2)}), (std::vector{fam(0, 1, 1)}));
  EXPECT_EQ(tidy({fam(1, 2, 2), fam(3, 2, 2)}), (std::vector{fam(1, 2, 1)}));
  // 5/6 - 1/6 = 2/3 is not half the period, so both stay.
  EXPECT_EQ(tidy({fam(1, 6, 2), fam(5, 6, 2)}), (std::vector{fam(1, 6, 2), fam(5, 6, 2)}));
  // The first two are half a period apart, yet with a third family in the list nothing is merged.
  EXPECT_EQ(tidy({fam(0, 1, 2), fam(1, 1, 2), fam(1, 2, 2)}), (std::vector{fam(0, 1, 2), fam(1, 1, 2), fam(1, 2, 2)}));
  // Repeats go before the merge: sen(x) = 1 reads {1/2, 2} twice.
  EXPECT_EQ(tidy({fam(1, 2, 2), fam(1, 2, 2)}), (std::vector{fam(1, 2, 2)}));
}

TEST(PeriodicWriting, AnglesPeriodsAndLines) {
  using namespace trees;
  const Expr pi = Expr::Constant{"pi"};
  EXPECT_EQ(turns_expr(q(-5, 6), false), neg(div(mul(num(5), pi), num(6))));
  EXPECT_EQ(turns_expr(q(1), false), pi);
  EXPECT_EQ(turns_expr(q(-1, 2), false), neg(div(pi, num(2))));
  // A zero angle in radians keeps its π as the product 0·π, while degrees give plain numbers, as
  // in -1/4 · 180 = -45 below.
  EXPECT_EQ(turns_expr(q(0), false), mul(num(0), pi));
  EXPECT_EQ(turns_expr(q(-1, 4), true), num(-45));
  // The period is in units of π, so 2 becomes 2 · 180 = 360 in degrees.
  EXPECT_EQ(period_expr(q(2), "s:k", true), mul(num(360), var("s:k")));
  // Tree equality depends on structure: the product must be 2, letter, π in this order, with the
  // denominator outside it.
  EXPECT_EQ(period_expr(q(2, 3), "s:k", false), div(mul(num(2), var("s:k"), pi), num(3)));

  struct Case {
    std::vector<Family> families;
    bool degrees;
    std::string_view text;
  };
  const Case cases[] = {
      {{fam(1, 6, 2), fam(5, 6, 2)}, false, "x=π/6+2kπ∨x=5π/6+2kπ"},
      {{fam(0, 1, 1)}, false, "x=kπ"},
      {{fam(1, 6, 2), fam(5, 6, 2)}, true, "x=30+360k∨x=150+360k"},
      {{fam(1, 12, 1, 3)}, false, "x=π/12+kπ/3"},
      {{}, false, ""},
  };
  // The expected text doubles as the failure label. For the empty list both are empty, since a
  // joined line without parts writes nothing.
  for (const Case& c : cases)
    EXPECT_EQ(slips::written_item(families_line("s:x", c.families, "s:k", c.degrees)), c.text) << c.text;
  // One family is a relation; none or several are an "or" line.
  EXPECT_TRUE(std::holds_alternative<ScalarItem::Relation>(families_line("s:x", {fam(0, 1, 1)}, "s:k", false)));
  EXPECT_TRUE(std::holds_alternative<ScalarItem::Joined>(families_line("s:x", {}, "s:k", false)));
}

TEST(PeriodicLetters, ParameterPiAndChildren) {
  // Both m and k occur. The result is k, although it is written last and has coefficient 0, so the
  // letter is found by its presence and not by its effect.
  EXPECT_EQ(parameter_of(line("x = \\pi/6 + 2m\\pi + 0k")), "s:k");
  EXPECT_EQ(parameter_of(line("x = \\pi/6 + 2n\\pi")), "s:n");
  EXPECT_EQ(parameter_of(line("x = \\pi/6")), std::nullopt);
  // The search goes below the top level: here π sits under a root inside a sum.
  EXPECT_TRUE(holds_pi(expr("2 + \\sqrt{\\pi}")));
  EXPECT_FALSE(holds_pi(expr("2 + \\sqrt{3}")));
  // Just the argument is a child; the function name is not a node of the tree.
  EXPECT_EQ(children(expr("sen(x)")).size(), 1u);
  EXPECT_EQ(rational(-7), q(-7));
}

// Each entry pairs an exact value with its angle in units of π. The test reads entries by index,
// so reordering the table breaks it even if the contents stay the same.
TEST(PeriodicEquations, KnownValuesAndTheirFamilies) {
  const auto& sine = known("sen");
  ASSERT_EQ(sine.size(), 9u);
  EXPECT_EQ(sine[1].second, q(-1, 6));
  EXPECT_EQ(sine[2].second, q(1, 6));
  EXPECT_EQ(sine[3].second, q(-1, 4));
  EXPECT_EQ(known("tg").size(), 7u);
  EXPECT_EQ(known("cos")[1].second, q(5, 6));
  // The list for "ln" is not empty, but raw_families below still gives no families for it.
  EXPECT_EQ(known("ln").size(), 1u);
  // Cosine pairs an angle with its negative. The offset -1/3 is left as it is here; reduction to
  // 5/3 is not part of this step.
  EXPECT_EQ(raw_families("cos", q(1, 3)), (std::vector{fam(1, 3, 2), fam(-1, 3, 2)}));
  EXPECT_EQ(raw_families("ln", q(0)), std::nullopt);
}

// Offsets come out reduced: sen(2x + π/3) = 1/2 gives 2x = 1/6 - 1/3 = -1/6, so x = -1/12, which
// becomes 11/12 modulo the period 1, and 2x = 5/6 - 1/3 = 1/2, so x = 1/4. Repeats and mergeable
// pairs stay in the list, as for sen(x) = 1 and sen(x) = 0.
TEST(PeriodicEquations, LinesReadIntoFamilies) {
  struct Case {
    std::string_view text;
    std::vector<Family> want;
    // False for lines that list single angles, such as a product equal to zero.
    bool periodic;
    // True when plain non-zero numbers are read as angles: x = 45 becomes 45/180 = 1/4. A bare x =
    // 0 stays in radians.
    bool degrees;
  };
  const Case cases[] = {
      {"sen(x) = 1/2", {fam(1, 6, 2), fam(5, 6, 2)}, true, false},
      {"cos(x) = -1/2", {fam(2, 3, 2), fam(4, 3, 2)}, true, false},
      {"tg(x) = -1", {fam(3, 4, 1)}, true, false},
      {"sen(x) = 1", {fam(1, 2, 2), fam(1, 2, 2)}, true, false},
      {"cos(x) = 1", {fam(0, 1, 2), fam(0, 1, 2)}, true, false},
      {"2cos(x) + \\sqrt{3} = 0", {fam(5, 6, 2), fam(7, 6, 2)}, true, false},
      {"sen(x) + sen(x) = 1", {fam(1, 6, 2), fam(5, 6, 2)}, true, false},
      {"sen(2x) + sen(x + x) = 1", {fam(1, 12, 1), fam(5, 12, 1)}, true, false},
      {"sen(2x + \\pi/3) = 1/2", {fam(11, 12, 1), fam(1, 4, 1)}, true, false},
      {"x \\cdot (x - \\pi) = 0", {fam(0, 1, 0), fam(1, 1, 0)}, false, false},
      {"x \\cdot (x - \\pi/2) \\cdot 3 = 0", {fam(0, 1, 0), fam(1, 2, 0)}, false, false},
      {"sen(x) = 0 \\lor x = \\pi/2 + k\\pi", {fam(0, 1, 2), fam(1, 1, 2), fam(1, 2, 1)}, true, false},
      {"x = 30 + 360k \\lor x = 150 + 360k", {fam(1, 6, 2), fam(5, 6, 2)}, true, true},
      {"x = 45", {fam(1, 4, 0)}, false, true},
      {"x = 0", {fam(0, 1, 0)}, false, false},
  };
  for (const Case& c : cases) {
    Budget budget = Budget::default_();
    auto got = families_of(line(c.text), "s:x", budget);
    // A failed ASSERT leaves the whole test, so later cases do not run; without it the next lines
    // would dereference an empty result.
    ASSERT_TRUE(got) << c.text;
    EXPECT_EQ(got->families.list, c.want) << c.text;
    EXPECT_EQ(got->periodic, c.periodic) << c.text;
    EXPECT_EQ(got->families.degrees, c.degrees) << c.text;
  }
}

// One unreadable part rejects the whole line, as x ≥ 0 does beside a good family. Also refused are
// a conjunction, a shift that is no multiple of π (x + 1), a second unknown and an equation whose
// unknown has coefficient 0.
TEST(PeriodicEquations, LinesOutsideTheModelReadAsNone) {
  for (std::string_view text : {"sen(x) = 1/3", "sen(x) = 2", "sen^2(x) = 1/4", "sen(x) = cos(x)", "sen(x + 1) = 0",
                                "sen(x) = x", "x = \\pi/6 + 2k\\pi \\lor x \\ge 0",
                                "x = \\pi/6 + 2k\\pi \\land x = 5\\pi/6 + 2k\\pi", "0(x - 1) = 0", "x + 1",
                                "x = y + 2k\\pi"})
    EXPECT_EQ(read(text), std::nullopt) << text;

  // The solver charges the caller's budget and reads an exhausted one as no
  // solution.
  Budget spent = Budget::default_();
  spent.cancel->store(true);
  EXPECT_FALSE(families_of(line("sen(x) = 1/2"), "s:x", spent));
}

// The argument is split as coefficient · x + shift, with the shift in units of π, so π - 2x gives
// -2 and 1. The angle 1/6 is the known one for √3/2, before the equation is solved for x.
TEST(PeriodicEquations, SolvedNamesTheArgumentAndTheValue) {
  Budget budget = Budget::default_();
  const ScalarItem item = line("cos(\\pi - 2x) = \\sqrt{3}/2");
  const auto& r = std::get<ScalarItem::Relation>(item);
  auto s = solved(r.left, r.right, "s:x", budget);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->function, "cos");
  EXPECT_EQ(s->coefficient, q(-2));
  EXPECT_EQ(s->shift, q(1));
  EXPECT_EQ(s->angle, q(1, 6));
  EXPECT_EQ(slips::written(s->value), "√3/2");

  // Calls are appended to the caller's vector, and the returned bool says whether the unknown
  // occurs in supported calls alone. It is false for x · sen(x), where x also stands outside the
  // call, and for ln(x).
  std::vector<TrigCall> calls;
  EXPECT_TRUE(functions_of(expr("2sen(x) - 1"), "s:x", calls));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, "sen");
  calls.clear();
  EXPECT_FALSE(functions_of(expr("x sen(x)"), "s:x", calls));
  EXPECT_FALSE(functions_of(expr("ln(x)"), "s:x", calls));
  // The operator decides as well: the same two sides are solvable under "eq" and not under "lt".
  EXPECT_TRUE(solvable(scalar::Related{"eq", expr("tg(x)"), expr("\\sqrt{3}")}, "s:x", budget));
  EXPECT_FALSE(solvable(scalar::Related{"lt", expr("tg(x)"), expr("\\sqrt{3}")}, "s:x", budget));
}

TEST(PeriodicLines, ParametersAndTheUnknown) {
  EXPECT_EQ(parameters(line("x = \\pi/6 + 2k\\pi")), (std::vector<std::string>{"s:k"}));
  EXPECT_TRUE(parameters(line("x = \\pi/6")).empty());
  // With y and x both present there is no single unknown, so k is not reported as a parameter.
  EXPECT_TRUE(parameters(line("y = x + 2k\\pi")).empty());
  // The two lines may use different parameter letters, k and n, as long as they share the unknown.
  EXPECT_EQ(unknown_of(line("x = \\pi/6 + 2k\\pi"), line("x = \\pi/6 + 2n\\pi")), "s:x");
  EXPECT_EQ(unknown_of(line("x = \\pi/6"), line("t = \\pi/6")), std::nullopt);
}

// A trigonometric call shared by both lines is replaced by one letter, so 2sen(x) = 1 and sen(x) =
// 1/2 become linear relations in that letter. Both lines must hold the same call, which the three
// refusals at the end check.
TEST(PeriodicLines, AsLettersReplacesTheCommonCall) {
  Budget budget = Budget::default_();
  auto pair = as_letters(line("2sen(x) = 1"), line("sen(x) = 1/2"), budget);
  ASSERT_TRUE(pair);
  // The letter's id joins the function name and the rendered argument, so sen(x) and sen(2x) would
  // get different letters.
  const std::string id = "trig:sen " + trees::x().render(0);
  using namespace trees;
  EXPECT_EQ(std::get<ScalarItem::Relation>(pair->first).left, mul(num(2), var(id)));
  EXPECT_EQ(std::get<ScalarItem::Relation>(pair->second).left, var(id));
  // Kept as a named item because std::get returns a reference into it; the side without a call
  // must come through unchanged.
  const ScalarItem half = line("sen(x) = 1/2");
  EXPECT_EQ(std::get<ScalarItem::Relation>(pair->second).right, std::get<ScalarItem::Relation>(half).right);

  EXPECT_FALSE(as_letters(line("sen(x) = 1/2"), line("cos(x) = 1/2"), budget));
  EXPECT_FALSE(as_letters(line("sen(x) = 1/2"), line("x = \\pi/6"), budget));
  EXPECT_FALSE(as_letters(line("x = 1"), line("x = 1"), budget));
}

}  // namespace
}  // namespace lines_periodic_test
}  // namespace lumaro::algebra::lines::periodic
