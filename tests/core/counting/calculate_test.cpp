/*
 * Runs the counting operations by name on one nested model, a product of a draw whose length is a
 * parameter and a union around a second draw. Each call passes the model, the parameter values, an
 * operation name and JSON arguments to calculate(). The tests fix which node is chosen and which
 * problem is reported first when several are present. Parameter problems come back as ordinary
 * records, while a bad name, model or node is a failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/counting/calculate.hpp"
#include "tests/core/counting/support.hpp"

namespace lumaro::counting::calculate_tests {
namespace {

using testing::draw;
using testing::expect_failure;
using testing::J;
using testing::named_pool;
using testing::space;

const std::string kParameterDraw =
    R"({"kind":"draw","id":"d","poolId":"p","length":{"kind":"parameter","parameterId":"k"},"order":"ordered","repetition":"forbidden"})";

// Built once and shared by both tests, so it is const; a test that needs a changed model takes a
// clone.
const Specification& nested() {
  static const Specification s = space(
      "[" + named_pool(5) + "]",
      R"({"kind":"product","id":"r","parts":[{"id":"x","label":"","choice":)" + kParameterDraw +
          R"(},{"id":"y","label":"","choice":{"kind":"taggedUnion","id":"u","alternatives":[{"id":"a","label":"","choice":)" +
          draw("e", 2, false, false) + "}]}}]}",
      R"([{"id":"k","name":"k"}])");
  return s;
}

const json::Value kValues = J(R"({"k":{"status":"exact","value":"3"}})");

json::Value run(std::string_view operation, std::string_view arguments, const json::Value& values = kValues) {
  algebra::Budget budget = testing::budget();
  auto result = calculate(nested(), values, operation, J(arguments), budget);
  EXPECT_TRUE(result.has_value()) << operation << ": " << result.error().message;
  return result ? *result : json::Value();
}

TEST(CountingCalculate, OperationsByNameOnTheChosenNode) {
  // With k = 3, the draw d has 5 · 4 · 3 = 60 outcomes. The union u has the single alternative e,
  // with 5 · 4 / 2 = 10, and the product has 60 · 10 = 600.
  EXPECT_EQ(run("counting_count", "{}")["value"], "600");
  EXPECT_EQ(run("counting_count", R"({"nodeId":"d"})")["value"], "60");
  EXPECT_EQ(run("counting_count", R"({"nodeId":"u"})")["value"], "10");
  EXPECT_EQ(run("counting_count", R"({"nodeId":"e"})")["value"], "10");
  // A node id that is not a string, or arguments that are not an object, select the root and do
  // not fail.
  for (const char* root : {R"({"nodeId":7})", R"({"nodeId":null})", "[]", "null"})
    EXPECT_EQ(run("counting_count", root)["value"], "600") << root;
  EXPECT_EQ(run("counting_outcomes", R"({"nodeId":"d","count":2})")["rows"].size(), 2u);
  EXPECT_EQ(run("counting_tree", R"({"nodeId":"d"})")["kind"], "tree");
  EXPECT_EQ(run("counting_order_groups", R"({"nodeId":"e"})")["kind"], "groups");
  // The node d alone has 60 outcomes, yet 600 is established: the claim is judged against the
  // whole model, whichever node is named.
  const json::Value verdict = run("check_counting_claim", R"({"nodeId":"d","claim":{"kind":"count","value":"600"}})");
  EXPECT_EQ(verdict["outcome"], "established");
}

TEST(CountingCalculate, RefusalsAndRecords) {
  algebra::Budget budget = testing::budget();
  Specification broken = nested().clone();
  // The clone is invalid as a model, so the next calls show the order of checks: an unknown
  // operation is reported first, and the model's own fault only under a registered name.
  broken.kind = "other";
  for (const char* name : {"counting_outcome", "Counting_count", ""})
    expect_failure(calculate(broken, kValues, name, J("{}"), budget), "invalid_counting",
                   "Choose a registered counting operation.");
  expect_failure(calculate(broken, kValues, "counting_count", J("{}"), budget), "invalid_counting",
                 "Name the counting space and use at most sixteen pools and parameters.");
  // Unset or unreadable parameters yield the same kind of record from all five operations, so
  // run() sees a success whose status tells the problem.
  for (const char* operation :
       {"counting_tree", "counting_count", "counting_outcomes", "check_counting_claim", "counting_order_groups"}) {
    EXPECT_EQ(json::write(run(operation, "{}", J("{}"))),
              R"({"diagnostic":{"code":"missing_input","message":"A parameter is unset."},"kind":"count","status":"missingInput"})");
    EXPECT_EQ(run(operation, "{}", J(R"({"k":{"status":"exact","value":"x"}})"))["status"], "incompatibleInput");
    // Here x is the id of a product part, not of a node, so it is refused. The empty claim is not
    // what gets reported, even by the claim operation.
    expect_failure(calculate(nested(), kValues, operation, J(R"({"nodeId":"x","claim":{}})"), budget),
                   "invalid_counting", "Choose a node of this captured model.");
  }
}

}  // namespace
}  // namespace lumaro::counting::calculate_tests
