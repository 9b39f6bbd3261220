/*
 * Builds variations of a captured counting model and runs counting operations on them. case_ edits
 * a copy of the anchor's snapshot, first the inputs and then the construction, restores the result
 * to check it, and stores freshly computed values in it. step hands such cases to the shared
 * topic_profile runner, which reaches the counting foundation through the table
 * kCountingFoundation. No change is applied to a notebook from here, as apply refuses each
 * request.
 */
#include "app/guides/counting.hpp"

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "app/digest/digest.hpp"
#include "app/foundation/counting/common.hpp"
#include "app/foundation/records/counting/context.hpp"
#include "app/foundation/counting/investigation.hpp"
#include "app/foundation/topic/topic.hpp"
#include "app/guides/topic_profile.hpp"
#include "core/counting/records.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::guides {
namespace {

namespace counting_foundation = foundation::counting;
using topic_profile::invalid;
using topic_profile::member;

// definitions() builds the catalogue from this list and validate() checks plans against that
// catalogue, so a rule added here is both offered and accepted.
constexpr std::array<std::string_view, 5> kCountingRules = {"counting_count", "counting_outcomes", "counting_tree",
                                                            "counting_order_groups", "check_counting_claim"};

// The multiset identities a construction uses, added to `into`.
void collect_types(const counting::Choice& choice, std::set<std::string>& into) {
  // Walks the construction recursively down to its multiset arrangements; node kinds not named
  // below add nothing. The set merges repeats: a product of one arrangement over types a and b and
  // another over b yields {a, b}. The cast to Base hands std::visit the variant itself.
  std::visit(
      [&](const auto& node) {
        using Node = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<Node, counting::Choice::Constrained>) {
          collect_types(*node.base, into);
        } else if constexpr (std::is_same_v<Node, counting::Choice::Product>) {
          for (const counting::Part& part : node.parts) collect_types(part.choice, into);
        } else if constexpr (std::is_same_v<Node, counting::Choice::TaggedUnion>) {
          for (const counting::Part& part : node.alternatives) collect_types(part.choice, into);
        } else if constexpr (std::is_same_v<Node, counting::Choice::MultisetArrangement>) {
          for (const counting::Inventory& type : node.types) into.insert(type.id);
        }
      },
      static_cast<const counting::Choice::Base&>(choice));
}

// Replaces the captured model's construction with `proposed`, as a new
// version of the item.
app::Status replace_construction(json::Value& snapshot, const json::Value& proposed) {
  // The new model is written into the item only after it has been read, validated and compared, so
  // a refused proposal leaves the captured payload as it was.
  json::Value& item = snapshot["item"];
  const json::Value& payload = member(member(item, "meaning"), "payload");
  const counting::Specification captured = LUMARO_TRY(counting::read_specification(payload));
  // The clone takes the new root while the captured model stays whole, because its types are
  // needed for the comparison below.
  counting::Specification model = captured.clone();
  model.root = LUMARO_TRY(json::from_value<counting::Choice>(proposed));
  // Validation covers the proposed root together with the captured rest of the specification,
  // which the clone carries over unchanged.
  if (core::Result<void> valid = model.validate(); !valid)
    return std::unexpected(model::math_error(std::move(valid.error())));
  std::set<std::string> before;
  std::set<std::string> after;
  collect_types(captured.root, before);
  collect_types(model.root, after);
  // The proposal may drop types but not add them. With a and b captured, a construction over a
  // alone is accepted, and one over a and c is refused.
  for (const std::string& type : after)
    if (!before.contains(type)) return std::unexpected(invalid("A guide cannot introduce new multiset identities."));
  item["meaning"]["payload"] = counting::to_value(model);
  // The old id must be saved as the parent before the next line replaces it; in the other order
  // the item would name itself as its parent.
  item["parentVersionId"] = member(item, "id");
  item["id"] = digest::uuid_v4();
  return {};
}

