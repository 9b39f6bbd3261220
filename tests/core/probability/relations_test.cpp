// Relations between two events, claim checking and order groups, run through
// the operation dispatcher on a built engine.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <string>

#include "core/probability/engine.hpp"
#include "core/probability/operations.hpp"
#include "tests/core/probability/support.hpp"

namespace lumaro::probability::relation_tests {
namespace {

using testing::expect_failure;
using testing::J;

// Writes a fraction as JSON text for comparison with written results. The digits are used as
// given, without reducing, so the caller must pass lowest terms, and the denominator comes first
// to match the written key order.
std::string q(std::string_view numerator, std::string_view denominator) {
  return R"({"denominator":")" + std::string(denominator) + R"(","numerator":")" + std::string(numerator) + "\"}";
}

// A fair die of six atoms a..f with named events and a face value.
json::Value die() {
  json::Value m = testing::atoms_model(6);
  // "even" and "low" share only b, "one" and "two" share nothing, and "never" is empty. Between
  // them they supply the overlapping, disjoint and zero-probability cases used below.
  m["events"] = J(R"([
    {"id":"even","name":"Even","expression":{"kind":"outcomes","keys":[{"kind":"atom","id":"b"},{"kind":"atom","id":"d"},{"kind":"atom","id":"f"}]}},
    {"id":"low","name":"Low","expression":{"kind":"outcomes","keys":[{"kind":"atom","id":"a"},{"kind":"atom","id":"b"}]}},
    {"id":"one","name":"One","expression":{"kind":"outcomes","keys":[{"kind":"atom","id":"a"}]}},
    {"id":"two","name":"Two","expression":{"kind":"outcomes","keys":[{"kind":"atom","id":"b"}]}},
    {"id":"never","name":"Never","expression":{"kind":"empty"}}])");
  json::Value entries = json::Value::array();
  for (int i = 0; i < 6; ++i)
    entries.push_back({{"outcome", testing::atom(std::string(1, static_cast<char>('a' + i)))},
                       {"inputId", "v" + std::to_string(i + 1)}});
  // The variable's id is X and Face is only its name; claims refer to it by id.
  m["variables"] = json::Value::array({{{"id", "X"}, {"name", "Face"}, {"definition", {{"kind", "valueTable"}, {"entries", entries}}}}});
  return m;
}

// Faces 1 to 6 on equally likely atoms give the mean 21/6 = 7/2 and the variance 91/6 - 49/4 =
// 35/12, the figures claimed below.
json::Value die_values() {
  json::Value values = json::Value::object();
  for (int i = 1; i <= 6; ++i) values["v" + std::to_string(i)] = {{"status", "exact"}, {"value", std::to_string(i)}};
  return values;
}

struct Model {
  model::Specification spec;
  json::Value values;
};

// Builds a new engine for each call, so no state passes from one request to the next. The budget
// is taken by value, which lets a test hand over a nearly spent one without affecting other calls.
core::Result<json::Value> op(const Model& s, std::string_view name, const json::Value& request,
                             algebra::Budget budget = testing::budget()) {
  auto built = engine::Engine::new_(s.spec, s.values, budget);
  // A model that cannot be built returns its error the same way as a refused operation, so
  // expect_failure sees either.
  if (!built) return std::unexpected(built.error());
  return operations::calculate(*built, name, request, budget);
}

