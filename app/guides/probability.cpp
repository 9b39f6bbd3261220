/*
 * Turns proposed changes to a captured probability model into guide cases and runs probability
 * operations on them. A case starts as a copy of the anchor's snapshot: inputs are replaced in the
 * copy, events and law on a clone of its model, and the result is written back with new version
 * ids where needed. The edited snapshot must then restore and yield usable exact values before the
 * case is returned. Steps go to the runner shared through topic_profile, configured by one
 * constant here. Accepting a case into a revision is refused, since such changes go through
 * review.
 */
#include "app/guides/probability.hpp"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/digest/digest.hpp"
#include "app/foundation/probability/common.hpp"
#include "app/foundation/records/probability/context.hpp"
#include "app/foundation/probability/investigation.hpp"
#include "app/foundation/topic/topic.hpp"
#include "app/guides/topic_profile.hpp"
#include "core/json/record.hpp"
#include "core/probability/calculate.hpp"
#include "core/probability/model.hpp"
#include "core/support/result.hpp"

namespace lumaro::guides {
namespace {

namespace probability_foundation = foundation::probability;
namespace prob_engine = ::lumaro::probability;
using topic_profile::invalid;
using topic_profile::member;

// The operations a plan may name. definitions() publishes this list, and validate() checks plans
// against those same definitions, so a rule added here reaches both.
constexpr std::array<std::string_view, 7> kProbabilityRules = {
    "probability_law",          "probability_tree",         "probability_event",      "probability_relation",
    "probability_distribution", "probability_order_groups", "check_probability_claim"};

// The captured context, as a case has left it so far.
app::Result<probability_foundation::ProbabilityContext> probability_context_of(const json::Value& snapshot) {
  json::Result<probability_foundation::ProbabilityContext> read =
      probability_foundation::ProbabilityContext::from_value(member(snapshot, "context"));
  if (!read) return std::unexpected(foundation::topic::invalid_data());
  return std::move(*read);
}

// Makes `context` a new version that the snapshot's item then reads.
void new_context_version(json::Value& snapshot, probability_foundation::ProbabilityContext& context) {
  // The old id has to be saved as the parent before it is overwritten; in the other order the
  // context would name itself as its parent.
  context.parent_id = context.id;
  context.id = digest::uuid_v4();
  snapshot["item"]["contextVersionId"] = context.id;
}

// Gives the proposed model's events the expressions that `events` names.
app::Status replace_events(prob_engine::model::Specification& model, const json::Value& events) {
  // Changes only events the model already has: an unknown id is refused, and events not named keep
  // their expressions. An error can leave earlier replacements in `model`, so the caller passes a
  // clone that it drops on failure.
  if (!events.is_object()) return std::unexpected(invalid("Supply captured event identities."));
  for (const auto& [name, given] : events.items()) {  // objects hold their keys in ascending order
    prob_engine::model::Event* found = nullptr;
    for (prob_engine::model::Event& event : model.events)
      if (event.id == name) {
        found = &event;
        break;
      }
    if (found == nullptr) return std::unexpected(invalid("Use a captured event identity."));
    json::Result<prob_engine::model::EventExpr> expression = prob_engine::model::read_event_expr(given);
    if (!expression) return std::unexpected(foundation::topic::invalid_data());
    found->expression = std::move(*expression);
  }
  return {};
}

// A uniform law always; a table law only over the captured table law's own
// weight cells, in their order.
app::Status replace_law(prob_engine::model::Specification& model, const prob_engine::model::Law& captured,
                        const json::Value& given) {
  json::Result<prob_engine::model::Law> law = prob_engine::model::read_law(given);
  if (!law) return std::unexpected(foundation::topic::invalid_data());
  // A law without entries skips this test. Entries must match the captured ones in content and
  // order, compared in their JSON form; if the captured law has none, there is nothing to reuse
  // and a table is refused.
  if (const std::vector<prob_engine::model::Entry>* entries = law->entries()) {
    const std::vector<prob_engine::model::Entry>* kept = captured.entries();
    if (kept == nullptr || prob_engine::model::to_value(*entries) != prob_engine::model::to_value(*kept))
      return std::unexpected(
          invalid("A guide can reuse the captured weight cells; create new cells through Review."));
  }
  model.law = std::move(*law);
  return {};
}

// The outcome is looked at before the status, so a result that is both "refuted" and "exact"
// counts as refuted. Anything not recognised counts as unavailable, never as passed.
std::string_view probability_grade(const json::Value& result) {
  using topic_profile::text_is;
  if (text_is(result, "outcome", "refuted")) return "refuted";
  if (text_is(result, "outcome", "unavailable")) return "unavailable";
  if (text_is(result, "status", "exact")) return "passed";
  return "unavailable";
}

// Connects the shared step runner to this topic: how to restore a snapshot, run an operation and
// grade its result.
constexpr topic_profile::Foundation kProbabilityFoundation{
    "probability-investigation-v1", "The probability is absent.",      "space",
    probability_foundation::restore, probability_foundation::operation, probability_grade};

}  // namespace

const ProbabilityProfile PROBABILITY;

ProfileId ProbabilityProfile::identity() const { return {"finite-probability-v1", 1}; }

json::Value ProbabilityProfile::definitions() const {
  return topic_profile::definitions(
      {{"events", "optional object from captured event IDs to typed expressions"},
       {"inputs", "optional object from captured input IDs to exact rational strings or null; only local bindings can vary"},
       {"law", "optional uniform law or changed mode retaining captured complete weight cells"}},
      "Compute with captured Probability inputs. Case changes are proposals; the person reviews them before creating "
      "notebook mathematics.",
      kProbabilityRules, probability_foundation::operation_arguments);
}

app::Status ProbabilityProfile::validate(const GuidePlan& plan) const {
  return topic_profile::registered(plan, definitions(), "Choose a registered probability operation.");
}

app::Result<GuideCase> ProbabilityProfile::case_(const GuideAnchor& anchor, const CaseProposal& proposal,
                                                 WorkBudget& budget) const {
  LUMARO_CHECK(topic_profile::case_fields(proposal, budget, {"inputs", "events", "law"}));
  json::Value snapshot = anchor.snapshot;
  const json::Value& values = proposal.values;
  // Indexing by key needs an object, so a snapshot or item of another kind is replaced by an empty
  // one first.
  if (!snapshot.is_object()) snapshot = json::Value::object();
  if (!snapshot["item"].is_object()) snapshot["item"] = json::Value::object();
  // Done before the context is read back further down, so that the new values are in it. The extra
  // parentheses keep the comma in the template arguments from splitting the macro's argument.
  if (values.contains("inputs"))
    LUMARO_CHECK((topic_profile::replace_inputs<probability_foundation::ProbabilityContext,
                                                &probability_foundation::InputBinding::input_id>(
        snapshot, values["inputs"],
        {4096, "Supply at most 4,096 input values.", "Supply exact rational text."},
        probability_foundation::canonical)));

  json::Value& item = snapshot["item"];
  json::Result<prob_engine::model::Specification> captured =
      prob_engine::model::read_specification(member(member(item, "meaning"), "payload"));
  if (!captured) return std::unexpected(foundation::topic::invalid_data());
  // The captured model stays untouched beside the clone, because replace_law compares the new law
  // with the captured one.
  prob_engine::model::Specification proposed = captured->clone();
  if (values.contains("events")) LUMARO_CHECK(replace_events(proposed, values["events"]));
  if (values.contains("law")) LUMARO_CHECK(replace_law(proposed, captured->law, values["law"]));
  // Validated once, after both edits, so events and law are judged together rather than in a
  // half-changed state.
  if (core::Result<void> valid = proposed.validate(); !valid)
    return std::unexpected(model::math_error(std::move(valid.error())));

  probability_foundation::ProbabilityContext context = LUMARO_TRY(probability_context_of(snapshot));
  const std::set<std::string> used = proposed.input_ids();
  // Drops bindings the edited model no longer reads. If a new expression removes the last use of
  // an input, its binding goes too.
  std::erase_if(context.bindings, [&](const probability_foundation::InputBinding& binding) {
    return !used.contains(binding.input_id);
  });
  if (values.contains("law")) new_context_version(snapshot, context);
  snapshot["context"] = context.to_value();
  if (!item["meaning"].is_object()) item["meaning"] = json::Value::object();
  item["meaning"]["payload"] = prob_engine::model::to_value(proposed);
  // New events or a new law make a new item version, with the old id kept as parent before it is
  // replaced. The context gets a new version above only for a new law.
  if (values.contains("events") || values.contains("law")) {
    item["parentVersionId"] = member(item, "id");
    item["id"] = digest::uuid_v4();
  }

  // Restoring from the edited JSON tests the case in the form in which it will be stored.
  const foundation::Snapshot restored = LUMARO_TRY(probability_foundation::restore(snapshot));
  if (restored.probability.contexts.empty()) return std::unexpected(foundation::topic::invalid_data());
  json::Value exact =
      LUMARO_TRY(probability_foundation::values(restored, restored.probability.contexts.front(), budget.algebra));
  if (core::Result<void> usable = prob_engine::validate_values(proposed, exact, budget.algebra); !usable)
    return std::unexpected(model::math_error(std::move(usable.error())));
  // Replaces the anchor's values, which may no longer fit the edited model.
  snapshot["values"] = std::move(exact);
  return GuideCase{proposal.id, topic_profile::label(proposal, "Captured Probability"), std::move(snapshot),
                   std::nullopt};
}

GuideStep ProbabilityProfile::step(const StepProposal& proposal, std::span<const GuideCase> cases,
                                   WorkBudget& budget, const CancelProbe& canceled) const {
  return topic_profile::run_step(kProbabilityFoundation, proposal, cases, budget, canceled);
}

app::Result<model::MathRevision> ProbabilityProfile::apply(const GuideCase&, model::MathRevision) const {
  return topic_profile::review_required("Review probability changes before accepting them.");
}

}  // namespace lumaro::guides