// The first match wins. An answer of kind "tree", "outcomes" or "groups" passes by its kind,
// without needing an outcome, and anything unrecognised is "unavailable". The views point at
// string literals, so they outlive `result`.
std::string_view counting_grade(const json::Value& result) {
  using topic_profile::text_is;
  if (text_is(result, "outcome", "established") || text_is(result, "status", "exact")) return "passed";
  for (std::string_view kind : {"tree", "outcomes", "groups"})
    if (text_is(result, "kind", kind)) return "passed";
  if (text_is(result, "outcome", "refuted")) return "refuted";
  return "unavailable";
}

// The initialisers are positional and must keep the field order of topic_profile::Foundation. The
// last three are the functions that restore a case, run the operation and grade its answer.
constexpr topic_profile::Foundation kCountingFoundation{
    "counting-investigation-v1",  "The counting is absent.",      "outcomes",
    counting_foundation::restore, counting_foundation::operation, counting_grade};

}  // namespace

const CountingProfile COUNTING;

ProfileId CountingProfile::identity() const { return {"finite-counting-v1", 1}; }

// The two field names described here must match those that case_ lets through, or a guide would be
// offered a field that is then refused.
json::Value CountingProfile::definitions() const {
  return topic_profile::definitions(
      {{"construction", "optional reviewed Choice using captured pools, parameters and multiset types"},
       {"inputs",
        "optional object from captured input IDs to exact nonnegative integer strings or null; only local bindings "
        "can vary"}},
      "Compute with captured Counting inputs. Case changes are proposals; the person reviews them before creating "
      "notebook mathematics.",
      kCountingRules, counting_foundation::operation_arguments);
}

app::Status CountingProfile::validate(const GuidePlan& plan) const {
  return topic_profile::registered(plan, definitions(), "Choose a registered counting operation.");
}

app::Result<GuideCase> CountingProfile::case_(const GuideAnchor& anchor, const CaseProposal& proposal,
                                              WorkBudget& budget) const {
  LUMARO_CHECK(topic_profile::case_fields(proposal, budget, {"construction", "inputs"}));
  // The edits go to a copy, so each case starts from the captured model and not from another
  // case's changes.
  json::Value snapshot = anchor.snapshot;
  const json::Value& values = proposal.values;
  // The extra parentheses around the call keep the comma between its template arguments from
  // splitting the macro's argument in two.
  if (values.contains("inputs"))
    LUMARO_CHECK((topic_profile::replace_inputs<counting_foundation::CountingContext,
                                                &counting_foundation::InputBinding::parameter_id>(
        snapshot, values["inputs"],
        {16, "Supply at most sixteen input values.", "Supply exact nonnegative integer text."},
        counting_foundation::canonical)));
  if (values.contains("construction")) LUMARO_CHECK(replace_construction(snapshot, values["construction"]));
  // Restoring the edited snapshot checks that the foundation can still read it, and gives the
  // context from which the values are computed.
  const foundation::Snapshot restored = LUMARO_TRY(counting_foundation::restore(snapshot));
  if (restored.counting.contexts.empty()) return std::unexpected(foundation::topic::invalid_data());
  // This has to follow both edits: values computed earlier would describe the old inputs or
  // construction. The work is charged to the case's algebra budget.
  snapshot["values"] =
      LUMARO_TRY(counting_foundation::values(restored, restored.counting.contexts.front(), budget.algebra));
  return GuideCase{proposal.id, topic_profile::label(proposal, "Captured Counting"), std::move(snapshot), std::nullopt};
}

GuideStep CountingProfile::step(const StepProposal& proposal, std::span<const GuideCase> cases, WorkBudget& budget,
                                const CancelProbe& canceled) const {
  return topic_profile::run_step(kCountingFoundation, proposal, cases, budget, canceled);
}

app::Result<model::MathRevision> CountingProfile::apply(const GuideCase&, model::MathRevision) const {
  return topic_profile::review_required("Review counting changes before accepting them.");
}

}  // namespace lumaro::guides
