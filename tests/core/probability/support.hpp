// Helpers of the probability engine's tests: models written as JSON values.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "core/budget/budget.hpp"
#include "core/json/json.hpp"
#include "core/probability/model.hpp"
#include "core/support/clock.hpp"
#include "tests/support/counted_budget.hpp"

namespace lumaro::probability::testing {

inline json::Value J(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? *value : json::Value();
}

// An atom outcome.
inline json::Value atom(std::string_view id) { return json::Value{{"id", id}, {"kind", "atom"}}; }

// A model of the atoms a, b, c ... (n of them) under a uniform law.
inline json::Value atoms_model(int n = 3) {
  json::Value outcomes = json::Value::array();
  for (int i = 0; i < n; ++i)
    outcomes.push_back({{"id", std::string(1, static_cast<char>('a' + i))}, {"label", "L" + std::to_string(i)}});
  return json::Value{{"kind", "probabilityInvestigation"},
                     {"name", "Experiment"},
                     {"experiment", ""},
                     {"parameters", json::Value::array()},
                     {"space", {{"kind", "atoms"}, {"outcomes", outcomes}}},
                     {"law", {{"kind", "uniform"}}},
                     {"events", json::Value::array()},
                     {"variables", json::Value::array()}};
}

// A model whose space is the given counting construction (pools, root).
inline json::Value counting_model(std::string_view pools, std::string_view root,
                                  std::string_view parameters = "[]") {
  json::Value model = atoms_model();
  model["space"] = json::Value{
      {"kind", "counting"},
      {"specification", J(std::string(R"({"kind":"countingInvestigation","name":"Space","parameters":)") +
                          std::string(parameters) + R"(,"pools":)" + std::string(pools) + R"(,"root":)" +
                          std::string(root) + "}")}};
  model["parameters"] = J(parameters);
  return model;
}

// Pool `id` of members {id}0 ... {id}{n-1}.
inline std::string named_pool(int n, std::string_view id = "p") {
  std::string out = R"({"kind":"named","id":")" + std::string(id) + R"(","name":"Pool","members":[)";
  for (int i = 0; i < n; ++i) {
    if (i) out += ",";
    out += R"({"id":")" + std::string(id) + std::to_string(i) + R"(","label":"M)" + std::string(id) +
           std::to_string(i) + "\"}";
  }
  return out + "]}";
}

inline std::string draw(std::string_view id, int k, bool ordered, bool repetition, std::string_view pool = "p") {
  return R"({"kind":"draw","id":")" + std::string(id) + R"(","poolId":")" + std::string(pool) +
         R"(","length":{"kind":"literal","value":")" + std::to_string(k) + R"("},"order":")" +
         (ordered ? "ordered" : "unordered") + R"(","repetition":")" + (repetition ? "allowed" : "forbidden") + "\"}";
}

inline json::Value member_ref(std::string_view pool, std::string_view id) {
  return json::Value{{"memberId", id}, {"poolId", pool}};
}

inline model::Specification read(const json::Value& value) {
  auto spec = model::read_specification(value);
  EXPECT_TRUE(spec.has_value()) << (spec ? "" : spec.error().message) << "\n" << json::write(value);
  return spec ? *spec : model::Specification{};
}

template <class T>
void expect_failure(const core::Result<T>& result, std::string_view code, std::string_view message) {
  ASSERT_FALSE(result.has_value()) << "expected " << code << ": " << message;
  EXPECT_EQ(result.error().code, code);
  EXPECT_EQ(result.error().message, message);
}

// Only the counted limits stop these tests' calculations, never the clock.
inline algebra::Budget budget() { return lumaro::testing::counted_budget(); }

// A clock that never moves: a budget on it never reaches its deadline, so
// the counted limits are what a long enumeration meets.
struct FrozenClock final : core::MonotonicClock {
  Monotonic monotonic() const override { return Monotonic{}; }
};

inline algebra::Budget frozen_budget() { return algebra::Budget::default_(std::make_shared<FrozenClock>()); }

inline algebra::Budget canceled_budget() { return algebra::Budget::new_(std::make_shared<std::atomic<bool>>(true)); }

}  // namespace lumaro::probability::testing
