/*
 * Runs whole constructions through evaluate and single objects through resolve, and checks what is
 * reported for each object. evaluate validates first and then gives results in list order, which
 * is why the tests read them by index. A refused validation or a cancelled budget ends the whole
 * call, while an object that fails marks only itself and what is built on it. Tests that call
 * resolve directly keep one memo across calls, and there the order of calls matters, since the
 * work spent depends on what the memo already holds.
 */
#include "core/geometry/evaluate.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/geometry/exact.hpp"

namespace lumaro::geometry::evaluate_tests {
namespace {

using algebra::Budget;
using functions::expression::Bindings;
using namespace geometry::testing;

// The label differs from the id here, so a result that mixed up the two would be noticed.
Object free(std::string id, Expr x, Expr y) { return Object{id, "label " + id, Constructor::FreePoint{x, y}}; }
Object make(std::string id, Constructor c) { return Object{id, "label " + id, std::move(c)}; }

std::vector<std::string> statuses(const std::vector<ObjectResult>& results) {
  std::vector<std::string> out;
  // The word is picked by the enum's numeric value, so the names must stand in the same order as
  // the enumerators.
  for (const ObjectResult& r : results) out.emplace_back(json_names(r.status)[static_cast<std::size_t>(r.status)]);
  return out;
}

TEST(GeometryEvaluate, EveryStatusWord) {
  // The order matches the list of words expected below, one for one. AB is y = 0 and its parallel
  // through C is y = 1, so they have no common point; the object free uses t, for which no value
  // is bound.
  const std::vector<Object> construction = {
      free("A", n("0"), n("0")),
      free("B", n("1"), n("0")),
      make("AB", Constructor::Line{"A", "B"}),
      free("C", n("0"), n("1")),
      make("parallel", Constructor::Parallel{"AB", "C"}),
      make("nowhere", Constructor::Intersection{"AB", "parallel", ""}),
      make("same", Constructor::Intersection{"AB", "AB", ""}),
      make("dot", Constructor::Circle{"A", n("0")}),
      make("bad", Constructor::Circle{"A", n("-1")}),
      make("AA", Constructor::Line{"A", "A"}),
      free("free", Expr::symbol("t"), n("0")),
      make("unknown", Constructor::Segment{"A", "ghost"}),
  };
  Budget budget = Budget::default_();
  const auto got = evaluate(construction, {}, {}, budget);
  ASSERT_TRUE(got) << got.error().debug();
  EXPECT_EQ(statuses(*got),
            (std::vector<std::string>{"defined", "defined", "defined", "defined", "defined", "absent", "coincident",
                                      "degenerate", "invalid", "undefined", "missingInput", "unavailable"}));
  const ObjectResult& unknown = got->back();
  EXPECT_FALSE(unknown.value);
  EXPECT_EQ(unknown.diagnostic, (Diagnostic{"missing_dependency", "The defining object ghost is unavailable."}));
  // The missing id is still listed, so the dependencies show what the object names and not what
  // was found.
  EXPECT_EQ(unknown.dependencies, (std::vector<std::string>{"A", "ghost"}));
  // A zero radius is not a failure: the circle keeps its value with the degenerate flag set and
  // has no diagnostic, unlike the radius -1 at index 8.
  const ObjectResult& dot = (*got)[7];
  EXPECT_EQ(dot.value, Figure(figure::Circle{at("0", "0"), n("0"), true}));
  EXPECT_FALSE(dot.diagnostic);
  // An absent intersection has a value too, the empty set, which sets it apart from an object
  // without a result.
  EXPECT_EQ((*got)[5].value, Figure(figure::EmptySet{}));
  EXPECT_EQ((*got)[8].diagnostic, (Diagnostic{"invalid_radius", "A circle's radius must be nonnegative."}));
}

TEST(GeometryEvaluate, FailuresPassDownTheChain) {
  // L fails by itself, P fails through L, and Q through P. K starts a second, separate chain, and
  // the last point depends on neither, so it must stay defined.
  const std::vector<Object> construction = {
      free("A", n("1"), n("1")),
      make("L", Constructor::Line{"A", "A"}),
      make("P", Constructor::Perpendicular{"L", "A"}),
      make("Q", Constructor::Projection{"A", "P"}),
      make("K", Constructor::Circle{"A", n("-1")}),
      make("onK", Constructor::PointOnCircle{"K", n("0")}),
      free("fine", n("2"), n("2")),
  };
  Budget budget = Budget::default_();
  const auto got = evaluate(construction, {}, {}, budget).value();
  EXPECT_EQ(statuses(got), (std::vector<std::string>{"defined", "undefined", "undefined", "undefined", "invalid",
                                                     "invalid", "defined"}));
  // P and Q report the diagnostic of L unchanged, so the user sees the root cause at each step of
  // the chain.
  for (const std::size_t i : {1u, 2u, 3u})
    EXPECT_EQ(got[i].diagnostic, (Diagnostic{"undefined_geometry", "Coincident points do not define a line."})) << i;
  EXPECT_EQ(got[5].diagnostic, got[4].diagnostic);
}

TEST(GeometryEvaluate, ObjectsBeforeWhatTheyNameAndSymbolValues) {
  // M, K and X stand before the objects they name, so resolution has to follow ids and cannot rely
  // on list order.
  const std::vector<Object> construction = {
      make("M", Constructor::Midpoint{"A", "B"}),
      make("K", Constructor::Circle{"M", Expr::symbol("r")}),
      make("X", Constructor::Intersection{"K", "AB", "upper"}),
      make("AB", Constructor::Line{"A", "B"}),
      free("A", n("0"), n("0")),
      free("B", Expr::symbol("b"), n("0")),
  };
  Budget budget = Budget::default_();
  const Bindings values = {{"b", n("4")}, {"r", n("1")}};
  const auto got = evaluate(construction, values, {}, budget).value();
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0].id, "M");
  EXPECT_EQ(got[0].label, "label M");
  EXPECT_EQ(got[0].value, Figure(figure::Point{at("2", "0")}));
  // M is ((0 + 4) / 2, 0) = (2, 0), and the circle of radius 1 about it cuts AB at x = 1 and x =
  // 3. AB runs from A towards B, so the upper parameter is the one at 3.
  EXPECT_EQ(got[2].value, Figure(figure::Point{at("3", "0")}));
  EXPECT_EQ(got[5].value, Figure(figure::Point{at("4", "0")}));
}

