// The engine against an independent enumeration: 150 generated models whose
// event probabilities, expectations and variances are found here by brute
// force with GMP (families.hpp) and by the engine, and must agree exactly.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <algorithm>
#include <vector>

#include "core/probability/calculate.hpp"
#include "core/probability/engine.hpp"
#include "core/support/result.hpp"
#include "tests/core/probability/families.hpp"
#include "tests/core/probability/support.hpp"

namespace lumaro::probability::agreement_tests {
namespace {

mpq_class gmp(const Rational& r) { return r.gmp(); }

// Answers carry the numerator and denominator as decimal strings. GMP compares fractions correctly
// only in lowest terms and its two-part constructor does not reduce, so without canonicalize 2/4
// would differ from 1/2.
mpq_class from_json(const json::Value& r) {
  mpq_class v(mpz_class(r["numerator"].get<std::string>()), mpz_class(r["denominator"].get<std::string>()));
  v.canonicalize();
  return v;
}

TEST(ProbabilityAgreement, GeneratedModelsAgreeWithBruteForce) {
  const std::vector<families::Case> cases = families::generate(150);
  // A generator that returned fewer models would otherwise let the loop below pass with less
  // checked.
  ASSERT_EQ(cases.size(), 150u);
  std::size_t questions = 0;
  for (const families::Case& c : cases) {
    // Names the generated model in the failure messages raised inside this iteration.
    SCOPED_TRACE(c.name);
    const model::Specification spec = testing::read(c.model);
    // This budget is shared by the engine's construction and the direct engine calls for the
    // model. The calls to calculate get fresh ones, so their answers do not depend on what was
    // spent here.
    auto budget = testing::budget();
    auto built = engine::Engine::new_(spec, c.values, budget);
    ASSERT_TRUE(built.has_value()) << built.error().message << "\n" << json::write(c.model);
    const engine::Engine& e = *built;
    EXPECT_EQ(e.cardinality(), c.rows.size());

    // The space: as many outcomes, masses summing to 1, the same multiset of masses.
    std::vector<mpq_class> masses;
    ASSERT_TRUE(e.each(budget, [&](const json::Value&, const Rational& m) -> core::Result<void> {
                   masses.push_back(gmp(m));
                   return {};
                 }).has_value());
    std::vector<mpq_class> expected;
    for (const families::Row& row : c.rows) expected.push_back(row.mass);
    // The two enumerations need not visit outcomes in the same order. Sorting both lists compares
    // them with repeats counted: 1/4, 1/4, 1/2 does not match 1/4, 1/2, 1/2.
    std::sort(masses.begin(), masses.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(masses, expected);

    // Every event, directly and through the entry point.
    for (std::size_t j = 0; j < spec.events.size(); ++j) {
      // Adds the masses of the rows in which event j holds. The flags in row.events follow the
      // order of spec.events, so the index j must serve for both.
      mpq_class p = 0;
      for (const families::Row& row : c.rows)
        if (row.events[j]) p += row.mass;
      auto mass = e.event_mass(spec.events[j].expression, budget);
      ASSERT_TRUE(mass.has_value()) << spec.events[j].id << ": " << mass.error().message;
      EXPECT_EQ(gmp(*mass), p) << spec.events[j].id;
      auto fresh = testing::budget();
      // The entry point finds the event by its id, whereas event_mass above is handed the
      // expression itself.
      auto answer = calculate(spec, c.values, "probability_event", json::Value{{"eventId", spec.events[j].id}}, fresh);
      ASSERT_TRUE(answer.has_value());
      // A partial or unavailable answer must stop the test here, before the probability is read
      // from it.
      ASSERT_EQ((*answer)["status"], "exact") << json::write(*answer);
      EXPECT_EQ(from_json((*answer)["probability"]), p) << spec.events[j].id;
      ++questions;
    }

    // Every variable: expectation and variance from the engine's masses and values.
    for (std::size_t v = 0; v < spec.variables.size(); ++v) {
      // Collects E(X) and E(X^2) in one pass, and the variance is then E(X^2) - E(X)^2. Exact
      // fractions make the subtraction free of rounding, so the results can be compared for
      // equality.
      mpq_class mean = 0, square = 0;
      for (const families::Row& row : c.rows) {
        mean += row.mass * row.values[v];
        square += row.mass * row.values[v] * row.values[v];
      }
      const mpq_class variance = square - mean * mean;
      ASSERT_TRUE(e.validate_variable(spec.variables[v].definition, budget).has_value());
      mpq_class engine_mean = 0, engine_square = 0;
      auto walked = e.each(budget, [&](const json::Value& outcome, const Rational& m) -> core::Result<void> {
        // If the variable cannot be evaluated, LUMARO_TRY returns the error from the lambda, and
        // it surfaces in walked. This is why the lambda declares a Result as its return type.
        const Rational x = LUMARO_TRY(e.variable(spec.variables[v].definition, outcome, budget));
        engine_mean += gmp(m) * gmp(x);
        engine_square += gmp(m) * gmp(x) * gmp(x);
        return {};
      });
      ASSERT_TRUE(walked.has_value()) << walked.error().message;
      EXPECT_EQ(engine_mean, mean) << spec.variables[v].id;
      EXPECT_EQ(engine_square - engine_mean * engine_mean, variance) << spec.variables[v].id;
      // The same through the entry point, with the distribution's rows.
      auto fresh = testing::budget();
      // A count of 256 is the largest page that the entry point accepts.
      auto answer = calculate(spec, c.values, "probability_distribution",
                              json::Value{{"variableId", spec.variables[v].id}, {"count", 256}}, fresh);
      ASSERT_TRUE(answer.has_value());
      ASSERT_EQ((*answer)["status"], "exact") << json::write(*answer);
      EXPECT_EQ(from_json((*answer)["expectation"]), mean);
      EXPECT_EQ(from_json((*answer)["variance"]), variance);
      mpq_class listed = 0;
      for (const json::Value& row : (*answer)["rows"]) listed += from_json(row["probability"]);
      // A total of 1 shows that no value with positive mass was left off the page.
      EXPECT_EQ(listed, 1);
      questions += 2;
    }
  }
  // Each event counts once and each variable twice, for its expectation and its variance. With 150
  // models this asks for more than four questions per model on average, so a run over nearly empty
  // models fails.
  EXPECT_GT(questions, 600u);
}

}  // namespace
}  // namespace lumaro::probability::agreement_tests
