// Helpers shared by the slip finder's tests: hand-built trees (from the algebra
// tests) and the compact JSON of a tree or a line, so that a failing shape
// prints readably.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/scalar/expr.hpp"
#include "core/scalar/item.hpp"
#include "core/slip_kinds/kinds.hpp"
#include "tests/core/algebra/trees.hpp"

namespace lumaro::slips::testing {

// Declared here (not through a using-directive) so that they overload with the
// slip builders of the same names instead of being hidden by them.
using algebra::trees::add;
using algebra::trees::div;
using algebra::trees::mul;
using algebra::trees::neg;
using algebra::trees::num;
using algebra::trees::pow;
using algebra::trees::q;
using algebra::trees::sqrt;
using algebra::trees::var;
using algebra::trees::x;
using algebra::trees::y;
using scalar::Expr;
using scalar::ScalarItem;

inline std::string shape(const Expr& e) {
  std::string out;
  e.json_text(out);
  return out;
}
inline std::string shape(const ScalarItem& item) {
  std::string out;
  item.json_text(out);
  return out;
}
inline ScalarItem expr_item(Expr e) { return ScalarItem::Expression{std::move(e)}; }
inline ScalarItem rel(std::string op, Expr l, Expr r) {
  return ScalarItem::Relation{std::move(op), std::move(l), std::move(r)};
}
inline ScalarItem eq(Expr l, Expr r) { return rel("eq", std::move(l), std::move(r)); }
inline Expr sym(std::string id) { return Expr::Symbol{std::move(id)}; }
// A whole number as built by the slip builders (a negative one is a negation).
inline Expr n(long v) { return v < 0 ? neg(num(-v)) : num(v); }
inline Expr frac(long p, long q) { return div(num(p), num(q)); }

// One expected candidate of a rule: its kind, both lines and the named values.
struct Hit {
  Slip slip;
  Expr wrong;
  Expr right;
  Named values;
};

// Checks a rule's candidates against the expected ones, in order.
inline void expect_hits(const std::vector<Local>& got, const std::vector<Hit>& hits) {
  ASSERT_EQ(got.size(), hits.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].slip, hits[i].slip) << i;
    EXPECT_EQ(shape(got[i].wrong), shape(hits[i].wrong)) << i;
    EXPECT_EQ(shape(got[i].right), shape(hits[i].right)) << i;
    EXPECT_EQ(got[i].values, hits[i].values) << i;
    ASSERT_TRUE(got[i].parts.has_value()) << i;
  }
}

}  // namespace lumaro::slips::testing
