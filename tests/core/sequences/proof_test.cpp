/*
 * Checks that a proposed formula for a term or a prefix sum is proved for every index, and pins
 * the records that describe the proof. Explicit polynomial rules are settled by an identity,
 * recurrences and polynomial sums by induction, and powers of a fixed base by a geometric
 * procedure. In the refusals tested through prove, the geometric procedure supplies the message.
 * Term formulas are written in n and prefix sums in m, where m is the number of terms added, not
 * the last index.
 */
#include "core/sequences/proof.hpp"

#include <gtest/gtest.h>

#include "core/sequences/normal_form.hpp"
#include "tests/core/sequences/checking_support.hpp"

namespace lumaro::sequences::checking {
namespace {

using namespace sequences::testing;

// The claim also picks the variable in which the candidate is read: n for "term" and m for
// anything else. A candidate written in the wrong letter would not be a formula in the index.
core::Result<json::Value> proved(const parsing::ParsedDefinition& d, std::string_view candidate, std::string_view claim) {
  auto budget = algebra::Budget::default_();
  Work work(budget);
  return prove(d.specification, d.values, formula(candidate, claim == "term" ? "n" : "m"), claim, work);
}

// Closed forms of classic sequences, each proved for every index without
// listing a term: by polynomial identity, by induction over the recurrence,
// through the difference of consecutive sums, or as a geometric progression.
TEST(SequenceProof, ClassicClosedForms) {
  constexpr const char* kIdentity = "rational-polynomial-identity-v1";
  constexpr const char* kInduction = "natural-number-induction-v1";
  constexpr const char* kGeometric = "geometric-progression-v1";
  struct Case {
    const char* definition;
    const char* kind;
    std::int64_t first;
    const char* claim;
    const char* candidate;
    const char* how;  // the rule, or the geometric procedure
  };
  // For prefix sums the starting index changes the rule but not the meaning of m: 2n - 1 from
  // index 1 and 2n + 1 from index 0 both add 1, 3, 5, so both sums are m^2. In the row starting at
  // index 5, 2n - 9 gives the initial terms 1 and 3, and the recurrence continues with 2 times 3
  // minus 1 = 5.
  const Case cases[] = {
      // Sums of powers, as recurrences and as prefix sums of explicit rules.
      {"a_0 = 0; a_n = a_{n-1} + n", "recurrence", 0, "term", "n(n+1)/2", kInduction},
      {"a_0 = 0; a_n = a_{n-1} + n^2", "recurrence", 0, "term", "n (n+1) (2n+1)/6", kInduction},
      {"a_0 = 0; a_n = a_{n-1} + n^3", "recurrence", 0, "term", "(n(n+1)/2)^2", kInduction},
      {"a_0 = 0; a_n = a_{n-1} + n^4", "recurrence", 0, "term", "n (n+1) (2n+1) (3n^2+3n-1)/30", kInduction},
      {"a_0 = 0; a_n = a_{n-1} + n^5", "recurrence", 0, "term", "n^2 (n+1)^2 (2n^2+2n-1)/12", kInduction},
      {"a_n = n", "explicit", 1, "prefixSum", "m(m+1)/2", kInduction},
      {"a_n = n^2", "explicit", 1, "prefixSum", "m (m+1) (2m+1)/6", kInduction},
      {"a_n = n^3", "explicit", 1, "prefixSum", "m^2 (m+1)^2/4", kInduction},
      {"a_n = n^4", "explicit", 1, "prefixSum", "m (m+1) (2m+1) (3m^2+3m-1)/30", kInduction},
      {"a_n = 2n - 1", "explicit", 1, "prefixSum", "m^2", kInduction},
      {"a_n = 2n + 1", "explicit", 0, "prefixSum", "m^2", kInduction},
      // Figurate numbers and other first-order recurrences.
      {"a_1 = 1; a_n = a_{n-1} + 2n - 1", "recurrence", 1, "term", "n^2", kInduction},
      {"a_0 = 1; a_n = a_{n-1} + 2", "recurrence", 0, "term", "2n + 1", kInduction},
      {"a_0 = 0; a_n = a_{n-1} + 2n", "recurrence", 0, "term", "n^2 + n", kInduction},
      {"a_0 = 1; a_n = a_{n-1} + 3n^2 + 3n + 1", "recurrence", 0, "term", "(n+1)^3", kInduction},
      {"a_0 = 0; a_n = a_{n-1} + n(n+1)/2", "recurrence", 0, "term", "n (n+1) (n+2)/6", kInduction},
      {"a_0 = 0; a_n = a_{n-1} + n - 1", "recurrence", 0, "term", "n (n-1)/2", kInduction},
      {"a_0 = 1; a_n = a_{n-1} + n", "recurrence", 0, "term", "(n^2 + n + 2)/2", kInduction},
      {"a_1 = 1; a_n = a_{n-1} + 3n - 2", "recurrence", 1, "term", "n(3n-1)/2", kInduction},
      {"a_1 = 1; a_n = a_{n-1} + 4n - 3", "recurrence", 1, "term", "n(2n-1)", kInduction},
      {"a_0 = 3; a_{n+1} = a_n + k; k = 2/5", "recurrence", 0, "term", "3 + k n", kInduction},
      {"a_0 = 5; a_n = a_{n-1}", "recurrence", 0, "term", "5", kInduction},
      {"a_0 = 5; a_n = a_{n-1}", "recurrence", 0, "prefixSum", "5m", kInduction},
      // Higher orders: the hypothesis covers every earlier term referenced.
      {"a_0 = 0; a_1 = 1; a_n = 2a_{n-1} - a_{n-2}", "recurrence", 0, "term", "n", kInduction},
      {"a_0 = 0; a_1 = 1; a_2 = 4; a_n = 3a_{n-1} - 3a_{n-2} + a_{n-3}", "recurrence", 0, "term", "n^2", kInduction},
      {"a_5 = 1; a_6 = 3; a_{n+2} = 2a_{n+1} - a_n", "recurrence", 5, "term", "2n - 9", kInduction},
      // Explicit rules: a polynomial identity, no base cases.
      {"a_n = (n+1)^2 - (n-1)^2", "explicit", 0, "term", "4n", kIdentity},
      {"a_n = n^2", "explicit", 0, "term", "n n", kIdentity},
      // Geometric progressions and their sums.
      {"a_0 = 1; a_n = 2a_{n-1}", "recurrence", 0, "term", "2^n", kGeometric},
      {"a_1 = 3; a_n = 2a_{n-1}", "recurrence", 1, "term", "3 2^(n-1)", kGeometric},
      {"a_0 = 2; a_n = -3a_{n-1}", "recurrence", 0, "term", "2(-3)^n", kGeometric},
      {"a_0 = 1; a_{n+1} = a_n/2", "recurrence", 0, "term", "(1/2)^n", kGeometric},
      {"a_0 = 1; a_n = 2a_{n-1}", "recurrence", 0, "prefixSum", "2^m - 1", kGeometric},
      {"a_n = 3 2^n", "explicit", 0, "term", "3 2^n", kGeometric},
      {"a_n = 3 2^n", "explicit", 0, "prefixSum", "3(2^m - 1)", kGeometric},
      {"a_n = 7 1^n", "explicit", 0, "term", "7", kGeometric},
      {"a_n = (2/3)^n", "explicit", 0, "prefixSum", "3 - 3 (2/3)^m", kGeometric},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(std::string(t.definition) + " | " + t.claim + " " + t.candidate);
    const auto d = written(t.definition, t.kind, t.first);
    auto r = proved(d, t.candidate, t.claim);
    ASSERT_TRUE(r.has_value()) << r.error().message;
    // The geometric procedure is named under "procedure", while the identity and induction records
    // use "rule", so the key to read depends on the route expected.
    if (std::string_view(t.how) == kGeometric) {
      EXPECT_EQ((*r)["procedure"], kGeometric);
    } else {
      EXPECT_EQ((*r)["rule"], t.how);
    }
  }
}

TEST(SequenceProof, TermCertificates) {
  auto explicit_square = written("a_n = n^2", "explicit");
  auto square = proved(explicit_square, "n n", "term");
  ASSERT_TRUE(square.has_value());
  // The whole text is compared, so key order and spacing count as well. Both sides appear in
  // normal form, which is why the candidate n n is printed as a square, and an explicit rule has
  // an empty list of base cases.
  EXPECT_EQ(json::write(*square),
            R"({"baseCases":[],"baseIndex":0,"hypothesis":"The candidate gives each required earlier term.",)"
            R"("rule":"rational-polynomial-identity-v1","step":{"identityLatex":"1\\,n^{2} = 1\\,n^{2}","outcome":)"
            R"("established","residual":"0"},"termFormula":"1\\,n^{2}"})");

  auto odd = written("a_0 = 1; a_n = a_{n-1} + 2", "recurrence");
  auto induction = proved(odd, "2n + 1", "term");
  ASSERT_TRUE(induction.has_value());
  EXPECT_EQ((*induction)["rule"], "natural-number-induction-v1");
  // The base case sets the initial term 1 against the candidate at 0, which is 2 times 0 plus 1 =
  // 1. Numbers are written as numerator and denominator strings.
  EXPECT_EQ(json::write((*induction)["baseCases"]),
            R"([{"actual":{"denominator":"1","numerator":"1"},"candidate":{"denominator":"1","numerator":"1"},)"
            R"("index":0,"outcome":"established"}])");
  // For the step, the candidate at n - 1 plus 2 is 2(n - 1) + 1 + 2 = 2n + 1, the candidate at n,
  // so nothing remains.
  EXPECT_EQ((*induction)["step"]["residual"], "0");
}

TEST(SequenceProof, EstablishTermOnItsOwn) {
  auto budget = algebra::Budget::default_();
  Work work(budget);
  auto odd = written("a_0 = 1; a_n = a_{n-1} + 2", "recurrence");
  // establish_term works on a normal form rather than on an expression, so the text is normalised
  // first, with variable 0 standing for the index.
  auto form = [&](const char* text) {
    return normalize(formula(text), {}, Poly::var(0), {}, std::nullopt, work).value();
  };
  // The formula 2n + 2 satisfies the step, since it also grows by 2, and fails only at index 0,
  // where it gives 2 instead of 1. The base case cannot be left out.
  expect_failure(establish_term(odd.specification, {}, form("2n + 2"), work), "check_unavailable",
                 "The candidate does not match every initial term.");
  auto square = written("a_n = n^2", "explicit");
  // The residual is the candidate minus the rule: n^2 + 1 less n^2 leaves 1, and the next case
  // leaves 2n.
  expect_failure(establish_term(square.specification, {}, form("n^2 + 1"), work), "check_unavailable",
                 "The general identity leaves residual 1.");
  expect_failure(establish_term(square.specification, {}, form("n^2 + 2n"), work), "check_unavailable",
                 "The general identity leaves residual 2\\,n^{1}.");
  // The formula n + 1 agrees with both supplied items, but a list has no general rule to prove it
  // from.
  auto list = written("[1, 2]", "terms");
  expect_failure(establish_term(list.specification, {}, form("n + 1"), work), "check_unavailable",
                 "Check a supplied list on its finite domain.");
}

TEST(SequenceProof, FailuresComeFromTheGeometricRoute) {
  struct Case {
    const char* definition;
    const char* kind;
    std::int64_t first;
    const char* claim;
    const char* candidate;
    const char* message;
  };
  // A refusal does not mean that the formula is false. The candidate 2^n - 1 fits 0, 1, 3, 7, yet
  // the added 1 in its recurrence means that terms are not a fixed multiple of the one before.
  // Other rows, such as 3^n against ratio 2, are refused because the formula differs from the
  // sequence.
  const Case cases[] = {
      {"a_n = n^2", "explicit", 0, "term", "n^2 + 1", "No admitted geometric form was established."},
      {"a_0 = 1; a_n = a_{n-1} + 2", "recurrence", 0, "term", "2n + 2", "This recurrence is not a geometric progression."},
      {"a_n = 2n + 1", "explicit", 0, "prefixSum", "m^2 + 1", "No admitted geometric form was established."},
      {"a_n = n^2", "explicit", 0, "term", "a_{n-1}", "No admitted geometric form was established."},
      {"a_0 = 0; a_{n+1} = 2a_n + 1", "recurrence", 0, "term", "2^n - 1", "This recurrence is not a geometric progression."},
      {"a_0 = 1; a_n = 2a_{n-1}", "recurrence", 0, "term", "a_{n-1}", "Supply a candidate for every previous term."},
      {"a_0 = 1; a_n = 2a_{n-1}", "recurrence", 0, "term", "2^n + 1",
       "The proposed formula did not reduce to the checked geometric formula."},
      {"a_0 = 1; a_n = 2a_{n-1}", "recurrence", 0, "prefixSum", "2^m",
       "The proposed formula did not reduce to the checked geometric formula."},
      {"a_0 = 1; a_n = 2a_{n-1}", "recurrence", 0, "term", "3^n", "Use one fixed geometric base for this check."},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.candidate);
    auto d = written(t.definition, t.kind, t.first);
    std::string_view variable = std::string_view(t.claim) == "term" ? "n" : "m";
    auto budget = algebra::Budget::default_();
    Work work(budget);
    // A reference to an earlier term is no closed formula: built directly,
    // since the candidate reader refuses it first.
    Expr candidate = std::string_view(t.candidate).starts_with("a_") ? prev(1) : formula(t.candidate, variable);
    // The error code is the same for all the rows, so the message alone tells the reasons apart.
    expect_failure(prove(d.specification, d.values, candidate, t.claim, work), "check_unavailable", t.message);
  }
}

TEST(SequenceProof, GeometricRecords) {
  auto rule = written("a_n = 3 2^n", "explicit");
  auto term = proved(rule, "3 2^n", "term");
  ASSERT_TRUE(term.has_value());
  // The rule 3 2^n splits into the initial value 3 and the ratio 2, both recorded as exact
  // numbers.
  EXPECT_EQ((*term)["initial"], q(3).json_value());
  EXPECT_EQ((*term)["ratio"], q(2).json_value());
  EXPECT_EQ((*term)["baseIndex"], 0);
  // The record states whether the ratio is 1, because the usual sum A(q^m - 1)/(q - 1) would
  // divide by zero there. The constant sequence 7 1^n below takes the other branch.
  EXPECT_EQ((*term)["branch"], "q \xE2\x89\xA0 1");
  EXPECT_EQ((*term)["step"]["identity"], "q^(m+1)=q*q^m");
  EXPECT_EQ((*term)["hypothesis"], "The candidate gives the current term.");
  auto sum = proved(rule, "3(2^m - 1)", "prefixSum");
  ASSERT_TRUE(sum.has_value());
  // A sum is proved through its growth: adding one more term must increase it by A q^m. The base
  // case is the empty sum, where m = 0 gives 3(1 - 1) = 0.
  EXPECT_EQ((*sum)["step"]["identity"], "P(m+1)-P(m)=A*q^m");
  EXPECT_EQ(json::write((*sum)["baseCases"]),
            R"([{"actual":{"denominator":"1","numerator":"0"},"candidate":{"denominator":"1","numerator":"0"},"index":0}])");
  auto constant = proved(written("a_n = 7 1^n", "explicit"), "7", "term");
  ASSERT_TRUE(constant.has_value());
  EXPECT_EQ((*constant)["branch"], "q = 1");

  auto difference = proved(written("a_n = 2n + 1", "explicit", 0), "m^2", "prefixSum");
  ASSERT_TRUE(difference.has_value());
  // The certificate of a sum carries one for the term as well, written in n even though the sum
  // itself is in m.
  EXPECT_EQ((*difference)["termCertificate"]["termFormula"], "1+2\\,n^{1}");
  auto shifted = proved(written("a_n = 2n - 1", "explicit", 1), "m^2", "prefixSum");
  ASSERT_TRUE(shifted.has_value());
  EXPECT_EQ((*shifted)["termCertificate"]["termFormula"], "-1+2\\,n^{1}");
  // After m terms the next index is first + m. With first = 1 the sum m^2 grows by 2m + 1, which
  // equals the rule 2n - 1 at n = 1 + m.
  EXPECT_EQ((*shifted)["step"]["identity"], "P(m+1)-P(m)=a_(first+m)");
}

}  // namespace
}  // namespace lumaro::sequences::checking
