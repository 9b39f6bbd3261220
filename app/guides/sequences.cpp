/*
 * Presents a captured sequence to the guide without letting a case alter it: case_ copies the
 * anchor's snapshot unchanged, and step hands the work to the shared runner. The runner receives
 * what is particular to sequences through kSequenceFoundation, including sequence_grade, which
 * turns a result into a status. validate checks plans against the same definitions the prompt is
 * written from, so the rules offered and the rules checked come from one list.
 */
#include "app/guides/sequences.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "app/foundation/sequences/investigation.hpp"
#include "app/guides/topic_profile.hpp"
#include "core/support/result.hpp"

namespace lumaro::guides {
namespace {

namespace sequence_foundation = foundation::sequences;
using topic_profile::member;
using topic_profile::text_is;

// Tries the shapes a result can take in turn: an established outcome, an exact result or value,
// then a table of rows. The first that fits decides.
std::string_view sequence_grade(const json::Value& result) {
  if (text_is(result, "outcome", "established") || text_is(result, "status", "exact") ||
      text_is(member(result, "value"), "status", "exact"))
    return "passed";
  // One term that is not exact denies the table its pass, and control goes on to the refuted test.
  // An empty table passes, as no row clears `exact`; sequence_terms admits a count of 0.
  if (const json::Value& rows = member(result, "rows"); rows.is_array()) {
    bool exact = true;
    for (const json::Value& row : rows) exact = exact && text_is(member(row, "term"), "status", "exact");
    if (exact) return "passed";
  }
  if (text_is(result, "outcome", "refuted")) return "refuted";
  return "unavailable";
}

// The initializers are matched by position, so reordering the members of topic_profile::Foundation
// would change what each one means here.
constexpr topic_profile::Foundation kSequenceFoundation{
    "sequence-v1", "The sequence is absent.", "sequence", sequence_foundation::restore, sequence_foundation::operation,
    sequence_grade};

}  // namespace

const SequencesProfile SEQUENCES;

ProfileId SequencesProfile::identity() const { return {"rational-sequences-v1", 1}; }

json::Value SequencesProfile::definitions() const {
  const auto rule = [](std::string_view id, json::Value arguments) {
    return json::Value{{"arguments", std::move(arguments)}, {"id", std::string(id)}, {"version", 1u}};
  };
  return json::Value{
      {"caseFields", json::Value::object()},
      {"caseRule",
       "Use the current frozen sequence and parameter values. Propose any definition or parameter changes in the "
       "explanation for user review."},
      {"checkerVersion", 1u},
      {"operations", json::Value::array({rule("sequence_term", {{"index", "integer"}}),
                                         rule("sequence_terms", {{"count", "0..256"}, {"fromIndex", "integer"}}),
                                         rule("sequence_sum", {{"count", "0..4096"}, {"from", "integer"}}),
                                         rule("check_sequence_formula",
                                              {{"candidate", "authored formula; n is term index, m is prefix count"},
                                               {"claim", "term or prefixSum"},
                                               {"range", "fromIndex/fromCount and count for finiteRange"},
                                               {"scope", "declaredDomain or finiteRange"}})})}};
}

app::Status SequencesProfile::validate(const GuidePlan& plan) const {
  return topic_profile::registered(plan, definitions(), "Choose a registered sequence operation.");
}

app::Result<GuideCase> SequencesProfile::case_(const GuideAnchor& anchor, const CaseProposal& proposal,
                                               WorkBudget& budget) const {
  // Counted before the values are looked at, so a refused case has spent its count as well; an
  // accepted one costs 1 although it only copies the snapshot.
  LUMARO_CHECK(budget.count_computation());
  // The framework's "current" arrives with an empty object and passes. A planned case passes only
  // if its object is empty too, and then differs from "current" in its id alone.
  if (!proposal.values.is_object() || !proposal.values.empty())
    return std::unexpected(topic_profile::invalid(
        "Sequence guide cases use the captured parameters. Review proposed changes in the notebook."));
  return GuideCase{proposal.id, "Captured sequence", anchor.snapshot, std::nullopt};
}

GuideStep SequencesProfile::step(const StepProposal& proposal, std::span<const GuideCase> cases, WorkBudget& budget,
                                 const CancelProbe& canceled) const {
  return topic_profile::run_step(kSequenceFoundation, proposal, cases, budget, canceled);
}

app::Result<model::MathRevision> SequencesProfile::apply(const GuideCase&, model::MathRevision) const {
  return topic_profile::review_required("Review sequence changes before accepting them.");
}

}  // namespace lumaro::guides
