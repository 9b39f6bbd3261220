// Distributions and relations against brute-force enumeration: the exact
// distribution, expectation and variance of 100 generated variables, and the
// four regions of pairs of their models' events, found here by enumerating
// the outcomes with GMP (families.hpp) and by the engine's operations.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <map>
#include <string>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/json/json.hpp"
#include "core/probability/calculate.hpp"
#include "core/probability/engine.hpp"
#include "core/probability/model.hpp"
#include "tests/core/probability/families.hpp"
#include "tests/core/probability/support.hpp"

namespace lumaro::probability::distribution_agreement_tests {
namespace {

// Reads a fraction whose parts are decimal strings, so they may exceed any machine integer. GMP
// compares fractions correctly only in canonical form, which the constructor does not establish;
// without canonicalize(), 2/4 could not be relied on to equal 1/2.
mpq_class from_json(const json::Value& r) {
  mpq_class v(mpz_class(r["numerator"].get<std::string>()), mpz_class(r["denominator"].get<std::string>()));
  v.canonicalize();
  return v;
}

// Every listed member of every row is an outcome of the space that meets the
// condition and takes the row's value, listed once; asked for no rows, the
// same scan answers the same moments with the same charges.
void check_members(const model::Specification& spec, const json::Value& values, const json::Value& request,
                   const json::Value& answer, const algebra::Budget& charged) {
  // These lookups are charged to a budget of their own, because the counters in charged are
  // compared at the end.
  auto budget = testing::frozen_budget();
  auto built = engine::Engine::new_(spec, values, budget);
  ASSERT_TRUE(built.has_value());
  const model::Variable& variable = **built->named_variable(request["variableId"].get<std::string>());
  const model::EventExpr given = request.contains("given")
                                     ? (*built->named_event(request["given"].get<std::string>()))->expression.clone()
                                     : model::EventExpr{model::EventExpr::Whole{}};
  for (const json::Value& row : answer["rows"]) {
    ASSERT_FALSE(row["members"].empty());
    // The list per value is capped at 64, so a value taken by more outcomes is checked on those
    // listed and not for completeness.
    EXPECT_LE(row["members"].size(), 64u);
    for (std::size_t m = 0; m < row["members"].size(); ++m) {
      const json::Value& member = row["members"][m];
      SCOPED_TRACE(json::write(member));
      EXPECT_TRUE(built->require_member(member, budget).has_value());
      EXPECT_TRUE(*built->event(given, member, budget));
      EXPECT_EQ(from_json(built->variable(variable.definition, member, budget)->json_value()), from_json(row["value"]));
      // Comparing within a row is enough to find a repeated outcome: it takes one value, so the
      // value check above would fail in a second row.
      for (std::size_t before = 0; before < m; ++before) EXPECT_FALSE(json::equal(row["members"][before], member));
    }
  }
  json::Value none = request;
  none["count"] = 0;
  auto quiet = testing::frozen_budget();
  auto unlisted = calculate(spec, values, "probability_distribution", none, quiet);
  ASSERT_TRUE(unlisted.has_value());
  EXPECT_TRUE((*unlisted)["rows"].empty());
  for (const char* key : {"expectation", "secondMoment", "variance", "valueCount", "distributionStatus", "evidence"})
    EXPECT_EQ((*unlisted)[key], answer[key]) << key;
  // The counters match only because both budgets start alike and pay for one calculation each, so
  // the caller must pass the budget of that one request.
  EXPECT_EQ(quiet.integer_visits, charged.integer_visits);
  EXPECT_EQ(quiet.candidates, charged.candidates);
  EXPECT_EQ(quiet.work, charged.work);
}

TEST(ProbabilityDistributionAgreement, HundredVariablesAgreeWithBruteForce) {
  const std::vector<families::Case> cases = families::generate(150);
  std::size_t variables = 0, relations = 0;
  for (const families::Case& c : cases) {
    SCOPED_TRACE(c.name);
    const model::Specification spec = testing::read(c.model);
    // The counter runs across models, and its parity below picks the conditioned requests, so
    // these alternate even where models have a single variable.
    for (std::size_t v = 0; v < spec.variables.size() && variables < 100; ++v, ++variables) {
      // Conditioned on the model's first event for every other variable.
      const bool conditioned = variables % 2 == 1 && !spec.events.empty();
      // The map sorts by value and joins outcomes that share one, so its entries line up with the
      // answer's rows in ascending order. A value whose outcomes all have mass zero still gets an
      // entry and must be counted by the engine.
      std::map<mpq_class, mpq_class> law;
      mpq_class given = 0;
      for (const families::Row& row : c.rows) {
        if (conditioned && !row.events[0]) continue;
        given += row.mass;
        law[row.values[v]] += row.mass;
      }
      if (given == 0) continue;
      mpq_class mean = 0, square = 0;
      // Dividing by the condition's mass makes the law sum to 1 before the moments are taken.
      // Values 1 and 3 at 1/2 each give mean 2, second moment 5 and variance 5 - 4 = 1.
      for (auto& [x, p] : law) {
        p /= given;
        mean += x * p;
        square += x * x * p;
      }
      json::Value request{{"variableId", spec.variables[v].id}, {"count", 256}};
      if (conditioned) request["given"] = spec.events[0].id;
      auto budget = testing::frozen_budget();
      auto answer = calculate(spec, c.values, "probability_distribution", request, budget);
      ASSERT_TRUE(answer.has_value());
      ASSERT_EQ((*answer)["status"], "exact") << json::write(*answer);
      ASSERT_EQ((*answer)["valueCount"], law.size());
      std::size_t i = 0;
      for (const auto& [x, p] : law) {
        const json::Value& row = (*answer)["rows"][i++];
        EXPECT_EQ(from_json(row["value"]), x);
        EXPECT_EQ(from_json(row["probability"]), p);
      }
      EXPECT_EQ(from_json((*answer)["expectation"]), mean);
      EXPECT_EQ(from_json((*answer)["secondMoment"]), square);
      EXPECT_EQ(from_json((*answer)["variance"]), square - mean * mean);
      EXPECT_EQ(from_json((*answer)["denominator"]), given);
      check_members(spec, c.values, request, *answer, budget);
    }
    // The first two events of every model: regions, independence and the witness.
    if (spec.events.size() < 2) continue;
    // Index 0 is both events, 1 the left alone, 2 the right alone and 3 neither, which is also the
    // order of the engine's regions.
    mpq_class regions[4] = {0, 0, 0, 0};
    for (const families::Row& row : c.rows) regions[row.events[0] ? (row.events[1] ? 0 : 1) : (row.events[1] ? 2 : 3)] += row.mass;
    bool overlap = false;
    // Overlap is judged by outcomes and not by mass: two events that share only an outcome of mass
    // zero are not disjoint, though region 0 is 0.
    for (const families::Row& row : c.rows) overlap = overlap || (row.events[0] && row.events[1]);
    auto budget = testing::frozen_budget();
    auto answer = calculate(spec, c.values, "probability_relation",
                            json::Value{{"left", spec.events[0].id}, {"right", spec.events[1].id}}, budget);
    ASSERT_TRUE(answer.has_value());
    ASSERT_EQ((*answer)["status"], "exact") << json::write(*answer);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(from_json((*answer)["regions"][r]), regions[r]);
    const mpq_class left = regions[0] + regions[1], right = regions[0] + regions[2];
    EXPECT_EQ((*answer)["independent"], regions[0] == left * right);
    EXPECT_EQ((*answer)["disjoint"], !overlap);
    EXPECT_EQ(from_json((*answer)["union"]), left + regions[2]);
    ++relations;
  }
  // These guard the loops themselves: with too few generated variables or events the comparisons
  // above could pass by not running.
  EXPECT_EQ(variables, 100u);
  EXPECT_GT(relations, 100u);
}

}  // namespace
}  // namespace lumaro::probability::distribution_agreement_tests
