// Trial recipes, measurements and seeded runs.
//
// A run draws one outcome per trial index and tallies its measurements
// exactly. Each trial is worked out on the side (the measurements' next
// hits, sums and histogram keys, and the size the record would then have)
// and committed only when every step of it succeeded, so a trial stopped by
// the budget, a limit or an evaluation error leaves no trace in any tally.
//
// The record-size test runs on every trial; it measures the compact text of
// the next checkpoint and of the summaries arithmetically, from lengths kept
// beside the tallies, instead of writing them out, and far from the capacity
// a bound of that size settles it. The measurements of an outcome drawn
// before are taken from the first time it was drawn and charged to the
// budget as they were then, so a run stops at the same trial either way.
#include <algorithm>
#include <limits>
#include <numeric>
#include <string>
#include <utility>

#include "core/probability/calculate.hpp"
#include "core/probability/operations.hpp"
#include "core/probability/trials.hpp"
#include "core/support/result.hpp"

namespace lumaro::probability::trials {
namespace {

constexpr std::uint64_t kMaxTrials = 100'000;
constexpr std::size_t kMaxMeasurements = 4;
constexpr std::size_t kMaxIdBytes = 128;
constexpr std::size_t kRecordBytes = 153'600;
constexpr std::size_t kPreviewEntries = 64;
constexpr std::size_t kPreviewBytes = 16'384;
constexpr std::size_t kPreviewSlack = 64;
constexpr std::size_t kCheckpoints = 255;
constexpr std::size_t kHistogramKeys = 256;
constexpr std::size_t kCachedOutcomes = 4'096;

std::unexpected<MathError> refuse(std::string_view message) { return std::unexpected(invalid(message)); }

const json::Value* member(const json::Value& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

// A JSON number that is a nonnegative integer.
std::optional<std::uint64_t> unsigned_integer(const json::Value* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value->get<std::int64_t>());
  return std::nullopt;
}

std::size_t digits(std::uint64_t n) {
  std::size_t out = 1;
  while (n >= 10) {
    n /= 10;
    ++out;
  }
  return out;
}

// A trial count as a number (at most 100,000, so it fits a long).
Rational count(std::uint64_t n) { return Rational::from_integer(static_cast<long>(n)); }

// {"denominator":"D","numerator":"N"}.
std::size_t rational_bytes(const Rational& r) { return 33 + r.numerator().size() + r.denominator().size(); }

json::Value stop_reason(const MathError& error) {
  return json::Value{{"code", std::string(error.code)}, {"message", error.message}};
}

// A measurement with what the run needs beside its tally: the model's event
// or variable it stands for and the lengths of its compact forms.
struct Tally {
  Measurement m;
  const model::Event* event = nullptr;
  const model::Variable* variable = nullptr;
  std::size_t id_bytes = 0;         // the id as a JSON string
  std::size_t kind_bytes = 0;       // the kind as a JSON string
  std::size_t histogram_bytes = 2;  // the histogram object

  // The most its checkpoint and summary forms can take together, with a
  // histogram of the given size: counts of at most 20 digits, rationals of
  // at most 79 + 78 digits.
  std::size_t widest(std::size_t histogram) const {
    constexpr std::size_t count = 20, rational = 33 + 79 + 78;
    return (1 + 7 + count + 1 + 5 + id_bytes + 1 + 7 + kind_bytes + 1 + 6 + rational + 1) +
           (1 + 12 + rational + 1 + 7 + count + 1 + 12 + histogram + 1 + 5 + id_bytes + 1 + 7 + kind_bytes + 1 + 7 +
            rational + 1 + 6 + rational + 1);
  }

