/*
 * Drives the sequence calculator through its public entry point, with an operation name and JSON
 * arguments, and inspects the JSON it returns. Two layers of failure are kept apart: a malformed
 * request makes the whole call fail with a code and message, while a difficulty with one term or
 * sum is reported in the status of its own cell and the call still succeeds. Terms, windows of
 * rows and sums are covered, along with their limits, the order in which refusals are decided, and
 * the number of term evaluations a window costs.
 */
#include "core/sequences/calculate.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/sequences/support.hpp"

namespace lumaro::sequences {
namespace {

using namespace testing;

core::Result<json::Value> run(const Specification& s, std::string_view operation, const json::Value& arguments,
                              const Values& values = {}) {
  // Each call gets a budget of its own, so evaluations counted in one call do not weigh on the
  // next.
  auto budget = algebra::Budget::default_();
  return calculate(s, values, operation, arguments, budget);
}

// The arguments must be valid JSON, since the parse result is unwrapped unchecked. A failed
// calculation is recorded and yields a null value, so the test goes on.
json::Value answer(const Specification& s, std::string_view operation, const char* arguments) {
  auto r = run(s, operation, json::parse(arguments).value());
  EXPECT_TRUE(r.has_value()) << r.error().message;
  return r.value_or(json::Value());
}

std::string message_of(const json::Value& cell) { return cell["diagnostic"]["message"].get<std::string>(); }

TEST(SequenceCalculate, Term) {
  Specification s = explicit_spec(pw(idx(), 2));
  EXPECT_EQ(answer(s, "sequence_term", R"({"index":12})")["latex"], "144");
  // An index before the domain is a well-formed question, so the call succeeds and the cell says
  // outsideDomain.
  json::Value outside = answer(s, "sequence_term", R"({"index":-1})");
  EXPECT_EQ(outside["status"], "outsideDomain");
  EXPECT_EQ(message_of(outside), "Index -1 is outside the declared sequence domain.");
  // 1.0 and 1e2 are whole in value but are written as floating-point JSON, and that alone is
  // enough to refuse them.
  for (const char* bad : {R"({"index":1.0})", R"({"index":"1"})", R"({})", R"([1])", R"({"index":1e2})"})
    expect_failure(run(s, "sequence_term", json::parse(bad).value()), "invalid_index", "Choose an integer index.");
}

TEST(SequenceCalculate, WindowFromTheFirstIndex) {
  Specification s = explicit_spec(c(2) * idx() + c(1));
  json::Value w = answer(s, "sequence_terms", R"({"fromIndex":0,"count":4})");
  EXPECT_EQ(w["first"], 0);
  EXPECT_TRUE(w["last"].is_null());
  EXPECT_EQ(w["kind"], "terms");
  ASSERT_EQ(w["rows"].size(), 4u);
  EXPECT_TRUE(w["rows"][0]["difference"].is_null());
  EXPECT_EQ(w["rows"][0]["prefixSum"], w["rows"][0]["term"]);
  // The terms of 2n + 1 are 1, 3, 5 and 7, so row 3 shows the term 7, the difference 7 - 5 = 2 and
  // the running sum 16.
  EXPECT_EQ(w["rows"][3]["n"], 3);
  EXPECT_EQ(w["rows"][3]["term"]["latex"], "7");
  EXPECT_EQ(w["rows"][3]["difference"]["latex"], "2");
  EXPECT_EQ(w["rows"][3]["prefixSum"]["latex"], "16");
  // The comparison is on the written text, which also pins the order of the keys.
  EXPECT_TRUE(json::write(w).starts_with(R"({"first":0,"kind":"terms","last":null,"rows":[{"difference":null,"n":0,)"));
  EXPECT_TRUE(json::write(w["rows"][1]).starts_with(R"({"difference":{")"));

  // first still reads 0 although the window starts at 5: it is the first index of the sequence,
  // not of the window.
  json::Value empty = answer(s, "sequence_terms", R"({"fromIndex":5,"count":0})");
  EXPECT_EQ(json::write(empty), R"({"first":0,"kind":"terms","last":null,"rows":[]})");
}

TEST(SequenceCalculate, WindowAroundTheDomain) {
  // The domain is 1 to 3 and the window covers 0 to 4, so one row falls outside at each end.
  Specification s = explicit_spec(idx(), 1, 3);
  json::Value w = answer(s, "sequence_terms", R"({"fromIndex":0,"count":5})");
  const auto& rows = w["rows"];
  EXPECT_EQ(w["last"], 3);
  EXPECT_EQ(rows[0]["term"]["status"], "outsideDomain");
  EXPECT_EQ(rows[0]["difference"]["status"], "outsideDomain");
  EXPECT_EQ(message_of(rows[0]["prefixSum"]), "The index precedes the first term.");
  // The first term has no predecessor, which gives a null difference rather than the outsideDomain
  // status of the rows beyond the domain.
  EXPECT_TRUE(rows[1]["difference"].is_null());
  EXPECT_EQ(rows[3]["prefixSum"]["latex"], "6");
  EXPECT_EQ(rows[4]["term"]["status"], "outsideDomain");
  EXPECT_EQ(rows[4]["difference"]["status"], "outsideDomain");
  EXPECT_EQ(rows[4]["prefixSum"]["status"], "outsideDomain");
  EXPECT_EQ(message_of(rows[4]["prefixSum"]), "Choose a sum of at most 4,096 terms inside the sequence domain.");
}

TEST(SequenceCalculate, WindowReusesOneMemo) {
  // 256 rows from index 3000 of a recurrence need 3,256 term evaluations in
  // all: the predecessors once, each later term once.
  Specification s = recurrence_spec({c(1)}, prev(1) + c(1));
  // The budget is made here instead of through run, because its evaluation count is read after the
  // call.
  auto budget = algebra::Budget::default_();
  auto r = calculate(s, {}, "sequence_terms", json::parse(R"({"fromIndex":3000,"count":256})").value(), budget);
  ASSERT_TRUE(r.has_value());
  // With a_0 = 1 and a step of 1, a_n = n + 1. The last row has index 3000 + 255 = 3255 and so the
  // term 3256, and its prefix sum adds 1 to 3256, starting from index 0 and not from the window.
  EXPECT_EQ((*r)["rows"][255]["term"]["latex"], "3256");
  EXPECT_EQ((*r)["rows"][255]["prefixSum"]["latex"], std::to_string(3256L * 3257 / 2));
  EXPECT_EQ(sequence_evaluations(budget), 3256u);
}

TEST(SequenceCalculate, CancelledWindowShowsItInEveryCell) {
  Specification s = explicit_spec(idx());
  auto budget = canceled_budget();
  auto r = calculate(s, {}, "sequence_terms", json::parse(R"({"fromIndex":0,"count":3})").value(), budget);
  // Cancellation does not fail the call here; the rows are still returned, each cell carrying the
  // status.
  ASSERT_TRUE(r.has_value());
  for (const auto& row : (*r)["rows"]) {
    EXPECT_EQ(row["term"]["status"], "canceled");
    EXPECT_EQ(row["prefixSum"]["status"], "canceled");
  }
}

TEST(SequenceCalculate, ArgumentRefusals) {
  Specification s = explicit_spec(idx());
  const char* kCount = "Choose a nonnegative term count up to 4,096.";
  const char* kStart = "Choose a nonnegative starting index up to 1,000,000,000.";
  struct Case {
    const char* operation;
    const char* arguments;
    const char* code;
    const char* message;
  };
  // A null code marks a request that must be accepted, and these rows sit right at a limit. A
  // count of 4097 breaks both the general limit and the 256-row window limit; the general one is
  // reported.
  const Case cases[] = {
      {"sequence_terms", R"({"fromIndex":0,"count":257})", "computation_limit", "A term window holds at most 256 rows."},
      {"sequence_terms", R"({"fromIndex":0,"count":256})", nullptr, nullptr},
      {"sequence_terms", R"({"fromIndex":0,"count":4097})", "computation_limit", kCount},
      {"sequence_terms", R"({"fromIndex":0,"count":-1})", "computation_limit", kCount},
      {"sequence_terms", R"({"fromIndex":0,"count":2.5})", "computation_limit", kCount},
      {"sequence_terms", R"({"fromIndex":0,"count":"3"})", "computation_limit", kCount},
      {"sequence_terms", R"({"fromIndex":0})", "computation_limit", kCount},
      {"sequence_terms", R"({"fromIndex":1000000001,"count":1})", "outside_domain", kStart},
      {"sequence_terms", R"({"fromIndex":-1,"count":1})", "outside_domain", kStart},
      {"sequence_terms", R"({"fromIndex":1000000000,"count":1})", nullptr, nullptr},
      {"sequence_terms", R"({"count":1})", "invalid_index", "Choose an integer fromIndex."},
      {"sequence_sum", R"({"count":1})", "invalid_index", "Choose an integer from."},
      {"sequence_sum", R"({"from":0,"count":4097})", "computation_limit", kCount},
      {"sequence_sum", R"({"from":0,"count":4096})", nullptr, nullptr},
      {"sequence_Sum", R"({"from":0,"count":1})", "unsupported_operation", "Choose a sequence operation."},
      {"", R"({})", "unsupported_operation", "Choose a sequence operation."},
  };
  for (const Case& t : cases) {
    auto r = run(s, t.operation, json::parse(t.arguments).value());
    if (t.code) {
      expect_failure(r, t.code, t.message);
    } else {
      EXPECT_TRUE(r.has_value()) << t.arguments;
    }
  }
  // The sequence now has the same name as its index. The operation is invalid as well, but the
  // specification is checked first, so its message is the one expected.
  Specification broken = explicit_spec(idx());
  broken.name = "n";
  expect_failure(run(broken, "anything", json::Value::object()), "invalid_sequence",
                 "Choose distinct sequence/index names and a nonnegative starting index up to 1,000,000,000.");
}

TEST(SequenceCalculate, Sum) {
  Specification s = explicit_spec(pw(idx(), 3), 1);
  json::Value sum = answer(s, "sequence_sum", R"({"from":1,"count":4096})");
  EXPECT_TRUE(json::write(sum).starts_with(R"({"count":4096,"from":1,"kind":"sum","value":{"approximation":)"));
  // The cubes from 1 to N add up to (N(N + 1)/2)^2, here with N = 4096, the largest count
  // accepted.
  EXPECT_EQ(sum["value"]["latex"], std::to_string(4096L * 4096 * 4097 * 4097 / 4));
  // Index 0 lies before the first index 1, so the whole sum is refused, inside the value cell,
  // instead of being cut down to the valid part.
  json::Value before = answer(s, "sequence_sum", R"({"from":0,"count":2})");
  EXPECT_EQ(before["value"]["diagnostic"]["code"], "outside_domain");
  EXPECT_EQ(message_of(before["value"]), "Choose a sum of at most 4,096 terms inside the sequence domain.");
  // Two terms from index 3: 27 + 64 = 91.
  EXPECT_EQ(answer(s, "sequence_sum", R"({"from":3,"count":2})")["value"]["latex"], "91");
}

}  // namespace
}  // namespace lumaro::sequences
