// Canonical comparison: regrouping and the place of minus signs, nothing more.
#include "core/slips/canon.hpp"

#include <gtest/gtest.h>

#include "tests/core/slips/support.hpp"

namespace lumaro::slips {
namespace {

using namespace testing;

// The wanted tree goes through shape but not through canon, so each right-hand entry must be
// written in its final form already. Signs are settled by parity: three negated factors leave one
// minus outside the product, while in x+(-((-a)b)) the two minuses cancel and the term becomes ab.
TEST(SlipCanon, CanonicalForms) {
  const Expr a = sym("s:a"), b = sym("s:b"), z = sym("s:z");
  struct Case {
    const char* what;
    Expr in;
    Expr want;
  };
  // A minus is pulled out of factors and numerators but left in a denominator, so a/(-b) and
  // -(a/b) stay different. num(-3) is a single leaf with no minus node to move, which is why it
  // comes back unchanged.
  const Case cases[] = {
      {"double negation", neg(neg(x())), x()},
      {"two negated factors", mul(neg(a), neg(b)), mul(a, b)},
      {"negated first factor", mul(neg(num(2)), x()), neg(mul(num(2), x()))},
      {"negated numerator", div(neg(a), b), neg(div(a, b))},
      {"negated denominator stays", div(a, neg(b)), div(a, neg(b))},
      {"one negated factor", Expr::Multiply{{neg(x())}}, neg(x())},
      {"empty product", Expr::Multiply{}, num(1)},
      {"empty sum", Expr::Add{}, num(0)},
      {"nested sum", add(x(), add(y(), z)), add(x(), y(), z)},
      {"nested product, numbers kept", mul(num(2), mul(num(3), x())), mul(num(2), num(3), x())},
      {"root inside kept", sqrt(add(x(), add(y(), z))), sqrt(add(x(), add(y(), z)))},
      {"call argument canonical", Expr::Call{"s:f", neg(neg(x()))}, Expr::Call{"s:f", x()}},
      {"power base keeps its minus", pow(mul(neg(num(2)), x()), 2), pow(neg(mul(num(2), x())), 2)},
      {"negative rational stays", num(-3), num(-3)},
      {"negated term stays in sum", add(x(), neg(mul(neg(a), b))), add(x(), mul(a, b))},
      {"three negations in a product", mul(neg(a), neg(b), neg(z)), neg(mul(a, b, z))},
  };
  for (const Case& c : cases) EXPECT_EQ(shape(canon(c.in)), shape(c.want)) << c.what;
  // Unlike canon, flat keeps both minuses of a double negation; it merges the nested sum beneath
  // them and nothing else. Under a root even that merging stops, as the next check shows.
  EXPECT_EQ(shape(flat(neg(neg(add(x(), add(y(), z)))))), shape(neg(neg(add(x(), y(), z)))));
  EXPECT_EQ(shape(flat(sqrt(add(x(), add(y(), z))))), shape(sqrt(add(x(), add(y(), z)))));
}

// Flattening reaches both sides of a single relation and a bare expression. Joined relations and
// function definitions come back as they were, even with the nested sum x+(y+1) inside them.
TEST(SlipCanon, FlatItems) {
  const Expr nested = add(x(), add(y(), num(1)));
  const ScalarItem joined = ScalarItem::Joined{"or", {{"eq", nested, num(1)}}};
  EXPECT_EQ(shape(flat_item(joined)), shape(joined));
  const ScalarItem definition = ScalarItem::FunctionDefinition{"s:f", "s:x", nested};
  EXPECT_EQ(shape(flat_item(definition)), shape(definition));
  EXPECT_EQ(shape(flat_item(rel("lt", nested, nested))),
            shape(rel("lt", add(x(), y(), num(1)), add(x(), y(), num(1)))));
  EXPECT_EQ(shape(flat_item(expr_item(nested))), shape(expr_item(add(x(), y(), num(1)))));
}

TEST(SlipCanon, AlikeLines) {
  const Expr x1 = add(x(), num(1));
  struct Case {
    const char* what;
    ScalarItem a;
    ScalarItem b;
    bool alike;
  };
  // Operators, joiners and definition names may differ, but kind, count and order may not. -(2x)
  // and (-2)x agree because the minus there is a node that can move out of the product, whereas
  // the leaf -2 and the negated 2 do not. Regrouping (x+y)+1 as x+(y+1) is accepted, yet 2·3 is
  // never worked out to 6.
  const Case cases[] = {
      {"sides in place", eq(x1, num(3)), eq(num(3), x1), false},
      {"operators not compared", eq(x1, num(3)), rel("lt", x1, num(3)), true},
      {"terms in order", expr_item(x1), expr_item(add(num(1), x())), false},
      {"factors in order", expr_item(mul(num(2), x())), expr_item(mul(x(), num(2))), false},
      {"kinds differ", expr_item(x1), eq(x1, x1), false},
      {"joiners not compared", ScalarItem::Joined{"or", {{"eq", x(), num(1)}, {"eq", x(), num(2)}}},
       ScalarItem::Joined{"and", {{"lt", x(), num(1)}, {"eq", x(), num(2)}}}, true},
      {"joined order counts", ScalarItem::Joined{"or", {{"eq", x(), num(1)}, {"eq", x(), num(2)}}},
       ScalarItem::Joined{"or", {{"eq", x(), num(2)}, {"eq", x(), num(1)}}}, false},
      {"joined count counts", ScalarItem::Joined{"or", {{"eq", x(), num(1)}}},
       ScalarItem::Joined{"or", {{"eq", x(), num(1)}, {"eq", x(), num(1)}}}, false},
      {"definition names not compared", ScalarItem::FunctionDefinition{"s:f", "s:x", pow(x(), 2)},
       ScalarItem::FunctionDefinition{"s:g", "s:t", pow(x(), 2)}, true},
      {"minus on the product or its factor", expr_item(neg(mul(num(2), x()))), expr_item(mul(neg(num(2)), x())), true},
      {"negative number against negated number", expr_item(num(-2)), expr_item(neg(num(2))), false},
      {"regrouped sum", eq(add(add(x(), y()), num(1)), num(0)), eq(add(x(), add(y(), num(1))), num(0)), true},
      {"numbers never folded", expr_item(mul(num(2), num(3))), expr_item(num(6)), false},
  };
  for (const Case& c : cases) EXPECT_EQ(alike(c.a, c.b), c.alike) << c.what;
}

}  // namespace
}  // namespace lumaro::slips
