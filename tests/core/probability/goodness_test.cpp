// The sampler's draws against their laws: a chi-squared goodness-of-fit test
// over 100,000 trials of five laws (a fair die, a weighted coin, an urn drawn
// without replacement, a filtered counting space and a conditioned copy),
// and the same test failing a deliberately biased stream.
//
// The seeds are fixed, so the statistics are the same on every run; the
// p-values are printed and recorded as test properties.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/probability/copies.hpp"
#include "core/probability/engine.hpp"
#include "core/probability/trials.hpp"
#include "tests/core/probability/support.hpp"

namespace lumaro::probability::goodness_tests {
namespace {

using testing::J;

constexpr std::uint64_t kTrials = 100'000;

// The regularised upper incomplete gamma function Q(a, x).
double upper_gamma(double a, double x) {
  if (x <= 0) return 1;
  const double log_front = -x + a * std::log(x) - std::lgamma(a);
  if (x < a + 1) {
    double term = 1 / a, sum = term;
    for (int n = 1; n < 10'000 && std::fabs(term) > std::fabs(sum) * 1e-15; ++n) {
      term *= x / (a + n);
      sum += term;
    }
    return 1 - sum * std::exp(log_front);
  }
  // Lentz's continued fraction.
  double b = x + 1 - a, c = 1e300, d = 1 / b, h = d;
  for (int i = 1; i < 10'000; ++i) {
    const double an = -i * (i - a);
    b += 2;
    d = an * d + b;
    if (std::fabs(d) < 1e-300) d = 1e-300;
    c = b + an / c;
    if (std::fabs(c) < 1e-300) c = 1e-300;
    d = 1 / d;
    const double delta = d * c;
    h *= delta;
    if (std::fabs(delta - 1) < 1e-15) break;
  }
  return std::exp(log_front) * h;
}

// The p-value of Pearson's statistic over the cells of a law.
double p_value(const std::map<std::string, double>& expected, const std::map<std::string, std::uint64_t>& observed,
               double* statistic = nullptr) {
  double chi = 0;
  for (const auto& [key, p] : expected) {
    const auto found = observed.find(key);
    const double o = found == observed.end() ? 0.0 : static_cast<double>(found->second);
    const double e = p * kTrials;
    chi += (o - e) * (o - e) / e;
  }
  if (statistic != nullptr) *statistic = chi;
  return upper_gamma((static_cast<double>(expected.size()) - 1) / 2, chi / 2);
}

struct Law {
  std::string name;
  model::Specification spec;
  json::Value values;
  json::Value given;  // null: the whole space
};

// Counts the outcomes of 100,000 trials drawn by `draw_one`, and the law's
// exact probabilities.
struct Tally {
  std::map<std::string, double> expected;
  std::map<std::string, std::uint64_t> observed;
};

Tally tally(const Law& law, const std::function<json::Value(const engine::Engine&, const trials::Plan&, std::uint64_t,
                                                            algebra::Budget&)>& draw_one) {
  Tally out;
  auto budget = testing::frozen_budget();
  const engine::Engine e = *engine::Engine::new_(law.spec, law.values, budget);
  const model::EventExpr given = law.given.is_null() ? model::EventExpr(model::EventExpr::Whole{})
                                                     : *model::read_event_expr(law.given);
  const Rational mass = *e.event_mass(given, budget);
  const trials::Plan plan = *trials::prepare(e, given, mass, trials::kRunLimit, budget);
  EXPECT_TRUE(e.each(budget, [&](const json::Value& outcome, const Rational& m) -> core::Result<void> {
                 if (*e.event(given, outcome, budget) && !m.is_zero())
                   out.expected[key(outcome)] = (*m.div(mass)).approximate();
                 return {};
               }).has_value());
  for (std::uint64_t i = 0; i < kTrials; ++i) {
    budget.integer_visits = 0;  // each trial counted on its own
    ++out.observed[key(draw_one(e, plan, i, budget))];
  }
  return out;
}

const trials::Seed& seed() {
  static const trials::Seed s = *trials::seed("5eed5eed5eed5eed0123456789abcdef");
  return s;
}

json::Value sampled(const engine::Engine& e, const trials::Plan& plan, std::uint64_t i, algebra::Budget& budget) {
  auto drawn = trials::draw(e, plan, seed(), i, budget);
  EXPECT_TRUE(drawn.has_value() && drawn->has_value());
  return drawn && *drawn ? std::move(**drawn) : json::Value();
}

// A broken sampler: bytes of the same stream, masked, but a value at or above
// the bound folded back below it instead of drawn again.
json::Value folded(const engine::Engine& e, const trials::Plan& plan, std::uint64_t i, algebra::Budget& budget) {
  trials::Stream stream(seed(), i);
  const std::uint64_t bound = plan.total.get_ui();
  std::uint64_t x = 0;
  if (bound > 1) {
    const unsigned w = static_cast<unsigned>(std::bit_width(bound - 1));
    EXPECT_LE(w, 8u);
    x = stream.byte() & ((1u << w) - 1);
    if (x >= bound) x -= bound;
  }
  if (plan.by_rank) return **e.row(trials::BigUint(static_cast<unsigned long>(x)), budget);
  std::size_t j = 0;
  while (plan.small_bounds->at(j) <= x) ++j;
  return plan.outcomes[j];
}

std::vector<Law> laws() {
  std::vector<Law> out;
  // A fair die: drawn by rank.
  out.push_back({"fair die", testing::read(testing::atoms_model(6)), json::Value::object(), json::Value()});
  // A coin weighted 1 : 3: drawn by ticket.
  json::Value coin = testing::atoms_model(2);
  coin["law"] = J(R"({"kind":"relativeWeights","entries":[{"outcome":{"kind":"atom","id":"a"},"inputId":"h"},
      {"outcome":{"kind":"atom","id":"b"},"inputId":"t"}]})");
  out.push_back({"weighted coin", testing::read(coin),
                 J(R"({"h":{"status":"exact","value":"1"},"t":{"status":"exact","value":"3"}})"), json::Value()});
  // Two balls of five drawn without replacement, in no order: ten pairs.
  out.push_back({"urn", testing::read(testing::counting_model("[" + testing::named_pool(5) + "]", testing::draw("d", 2, false, false))),
                 json::Value::object(), json::Value()});
  // Three draws of four members with p0 at most once, conditioned on a p1 first.
  const json::Value filtered = testing::counting_model(
      "[" + testing::named_pool(4) + "]",
      R"({"kind":"constrained","id":"c","base":)" + testing::draw("d", 3, true, true) +
          R"(,"predicate":{"kind":"occurrences","member":{"poolId":"p","memberId":"p0"},"comparison":"le","bound":{"kind":"literal","value":"1"}}})");
  out.push_back({"filtered counting space", testing::read(filtered), json::Value::object(),
                 J(R"({"kind":"not","term":{"kind":"primitive","path":[],"predicate":{"kind":"positionIs","position":0,"member":{"poolId":"p","memberId":"p1"}}}})")});
  // A die weighted 1 : 2 : ... : 6, copied conditioned on an even face.
  json::Value die = testing::atoms_model(6);
  json::Value entries = json::Value::array();
  json::Value values = json::Value::object();
  for (int i = 0; i < 6; ++i) {
    entries.push_back({{"outcome", testing::atom(std::string(1, static_cast<char>('a' + i)))}, {"inputId", "w" + std::to_string(i)}});
    values["w" + std::to_string(i)] = {{"status", "exact"}, {"value", std::to_string(i + 1)}};
  }
  die["law"] = {{"kind", "relativeWeights"}, {"entries", entries}};
  auto budget = testing::frozen_budget();
  auto copied = copies::copy_model(testing::read(die), values, "conditioned",
                                   J(R"({"kind":"outcomes","keys":[{"kind":"atom","id":"b"},{"kind":"atom","id":"d"},{"kind":"atom","id":"f"}]})"),
                                   "copy", budget);
  EXPECT_TRUE(copied.has_value());
  out.push_back({"conditioned copy", testing::read((*copied)["specification"]), (*copied)["values"], json::Value()});
  return out;
}

