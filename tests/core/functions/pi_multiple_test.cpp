/*
 * Checks how an expression tree is reduced to a rational multiple of pi: a row builds a tree and
 * names the coefficient expected, or none. The match goes by shape, so a rational has to stand
 * left in a product and right in a quotient, and sums are not folded.
 */
#include "core/functions/pi_multiple.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/core/functions/trees.hpp"

namespace lumaro::functions::testing {
namespace {

using expression::pi_multiple;

TEST(FunctionPiMultiple, NormalForms) {
  const std::string big(77, '9');  // a 256-bit numerator
  struct Row {
    std::string name;
    Expr tree;
    std::optional<Rational> want;
  };
  // In -(2/3 * (pi / 5)) the quotient gives 1/5, the product 2/15 and the sign -2/15. Zero counts
  // as 0 * pi, while 2 has no coefficient. In the last two rows 10^77 - 1 fits in 256 bits, as
  // 2^256 is about 1.158 * 10^77, but its square needs about 512, so the answer is empty.
  const std::vector<Row> rows = {
      {"pi", pi(), q("1")},
      {"rational zero", Expr::zero(), q("0")},
      {"rational two", num("2"), std::nullopt},
      {"-pi", neg(pi()), q("-1")},
      {"--pi", neg(neg(pi())), q("1")},
      {"3 pi / 4", div(mul(num("3"), pi()), num("4")), q("3", "4")},
      {"-(2/3 * (pi / 5))", neg(mul(num("2", "3"), div(pi(), num("5")))), q("-2", "15")},
      {"0 * pi", mul(Expr::zero(), pi()), q("0")},
      {"pi / -2", div(pi(), num("-2")), q("-1", "2")},
      {"-0", neg(Expr::zero()), q("0")},
      {"pi * 2: rational on the right", mul(pi(), num("2")), std::nullopt},
      {"2 / pi: rational on the left", div(num("2"), pi()), std::nullopt},
      {"pi / 0", div(pi(), Expr::zero()), std::nullopt},
      {"pi + pi is not folded", add(pi(), pi()), std::nullopt},
      {"e", Expr::E{}, std::nullopt},
      {"x * pi", mul(sym("x"), pi()), std::nullopt},
      {"approximate 2 times pi", mul(approx(q("2"), q("1", "10")), pi()), std::nullopt},
      {"product past the 256-bit bound", mul(num(big), mul(num(big), pi())), std::nullopt},
      {"quotient past the bound", div(div(pi(), num(big)), num(big)), std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(pi_multiple(row.tree), row.want) << row.name;
}

}  // namespace
}  // namespace lumaro::functions::testing
