/*
 * Feeds hand-built object lists to validate and compares the verdict, error code, message and work
 * charge with fixed expectations. Table rows go through check, which opens a new default budget
 * per row, so one row's work cannot affect the next. The tests on charging, cancellation and
 * exhaustion call validate directly, because they preset or read the budget themselves. Together
 * the rows fix an order of rules: the object count comes first, then cancellation, then faults in
 * list order.
 */
#include "core/geometry/validate.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/core/functions/trees.hpp"

namespace lumaro::geometry {
namespace {

using algebra::Budget;
using functions::testing::add;
using functions::testing::neg;
using functions::testing::num;
using functions::testing::sym;

// One message covers empty, overlong and repeated ids as well as bad labels, so a failing row can
// be told apart only by its name.
constexpr std::string_view kInvalid = "Use unique object identities and nonempty labels up to 80 characters.";
constexpr std::string_view kTooMany = "A construction admits at most 64 objects.";
constexpr std::string_view kExpression = "The expression exceeds its node or depth limit.";

// The default label is valid, so a row that varies the id tests nothing else. The coordinates are
// plain numbers and name no object, which makes a point a dead end for the cycle search.
Object point(std::string id, std::string label = "P") {
  return Object{std::move(id), std::move(label), Constructor::FreePoint{num("0"), num("1")}};
}
// The references are taken as given: they may be equal, name the segment itself or name nothing in
// the list. The label is fixed and valid.
Object segment(std::string id, std::string first, std::string second) {
  return Object{std::move(id), "s", Constructor::Segment{std::move(first), std::move(second)}};
}

// A sum of 2^levels leaves, each level one deeper: 2^(levels+1) - 1 nodes.
Expr balanced(int levels) {
  // The recursion stops at exactly zero, so levels must not be negative.
  if (levels == 0) return sym("x");
  return add(balanced(levels - 1), balanced(levels - 1));
}
// Each round adds one node and one level. That gives exact sizes next to a limit: balanced(6) has
// 127 nodes, and two negations make 129.
Expr negations(Expr e, int n) {
  for (int i = 0; i < n; ++i) e = neg(std::move(e));
  return e;
}

// The index in the id keeps all ids distinct, so a long list breaks no rule but the count.
std::vector<Object> points(std::size_t n) {
  std::vector<Object> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(point("p" + std::to_string(i)));
  return out;
}

std::string repeat(std::string_view piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out.append(piece);
  return out;
}

// A row with an empty code ignores its message.
struct Case {
  std::string name;
  std::vector<Object> objects;
  std::string_view code;  // empty: accepted
  std::string message;
};

// ASSERT_FALSE leaves this function but not the caller's loop, so a wrongly accepted row is
// reported and the remaining rows still run. It also keeps the lines below it from reading an
// error that does not exist.
void check(const Case& c) {
  Budget budget = Budget::default_();
  const auto got = validate(c.objects, budget);
  if (c.code.empty()) {
    EXPECT_TRUE(got) << c.name << ": " << got.error().debug();
    return;
  }
  ASSERT_FALSE(got) << c.name;
  EXPECT_EQ(got.error().code, c.code) << c.name;
  EXPECT_EQ(got.error().message, c.message) << c.name;
}

TEST(GeometryValidate, BoundsAtAndPastTheirLimits) {
  const std::string e_acute = "\xC3\xA9";  // two bytes, one character
  // 127 nodes in 64 leaves six levels deep; one negation makes 128.
  const Expr nodes_128 = negations(balanced(6), 1);
  const Expr nodes_129 = negations(balanced(6), 2);
  // Here n counts the last object too, so n must be at least 1: n - 1 is unsigned and would wrap
  // at zero. The object under test stands behind valid ones, which shows that the check reaches
  // the end of the list.
  auto with_points = [](std::size_t n, Object last) {
    std::vector<Object> objects = points(n - 1);
    objects.push_back(std::move(last));
    return objects;
  };
  // The list holds an empty id and a repeated id. Either would give invalid_geometry if objects
  // were looked at before the count.
  std::vector<Object> faulty_65 = points(65);
  faulty_65[0].id.clear();
  faulty_65[1].id = faulty_65[2].id;
  // Ids are measured in bytes and labels in characters: 64 two-byte letters fill the 128 bytes of
  // an id, while 80 of them, 160 bytes, still fit a label. The row with 65 negations has just 66
  // nodes, so it is the depth that rejects it. The two rows that combine a repeated id with an
  // oversized expression differ in which fault is listed first, and that one is reported.
  const std::vector<Case> cases = {
      {"empty construction", {}, "", ""},
      {"64 objects", points(64), "", ""},
      {"65 objects", points(65), "geometry_limit", std::string(kTooMany)},
      {"65 faulty objects: the count comes first", faulty_65, "geometry_limit", std::string(kTooMany)},
      {"id of 128 bytes", with_points(2, point(std::string(128, 'i'))), "", ""},
      {"id of 129 bytes", with_points(2, point(std::string(129, 'i'))), "invalid_geometry", std::string(kInvalid)},
      {"id of 64 two-byte letters", {point(repeat(e_acute, 64))}, "", ""},
      {"id of 65 two-byte letters", {point(repeat(e_acute, 65))}, "invalid_geometry", std::string(kInvalid)},
      {"empty id", with_points(3, point("")), "invalid_geometry", std::string(kInvalid)},
      {"label of 80 letters", {point("a", std::string(80, 'L'))}, "", ""},
      {"label of 81 letters", {point("a", std::string(81, 'L'))}, "invalid_geometry", std::string(kInvalid)},
      {"label of 80 two-byte letters", {point("a", repeat(e_acute, 80))}, "", ""},
      {"label of 81 two-byte letters", {point("a", repeat(e_acute, 81))}, "invalid_geometry", std::string(kInvalid)},
      {"label of 80 four-byte letters", {point("a", repeat("\xF0\x9D\x91\xA5", 80))}, "", ""},
      {"empty label", {point("a", "")}, "invalid_geometry", std::string(kInvalid)},
      {"label of blanks", {point("a", "   ")}, "", ""},
      {"repeated id", {point("a"), point("b"), point("a")}, "invalid_geometry", std::string(kInvalid)},
      {"ids differ by case", {point("a"), point("A")}, "", ""},
      {"expression of 128 nodes", {Object{"k", "k", Constructor::Circle{"c", nodes_128}}}, "", ""},
      {"expression of 129 nodes",
       {Object{"k", "k", Constructor::Circle{"c", nodes_129}}},
       "expression_limit",
       std::string(kExpression)},
      {"a node 65 levels deep", {Object{"k", "k", Constructor::Circle{"c", negations(sym("r"), 65)}}}, "expression_limit",
       std::string(kExpression)},
      {"the second expression of a free point",
       {Object{"p", "p", Constructor::FreePoint{num("1"), nodes_129}}},
       "expression_limit",
       std::string(kExpression)},
      {"the other rules of expressions",
       {Object{"r", "r", Constructor::Rotation{"s", "o", Expr::call("sec", sym("t"))}}},
       "invalid_function",
       "Unknown elementary function."},
      {"an expression fault before a later repeated id",
       {Object{"a", "a", Constructor::Dilation{"s", "o", nodes_129}}, point("a")},
       "expression_limit",
       std::string(kExpression)},
      {"a repeated id before a later expression fault",
       {point("a"), point("a"), Object{"b", "b", Constructor::Dilation{"s", "o", nodes_129}}},
       "invalid_geometry",
       std::string(kInvalid)},
      {"a reference to no object", {segment("s", "a", "nowhere")}, "", ""},
  };
  for (const Case& c : cases) check(c);
}

TEST(GeometryValidate, CyclesNameTheirWholePath) {
  const std::string arrow = " \u2192 ";
  // The path starts at the object where the search started, not at the cycle, so R stays in front
  // of A and B. List order therefore changes the message. In the row with the second reference, P
  // ends without a cycle before C leads back to A.
  const std::vector<Case> cases = {
      {"an object built on itself", {segment("A", "A", "A")}, "definition_cycle", "Construction cycle: A" + arrow + "A."},
      {"two objects built on each other",
       {segment("A", "B", "B"), segment("B", "A", "A")},
       "definition_cycle",
       "Construction cycle: A" + arrow + "B" + arrow + "A."},
      {"listed the other way round",
       {segment("B", "A", "A"), segment("A", "B", "B")},
       "definition_cycle",
       "Construction cycle: B" + arrow + "A" + arrow + "B."},
      {"a path leading into the cycle",
       {segment("R", "A", "A"), segment("A", "B", "B"), segment("B", "A", "A")},
       "definition_cycle",
       "Construction cycle: R" + arrow + "A" + arrow + "B" + arrow + "A."},
      {"found through the second reference",
       {point("P"), segment("A", "P", "C"), Object{"C", "c", Constructor::Circle{"A", num("1")}}},
       "definition_cycle",
       "Construction cycle: A" + arrow + "C" + arrow + "A."},
      {"through a transformation and a projection",
       {Object{"T", "t", Constructor::Translation{"P", "V"}}, Object{"V", "v", Constructor::Vector{"Q", "Q"}},
        Object{"Q", "q", Constructor::Projection{"T", "L"}}, Object{"L", "l", Constructor::Line{"Z", "Z"}}},
       "definition_cycle",
       // Projection searches its line first: L leads nowhere, then T again.
       "Construction cycle: T" + arrow + "V" + arrow + "Q" + arrow + "T."},
      {"a diamond is no cycle",
       {point("P"), segment("A", "P", "P"), segment("B", "P", "A"),
        Object{"C", "c", Constructor::Intersection{"A", "B", "left"}}},
       "",
       ""},
      // Functions are not objects: a point on a function named like itself
      // is no cycle.
      {"a function reference", {Object{"f", "f", Constructor::PointOnFunction{"f", num("1")}}}, "", ""},
  };
  for (const Case& c : cases) check(c);
}

TEST(GeometryValidate, ChargesTwoUnitsPerObjectAndOnePerExistingReference) {
  // n = 4 objects; the references that name objects: B -> A twice, C -> A and
  // B, D -> A (its other reference names nothing): e = 5.
  const std::vector<Object> objects = {point("A"), segment("B", "A", "A"),
                                       Object{"C", "c", Constructor::Midpoint{"A", "B"}}, segment("D", "Z", "A")};
  Budget budget = Budget::default_();
  ASSERT_TRUE(validate(objects, budget));
  // That is 8 for the objects and 5 for the references, 13 in all. A repeated reference is charged
  // each time, and Z costs nothing because no object has that id.
  EXPECT_EQ(budget.work, 2u * 4u + 5u);

  Budget untouched = Budget::default_();
  ASSERT_TRUE(validate({}, untouched));
  EXPECT_EQ(untouched.work, 0u);
}

TEST(GeometryValidate, CancellationComesBeforeTheObjectsButAfterTheCount) {
  Budget budget = Budget::default_();
  budget.cancel->store(true);
  // Both the id and the label are empty, so this object would give invalid_geometry if it were
  // judged before the cancel flag.
  const std::vector<Object> faulty = {point("", "")};
  const auto got = validate(faulty, budget);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().code, "canceled");
  EXPECT_EQ(got.error().message, "The calculation was canceled.");

