#include "core/algebra/solve/cases.hpp"

#include <gtest/gtest.h>

#include "tests/core/algebra/trees.hpp"

namespace lumaro::algebra::solve {
namespace {

using namespace trees;
using polynomial::Form;
using polynomial::Poly;

Form f(const scalar::Expr& e) {
  Budget b = Budget::default_();
  return Form::from_expr(e, b).value();
}

scalar::Expr m() { return var("s:m"); }

// A condition object "left op 0" as the solvers write it (the notation is not read).
json::Value condition(const scalar::Expr& left, std::string op) {
  json::Value c = json::Value::object();
  c["left"] = left.json_value();
  c["right"] = num(0).json_value();
  c["operator"] = std::move(op);
  return c;
}

json::Value case_of(std::vector<json::Value> conditions, std::string tag) {
  json::Value c = json::Value::object();
  c["conditions"] = conditions;
  c["result"] = std::move(tag);
  return c;
}

// The record of (m − 1)x − (m + 2) = 0: the regular case and the two degenerate ones.
json::Value parametric_record() {
  const scalar::Expr a = add(m(), num(-1));
  const scalar::Expr b = add(neg(m()), num(-2));
  json::Value record = json::Value::object();
  record["kind"] = "cases";
  record["conditions"] = json::Value::array();
  record["cases"] = json::Value::array({case_of({condition(a, "ne")}, "regular"),
                                        case_of({condition(a, "eq"), condition(b, "eq")}, "domain"),
                                        case_of({condition(a, "eq"), condition(b, "ne")}, "empty")});
  return record;
}

std::vector<std::string> kept(const json::Value& record) {
  std::vector<std::string> out;
  for (const auto& c : record["cases"]) out.push_back(c["result"].get<std::string>());
  return out;
}

TEST(RestrictCases, AnAssumptionRemovesTheCasesItContradicts) {
  Budget b = Budget::default_();
  json::Value record = parametric_record();
  ASSERT_TRUE(restrict(record, {{f(add(m(), num(-1))), "ne"}}, b).has_value());
  EXPECT_EQ(kept(record), std::vector<std::string>{"regular"});
  EXPECT_FALSE(record.contains("admissibleDomain"));
  EXPECT_EQ(record["kind"], "cases");

  json::Value untouched = parametric_record();
  ASSERT_TRUE(restrict(untouched, {}, b).has_value());
  EXPECT_EQ(kept(untouched), (std::vector<std::string>{"regular", "domain", "empty"}));
}

TEST(RestrictCases, MultiplesShareOneEntryAndSignsFlip) {
  Budget b = Budget::default_();
  restrict_cases::Restrictions list;
  EXPECT_TRUE(restrict_cases::add(list, f(add(mul(num(2), m()), num(-2))), "gt", b).value());
  EXPECT_TRUE(restrict_cases::add(list, f(add(m(), num(-1))), "gt", b).value());
  ASSERT_EQ(list.size(), 1u);
  // The entry is 1 − m (constant term first, scaled to 1), so "> 0" became "< 0".
  Poly one_minus_m = Poly::one();
  one_minus_m.terms.emplace(polynomial::Monomial{{"s:m", 1}}, q(-1));
  EXPECT_EQ(list[0].first, one_minus_m);
  EXPECT_EQ(list[0].second, 1);
  EXPECT_FALSE(restrict_cases::add(list, f(add(num(1), neg(m()))), "gt", b).value());
}

TEST(RestrictCases, ConstantsAndContradictoryAssumptions) {
  Budget b = Budget::default_();
  restrict_cases::Restrictions list;
  EXPECT_TRUE(restrict_cases::add(list, f(num(3)), "ne", b).value());
  EXPECT_FALSE(restrict_cases::add(list, f(num(0)), "ne", b).value());
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(restrict_cases::add(list, f(m()), "≠", b).error().code, "relation_required");

  json::Value record = parametric_record();
  ASSERT_TRUE(restrict(record, {{f(m()), "gt"}, {f(m()), "lt"}}, b).has_value());
  EXPECT_EQ(record["cases"], json::Value::array());
  EXPECT_EQ(record["admissibleDomain"], "empty");
}

TEST(RestrictCases, MissingOperatorsAndUnreadableConditions) {
  Budget b = Budget::default_();
  // Without "operator" a case condition counts as eq and a top-level one as ne.
  json::Value record = json::Value::object();
  json::Value top = condition(m(), "");
  top.erase("operator");
  record["conditions"] = json::Value::array({top});
  json::Value zero_case = condition(m(), "");
  zero_case.erase("operator");
  record["cases"] = json::Value::array({case_of({zero_case}, "m = 0"), case_of({}, "always")});
  ASSERT_TRUE(restrict(record, {}, b).has_value());
  EXPECT_EQ(kept(record), std::vector<std::string>{"always"});

  json::Value bad = parametric_record();
  bad["conditions"] = json::Value::array({json::Value::object({{"left", 3}})});
  const json::Value before = bad;
  auto r = restrict(bad, {}, b);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, "invalid_condition");
  EXPECT_EQ(r.error().message, "The definedness condition is invalid.");
  EXPECT_EQ(bad, before);

  json::Value bad_case = parametric_record();
  bad_case["cases"][1]["conditions"][0]["left"] = "m";
  r = restrict(bad_case, {}, b);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "The case condition is invalid.");
}

}  // namespace
}  // namespace lumaro::algebra::solve
