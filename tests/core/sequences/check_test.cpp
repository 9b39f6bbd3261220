/*
 * Checks claims that a formula gives the terms or prefix sums of a sequence, either over a finite
 * window or over the whole declared domain. A check ends as established with a certificate,
 * refuted with a counterexample, or unavailable with a diagnostic and the rows checked so far; a
 * malformed request or a cancellation is an error instead. Over the declared domain the tests tell
 * apart a proof, a full enumeration of at most 4,096 rows, and a spot check of 64 rows that
 * decides nothing. Term claims run over indices, prefix-sum claims over counts starting at 0.
 */
#include "core/sequences/check.hpp"

#include <gtest/gtest.h>

#include "tests/core/sequences/checking_support.hpp"
#include "tests/support/counted_budget.hpp"

namespace lumaro::sequences::checking {
namespace {

using namespace sequences::testing;

core::Result<json::Value> checked(const Specification& s, const Values& values, const json::Value& arguments) {
  // A new budget for every check keeps the work of one case out of the next.
  auto budget = lumaro::testing::counted_budget();
  return check_formula(s, values, arguments, budget);
}

json::Value request(const char* claim, const char* candidate, const char* scope, json::Value range = nullptr) {
  json::Value out{{"claim", claim}, {"candidate", candidate}, {"scope", scope}};
  // A null range leaves the key out altogether, which is how the tests ask for the declared domain
  // or provoke a missing range.
  if (!range.is_null()) out["range"] = std::move(range);
  return out;
}

// The key has to suit the claim: fromIndex for terms, fromCount for prefix sums.
json::Value window(const char* key, long from, long count) { return json::Value{{key, from}, {"count", count}}; }

json::Value answered(const Specification& s, const json::Value& arguments, const Values& values = {}) {
  auto r = checked(s, values, arguments);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
  return r.value_or(json::Value());
}

TEST(SequenceCheck, FiniteWindowOfPrefixSums) {
  // The terms are 1, 3, 5, 7 and so on, so the first m of them add up to m^2.
  Specification odd = written("a_n = 2n - 1", "explicit", 1).specification;
  json::Value r = answered(odd, request("prefixSum", "m^2", "finiteRange", window("fromCount", 0, 5)));
  EXPECT_EQ(r["kind"], "formulaCheck");
  EXPECT_EQ(r["outcome"], "established");
  EXPECT_EQ(r["certificate"]["rule"], "finite-enumeration-v1");
  EXPECT_EQ(r["certificate"]["count"], 5);
  EXPECT_EQ(r["certificate"]["vacuous"], false);
  ASSERT_EQ(r["certificate"]["checked"].size(), 5u);
  // Count 0 is part of the domain of a prefix-sum claim, and its empty sum is 0.
  EXPECT_EQ(r["certificate"]["checked"][0], (json::Value{{"index", 0}, {"value", q(0).json_value()}}));
  // The fifth row is count 4: 1 + 3 + 5 + 7 = 16.
  EXPECT_EQ(r["certificate"]["checked"][4]["value"], q(16).json_value());
  const json::Value& conclusion = r["conclusion"];
  EXPECT_EQ(conclusion["variable"], "m");
  EXPECT_EQ(conclusion["candidateLatex"], "\\left(m\\right)^{2}");
  EXPECT_EQ(conclusion["domain"], (json::Value{{"first", 0}, {"last", 4}}));
  EXPECT_EQ(conclusion["values"], json::Value::object());
  EXPECT_FALSE(r.contains("diagnostic"));
  EXPECT_TRUE(json::write(conclusion).starts_with(R"({"candidate":"m^2","candidateLatex":"\\left(m\\right)^{2}","claim")"));
}

TEST(SequenceCheck, EmptyWindowIsVacuous) {
  Specification s = explicit_spec(idx());
  json::Value r = answered(s, request("term", "n", "finiteRange", window("fromIndex", 7, 0)));
  EXPECT_EQ(r["outcome"], "established");
  EXPECT_EQ(r["certificate"]["vacuous"], true);
  EXPECT_EQ(r["certificate"]["checked"], json::Value::array());
  // The last index is the start plus the count minus one, 7 + 0 - 1 = 6, so an empty window shows
  // as a last index below the first.
  EXPECT_EQ(r["conclusion"]["domain"], (json::Value{{"first", 7}, {"last", 6}}));
}

TEST(SequenceCheck, RequestRefusals) {
  // Indices 5 to 20 make 16 terms, hence 17 prefix counts, 0 to 16. The range cases below lie just
  // inside or just outside these numbers.
  Specification bounded = explicit_spec(idx(), 5, 20);
  struct Case {
    json::Value arguments;
    const char* code;
    const char* message;
  };
  const char* kRange = "The check range is outside the claim's domain.";
  const char* kStart = "Choose the first index or count for this check.";
  const char* kCount = "Check at most 4,096 indices or counts.";
  // Several rows have more than one fault and so fix the order of the checks: the claim and the
  // candidate come before the scope, and the scope before the range. The window of 4,097 indices
  // from 5 also runs past the domain, but the count limit is reported. The letter m is a free
  // parameter in a term claim, because only prefix-sum claims use it as their variable.
  const Case cases[] = {
      {json::Value{{"candidate", "n"}, {"scope", "finiteRange"}}, "invalid_claim", "Choose a term or prefix-sum claim."},
      {request("terms", "n", "finiteRange"), "invalid_claim", "Choose a term or prefix-sum claim."},
      {json::Value{{"claim", "term"}, {"candidate", 3}}, "invalid_claim", "Enter a candidate formula."},
      {request("term", "n + k", "finiteRange"), "invalid_claim", "The candidate contains an additional free parameter."},
      {request("term", "a_{n-1}", "finiteRange"), "invalid_recurrence",
       "A recurrence may reference only its declared earlier terms."},
      {request("term", "m", "declaredDomain"), "invalid_claim", "The candidate contains an additional free parameter."},
      {request("term", "n", "everywhere"), "invalid_claim", "Choose the scope of this check."},
      {request("term", "n", "finiteRange"), "invalid_index", kStart},
      {request("term", "n", "finiteRange", json::Value{{"fromIndex", 2.0}, {"count", 1}}), "invalid_index", kStart},
      {request("term", "n", "finiteRange", window("fromCount", 5, 1)), "invalid_index", kStart},
      {request("term", "n", "finiteRange", window("fromIndex", 5, 4097)), "computation_limit", kCount},
      {request("term", "n", "finiteRange", window("fromIndex", 5, -1)), "computation_limit", kCount},
      {request("term", "n", "finiteRange", json::Value{{"fromIndex", 5}}), "computation_limit", kCount},
      {request("term", "n", "finiteRange", window("fromIndex", 4, 1)), "outside_domain", kRange},
      {request("term", "n", "finiteRange", window("fromIndex", -1, 1)), "outside_domain", kRange},
      {request("term", "n", "finiteRange", window("fromIndex", 5, 17)), "outside_domain", kRange},
      {request("prefixSum", "m", "finiteRange", window("fromCount", 0, 18)), "outside_domain", kRange},
  };
  for (const Case& t : cases) expect_failure(checked(bounded, {}, t.arguments), t.code, t.message);
  EXPECT_EQ(answered(bounded, request("term", "n", "finiteRange", window("fromIndex", 5, 16)))["outcome"], "established");
  // The first m terms from 5 add up to 5m + m(m - 1)/2 = m(m + 9)/2. All 17 counts are covered,
  // the last being 16.
  EXPECT_EQ(answered(bounded, request("prefixSum", "m(m+9)/2", "finiteRange", window("fromCount", 0, 17)))["outcome"],
            "established");
  // The parser's own refusal comes back unchanged.
  EXPECT_FALSE(checked(bounded, {}, request("term", "", "finiteRange")).has_value());
  Specification unbounded = explicit_spec(idx());
  // 4,096 rows is the largest window accepted, one less than the refused count above.
  EXPECT_EQ(answered(unbounded, request("term", "n", "finiteRange", window("fromIndex", 0, 4096)))["outcome"],
            "established");
  // The window's last index would be one past the largest 64-bit integer, so the range test has to
  // refuse it without a sum that wraps round to a negative index.
  expect_failure(checked(unbounded, {},
                         request("term", "n", "finiteRange",
                                 json::Value{{"fromIndex", std::numeric_limits<std::int64_t>::max()}, {"count", 2}})),
                 "outside_domain", kRange);
}

TEST(SequenceCheck, DeclaredDomainByProof) {
  // The candidate is the closed form for the sum of squares. It is 0 at n = 0 and grows by n^2 at
  // each step, which is what an induction needs, so an endless domain can be settled without
  // enumerating it.
  auto squares = written("a_0 = 0; a_n = a_{n-1} + n^2", "recurrence");
  json::Value r = answered(squares.specification, request("term", "n(n+1)(2n+1)/6", "declaredDomain"));
  EXPECT_EQ(r["outcome"], "established");
  EXPECT_EQ(r["certificate"]["rule"], "natural-number-induction-v1");
  EXPECT_FALSE(r.contains("checked"));
  // A null last index stands for a domain without an end.
  EXPECT_EQ(r["conclusion"]["domain"], (json::Value{{"first", 0}, {"last", nullptr}}));
}

TEST(SequenceCheck, WrongCandidatesAreRefutedAtTheirFirstFailingIndex) {
  struct Case {
    const char* definition;
    const char* kind;
    std::int64_t first;
    const char* claim;
    const char* candidate;
    // For a prefix-sum claim this is a count of terms, so it can be 0 even where the sequence
    // starts at 1.
    std::int64_t index;
  };
  // Several candidates agree with the sequence for a while, so the failing index shows that the
  // search goes in order. For 2a + 1 the terms are 0, 1, 3, 7 and (n^2 + n)/2 gives 0, 1, 3, 6,
  // which fails at 3. In the row for cubes, the added product is zero for m from 0 to 4 and is
  // 5!/120 = 1 at m = 5, so the candidate is right until then.
  const Case cases[] = {
      {"a_0 = 0; a_n = a_{n-1} + n", "recurrence", 0, "term", "n^2", 2},
      {"a_0 = 0; a_n = a_{n-1} + n^2", "recurrence", 0, "term", "n^3/3 + n^2/2", 1},
      {"a_0 = 0; a_{n+1} = 2a_n + 1", "recurrence", 0, "term", "2^n", 0},
      {"a_0 = 0; a_{n+1} = 2a_n + 1", "recurrence", 0, "term", "(n^2 + n)/2", 3},
      {"a_0 = 1; a_1 = 1; a_{n+2} = a_{n+1} + a_n", "recurrence", 0, "term", "n", 0},
      {"a_0 = 1; a_1 = 1; a_{n+2} = a_{n+1} + a_n", "recurrence", 0, "term", "(n^2 - n + 2)/2", 3},
      {"a_n = 2n + 1", "explicit", 0, "prefixSum", "m^2 + 1", 0},
      {"a_n = n^3", "explicit", 1, "prefixSum", "m^2 (m+1)^2/4 + m(m-1)(m-2)(m-3)(m-4)/120", 5},
      {"a_1 = 3; a_n = 2a_{n-1}", "recurrence", 1, "term", "3 2^n", 1},
      {"a_0 = 1; a_n = a_{n-1}/2", "recurrence", 0, "prefixSum", "2 - (1/2)^m", 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.candidate);
    auto d = written(t.definition, t.kind, t.first);
    json::Value r = answered(d.specification, request(t.claim, t.candidate, "declaredDomain"), d.values);
    ASSERT_EQ(r["outcome"], "refuted") << json::write(r);
    EXPECT_EQ(r["counterexample"]["index"], t.index);
    // The counterexample shows both values, and they must differ for it to refute anything.
    EXPECT_NE(r["counterexample"]["actual"], r["counterexample"]["candidate"]);
    EXPECT_FALSE(r.contains("checked"));
    EXPECT_FALSE(r.contains("diagnostic"));
  }
}

TEST(SequenceCheck, UndefinedCandidateIsARefutation) {
  Specification s = explicit_spec(idx());
  // The two fractions cancel everywhere except at n = 3, where neither has a value. Simplifying
  // the candidate to n before evaluating it would miss this, so the refutation shows that the
  // formula is judged as written.
  json::Value r = answered(s, request("term", "n + 1/(n-3) - 1/(n-3)", "declaredDomain"));
  ASSERT_EQ(r["outcome"], "refuted");
  EXPECT_EQ(r["counterexample"]["index"], 3);
  EXPECT_EQ(r["counterexample"]["candidate"]["status"], "undefined");
  EXPECT_EQ(r["counterexample"]["actual"]["latex"], "3");
}

// Difficulties met while enumerating end the check "unavailable" with the
// rows checked so far; an undefined term of the sequence is one of them (it
// is examined before the candidate), unlike an undefined candidate.
TEST(SequenceCheck, DifficultiesAreReportedWithWhatWasChecked) {
  // At n = 0 the power is 1 and the row passes. At n = 1 the power 2^300 is past the 256-bit bound
  // before the factor 0 can remove it, so just one row has been checked.
  json::Value bound = answered(explicit_spec(idx()), request("term", "n + 0 2^(300 n)", "declaredDomain"));
  EXPECT_EQ(bound["outcome"], "unavailable");
  EXPECT_EQ(bound["diagnostic"]["code"], "computation_limit");
  EXPECT_EQ(bound["diagnostic"]["message"], "This operation exceeds the 256-bit exact integer limit.");
  EXPECT_EQ(bound["checked"].size(), 1u);
  EXPECT_FALSE(bound.contains("checkedRange"));

  // The sequence and the candidate are the same expression, and both lack a value at index 2. As
  // the sequence's own term is examined first, the check stops as unavailable after rows 0 and 1
  // instead of refuting the candidate.
  json::Value undefined = answered(explicit_spec(c(1) / (idx() - c(2))), request("term", "1/(n-2)", "declaredDomain"));
  EXPECT_EQ(undefined["outcome"], "unavailable");
  EXPECT_EQ(undefined["diagnostic"],
            (json::Value{{"code", "undefined_expression"}, {"message", "Division by zero at index 2."}}));
  EXPECT_EQ(undefined["checked"].size(), 2u);
}

TEST(SequenceCheck, WithoutAProofTheDomainIsEnumeratedOrSpotChecked) {
  // 2^n - 1 is right, but neither route proves it for 2a + 1.
  const char* kNoGeometric = "This recurrence is not a geometric progression.";
  auto open = written("a_0 = 0; a_{n+1} = 2a_n + 1", "recurrence");
  json::Value spot = answered(open.specification, request("term", "2^n - 1", "declaredDomain"));
  EXPECT_EQ(spot["outcome"], "unavailable");
  EXPECT_EQ(spot["diagnostic"], (json::Value{{"code", "check_unavailable"}, {"message", kNoGeometric}}));
  // The domain has no end, so only its first 64 indices are tried. They all agree, but that is no
  // proof: the outcome stays unavailable and the diagnostic keeps the reason the proof failed.
  EXPECT_EQ(spot["checkedRange"], (json::Value{{"from", 0}, {"count", 64}}));
  EXPECT_EQ(spot["checked"].size(), 64u);

  // The same recurrence, now ending at index 200. Its 201 indices are few enough to try them all,
  // so agreement on every row does establish the claim.
  auto short_open = written("a_0 = 0; a_{n+1} = 2a_n + 1", "recurrence", 0, 200);
  json::Value whole = answered(short_open.specification, request("term", "2^n - 1", "declaredDomain"));
  EXPECT_EQ(whole["outcome"], "established");
  EXPECT_EQ(whole["certificate"]["rule"], "finite-enumeration-v1");
  EXPECT_EQ(whole["certificate"]["count"], 201);
}

TEST(SequenceCheck, EnumerationBoundsOfTheDeclaredDomain) {
  // 1/(n+1) has no normal form, so nothing is proved and the domain decides.
  struct Case {
    std::int64_t last;
    const char* claim;
    const char* candidate;
    const char* outcome;
    // Compared with the certificate's rows when established and with the checked rows when
    // unavailable; a refuted case does not use it.
    std::size_t rows;
  };
  // A last index of 4095 gives 4,096 indices, which are all enumerated; one more falls back to 64
  // spot checks. The third domain has 4,095 terms and so 4,096 counts, again within the limit, and
  // its candidate 0 fails at count 1, where the sum is already 1.
  const Case cases[] = {
      {4095, "term", "1/(n+1)", "established", 4096},
      {4096, "term", "1/(n+1)", "unavailable", 64},
      {4094, "prefixSum", "0 m", "refuted", 0},
  };
  for (const Case& t : cases) {
    Specification s = explicit_spec(c(1) / (idx() + c(1)), 0, t.last);
    json::Value r = answered(s, request(t.claim, t.candidate, "declaredDomain"));
    EXPECT_EQ(r["outcome"], t.outcome) << t.last;
    if (std::string_view(t.outcome) == "established") {
      EXPECT_EQ(r["certificate"]["checked"].size(), t.rows);
    }
    if (std::string_view(t.outcome) == "unavailable") {
      EXPECT_EQ(r["checked"].size(), t.rows);
      EXPECT_EQ(r["diagnostic"]["code"], "check_unavailable");
      EXPECT_EQ(r["diagnostic"]["message"], "No admitted geometric form was established.");
    }
  }
  // A sequence of 4,096 terms has 4,097 counts: spot-checked.
  Specification s = explicit_spec(c(1) / (idx() + c(1)) - c(1) / (idx() + c(2)), 0, 4095);
  json::Value r = answered(s, request("prefixSum", "1 - 1/(m+1)", "declaredDomain"));
  EXPECT_EQ(r["outcome"], "unavailable");
  EXPECT_EQ(r["checkedRange"]["count"], 64);
}

TEST(SequenceCheck, MissingParameters) {
  // k is declared in the formula but given no value, so not even the first term can be worked out
  // and the list of checked rows stays empty.
  Specification s = explicit_spec(par("k") * idx());
  json::Value r = answered(s, request("term", "k n", "declaredDomain"));
  EXPECT_EQ(r["outcome"], "unavailable");
  EXPECT_EQ(r["diagnostic"], (json::Value{{"code", "missing_input"}, {"message", "Give an exact value for k."}}));
  EXPECT_EQ(r["checked"], json::Value::array());
  EXPECT_FALSE(r.contains("checkedRange"));
  // On a bounded domain whose terms never need the missing value, the
  // enumeration decides and the missing value is no reason any more.
  Specification seeds_only = recurrence_spec({c(1), c(2)}, par("k") * prev(1), 0, 1);
  json::Value whole = answered(seeds_only, request("term", "n + 1", "declaredDomain"));
  EXPECT_EQ(whole["outcome"], "established");
  EXPECT_EQ(whole["certificate"]["rule"], "finite-enumeration-v1");
  EXPECT_FALSE(whole.contains("diagnostic"));
}

TEST(SequenceCheck, CancellationIsAnError) {
  // A canceled check must not pass for an unavailable one, which would look like a finding about
  // the formula. Both the declared domain and a finite window are tried, each with its own
  // canceled budget.
  auto budget = canceled_budget();
  expect_failure(check_formula(explicit_spec(idx()), {}, request("term", "n", "declaredDomain"), budget), "canceled",
                 "The calculation was canceled.");
  auto again = canceled_budget();
  expect_failure(check_formula(explicit_spec(idx()), {}, request("term", "n", "finiteRange", window("fromIndex", 0, 3)),
                               again),
                 "canceled", "The calculation was canceled.");
}

}  // namespace
}  // namespace lumaro::sequences::checking