TEST(GeometryEvaluate, TheMemoRunsEachRuleOnce) {
  // S names A twice: A is resolved twice (once from the memo) and listed twice.
  const std::vector<Object> construction = {free("A", n("1"), n("2")), make("S", Constructor::Segment{"A", "A"})};
  Budget budget = Budget::default_();
  const auto got = evaluate(construction, {}, {}, budget).value();
  EXPECT_EQ(got[1].dependencies, (std::vector<std::string>{"A", "A"}));
  EXPECT_EQ(got[1].value, Figure(figure::Segment{at("1", "2"), at("1", "2")}));
  // Validation charges 2n + e = 6; resolution charges one per call (A; S, A, A)
  // beside the two evaluated coordinates of A.
  Budget counted = Budget::default_();
  // Calling resolve directly leaves validation out of this count, and the empty memo makes the
  // first call do the full work.
  Memo memo;
  ASSERT_TRUE(resolve("S", construction, {}, {}, memo, counted, 0));
  const auto after_first = counted.work;
  ASSERT_TRUE(resolve("S", construction, {}, {}, memo, counted, 0));
  // The second call finds S in the memo and costs one unit; its endpoints are not visited again.
  EXPECT_EQ(counted.work, after_first + 1);
}

TEST(GeometryEvaluate, OwnFailuresAreMemoisedInheritedOnesAreNot) {
  const std::vector<Object> construction = {free("A", n("1"), n("1")), make("L", Constructor::Line{"A", "A"}),
                                            make("P", Constructor::Perpendicular{"L", "A"})};
  Budget budget = Budget::default_();
  Memo memo;
  ASSERT_FALSE(resolve("P", construction, {}, {}, memo, budget, 0));
  // The entry for L holds a failure, not a figure, so finding an id in the memo does not mean that
  // the object resolved.
  EXPECT_TRUE(memo.contains("L"));
  EXPECT_FALSE(memo.contains("P"));
  // L's own failure comes back from the memo for one unit; P walks down to it
  // again: one unit for P, one for the memo hit of L.
  auto before = budget.work;
  EXPECT_EQ(resolve("L", construction, {}, {}, memo, budget, 0).error().code, "undefined_geometry");
  EXPECT_EQ(budget.work, before + 1);
  // Taken again because the lookup of L just above spent a unit of the same budget.
  before = budget.work;
  EXPECT_EQ(resolve("P", construction, {}, {}, memo, budget, 0).error().code, "undefined_geometry");
  EXPECT_EQ(budget.work, before + 2);
}

