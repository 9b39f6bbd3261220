// Distributions and relations against brute-force enumeration: the exact
// distribution, expectation and variance of 100 generated variables, and the
// four regions of pairs of their models' events, found here by enumerating
// the outcomes with GMP (families.hpp) and by the engine's operations.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <map>
#include <string>
#include <vector>

#include "core/probability/calculate.hpp"
#include "tests/core/probability/families.hpp"
#include "tests/core/probability/support.hpp"

namespace lumaro::probability::distribution_agreement_tests {
namespace {

mpq_class from_json(const json::Value& r) {
  mpq_class v(mpz_class(r["numerator"].get<std::string>()), mpz_class(r["denominator"].get<std::string>()));
  v.canonicalize();
  return v;
}

TEST(ProbabilityDistributionAgreement, HundredVariablesAgreeWithBruteForce) {
  const std::vector<families::Case> cases = families::generate(150);
  std::size_t variables = 0, relations = 0;
  for (const families::Case& c : cases) {
    SCOPED_TRACE(c.name);
    const model::Specification spec = testing::read(c.model);
    for (std::size_t v = 0; v < spec.variables.size() && variables < 100; ++v, ++variables) {
      // Conditioned on the model's first event for every other variable.
      const bool conditioned = variables % 2 == 1 && !spec.events.empty();
      std::map<mpq_class, mpq_class> law;
      mpq_class given = 0;
      for (const families::Row& row : c.rows) {
        if (conditioned && !row.events[0]) continue;
        given += row.mass;
        law[row.values[v]] += row.mass;
      }
      if (given == 0) continue;
      mpq_class mean = 0, square = 0;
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
    }
    // The first two events of every model: regions, independence and the witness.
    if (spec.events.size() < 2) continue;
    mpq_class regions[4] = {0, 0, 0, 0};
    for (const families::Row& row : c.rows) regions[row.events[0] ? (row.events[1] ? 0 : 1) : (row.events[1] ? 2 : 3)] += row.mass;
    bool overlap = false;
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
  EXPECT_EQ(variables, 100u);
  EXPECT_GT(relations, 100u);
}

}  // namespace
}  // namespace lumaro::probability::distribution_agreement_tests
