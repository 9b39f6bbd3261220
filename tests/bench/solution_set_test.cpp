// A peer's solution set of an equation line, read back and checked: the
// whole set passes, and a set with a root shifted, missing, repeated, added
// or forbidden by the line's denominator fails, as does a member written in
// any other shape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/support/solution_set.hpp"
#include "core/interpret/interpret.hpp"
#include "core/json/json.hpp"

namespace lumaro::bench {
namespace solution_set_test {
namespace {

scalar::ScalarItem line(const std::string& text) {
  auto read = scalar::interpret(text, "s");
  EXPECT_TRUE(read.has_value()) << text;
  return read->item;
}

json::Value member(const std::string& p, const std::string& q, const std::string& d) {
  return json::Value::array({p, q, d});
}

TEST(BenchSolutionSet, HoldsAPeersSetToItsLine) {
  struct Case {
    std::string line;
    json::Value set;
    std::string fault;  // "" for the right set; else how the fault starts
  };
  const json::Value root17 = json::Value::array({member("-3/2", "1/2", "17"), member("-3/2", "-1/2", "17")});
  const std::vector<Case> cases = {
      {"x^2 + 3x - 2 = 0", root17, ""},
      {"x^2 + 3x = 2", json::Value::array({member("-3/2", "-1/2", "17"), member("-3/2", "1/2", "17")}), ""},
      {"x^2 + 3x - 2 = 0", json::Value::array({member("-1/2", "1/2", "17"), member("-1/2", "-1/2", "17")}),
       "the line does not hold at"},
      {"x^2 + 3x - 2 = 0", json::Value::array({member("-3/2", "1/2", "17")}), "the line has 2 real solutions, not 1"},
      {"x^2 + 3x - 2 = 0", json::Value::array({member("-3/2", "1/2", "17"), member("-3/2", "1/2", "17")}), "x = "},
      {"(x - 5)(x + 2) = 0", json::Value::array({member("5", "0", "1"), member("-2", "0", "1")}), ""},
      // A square root that is rational: 1 + 1·√4 is 3.
      {"(x - 3)(x + 1) = 0", json::Value::array({member("1", "1", "4"), member("1", "-1", "4")}), ""},
      {"(x - 5)(x + 2) = 0", json::Value::array({member("6", "0", "1"), member("-1", "0", "1")}),
       "the line does not hold at"},
      {"(x^2 - 9)/(x - 3) = 0", json::Value::array({member("-3", "0", "1")}), ""},
      {"(x^2 - 9)/(x - 3) = 0", json::Value::array({member("-3", "0", "1"), member("3", "0", "1")}),
       "the line does not hold at"},
      {"(x - 1)(x + 2)(x - 3) = 0",
       json::Value::array({member("-2", "0", "1"), member("1", "0", "1"), member("3", "0", "1")}), ""},
      {"(x - 1)(x + 2)(x - 3) = 0", json::Value::array({member("-2", "0", "1"), member("1", "0", "1")}),
       "the line has 3 real solutions, not 2"},
      {"x^2 + 1 = 0", json::Value::array(), ""},
      {"x^2 + 1 = 0", json::Value::array({member("0", "0", "1")}), "the line does not hold at"},
      {"x^2 = 5", json::Value::array({member("0", "1", "5"), member("0", "-1", "5")}), ""},
      {"x^2 = 5", json::Value::array(), "the line has 2 real solutions, not 0"},
  };
  for (const Case& c : cases) {
    const auto members = members_of(c.set);
    ASSERT_TRUE(members.has_value()) << c.line << " " << json::write(c.set);
    const std::string fault = solution_set_fault(line(c.line), *members);
    if (c.fault.empty())
      EXPECT_EQ(fault, "") << c.line << " " << json::write(c.set);
    else
      EXPECT_TRUE(fault.starts_with(c.fault)) << c.line << " " << json::write(c.set) << ": " << fault;
  }
}

TEST(BenchSolutionSet, ReadsOnlyExactMembers) {
  const std::vector<json::Value> unread = {
      member("1.5", "0", "1"), member("1", "1", "-2"), member("1", "1", "0"), member("1", "1", "1/2"),
      member("x", "0", "1"),   json::Value::array({"1", "0"}), json::Value::array({1, 0, 1}), json::Value("1")};
  for (const json::Value& m : unread) EXPECT_FALSE(surd_of(m).has_value()) << json::write(m);
  // Two sets of the same members in another order are the same set; a
  // member apart is not.
  const auto a = members_of(json::Value::array({member("0", "1", "5"), member("2", "0", "1")}));
  const auto b = members_of(json::Value::array({member("2", "0", "1"), member("0", "1", "5")}));
  const auto c = members_of(json::Value::array({member("2", "0", "1"), member("0", "-1", "5")}));
  ASSERT_TRUE(a && b && c);
  EXPECT_TRUE(same_members(*a, *b));
  EXPECT_FALSE(same_members(*a, *c));
}

}  // namespace
}  // namespace solution_set_test
}  // namespace lumaro::bench