TEST(ProbabilityRelation, RegionsAndDerivedFigures) {
  const Model s{testing::read(die()), die_values()};
  struct Row {
    const char* request;
    const char* figures;  // the exact result without the common keys
  };
  // The regions are listed as both, left only, right only, neither. For even and low these are
  // {b}, {d,f}, {a} and {c,e}, hence 1/6, 1/3, 1/6, 1/3. The X names stand for fractions: X136 is
  // 1/36 and X23 is 2/3.
  const Row rows[] = {
      // Even and low: independent (1/6 = 1/2 x 1/3), overlapping in b.
      {R"({"left":"even","right":"low"})",
       R"({"disjoint":false,"independent":true,"intersection":)" "X16" R"(,"kind":"relation","left":)" "X12"
       R"(,"leftGivenRight":)" "X12" R"(,"overlapWitness":{"id":"b","kind":"atom"},"product":)" "X16"
       R"(,"regions":[)" "X16,X13,X16,X13" R"(],"right":)" "X13" R"(,"rightGivenLeft":)" "X13"
       R"(,"status":"exact","union":)" "X23" "}"},
      // Two faces: disjoint, and dependent since both have positive probability.
      {R"({"left":"one","right":"two"})",
       R"({"disjoint":true,"independent":false,"intersection":)" "X0" R"(,"kind":"relation","left":)" "X16"
       R"(,"leftGivenRight":)" "X0" R"(,"overlapWitness":null,"product":)" "X136"
       R"(,"regions":[)" "X0,X16,X16,X23" R"(],"right":)" "X16" R"(,"rightGivenLeft":)" "X0"
       R"(,"status":"exact","union":)" "X13" "}"},
      // An event of probability 0: independent of everything, its conditionals null.
      {R"({"left":"even","right":"never"})",
       R"({"disjoint":true,"independent":true,"intersection":)" "X0" R"(,"kind":"relation","left":)" "X12"
       R"(,"leftGivenRight":null,"overlapWitness":null,"product":)" "X0"
       R"(,"regions":[)" "X0,X12,X0,X12" R"(],"right":)" "X0" R"(,"rightGivenLeft":)" "X0"
       R"(,"status":"exact","union":)" "X12" "}"},
      // Conditioned on the left event itself: left is 1, regions 2 and 3 vanish.
      {R"({"left":"low","right":{"kind":"ref","eventId":"even"},"given":"low"})",
       R"({"disjoint":false,"independent":true,"intersection":)" "X12" R"(,"kind":"relation","left":)" "X1"
       R"(,"leftGivenRight":)" "X1" R"(,"overlapWitness":{"id":"b","kind":"atom"},"product":)" "X12"
       R"(,"regions":[)" "X12,X12,X0,X0" R"(],"right":)" "X12" R"(,"rightGivenLeft":)" "X12"
       R"(,"status":"exact","union":)" "X1" "}"},
  };
  const auto expand = [](std::string text) {
    // Longer names must come before their prefixes: if X13 were replaced first, X136 would turn
    // into one third followed by a stray 6. X1 begins four of the others and so comes last. The
    // replacement text holds no X, so the search for each name ends.
    const std::pair<const char*, std::string> names[] = {{"X136", q("1", "36")}, {"X16", q("1", "6")},
                                                         {"X13", q("1", "3")},   {"X12", q("1", "2")},
                                                         {"X23", q("2", "3")},   {"X0", q("0", "1")},
                                                         {"X1", q("1", "1")}};
    for (const auto& [name, value] : names)
      for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, std::string(name).size(), value);
    return text;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.request);
    auto result = op(s, "probability_relation", J(row.request));
    ASSERT_TRUE(result.has_value()) << result.error().message;
    json::Value figures = *result;
    // These two keys depend on the condition rather than on the relation, and are checked on their
    // own after the loop.
    figures.erase("given");
    figures.erase("denominator");
    EXPECT_EQ(json::write(figures), expand(row.figures));
  }
  auto low = op(s, "probability_relation", J(R"({"left":"low","right":"even","given":"low"})"));
  // The denominator is the mass of the condition: low holds two of the six atoms.
  EXPECT_EQ(json::write((*low)["denominator"]), q("1", "3"));
  // A condition given by name comes back as the expression of that event, not as the name "low".
  EXPECT_EQ(json::write((*low)["given"]), R"({"keys":[{"id":"a","kind":"atom"},{"id":"b","kind":"atom"}],"kind":"outcomes"})");
}

