// Trial recipes and seeded runs: their records, limits and early stops.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <memory>
#include <string>

#include "core/probability/trials.hpp"
#include "tests/core/probability/support.hpp"

namespace lumaro::probability::run_tests {
namespace {

using testing::expect_failure;
using testing::J;

// Builds small models as JSON, runs them through trials::run and checks the returned record
// against hand-worked values or against counts retaken from the record's own preview. The die, its
// input values and a recipe are kept apart so a test can change one and leave the others alone.
// Trouble found while preparing a run comes back as an error, while a stop once the trials have
// begun comes back as a record with a status and a stopping reason. Tests reach those stops by
// presetting the budget's counter or its probe. Recipes share this seed, so their draws repeat
// from run to run.
constexpr const char* kSeed = "0f9a3c5e7b1d2f4a6c8e0b1d3f5a7c9e";

// A fair die of six atoms a..f: face values 1..6, "six", "even" and "never".
json::Value die() {
  json::Value m = testing::atoms_model(6);
  // Events are looked up by these ids. "never" has mass zero: it may be measured, but a run
  // conditioned on it is refused.
  m["events"] = J(R"([
    {"id":"six","name":"Six","expression":{"kind":"outcomes","keys":[{"kind":"atom","id":"f"}]}},
    {"id":"even","name":"Even","expression":{"kind":"outcomes","keys":[{"kind":"atom","id":"b"},{"kind":"atom","id":"d"},{"kind":"atom","id":"f"}]}},
    {"id":"never","name":"Never","expression":{"kind":"empty"}}])");
  json::Value entries = json::Value::array();
  // Atom a takes input v1 and atom f takes v6, so the face value is the letter's position plus
  // one. The entries hold only input names; the numbers come from die_values.
  for (int i = 0; i < 6; ++i)
    entries.push_back({{"outcome", testing::atom(std::string(1, static_cast<char>('a' + i)))},
                       {"inputId", "v" + std::to_string(i + 1)}});
  // The outer braces make the array and the next pair its single variable object. Dropping a level
  // would change the JSON that is built.
  m["variables"] = json::Value::array({{{"id", "face"}, {"name", "Face"}, {"definition", {{"kind", "valueTable"}, {"entries", entries}}}}});
  return m;
}

// Numbers travel as decimal text, so v3 becomes {"status":"exact","value":"3"}. The same shape
// carries integers far beyond 64 bits in the limit tests below.
json::Value die_values() {
  json::Value values = json::Value::object();
  for (int i = 1; i <= 6; ++i) values["v" + std::to_string(i)] = {{"status", "exact"}, {"value", std::to_string(i)}};
  return values;
}

// The order of the measurements fixes the order in the record: with the default, index 0 is the
// event "six" and index 1 the variable "face". Pass "[]" to measure nothing.
json::Value recipe(std::uint64_t count, std::string_view measurements = R"([{"id":"six","kind":"event"},{"id":"face","kind":"variable"}])",
                   std::uint64_t start = 0) {
  return json::Value{{"seed", kSeed}, {"startIndex", start}, {"requestedCount", count}, {"measurements", J(measurements)}};
}

// The budget is taken by value, so charges made here do not show in the caller's copy. What a
// probe captures through a shared pointer is still shared, and cancel_at relies on that.
core::Result<json::Value> run(const json::Value& m, const json::Value& values, const json::Value& r,
                              algebra::Budget budget = testing::frozen_budget()) {
  const model::Specification spec = testing::read(m);
  return trials::run(spec, values, r, budget);
}

// Expected text is compared byte for byte, so the denominator comes first, as in the written
// record. Nothing is reduced here: pass lowest terms, as in q("1", "6") for
// {"denominator":"6","numerator":"1"}.
std::string q(std::string_view numerator, std::string_view denominator) {
  return R"({"denominator":")" + std::string(denominator) + R"(","numerator":")" + std::string(numerator) + "\"}";
}

