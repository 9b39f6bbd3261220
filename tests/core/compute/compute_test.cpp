/*
 * Checks the whole computation on interpreted lines: exact solutions, their verification by
 * substitution, evaluation at an argument, displayed forms, refusals and the units charged. Roots
 * are read back from the JSON answer and tested with arithmetic done in the test itself, so a
 * wrong root fails independently of the computation's own checks. The last tests run the same line
 * with Budgets filled to different levels, and so fix how much is charged and where the work
 * stops.
 */
#include "core/compute/compute.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/numbers/rational.hpp"
#include "core/interpret/interpret.hpp"

namespace lumaro::scalar {
namespace {

TEST(TargetLetter, OnlyTheVariableIsRenamed) {
  struct Case {
    std::string latex;
    std::string name;
    std::string expected;
  };
  // The x in \exp and \max belongs to a command name and the one inside \text{…} to prose, so
  // neither changes, while the braces after \operatorname{max} hold ordinary mathematics again.
  // The last two rows are incomplete input, a lone backslash and an unclosed \text{, and come back
  // unchanged.
  const std::vector<Case> cases = {
      {"x^{2}-4", "t", "t^{2}-4"},
      {"\\left(x-2\\right)\\left(x+2\\right)", "t", "\\left(t-2\\right)\\left(t+2\\right)"},
      {"2x\\times x", "t", "2t\\times t"},
      {"\\exp(x)+\\max(x,1)", "y", "\\exp(y)+\\max(y,1)"},
      {"\\text{exact x value} = x", "t", "\\text{exact x value} = t"},
      {"\\operatorname{max}\\{x\\}", "a", "\\operatorname{max}\\{a\\}"},
      {"\\frac{x}{2}+\\sqrt{x}", "\\alpha", "\\frac{\\alpha}{2}+\\sqrt{\\alpha}"},
      {"x", "x", "x"},
      {"", "t", ""},
      {"\\", "t", "\\"},
      {"\\text{x", "t", "\\text{x"},
  };
  for (const Case& c : cases) EXPECT_EQ(with_target_letter(c.latex, c.name), c.expected) << c.latex;
}

Rational q(std::string_view numerator, std::string_view denominator = "1") {
  return Rational::make(numerator, denominator).value();
}

ScalarItem read(std::string_view line) {
  auto reading = interpret(line, "s");
  EXPECT_TRUE(reading.has_value()) << line;
  // On a failed reading the constant 0 stands in, so the calling test has a valid item and goes
  // on. The failure itself is already recorded above.
  return reading ? std::move(reading->item) : ScalarItem{ScalarItem::Expression{Expr::Rational{Rational::zero()}}};
}

// c0 + c1·x + c2·x² + …, in plain Rational arithmetic: the test's own value of
// a side, independent of the computation under test.
Rational value_at(const std::vector<Rational>& ascending, const Rational& x) {
  Rational sum = Rational::zero();
  // Horner's scheme starts from the highest coefficient. For {0, 0, 1} at x = 2 the sum goes 1, 2,
  // 4.
  for (auto it = ascending.rbegin(); it != ascending.rend(); ++it) sum = sum.mul(x).value().add(*it).value();
  return sum;
}

Rational from_json(const json::Value& value) {
  Rational r;
  // A failed read is recorded but does not stop the test, and r is returned in whatever state the
  // read left it.
  EXPECT_TRUE(Rational::json_read(value, r));
  return r;
}

// One equation with its sides repeated by hand as coefficients, where the index is the exponent:
// {4} is the constant 4 and {0, 0, 1} is x^2. The lists rational, multiplicity and verification
// run in step, with one entry for each distinct root.
struct Solved {
  std::string line;
  std::vector<Rational> left;   // coefficients of the left side, ascending
  std::vector<Rational> right;  // of the right side
  std::vector<std::string> rational;  // the rational solutions, in root order
  std::vector<std::uint8_t> multiplicity;
  std::vector<std::string> verification;
};

TEST(ComputeItem, EquationsSolvedAndVerifiedBySubstitution) {
  // x^3 + x = x^3 + 1 has a cube on both sides, but the difference is x - 1, so it can be solved.
  // Its root is still checked in the original sides, 1 + 1 = 2 on each. A double root is listed
  // once with multiplicity 2, not twice.
  const std::vector<Solved> cases = {
      {"x^2 = 4", {q("0"), q("0"), q("1")}, {q("4")}, {"-2", "2"}, {1, 1},
       {"x = -2: both original sides = 4", "x = 2: both original sides = 4"}},
      {"x^3 + x = x^3 + 1", {q("0"), q("1"), q("0"), q("1")}, {q("1"), q("0"), q("0"), q("1")}, {"1"}, {1},
       {"x = 1: both original sides = 2"}},
      {"x^2 - 2x + 1 = 0", {q("1"), q("-2"), q("1")}, {q("0")}, {"1"}, {2}, {"x = 1: both original sides = 0"}},
      {"2x + 1 = 4", {q("1"), q("2")}, {q("4")}, {"3/2"}, {1}, {"x = \\frac{3}{2}: both original sides = 4"}},
      {"6x^2 = x + 1", {q("0"), q("0"), q("6")}, {q("1"), q("1")}, {"-1/3", "1/2"}, {1, 1},
       {"x = -\\frac{1}{3}: both original sides = \\frac{2}{3}",
        "x = \\frac{1}{2}: both original sides = \\frac{3}{2}"}},
  };
  for (const Solved& c : cases) {
    SCOPED_TRACE(c.line);
    const ScalarItem item = read(c.line);
    Budget budget;
    const auto computed = compute_with_budget(item, "s:x", {}, Domain::Real, std::nullopt, budget);
    ASSERT_TRUE(computed.has_value()) << computed.error().message;
    EXPECT_EQ(computed->notation, item.latex());
    EXPECT_EQ(computed->result.expression, item.latex());
    EXPECT_EQ(computed->verification, c.verification);

    const json::Value& solutions = computed->exact_solutions;
    EXPECT_EQ(solutions["kind"], "solutions");
    EXPECT_EQ(solutions["domain"], "real");
    EXPECT_EQ(solutions["set"], "finite");
    EXPECT_EQ(solutions["targetSymbolId"], "s:x");
    // The size must match before the loop indexes the values and the case's lists together.
    ASSERT_EQ(solutions["values"].size(), c.rational.size());
    for (std::size_t i = 0; i < c.rational.size(); ++i) {
      const json::Value& entry = solutions["values"][i];
      EXPECT_EQ(entry["multiplicity"], c.multiplicity[i]);
      EXPECT_EQ(entry["exact"]["kind"], "rational");
      const Rational x = from_json(entry["exact"]["value"]);
      EXPECT_EQ(x.display(), c.rational[i]);
      // Both original sides are evaluated at the root, so one gained or spoiled by rearranging the
      // equation would show here.
      EXPECT_EQ(value_at(c.left, x), value_at(c.right, x)) << "sides disagree at " << x.display();
    }
    EXPECT_TRUE(budget.charged() > 0);
  }
}

TEST(ComputeItem, SurdSolutionsCarryTheEquationAndTheirBranch) {
  struct Case {
    std::string line;
    Domain domain;
    std::string a, b, c;
    std::vector<std::string> branches;
  };
  // For real roots the smaller comes first, so the branch order depends on the sign of a. For -x^2
  // + 2 = 0 the discriminant is 8 and 2a = -2, so the plus branch is √8/(-2) = -√2 and leads.
  const std::vector<Case> cases = {
      {"x^2 = 2", Domain::Real, "1", "0", "-2", {"minus", "plus"}},
      {"-x^2 + 2 = 0", Domain::Real, "-1", "0", "2", {"plus", "minus"}},
      {"x^2 + 1 = 0", Domain::Complex, "1", "0", "1", {"minus", "plus"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Budget budget;
    const auto computed = compute_with_budget(read(c.line), "s:x", {}, c.domain, std::nullopt, budget);
    ASSERT_TRUE(computed.has_value()) << computed.error().message;
    const json::Value& values = computed->exact_solutions["values"];
    ASSERT_EQ(values.size(), c.branches.size());
    // The constant term is called k because c already names the case.
    const Rational a = q(c.a), b = q(c.b), k = q(c.c);
    for (std::size_t i = 0; i < values.size(); ++i) {
      const json::Value& exact = values[i]["exact"];
      EXPECT_EQ(exact["kind"], "quadraticRoot");
      EXPECT_EQ(from_json(exact["a"]), a);
      EXPECT_EQ(from_json(exact["b"]), b);
      EXPECT_EQ(from_json(exact["c"]), k);
      EXPECT_EQ(exact["branch"], c.branches[i]);
      // (−b ± √D)/(2a) = p + s·√D with p = −b/(2a), s = ±1/(2a); it solves
      // a·r² + b·r + c = 0 exactly when both the rational part and the √D part
      // of the left side vanish.
      const Rational d = b.mul(b).value().sub(q("4").mul(a).value().mul(k).value()).value();
      // The split into two parts below needs √D not to be rational. If it were, the parts could
      // cancel each other without each being zero, and the answer should have been of the rational
      // kind.
      EXPECT_FALSE(d.sqrt_exact().has_value());
      const Rational two_a = a.add(a).value();
      const Rational p = b.neg().div(two_a).value();
      const Rational s = (exact["branch"] == "plus" ? q("1") : q("-1")).div(two_a).value();
      const Rational square_rational = p.mul(p).value().add(s.mul(s).value().mul(d).value()).value();
      // For x^2 = 2, D = 8, p = 0 and s = ±1/2, so the rational part of r^2 is 1/4 · 8 = 2 and the
      // sum is 2 + 0 - 2 = 0. The next line checks the √D part, 2aps + bs, which is 0 because p
      // and b are both 0.
      EXPECT_EQ(a.mul(square_rational).value().add(b.mul(p).value()).value().add(k).value(), Rational::zero());
      EXPECT_EQ(a.mul(q("2")).value().mul(p).value().mul(s).value().add(b.mul(s).value()).value(), Rational::zero());
    }
    const std::string surd =
        "Exact substitution: the original sides have equal remainders modulo the quadratic root equation.";
    // A surd root is verified by remainders and not by a number, so the same sentence appears once
    // for each branch.
    EXPECT_EQ(computed->verification, std::vector<std::string>(c.branches.size(), surd));
    EXPECT_EQ(computed->exact_solutions["domain"], c.domain == Domain::Real ? "real" : "complex");
  }
}

TEST(ComputeItem, ExpressionsAndDefinitionsGetSolutionsWithoutVerification) {
  struct Case {
    std::string line;
    std::optional<Rational> argument;
    std::vector<std::string> rational;
    std::optional<std::string> evaluation;
  };
  // A line without an equals sign is solved as if set to zero, and the argument is evaluated
  // separately from the roots. For f(x) = x^2 - 4x + 3 at 1/2 the value is 1/4 - 2 + 3 = 5/4. The
  // fourth row reduces to 4x, so it has the root 0 and the value -8 at -2. The constant 7 has no
  // roots but still has a value.
  const std::vector<Case> cases = {
      {"x^2 - 1", std::nullopt, {"-1", "1"}, std::nullopt},
      {"x^2 - 1", q("3"), {"-1", "1"}, "8"},
      {"f(x) = x^2 - 4x + 3", q("1", "2"), {"1", "3"}, "5/4"},
      {"(x + 1)^2 - (x - 1)^2", q("-2"), {"0"}, "-8"},
      {"7", q("5"), {}, "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Budget budget;
    const auto computed = compute_with_budget(read(c.line), "s:x", {}, Domain::Real, c.argument, budget);
    ASSERT_TRUE(computed.has_value()) << computed.error().message;
    // Separate results for the two sides exist only for an equation, and so does the verification
    // that compares them.
    EXPECT_FALSE(computed->left.has_value());
    EXPECT_FALSE(computed->right.has_value());
    EXPECT_TRUE(computed->verification.empty());
    ASSERT_EQ(computed->evaluation.has_value(), c.evaluation.has_value());
    if (c.evaluation) {
      EXPECT_EQ(computed->evaluation->display(), *c.evaluation);
    }
    const json::Value& values = computed->exact_solutions["values"];
    ASSERT_EQ(values.size(), c.rational.size());
    for (std::size_t i = 0; i < values.size(); ++i)
      EXPECT_EQ(from_json(values[i]["exact"]["value"]).display(), c.rational[i]);

    const json::Value written = computed->json_value();
    // Absent members are written as null and not left out, so the object keeps nine members with
    // or without an evaluation.
    EXPECT_EQ(written.size(), 9u);
    EXPECT_TRUE(written["left"].is_null());
    EXPECT_TRUE(written["right"].is_null());
    EXPECT_EQ(written["evaluation"].is_null(), !c.evaluation.has_value());
  }
}

TEST(ComputeItem, GivenValuesAndSidesOfAnEquation) {
  Budget budget;
  GivenValues given;
  given.emplace("s:a", q("2"));
  const auto computed = compute_with_budget(read("a*x^2 = 8"), "s:x", given, Domain::Real, q("1"), budget);
  ASSERT_TRUE(computed.has_value()) << computed.error().message;
  // An equation's result describes left minus right: with a = 2 this is 2x^2 - 8. The evaluation
  // at 1 uses the same difference, 2 - 8 = -6, while left and right keep their own coefficients.
  EXPECT_EQ(computed->result.coefficients, (Coefficients{q("2"), q("0"), q("-8")}));
  EXPECT_EQ(computed->evaluation, q("-6"));
  ASSERT_TRUE(computed->left && computed->right);
  EXPECT_EQ(computed->left->coefficients, (Coefficients{q("2"), q("0"), q("0")}));
  EXPECT_EQ(computed->right->coefficients, (Coefficients{q("0"), q("0"), q("8")}));
  EXPECT_EQ(computed->verification,
            (std::vector<std::string>{"x = -2: both original sides = 8", "x = 2: both original sides = 8"}));
}

TEST(ComputeItem, AnotherTargetNamesTheFormsButKeepsTheRootSet) {
  Budget budget;
  const auto in_t = compute_with_budget(read("t^2 - 5t + 6 = 0"), "s:t", {}, Domain::Real, std::nullopt, budget);
  ASSERT_TRUE(in_t.has_value()) << in_t.error().message;
  // The second run gets its own budget, so what the first one charged cannot influence it.
  Budget other;
  const auto in_x = compute_with_budget(read("x^2 - 5x + 6 = 0"), "s:x", {}, Domain::Real, std::nullopt, other);
  ASSERT_TRUE(in_x.has_value()) << in_x.error().message;
  EXPECT_EQ(in_t->target_symbol_id, "s:t");
  EXPECT_EQ(in_t->target_name, "t");
  ASSERT_TRUE(in_t->left && in_x->left && in_t->right && in_x->right);

  // Every text of the forms and checks is the x text with the variable named
  // t, and no variable x is left in it.
  const auto same_in_t = [](const std::string& t_text, const std::string& x_text) {
    // The first expectation ties the two texts together. The second renames any leftover x to Q, a
    // change that would show if the renaming had missed one.
    EXPECT_EQ(t_text, with_target_letter(x_text, "t"));
    EXPECT_EQ(with_target_letter(t_text, "Q"), t_text) << "a variable x is left in " << t_text;
  };
  const std::pair<const MathResult*, const MathResult*> results[] = {
      {&in_t->result, &in_x->result}, {&*in_t->left, &*in_x->left}, {&*in_t->right, &*in_x->right}};
  for (const auto& [t, x] : results) {
    same_in_t(t->forms.expanded, x->forms.expanded);
    // A form may be missing, so its presence is compared before either side is dereferenced.
    ASSERT_EQ(t->forms.factored.has_value(), x->forms.factored.has_value());
    if (t->forms.factored) same_in_t(*t->forms.factored, *x->forms.factored);
    ASSERT_EQ(t->forms.completed_square.has_value(), x->forms.completed_square.has_value());
    if (t->forms.completed_square) same_in_t(*t->forms.completed_square, *x->forms.completed_square);
    ASSERT_EQ(t->checks.size(), x->checks.size());
    for (std::size_t i = 0; i < t->checks.size(); ++i) {
      same_in_t(t->checks[i].left, x->checks[i].left);
      same_in_t(t->checks[i].right, x->checks[i].right);
      // Labels and root sets do not depend on the letter, so they are compared directly and
      // without renaming.
      EXPECT_EQ(t->checks[i].label, x->checks[i].label);
    }
    EXPECT_EQ(t->root_set, x->root_set);
  }
  // Without this the comparisons above could also pass on texts that contain no variable at all.
  EXPECT_NE(in_t->result.forms.expanded.find('t'), std::string::npos);
  EXPECT_EQ(in_t->verification,
            (std::vector<std::string>{"t = 2: both original sides = 0", "t = 3: both original sides = 0"}));
}

TEST(ComputeItem, Refusals) {
  struct Case {
    std::string line;
    std::string code;
    std::string message;
  };
  // An empty message means that only the code is checked. For x + y < 3 the letter without a value
  // is reported ahead of the unsupported inequality, so the order of these checks is part of the
  // result.
  const std::vector<Case> cases = {
      {"x + 1 < 3", "relation_unavailable",
       "This relation is preserved; inequality solving is not available in this profile."},
      {"x + y < 3", "needs_context", ""},
      {"x^3 = 1", "degree_unavailable", "Polynomial calculation currently supports degree at most two."},
      {"x^4 - x^3", "degree_unavailable", "Polynomial calculation currently supports degree at most two."},
      {"x > 1 ∧ x < 3", "relation_unavailable",
       "Relations joined by ∧ or ∨ are compared as sets, not calculated here."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Budget budget;
    const auto computed = compute_with_budget(read(c.line), "s:x", {}, Domain::Real, std::nullopt, budget);
    ASSERT_FALSE(computed.has_value());
    EXPECT_EQ(computed.error().code, c.code);
    if (!c.message.empty()) {
      EXPECT_EQ(computed.error().message, c.message);
    }
  }
  Budget untouched;
  EXPECT_FALSE(compute_with_budget(read("x > 1 ∧ x < 3"), "s:x", {}, Domain::Real, std::nullopt, untouched));
  // Joined relations are turned away before the first charge.
  EXPECT_EQ(untouched.charged(), 0u);
}

TEST(ComputeItem, TheLastFourUnitsAreChargedWithOrWithoutAnArgument) {
  const ScalarItem item = read("x^2 - 1");
  Budget fresh;
  ASSERT_TRUE(compute_with_budget(item, "s:x", {}, Domain::Real, std::nullopt, fresh));
  // The cost is measured and not written as a number, so this test survives a change in the total.
  // It does rely on the final charge being four units, and the assertion below makes sure there is
  // work before it.
  const std::uint64_t used = fresh.charged();
  ASSERT_GT(used, 4u);

  Budget just_enough;
  // Exactly the measured amount is left. Reaching the limit is allowed; only going past it is
  // refused.
  ASSERT_TRUE(just_enough.charge(Budget::kLimit - used));
  EXPECT_TRUE(compute_with_budget(item, "s:x", {}, Domain::Real, std::nullopt, just_enough));
  EXPECT_EQ(just_enough.charged(), Budget::kLimit);

  for (const std::optional<Rational>& argument : {std::optional<Rational>{}, std::optional<Rational>{q("2")}}) {
    Budget short_by_one;
    ASSERT_TRUE(short_by_one.charge(Budget::kLimit - used + 1));
    const auto refused = compute_with_budget(item, "s:x", {}, Domain::Real, argument, short_by_one);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, "computation_limit");
    // Everything before the final charge stays charged.
    EXPECT_EQ(short_by_one.charged(), Budget::kLimit - 3);
  }
}

TEST(ComputeItem, AFullCounterRefusesBeforeAnyWork) {
  Budget full;
  // Filling the counter to exactly its limit succeeds, which leaves no room for even one more
  // unit.
  ASSERT_TRUE(full.charge(Budget::kLimit));
  const auto refused = compute_with_budget(read("x^2 = 4"), "s:x", {}, Domain::Real, std::nullopt, full);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "computation_limit");
  EXPECT_EQ(full.charged(), Budget::kLimit);
}

// What a computation charges is part of its behaviour: a counter near its limit
// must stop at the same unit whichever way the workbench is fed. The figures
// were taken from the workbench reading each form back from its text.
TEST(ComputeItem, ChargesStayAsTheWorkbenchReadingItsTextMadeThem) {
  struct Case {
    std::string line;
    std::uint64_t total;
    bool computed;
    std::uint64_t from_half_room;   // charged after starting with room for half the total
    std::uint64_t from_three_units;  // charged after starting with room for three units
  };
  // The last two columns depend on the order and size of the single charges, so regrouping them
  // can fail here even when the total stays the same. The first row has room for 127 units and
  // stops at 126, because the next charge does not fit. x(x - 1) = 0 is refused after one unit
  // whatever the room, and half of its total is 0 in integer division.
  const std::vector<Case> cases = {
      {"x^2 - 5x + 6 = 0", 255, true, 126, 3},
      {"(x - 3)(x + 2) = 0", 257, true, 128, 3},
      {"x^2 = 9", 215, true, 103, 3},
      {"3x + 4 = -5", 109, true, 50, 3},
      {"x = 7/3", 85, true, 42, 3},
      {"-2x^2 + 3x = 4", 244, true, 64, 3},
      {"x^2/2 - x/3 + 1/4 = 0", 267, true, 74, 3},
      {"-x^2/3 = -5/7", 254, true, 124, 3},
      {"(x + 1)^2", 132, true, 49, 3},
      {"x^2 + 2x + 1", 136, true, 53, 3},
      {"2x - 1/2", 59, true, 29, 3},
      {"0 = 0", 30, true, 10, 2},
      {"x = x", 47, true, 23, 3},
      {"-3/4 x^2 - 5/6 x - 7/8 = 1/2 x", 316, true, 98, 3},
      {"x^2 + x + 1 = 0", 222, true, 48, 3},
      {"x^2 - 2 = 0", 218, true, 109, 3},
      {"5", 19, true, 3, 3},
      {"-x", 26, true, 6, 3},
      {"(2x - 3)^2 = 4x^2 - 12x + 9", 313, true, 156, 3},
      {"x(x - 1) = 0", 1, false, 0, 1},
  };
  for (const Case& c : cases) {
    const auto interpreted = interpret(c.line, "s");
    ASSERT_TRUE(interpreted) << c.line;
    Budget fresh;
    EXPECT_EQ(compute_with_budget(interpreted->item, "s:x", {}, Domain::Real, std::nullopt, fresh).has_value(),
              c.computed)
        << c.line;
    EXPECT_EQ(fresh.charged(), c.total) << c.line;
    // Both rooms are too small for the rows that compute. The refused row fails for its own
    // reason, so the expectation of failure below holds for it as well.
    const std::uint64_t rooms[] = {c.total / 2, 3};
    const std::uint64_t expected[] = {c.from_half_room, c.from_three_units};
    for (int k = 0; k < 2; ++k) {
      Budget near;
      ASSERT_TRUE(near.charge(Budget::kLimit - rooms[k]));
      EXPECT_FALSE(compute_with_budget(interpreted->item, "s:x", {}, Domain::Real, std::nullopt, near)) << c.line;
      // The prefilled amount is subtracted, which leaves what this run charged before it stopped.
      EXPECT_EQ(near.charged() - (Budget::kLimit - rooms[k]), expected[k]) << c.line << " room " << rooms[k];
    }
  }
}

}  // namespace
}  // namespace lumaro::scalar
