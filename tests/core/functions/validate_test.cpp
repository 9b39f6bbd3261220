/*
 * Checks the expression validator with a table of trees, many of them placed exactly at a limit or
 * one step past it. The helpers build trees whose node count and depth follow from n, and the
 * constants hold the expected messages. Each row is validated on its own against its cap, and must
 * either pass or fail with exactly the listed code and message.
 */
#include "core/functions/validate.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/functions/trees.hpp"

namespace lumaro::functions::testing {
namespace {

using expression::validate;

// This message and kExponent both come with the code expression_limit, so only the message tells
// the two refusals apart.
constexpr std::string_view kSize = "The expression exceeds its node or depth limit.";
constexpr std::string_view kExponent = "Integer exponents are limited to 1,024.";
constexpr std::string_view kMeasurement =
    "An approximate measurement needs a finite value and positive absolute precision.";
constexpr std::string_view kName = "Unknown elementary function.";
constexpr std::string_view kCases = "A piecewise function admits at most 16 cases.";

// Gives n + 1 nodes, with x at depth n. 64 negations are 65 nodes, so they pass at cap 65 and fail
// at 64; 65 negations are only 66 nodes, so under cap 1000 it is the depth that refuses them.
Expr negations(int n) {
  Expr e = sym("x");
  for (int i = 0; i < n; ++i) e = neg(std::move(e));
  return e;
}

Expr cases(std::size_t n) {
  std::vector<Piece> pieces(n, Piece{"x", RealDomain::all(), num("1")});
  return piecewise(std::move(pieces));
}

TEST(FunctionValidate, LimitsAtAndPastTheirBounds) {
  struct Row {
    std::string name;
    Expr tree;
    // Largest node count allowed, root included: add(x, mul(x, x)) has 5 nodes, so it passes at 5
    // and fails at 4.
    std::size_t cap;
    std::string_view code;  // empty: passes
    std::string_view message;
  };
  const Expr x = sym("x");
  // The lower end has zero precision and the excluded point has exponent 5000. Either would be
  // refused as a tree of its own, so the row that passes with this domain shows that validation
  // stays out of domains.
  RealDomain bad_domain = between(approx(q("1"), q("0")), std::nullopt, true, false);
  bad_domain.excluded_points.push_back(ipow(x, 5000));
  const std::vector<Row> rows = {
      {"cap 0 refuses the root", x, 0, "expression_limit", kSize},
      {"cap 1, a leaf", x, 1, "", ""},
      {"cap 1, a measurement alone", approx(q("3"), q("1", "10")), 1, "", ""},
      {"cap 1, a node with a child", neg(x), 1, "expression_limit", kSize},
      {"tree of exactly cap nodes", add(x, mul(x, x)), 5, "", ""},
      {"one node past the cap", add(x, mul(x, x)), 4, "expression_limit", kSize},
      {"64 negations: depth 64", negations(64), 65, "", ""},
      {"64 negations, cap 64", negations(64), 64, "expression_limit", kSize},
      {"65 negations: depth 65", negations(65), 1000, "expression_limit", kSize},
      {"exponent 1024", ipow(x, 1024), 128, "", ""},
      {"exponent -1024", ipow(x, -1024), 128, "", ""},
      {"exponent 1025", ipow(x, 1025), 128, "expression_limit", kExponent},
      {"exponent -1025", ipow(x, -1025), 128, "expression_limit", kExponent},
      {"measurement 0 +- 1/1000", approx(q("0"), q("1", "1000")), 128, "", ""},
      {"precision 0", approx(q("0"), q("0")), 128, "invalid_measurement", kMeasurement},
      {"precision -1/1000", approx(q("0"), q("-1", "1000")), 128, "invalid_measurement", kMeasurement},
      {"16 cases", cases(16), 128, "", ""},
      {"17 cases", cases(17), 128, "domain_limit", kCases},
      {"no case", cases(0), 128, "", ""},
      {"\"ln\"", elementary("ln", x), 128, "invalid_function", kName},
      {"\"Sin\"", elementary("Sin", x), 128, "invalid_function", kName},
      {"\"arcsin\"", elementary("arcsin", x), 128, "invalid_function", kName},
      {"\"sec\"", elementary("sec", x), 128, "invalid_function", kName},
      {"empty name", elementary("", x), 128, "invalid_function", kName},
      {"a function call with any name", Expr::FunctionCall{"Sec", x}, 128, "", ""},
      {"the right operand is taken first", add(approx(q("1"), q("0")), ipow(x, 2000)), 128, "expression_limit",
       kExponent},
      {"the left fault when the right is sound", add(approx(q("1"), q("0")), ipow(x, 2)), 128, "invalid_measurement",
       kMeasurement},
      {"domains are not looked into", Expr::restricted(x, x, bad_domain), 128, "", ""},
  };
  // Cap 2 is the exact size of a call with a leaf argument, so the name adds no node.
  for (const std::string_view name : {"sqrt", "asin", "acos", "atan", "abs", "exp", "log", "sin", "cos", "tan"})
    EXPECT_TRUE(validate(elementary(name, x), 2)) << name;
  for (const Row& row : rows) {
    const auto got = validate(row.tree, row.cap);
    if (row.code.empty()) {
      // The streamed part is evaluated only when the expectation fails, so error() is not reached
      // for a tree that passed.
      EXPECT_TRUE(got) << row.name << ": " << got.error().message;
      continue;
    }
    // Stops the test here if the tree passed, because the next two lines read error().
    ASSERT_FALSE(got) << row.name;
    EXPECT_EQ(got.error().code, row.code) << row.name;
    EXPECT_EQ(got.error().message, row.message) << row.name;
  }
}

}  // namespace
}  // namespace lumaro::functions::testing