TEST(ProbabilityRecipe, ChecksInOrder) {
  // The largest start index, spelled as JSON text. With one trial the end index would be 2^64,
  // which 64 bits cannot hold; one less is accepted below, because its run ends exactly at the
  // maximum.
  const std::string max = std::to_string(std::numeric_limits<std::uint64_t>::max());
  struct Row {
    std::string recipe;
    const char* message;  // empty: accepted
  };
  // A ready JSON member for the rows that test something other than the seed, so that the seed
  // check passes and the later check is the one that answers.
  const std::string seed = std::string(R"("seed":")") + kSeed + "\"";
  // Limits are tested on both sides: 100,000 trials pass and 100,001 fail, an identity of 128
  // characters passes and one of 129 fails. 1.0 and 1e3 are refused although their values are
  // whole. An identity may not repeat even under another kind, and an unknown member such as
  // "extra" is let through.
  const Row rows[] = {
      {R"({"startIndex":0,"requestedCount":1,"measurements":[]})", "Use 32 lowercase hexadecimal seed digits."},
      {R"({"seed":7,"startIndex":0,"requestedCount":1,"measurements":[]})", "Use 32 lowercase hexadecimal seed digits."},
      {"{" + seed + R"(,"startIndex":-1,"requestedCount":1,"measurements":[]})", "Use an unsigned trial start index."},
      {"{" + seed + R"(,"startIndex":1.0,"requestedCount":1,"measurements":[]})", "Use an unsigned trial start index."},
      {"{" + seed + R"(,"startIndex":"0","requestedCount":1,"measurements":[]})", "Use an unsigned trial start index."},
      {"{" + seed + R"(,"startIndex":0,"requestedCount":0,"measurements":[]})", "Request 1 to 100,000 trials."},
      {"{" + seed + R"(,"startIndex":0,"requestedCount":100001,"measurements":[]})", "Request 1 to 100,000 trials."},
      {"{" + seed + R"(,"startIndex":0,"requestedCount":1e3,"measurements":[]})", "Request 1 to 100,000 trials."},
      {"{" + seed + R"(,"startIndex":)" + max + R"(,"requestedCount":1,"measurements":[]})",
       "The trial range exceeds its 64-bit index."},
      {"{" + seed + R"(,"startIndex":0,"requestedCount":1})", "Measure at most four events or variables."},
      {"{" + seed + R"(,"startIndex":0,"requestedCount":1,"measurements":[{"id":"a","kind":"event"},{"id":"b","kind":"event"},)"
                    R"({"id":"c","kind":"event"},{"id":"d","kind":"event"},{"id":"e","kind":"event"}]})",
       "Measure at most four events or variables."},
      {"{" + seed + R"(,"startIndex":0,"requestedCount":1,"measurements":[{"id":"","kind":"event"}]})",
       "Choose a bounded measurement identity."},
      {"{" + seed + R"(,"startIndex":0,"requestedCount":1,"measurements":[{"id":")" + std::string(129, 'x') +
           R"(","kind":"event"}]})",
       "Choose a bounded measurement identity."},
      {"{" + seed + R"(,"startIndex":0,"requestedCount":1,"measurements":[{"id":"a","kind":"Event"}]})",
       "Choose distinct event or variable measurements."},
      {"{" + seed + R"(,"startIndex":0,"requestedCount":1,"measurements":[{"id":"a","kind":"event"},{"id":"a","kind":"variable"}]})",
       "Choose distinct event or variable measurements."},
      // Accepted.
      {"{" + seed + R"(,"startIndex":)" + std::to_string(std::numeric_limits<std::uint64_t>::max() - 1) +
           R"(,"requestedCount":1,"measurements":[]})", ""},
      {"{" + seed + R"(,"startIndex":0,"requestedCount":100000,"measurements":[{"id":")" + std::string(128, 'x') +
           R"(","kind":"variable"}],"extra":true})", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.recipe);
    // Only the recipe is given, no model, so the accepted row may name a variable that exists
    // nowhere. Unknown names are refused later, by the run itself.
    const auto checked = trials::validate_recipe(J(row.recipe));
    // The streamed error is evaluated only when the expectation fails, so error() is not called on
    // a result that holds a value.
    if (*row.message == '\0')
      EXPECT_TRUE(checked.has_value()) << checked.error().message;
    else
      expect_failure(checked, "invalid_probability", row.message);
  }
}

