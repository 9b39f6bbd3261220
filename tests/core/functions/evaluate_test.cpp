/*
 * Checks exact symbolic evaluation against tables that pair what the engine returned with a wanted
 * tree or a wanted refusal. Two tests send whole trees through expression::evaluate, with variable
 * bindings where a row needs them; the third calls the arithmetic functions directly on trees that
 * have not been evaluated first. The engine runs while a table is being built, and expect_exact
 * then compares the finished rows. Wanted trees are compared as built, without evaluation, so the
 * order of operands and the placing of coefficients matter.
 */
#include "core/functions/evaluate.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/functions/arithmetic.hpp"
#include "core/json/record.hpp"
#include "tests/core/functions/trees.hpp"

namespace lumaro::functions::testing {
namespace {

using expression::Bindings;

// Builds the sqrt call without evaluating it, so the same tree serves as input and as the wanted
// form of a root that stays, such as sqrt 2.
Expr root_of(std::string_view n) { return elementary("sqrt", num(n)); }
// Wraps 1 in n negate nodes, which makes the nesting depth easy to set. With n = 0 the bare 1
// comes back; 64 nodes cancel in pairs to 1, while 65 would give -1 but are refused for depth.
Expr negated_ones(int n) {
  Expr e = num("1");
  for (int i = 0; i < n; ++i) e = neg(std::move(e));
  return e;
}

// Turns either outcome into text for a failure message: the compact JSON of a tree, or "code:
// message" for a refusal. The test on got must come first, since error() is meant for a result
// without a value.
std::string shown_result(const core::Result<Expr>& got) {
  return got ? json::to_text(*got) : std::string(got.error().code) + ": " + got.error().message;
}

// Both outcomes share one type, so a table can mix rows that expect a tree with rows that expect a
// refusal. Failure messages start with the name, which is what identifies the row.
struct ExactCase {
  std::string name;
  core::Result<Expr> got;
  core::Result<Expr> wanted;
};

// Returns the bare std::unexpected, which converts to core::Result<Expr> when it is placed in a
// row's wanted field.
std::unexpected<MathError> refused_with(std::string_view code, std::string message) {
  return std::unexpected(MathError{code, std::move(message)});
}

// Must return void, because ASSERT_ macros leave the function by a plain return. A row with the
// wrong kind of outcome therefore ends the table, while a wrong tree or wrong error is recorded
// and the next row still runs.
void expect_exact(const std::vector<ExactCase>& rows) {
  for (const ExactCase& row : rows) {
    if (!row.wanted) {
      // Stops before the next line could ask a successful result for its error.
      ASSERT_FALSE(row.got) << row.name << " gave " << shown_result(row.got);
      EXPECT_EQ(row.got.error(), row.wanted.error()) << row.name;
      // A refusal row has no wanted tree, so it must not reach the dereference of row.wanted
      // below.
      continue;
    }
    ASSERT_TRUE(row.got) << row.name << ": " << shown_result(row.got);
    EXPECT_EQ(*row.got, *row.wanted) << row.name << " gave " << json::to_text(*row.got);
  }
}

TEST(FunctionEvaluate, ExactValuesAndRefusals) {
  // Empty bindings given to a piecewise with no pieces: the refusal is "No piece defines this
  // input.", whereas a piecewise that has pieces asks for its missing input, as the next test
  // shows.
  const Bindings none;
  // A new budget for each call keeps the work of one row from counting against another.
  const auto run = [](const Expr& e, const Bindings& b = {}) {
    algebra::Budget budget = algebra::Budget::default_();
    return expression::evaluate(e, b, budget);
  };
  const auto undefined = [](std::string message) { return refused_with("undefined_expression", std::move(message)); };
  // Shared by two rows, since too many nested nodes and a symbol bound to itself end in the same
  // refusal.
  const std::string kDepth = "The expression exceeds its depth limit.";
  // x leads to y and y to 2, so evaluating x must give 2; stopping after one lookup would leave
  // the symbol y.
  Bindings chained;
  chained.emplace("x", sym("y"));
  chained.emplace("y", num("2"));
  // Looking up x gives x again without end, so following a binding has to count towards the depth
  // limit for evaluation to stop.
  Bindings itself;
  itself.emplace("x", sym("x"));
  // Sums of multiples of pi join their coefficients: 1/2 + 1/3 = 5/6. A quotient of logs folds
  // when the power is whole: 8 = 2^3 gives 3 and 1/8 = 2^-3 gives -3. The call to fn:g has 1/0 as
  // its argument yet reports the missing definition, so that check comes before the argument's
  // value. Zero times a measured value is refused as approximate instead of folding to 0. Refusals
  // name x and g without the prefix before the colon.
  expect_exact({
      {"a rational", run(num("1", "2")), num("1", "2")},
      {"pi + pi", run(add(pi(), pi())), mul(num("2"), pi())},
      {"pi/2 + pi/3", run(add(mul(num("1", "2"), pi()), mul(num("1", "3"), pi()))), mul(num("5", "6"), pi())},
      {"2 sqrt 2 stays", run(mul(num("2"), root_of("2"))), mul(num("2"), root_of("2"))},
      {"64 negations", run(negated_ones(64)), num("1")},
      {"65 negations", run(negated_ones(65)), refused_with("computation_limit", kDepth)},
      {"unbound s:x", run(sym("s:x")), refused_with("missing_input", "Supply a value for x.")},
      {"x bound through y", run(sym("x"), chained), num("2")},
      {"x bound to itself", run(sym("x"), itself), refused_with("computation_limit", kDepth)},
      {"a call, argument unseen",
       run(Expr::FunctionCall{"fn:g", div(num("1"), num("0"))}),
       refused_with("missing_definition", "Resolve the captured definition of g.")},
      {"0 times a measurement", run(mul(num("0"), approx(q("1"), q("1", "10")))),
       refused_with("approximate_input",
             "This measured input supports numerical evaluation; an exact premise is unavailable.")},
      {"log 8 / log 2", run(div(elementary("log", num("8")), elementary("log", num("2")))), num("3")},
      {"log 1/8 / log 2", run(div(elementary("log", num("1", "8")), elementary("log", num("2")))), num("-3")},
      {"1/0", run(div(num("1"), num("0"))), undefined("Division by zero is undefined.")},
      {"1/(pi - pi)", run(div(num("1"), add(pi(), neg(pi())))), undefined("Division by zero is undefined.")},
      {"1/pi", run(div(num("1"), pi())), div(num("1"), pi())},
      {"real power of 0", run(Expr::PositiveRealPower{num("0"), num("2")}),
       undefined("Real exponentiation requires a positive base.")},
      {"real power of -8", run(Expr::PositiveRealPower{num("-8"), num("1", "3")}),
       undefined("Real exponentiation requires a positive base.")},
      {"2^(1/2) stays", run(Expr::PositiveRealPower{num("2"), num("1", "2")}),
       Expr::PositiveRealPower{num("2"), num("1", "2")}},
      {"2^3 as a real power", run(Expr::PositiveRealPower{num("2"), num("3")}), num("8")},
      {"no case", run(piecewise({}), none), undefined("No piece defines this input.")},
  });
}

// Elementary values, real powers and the conditions decided by membership.
TEST(FunctionEvaluate, ElementaryValuesAndDomains) {
  const auto run = [](const Expr& e, const Bindings& b = {}) {
    algebra::Budget budget = algebra::Budget::default_();
    return expression::evaluate(e, b, budget);
  };
  const auto undefined = [](std::string message) { return refused_with("undefined_expression", std::move(message)); };
  // Makes bindings with a single entry, so a row can state its input inline.
  const auto bound = [](std::string_view id, Expr value) {
    Bindings b;
    b.emplace(std::string(id), std::move(value));
    return b;
  };
  const Expr x = sym("x");
  // A value whose sign the evaluator leaves undecided. Square root, division and domain membership
  // then answer with an "unavailable" code, but a real power with this base gives the same
  // undefined_expression refusal as a base of 0 or -8.
  const Expr sin_one = elementary("sin", num("1"));
  // |x| written by cases: -x for x < 0, x for x >= 0.
  const Expr by_cases = piecewise({
      Piece{"x", between(std::nullopt, num("0"), false, false), neg(x)},
      Piece{"x", between(num("0"), std::nullopt, true, false), x},
  });
  // The last two arguments of between say whether the lower and upper ends belong to the interval.
  // Both pieces include 0 here, so x = 0 matches twice and must be refused, not settled by the
  // first match.
  const Expr overlapping = piecewise({
      Piece{"x", between(std::nullopt, num("0"), false, true), num("-1")},
      Piece{"x", between(num("0"), std::nullopt, true, false), num("1")},
  });
  // The whole real line without 0, used to restrict both 1/x and x itself.
  RealDomain nonzero = RealDomain::all();
  nonzero.excluded_points.push_back(num("0"));
  // Binds t to the input for the body sqrt(t), on a domain from 0 upwards with 0 included. The
  // domain is tested before the body, so -4 gives the message about the outer function's domain
  // and not the one about square roots.
  const auto root_at = [](Expr input) {
    return Expr::Applied{"t", std::move(input), elementary("sqrt", sym("t")), between(num("0"), std::nullopt, true, false)};
  };
  // The free t is 100, while inside the applied body t is the input x = 5. The sum is 100 + 5 * 2
  // = 110; without shadowing it would be 100 + 200 = 300.
  Bindings outer = bound("t", num("100"));
  outer.emplace("x", num("5"));
  // Roots lose their square factors: 12 = 4 * 3 gives 2 sqrt 3. Some quotients and powers with a
  // simple value stay as they are: log 2 / log 8 is not turned into 1/3, nor 4 to the real 1/2
  // into 2. The tangent of pi/12 stays a call, but its argument is still rewritten as (1/12) pi.
  expect_exact({
      {"log 8 / log 2", run(div(elementary("log", num("8")), elementary("log", num("2")))), num("3")},
      {"log 8 / log 3 stays", run(div(elementary("log", num("8")), elementary("log", num("3")))),
       div(elementary("log", num("8")), elementary("log", num("3")))},
      {"log 2 / log 8 stays", run(div(elementary("log", num("2")), elementary("log", num("8")))),
       div(elementary("log", num("2")), elementary("log", num("8")))},
      {"2 sin(pi/6)", run(mul(num("2"), elementary("sin", div(pi(), num("6"))))), num("1")},
      {"sqrt 12", run(elementary("sqrt", num("12"))), mul(num("2"), root_of("3"))},
      {"sqrt 3 / 2 then asin", run(elementary("asin", div(root_of("3"), num("2")))), mul(num("1", "3"), pi())},
      {"-sqrt 2 / 2 then acos", run(elementary("acos", div(neg(root_of("2")), num("2")))),
       mul(num("3", "4"), pi())},
      {"cos(pi - pi/3)", run(elementary("cos", add(pi(), neg(div(pi(), num("3")))))), num("-1", "2")},
      {"tan(pi/2)", run(elementary("tan", div(pi(), num("2")))), undefined("Division by zero is undefined.")},
      {"tan(pi/12)", run(elementary("tan", div(pi(), num("12")))), elementary("tan", mul(num("1", "12"), pi()))},
      {"exp(3 log 2)", run(elementary("exp", mul(num("3"), elementary("log", num("2"))))), num("8")},
      {"sqrt(2 - 3)", run(elementary("sqrt", add(num("2"), num("-3")))),
       undefined("Square root requires a nonnegative real argument.")},
      {"sqrt(sin 1)", run(elementary("sqrt", sin_one)),
       refused_with("condition_unavailable", "The square-root condition is unresolved.")},
      {"1 / sin 1", run(div(num("1"), sin_one)),
       refused_with("condition_unavailable", "The divisor has not been established nonzero.")},
      {"sqrt 2 to the real 1/2", run(Expr::PositiveRealPower{root_of("2"), num("1", "2")}),
       Expr::PositiveRealPower{root_of("2"), num("1", "2")}},
      {"4 to the real 1/2 stays", run(Expr::PositiveRealPower{num("4"), num("1", "2")}),
       Expr::PositiveRealPower{num("4"), num("1", "2")}},
      {"real power of an undecided base", run(Expr::PositiveRealPower{sin_one, num("2")}),
       undefined("Real exponentiation requires a positive base.")},
      {"cases at -1", run(by_cases, bound("x", num("-1"))), num("1")},
      {"cases at pi", run(by_cases, bound("x", pi())), pi()},
      {"cases at 0 twice", run(overlapping, bound("x", num("0"))),
       refused_with("overlapping_pieces", "Piecewise domains overlap.")},
      {"cases undecided", run(by_cases, bound("x", sin_one)),
       refused_with("membership_unavailable", "Piece membership is unresolved.")},
      {"cases without inputs", run(by_cases), refused_with("missing_input", "Supply the piecewise input.")},
      {"cases with another input", run(by_cases, bound("y", num("1"))),
       refused_with("missing_input", "Supply the piecewise input.")},
      {"applied sqrt at 4", run(root_at(num("4"))), num("2")},
      {"applied sqrt at -4", run(root_at(num("-4"))), undefined("The inner output is outside the outer function domain.")},
      {"applied sqrt at sin 1", run(root_at(sin_one)),
       refused_with("membership_unavailable", "The composition domain condition is unresolved.")},
      {"applied binding shadows t in its body only",
       run(add(sym("t"), Expr::Applied{"t", sym("x"), mul(sym("t"), num("2")), RealDomain::all()}), outer),
       num("110")},
      {"restricted 1/x at 0", run(Expr::restricted(div(num("1"), x), x, nonzero), bound("x", num("0"))),
       undefined("A defining input is outside its required domain.")},
      {"restricted 1/x at 4", run(Expr::restricted(div(num("1"), x), x, nonzero), bound("x", num("4"))),
       num("1", "4")},
      {"restricted undecided", run(Expr::restricted(x, x, nonzero), bound("x", sin_one)),
       refused_with("membership_unavailable", "The defining domain condition is unresolved.")},
  });
}

TEST(FunctionArithmetic, FoldsAndShapes) {
  // One budget serves all the rows below that take one, so their work adds up; a costly new row
  // draws on the same allowance.
  algebra::Budget budget = algebra::Budget::default_();
  const Expr r2 = root_of("2");
  const Expr r3 = root_of("3");
  // Division settles whether the divisor is nonzero before it compares operands, so x / x is
  // refused while sqrt 2 / sqrt 2 gives 1. Multiplying by 0 gives 0 even when the other factor is
  // x / 0. A zeroth power looks at the base as given: the unevaluated sqrt 2 - sqrt 2 yields 1,
  // but a literal 0 is refused. The exponent 1,024 is allowed, yet 2^1024 needs 1,025 bits and
  // fails the integer limit instead.
  expect_exact({
      {"2 + 3", expression::arithmetic::add(num("2"), num("3")), num("5")},
      {"pi/2 + -(pi/2)", expression::arithmetic::add(mul(num("1", "2"), pi()), neg(mul(num("1", "2"), pi()))), num("0")},
      {"pi/2 + pi/2", expression::arithmetic::add(mul(num("1", "2"), pi()), mul(num("1", "2"), pi())), pi()},
      {"sqrt 2 + 3", expression::arithmetic::add(r2, num("3")), add(num("3"), r2)},
      {"(1 + sqrt 2) + 2", expression::arithmetic::add(add(num("1"), r2), num("2")), add(num("3"), r2)},
      {"(1 + sqrt 2) - 1", expression::arithmetic::add(add(num("1"), r2), num("-1")), r2},
      {"sqrt 3 + sqrt 2 kept in order", expression::arithmetic::add(r3, r2), add(r3, r2)},
      {"0 times anything", expression::arithmetic::mul(num("0"), div(sym("x"), num("0"))), num("0")},
      {"sqrt 5 sqrt 5", expression::arithmetic::mul(root_of("5"), root_of("5")), num("5")},
      {"sqrt 2 times 3", expression::arithmetic::mul(r2, num("3")), mul(num("3"), r2)},
      {"2 times (1/2) sqrt 3", expression::arithmetic::mul(num("2"), mul(num("1", "2"), r3)), r3},
      {"-1 times (1/2) sqrt 2", expression::arithmetic::mul(num("-1"), mul(num("1", "2"), r2)), mul(num("-1", "2"), r2)},
      {"(-sqrt 2) sqrt 3", expression::arithmetic::mul(neg(r2), r3), mul(num("-1"), mul(r2, r3))},
      {"-(-1 sqrt 3)", core::Result<Expr>(expression::arithmetic::neg(mul(num("-1"), r3))), mul(num("1"), r3)},
      {"pi / (pi/2)", expression::arithmetic::div(pi(), mul(num("1", "2"), pi()), budget), num("2")},
      {"x / 2", expression::arithmetic::div(sym("x"), num("2"), budget), mul(num("1", "2"), sym("x"))},
      {"x / 0", expression::arithmetic::div(sym("x"), num("0"), budget),
       refused_with("undefined_expression", "Division by zero is undefined.")},
      {"x / y undecided", expression::arithmetic::div(sym("x"), sym("y"), budget),
       refused_with("condition_unavailable", "The divisor has not been established nonzero.")},
      {"x / x undecided before equal operands", expression::arithmetic::div(sym("x"), sym("x"), budget),
       refused_with("condition_unavailable", "The divisor has not been established nonzero.")},
      {"x / sqrt 2 (shown positive)", expression::arithmetic::div(sym("x"), r2, budget), div(sym("x"), r2)},
      {"sqrt 2 / sqrt 2", expression::arithmetic::div(r2, r2, budget), num("1")},
      {"sqrt 2 / 2", expression::arithmetic::div(r2, num("2"), budget), mul(num("1", "2"), r2)},
      {"1/2 / (1/2) sqrt 3", expression::arithmetic::div(num("1", "2"), mul(num("1", "2"), r3), budget),
       div(num("1", "2"), mul(num("1", "2"), r3))},
      {"x / (1/sqrt 2)", expression::arithmetic::div(sym("x"), div(num("1"), r2), budget), mul(sym("x"), r2)},
      {"(sqrt 2 - sqrt 2)^0", expression::arithmetic::power(add(r2, neg(r2)), 0, budget), num("1")},
      {"(pi - pi)^0 evaluated first", expression::arithmetic::power(num("0"), 0, budget),
       refused_with("undefined_expression", "Zero to the zeroth power is undefined.")},
      {"(2 sqrt 2)(3 sqrt 3) keeps the inner coefficient",
       expression::arithmetic::mul(mul(num("2"), r2), mul(num("3"), r3)), mul(num("2"), mul(r2, mul(num("3"), r3)))},
      {"x^1025", expression::arithmetic::power(sym("x"), 1025, budget), refused_with("computation_limit", "Integer exponent exceeds 1,024.")},
      {"pi^0", expression::arithmetic::power(pi(), 0, budget), num("1")},
      {"0^0", expression::arithmetic::power(num("0"), 0, budget),
       refused_with("undefined_expression", "Zero to the zeroth power is undefined.")},
      {"0^-1", expression::arithmetic::power(num("0"), -1, budget), refused_with("invalid_expression", "Division by zero is undefined.")},
      {"2^1024", expression::arithmetic::power(num("2"), 1024, budget),
       refused_with("invalid_expression", "This operation exceeds the 256-bit exact integer limit.")},
      {"(sqrt 7)^2", expression::arithmetic::power(root_of("7"), 2, budget), num("7")},
      {"(sqrt 7)^3", expression::arithmetic::power(root_of("7"), 3, budget), ipow(root_of("7"), 3)},
  });
  // A separate budget keeps the rows above out of the count checked below.
  algebra::Budget counted = algebra::Budget::default_();
  const auto cube = expression::arithmetic::power(num("2", "3"), -3, counted);
  // The negative exponent inverts the fraction: (2/3)^-3 = (3/2)^3 = 27/8.
  ASSERT_TRUE(cube);
  EXPECT_EQ(*cube, num("27", "8"));
  // Fixes the cost as well as the value, so a change in how power charges its work shows up here
  // even when the result stays right.
  EXPECT_EQ(counted.work, 2U);
}

}  // namespace
}  // namespace lumaro::functions::testing
