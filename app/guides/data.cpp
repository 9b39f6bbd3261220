/*
 * Runs data analyses on captured observations, varying just the recipe and the selected columns
 * from case to case. case_ checks the names of the proposed members and parks them in the snapshot
 * under "caseArguments", without running anything. step then merges them with the step's own
 * arguments, the captured recipe and the captured item, and calls the data foundation once per
 * case. Mistakes in a case's values therefore show up in a step's diagnostic and not when the case
 * is made.
 */
#include "app/guides/data.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/foundation/data/capture.hpp"
#include "app/foundation/data/operation.hpp"
#include "app/foundation/topic/topic.hpp"
#include "app/guides/topic_profile.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::guides {
namespace {

using topic_profile::invalid;
using topic_profile::member;

// Both the catalogue and validate() read this list, and the chosen id is passed to the foundation
// as its operation, so an entry must be a name the foundation knows.
constexpr std::array<std::string_view, 8> kDataRules = {
    "data_quality",      "data_frequency", "data_summary",          "data_histogram",
    "data_group_summary", "data_pairs",     "data_model_comparison", "check_data_claim"};

// The members a case may set: the recipe and the selected columns.
constexpr std::array<std::string_view, 7> kDataCaseFields = {
    "recipe", "columnId", "xColumnId", "yColumnId", "groupColumnId", "edges", "includeMissingGroup"};

// The members of a step's arguments that name the captured target.
constexpr std::array<std::string_view, 5> kDataReserved = {"item", "notebookId", "profile", "operation", "contextId"};

// The size is a template parameter so that lists of different lengths can share this one search.
template <std::size_t N>
bool data_listed(const std::array<std::string_view, N>& list, std::string_view name) {
  for (std::string_view entry : list)
    if (entry == name) return true;
  return false;
}

// The id "current" stands for the unchanged capture and gets a fixed label; an id such as "b"
// becomes "Recipe b".
std::string data_label(const std::string& id) { return id == "current" ? "Captured observations" : "Recipe " + id; }

// One case of a step: the operation's whole answer, or the failure that ends
// the step.
app::Result<MathCard> data_case_step(const StepProposal& proposal, std::string_view case_id,
                               std::span<const GuideCase> cases, WorkBudget& budget, const CancelProbe& canceled) {
  // The stop test comes before the charge, so a canceled case costs no computation.
  if (canceled && canceled()) return std::unexpected(model::AppError("canceled", "Guide checking stopped."));
  LUMARO_CHECK(budget.count_computation());
  const GuideCase* found = nullptr;
  for (const GuideCase& c : cases)
    if (c.id == case_id) {
      found = &c;
      break;
    }
  if (found == nullptr) return std::unexpected(invalid("Choose a captured case."));
  const json::Value& snapshot = found->snapshot;
  const foundation::Snapshot restored = LUMARO_TRY(foundation::data::restore(snapshot));
  const Operation& operation = proposal.operation;
  // Arguments that are not an object count as none at all. The copy is filled in below, so the
  // proposal stays as the guide wrote it.
  json::Value arguments = operation.arguments.is_object() ? operation.arguments : json::Value::object();
  // These names are refused outright, even when the value given would match the capture. This must
  // run before "item" and "operation" are set below, or the step's own entries would be refused.
  for (std::string_view key : kDataReserved)
    if (arguments.contains(key)) return std::unexpected(invalid("Arguments cannot replace the captured target."));
  const json::Value& mapping = member(snapshot, "modelMapping");
  // A step may repeat the captured mapping word for word, but a model object that differs from it
  // in any way is refused.
  if (const json::Value& model = member(arguments, "model"); model.is_object() && model != mapping)
    return std::unexpected(invalid("Use only this guide's captured model mapping."));
  // The recipe is settled in three layers: the captured one is the default, the step's own
  // replaces it, and the case's replaces both. With R0 captured, R1 in the step and R2 in the
  // case, R2 is used; without R2, R1 is.
  if (!arguments.contains("recipe")) arguments["recipe"] = member(snapshot, "recipe");
  // These are written over the step's arguments after the reserved names were checked. case_
  // admits only names from kDataCaseFields, which contains neither a reserved name nor "model";
  // keep it so when extending that list.
  if (const json::Value& values = member(snapshot, "caseArguments"); values.is_object())
    for (const auto& [name, value] : values.items()) arguments[name] = value;
  // The call to front() below needs at least one item, since on an empty list it would be
  // undefined behaviour.
  if (restored.items.empty()) return std::unexpected(foundation::topic::invalid_data());
  arguments["item"] = json::to_value(restored.items.front().reference());
  arguments["operation"] = operation.rule_id;
  // A comparison gets the captured mapping whether or not the step supplied a model, so a guide
  // may leave it out.
  if (operation.rule_id == "data_model_comparison") arguments["model"] = mapping;
  json::Value answer = LUMARO_TRY(foundation::data::operation(restored, arguments, budget.algebra));
  // Any answer that is not marked "refuted" passes, because an operation that failed has already
  // returned its error on the line above.
  std::string status = topic_profile::text_is(member(answer, "result"), "status", "refuted") ? "refuted" : "passed";
  return MathCard{found->label, std::nullopt, std::nullopt, std::move(status), {}, std::move(answer)};
}

}  // namespace