  // The same canceled budget is used again, so the count must be judged before the flag is
  // consulted.
  const auto too_many = validate(points(65), budget);
  ASSERT_FALSE(too_many);
  EXPECT_EQ(too_many.error().code, "geometry_limit");

  // An empty list succeeds although the flag is still set.
  EXPECT_TRUE(validate({}, budget));
}

TEST(GeometryValidate, AnExhaustedBudgetEndsTheCycleSearch) {
  // 64 objects in a chain, each twice on the one before: the list pass takes
  // 64 units and the search 64 + 126; with the work counter near its bound
  // the search runs out.
  std::vector<Object> chain = {point("o0")};
  // Each segment refers backwards, so there is no cycle, and 63 segments give 126 references.
  for (int i = 1; i < 64; ++i)
    chain.push_back(segment("o" + std::to_string(i), "o" + std::to_string(i - 1), "o" + std::to_string(i - 1)));
  Budget budget = Budget::default_();
  // The 100 units left cover the 64 of the list pass. The remaining 36 are far fewer than the 190
  // the search needs.
  budget.work = Budget::kWorkLimit - 100;
  const auto got = validate(chain, budget);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().code, "computation_limit");

  Budget enough = Budget::default_();
  ASSERT_TRUE(validate(chain, enough));
  // This is 128 + 126 = 254 units, which shows that the chain itself is valid and that the failure
  // above came from the budget alone.
  EXPECT_EQ(enough.work, 2u * 64u + 2u * 63u);
}

}  // namespace
}  // namespace lumaro::geometry