TEST(ProbabilityRelation, RefusalsAndAStoppedScan) {
  const Model s{testing::read(die()), die_values()};
  expect_failure(op(s, "probability_relation", J(R"({"right":"even"})")), "invalid_probability", "Choose an event.");
  // Both sides are bad here, and the message is the one for the left, so the left event is read
  // first.
  expect_failure(op(s, "probability_relation", J(R"({"left":"odd","right":7})")), "invalid_probability",
                 "Choose a named event in this model.");
  // With a good left side the fault on the right shows: 7 is neither an event name nor an
  // expression object.
  expect_failure(op(s, "probability_relation", J(R"({"left":"even","right":7})")), "invalid_probability",
                 "Use a typed event expression.");
  // Four outcomes examined before the candidate limit: unconditioned lower bounds.
  auto tight = testing::budget();
  // Starting the count at 99,996 leaves four steps to the limit of 100,000, so a small die can
  // reach it.
  tight.candidates = 99'996;
  auto partial = op(s, "probability_relation", J(R"({"left":"even","right":"low","given":{"kind":"not","term":{"kind":"ref","eventId":"one"}}})"),
                    std::move(tight));
  ASSERT_TRUE(partial.has_value()) << partial.error().message;
  // The scan covers a to d, a mass of 4/6 = 2/3 that includes a although the condition excludes
  // it. Within the condition b is in both events, d in even only and c in neither, giving 1/6,
  // 1/6, 0, 1/6. These bounds are not divided by the condition's 5/6. Unlike a plain name, the
  // reference nested inside "not" is returned as it was sent.
  EXPECT_EQ(json::write(*partial),
            R"({"denominator":)" + q("5", "6") +
                R"(,"diagnostic":{"code":"computation_limit","message":"This traversal reached 100,000 candidates."},)"
                R"("examinedMass":)" + q("2", "3") + R"(,"given":{"kind":"not","term":{"eventId":"one","kind":"ref"}},)"
                R"("kind":"relation","regionLowerBounds":[)" + q("1", "6") + "," + q("1", "6") + "," + q("0", "1") + "," +
                q("1", "6") + R"(],"scanned":4,"status":"partial"})");
}

TEST(ProbabilityClaim, ClaimsAreEstablishedOrRefutedExactly) {
  const Model s{testing::read(die()), die_values()};
  struct Row {
    const char* claim;
    const char* outcome;
  };
  // Claim values are compared as numbers, so "0.5", " 2/6 " and "3.5000" all match their reduced
  // fractions. Events "one" and "two" have the intersection 0 but the product 1/36, so the claim
  // that they are not independent is established. Given even, the mean is (2 + 4 + 6)/3 = 4.
  const Row rows[] = {
      {R"({"kind":"probability","eventId":"even","value":"0.5"})", "established"},
      {R"({"kind":"probability","eventId":"even","value":"1/3"})", "refuted"},
      {R"({"kind":"probability","event":{"kind":"ref","eventId":"low"},"value":" 2/6 "})", "established"},
      {R"({"kind":"probability","eventId":"even","given":"low","value":"1/2"})", "established"},
      {R"({"kind":"independence","leftEventId":"even","rightEventId":"low","holds":true})", "established"},
      {R"({"kind":"independence","leftEventId":"even","rightEventId":"low","holds":false})", "refuted"},
      {R"({"kind":"independence","leftEventId":"one","rightEventId":{"kind":"ref","eventId":"two"},"holds":false})",
       "established"},
      {R"({"kind":"expectation","variableId":"X","value":"7/2"})", "established"},
      {R"({"kind":"expectation","variableId":"X","value":"3.5000"})", "established"},
      {R"({"kind":"expectation","variableId":"X","given":"even","value":"4"})", "established"},
      {R"({"kind":"variance","variableId":"X","value":"35/12"})", "established"},
      {R"({"kind":"variance","variableId":"X","value":"3"})", "refuted"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.claim);
    const json::Value claimed = J(row.claim);
    auto result = op(s, "check_probability_claim", json::Value{{"claim", claimed}});
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ((*result)["outcome"], row.outcome);
    // Refuted claims have this status too: it tells that the judgement is exact, not that the
    // claim is true.
    EXPECT_EQ((*result)["status"], "exact");
    EXPECT_EQ((*result)["kind"], "claim");
    // The claim is returned as it was sent, so " 2/6 " is neither trimmed nor reduced in the
    // answer.
    EXPECT_TRUE(json::equal((*result)["claim"], claimed));
    // The calculation is the whole answer of the operation run, its common keys included.
    EXPECT_TRUE((*result)["calculation"].contains("given"));
    EXPECT_TRUE((*result)["calculation"].contains("denominator"));
  }
  // A distribution run for a claim lists no rows.
  auto moments = op(s, "check_probability_claim", J(R"({"claim":{"kind":"expectation","variableId":"X","value":"1"}})"));
  EXPECT_TRUE((*moments)["calculation"]["rows"].empty());
  // The condition comes from the claim, not from the request.
  auto conditioned = op(s, "check_probability_claim",
                        J(R"({"given":"low","claim":{"kind":"probability","eventId":"even","value":"1/2"}})"));
  // Had the request's "low" been applied, the denominator would be 1/3. It is 1 because the claim
  // itself carries no condition.
  EXPECT_EQ(json::write((*conditioned)["denominator"]), q("1", "1"));
}