  // {"hits":H,"id":I,"kind":K,"sum":S}
  std::size_t checkpoint_bytes(std::uint64_t hits, const Rational& sum) const {
    return 1 + 7 + digits(hits) + 1 + 5 + id_bytes + 1 + 7 + kind_bytes + 1 + 6 + rational_bytes(sum) + 1;
  }
};

// One trial worked out beside the tallies.
struct Next {
  std::uint64_t hits = 0;
  Rational sum;
  std::string text;  // variables: the display text of the value
  bool new_key = false;
  std::size_t histogram_bytes = 0;
};

// The summary of a tally holding the values of `next`, after n trials.
core::Result<std::size_t> summary_bytes(const Tally& t, const Next& next, std::uint64_t n) {
  const bool event = t.m.kind == "event";
  std::size_t frequency = 4, mean = 4, hits = 4;
  if (event) {
    hits = digits(next.hits);
    if (n > 0) {
      const std::uint64_t g = std::gcd(next.hits, n);
      frequency = 33 + digits(next.hits / g) + digits(n / g);
    }
  } else if (n > 0) {
    mean = rational_bytes(LUMARO_TRY(next.sum.div(count(n))));
  }
  const std::size_t histogram = event ? 2 : next.histogram_bytes;
  return 1 + 12 + frequency + 1 + 7 + hits + 1 + 12 + histogram + 1 + 5 + t.id_bytes + 1 + 7 + t.kind_bytes + 1 + 7 +
         mean + 1 + 6 + rational_bytes(next.sum) + 1;
}

json::Value checkpoint(std::uint64_t completed, const std::vector<Tally>& tallies) {
  json::Value forms = json::Value::array();
  for (const Tally& t : tallies) forms.push_back(t.m.checkpoint());
  return json::Value{{"completedCount", completed}, {"measurements", std::move(forms)}};
}

core::Result<json::Value> summaries(const std::vector<Tally>& tallies, std::uint64_t n) {
  json::Value out = json::Value::array();
  for (const Tally& t : tallies) out.push_back(LUMARO_TRY(t.m.summary(n)));
  return out;
}

// The theoretical value of one measurement: the exact probability of the
// event or expectation of the variable under the recipe's condition, or
// null; `spent` says that it is null because the budget ran out.
struct Theory {
  json::Value value;
  bool spent = false;
};
Theory theoretical(const model::Specification& specification, const InputValues& values, const Tally& t,
                   const json::Value& given, algebra::Budget& budget) {
  const bool event = t.m.kind == "event";
  const json::Value request{{"count", 0}, {"eventId", t.m.id}, {"given", given}, {"variableId", t.m.id}};
  auto result = calculate(specification, values, event ? "probability_event" : "probability_distribution", request,
                          budget);
  if (!result) return {};
  const json::Value* status = member(*result, "status");
  if (status != nullptr && *status == "exact") {
    const json::Value* value = member(*result, event ? "probability" : "expectation");
    return Theory{value != nullptr ? *value : json::Value(), false};
  }
  const json::Value* diagnostic = member(*result, "diagnostic");
  const json::Value* code = diagnostic != nullptr ? member(*diagnostic, "code") : nullptr;
  return Theory{json::Value(), code != nullptr && (*code == "computation_limit" || *code == "canceled")};
}

}  // namespace

json::Value Measurement::checkpoint() const {
  const bool event = kind == "event";
  return json::Value{{"hits", event ? hits : 0},
                     {"id", id},
                     {"kind", kind},
                     {"sum", event ? Rational::zero().json_value() : sum.json_value()}};
}

core::Result<json::Value> Measurement::summary(std::uint64_t n) const {
  const bool event = kind == "event";
  json::Value histogram_form = json::Value::object();
  if (!event)
    for (const auto& [text, count] : histogram) histogram_form[text] = count;
  json::Value frequency, mean;
  if (event && n > 0) frequency = LUMARO_TRY(rat(hits).div(rat(n))).json_value();
  if (!event && n > 0) mean = LUMARO_TRY(sum.div(rat(n))).json_value();
  return json::Value{{"frequency", std::move(frequency)},
                     {"hits", event ? json::Value(hits) : json::Value()},
                     {"histogram", std::move(histogram_form)},
                     {"id", id},
                     {"kind", kind},
                     {"mean", std::move(mean)},
                     {"sum", event ? Rational::zero().json_value() : sum.json_value()}};
}

core::Result<void> validate_recipe(const json::Value& recipe) {
  const json::Value* seed_text = member(recipe, "seed");
  LUMARO_TRY(seed(seed_text != nullptr && seed_text->is_string() ? seed_text->get_ref<const std::string&>()
                                                                  : std::string_view()));
  const std::optional<std::uint64_t> start = unsigned_integer(member(recipe, "startIndex"));
  if (!start) return refuse("Use an unsigned trial start index.");
  const std::optional<std::uint64_t> count = unsigned_integer(member(recipe, "requestedCount"));
  if (!count || *count < 1 || *count > kMaxTrials) return refuse("Request 1 to 100,000 trials.");
  if (*start > std::numeric_limits<std::uint64_t>::max() - *count)
    return refuse("The trial range exceeds its 64-bit index.");
  const json::Value* measurements = member(recipe, "measurements");
  if (measurements == nullptr || !measurements->is_array() || measurements->size() > kMaxMeasurements)
    return refuse("Measure at most four events or variables.");
  std::vector<std::string_view> seen;
  for (const json::Value& element : *measurements) {
    const json::Value* id = member(element, "id");
    if (id == nullptr || !id->is_string() || id->get_ref<const std::string&>().empty() ||
        id->get_ref<const std::string&>().size() > kMaxIdBytes)
      return refuse("Choose a bounded measurement identity.");
    const std::string& text = id->get_ref<const std::string&>();
    const json::Value* kind = member(element, "kind");
    if (kind == nullptr || !(*kind == "event" || *kind == "variable") ||
        std::find(seen.begin(), seen.end(), text) != seen.end())
      return refuse("Choose distinct event or variable measurements.");
    seen.push_back(text);
  }
  return {};
}

core::Result<json::Value> run(const model::Specification& specification, const InputValues& values,
                              const json::Value& recipe, algebra::Budget& budget) {
  LUMARO_CHECK(validate_recipe(recipe));
  const engine::Engine engine = LUMARO_TRY(engine::Engine::new_(specification, values, budget));
  const model::EventExpr given = LUMARO_TRY(operations::event_arg(engine, recipe, "given"));
  const Rational given_mass = LUMARO_TRY(engine.event_mass(given, budget));
  if (given_mass.is_zero())
    return std::unexpected(MathError{"undefined_conditioning", "A zero-mass event cannot supply conditional trials."});

  std::vector<Tally> tallies;
  for (const json::Value& element : recipe["measurements"]) {
    Tally t;
    t.m.kind = element["kind"].get<std::string>();
    t.m.id = element["id"].get<std::string>();
    if (t.m.kind == "event") {
      t.event = LUMARO_TRY(engine.named_event(t.m.id));
    } else {
      t.variable = LUMARO_TRY(engine.named_variable(t.m.id));
      LUMARO_CHECK(engine.validate_variable(t.variable->definition, budget));
    }
    t.id_bytes = json::write(json::Value(t.m.id)).size();
    t.kind_bytes = t.m.kind.size() + 2;
    tallies.push_back(std::move(t));
  }
  const Plan plan = LUMARO_TRY(prepare(engine, given, given_mass, kRunLimit, budget));

  const Seed key = *seed(recipe["seed"].get_ref<const std::string&>());
  const std::uint64_t start = *unsigned_integer(member(recipe, "startIndex"));
  const std::uint64_t requested = *unsigned_integer(member(recipe, "requestedCount"));
  const std::uint64_t stride = (requested + kCheckpoints - 1) / kCheckpoints;
  std::string_view status = "complete";
  json::Value stopping;
  json::Value preview = json::Value::array();
  json::Value checkpoints = json::Value::array();
  std::size_t preview_bytes = 0, checkpoint_bytes = 0;
  std::uint64_t completed = 0;
  std::vector<Next> next(tallies.size());
  std::string text;

  // The measurements of an outcome drawn before, by its pick: worked out
  // once, and charged again on every later draw exactly as the first time.
  struct Evaluation {
    std::vector<bool> holds;
    std::vector<Rational> values;
    std::vector<std::string> texts;
    std::uint64_t charge = 0;
  };
  const std::size_t listed = plan.by_rank ? counting::word(plan.total).value_or(0) : plan.outcomes.size();
  std::vector<std::optional<Evaluation>> evaluated(listed <= kCachedOutcomes ? listed : 0);
  Evaluation fresh;
  // The atoms of a space drawn by rank, listed once (listing them costs nothing).
  std::vector<json::Value> atoms;
  if (plan.by_rank && engine.resolved() == nullptr)
    for (std::size_t r = 0; r < evaluated.size(); ++r) atoms.push_back(*LUMARO_TRY(engine.row(counting::big(r), budget)));
  json::Value owned;
  const json::Value* outcome = nullptr;
  const std::optional<std::uint64_t> total_word =
      plan.by_rank ? counting::word(plan.total)
                   : (plan.small_bounds ? std::optional<std::uint64_t>(plan.total.get_ui()) : std::nullopt);

  // Works out trial i on the side; its outcome is left in `outcome`.
  const auto trial = [&](std::uint64_t i) -> core::Result<void> {
    LUMARO_CHECK(budget.integer_visit(1));
    // A pick within a machine word (every ticket table, and a space of fewer
    // than 2^64 outcomes drawn by rank) is read without big numbers.
    std::uint64_t slot = std::numeric_limits<std::uint64_t>::max();
    BigUint wide;
    if (total_word) {
      Stream stream(key, i);
      const std::uint64_t x = LUMARO_TRY(stream.integer(*total_word, budget));
      slot = plan.by_rank ? x
                          : static_cast<std::uint64_t>(std::upper_bound(plan.small_bounds->begin(), plan.small_bounds->end(), x) -
                                                       plan.small_bounds->begin());
    } else {
      wide = LUMARO_TRY(pick(plan, key, i, budget));
      slot = counting::word(wide).value_or(slot);
    }
    if (plan.by_rank && slot < atoms.size()) {
      outcome = &atoms[slot];
    } else if (plan.by_rank) {
      auto row = LUMARO_TRY(engine.row(total_word ? counting::big(slot) : wide, budget));
      if (!row) return refuse("The sampled rank is unavailable.");
      owned = std::move(*row);
      outcome = &owned;
    } else {
      outcome = &plan.outcomes[slot];
    }
    if (slot >= evaluated.size()) slot = evaluated.size();
    const Evaluation* known = slot < evaluated.size() && evaluated[slot] ? &*evaluated[slot] : nullptr;
    if (known != nullptr && known->charge > 0) LUMARO_CHECK(budget.integer_visit(known->charge));
    if (known == nullptr) {
      fresh.holds.assign(tallies.size(), false);
      fresh.values.assign(tallies.size(), Rational());
      fresh.texts.assign(tallies.size(), std::string());
      fresh.charge = budget.integer_visits;
    }
    for (std::size_t j = 0; j < tallies.size(); ++j) {
      const Tally& t = tallies[j];
      Next& n = next[j];
      if (t.event != nullptr) {
        if (known == nullptr) fresh.holds[j] = LUMARO_TRY(engine.event(t.event->expression, *outcome, budget));
        n.hits = t.m.hits + ((known != nullptr ? known->holds[j] : fresh.holds[j]) ? 1 : 0);
        n.sum = Rational::zero();
        continue;
      }
      if (known == nullptr) {
        fresh.values[j] = LUMARO_TRY(engine.variable(t.variable->definition, *outcome, budget));
        fresh.texts[j] = fresh.values[j].display();
      }
      n.sum = LUMARO_TRY(t.m.sum.add(known != nullptr ? known->values[j] : fresh.values[j]));
      n.text = known != nullptr ? known->texts[j] : fresh.texts[j];
      const auto found = t.m.histogram.find(n.text);
      n.new_key = found == t.m.histogram.end();
      if (n.new_key) {
        if (t.m.histogram.size() >= kHistogramKeys)
          return std::unexpected(MathError{"histogram_limit", "The variable histogram reached 256 values."});
        n.histogram_bytes = t.histogram_bytes + n.text.size() + 2 + 1 + 1 + (t.m.histogram.empty() ? 0 : 1);
      } else {
        n.histogram_bytes = t.histogram_bytes + digits(found->second + 1) - digits(found->second);
      }
    }
    if (known == nullptr && slot < evaluated.size()) {
      fresh.charge = budget.integer_visits - fresh.charge;
      evaluated[slot] = fresh;
    }
    // The next checkpoint, the checkpoints so far and the summaries must fit.
    // Far from the capacity a bound of their size settles it; only the
    // means must still be formed, since one may pass the 256-bit limit.
    std::size_t bound = 18 + 20 + 17 + 2 + checkpoint_bytes + 2 + 2 * tallies.size();
    for (std::size_t j = 0; j < tallies.size(); ++j) bound += tallies[j].widest(next[j].histogram_bytes);
    if (bound <= kRecordBytes) {
      for (std::size_t j = 0; j < tallies.size(); ++j)
        if (tallies[j].variable != nullptr) LUMARO_TRY(next[j].sum.div(count(completed + 1)));
      return {};
    }
    std::size_t bytes = 18 + digits(completed + 1) + 17 + 2 + checkpoint_bytes + 2;
    for (std::size_t j = 0; j < tallies.size(); ++j) {
      const Tally& t = tallies[j];
      const bool event = t.event != nullptr;
      bytes += t.checkpoint_bytes(event ? next[j].hits : 0, event ? Rational::zero() : next[j].sum);
      bytes += LUMARO_TRY(summary_bytes(t, next[j], completed + 1));
    }
    if (!tallies.empty()) bytes += 2 * (tallies.size() - 1);
    if (bytes > kRecordBytes)
      return std::unexpected(MathError{"record_limit", "The saved run reached its record capacity."});
    return {};
  };

  for (std::uint64_t i = start; i < start + requested; ++i) {
    if (auto done = trial(i); !done) {
      status = done.error().code == "canceled" ? "canceled" : "workLimit";
      stopping = stop_reason(done.error());
      break;
    }
    ++completed;
    for (std::size_t j = 0; j < tallies.size(); ++j) {
      Tally& t = tallies[j];
      t.m.hits = next[j].hits;
      if (t.variable == nullptr) continue;
      t.m.sum = std::move(next[j].sum);
      ++t.m.histogram[next[j].text];
      t.histogram_bytes = next[j].histogram_bytes;
    }
    if (preview.size() < kPreviewEntries) {
      text.clear();
      json::write(text, *outcome);
      if (text.size() + preview_bytes + kPreviewSlack < kPreviewBytes) {
        json::Value entry{{"outcome", *outcome}, {"trialIndex", i}};
        preview_bytes += json::write(entry).size() + 1;
        preview.push_back(std::move(entry));
      }
    }
    if (completed % stride == 0) {
      json::Value point = checkpoint(completed, tallies);
      checkpoint_bytes += json::write(point).size() + 1;
      checkpoints.push_back(std::move(point));
    }
  }
  if (completed > 0 && (checkpoints.empty() || checkpoints.back()["completedCount"] != completed))
    checkpoints.push_back(checkpoint(completed, tallies));
  // Formed once already by the record-size test of the last trial.
  json::Value measured = LUMARO_TRY(summaries(tallies, completed));

  // The theory the trials are compared with. A run stopped by its budget
  // (or canceled) has spent what these calculations would charge: one that
  // finds the budget spent is done again on a budget of its own, so that the
  // learner still sees what the trials are compared with.
  const json::Value* given_text = member(recipe, "given");
  const json::Value condition = given_text != nullptr ? *given_text : json::Value();
  json::Value theory = json::Value::array();
  for (const Tally& t : tallies) {
    Theory found = theoretical(specification, values, t, condition, budget);
    if (found.value.is_null() && found.spent) {
      auto fresh = algebra::Budget::default_();
      found = theoretical(specification, values, t, condition, fresh);
    }
    json::Value value = std::move(found.value);
    theory.push_back(json::Value{{"id", t.m.id}, {"kind", t.m.kind}, {"value", std::move(value)}});
  }

  return json::Value{{"checkpoints", std::move(checkpoints)},
                     {"completedCount", completed},
                     {"denominator", given_mass.json_value()},
                     {"endIndex", start + completed},
                     {"given", model::to_value(given)},
                     {"measurements", std::move(measured)},
                     {"preview", std::move(preview)},
                     {"previewExtent", "prefix"},
                     {"recipe", recipe},
                     {"sampler", std::string(kSampler)},
                     {"status", std::string(status)},
                     {"stoppingReason", std::move(stopping)},
                     {"theoretical", std::move(theory)},
                     {"version", 1}};
}

}  // namespace lumaro::probability::trials
