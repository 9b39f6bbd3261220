// Replaying the completed trials of a saved run.
//
// A saved run holds its recipe, tallies, checkpoints and a short preview, not
// its trials. They are drawn again with the sampler and checked against
// everything the run kept (its sampler, its range, the previewed outcomes and
// the final tallies); any difference means that the model, its inputs or the
// sampler are no longer those of the run, and the replay is refused rather
// than answering other data.
#include <map>
#include <string>

#include "core/probability/operations.hpp"
#include "core/probability/trials.hpp"
#include "core/support/result.hpp"

namespace lumaro::probability::trials {
namespace {

// Rebuilds the trials of a saved run and returns them with their measured values, provided they
// agree with what was saved. The sampler, version, count and range are checked first, before an
// engine is built. The recipe is then cut to the completed count, its condition resolved and a
// sampling plan prepared, and each index is drawn in turn while tallies grow beside it. Preview
// entries are compared as their trials are drawn and the tallies once at the end, so trials are
// returned only after both agree.
constexpr std::uint64_t kMaxReplay = 10'000;

const json::Value* saved_member(const json::Value& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

// Accepts a nonnegative integer in signed or unsigned storage. An absent member, a negative
// number, a fraction or another type gives no value.
std::optional<std::uint64_t> saved_unsigned(const json::Value* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value->get<std::int64_t>());
  return std::nullopt;
}

std::unexpected<MathError> mismatch(std::string_view message) {
  return std::unexpected(MathError{"trial_mismatch", std::string(message)});
}

}  // namespace

core::Result<json::Value> reconstruct(const model::Specification& specification, const InputValues& values,
                                      const json::Value& recipe, const json::Value& saved, algebra::Budget& budget) {
  const json::Value* sampler = saved_member(saved, "sampler");
  const json::Value* version = saved_member(saved, "version");
  if (sampler == nullptr || *sampler != kSampler || !saved_unsigned(version) || *saved_unsigned(version) != 1 ||
      !version->is_number_integer())
    return std::unexpected(MathError{"sampler_unavailable", "This run requires its recorded sampler version."});
  const std::optional<std::uint64_t> n = saved_unsigned(saved_member(saved, "completedCount"));
  if (!n || *n < 1 || *n > kMaxReplay)
    return std::unexpected(
        MathError{"data_trial_limit", "Choose a saved prefix of 1–10,000 completed trials."});
  // The start index, requested count and seed are dereferenced below without tests of their own,
  // so validation has to come before them.
  LUMARO_CHECK(validate_recipe(recipe));
  const std::uint64_t start = *saved_unsigned(saved_member(recipe, "startIndex"));
  const json::Value* saved_recipe = saved_member(saved, "recipe");
  const std::optional<std::uint64_t> end = saved_unsigned(saved_member(saved, "endIndex"));
  // The end index is exclusive: a start of 100 with 50 completed trials needs an end of 150. The
  // requested count may exceed the completed one, as in a run that stopped early, but may not be
  // less.
  if (saved_recipe == nullptr || !json::equal(*saved_recipe, recipe) ||
      *saved_unsigned(saved_member(recipe, "requestedCount")) < *n || !end || *end != start + *n)
    return mismatch("Saved range differs from its recorded recipe.");

  json::Value replay = recipe;
  // Only the count changes. Seed, start index, condition and measurements stay as recorded, so the
  // replay covers just the completed trials.
  replay["requestedCount"] = *n;
  LUMARO_CHECK(validate_recipe(replay));
  const engine::Engine engine = LUMARO_TRY(engine::Engine::new_(specification, values, budget));
  const model::EventExpr given = LUMARO_TRY(operations::event_arg(engine, replay, "given"));
  const Rational given_mass = LUMARO_TRY(engine.event_mass(given, budget));
  if (given_mass.is_zero())
    return std::unexpected(MathError{"undefined_conditioning", "The saved condition has zero mass."});
  const Plan plan = LUMARO_TRY(prepare(engine, given, given_mass, kReconstructionLimit, budget));

  const Seed key = *seed(replay["seed"].get_ref<const std::string&>());
  // Fresh tallies in the recipe's order, which is also the order in which they are compared with
  // the saved list.
  std::vector<Measurement> measurements;
  for (const json::Value& element : replay["measurements"])
    measurements.push_back(Measurement{element["kind"].get<std::string>(), element["id"].get<std::string>(), {}, 0, {}});

  // The first preview entry of each index in the range.
  std::map<std::uint64_t, const json::Value*> previewed;
  if (const json::Value* preview = saved_member(saved, "preview"); preview != nullptr && preview->is_array()) {
    static const json::Value kNull;
    for (const json::Value& entry : *preview) {
      const std::optional<std::uint64_t> index = saved_unsigned(saved_member(entry, "trialIndex"));
      // Entries without a usable index, or outside the completed range, are ignored and not
      // treated as a mismatch.
      if (!index || *index < start || *index >= start + *n) continue;
      const json::Value* outcome = saved_member(entry, "outcome");
      // The map keeps the first entry for an index and ignores later duplicates. It holds pointers
      // into the saved value, and a missing outcome stands as JSON null so that it is still
      // compared.
      previewed.emplace(*index, outcome != nullptr ? outcome : &kNull);
    }
  }

  json::Value trials = json::Value::array();
  for (std::uint64_t i = start; i < start + *n; ++i) {
    LUMARO_CHECK(budget.data_visit(1));
    // Draws by the trial's absolute index, not its place in the replay, so a run starting at 100
    // begins with index 100.
    auto drawn = LUMARO_TRY(draw(engine, plan, key, i, budget));
    if (!drawn) return std::unexpected(invalid("Saved outcome is unavailable."));
    json::Value observed = json::Value::object();
    for (Measurement& m : measurements) {
      if (m.kind == "event") {
        const model::Event* event = LUMARO_TRY(engine.named_event(m.id));
        const bool holds = LUMARO_TRY(engine.event(event->expression, *drawn, budget));
        if (holds) ++m.hits;
        // The prefixes keep an event and a variable with the same identity from overwriting each
        // other.
        observed["event:" + m.id] = holds;
      } else {
        const model::Variable* variable = LUMARO_TRY(engine.named_variable(m.id));
        const Rational x = LUMARO_TRY(engine.variable(variable->definition, *drawn, budget));
        m.sum = LUMARO_TRY(m.sum.add(x));
        std::string text = x.display();
        ++m.histogram[text];
        observed["variable:" + m.id] = std::move(text);
      }
    }
    // Must precede the push below, which moves the drawn outcome away.
    if (const auto found = previewed.find(i); found != previewed.end() && !json::equal(*found->second, *drawn))
      return mismatch("Reconstructed outcome differs from the saved preview.");
    trials.push_back(json::Value{{"outcome", std::move(*drawn)}, {"trialIndex", i}, {"values", std::move(observed)}});
  }

  json::Value replayed = json::Value::array();
  for (const Measurement& m : measurements) replayed.push_back(LUMARO_TRY(m.summary(*n)));
  const json::Value* kept = saved_member(saved, "measurements");
  // Saved measurements are required, so their absence is a mismatch, whereas an absent preview
  // merely leaves nothing to compare.
  if (kept == nullptr || !json::equal(*kept, replayed))
    return mismatch("Reconstructed measurements differ from the saved counts or sums.");
  return trials;
}

}  // namespace lumaro::probability::trials