TEST(GeometryEvaluate, EmptyInvalidAndEndingEvaluations) {
  Budget budget = Budget::default_();
  // An empty construction is a success with no results, not an error.
  EXPECT_TRUE(evaluate({}, {}, {}, budget).value().empty());
  // Validation fails first, though A alone could be resolved.
  const std::vector<Object> cycle = {free("A", n("0"), n("0")), make("B", Constructor::Midpoint{"A", "C"}),
                                     make("C", Constructor::Midpoint{"B", "A"})};
  const auto refused = evaluate(cycle, {}, {}, budget);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "definition_cycle");
  // The message starts at B, the first object of the cycle in list order, and closes by naming it
  // again; A is left out because it is not on the cycle.
  EXPECT_EQ(refused.error().message, "Construction cycle: B \u2192 C \u2192 B.");
  // A budget cancelled while resolving ends everything, results dropped.
  const std::vector<Object> two = {free("A", n("0"), n("0")), free("B", n("1"), n("0"))};
  Budget cancelled = Budget::default_();
  // The probe holds a reference to the budget it belongs to and so reads the running count. By the
  // 2n + e rule, validating two points without references takes 4 units, so the threshold of 6 is
  // passed only during resolution.
  cancelled.probe = [&cancelled] { return cancelled.work > 6; };
  const auto ended = evaluate(two, {}, {}, cancelled);
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().code, "canceled");
}

TEST(GeometryEvaluate, DepthGuardForUnvalidatedChains) {
  // Each midpoint names the one before it, so p66 lies 66 steps above p0.
  std::vector<Object> chain = {free("p0", n("0"), n("0"))};
  for (int i = 1; i <= 66; ++i)
    chain.push_back(make("p" + std::to_string(i), Constructor::Midpoint{"p" + std::to_string(i - 1), "p0"}));
  Budget budget = Budget::default_();
  Memo memo;
  // The last object is asked for first and the memo is empty, so the chain has to be walked down
  // in one go. Resolving p1, p2 and so on beforehand would fill the memo and shorten the walk.
  const auto got = resolve("p66", chain, {}, {}, memo, budget, 0);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().code, "computation_limit");
  EXPECT_EQ(got.error().message, "The construction exceeds its dependency depth.");
}

TEST(GeometryEvaluate, ResultsWriteEveryKey) {
  const std::vector<Object> construction = {free("A", n("0"), n("0")), make("L", Constructor::Line{"A", "A"})};
  Budget budget = Budget::default_();
  const auto got = evaluate(construction, {}, {}, budget).value();
  // Index 1 is the failed line L: its value is written as null and not left out. The keys are
  // expected in alphabetical order, and the two raw strings join into one literal.
  EXPECT_EQ(json::write(json::to_value(got[1])),
            R"({"dependencies":["A","A"],"diagnostic":{"code":"undefined_geometry","message":"Coincident points do )"
            R"(not define a line."},"id":"L","label":"label L","status":"undefined","value":null})");
}

}  // namespace
}  // namespace lumaro::geometry::evaluate_tests