TEST(ProbabilityClaim, RefusalsAndUnavailableJudgements) {
  const Model s{testing::read(die()), die_values()};
  struct Row {
    const char* request;
    const char* message;
  };
  // The kind is matched with its exact case, so "Probability" is unknown. A value must be text:
  // the JSON number 0.5 is refused with the same message as a missing value.
  const Row rows[] = {
      {R"({})", "Choose a probability, independence, expectation or variance claim."},
      {R"({"claim":{"kind":"Probability","eventId":"even","value":"1/2"}})",
       "Choose a probability, independence, expectation or variance claim."},
      {R"({"claim":{"kind":"independence","leftEventId":"even","rightEventId":"low","holds":"yes"}})",
       "State whether independence is claimed."},
      {R"({"claim":{"kind":"independence","rightEventId":"low","holds":true}})", "Choose an event."},
      {R"({"claim":{"kind":"probability","eventId":"even","value":0.5}})", "Supply an exact claim value."},
      {R"({"claim":{"kind":"probability","eventId":"even"}})", "Supply an exact claim value."},
      {R"({"claim":{"kind":"expectation","variableId":"Y","value":"1"}})", "Choose a numeric variable in this model."},
      {R"({"claim":{"kind":"probability","eventId":"even","value":"1/2/3"}})", "Use one rational denominator."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.request);
    // Each row runs against the same valid model, so the message can only concern the claim.
    expect_failure(op(s, "check_probability_claim", J(row.request)), "invalid_probability", row.message);
  }
  // A condition of mass zero read from the claim fails before the claim kind is looked at.
  expect_failure(op(s, "check_probability_claim", J(R"({"claim":{"given":"never"}})")), "undefined_conditioning",
                 "This event has probability zero; conditional probability is undefined.");
  // An enumerated event stopped by the budget: the claim is unavailable, not an error.
  auto tight = testing::budget();
  // Leaves two steps before the limit, too few for the six atoms.
  tight.candidates = 99'998;
  // "Not empty" holds everywhere, so this event equals even and 1/2 is its true probability. Only
  // the stopped scan keeps the claim from being established.
  auto unavailable = op(s, "check_probability_claim",
                        J(R"({"claim":{"kind":"probability","value":"1/2","event":{"kind":"all","terms":[{"kind":"ref","eventId":"even"},{"kind":"not","term":{"kind":"empty"}}]}}})"),
                        std::move(tight));
  ASSERT_TRUE(unavailable.has_value()) << unavailable.error().message;
  EXPECT_EQ((*unavailable)["outcome"], "unavailable");
  // The outer status stays exact although the calculation inside is partial, so a reader has to
  // look at the outcome to learn that no judgement was reached.
  EXPECT_EQ((*unavailable)["status"], "exact");
  EXPECT_EQ((*unavailable)["calculation"]["status"], "partial");
}