TEST(ProbabilityGoodness, FiveLawsPassAndABiasedStreamFails) {
  const std::vector<Law> all = laws();
  for (const Law& law : all) {
    SCOPED_TRACE(law.name);
    const Tally fair = tally(law, sampled);
    ASSERT_GE(fair.expected.size(), 2u);
    // Nothing drawn outside the law's support.
    for (const auto& [key, count] : fair.observed) EXPECT_TRUE(fair.expected.contains(key)) << key;
    double statistic = 0;
    const double p = p_value(fair.expected, fair.observed, &statistic);
    std::printf("  %-24s %2zu cells  chi2 %8.3f  p %.4f\n", law.name.c_str(), fair.expected.size(), statistic, p);
    ::testing::Test::RecordProperty(law.name + " p", std::to_string(p));
    EXPECT_GT(p, 0.001);
  }
  // The folded stream over-draws the first values of each attempt's range.
  for (const Law& law : all) {
    if (law.name != "fair die" && law.name != "filtered counting space" && law.name != "conditioned copy") continue;
    SCOPED_TRACE(law.name);
    const Tally biased = tally(law, folded);
    double statistic = 0;
    const double p = p_value(biased.expected, biased.observed, &statistic);
    std::printf("  biased %-17s %2zu cells  chi2 %8.1f  p %.3g\n", law.name.c_str(), biased.expected.size(), statistic, p);
    EXPECT_LT(p, 1e-9);
  }
  EXPECT_NEAR(upper_gamma(0.5 * 5, 0.5 * 11.0705), 0.05, 1e-4);  // chi2(5) at its 95th percentile
  EXPECT_NEAR(upper_gamma(0.5 * 1, 0.5 * 3.8415), 0.05, 1e-4);
}

}  // namespace
}  // namespace lumaro::probability::goodness_tests
