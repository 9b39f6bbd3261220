/*
 * Builds previews of changes to the captured function or construction and runs geometry operations
 * on them, for two instances that differ in nothing but the id they report. A plan is first held
 * against the rule list in definitions; case_ then makes a GuideCase whose snapshot carries the
 * change, and step restores that snapshot for each case it names and turns the result into a card.
 * Work is charged to the WorkBudget the caller passes in, and the code keeps no mutable state of
 * its own. The step's status is read off its cards at the end, so the card statuses set in
 * functions_card decide it.
 */
#include "app/guides/functions.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "app/foundation/geometry/guides.hpp"
#include "app/foundation/geometry/operations/capture.hpp"
#include "app/foundation/geometry/operations/operation.hpp"
#include "app/guides/topic_profile.hpp"
#include "core/support/result.hpp"

namespace lumaro::guides {
namespace {

using topic_profile::invalid;
using topic_profile::member;

// The request members that name the captured target, which only the captured
// run sets.
constexpr std::array<std::string_view, 7> kCapturedTarget = {"item",      "notebookId",      "objectRef", "requestId",
                                                             "operation", "constructionRef", "profile"};

// A rule other than the two named falls through to "function", so "measure" and "intersect" get
// that lens too and the lookup cannot fail.
std::string_view functions_lens(std::string_view rule) {
  if (rule == "plot") return "graph";
  if (rule == "construction") return "construction";
  return "function";
}

// One case of a step, or the failure that ends the step.
app::Result<MathCard> functions_card(const StepProposal& proposal, std::string_view case_id,
                                     std::span<const GuideCase> cases, WorkBudget& budget,
                                     const CancelProbe& canceled) {
  // The probe is asked before the computation is counted, so a canceled step uses up none of the
  // budget. An empty probe means the step cannot be canceled.
  if (canceled && canceled()) return std::unexpected(model::AppError("canceled", "Guide checking stopped."));
  LUMARO_CHECK(budget.count_computation());
  // Points into the caller's span instead of copying the case, whose snapshot may be large. It
  // stays null when no id matches.
  const GuideCase* found = nullptr;
  for (const GuideCase& c : cases)
    if (c.id == case_id) {
      found = &c;
      break;
    }
  if (found == nullptr) return std::unexpected(invalid("Choose a captured case."));
  const foundation::Snapshot snapshot = LUMARO_TRY(foundation::geometry::operations::restore(found->snapshot));
  // This is a copy, so the arguments merged in below stay out of the case's snapshot and a later
  // step on the same case starts again from the captured request.
  json::Value request = member(found->snapshot, "request");
  if (!request.is_object()) request = json::Value::object();
  if (proposal.operation.arguments.is_object())
    for (const auto& [key, value] : proposal.operation.arguments.items()) {
      // A reserved key is refused whatever its value, even one equal to the captured one. So
      // "objectRef" ends the card here, while "level" is written over the level of the captured
      // request.
      for (std::string_view reserved : kCapturedTarget)
        if (key == reserved) return std::unexpected(invalid("Operation arguments cannot replace the captured target."));
      request[key] = value;
    }
  // Written after the merge; since "operation" is reserved above, the step's rule id is the one
  // source of this value and replaces the captured operation.
  request["operation"] = proposal.operation.rule_id;
  json::Value result = LUMARO_TRY(foundation::geometry::operations::operation(snapshot, request, budget.algebra));
  std::optional<std::string> latex;
  if (const json::Value& notation = member(member(result, "result"), "notation"); notation.is_string())
    latex = notation.get<std::string>();
  // A result with another status, or none, still makes a card: it stays "unavailable" and keeps
  // the result as evidence. Errors are kept for operations that could not run.
  std::string status = "unavailable";
  if (topic_profile::text_is(result, "status", "established")) status = "passed";
  if (topic_profile::text_is(result, "status", "approximate")) status = "explanation";
  return MathCard{found->label, std::move(latex), std::nullopt, std::move(status), {}, std::move(result)};
}

// Leaves the "arguments" key out when there are none, instead of writing a null.
json::Value rule(std::string_view id, std::optional<json::Value> arguments = std::nullopt) {
  json::Value entry = {{"id", std::string(id)}, {"version", 1u}};
  if (arguments) entry["arguments"] = std::move(*arguments);
  return entry;
}

}  // namespace

// The id is kept as a view, which is sound because a string literal lives as long as the program.
// A constructor argument built at run time would have to outlive the profile.
const FunctionsProfile FUNCTIONS{"real-functions-v1"};
const FunctionsProfile GEOMETRY{"euclidean-plane-v1"};

ProfileId FunctionsProfile::identity() const { return {std::string(id_), 1}; }

// The value is also what validate checks a plan against, so an entry added to or removed from
// "operations" changes which plans are accepted as well as what is described.
json::Value FunctionsProfile::definitions() const {
  return json::Value{
      {"caseFields",
       {{"construction",
         "A full review_geometry_construction proposal with explicit object references and scalar bindings."},
        {"domain", "Proposed real domain for a new restriction of the captured function."},
        {"inputs",
         "Explicit construction parameter or shared-symbol values by captured ID or name. Null unsets a value."}}},
      {"caseRule",
       "Exactly one case field per proposed case; current has none. Cases are proposed changes reviewed before "
       "acceptance. Use only known IDs and the constructors and function specifications present in the notebook "
       "contract."},
      {"checkerVersion", 1u},
      {"operations",
       json::Value::array(
           {rule("evaluate", json::Value{{"input", "exact real text; omit for a construction"}}),
            rule("table", json::Value{{"rows", "up to 32 exact real input strings"}}), rule("range"),
            rule("inverse", json::Value{{"ontoDeclaredCodomain", "boolean"}}),
            rule("levelRoots", json::Value{{"level", "exact real text"}, {"window", "one bounded interval"}}),
            rule("plot", json::Value{{"bounds", "[xmin,xmax,ymin,ymax]"}}), rule("construction"),
            rule("measure", json::Value{{"objectId", "captured object ID"},
                                        {"secondObjectId", "for distance"},
                                        {"selector", "x, y or distance"}}),
            rule("intersect",
                 json::Value{{"branch", "lower/upper or left/right"}, {"first", "object ID"}, {"second", "object ID"}}),
            rule("connections")})}};
}

app::Status FunctionsProfile::validate(const GuidePlan& plan) const {
  return topic_profile::registered(plan, definitions(), "Choose a registered function or geometry operation.");
}

// Counts the computation before the preview, so a guide that has used up its count does no algebra
// here. The anchor's snapshot is left as it is; the change lives in the new one.
app::Result<GuideCase> FunctionsProfile::case_(const GuideAnchor& anchor, const CaseProposal& proposal,
                                               WorkBudget& budget) const {
  LUMARO_CHECK(budget.count_computation());
  std::string label = proposal.id == kCurrentCase ? std::string("Original inputs") : proposal.id;
  json::Value snapshot =
      LUMARO_TRY(foundation::geometry::guides::preview_case(anchor.snapshot, proposal.values, budget.algebra));
  return GuideCase{proposal.id, std::move(label), std::move(snapshot), std::nullopt};
}

GuideStep FunctionsProfile::step(const StepProposal& proposal, std::span<const GuideCase> cases, WorkBudget& budget,
                                 const CancelProbe& canceled) const {
  // Starts as "unavailable", so each early return below reports a step that has not been shown to
  // hold.
  GuideStep step{proposal.id,
                 proposal.title,
                 proposal.explanation,
                 proposal.operation,
                 std::string(functions_lens(proposal.operation.rule_id)),
                 {},
                 "unavailable",
                 std::nullopt};
  for (const std::string& case_id : proposal.operation.case_ids) {
    app::Result<MathCard> made = functions_card(proposal, case_id, cases, budget, canceled);
    // The first failure stops the loop but keeps the cards already made. With three cases and a
    // failure in the second, the step has one card and a diagnostic, and the third is not
    // computed.
    if (!made) {
      step.diagnostic = std::move(made.error());
      break;
    }
    step.cards.push_back(std::move(*made));
  }
  // Without the test for no cards, a step that names no case would pass the loop below untouched
  // and be marked "passed".
  if (step.diagnostic || step.cards.empty()) return step;
  bool approximate = false;
  // The weakest card decides: "passed" with "explanation" gives "explanation", and one
  // "unavailable" card makes the whole step "unavailable".
  for (const MathCard& card : step.cards) {
    if (card.status == "unavailable") return step;
    approximate = approximate || card.status == "explanation";
  }
  step.status = approximate ? "explanation" : "passed";
  return step;
}

app::Result<model::MathRevision> FunctionsProfile::apply(const GuideCase&, model::MathRevision) const {
  return topic_profile::review_required("Review this function or construction case before applying it.");
}

}  // namespace lumaro::guides
