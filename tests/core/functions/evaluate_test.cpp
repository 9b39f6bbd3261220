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

Expr root_of(std::string_view n) { return elementary("sqrt", num(n)); }
Expr negated_ones(int n) {
  Expr e = num("1");
  for (int i = 0; i < n; ++i) e = neg(std::move(e));
  return e;
}

std::string shown_result(const core::Result<Expr>& got) {
  return got ? json::to_text(*got) : std::string(got.error().code) + ": " + got.error().message;
}

struct ExactCase {
  std::string name;
  core::Result<Expr> got;
  core::Result<Expr> wanted;
};

std::unexpected<MathError> refused_with(std::string_view code, std::string message) {
  return std::unexpected(MathError{code, std::move(message)});
}

void expect_exact(const std::vector<ExactCase>& rows) {
  for (const ExactCase& row : rows) {
    if (!row.wanted) {
      ASSERT_FALSE(row.got) << row.name << " gave " << shown_result(row.got);
      EXPECT_EQ(row.got.error(), row.wanted.error()) << row.name;
      continue;
    }
    ASSERT_TRUE(row.got) << row.name << ": " << shown_result(row.got);
    EXPECT_EQ(*row.got, *row.wanted) << row.name << " gave " << json::to_text(*row.got);
  }
}

TEST(FunctionEvaluate, ExactValuesAndRefusals) {
  const Bindings none;
  const auto run = [](const Expr& e, const Bindings& b = {}) {
    algebra::Budget budget = algebra::Budget::default_();
    return expression::evaluate(e, b, budget);
  };
  const auto undefined = [](std::string message) { return refused_with("undefined_expression", std::move(message)); };
  const std::string kDepth = "The expression exceeds its depth limit.";
  Bindings chained;
  chained.emplace("x", sym("y"));
  chained.emplace("y", num("2"));
  Bindings itself;
  itself.emplace("x", sym("x"));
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

TEST(FunctionArithmetic, FoldsAndShapes) {
  algebra::Budget budget = algebra::Budget::default_();
  const Expr r2 = root_of("2");
  const Expr r3 = root_of("3");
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
      {"x / sqrt 2 undecided", expression::arithmetic::div(sym("x"), r2, budget),
       refused_with("condition_unavailable", "The divisor has not been established nonzero.")},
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
  algebra::Budget counted = algebra::Budget::default_();
  const auto cube = expression::arithmetic::power(num("2", "3"), -3, counted);
  ASSERT_TRUE(cube);
  EXPECT_EQ(*cube, num("27", "8"));
  EXPECT_EQ(counted.work, 2U);
}

}  // namespace
}  // namespace lumaro::functions::testing
