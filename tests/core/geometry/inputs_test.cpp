/*
 * Checks what a Constructor reports about its inputs and how remap rewrites them in place. Two
 * tables hold one row for each of seventeen kinds: the first compares the expressions and ids a
 * constructor gives out, the second compares a constructor before and after a remap. Small helpers
 * copy the reported pointers and views into owned values, so whole lists compare by content and
 * order, while a separate test compares addresses. No geometry is computed here, and ids such as
 * "P" are plain text.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/geometry/constructor.hpp"
#include "tests/core/functions/trees.hpp"

namespace lumaro::geometry {
namespace {

using functions::testing::add;
using functions::testing::num;
using functions::testing::sym;

// The ids come as views, so they are copied into strings that a row's list can be compared with.
// Order and repeats survive: Segment{"P", "P"} must report P twice.
std::vector<std::string> dependencies_of(const Constructor& c) {
  std::vector<std::string> out;
  for (const std::string_view id : c.dependencies()) out.emplace_back(id);
  return out;
}

// expressions() hands out pointers; copying what they point to makes the later comparison one of
// values, not of addresses.
std::vector<Expr> expressions_of(const Constructor& c) {
  std::vector<Expr> out;
  for (const Expr* e : c.expressions()) out.push_back(*e);
  return out;
}

TEST(GeometryInputs, ExpressionsAndDependenciesOfEveryKind) {
  struct Row {
    Constructor constructor;
    std::vector<Expr> expressions;
    std::vector<std::string> dependencies;
  };
  const Expr a = sym("a");
  const Expr b = sym("b");
  // The order within a list matters. Projection is written point first but reports its line first,
  // so {"P", "L"} gives {"L", "P"}. The function id "f" and the branch text "lower" are not
  // reported as dependencies.
  const std::vector<Row> rows = {
      {Constructor::FreePoint{a, b}, {a, b}, {}},
      {Constructor::Vector{"P", "Q"}, {}, {"P", "Q"}},
      {Constructor::Midpoint{"P", "Q"}, {}, {"P", "Q"}},
      {Constructor::Line{"P", "Q"}, {}, {"P", "Q"}},
      {Constructor::Segment{"P", "P"}, {}, {"P", "P"}},
      {Constructor::Circle{"O", a}, {a}, {"O"}},
      {Constructor::PointOnCircle{"K", a}, {a}, {"K"}},
      {Constructor::PointOnFunction{"f", a}, {a}, {}},
      {Constructor::FunctionCurve{"f"}, {}, {}},
      {Constructor::Parallel{"L", "P"}, {}, {"L", "P"}},
      {Constructor::Perpendicular{"L", "P"}, {}, {"L", "P"}},
      {Constructor::Projection{"P", "L"}, {}, {"L", "P"}},
      {Constructor::Intersection{"L", "K", "lower"}, {}, {"L", "K"}},
      {Constructor::Translation{"S", "V"}, {}, {"S", "V"}},
      {Constructor::Rotation{"S", "O", a}, {a}, {"S", "O"}},
      {Constructor::Reflection{"S", "L"}, {}, {"S", "L"}},
      {Constructor::Dilation{"S", "O", b}, {b}, {"S", "O"}},
  };
  // The number is kept by hand: a new kind needs a row here and in the remap table, and both
  // counts raised.
  ASSERT_EQ(rows.size(), 17u);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.constructor.kind());
    EXPECT_EQ(expressions_of(row.constructor), row.expressions);
    EXPECT_EQ(dependencies_of(row.constructor), row.dependencies);
  }
}

TEST(GeometryInputs, ViewsLookIntoTheConstructor) {
  const Constructor point = Constructor::FreePoint{num("1"), num("2")};
  const auto& fields = std::get<Constructor::FreePoint>(point);
  const auto expressions = point.expressions();
  ASSERT_EQ(expressions.size(), 2u);
  // Equal addresses show that the list points at the constructor's own fields, so it must not
  // outlive that constructor.
  EXPECT_EQ(expressions[0], &fields.x);
  EXPECT_EQ(expressions[1], &fields.y);

  const Constructor projection = Constructor::Projection{"P", "L"};
  const auto& pl = std::get<Constructor::Projection>(projection);
  const auto dependencies = projection.dependencies();
  ASSERT_EQ(dependencies.size(), 2u);
  // For ids the same holds of the characters: the view starts at the stored string's own data,
  // again line before point.
  EXPECT_EQ(dependencies[0].data(), pl.line.data());
  EXPECT_EQ(dependencies[1].data(), pl.point.data());
}

TEST(GeometryInputs, RemapRenamesReferencesOnceAndSubstitutesEveryExpression) {
  // a -> b and b -> c: a becomes b, never c. The branch text is a key too,
  // and must stay.
  const Renames renames = {{"a", "b"}, {"b", "c"}, {"f", "g"}, {"lower", "upper"}};
  // u has no value here and so stays a symbol. With s = 0 and t = 3, FreePoint{t, s + u} becomes
  // FreePoint{3, u}.
  const functions::expression::Bindings values = {{"s", num("0")}, {"t", num("3")}};
  const Expr t = sym("t");
  const Expr u = sym("u");
  const Expr s_plus_u = add(sym("s"), u);  // the sum rebuilt without its zero
  struct Row {
    Constructor before;
    Constructor after;
  };
  const std::vector<Row> rows = {
      {Constructor::FreePoint{t, s_plus_u}, Constructor::FreePoint{num("3"), u}},
      {Constructor::Vector{"a", "b"}, Constructor::Vector{"b", "c"}},
      {Constructor::Midpoint{"a", "x"}, Constructor::Midpoint{"b", "x"}},
      {Constructor::Line{"x", "a"}, Constructor::Line{"x", "b"}},
      {Constructor::Segment{"a", "a"}, Constructor::Segment{"b", "b"}},
      {Constructor::Circle{"a", t}, Constructor::Circle{"b", num("3")}},
      {Constructor::PointOnCircle{"b", u}, Constructor::PointOnCircle{"c", u}},
      {Constructor::PointOnFunction{"f", s_plus_u}, Constructor::PointOnFunction{"g", u}},
      {Constructor::FunctionCurve{"f"}, Constructor::FunctionCurve{"g"}},
      {Constructor::Parallel{"a", "b"}, Constructor::Parallel{"b", "c"}},
      {Constructor::Perpendicular{"x", "a"}, Constructor::Perpendicular{"x", "b"}},
      {Constructor::Projection{"a", "b"}, Constructor::Projection{"b", "c"}},
      {Constructor::Intersection{"a", "b", "lower"}, Constructor::Intersection{"b", "c", "lower"}},
      {Constructor::Translation{"a", "b"}, Constructor::Translation{"b", "c"}},
      {Constructor::Rotation{"a", "b", t}, Constructor::Rotation{"b", "c", num("3")}},
      {Constructor::Reflection{"a", "b"}, Constructor::Reflection{"b", "c"}},
      {Constructor::Dilation{"a", "b", s_plus_u}, Constructor::Dilation{"b", "c", u}},
  };
  ASSERT_EQ(rows.size(), 17u);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.before.kind());
    // remap changes its object in place, so it works on a copy and leaves the const row intact.
    Constructor c = row.before;
    c.remap(renames, values);
    EXPECT_EQ(c, row.after);
  }
}

TEST(GeometryInputs, EmptyMapsChangeNothingButStillRebuildExpressions) {
  Constructor c = Constructor::Circle{"a", add(num("0"), sym("r"))};
  c.remap({}, {});
  // The substitution rebuilds the radius with the builders even when nothing
  // is replaced, so the zero term goes.
  EXPECT_EQ(c, (Constructor{Constructor::Circle{"a", sym("r")}}));
  Constructor f = Constructor::FunctionCurve{"f"};
  // This "f" is a key for symbols inside expressions. The curve's f is an id, which the rename map
  // alone may change, so it stays.
  f.remap({}, {{"f", num("1")}});
  EXPECT_EQ(f, Constructor{Constructor::FunctionCurve{"f"}});
}

}  // namespace
}  // namespace lumaro::geometry