TEST(ProbabilityRun, ACompleteRunRecordsEverything) {
  auto record = run(die(), die_values(), recipe(10));
  ASSERT_TRUE(record.has_value()) << record.error().message;
  const json::Value& r = *record;
  EXPECT_EQ(r["status"], "complete");
  EXPECT_TRUE(r["stoppingReason"].is_null());
  EXPECT_EQ(r["completedCount"], 10);
  // The end index is exclusive: start 0 plus 10 completed trials gives 10, which is also the start
  // index for continuing the run.
  EXPECT_EQ(r["endIndex"], 10);
  EXPECT_EQ(r["sampler"], "finite-probability-sampler-v1");
  EXPECT_EQ(r["version"], 1);
  EXPECT_EQ(r["previewExtent"], "prefix");
  // The recipe names no condition, so the record shows the whole space, whose mass is the
  // denominator 1/1 on the next line.
  EXPECT_EQ(json::write(r["given"]), R"({"kind":"whole"})");
  EXPECT_EQ(json::write(r["denominator"]), q("1", "1"));
  EXPECT_TRUE(json::equal(r["recipe"], recipe(10)));
  // Stride 1: a checkpoint after every trial, the last one with the final tallies.
  ASSERT_EQ(r["checkpoints"].size(), 10u);
  EXPECT_EQ(r["preview"].size(), 10u);
  // The tallies agree with the previewed outcomes, trial by trial.
  std::uint64_t sixes = 0;
  mpq_class sum = 0;
  // Recounts the tallies from the previewed outcomes and compares them with the checkpoint after
  // the same trial. This needs a preview that covers the run and a checkpoint for each trial,
  // which ten trials give.
  for (std::size_t i = 0; i < 10; ++i) {
    const json::Value& entry = r["preview"][i];
    EXPECT_EQ(entry["trialIndex"], i);
    const std::string id = entry["outcome"]["id"].get<std::string>();
    // The letter gives the face value: 'c' - 'a' + 1 is 3. It has to match the pairing made in
    // die.
    sum += id[0] - 'a' + 1;
    if (id == "f") ++sixes;
    const json::Value& point = r["checkpoints"][i];
    EXPECT_EQ(point["completedCount"], i + 1);
    EXPECT_EQ(point["measurements"][0]["hits"], sixes);
    EXPECT_EQ(point["measurements"][1]["sum"]["numerator"], sum.get_num().get_str());
    // In checkpoints the field that does not apply is a zero: hits 0 for a variable, sum 0/1 for
    // an event. The final summaries differ, with null hits for a variable.
    EXPECT_EQ(point["measurements"][1]["hits"], 0);
    EXPECT_EQ(json::write(point["measurements"][0]["sum"]), q("0", "1"));
  }
  const json::Value& six = r["measurements"][0];
  EXPECT_EQ(six["hits"], sixes);
  mpq_class frequency(sixes, 10);
  // Building an mpq_class from two integers does not reduce it, and the numerator is read
  // directly. With 2 sixes, 2/10 must first become 1/5 to match the record.
  frequency.canonicalize();
  EXPECT_EQ(six["frequency"]["numerator"], frequency.get_num().get_str());
  EXPECT_TRUE(six["mean"].is_null());
  EXPECT_TRUE(six["histogram"].empty());
  const json::Value& face = r["measurements"][1];
  EXPECT_TRUE(face["hits"].is_null());
  EXPECT_TRUE(face["frequency"].is_null());
  // No canonicalize is needed here, because GMP's rational arithmetic returns results in lowest
  // terms when its operands are.
  mpq_class mean = sum / 10;
  EXPECT_EQ(json::write(face["mean"]), q(mean.get_num().get_str(), mean.get_den().get_str()));
  std::uint64_t counted = 0;
  // The histogram maps the text of a value to its count. The counts must add up to the completed
  // trials, so no trial is lost or counted twice.
  for (const auto& [text, count] : face["histogram"].items()) counted += count.get<std::uint64_t>();
  EXPECT_EQ(counted, 10u);
  // These are exact values of the model and do not depend on the draws: one atom in six, and
  // (1+2+3+4+5+6)/6 = 21/6 = 7/2. They follow the order of the measurements.
  EXPECT_EQ(json::write(r["theoretical"]),
            R"([{"id":"six","kind":"event","value":)" + q("1", "6") + R"(},{"id":"face","kind":"variable","value":)" +
                q("7", "2") + "}]");
  // The same recipe gives the same record, byte for byte.
  EXPECT_EQ(json::write(*run(die(), die_values(), recipe(10))), json::write(r));
}

