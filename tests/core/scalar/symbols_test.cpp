/*
 * Builds small expression trees by hand and compares the names each one reports, and the text of a
 * sparse polynomial, with literal expectations. The helper gathers names into a set, so repeats
 * collapse and the order of operands does not matter. Ordinary letters come back with the prefix
 * s:, while a trigonometric value that cannot be worked out counts as one name of its own,
 * starting with trig:.
 */
#include "core/scalar/symbols.hpp"

#include <gtest/gtest.h>

#include "tests/support/scalar_build.hpp"

namespace lumaro::scalar {
namespace symbols_test {
namespace {

// Declared one by one: in a unity batch a using-directive would set these
// beside other tests' helpers of the same names.
using build::add;
using build::num;
using build::real;
using build::trig;
using build::var;

std::set<std::string> ids(const Expr& e) {
  std::set<std::string> out;
  e.symbols(out);
  return out;
}

TEST(Symbols, WhatEachNodeMentions) {
  using S = std::set<std::string>;
  EXPECT_EQ(ids(add({var("y"), var("x"), var("a")})), (S{"s:a", "s:x", "s:y"}));
  EXPECT_EQ(ids(add({trig("sen", num(10)), var("x")})), (S{"s:x", "trig:sen 10°"}));
  // sen 30° has an exact value, so unlike sen 10° it leaves no name behind.
  EXPECT_EQ(ids(add({trig("sen", num(30)), var("x")})), (S{"s:x"}));
  EXPECT_EQ(ids(trig("tg", num(90))), S{});
  EXPECT_EQ(ids(real("sen", var("x"))), S{"s:x"});
  EXPECT_EQ(ids(trig("sen", Expr::Symbol{"s:α"})), S{"trig:sen α"});
  // The whole argument becomes part of the one name, so the x inside it is not reported separately
  // as s:x.
  EXPECT_EQ(ids(trig("sen", add({var("x"), num(1)}))), S{"trig:sen x + 1"});
  EXPECT_EQ(ids(trig("sen", num("121", "4"))), S{"trig:sen \\frac{121}{4}°"});
  EXPECT_EQ(ids(Expr::Call{"s:f", var("x")}), (S{"s:f", "s:x"}));
  EXPECT_EQ(ids(Expr::Derivative{var("y"), "s:x", 1, std::nullopt}), (S{"s:x", "s:y"}));
  EXPECT_EQ(ids(Expr::Derivative{var("f"), "", 1, Box<Expr>(var("a"))}), (S{"s:a", "s:f"}));
  EXPECT_EQ(ids(Expr::Count{"comb", var("n"), var("k")}), (S{"s:k", "s:n"}));
  EXPECT_EQ(ids(Expr::Power{var("x"), var("y")}), (S{"s:x", "s:y"}));
  EXPECT_EQ(ids(Expr::Constant{"pi"}), S{});
}

TEST(Symbols, PolyText) {
  EXPECT_EQ(poly_text({}), "0");
  std::map<std::uint32_t, Rational> p;
  p.emplace(0, Rational::make("3", "1").value());
  p.emplace(2, Rational::make("-1", "2").value());
  // Terms follow the map's ascending exponents, and the absent exponent 1 is skipped.
  EXPECT_EQ(poly_text(p), "(3)*x^0+(-1/2)*x^2");
}

}  // namespace
}  // namespace symbols_test
}  // namespace lumaro::scalar
