// Terms and sums of sequences typed as a learner writes them, compared with
// SymPy's closed forms (rsolve) and sums (summation), recorded once in
// tests/cases/sequences_sympy.json by sympy_reference.py beside this file.
#include <gtest/gtest.h>

#include <string>

#include "core/sequences/calculate.hpp"
#include "core/sequences/parsing.hpp"
#include "tests/core/sequences/support.hpp"
#include "tests/support/cases.hpp"

namespace lumaro::sequences {
namespace {

Rational from_text(const std::string& text) {
  const auto slash = text.find('/');
  if (slash == std::string::npos) return Rational::make(text, "1").value();
  return Rational::make(text.substr(0, slash), text.substr(slash + 1)).value();
}

Rational exact_cell(const json::Value& cell) {
  EXPECT_EQ(cell["status"], "exact") << cell.dump();
  Rational value;
  EXPECT_TRUE(Rational::json_read(cell["value"], value).has_value());
  return value;
}

TEST(SequenceAgreement, TermsAndSumsMatchSympy) {
  const json::Value table = test::case_table("sequences_sympy.json");
  ASSERT_GE(table["sequences"].size(), 15u);
  for (const auto& sequence : table["sequences"]) {
    const std::string text = sequence["text"];
    SCOPED_TRACE(text);
    auto parsed = parsing::parse_definition(text, "a", "n", sequence["first"].get<std::int64_t>(), std::nullopt,
                                            sequence["kind"].get<std::string>());
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
    for (const auto& term : sequence["terms"]) {
      auto budget = algebra::Budget::default_();
      auto answer = calculate(parsed->specification, parsed->values, "sequence_term",
                              json::Value{{"index", term["index"]}}, budget);
      ASSERT_TRUE(answer.has_value());
      EXPECT_EQ(exact_cell(*answer), from_text(term["value"])) << "term " << term["index"];
    }
    for (const auto& sum : sequence["sums"]) {
      auto budget = algebra::Budget::default_();
      auto answer = calculate(parsed->specification, parsed->values, "sequence_sum",
                              json::Value{{"from", sum["from"]}, {"count", sum["count"]}}, budget);
      ASSERT_TRUE(answer.has_value());
      EXPECT_EQ(exact_cell((*answer)["value"]), from_text(sum["value"])) << "sum from " << sum["from"];
    }
  }
}

// 57! is the last factorial within 256 bits; the next term is refused with
// the bound's message, and every later one names it as the blocking term.
TEST(SequenceAgreement, FactorialMeetsTheExactBound) {
  auto parsed = parsing::parse_definition("a_1 = 1; a_n = n a_{n-1}", "a", "n", 1, std::nullopt, "recurrence");
  ASSERT_TRUE(parsed.has_value());
  auto budget = algebra::Budget::default_();
  Work work(budget);
  Evaluation ev(parsed->specification, parsed->values, work);
  EXPECT_TRUE(ev.term(57).has_value());
  testing::expect_failure(ev.term(58), "computation_limit", "This operation exceeds the 256-bit exact integer limit.");
  testing::expect_failure(ev.term(60), "computation_limit",
                          "Term 60 is blocked by term 58: This operation exceeds the 256-bit exact integer limit.");
}

}  // namespace
}  // namespace lumaro::sequences