TEST(ProbabilityRun, RunsFromAnyStartDrawTheSameTrials) {
  auto whole = run(die(), die_values(), recipe(10, "[]"));
  auto tail = run(die(), die_values(), recipe(5, "[]", 5));
  ASSERT_TRUE(whole && tail);
  EXPECT_EQ((*tail)["endIndex"], 10);
  // Whole entries are compared, trialIndex included, so the tail must number its trials 5 to 9 as
  // the long run does and not restart at 0.
  for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(json::equal((*tail)["preview"][i], (*whole)["preview"][i + 5]));
  // No measurements: outcomes, counts and checkpoints only.
  EXPECT_TRUE((*whole)["measurements"].empty());
  EXPECT_TRUE((*whole)["theoretical"].empty());
  EXPECT_EQ((*whole)["checkpoints"][9], J(R"({"completedCount":10,"measurements":[]})"));
}

TEST(ProbabilityRun, CheckpointStrideAndPreviewBounds) {
  // The largest count a recipe allows. It has to finish within the limit of one million integer
  // operations, which leaves at most ten a trial for drawing and for both measurements.
  auto record = run(die(), die_values(), recipe(100'000, R"([{"id":"even","kind":"event"},{"id":"face","kind":"variable"}])"));
  ASSERT_TRUE(record.has_value()) << record.error().message;
  ASSERT_EQ((*record)["status"], "complete") << json::write((*record)["stoppingReason"]);
  const json::Value& points = (*record)["checkpoints"];
  // The stride is the count divided by 255, rounded up: 100,000 / 255 gives 393. There are 254
  // full strides, ending at 254 * 393 = 99,822, and the last point closes the run at 100,000.
  ASSERT_EQ(points.size(), 255u);
  EXPECT_EQ(points[0]["completedCount"], 393);
  EXPECT_EQ(points[253]["completedCount"], 99'822);
  EXPECT_EQ(points[254]["completedCount"], 100'000);
  // The preview stops at 64 outcomes, trials 0 to 63, however long the run is.
  EXPECT_EQ((*record)["preview"].size(), 64u);
  EXPECT_EQ((*record)["preview"][63]["trialIndex"], 63);
  // About half even, about 7/2 on average: the exact tallies of a fair die.
  const json::Value& even = (*record)["measurements"][0];
  const std::uint64_t hits = even["hits"].get<std::uint64_t>();
  // The expected count is 50,000 with a standard deviation of about 158, so the margin of 1,000 is
  // more than six deviations. The seed is fixed, so the result does not vary between runs.
  EXPECT_GT(hits, 49'000u);
  EXPECT_LT(hits, 51'000u);
  EXPECT_EQ((*record)["measurements"][1]["histogram"].size(), 6u);
}

TEST(ProbabilityRun, ConditionedRunsDrawOnlyInsideTheCondition) {
  json::Value r = recipe(60, R"([{"id":"six","kind":"event"},{"id":"face","kind":"variable"}])");
  // A condition is given by the id of an event. The record then holds that event's expression and
  // not its name, as the check of its kind below shows.
  r["given"] = "even";
  auto record = run(die(), die_values(), r);
  ASSERT_TRUE(record.has_value()) << record.error().message;
  // The denominator is the mass of the condition, 3/6 = 1/2. The theoretical values are divided by
  // it: (1/6) / (1/2) = 1/3 for "six", and (2+4+6)/3 = 4 for the face.
  EXPECT_EQ(json::write((*record)["denominator"]), q("1", "2"));
  // Sixty trials fit in the preview, so this loop sees each outcome that was drawn.
  for (const json::Value& entry : (*record)["preview"]) {
    const std::string id = entry["outcome"]["id"].get<std::string>();
    EXPECT_TRUE(id == "b" || id == "d" || id == "f") << id;
  }
  EXPECT_EQ(json::write((*record)["theoretical"][0]["value"]), q("1", "3"));
  EXPECT_EQ(json::write((*record)["theoretical"][1]["value"]), q("4", "1"));
  EXPECT_EQ((*record)["given"]["kind"], "outcomes");
  // A condition of mass zero fails before any draw.
  r["given"] = "never";
  expect_failure(run(die(), die_values(), r), "undefined_conditioning", "A zero-mass event cannot supply conditional trials.");
  r["given"] = "odd";
  expect_failure(run(die(), die_values(), r), "invalid_probability", "Choose a named event in this model.");
  expect_failure(run(die(), die_values(), recipe(5, R"([{"id":"odd","kind":"event"}])")), "invalid_probability",
                 "Choose a named event in this model.");
  // The kind decides where the id is looked up. "six" exists, but as an event, so asking for it as
  // a variable fails.
  expect_failure(run(die(), die_values(), recipe(5, R"([{"id":"six","kind":"variable"}])")), "invalid_probability",
                 "Choose a numeric variable in this model.");
  json::Value missing = die_values();
  // An unset input makes the whole run an error, with no partial record, unlike the stops tested
  // further down.
  missing.erase("v3");
  expect_failure(run(die(), missing, recipe(5)), "missing_input", "Input v3 is unset.");
}

TEST(ProbabilityRun, AnEventThatNeverHoldsHasFrequencyZero) {
  auto record = run(die(), die_values(), recipe(3, R"([{"id":"never","kind":"event"}])"));
  ASSERT_TRUE(record.has_value());
  // Zero hits in three trials give the frequency 0/1 and not null. The mean is null and the
  // histogram empty because those belong to variables.
  EXPECT_EQ(json::write((*record)["measurements"][0]),
            R"({"frequency":)" + q("0", "1") + R"(,"histogram":{},"hits":0,"id":"never","kind":"event","mean":null,"sum":)" +
                q("0", "1") + "}");
}

// Counts the charges of a budget and cancels from the chosen one on.
std::shared_ptr<std::uint64_t> cancel_at(algebra::Budget& budget, std::uint64_t at) {
  // The counter lives on the heap because the budget, and its probe with it, is copied or moved
  // into run. The caller can still read the count afterwards.
  auto calls = std::make_shared<std::uint64_t>(0);
  // The increment comes first, so the call numbered at is the first to report cancellation, and
  // later calls keep reporting it.
  budget.probe = [calls, at] { return ++*calls >= at; };
  return calls;
}

TEST(ProbabilityRun, CancellationBeforeAndDuringTheTrials) {
  // Two atoms: one byte and one attempt per draw, so a one-trial run without
  // measurements makes its preparation's charges and then exactly two.
  const json::Value coin = testing::atoms_model(2);
  auto counting = testing::frozen_budget();
  // With the largest possible threshold the probe only counts and never cancels in practice.
  auto calls = cancel_at(counting, std::numeric_limits<std::uint64_t>::max());
  ASSERT_TRUE(run(coin, json::Value::object(), recipe(1, "[]"), std::move(counting)).has_value());
  // The two charges taken off are the trial's own operation and its single draw attempt. The rest
  // was made in preparation, and the tests below reuse that number with five trials, so
  // preparation must charge the same for any count.
  const std::uint64_t preparation = *calls - 2;
  ASSERT_GT(preparation, 0u);

  auto before_first = testing::frozen_budget();
  // The first charge after preparation belongs to trial 0. Cancelling there still gives a record,
  // with nothing completed and the end index equal to the start.
  cancel_at(before_first, preparation + 1);
  auto stopped = run(coin, json::Value::object(), recipe(5, "[]"), std::move(before_first));
  ASSERT_TRUE(stopped.has_value()) << stopped.error().message;
  EXPECT_EQ((*stopped)["status"], "canceled");
  EXPECT_EQ((*stopped)["completedCount"], 0);
  EXPECT_EQ((*stopped)["endIndex"], 0);
  EXPECT_TRUE((*stopped)["checkpoints"].empty());
  EXPECT_TRUE((*stopped)["preview"].empty());
  EXPECT_EQ(json::write((*stopped)["stoppingReason"]), R"({"code":"canceled","message":"The calculation was canceled."})");

  auto during_preparation = testing::frozen_budget();
  // One call earlier is the last charge of the preparation. No trial has begun, so the result is
  // an error and not a record.
  cancel_at(during_preparation, preparation);
  expect_failure(run(coin, json::Value::object(), recipe(5, "[]"), std::move(during_preparation)), "canceled",
                 "The calculation was canceled.");
}

TEST(ProbabilityRun, StoppedRunsStillGiveTheirTheoreticalValues) {
  // A run canceled after some trials, and one stopped by the integer-operation
  // limit: their own budgets are spent, the theory is computed on its own.
  auto canceled = testing::frozen_budget();
  // The 2,000th charge must fall after preparation and before trial 1,000 is done. The two bounds
  // on completedCount check that; a change in what a trial charges may call for another number
  // here.
  cancel_at(canceled, 2'000);
  auto stopped = run(die(), die_values(), recipe(1'000), std::move(canceled));
  ASSERT_TRUE(stopped.has_value()) << stopped.error().message;
  EXPECT_EQ((*stopped)["status"], "canceled");
  EXPECT_GT((*stopped)["completedCount"].get<std::uint64_t>(), 0u);
  EXPECT_LT((*stopped)["completedCount"].get<std::uint64_t>(), 1'000u);
  EXPECT_EQ(json::write((*stopped)["theoretical"][0]["value"]), q("1", "6"));
  EXPECT_EQ(json::write((*stopped)["theoretical"][1]["value"]), q("7", "2"));

  auto tight = testing::frozen_budget();
  // Starting the counter 500 below its limit leaves 500 operations, so the limit is met within the
  // trials without a long run.
  tight.integer_visits = algebra::Budget::kVisitLimit - 500;
  auto limited = run(die(), die_values(), recipe(1'000), std::move(tight));
  ASSERT_TRUE(limited.has_value()) << limited.error().message;
  EXPECT_EQ((*limited)["status"], "workLimit");
  EXPECT_EQ(json::write((*limited)["stoppingReason"]),
            R"({"code":"computation_limit","message":"Integer calculation reached one million operations."})");
  const std::uint64_t completed = (*limited)["completedCount"].get<std::uint64_t>();
  EXPECT_GT(completed, 0u);
  EXPECT_EQ((*limited)["endIndex"], completed);
  // The last checkpoint sits at the stopping point even when that is not a multiple of the stride.
  EXPECT_EQ((*limited)["checkpoints"].back()["completedCount"], completed);
  EXPECT_EQ(json::write((*limited)["theoretical"][0]["value"]), q("1", "6"));
  EXPECT_EQ(json::write((*limited)["theoretical"][1]["value"]), q("7", "2"));
  // Continued from its end index, it draws what one longer run would have.
  auto rest = run(die(), die_values(), recipe(1'000 - completed, "[]", completed));
  auto whole = run(die(), die_values(), recipe(1'000, "[]"));
  ASSERT_TRUE(rest && whole);
  // The long run previews only trials 0 to 63, so its entry at this index exists only if the stop
  // came before trial 64.
  if (completed < 64) {
    EXPECT_TRUE(json::equal((*rest)["preview"][0]["outcome"], (*whole)["preview"][completed]["outcome"]));
  }
}

TEST(ProbabilityRun, HistogramAndExactnessLimitsStopTheRun) {
  // Two draws from 40 members worth 2^i: 820 distinct sums, and the 257th
  // distinct value stops the run.
  json::Value m = testing::counting_model("[" + testing::named_pool(40) + "]", testing::draw("d", 2, true, true));
  json::Value sums = json::Value::array();
  json::Value values = json::Value::object();
  mpz_class worth = 1;
  // Member i is worth 2^i, doubled after each pass. A sum of two such values shows which pair made
  // it: 40 pairs of equal members and 780 of different ones give the 820 distinct sums.
  for (int i = 0; i < 40; ++i, worth *= 2) {
    sums.push_back({{"member", testing::member_ref("p", "p" + std::to_string(i))}, {"inputId", "x" + std::to_string(i)}});
    values["x" + std::to_string(i)] = {{"status", "exact"}, {"value", worth.get_str()}};
  }
  m["variables"] = json::Value::array(
      {{{"id", "X"}, {"name", "X"}, {"definition", {{"kind", "memberSum"}, {"path", json::Value::array()}, {"values", sums}}}}});
  auto record = run(m, values, recipe(5'000, R"([{"id":"X","kind":"variable"}])"));
  ASSERT_TRUE(record.has_value()) << record.error().message;
  EXPECT_EQ((*record)["status"], "workLimit");
  EXPECT_EQ(json::write((*record)["stoppingReason"]),
            R"({"code":"histogram_limit","message":"The variable histogram reached 256 values."})");
  // The value that would have been the 257th is not added, so the histogram stays at its limit of
  // 256.
  EXPECT_EQ((*record)["measurements"][0]["histogram"].size(), 256u);
  // E = 2 (2^40 - 1) / 40.
  EXPECT_EQ(json::write((*record)["theoretical"][0]["value"]), q("219902325555", "4"));

  // Values near 2^255: the second trial's sum passes 256 bits.
  json::Value big = die();
  json::Value huge = die_values();
  // Each value fits in 256 bits, but two of them add up to at least 2^256 + 2. The outer mpz_class
  // is needed because a GMP expression has no get_str of its own.
  for (int i = 1; i <= 6; ++i) huge["v" + std::to_string(i)]["value"] = mpz_class((mpz_class(1) << 255) + i).get_str();
  auto overflow = run(big, huge, recipe(10, R"([{"id":"face","kind":"variable"}])"));
  ASSERT_TRUE(overflow.has_value()) << overflow.error().message;
  EXPECT_EQ((*overflow)["status"], "workLimit");
  EXPECT_EQ(json::write((*overflow)["stoppingReason"]),
            R"({"code":"invalid_expression","message":"This operation exceeds the 256-bit exact integer limit."})");
  // The first sum fits. The second trial was drawn but could not be added, so it does not count as
  // completed.
  EXPECT_EQ((*overflow)["completedCount"], 1);
}

TEST(ProbabilityRun, TheRecordStaysWithinItsCapacity) {
  // Four variables of 70-digit values: the checkpoints outgrow the record.
  json::Value m = die();
  json::Value values = die_values();
  json::Value variables = json::Value::array();
  for (int v = 0; v < 4; ++v) {
    json::Value entries = json::Value::array();
    for (int i = 0; i < 6; ++i) {
      const std::string input = "w" + std::to_string(v) + "_" + std::to_string(i);
      entries.push_back({{"outcome", testing::atom(std::string(1, static_cast<char>('a' + i)))}, {"inputId", input}});
      // A leading digit 1 to 6 and then 69 sevens. Even 2,550 such values sum to less than 2 *
      // 10^73, far below 2^256, so the integer limit does not end this run first.
      values[input] = {{"status", "exact"}, {"value", std::string(1, static_cast<char>('1' + i)) + std::string(69, '7')}};
    }
    variables.push_back({{"id", "v" + std::to_string(v)}, {"name", "V"}, {"definition", {{"kind", "valueTable"}, {"entries", entries}}}});
  }
  m["variables"] = variables;
  // 2,550 trials give a stride of exactly 10, the number used below to recognise the regular
  // checkpoints.
  auto record = run(m, values, recipe(2'550, R"([{"id":"v0","kind":"variable"},{"id":"v1","kind":"variable"},)"
                                              R"({"id":"v2","kind":"variable"},{"id":"v3","kind":"variable"}])"));
  ASSERT_TRUE(record.has_value()) << record.error().message;
  EXPECT_EQ((*record)["status"], "workLimit");
  EXPECT_EQ(json::write((*record)["stoppingReason"]),
            R"({"code":"record_limit","message":"The saved run reached its record capacity."})");
  const std::uint64_t completed = (*record)["completedCount"].get<std::uint64_t>();
  EXPECT_GT(completed, 2'000u);
  EXPECT_LT(completed, 2'550u);
  // The size test counts what the record holds: the checkpoints kept while
  // running plus the final summaries.
  json::Value kept = (*record)["checkpoints"];
  // Removes the closing point when it lies off the stride. A stop at 2,307 has its last regular
  // point at 2,300, so the one at 2,307 was added at the end; a stop at 2,300 keeps its last
  // point.
  if (kept.back()["completedCount"] != completed - completed % 10) kept.erase(kept.size() - 1);
  std::size_t bytes = json::write((*record)["measurements"]).size();
  // The extra byte for each point stands for the comma that separates it from its neighbour in the
  // written array.
  for (const json::Value& point : kept) bytes += json::write(point).size() + 1;
  EXPECT_LE(bytes, 153'600u);
}

}  // namespace
}  // namespace lumaro::probability::run_tests

namespace lumaro::probability::run_tests {
namespace {

TEST(ProbabilityRun, RepeatedOutcomesAreChargedAsTheFirstTime) {
  // The run against the plain loop of its steps (engine, condition, lookups,
  // preparation, then per trial one operation, the draw and every
  // evaluation) on budgets with the same headroom: both stop at one trial.
  const model::Specification spec = testing::read(die());
  const json::Value values = die_values();
  const json::Value r = recipe(5'000, R"([{"id":"even","kind":"event"},{"id":"face","kind":"variable"}])");
  // Operations left to both budgets. The two sides must start with the same number, or their
  // stopping trials cannot be compared.
  constexpr std::uint64_t kHeadroom = 7'919;

  auto plain = testing::frozen_budget();
  plain.integer_visits = algebra::Budget::kVisitLimit - kHeadroom;
  const engine::Engine e = *engine::Engine::new_(spec, values, plain);
  const model::EventExpr whole = model::EventExpr::Whole{};
  const Rational mass = *e.event_mass(whole, plain);
  const model::Event* even = *e.named_event("even");
  const model::Variable* face = *e.named_variable("face");
  // Preparation is charged to the same budget as the trials, so leaving out this step or adding
  // another would shift the stopping trial.
  ASSERT_TRUE(e.validate_variable(face->definition, plain).has_value());
  const trials::Plan plan = *trials::prepare(e, whole, mass, trials::kRunLimit, plain);
  const trials::Seed seed = *trials::seed(kSeed);
  std::uint64_t expected = 0;
  // The index moves on only after all steps of a trial have succeeded. It is therefore both the
  // trial being drawn and the number completed when a step fails.
  for (;; ++expected) {
    if (!plain.integer_visit(1)) break;
    auto drawn = trials::draw(e, plan, seed, expected, plain);
    if (!drawn) break;
    // Same order as the measurements in the recipe: the event, then the variable. A failure in
    // either leaves the trial uncounted.
    if (!e.event(even->expression, **drawn, plain) || !e.variable(face->definition, **drawn, plain)) break;
  }
  // More than 100 trials over six outcomes guarantees repeats, and staying under 5,000 shows that
  // the budget ended the loop's run before the requested count.
  ASSERT_GT(expected, 100u);
  ASSERT_LT(expected, 5'000u);

  auto budget = testing::frozen_budget();
  budget.integer_visits = algebra::Budget::kVisitLimit - kHeadroom;
  auto record = trials::run(spec, values, r, budget);
  ASSERT_TRUE(record.has_value()) << record.error().message;
  EXPECT_EQ((*record)["status"], "workLimit");
  // If the run reused the result for a repeated outcome without charging for it, its budget would
  // last longer and it would complete more trials than the loop.
  EXPECT_EQ((*record)["completedCount"], expected);
}

}  // namespace
}  // namespace lumaro::probability::run_tests