TEST(ProbabilityClaim, ExpectationsAreJudgedPastTheDistributionTable) {
  // The 4,186 pairs drawn with repetition from 91 members, member i worth 2^i:
  // every pair has its own sum, so the table is dropped past 4,096 values
  // while the moments stay exact. Each member is expected 2/91 times, so
  // E = (2/91)(2^91 - 1).
  const int n = 91;
  // Drawn without order and with repetition, 91 members give 91 * 92 / 2 = 4,186 pairs, just over
  // the 4,096 values the table may hold.
  json::Value m = testing::counting_model("[" + testing::named_pool(n) + "]", testing::draw("d", 2, false, true));
  json::Value sums = json::Value::array();
  json::Value values = json::Value::object();
  // An arbitrary-precision integer is needed, since the last member is worth 2^90.
  mpz_class worth = 1;
  // Powers of two keep the sums apart: members i and j set two different bits, while member i
  // taken twice gives the single bit 2^(i+1). No two pairs can therefore merge into one table row.
  for (int i = 0; i < n; ++i, worth *= 2) {
    sums.push_back({{"member", testing::member_ref("p", "p" + std::to_string(i))}, {"inputId", "x" + std::to_string(i)}});
    values["x" + std::to_string(i)] = {{"status", "exact"}, {"value", worth.get_str()}};
  }
  m["variables"] = json::Value::array(
      {{{"id", "X"}, {"name", "X"}, {"definition", {{"kind", "memberSum"}, {"path", json::Value::array()}, {"values", sums}}}}});
  const Model s{testing::read(m), values};
  // After the loop worth is 2^91, so worth - 1 is the total of all the members' values.
  mpq_class expected(2 * (worth - 1), n);
  expected.canonicalize();
  const json::Value request{{"claim", {{"kind", "expectation"}, {"variableId", "X"}, {"value", expected.get_str()}}}};
  auto result = op(s, "check_probability_claim", request, testing::frozen_budget());
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ((*result)["calculation"]["distributionStatus"], "limitExceeded") << json::write((*result)["calculation"]);
  // The empty rows below prove little alone, because a claim lists no rows in any case. The null
  // count and the limit status are what show that the table was given up.
  EXPECT_TRUE((*result)["calculation"]["valueCount"].is_null());
  EXPECT_TRUE((*result)["calculation"]["rows"].empty());
  EXPECT_EQ((*result)["outcome"], "established");
}

// ---- order groups ----------------------------------------------------------

json::Value pairs(bool ordered = true) {
  // Two draws with repetition from p0, p1 and p2: nine outcomes when ordered, six when not.
  return testing::counting_model("[" + testing::named_pool(3) + "]", testing::draw("d", 2, ordered, true));
}

