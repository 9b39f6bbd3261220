/*
 * Pins the JSON written for a Decision and a FunctionAnalysis by two routes: json::to_text, which
 * puts a decision's outcome before its detail, and json::write over json::to_value, whose keys
 * come out sorted. Most expectations are whole strings, so a renamed, dropped or reordered member
 * fails here.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/functions/properties.hpp"
#include "core/json/record.hpp"
#include "tests/core/functions/trees.hpp"

namespace lumaro::functions::analysis_json_tests {
namespace {

using namespace lumaro::functions::testing;
using properties::Decision;
using properties::FunctionAnalysis;

TEST(FunctionAnalysisJson, DecisionsCarryAWitnessOnlyWhenRefuted) {
  EXPECT_EQ(json::to_text(Decision::yes("Total.")),
            R"({"outcome":"established","detail":"Total.","witness":null})");
  EXPECT_EQ(json::write(json::to_value(Decision::unknown("Not decided."))),
            R"({"detail":"Not decided.","outcome":"unavailable","witness":null})");
  // Of the three outcomes here, the refuted one is given a witness object. The other two still
  // write the key, with null, so a reader can rely on it being present.
  json::Value witness = json::Value::object();
  witness["x"] = "0";
  EXPECT_EQ(json::to_text(Decision::no("Undefined at 0.", witness)),
            R"({"outcome":"refuted","detail":"Undefined at 0.","witness":{"x":"0"}})");
}

TEST(FunctionAnalysisJson, AbsentDomainsAreNullAndEveryMemberIsWritten) {
  // The details a to d differ so that the text shows which decision landed under which key.
  const FunctionAnalysis nothing{std::nullopt, Decision::unknown("a"), std::nullopt, Decision::unknown("b"),
                                 Decision::yes("c"), Decision::unknown("d")};
  const std::string d = R"({"outcome":"unavailable","detail":"d","witness":null})";
  EXPECT_EQ(json::to_text(nothing),
            std::string(R"({"expressionDomain":null,"totality":{"outcome":"unavailable","detail":"a","witness":null},)") +
                R"("range":null,"rangeStatus":{"outcome":"unavailable","detail":"b","witness":null},)" +
                R"("codomainInclusion":{"outcome":"established","detail":"c","witness":null},"injectivity":)" + d +
                "}");
  // Copying and then filling two members leaves the decisions untouched, which the last check
  // relies on.
  FunctionAnalysis found = nothing;
  found.expression_domain = RealDomain::all();
  found.range = between(num("0"), std::nullopt, true, false);
  const json::Value value = json::to_value(found);
  std::string keys;
  for (const auto& [key, member] : value.items()) keys += key + " ";
  EXPECT_EQ(keys, "codomainInclusion expressionDomain injectivity range rangeStatus totality ");
  // The range [0, infinity) is read back and compared as a domain, so its own key layout is not
  // pinned here.
  EXPECT_EQ(json::from_value<RealDomain>(value["range"]).value(), *found.range);
  EXPECT_EQ(json::write(value["totality"]), R"({"detail":"a","outcome":"unavailable","witness":null})");
}

}  // namespace
}  // namespace lumaro::functions::analysis_json_tests