const DataProfile DATA;

ProfileId DataProfile::identity() const { return {"finite-data-v1", 1}; }

json::Value DataProfile::definitions() const {
  json::Value operations = json::Value::array();
  // Version 1 here is the one validate() insists on, so the two must change together.
  for (std::string_view id : kDataRules) operations.push_back(json::Value{{"id", std::string(id)}, {"version", 1u}});
  // The "caseFields" entries are written by hand and have to list the same names as
  // kDataCaseFields, which is what case_ enforces.
  return json::Value{
      {"arguments",
       {{"claim", "operation, arguments, path JSON pointer, relation eq/ne/lt/le/gt/ge, exact value"},
        {"columnId", "captured column identity for frequency, summary or histogram"},
        {"edges", "strictly increasing exact rational strings for histogram"},
        {"groupColumnId", "categorical or Boolean identity for group summary"},
        {"includeMissingGroup", "required Boolean for grouping"},
        {"model", "only the captured modelMapping"},
        {"recipe", "filter plus explicit missing=excludeWithCounts or requireComplete"},
        {"xColumnId", "numeric identity for pairs"},
        {"yColumnId", "numeric identity for pairs"}}},
      {"caseFields",
       {{"columnId", "captured column identity"},
        {"edges", "histogram edges"},
        {"groupColumnId", "captured categorical or Boolean column"},
        {"includeMissingGroup", "Boolean"},
        {"recipe", "typed filter and explicit missing policy"},
        {"xColumnId", "captured numeric column"},
        {"yColumnId", "captured numeric column"}}},
      {"caseRule",
       "Cases retain captured observations and provenance. They may change analysis recipes and selected columns. "
       "Model comparisons use only the captured eligible model mapping. Explanations concern these recorded "
       "observations."},
      {"checkerVersion", 1u},
      {"operations", std::move(operations)}};
}

app::Status DataProfile::validate(const GuidePlan& plan) const {
  // Just the rule and its version are checked here. Case ids are looked up when the step runs, and
  // a plan without steps is accepted.
  for (const StepProposal& step : plan.steps)
    if (step.operation.rule_version != 1 || !data_listed(kDataRules, step.operation.rule_id))
      return std::unexpected(invalid("Choose a registered Data operation."));
  return {};
}

app::Result<GuideCase> DataProfile::case_(const GuideAnchor& anchor, const CaseProposal& proposal,
                                          WorkBudget& budget) const {
  LUMARO_CHECK(budget.count_computation());
  json::Value snapshot = anchor.snapshot;
  const json::Value& values = proposal.values;
  // An empty object is accepted and changes nothing, so such a case analyses the capture as it is;
  // a null or a list is refused.
  if (!values.is_object()) return std::unexpected(invalid("Supply an analysis recipe."));
  for (const auto& [name, value] : values.items())
    if (!data_listed(kDataCaseFields, name))
      return std::unexpected(invalid("Data cases change recipes while keeping observations and provenance."));
  // Adding a member needs an object, so a snapshot of another kind is replaced by an empty one.
  if (!snapshot.is_object()) snapshot = json::Value::object();
  // The values are kept apart from the captured "recipe", which stays readable as the default for
  // cases that do not set their own.
  snapshot["caseArguments"] = values;
  return GuideCase{proposal.id, data_label(proposal.id), std::move(snapshot), std::nullopt};
}

GuideStep DataProfile::step(const StepProposal& proposal, std::span<const GuideCase> cases, WorkBudget& budget,
                            const CancelProbe& canceled) const {
  GuideStep step{proposal.id, proposal.title, proposal.explanation, proposal.operation, "distribution",
                 {},          "unavailable",  std::nullopt};
  const std::vector<std::string>& ids = proposal.operation.case_ids;
  // With no case named the loop would not run and the step would end without a reason. This branch
  // makes the checks a case would, in the same order, and ends with the message an unknown case id
  // gets.
  if (ids.empty()) {
    if (canceled && canceled())
      step.diagnostic = model::AppError("canceled", "Guide checking stopped.");
    else if (app::Status counted = budget.count_computation(); !counted)
      step.diagnostic = std::move(counted.error());
    else
      step.diagnostic = invalid("Choose a captured case.");
    return step;
  }
  for (const std::string& case_id : ids) {
    app::Result<MathCard> made = data_case_step(proposal, case_id, cases, budget, canceled);
    // Later cases are not tried after a failure. The cards made so far are kept, but the step
    // stays "unavailable" even if one of them is "refuted".
    if (!made) {
      step.diagnostic = std::move(made.error());
      break;
    }
    step.cards.push_back(std::move(*made));
  }
  if (step.diagnostic || step.cards.empty()) return step;
  // One refuted case is enough to refute the step: "passed", "refuted", "passed" gives "refuted".
  bool refuted = false;
  for (const MathCard& c : step.cards) refuted = refuted || c.status == "refuted";
  step.status = refuted ? "refuted" : "passed";
  return step;
}

app::Result<model::MathRevision> DataProfile::apply(const GuideCase&, model::MathRevision) const {
  return std::unexpected(
      model::AppError("data_recipe_required", "Apply this recipe through its captured Data item."));
}

}  // namespace lumaro::guides