TEST(ProbabilityOrderGroups, CountedAndScannedProbabilitiesAgree) {
  const Model uniform{testing::read(pairs()), json::Value::object()};
  // No law is set on this model, so its probabilities can come from counting; the weighted model
  // further down must reach the same figures by another path.
  auto counted = op(uniform, "probability_order_groups", J("{}"));
  ASSERT_TRUE(counted.has_value()) << counted.error().message;
  ASSERT_EQ((*counted)["status"], "exact");
  // Nine ordered pairs fall into six groups, three doubles and three mixed pairs. They are listed
  // as p0p0, p0p1, p0p2, p1p1, p1p2, p2p2, and the indices below rely on that order.
  ASSERT_EQ((*counted)["groups"].size(), 6u);
  // {p0,p0} once, {p0,p1} twice among the nine ordered pairs.
  EXPECT_EQ(json::write((*counted)["groups"][0]["probability"]), q("1", "9"));
  EXPECT_EQ(json::write((*counted)["groups"][1]["probability"]), q("2", "9"));
  for (const json::Value& row : (*counted)["projection"]) {
    // Mass is the share of the whole space and probability the share within the condition. With no
    // condition the two are equal.
    EXPECT_EQ(json::write(row["mass"]), q("1", "9"));
    EXPECT_EQ(json::write(row["probability"]), q("1", "9"));
  }
  auto explicit_whole = op(uniform, "probability_order_groups", J(R"({"given":{"kind":"whole"}})"));
  // Stating the whole space as the condition must give the same groups as stating none.
  EXPECT_EQ(json::write((*explicit_whole)["groups"]), json::write((*counted)["groups"]));

  // The same space under equal relative weights is scanned, and agrees.
  json::Value weighted = pairs();
  json::Value entries = json::Value::array();
  json::Value values = json::Value::object();
  // Numbers the inputs along the pairs as 3a + b, so the pair (p2, p1) reads w7.
  int r = 0;
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b, ++r) {
      // Both orders of a mixed pair get an entry of their own, because in an ordered draw (p0, p1)
      // and (p1, p0) are different outcomes.
      entries.push_back({{"outcome", json::Value::array({testing::member_ref("p", "p" + std::to_string(a)),
                                                         testing::member_ref("p", "p" + std::to_string(b))})},
                         {"inputId", "w" + std::to_string(r)}});
      values["w" + std::to_string(r)] = {{"status", "exact"}, {"value", "1"}};
    }
  weighted["law"] = {{"kind", "relativeWeights"}, {"entries", entries}};
  const Model scanned{testing::read(weighted), values};
  auto same = op(scanned, "probability_order_groups", J("{}"));
  ASSERT_TRUE(same.has_value()) << same.error().message;
  // Compared as text, so the two paths must agree on the order of the groups and the form of the
  // fractions as well as on the values.
  EXPECT_EQ(json::write((*same)["groups"]), json::write((*counted)["groups"]));

  // Conditioned on "the first draw is not p0": groups holding p0 lose half or all.
  auto given = op(uniform, "probability_order_groups",
                  J(R"({"given":{"kind":"not","term":{"kind":"primitive","path":[],"predicate":{"kind":"positionIs","position":0,"member":{"poolId":"p","memberId":"p0"}}}}})"));
  ASSERT_TRUE(given.has_value()) << given.error().message;
  // The condition keeps six of the nine pairs, a mass of 2/3. A group with one surviving pair has
  // 1/9 divided by 2/3, which is 1/6. So {p1,p1} rises from 1/9 while {p0,p1}, which loses one of
  // its two orders, falls from 2/9.
  EXPECT_EQ(json::write((*given)["groups"][0]["probability"]), q("0", "1"));  // {p0,p0}
  EXPECT_EQ(json::write((*given)["groups"][1]["probability"]), q("1", "6"));  // {p0,p1}: only (p1,p0)
  EXPECT_EQ(json::write((*given)["groups"][3]["probability"]), q("1", "6"));  // {p1,p1}
  // A projected outcome outside the condition keeps its mass, with probability 0.
  const json::Value& first = (*given)["projection"][0];
  EXPECT_EQ(json::write(first["mass"]), q("1", "9"));
  EXPECT_EQ(json::write(first["probability"]), q("0", "1"));
}

TEST(ProbabilityOrderGroups, Refusals) {
  // Plain atoms involve no draw at all, so this model gets a different message from the two
  // counting models below.
  const Model atoms{testing::read(testing::atoms_model(3)), json::Value::object()};
  expect_failure(op(atoms, "probability_order_groups", J("{}")), "invalid_probability", "Select an ordered Counting draw.");
  // An unordered draw has no separate orders left to group.
  const Model unordered{testing::read(pairs(false)), json::Value::object()};
  expect_failure(op(unordered, "probability_order_groups", J("{}")), "invalid_probability",
                 "Grouping selects an unconstrained ordered root draw.");
  // The draw inside is ordered, but a constraint now stands at the root and that alone is refused.
  // The same kind of predicate is accepted above when it comes as the request's condition, which
  // leaves the space itself whole.
  const json::Value filtered = testing::counting_model(
      "[" + testing::named_pool(3) + "]",
      R"({"kind":"constrained","id":"c","base":)" + testing::draw("d", 2, true, true) +
          R"(,"predicate":{"kind":"positionIs","position":0,"member":{"poolId":"p","memberId":"p1"}}})");
  const Model constrained{testing::read(filtered), json::Value::object()};
  expect_failure(op(constrained, "probability_order_groups", J("{}")), "invalid_probability",
                 "Grouping selects an unconstrained ordered root draw.");
}

}  // namespace
}  // namespace lumaro::probability::relation_tests
