/*
 * Checks when one real set is shown to lie in another, and what a Decision carries as its witness.
 * The rows give both sets as text; typed_set parses them, subset compares them under a new budget,
 * and answer turns the result into a word. Undecided is a proper outcome and does not mean that
 * the sets are nested or apart.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/functions/properties.hpp"
#include "tests/core/functions/declare.hpp"
#include "tests/core/functions/trees.hpp"

namespace lumaro::functions::inclusion_tests {
namespace {

using namespace lumaro::functions::testing;
using namespace lumaro::functions::properties;

// Three layers are opened in turn: the result may be a failure, the optional may be empty, and
// only the second star reaches the bool. Testing *got asks whether there is an answer, not whether
// it is true.
std::string answer(const core::Result<std::optional<bool>>& got) {
  if (!got) return failure(got.error());
  if (!*got) return "undecided";
  return **got ? "true" : "false";
}

TEST(FunctionInclusion, ProvenRefutedAndUndecided) {
  struct Row {
    std::string a;
    std::string b;
    std::string want;
  };
  // The false rows rest on a point that the second set excludes: 1/2 lies in [0,1], and pi/2,
  // about 1.57, lies in [0,2] but not in [0,1]. Ends that do not fit, as in [0,1] against [0,1),
  // leave the answer undecided.
  const std::vector<Row> rows = {
      {"empty", "[0,1]", "true"},
      {"empty", "empty", "true"},
      {"[0,1]", "[0,1)", "undecided"},
      {"[0,1]", "(0,1]", "undecided"},
      {"[0,1]", "R\\{1/2}", "false"},
      {"[0,1]", "R\\{2}", "true"},
      {"(-inf,0]", "R\\{period(pi/2,pi)}", "undecided"},
      {"[0,1]", "R\\{period(pi/2,pi)}", "true"},
      {"[0,2]", "R\\{period(pi/2,pi)}", "false"},
      {"[0,1];[2,3]", "[0,3]", "true"},
      {"[0,1];[2,3]", "[2,3];[0,1]", "true"},
      {"[0,3]", "[0,1];[2,3]", "undecided"},
      {"(0,1)", "[0,1]", "true"},
      {"[-1,1]", "[0,inf)", "undecided"},
      {"R", "R", "true"},
      {"R", "(0,inf)", "undecided"},
      {"[1,2]\\{3/2}", "R\\{3/2}", "true"},
      {"R\\{period(pi/2,pi)}", "R\\{period(pi/2,pi)}", "true"},
      {"[0,4]\\{period(pi/2,pi)}", "[0,5]\\{period(pi/2,pi)}", "true"},
  };
  for (const Row& row : rows) {
    auto budget = algebra::Budget::default_();
    EXPECT_EQ(answer(subset(typed_set(row.a), typed_set(row.b), budget)), row.want) << row.a << " in " << row.b;
  }
}

TEST(FunctionInclusion, DecisionsCarryExactlyTheirWitness) {
  EXPECT_TRUE(Decision::yes("a").witness.is_null());
  EXPECT_TRUE(Decision::unknown("b").witness.is_null());
  json::Value w = json::Value::object();
  w["input"] = json::to_value(num("3"));
  EXPECT_EQ(Decision::no("c", w).witness, w);
  EXPECT_EQ(Decision::no("c", w).outcome, "refuted");
}

}  // namespace
}  // namespace lumaro::functions::inclusion_tests
