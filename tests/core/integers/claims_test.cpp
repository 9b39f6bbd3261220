/*
 * Submits claims about integers to the checker and sorts the answers into three groups. A claim
 * that can be decided comes back established or refuted with a certificate, a well-formed one that
 * cannot be decided comes back unavailable with a diagnostic, and a malformed one fails the
 * operation itself. The tables of Decided, Unavailable and Refused rows follow that split. The
 * first two go through verdict, which demands a result and checks what claim results share, and
 * the third goes through checked and expects an error. Tests on visits, exhaustion and
 * cancellation pass in a budget of their own.
 */
#include "core/integers/claims.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/integers/bounds.hpp"
#include "core/integers/calculate.hpp"
#include "core/integers/cells.hpp"
#include "core/integers/congruence.hpp"
#include "core/integers/euclid.hpp"
#include "core/integers/primality.hpp"
#include "tests/core/integers/support.hpp"

namespace lumaro::integers {
namespace {

using testing::expect_failure;

// Inputs named for their values ("n-17" is −17), the widest values, and
// inputs that hold no integer.
json::Value claim_cells() {
  // Claims refer to these inputs by key, but carry their own asserted numbers, such as q or value,
  // as text. A key that is not in this table is refused as input_required.
  json::Value cells = json::Value::object();
  for (const long v : {-17L, -12L, -1L, 0L, 1L, 3L, 4L, 5L, 6L, 7L, 10L, 12L, 17L, 18L, 46L, 101L, 240L,
                       1'000'000'000'039L})
    cells["n" + std::to_string(v)] = cell(mpz_class(v));
  // About 1.44·10^20, too large for a 64-bit long, so it is built from text and not from the list
  // above. It equals 12000000073·12000000091.
  cells["n144000001968000006643"] = cell(testing::big("144000001968000006643"));
  cells["top"] = cell(testing::power_of_two(256) - 1);
  // The neighbour of top. Consecutive integers share no factor, which makes their lcm as large as
  // it can be.
  cells["top-1"] = cell(testing::power_of_two(256) - 2);
  cells["half"] = cell(testing::power_of_two(255));
  // This input and the next hold failures with different codes, so a test can tell that the
  // input's own diagnostic is passed on and not a general one.
  cells["gone"] = cell(std::unexpected(MathError{"missing_input", "Give x a value."}));
  cells["odd"] = cell(std::unexpected(MathError{"integer_required", "This value is not an integer."}));
  return cells;
}

// The caller keeps the budget, so it can preset the visits beforehand or read them afterwards.
core::Result<json::Value> checked(const json::Value& claim, algebra::Budget& budget) {
  return calculate(claim_cells(), "check_integer_claim", {{"claim", claim}}, budget);
}

// Each call gets its own budget, so the rows of a table do not share visits.
core::Result<json::Value> checked(const json::Value& claim) {
  auto budget = algebra::Budget::default_();
  return checked(claim, budget);
}

// Accepts unavailable results as well as decided ones, because both are successful answers of the
// operation. The outcome is left to the caller.
json::Value verdict(const json::Value& claim) {
  auto result = checked(claim);
  EXPECT_TRUE(result.has_value()) << claim.dump() << ": " << result.error().message;
  // EXPECT does not leave the function, so this return keeps the lines below from reading a result
  // that is not there.
  if (!result) return json::Value();
  // The claim must come back as it was sent, with "03" not rewritten to "3".
  EXPECT_EQ((*result)["claim"], claim);
  EXPECT_EQ((*result)["kind"], "claim");
  // Other integer operations mark their results with a status; a claim result carries an outcome
  // in its place.
  EXPECT_FALSE(result->contains("status"));
  return *result;
}

// The texts are stored as given, so a caller can also build a progression that is not canonical,
// such as base 9 with period 5.
json::Value progression(std::string base, std::string period, std::string count) {
  return {{"kind", "residueProgression"}, {"base", base}, {"period", period}, {"count", count}};
}

// Order and duplicates are kept, and the exponent may be any JSON value. The tests of malformed
// claims need both freedoms.
json::Value factors(std::initializer_list<std::pair<std::string, json::Value>> entries) {
  json::Value list = json::Value::array();
  for (const auto& [base, exponent] : entries) list.push_back({{"base", base}, {"exponent", exponent}});
  return list;
}

// A row for a claim that can be settled. The outcome is "established" or "refuted", and a null
// evidence means that the evidence is not compared.
struct Decided {
  json::Value claim;
  std::string outcome;
  // Checked when given: the whole evidence of a decided claim.
  json::Value evidence = nullptr;
};

TEST(IntegerClaims, EveryKindEstablishedAndRefuted) {
  const json::Value division = {{"kind", "division"}, {"a", "n17"}, {"b", "n5"}};
  // 4x ≡ 6 (mod 10) reduces to 2x ≡ 3 (mod 5), so x ≡ 4 (mod 5). Modulo 10 the solutions are 4 and
  // 9: base 4, period 5, count 2.
  const json::Value progression_claim = {{"kind", "linearCongruenceSolutions"}, {"a", "n4"}, {"b", "n6"}, {"m", "n10"}};
  // The gcd of 4 and 10 is 2, which does not divide 5, so there is no solution and the right
  // candidate is "empty".
  const json::Value obstructed = {{"kind", "linearCongruenceSolutions"}, {"a", "n4"}, {"b", "n5"}, {"m", "n10"}};
  // The claim is taken by value, so the shared base claims stay unchanged from row to row.
  const auto with = [](json::Value claim, std::initializer_list<std::pair<std::string, json::Value>> more) {
    for (const auto& [key, value] : more) claim[key] = value;
    return claim;
  };
  // Numbers are compared by value, so "03" and "+2" are accepted, but the representative must be
  // the canonical one. For -17 and 5, q = -3 and r = -2 satisfy the equation and are still
  // refuted, because r must be 3. Likewise 12 and -2 are congruent to the inverse 5 modulo 7 and
  // are refuted. A bezout claim covers the identity alone: 240 + 46 = 286 is established although
  // the gcd is 2. A factorProduct claim accepts the composite base 4.
  const Decided cases[] = {
      {with(division, {{"q", "3"}, {"r", "2"}}), "established", {{"expectedQ", "3"}, {"expectedR", "2"}}},
      {with(division, {{"q", "03"}, {"r", "+2"}}), "established"},
      {{{"kind", "division"}, {"a", "n-17"}, {"b", "n5"}, {"q", "-3"}, {"r", "-2"}},
       "refuted",
       {{"expectedQ", "-4"}, {"expectedR", "3"}}},
      {with(division, {{"q", "3"}, {"r", "3"}}), "refuted"},

      {{{"kind", "divisibility"}, {"a", "n3"}, {"b", "n12"}, {"holds", true}}, "established", {{"holds", true}}},
      {{{"kind", "divisibility"}, {"a", "n3"}, {"b", "n12"}, {"holds", false}}, "refuted", {{"holds", true}}},
      {{{"kind", "divisibility"}, {"a", "n0"}, {"b", "n0"}, {"holds", true}}, "established", {{"holds", true}}},
      {{{"kind", "divisibility"}, {"a", "n0"}, {"b", "n5"}, {"holds", true}}, "refuted", {{"holds", false}}},
      {{{"kind", "divisibility"}, {"a", "n-12"}, {"b", "n12"}, {"holds", true}}, "established"},
      {{{"kind", "divisibility"}, {"a", "n5"}, {"b", "n12"}, {"holds", false}}, "established", {{"holds", false}}},

      {{{"kind", "congruence"}, {"a", "n17"}, {"b", "n5"}, {"m", "n4"}, {"holds", true}}, "established", {{"holds", true}}},
      {{{"kind", "congruence"}, {"a", "n17"}, {"b", "n5"}, {"m", "n5"}, {"holds", true}}, "refuted", {{"holds", false}}},
      {{{"kind", "congruence"}, {"a", "n17"}, {"b", "n5"}, {"m", "n5"}, {"holds", false}}, "established"},
      {{{"kind", "congruence"}, {"a", "top"}, {"b", "n-1"}, {"m", "half"}, {"holds", true}}, "established"},

      {{{"kind", "gcd"}, {"a", "n12"}, {"b", "n18"}, {"value", "6"}}, "established"},
      {{{"kind", "gcd"}, {"a", "n12"}, {"b", "n18"}, {"value", "-6"}}, "refuted"},
      {{{"kind", "lcm"}, {"a", "n12"}, {"b", "n18"}, {"value", "36"}}, "established"},
      {{{"kind", "lcm"}, {"a", "n-12"}, {"b", "n18"}, {"value", "36"}}, "established"},
      {{{"kind", "lcm"}, {"a", "n12"}, {"b", "n18"}, {"value", "216"}}, "refuted"},

      {{{"kind", "bezout"}, {"a", "n240"}, {"b", "n46"}, {"u", "-9"}, {"v", "47"}, {"value", "2"}},
       "established",
       {{"reconstruction", "2"}, {"scope", "identity"}}},
      {{{"kind", "bezout"}, {"a", "n240"}, {"b", "n46"}, {"u", "1"}, {"v", "1"}, {"value", "286"}}, "established"},
      {{{"kind", "bezout"}, {"a", "n240"}, {"b", "n46"}, {"u", "-9"}, {"v", "47"}, {"value", "1"}},
       "refuted",
       {{"reconstruction", "2"}, {"scope", "identity"}}},

      {{{"kind", "inverse"}, {"a", "n3"}, {"m", "n7"}, {"candidate", {{"kind", "value"}, {"value", "5"}}}}, "established"},
      {{{"kind", "inverse"}, {"a", "n3"}, {"m", "n7"}, {"candidate", {{"kind", "value"}, {"value", "05"}}}}, "established"},
      {{{"kind", "inverse"}, {"a", "n3"}, {"m", "n7"}, {"candidate", {{"kind", "value"}, {"value", "12"}}}}, "refuted"},
      {{{"kind", "inverse"}, {"a", "n3"}, {"m", "n7"}, {"candidate", {{"kind", "value"}, {"value", "-2"}}}}, "refuted"},
      {{{"kind", "inverse"}, {"a", "n3"}, {"m", "n7"}, {"candidate", {{"kind", "none"}}}}, "refuted"},
      {{{"kind", "inverse"}, {"a", "n4"}, {"m", "n10"}, {"candidate", {{"kind", "none"}}}}, "established"},
      {{{"kind", "inverse"}, {"a", "n4"}, {"m", "n10"}, {"candidate", {{"kind", "value"}, {"value", "3"}}}}, "refuted"},

      {{{"kind", "factorProduct"}, {"n", "n12"}, {"unit", 1}, {"factors", factors({{"3", 1}, {"4", 1}})}},
       "established",
       {{"product", "12"}, {"primeCertificates", json::Value::array()}, {"scope", "factorProduct"}}},
      {{{"kind", "factorProduct"}, {"n", "n1"}, {"unit", 1}, {"factors", json::Value::array()}},
       "established",
       {{"product", "1"}, {"primeCertificates", json::Value::array()}, {"scope", "factorProduct"}}},
      {{{"kind", "factorProduct"}, {"n", "n-1"}, {"unit", -1}, {"factors", json::Value::array()}}, "established"},
      {{{"kind", "factorProduct"}, {"n", "n-12"}, {"unit", -1}, {"factors", factors({{"2", 2}, {"3", 1}})}}, "established"},
      {{{"kind", "factorProduct"}, {"n", "n12"}, {"unit", 1}, {"factors", factors({{"2", 1}, {"5", 1}})}},
       "refuted",
       {{"product", "10"}, {"expected", "12"}}},

      {{{"kind", "primeFactorisation"}, {"n", "n12"}, {"unit", 1}, {"factors", factors({{"2", 2}, {"3", 1}})}},
       "established"},
      {{{"kind", "primeFactorisation"}, {"n", "n-12"}, {"unit", 1}, {"factors", factors({{"2", 2}, {"3", 1}})}},
       "refuted",
       {{"product", "12"}, {"expected", "-12"}}},

      {with(progression_claim, {{"candidate", progression("4", "5", "2")}}), "established"},
      {with(progression_claim, {{"candidate", progression("04", "5", "+2")}}), "established"},
      {with(progression_claim, {{"candidate", progression("4", "5", "1")}}), "refuted"},
      {with(progression_claim, {{"candidate", progression("4", "10", "1")}}), "refuted"},
      {with(progression_claim, {{"candidate", {{"kind", "empty"}}}}), "refuted"},
      {with(obstructed, {{"candidate", {{"kind", "empty"}}}}), "established"},
      {with(obstructed, {{"candidate", progression("0", "5", "2")}}), "refuted"},
  };
  for (const Decided& c : cases) {
    SCOPED_TRACE(c.claim.dump());
    const json::Value result = verdict(c.claim);
    // A refuted claim carries a certificate just as an established one does, so the rule and
    // version are checked for both.
    EXPECT_EQ(result["outcome"], c.outcome);
    EXPECT_EQ(result["certificate"]["rule"], "integer-claim-v1");
    EXPECT_TRUE(json::equal(result["certificate"]["version"], 1));
    // Rows without evidence are those whose evidence is long or repeats the form of another row;
    // for them the outcome and the rule must suffice.
    if (!c.evidence.is_null()) {
      EXPECT_EQ(result["certificate"]["evidence"], c.evidence);
    }
  }
}

// Where the evidence is a whole result of another operation, it is that
// result, and its own verifier accepts it.
TEST(IntegerClaims, EvidenceIsTheOperationsOwnCheckedResult) {
  auto budget = algebra::Budget::default_();
  const json::Value gcd = verdict({{"kind", "gcd"}, {"a", "n12"}, {"b", "n18"}, {"value", "6"}})["certificate"]["evidence"];
  // The evidence is compared with a direct call of the Euclid routine on the same numbers, so a
  // shortened or rearranged copy would fail.
  EXPECT_EQ(gcd, *euclid_result(12, 18, budget));
  EXPECT_TRUE(verify_euclid(gcd).has_value());

  // The claim says that no inverse exists. The evidence that refutes it is the inverse itself, 3·5
  // = 15 ≡ 1 (mod 7).
  const json::Value inverse_of =
      verdict({{"kind", "inverse"}, {"a", "n3"}, {"m", "n7"}, {"candidate", {{"kind", "none"}}}})["certificate"]["evidence"];
  EXPECT_EQ(inverse_of["value"], "5");
  EXPECT_TRUE(verify_inverse(inverse_of).has_value());

  // Solved without listing a single solution.
  const json::Value solved = verdict({{"kind", "linearCongruenceSolutions"},
                                      {"a", "n4"},
                                      {"b", "n6"},
                                      {"m", "n10"},
                                      {"candidate", {{"kind", "empty"}}}})["certificate"]["evidence"];
  // The claim's candidate was "empty", and the evidence answers it with the true base 4. The
  // solution set is described by its progression, so no rows are needed.
  EXPECT_EQ(solved["rows"], json::Value::array());
  EXPECT_EQ(solved["solutions"]["base"], "4");
  EXPECT_TRUE(verify_congruence(solved).has_value());

  const json::Value primes = verdict({{"kind", "primeFactorisation"},
                                      {"n", "n12"},
                                      {"unit", 1},
                                      {"factors", factors({{"2", 2}, {"3", 1}})}})["certificate"]["evidence"];
  // There is one certificate per distinct base, not per power: 2^2·3 gives two. The size is
  // asserted first, since the loop below would pass on an empty list.
  ASSERT_EQ(primes["primeCertificates"].size(), 2u);
  for (const json::Value& certificate : primes["primeCertificates"]) {
    EXPECT_EQ(certificate["classification"], "prime");
    EXPECT_TRUE(verify_primality(certificate).has_value());
  }
  EXPECT_EQ(primes["product"], "12");
  EXPECT_EQ(primes["scope"], "primeFactorisation");

  // A composite base ends the check at once, whatever the product.
  const json::Value composite = verdict({{"kind", "primeFactorisation"},
                                         {"n", "n12"},
                                         {"unit", 1},
                                         {"factors", factors({{"3", 1}, {"4", 1}})}});
  // The product 3·4 matches 12, so the refutation rests on the base 4 not being prime.
  EXPECT_EQ(composite["outcome"], "refuted");
  const json::Value& found = composite["certificate"]["evidence"];
  // The factor 3 comes first in the list but is prime, so the check goes on to 4 and names that.
  EXPECT_EQ(found["nonprimeFactor"], "4");
  EXPECT_EQ(found["witness"]["classification"], "composite");
  EXPECT_TRUE(verify_primality(found["witness"]).has_value());
  // Nothing but the factor and its witness is present: the evidence holds no product.
  EXPECT_EQ(found.size(), 2u);
}

TEST(IntegerClaims, WholeResults) {
  // Comparing the complete result shows an unexpected key, which the field checks in verdict would
  // not notice.
  EXPECT_EQ(verdict({{"kind", "division"}, {"a", "n17"}, {"b", "n5"}, {"q", "3"}, {"r", "2"}}),
            (json::Value{{"certificate",
                          {{"evidence", {{"expectedQ", "3"}, {"expectedR", "2"}}}, {"rule", "integer-claim-v1"}, {"version", 1}}},
                         {"claim", {{"kind", "division"}, {"a", "n17"}, {"b", "n5"}, {"q", "3"}, {"r", "2"}}},
                         {"kind", "claim"},
                         {"outcome", "established"}}));
  // The claim also lacks r, yet the diagnostic speaks of the zero divisor, so the division is
  // judged before the claimed numbers are read. There is a diagnostic and no certificate.
  EXPECT_EQ(verdict({{"kind", "division"}, {"a", "n17"}, {"b", "n0"}, {"q", "3"}}),
            (json::Value{{"claim", {{"kind", "division"}, {"a", "n17"}, {"b", "n0"}, {"q", "3"}}},
                         {"diagnostic", {{"code", "undefined_operation"}, {"message", "Division by zero is undefined."}}},
                         {"kind", "claim"},
                         {"outcome", "unavailable"}}));
  // The claim comes back as it was given, keys the checker never reads included.
  const json::Value extra = {{"kind", "gcd"}, {"a", "n12"}, {"b", "n18"}, {"value", "6"}, {"note", {1, 2.5, "x"}}};
  EXPECT_TRUE(json::equal(verdict(extra)["claim"], extra));
}

// A row for a claim of a known kind that cannot be settled: the operation succeeds, and the code
// and message stand in the diagnostic of its result.
struct Unavailable {
  json::Value claim;
  std::string code;
  std::string message;
};

TEST(IntegerClaims, UndecidableClaimsAreUnavailable) {
  // Final values are held to 256 bits and values on the way to 512. Twice top needs 257 bits and
  // breaks the first bound. Each product top·top still fits in 512 bits, but the sum of two does
  // not, so that claim breaks the second. In the same way (2^255)^2 = 2^510 passes on the way and
  // fails at the end, while the cube, 2^765, is stopped earlier.
  const std::string over_256 = "The exact result exceeds 256 bits.";
  const std::string over_512 = "The intermediate exceeds 512 bits.";
  // A claimed number that is missing or is a JSON number gets a message with its key, such as
  // "Supply exact q.", whereas text that is no integer, such as "3.0", gets the general message
  // about decimal integers. A factor that is bare text, with no base key, counts as a missing
  // base. Inputs that hold failures make the claim unavailable with their own diagnostic; an input
  // name that does not exist is a malformed claim and stands in the Refused table.
  const Unavailable cases[] = {
      {{{"kind", "division"}, {"a", "n17"}, {"b", "n0"}, {"q", "0"}, {"r", "0"}}, "undefined_operation",
       "Division by zero is undefined."},
      {{{"kind", "division"}, {"a", "n17"}, {"b", "n5"}, {"q", "3"}}, "integer_required", "Supply exact r."},
      {{{"kind", "division"}, {"a", "n17"}, {"b", "n5"}, {"q", 3}, {"r", "2"}}, "integer_required", "Supply exact q."},
      {{{"kind", "division"}, {"a", "n17"}, {"b", "n5"}, {"q", "3.0"}, {"r", "2"}}, "integer_required",
       "Supply a signed decimal integer."},
      {{{"kind", "congruence"}, {"a", "n17"}, {"b", "n5"}, {"m", "n0"}, {"holds", true}}, "modulus_domain",
       "Choose a positive modulus."},
      {{{"kind", "congruence"}, {"a", "n17"}, {"b", "n5"}, {"m", "n-1"}, {"holds", true}}, "modulus_domain",
       "Choose a positive modulus."},
      {{{"kind", "gcd"}, {"a", "n12"}, {"b", "n18"}}, "integer_required", "Supply exact value."},
      {{{"kind", "lcm"}, {"a", "n12"}, {"b", "n18"}}, "integer_required", "Supply exact value."},
      // Consecutive integers are coprime: their lcm is their 512-bit product.
      {{{"kind", "lcm"}, {"a", "top"}, {"b", "top-1"}, {"value", "1"}}, "integer_required", "Supply exact value."},
      {{{"kind", "bezout"}, {"a", "top"}, {"b", "n0"}, {"u", "2"}, {"v", "0"}, {"value", "0"}}, "computation_limit",
       over_256},
      {{{"kind", "bezout"},
        {"a", "top"},
        {"b", "top"},
        {"u", decimal(testing::power_of_two(256) - 1)},
        {"v", decimal(testing::power_of_two(256) - 1)},
        {"value", "0"}},
       "computation_limit",
       over_512},
      {{{"kind", "inverse"}, {"a", "n3"}, {"m", "n1"}, {"candidate", {{"kind", "none"}}}}, "modulus_domain",
       "An inverse requires a modulus of at least two."},
      // The modulus is judged before the candidate is looked at.
      {{{"kind", "inverse"}, {"a", "n3"}, {"m", "n1"}}, "modulus_domain", "An inverse requires a modulus of at least two."},
      {{{"kind", "inverse"}, {"a", "n3"}, {"m", "n0"}, {"candidate", {{"kind", "none"}}}}, "modulus_domain",
       "Choose a positive modulus."},
      {{{"kind", "inverse"}, {"a", "n3"}, {"m", "n7"}, {"candidate", {{"kind", "value"}}}}, "integer_required",
       "Supply exact value."},
      {{{"kind", "factorProduct"}, {"n", "n12"}, {"unit", 1}, {"factors", {{{"exponent", 1}}}}}, "integer_required",
       "Supply exact base."},
      {{{"kind", "factorProduct"}, {"n", "n12"}, {"unit", 1}, {"factors", {"2"}}}, "integer_required", "Supply exact base."},
      {{{"kind", "factorProduct"}, {"n", "half"}, {"unit", 1}, {"factors", factors({{decimal(testing::power_of_two(255)), 3}})}},
       "computation_limit", over_512},
      {{{"kind", "factorProduct"}, {"n", "half"}, {"unit", 1}, {"factors", factors({{decimal(testing::power_of_two(255)), 2}})}},
       "computation_limit", over_256},
      {{{"kind", "linearCongruenceSolutions"}, {"a", "n4"}, {"b", "n6"}, {"m", "n0"}, {"candidate", {{"kind", "empty"}}}},
       "modulus_domain", "Choose a positive modulus."},
      {{{"kind", "linearCongruenceSolutions"},
        {"a", "n4"},
        {"b", "n6"},
        {"m", "n10"},
        {"candidate", {{"kind", "residueProgression"}, {"base", "4"}, {"period", "5"}}}},
       "integer_required", "Supply exact count."},
      {{{"kind", "gcd"}, {"a", "gone"}, {"b", "n18"}, {"value", "6"}}, "missing_input", "Give x a value."},
      {{{"kind", "gcd"}, {"a", "n12"}, {"b", "odd"}, {"value", "6"}}, "integer_required", "This value is not an integer."},
  };
  for (const Unavailable& c : cases) {
    SCOPED_TRACE(c.claim.dump());
    const json::Value result = verdict(c.claim);
    EXPECT_EQ(result["outcome"], "unavailable");
    EXPECT_EQ(result["diagnostic"], (json::Value{{"code", c.code}, {"message", c.message}}));
    // Without a decision there is nothing to certify.
    EXPECT_FALSE(result.contains("certificate"));
  }
}

// A row for a claim that fails the operation: the code and message belong to the returned error,
// not to a diagnostic inside a result.
struct Refused {
  json::Value claim;
  std::string code;
  std::string message;
};

TEST(IntegerClaims, MalformedClaimsFail) {
  const std::string ascending = "Use distinct ascending factors of at least two.";
  const std::string exponents = "Use exponents from one to 256.";
  const std::string unit = "The sign unit is 1 or -1.";
  const std::string canonical = "Use a canonical nonempty residue progression.";
  // Builds a factorProduct claim for 12. A discarded value as the unit leaves the key out, so an
  // absent unit can be tested apart from one of the wrong type.
  const auto product = [](json::Value unit_value, json::Value list) {
    json::Value claim = {{"kind", "factorProduct"}, {"n", "n12"}, {"factors", std::move(list)}};
    if (!unit_value.is_discarded()) claim["unit"] = std::move(unit_value);
    return claim;
  };
  // A correct factor list for 12, so the unit is the one fault in the rows that use it.
  const json::Value twelve = factors({{"2", 2}, {"3", 1}});
  // One entry over the limit. The bases 2 to 258 ascend and the exponents are valid, so the length
  // alone is at fault.
  json::Value too_many = json::Value::array();
  for (int i = 0; i < 257; ++i) too_many.push_back({{"base", std::to_string(i + 2)}, {"exponent", 1}});
  const auto solutions = [](json::Value candidate) {
    return json::Value{{"kind", "linearCongruenceSolutions"}, {"a", "n4"}, {"b", "n6"}, {"m", "n10"}, {"candidate", candidate}};
  };
  // As with the unit above, a discarded candidate means that the key is left out.
  const auto inverse_of = [](json::Value candidate) {
    json::Value claim = {{"kind", "inverse"}, {"a", "n3"}, {"m", "n7"}};
    if (!candidate.is_discarded()) claim["candidate"] = std::move(candidate);
    return claim;
  };
  // Null would be an ordinary JSON value, so the absent key needs a marker that cannot be mistaken
  // for one.
  const json::Value absent(json::Value::value_t::discarded);
  // Where a row has several faults, the expected message shows which is met first: a congruence
  // without "holds" fails on that even though its modulus is zero. The unit 2^64 - 1 would turn
  // into -1, a valid unit, if it were read as a signed number, so it has to be refused. Fractions
  // such as 1.0 and 2.0 do not pass as integers. Base 9 with period 5 names the same residues as
  // base 4, but a canonical base lies from 0 to period - 1.
  const Refused cases[] = {
      {nullptr, "claim_required", "Choose a claim kind."},
      {"gcd", "claim_required", "Choose a claim kind."},
      {{{"a", "n1"}}, "claim_required", "Choose a claim kind."},
      {{{"kind", 3}}, "claim_required", "Choose a claim kind."},
      // The kind is judged before any of its keys.
      {{{"kind", "Division"}, {"a", "nowhere"}}, "claim_unavailable", "Choose a registered concrete integer claim."},
      {{{"kind", "primality"}}, "claim_unavailable", "Choose a registered concrete integer claim."},
      {{{"kind", "gcd"}, {"a", "nowhere"}, {"b", "n18"}, {"value", "6"}}, "input_required",
       "Choose an input from this Numbers item."},
      {{{"kind", "gcd"}, {"b", "n18"}, {"value", "6"}}, "input_required", "Choose input a."},
      {{{"kind", "divisibility"}, {"a", "n3"}, {"b", "n12"}, {"holds", "true"}}, "claim_required",
       "State true or false for this relation."},
      {{{"kind", "congruence"}, {"a", "n3"}, {"b", "n12"}, {"m", "n0"}}, "claim_required",
       "State true or false for this relation."},
      {inverse_of(absent), "invalid_claim", "Supply an inverse representative or choose none."},
      {inverse_of({{"kind", "Value"}, {"value", "5"}}), "invalid_claim", "Supply an inverse representative or choose none."},
      {inverse_of({{"kind", 1}}), "invalid_claim", "Supply an inverse representative or choose none."},
      {inverse_of("none"), "invalid_claim", "Supply an inverse representative or choose none."},
      {product(2, twelve), "invalid_claim", unit},
      {product(1.0, twelve), "invalid_claim", unit},
      {product("1", twelve), "invalid_claim", unit},
      {product(absent, twelve), "invalid_claim", unit},
      {product(json::Value(std::uint64_t{18'446'744'073'709'551'615u}), twelve), "invalid_claim", unit},
      {product(1, nullptr), "invalid_claim", "Supply at most 256 factors."},
      {product(1, {{"base", "2"}, {"exponent", 2}}), "invalid_claim", "Supply at most 256 factors."},
      {product(1, too_many), "invalid_claim", "Supply at most 256 factors."},
      {product(1, factors({{"4", 1}, {"3", 1}})), "invalid_claim", ascending},
      {product(1, factors({{"1", 1}, {"12", 1}})), "invalid_claim", ascending},
      {product(1, factors({{"2", 1}, {"2", 1}, {"3", 1}})), "invalid_claim", ascending},
      {product(1, factors({{"-3", 1}})), "invalid_claim", ascending},
      {product(1, factors({{"2", 0}})), "invalid_claim", exponents},
      {product(1, factors({{"2", 257}})), "invalid_claim", exponents},
      {product(1, factors({{"2", -1}})), "invalid_claim", exponents},
      {product(1, factors({{"2", 2.0}})), "invalid_claim", exponents},
      {product(1, factors({{"2", "2"}})), "invalid_claim", exponents},
      {product(1, {{{"base", "2"}}}), "invalid_claim", exponents},
      {solutions({{"kind", "all"}}), "invalid_claim", "Describe all solutions as empty or a canonical progression."},
      {solutions(nullptr), "invalid_claim", "Describe all solutions as empty or a canonical progression."},
      {solutions(progression("9", "5", "2")), "invalid_claim", canonical},
      {solutions(progression("5", "5", "2")), "invalid_claim", canonical},
      {solutions(progression("-1", "5", "2")), "invalid_claim", canonical},
      {solutions(progression("0", "0", "2")), "invalid_claim", canonical},
      {solutions(progression("0", "5", "0")), "invalid_claim", canonical},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.claim.dump());
    expect_failure(checked(c.claim), c.code, c.message);
  }
  // Arguments with no claim at all, or arguments that are no object.
  for (const json::Value& arguments : {json::Value::object(), json::Value(nullptr), json::Value::array()}) {
    // None of these arguments yields a claim, and they fail exactly like a claim without a kind.
    auto budget = algebra::Budget::default_();
    expect_failure(calculate(claim_cells(), "check_integer_claim", arguments, budget), "claim_required",
                   "Choose a claim kind.");
  }
}

TEST(IntegerClaims, FactorListsAtTheirBounds) {
  // 256 bases are allowed; 2·3·…·257 passes 512 bits on the way.
  json::Value widest = json::Value::array();
  for (int i = 0; i < 256; ++i) widest.push_back({{"base", std::to_string(i + 2)}, {"exponent", 1}});
  // A list of this length is well formed, so the claim reaches the multiplication and ends as
  // unavailable, where one more factor would fail the operation.
  const json::Value many = verdict({{"kind", "factorProduct"}, {"n", "n12"}, {"unit", 1}, {"factors", widest}});
  EXPECT_EQ(many["diagnostic"]["message"], "The intermediate exceeds 512 bits.");

  // Exponent 256 is allowed; each multiplication is one integer visit.
  auto budget = algebra::Budget::default_();
  const auto power = checked(
      {{"kind", "factorProduct"}, {"n", "n1"}, {"unit", 1}, {"factors", factors({{"2", 256}})}}, budget);
  ASSERT_TRUE(power.has_value());
  EXPECT_EQ((*power)["outcome"], "unavailable");  // 2^256 passes the 512-bit guard, then fails the 256-bit bound
  EXPECT_EQ((*power)["diagnostic"]["message"], "The exact result exceeds 256 bits.");
  // One visit for the operation and 256 for the multiplications, so the power is built one factor
  // at a time and not by repeated squaring.
  EXPECT_EQ(budget.integer_visits, 1u + 256u);

  auto spent = algebra::Budget::default_();
  // 2^255 is exactly the input "half" and fits in 256 bits, so with one exponent less than above
  // the claim can be decided.
  const auto half = checked({{"kind", "primeFactorisation"}, {"n", "half"}, {"unit", 1}, {"factors", factors({{"2", 255}})}},
                            spent);
  ASSERT_TRUE(half.has_value());
  EXPECT_EQ((*half)["outcome"], "established");
  EXPECT_EQ(spent.integer_visits, 1u + 255u);  // 2 is proven prime without a trial

  // The integer-visit limit makes the claim undecidable, not failed.
  auto nearly = algebra::Budget::default_();
  // At most ten visits remain for a power that needs 200 multiplications, so the limit is reached
  // partway through the product.
  nearly.integer_visits = algebra::Budget::kVisitLimit - 10;
  const auto stopped = checked({{"kind", "factorProduct"}, {"n", "n1"}, {"unit", 1}, {"factors", factors({{"2", 200}})}},
                               nearly);
  ASSERT_TRUE(stopped.has_value());
  // Running out of visits is reported inside a result. Cancellation, by contrast, fails the
  // operation.
  EXPECT_EQ((*stopped)["outcome"], "unavailable");
  EXPECT_EQ((*stopped)["diagnostic"]["code"], "computation_limit");
}

TEST(IntegerClaims, OpenPrimalityLeavesAMatchingFactorisationUnavailable) {
  // 10^12 + 39 is prime, but proving it needs 500,000 trials: the search stops.
  const json::Value large = {{"kind", "primeFactorisation"},
                             {"n", "n1000000000039"},
                             {"unit", 1},
                             {"factors", factors({{"1000000000039", 1}})}};
  // The single factor equals n, so the product matches and the open question is whether that
  // factor is prime.
  const json::Value open = verdict(large);
  EXPECT_EQ(open["outcome"], "unavailable");
  EXPECT_EQ(open["diagnostic"],
            (json::Value{{"code", "computation_limit"}, {"message", "A candidate factor's primality remains unresolved."}}));
  // As a mere product it is decided; with the wrong product it is refuted all the same.
  json::Value plain = large;
  // A factorProduct claim makes no statement about primality, so the costly search is not needed.
  plain["kind"] = "factorProduct";
  EXPECT_EQ(verdict(plain)["outcome"], "established");
  json::Value wrong = large;
  // With n set to 101 the product cannot match, and that refutes the claim whether or not the
  // factor is prime. An unresolved factor must therefore not end the check before the product is
  // compared, as a composite one does.
  wrong["n"] = "n101";
  EXPECT_EQ(verdict(wrong)["certificate"]["evidence"], (json::Value{{"product", "1000000000039"}, {"expected", "101"}}));

  // Two primes near 1.2·10^10 each need about 55,000 trials; the steps are
  // shared, so the first is proven and the second stays open.
  const json::Value two = {{"kind", "primeFactorisation"},
                           {"n", "n144000001968000006643"},
                           {"unit", 1},
                           {"factors", factors({{"12000000073", 1}, {"12000000091", 1}})}};
  // The product of the two factors is exactly n, so no mismatch can decide the claim. The square
  // root of 1.2·10^10 is about 109,500 and half of the numbers below it are odd, hence about
  // 55,000 trials for one factor and 110,000 for both.
  EXPECT_EQ(verdict(two)["diagnostic"]["message"], "A candidate factor's primality remains unresolved.");
}

TEST(IntegerClaims, ClaimTextLimit) {
  // The pad key is already present with empty text, so its name and quotes are part of the
  // measured length.
  json::Value claim = {{"kind", "gcd"}, {"a", "n12"}, {"b", "n18"}, {"value", "6"}, {"pad", ""}};
  const std::size_t base = json::write(claim).size();
  // An "x" is written without escaping and adds one byte, so the claim's text comes out at exactly
  // the limit. The assertion below confirms this before the outcome is judged.
  claim["pad"] = std::string(claims::kMaxClaimBytes - base, 'x');
  ASSERT_EQ(json::write(claim).size(), claims::kMaxClaimBytes);
  EXPECT_EQ(verdict(claim)["outcome"], "established");
  // One byte more is refused, and as an error of the operation rather than as an unavailable
  // claim.
  claim["pad"] = std::string(claims::kMaxClaimBytes - base + 1, 'x');
  expect_failure(checked(claim), "input_limit", "Keep a claim within 32 KiB.");
  // The limit comes before the kind is read.
  expect_failure(checked({{"kind", 7}, {"pad", std::string(40'000, 'x')}}), "input_limit", "Keep a claim within 32 KiB.");
}

TEST(IntegerClaims, CancellationFailsTheOperation) {
  auto canceled = testing::canceled_budget();
  // This calls the checker directly, without the dispatcher in front, so the cancellation has to
  // be noticed during the check itself.
  expect_failure(claims::check(claim_cells(), {{"claim", {{"kind", "gcd"}, {"a", "n12"}, {"b", "n18"}, {"value", "6"}}}},
                               canceled),
                 "canceled", "The calculation was canceled.");
  // The flag stays false throughout, so the probe below is what cancels this run.
  auto flag = std::make_shared<std::atomic<bool>>(false);
  auto budget = algebra::Budget::new_(flag);
  int calls = 0;
  // The first three calls return false and the fourth returns true, so the cancellation arrives
  // while the work is under way and not at its start.
  budget.probe = [&calls] { return ++calls > 3; };
  // Fifty multiplications give the probe time to reach its fourth call. Run to the end, the claim
  // would be refuted, as 2^50 is not 1, so an error here shows that the work stopped early and
  // that the cancellation was not turned into an unavailable result.
  expect_failure(claims::check(claim_cells(),
                               {{"claim",
                                 {{"kind", "factorProduct"}, {"n", "n1"}, {"unit", 1}, {"factors", factors({{"2", 50}})}}}},
                               budget),
                 "canceled", "The calculation was canceled.");
}

}  // namespace
}  // namespace lumaro::integers
