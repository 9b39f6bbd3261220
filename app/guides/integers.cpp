/*
 * Fits the integer foundation to guides by handing the shared topic_profile helpers what is
 * particular to integers: the rule list, the literal reader, the grading and the restore and
 * operation functions. case_ copies the captured snapshot and puts the proposed inputs into the
 * copy, and step later computes on that copy through run_step.
 */
#include "app/guides/integers.hpp"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "app/foundation/integers/investigation.hpp"
#include "app/foundation/records/integers/records.hpp"
#include "app/guides/topic_profile.hpp"
#include "core/integers/literal.hpp"
#include "core/support/result.hpp"

namespace lumaro::guides {
namespace {

namespace integer_foundation = foundation::integers;
using topic_profile::invalid;

// Goes into definitions, which validate reads in turn, so a new rule is listed here once for both.
constexpr std::array<std::string_view, 12> kIntegerRules = {
    "integer_factorisation", "integer_primality", "integer_divisibility",      "integer_divisors",
    "integer_multiples",     "integer_euclid",    "integer_division",          "integer_residue",
    "integer_modular",       "integer_inverse",   "integer_linear_congruence", "check_integer_claim"};

// Returns the text the literal reader gives back, not the argument, and turns a core error into
// the application's error type.
app::Result<std::string> exact_integer(std::string_view text) {
  core::Result<std::string> read = integers::literal(text);
  if (!read) return std::unexpected(model::math_error(std::move(read.error())));
  return std::move(*read);
}

// A refuted claim is a finished computation with a negative answer, so it has a grade of its own;
// "unavailable" is left for results with none of these marks.
std::string_view integer_grade(const json::Value& result) {
  using topic_profile::text_is;
  if (text_is(result, "outcome", "established") || text_is(result, "status", "exact")) return "passed";
  if (text_is(result, "outcome", "refuted")) return "refuted";
  return "unavailable";
}

constexpr topic_profile::Foundation kIntegerFoundation{
    "integer-investigation-v1",  "The integer is absent.",      "numbers",
    integer_foundation::restore, integer_foundation::operation, integer_grade};

}  // namespace

const IntegersProfile INTEGERS;

ProfileId IntegersProfile::identity() const { return {"integer-number-theory-v1", 1}; }

json::Value IntegersProfile::definitions() const {
  return topic_profile::definitions(
      {{"inputs",
        "optional object from captured input IDs to exact integer strings or null; only local bindings can vary"}},
      "Compute with captured Numbers inputs. Case changes are proposals; the person reviews them before creating "
      "notebook mathematics.",
      kIntegerRules, integer_foundation::operation_arguments);
}

app::Status IntegersProfile::validate(const GuidePlan& plan) const {
  return topic_profile::registered(plan, definitions(), "Choose a registered integer operation.");
}

app::Result<GuideCase> IntegersProfile::case_(const GuideAnchor& anchor, const CaseProposal& proposal,
                                              WorkBudget& budget) const {
  // The budget is passed to this check, so case_ makes no count of its own. It runs before the
  // snapshot is copied.
  LUMARO_CHECK(topic_profile::case_fields(proposal, budget, {"inputs"}));
  json::Value snapshot = anchor.snapshot;
  const json::Value& values = proposal.values;
  // Without "inputs" the snapshot stays as captured. The extra parentheses around the call keep
  // the preprocessor from splitting the macro argument at the comma between the template
  // arguments.
  if (values.contains("inputs"))
    LUMARO_CHECK(
        (topic_profile::replace_inputs<integer_foundation::IntegerContext, &integer_foundation::InputBinding::input_id>(
            snapshot, values["inputs"], {16, "Supply at most sixteen input values.", "Supply exact integer text."},
            exact_integer)));
  return GuideCase{proposal.id, topic_profile::label(proposal, "Captured Numbers"), std::move(snapshot), std::nullopt};
}

GuideStep IntegersProfile::step(const StepProposal& proposal, std::span<const GuideCase> cases, WorkBudget& budget,
                                const CancelProbe& canceled) const {
  return topic_profile::run_step(kIntegerFoundation, proposal, cases, budget, canceled);
}

app::Result<model::MathRevision> IntegersProfile::apply(const GuideCase&, model::MathRevision) const {
  return topic_profile::review_required("Review integer changes before accepting them.");
}

}  // namespace lumaro::guides
