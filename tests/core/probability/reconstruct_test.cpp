// Replaying saved runs: twenty generated runs reconstructed and checked, and
// every refusal of a saved run that no longer agrees with its model.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/probability/trials.hpp"
#include "tests/core/probability/families.hpp"
#include "tests/core/probability/support.hpp"

namespace lumaro::probability::reconstruct_tests {
namespace {

using testing::expect_failure;
using testing::J;

// Builds a die of six atoms whose law and face values are both read from named inputs: atom "c",
// for one, takes its weight from w3 and its face from v3. Keeping the w and v inputs apart lets a
// test change which outcomes are drawn without changing what they are worth, or the reverse.
json::Value die() {
  json::Value m = testing::atoms_model(6);
  m["events"] = J(R"([{"id":"six","name":"Six","expression":{"kind":"outcomes","keys":[{"kind":"atom","id":"f"}]}},
    {"id":"even","name":"Even","expression":{"kind":"outcomes","keys":[{"kind":"atom","id":"b"},{"kind":"atom","id":"d"},{"kind":"atom","id":"f"}]}},
    {"id":"never","name":"Never","expression":{"kind":"empty"}}])");
  json::Value entries = json::Value::array(), weights = json::Value::array();
  for (int i = 0; i < 6; ++i) {
    const json::Value outcome = testing::atom(std::string(1, static_cast<char>('a' + i)));
    entries.push_back({{"outcome", outcome}, {"inputId", "v" + std::to_string(i + 1)}});
    weights.push_back({{"outcome", outcome}, {"inputId", "w" + std::to_string(i + 1)}});
  }
  m["law"] = {{"kind", "relativeWeights"}, {"entries", weights}};
  m["variables"] = json::Value::array({{{"id", "face"}, {"name", "Face"}, {"definition", {{"kind", "valueTable"}, {"entries", entries}}}}});
  return m;
}

// Equal weights of 1 make each face as likely as the next, and v1 to v6 give the faces 1 to 6. The
// numbers are held as strings, so a row that alters one must supply a string too.
json::Value die_values() {
  json::Value values = json::Value::object();
  for (int i = 1; i <= 6; ++i) {
    values["v" + std::to_string(i)] = {{"status", "exact"}, {"value", std::to_string(i)}};
    values["w" + std::to_string(i)] = {{"status", "exact"}, {"value", "1"}};
  }
  return values;
}

// The order of the measurements matters: "six" comes first, so measurements[0] of a record made
// from this recipe is the event, the one with a hit count.
json::Value recipe(std::uint64_t count, std::uint64_t start = 0) {
  return json::Value{{"seed", "00112233445566778899aabbccddeeff"},
                     {"startIndex", start},
                     {"requestedCount", count},
                     {"measurements", J(R"([{"id":"six","kind":"event"},{"id":"face","kind":"variable"}])")}};
}

// Holds the four things a replay is given, as separate members, so that a test can alter one and
// leave the rest in step. The record carries a recipe of its own, so the recipe exists here twice.
struct Saved {
  model::Specification spec;
  json::Value values;
  json::Value recipe;
  json::Value record;
};

// Runs the trials and keeps the record beside the inputs that produced it. A failed run is
// reported here without ending the test, and leaves a null record that the caller must check
// before reading fields. The error is read only on failure, since the assertion evaluates its
// streamed message only then.
Saved saved(const json::Value& m, const json::Value& values, const json::Value& r,
            algebra::Budget budget = testing::frozen_budget()) {
  Saved s{testing::read(m), values, r, {}};
  auto record = trials::run(s.spec, s.values, s.recipe, budget);
  EXPECT_TRUE(record.has_value()) << record.error().message;
  s.record = record ? *record : json::Value();
  return s;
}

// Each replay starts with a fresh budget, so nothing spent or stopped in the saved run, or in an
// earlier replay, carries over.
core::Result<json::Value> replay(const Saved& s) {
  auto budget = testing::budget();
  return trials::reconstruct(s.spec, s.values, s.recipe, s.record, budget);
}

// The tallies of reconstructed trials, found from their "values" alone.
json::Value tallies(const json::Value& trials_list, const json::Value& r) {
  json::Value out = json::Value::array();
  // The count is the divisor of every frequency and mean below, so the list must hold at least one
  // trial.
  const std::uint64_t n = trials_list.size();
  for (const json::Value& m : r["measurements"]) {
    const std::string kind = m["kind"].get<std::string>();
    const std::string key = kind + ":" + m["id"].get<std::string>();
    std::uint64_t hits = 0;
    mpq_class sum = 0;
    std::map<std::string, std::uint64_t> histogram;
    for (const json::Value& t : trials_list) {
      if (kind == "event") {
        hits += t["values"][key].get<bool>() ? 1 : 0;
      } else {
        const std::string text = t["values"][key].get<std::string>();
        // Text such as "2/4" is not reduced when parsed, and GMP arithmetic expects reduced
        // operands, so x is canonicalized before it is added. The histogram counts the text
        // itself, not the number.
        mpq_class x(text);
        x.canonicalize();
        sum += x;
        ++histogram[text];
      }
    }
    // Reduces before writing because the results are compared as text: 20 hits in 100 trials must
    // come out as 1/5, not 20/100.
    const auto rational = [](mpq_class v) {
      v.canonicalize();
      return json::Value{{"denominator", v.get_den().get_str()}, {"numerator", v.get_num().get_str()}};
    };
    json::Value form = json::Value::object();
    for (const auto& [text, count] : histogram) form[text] = count;
    const bool event = kind == "event";
    // Both kinds share one shape. An event has a null mean, a sum of 0/1 and an empty histogram; a
    // variable has null hits and frequency. Faces 1, 2, 2 give the sum 5/1, the mean 5/3 and the
    // histogram {"1":1,"2":2}.
    out.push_back({{"frequency", event ? rational(mpq_class(hits, n)) : json::Value()},
                   {"hits", event ? json::Value(hits) : json::Value()},
                   {"histogram", form},
                   {"id", m["id"]},
                   {"kind", kind},
                   {"mean", event ? json::Value() : rational(sum / n)},
                   {"sum", rational(event ? mpq_class(0) : sum)}});
  }
  return out;
}

TEST(ProbabilityReconstruct, TwentySavedRunsReplayExactly) {
  const std::vector<families::Case> cases = families::generate(20);
  int index = 0;
  for (const families::Case& c : cases) {
    SCOPED_TRACE(c.name);
    const model::Specification spec = testing::read(c.model);
    // Takes up to two events, then lets variables fill the list up to four, so a model with one
    // event may contribute three variables.
    json::Value measurements = json::Value::array();
    for (const model::Event& e : spec.events)
      if (measurements.size() < 2) measurements.push_back({{"id", e.id}, {"kind", "event"}});
    for (const model::Variable& v : spec.variables)
      if (measurements.size() < 4) measurements.push_back({{"id", v.id}, {"kind", "variable"}});
    std::string seed;
    // Steps of 3 modulo 16 visit all sixteen digits, twice over in 32 places. Run 0 starts 0, 3,
    // 6, 9, c, f. The seeds repeat after sixteen runs, but the start index still tells those runs
    // apart.
    for (int i = 0; i < 32; ++i) seed += "0123456789abcdef"[(index * 7 + i * 3) % 16];
    // Starts lie 1,000 apart and the largest count is 200 + 37 * 19 = 903, so no two runs share a
    // trial index and each stays below the replay limit.
    json::Value r{{"seed", seed}, {"startIndex", 1'000 * index}, {"requestedCount", 200 + 37 * index},
                  {"measurements", measurements}};
    // Every third run is conditioned on one of its events.
    if (index % 3 == 1 && !spec.events.empty()) r["given"] = spec.events.back().id;
    // Advanced before the checks that may skip a case, so a skipped case does not give its seed
    // and range to the next one.
    ++index;
    const Saved s = saved(c.model, c.values, r);
    // saved() has already reported this failure.
    if (s.record.is_null()) continue;
    if (s.record["status"] != "complete") {
      ADD_FAILURE() << json::write(s.record["stoppingReason"]);
      continue;
    }
    auto first = replay(s);
    ASSERT_TRUE(first.has_value()) << first.error().message;
    // A matching size has to be established first, because the preview loop indexes the replay by
    // position.
    ASSERT_EQ(first->size(), s.record["completedCount"].get<std::size_t>());
    // The replay agrees with the saved preview and, by its own values, with the saved tallies.
    for (const json::Value& entry : s.record["preview"]) {
      // Preview entries carry absolute trial indices while the replay is a list from 0: in a run
      // starting at 3000, trial 3004 sits at position 4.
      const std::uint64_t at = entry["trialIndex"].get<std::uint64_t>() - s.recipe["startIndex"].get<std::uint64_t>();
      EXPECT_EQ(json::write((*first)[at]["outcome"]), json::write(entry["outcome"]));
    }
    EXPECT_EQ(json::write(tallies(*first, r)), json::write(s.record["measurements"]));
    EXPECT_EQ((*first)[0]["trialIndex"], s.recipe["startIndex"]);
    // Twice the same, byte for byte.
    auto second = replay(s);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(json::write(*second), json::write(*first));
  }
}

TEST(ProbabilityReconstruct, StoppedRunsReplayTheirCompletedPrefix) {
  auto counted = testing::frozen_budget();
  auto calls = std::make_shared<int>(0);
  // The first 200 calls let the run go on and the next one stops it. The counter is shared, so
  // copies of the probe made as the budget is passed along still count together.
  counted.probe = [calls] { return ++*calls > 200; };
  const Saved s = saved(die(), die_values(), recipe(100), std::move(counted));
  ASSERT_EQ(s.record["status"], "canceled");
  const std::size_t completed = s.record["completedCount"].get<std::size_t>();
  // Strict bounds on both sides prove that the run was really cut short, without fixing how many
  // probe calls one trial takes.
  ASSERT_GT(completed, 0u);
  ASSERT_LT(completed, 100u);
  auto trials_list = replay(s);
  ASSERT_TRUE(trials_list.has_value()) << trials_list.error().message;
  EXPECT_EQ(trials_list->size(), completed);
  // tallies() relies on these types: a boolean for an event and text for a variable.
  EXPECT_TRUE((*trials_list)[0]["values"]["event:six"].is_boolean());
  EXPECT_TRUE((*trials_list)[0]["values"]["variable:face"].is_string());
}

TEST(ProbabilityReconstruct, SavedRunsThatNoLongerAgreeAreRefused) {
  const Saved base = saved(die(), die_values(), recipe(100));
  // Shows that the untouched run replays, so each refusal below is caused by its row's change
  // alone.
  ASSERT_TRUE(replay(base).has_value());
  struct Row {
    std::function<void(Saved&)> change;
    const char* code;
    const char* message;
  };
  const char* kSampler = "This run requires its recorded sampler version.";
  const char* kLimit = "Choose a saved prefix of 1–10,000 completed trials.";
  const char* kRange = "Saved range differs from its recorded recipe.";
  // Among the rows, raising w1 changes the law and so the outcomes drawn, while raising v6 leaves
  // every outcome alone and changes only the face total. That is why the two fail with different
  // messages.
  const Row rows[] = {
      {[](Saved& s) { s.record["version"] = 2; }, "sampler_unavailable", kSampler},
      {[](Saved& s) { s.record["version"] = 1.0; }, "sampler_unavailable", kSampler},
      {[](Saved& s) { s.record.erase("sampler"); }, "sampler_unavailable", kSampler},
      {[](Saved& s) { s.record["sampler"] = "finite-probability-sampler-v2"; }, "sampler_unavailable", kSampler},
      // The trial count is looked at before the recipe.
      {[](Saved& s) { s.record["completedCount"] = 0; s.recipe["seed"] = "x"; }, "data_trial_limit", kLimit},
      {[](Saved& s) { s.record["completedCount"] = 10'001; s.recipe["seed"] = "x"; }, "data_trial_limit", kLimit},
      {[](Saved& s) { s.record["completedCount"] = "100"; }, "data_trial_limit", kLimit},
      {[](Saved& s) { s.recipe["seed"] = "x"; }, "invalid_probability", "Use 32 lowercase hexadecimal seed digits."},
      {[](Saved& s) { s.recipe["extra"] = true; }, "trial_mismatch", kRange},
      {[](Saved& s) { s.record["endIndex"] = 99; }, "trial_mismatch", kRange},
      {[](Saved& s) {
         // Both copies of the recipe change together, so they still agree with each other and the
         // refusal must come from 50 requested trials against 100 completed ones.
         s.recipe["requestedCount"] = 50;
         s.record["recipe"]["requestedCount"] = 50;
       },
       "trial_mismatch", kRange},
      // Another law: previewed outcomes differ.
      {[](Saved& s) { s.values["w1"]["value"] = "50"; }, "trial_mismatch",
       "Reconstructed outcome differs from the saved preview."},
      // Every previewed outcome agrees, a tally does not.
      {[](Saved& s) { s.record["measurements"][0]["hits"] = s.record["measurements"][0]["hits"].get<int>() + 1; },
       "trial_mismatch", "Reconstructed measurements differ from the saved counts or sums."},
      {[](Saved& s) { s.values["v6"]["value"] = "60"; }, "trial_mismatch",
       "Reconstructed measurements differ from the saved counts or sums."},
      {[](Saved& s) { s.record["preview"][3]["outcome"] = testing::atom("zz"); }, "trial_mismatch",
       "Reconstructed outcome differs from the saved preview."},
      {[](Saved& s) { s.record["preview"][3].erase("outcome"); }, "trial_mismatch",
       "Reconstructed outcome differs from the saved preview."},
      {[](Saved& s) {
         // Set in both copies so that the range check passes and the condition itself is reached.
         // "never" is the empty event, so its mass is 0.
         s.recipe["given"] = "never";
         s.record["recipe"]["given"] = "never";
       },
       "undefined_conditioning", "The saved condition has zero mass."},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    // A fresh copy for each row keeps one row's change from reaching the next.
    Saved s{base.spec, base.values, base.recipe, base.record};
    rows[i].change(s);
    expect_failure(replay(s), rows[i].code, rows[i].message);
  }
  // A preview entry outside the range is never looked at.
  Saved outside{base.spec, base.values, base.recipe, base.record};
  // The run covers trials 0 to 99, so 100 is the first index past it. The same outcome "zz" placed
  // inside the range is refused by a row above.
  outside.record["preview"].push_back({{"outcome", testing::atom("zz")}, {"trialIndex", 100}});
  EXPECT_TRUE(replay(outside).has_value());
  // A complete run of 20,000 trials cannot be replayed.
  const Saved large = saved(die(), die_values(), recipe(20'000));
  // This record is genuine and unaltered, so the limit binds replays more tightly than runs.
  expect_failure(replay(large), "data_trial_limit", kLimit);
}

}  // namespace
}  // namespace lumaro::probability::reconstruct_tests
