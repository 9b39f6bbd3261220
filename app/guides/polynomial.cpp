// The polynomial guide profile's six operations. A case is the anchor's
// revision with the proposed c, domain and x merged in, evaluated afresh by the
// workbench; a step runs its rule's primitives on the first case it names;
// applying a saved case recomputes it and writes its three values into the
// notebook's current revision only when the expression is the same and the
// recomputed result equals the stored one.
#include "app/guides/polynomial.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/guides/decode.hpp"
#include "app/guides/topic_profile.hpp"
#include "app/input/input.hpp"
#include "app/model/error.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"
#include "core/support/utf8.hpp"
#include "core/workbench/compiled.hpp"

namespace lumaro::guides {
namespace {

using topic_profile::invalid;
model::AppError unreadable_case() { return {"invalid_data", "The notebook command or stored record is invalid."}; }

bool has_null(const json::Value& values, std::string_view key) {
  if (!values.is_object()) return false;
  const auto found = values.find(key);
  return found != values.end() && found->is_null();
}

std::string case_label(const model::MathRevision& revision) {
  std::string label = "c = " + revision.parameter.display() + " · " +
                      (revision.domain == Domain::Real ? "real numbers" : "complex numbers");
  if (revision.evaluation_argument) label += " · x = " + revision.evaluation_argument->display();
  return label;
}

// The workbench result and the value at x of a revision, each failure as the
// AppError the learner sees.
struct Computed {
  MathResult result;
  std::optional<model::Evaluation> evaluation;
};

// Shared by case_() and apply(), so a saved case is later checked by the same path that produced
// it. A failure at x fails the whole computation, even though the workbench result exists by then.
app::Result<Computed> compute(const model::MathRevision& revision) {
  core::Result<MathResult> result = evaluate(revision.expression, revision.parameter, revision.domain);
  if (!result) return std::unexpected(model::math_error(std::move(result.error())));
  std::optional<model::Evaluation> at = LUMARO_TRY(input::derive_evaluation(*result, revision.evaluation_argument));
  return Computed{std::move(*result), std::move(at)};
}

// Lets apply() compare two optional evaluations as JSON: two missing ones are equal as null, and a
// missing one differs from a present one.
json::Value evaluation_value(const std::optional<model::Evaluation>& evaluation) {
  return evaluation ? json::to_value(*evaluation) : json::Value(nullptr);
}

app::Status check_arguments(const json::Value& rule, const Operation& operation) {
  const json::Value& names = rule["arguments"];
  const json::Value& given = operation.arguments;
  // Equal size plus every required name present means the same set of keys, given distinct names.
  // For the names a and b, an object with a and c passes the size test and fails on b.
  bool same = given.is_object() && given.size() == names.size();
  for (const json::Value& name : names) same = same && given.contains(name.get<std::string>());
  if (!same) return std::unexpected(invalid("The procedure arguments do not match its definition."));
  for (const auto& [key, value] : given.items()) {  // objects hold their keys in ascending order
    if (!value.is_string()) return std::unexpected(invalid("Procedure arguments must be mathematical source strings."));
    const std::string& text = value.get_ref<const std::string&>();
    // Counts Unicode scalar values, not bytes: 1024 two-byte letters pass although they take 2048
    // bytes, and 1025 characters are refused.
    if (core::utf8_scalar_count(text) > 1024) return std::unexpected(invalid("A mathematical argument exceeds 1024 characters."));
    if (key == "form" && text != "expanded" && text != "factored" && text != "completedSquare")
      return std::unexpected(invalid("Choose an available polynomial form."));
  }
  return {};
}

// The first unmet prerequisite of the rule, as the step's diagnostic.
std::optional<model::AppError> unmet(const json::Value& rule, const polynomial::Snapshot& of) {
  // Prerequisites are tested in the rule's order and the first unmet one is reported. An entry
  // that is not a string, or a name not handled here, ends as unsupported_prerequisite, so a new
  // prerequisite in the definitions blocks its rule until a branch is added for it.
  for (const json::Value& name : rule["requires"]) {
    const std::string_view needed = name.is_string() ? name.get_ref<const std::string&>() : std::string_view();
    if (needed == "quadratic") {
      if (of.result.coefficients.a.is_zero())
        return model::AppError("quadratic_required", "Completing the square requires a nonzero quadratic coefficient.");
    } else if (needed == "evaluation_present") {
      if (!of.evaluation) return model::AppError("evaluation_required", "Choose an evaluation argument for this case.");
    } else {
      return model::AppError("unsupported_prerequisite", "This mathematical prerequisite is unavailable.");
    }
  }
  return std::nullopt;
}

// A diagnostic outranks the cards, so a step stopped halfway is unavailable even if it holds
// passed cards. Otherwise one failed card decides, and explanation mixed with passed gives passed.
// The result is explanation only when no card says anything else, which includes a step with no
// cards.
std::string_view step_status(const GuideStep& step) {
  if (step.diagnostic) return "unavailable";
  bool all_explanation = true;
  for (const MathCard& card : step.cards) {
    if (card.status == "failed") return "failed";
    all_explanation = all_explanation && card.status == "explanation";
  }
  return all_explanation ? "explanation" : "passed";
}

}  // namespace

const PolynomialProfile POLYNOMIAL;

ProfileId PolynomialProfile::identity() const { return {"polynomial-guide-v1", 1}; }

json::Value PolynomialProfile::definitions() const { return polynomial::definitions(); }

app::Status PolynomialProfile::validate(const GuidePlan& plan) const {
  for (const CaseProposal& proposed : plan.cases) {
    // Once decoded, a null c or domain would look like an absent one and silently inherit the
    // anchor's value, so nulls are refused on the raw JSON first.
    if (has_null(proposed.values, "parameter") || has_null(proposed.values, "domain"))
      return std::unexpected(invalid("Only the evaluation argument can be cleared with null."));
    if (!json::from_value<polynomial::Values>(proposed.values))
      return std::unexpected(invalid("A polynomial case has invalid values."));
  }
  for (const StepProposal& proposed : plan.steps) {
    const json::Value rule = LUMARO_TRY(polynomial::rule(proposed.operation));
    const std::size_t count = proposed.operation.case_ids.size();
    // caseCount holds an inclusive minimum and maximum: with [1, 2], one or two ids pass, and none
    // or three are refused. A repeated id counts each time.
    if (count < rule["caseCount"][0].get<std::size_t>() || count > rule["caseCount"][1].get<std::size_t>())
      return std::unexpected(invalid("The procedure has an invalid number of cases."));
    LUMARO_CHECK(check_arguments(rule, proposed.operation));
  }
  return {};
}

// Failures leave here in two ways. A refusal by the budget or unreadable data is returned as an
// error, with no case. A failed computation still yields a case, carrying a diagnostic and only
// its revision, so that a step naming it can report the reason.
app::Result<GuideCase> PolynomialProfile::case_(const GuideAnchor& anchor, const CaseProposal& proposal,
                                                WorkBudget& budget) const {
  LUMARO_CHECK(budget.count_computation());
  const json::Value& stored = anchor.snapshot.is_object() && anchor.snapshot.contains("revision")
                                  ? anchor.snapshot["revision"]
                                  : json::Value(nullptr);
  json::Result<model::MathRevision> read = json::from_value<model::MathRevision>(stored);
  if (!read) return std::unexpected(unreadable_case());
  json::Result<polynomial::Values> values = json::from_value<polynomial::Values>(proposal.values);
  if (!values) return std::unexpected(unreadable_case());
  model::MathRevision revision = std::move(*read);
  if (values->parameter) revision.parameter = *values->parameter;
  if (values->domain) revision.domain = *values->domain;
  // Presence is tested on the raw object because a decoded null and an absent key look alike. With
  // x = 2 in the anchor, no key keeps 2, null clears it and a value replaces it.
  if (proposal.values.is_object() && proposal.values.contains("evaluationArgument"))
    revision.evaluation_argument = values->evaluation_argument;
  std::string label = case_label(revision);
  app::Result<Computed> computed = compute(revision);
  if (!computed)
    return GuideCase{proposal.id, std::move(label), json::Value{{"revision", json::to_value(revision)}},
                     std::move(computed.error())};
  const polynomial::Snapshot snapshot{std::move(revision), std::move(computed->result),
                                      std::move(computed->evaluation)};
  return GuideCase{proposal.id, std::move(label), json::to_value(snapshot), std::nullopt};
}

// Returns a step even on failure: an obstacle becomes the step's diagnostic, and the later stages
// run only while there is none.
GuideStep PolynomialProfile::step(const StepProposal& proposal, std::span<const GuideCase> cases, WorkBudget& budget,
                                  const CancelProbe& canceled) const {
  GuideStep step{proposal.id, proposal.title, proposal.explanation, proposal.operation, "", {}, "passed",
                 std::nullopt};
  app::Result<json::Value> rule = polynomial::rule(proposal.operation);
  if (!rule) {
    step.diagnostic = std::move(rule.error());
    step.status = "unavailable";
    return step;
  }
  step.lens = (*rule)["lens"].get<std::string>();
  std::vector<GuideCase> named;
  // Copies the cases in the order the operation names them, so front() below is the first one
  // named, not the first in the guide. An unknown id adds nothing, which the size comparison
  // further down detects.
  for (const std::string& id : proposal.operation.case_ids)
    for (const GuideCase& each : cases)
      if (each.id == id) {
        named.push_back(each);
        break;
      }
  for (const GuideCase& each : named)
    if (each.diagnostic) {
      step.diagnostic = each.diagnostic;
      break;
    }
  if (named.size() != proposal.operation.case_ids.size() && !step.diagnostic)
    step.diagnostic = invalid("Unknown case.");  // the envelope checks keep plans from reaching this
  std::optional<polynomial::Snapshot> first;
  if (!step.diagnostic) {
    app::Result<polynomial::Snapshot> read = polynomial::snapshot(named.front());
    if (read)
      first = std::move(*read);
    else
      step.diagnostic = std::move(read.error());
  }
  // first is set only when there is no diagnostic yet, so this assignment cannot erase an earlier
  // one. The loop below may dereference first because a missing diagnostic implies that it was
  // read.
  if (first) step.diagnostic = unmet(*rule, *first);
  if (!step.diagnostic)
    for (const json::Value& element : (*rule)["steps"]) {
      // The probe may be empty, and it is polled between primitives, not during one. Cards made
      // before the stop stay in the step, though its status becomes unavailable.
      if (canceled && canceled()) {
        step.diagnostic = model::AppError("canceled", "Guide preparation stopped.");
        break;
      }
      app::Result<std::vector<MathCard>> made = polynomial::execute(element, proposal.operation, *first, named, budget);
      if (!made) {
        step.diagnostic = std::move(made.error());
        break;
      }
      // The comparison is with the last card kept, also across primitives: latex A, A, B, A leaves
      // A, B, A. A card without latex is kept.
      for (MathCard& card : *made) {
        // The same expression twice in a row is shown once.
        if (!step.cards.empty() && card.latex && step.cards.back().latex && *card.latex == *step.cards.back().latex)
          continue;
        step.cards.push_back(std::move(card));
      }
    }
  step.status = std::string(step_status(step));
  return step;
}

// The checks all come before the first write to current, so a refusal never yields a half-applied
// revision.
app::Result<model::MathRevision> PolynomialProfile::apply(const GuideCase& saved, model::MathRevision current) const {
  if (saved.diagnostic) return std::unexpected(*saved.diagnostic);
  const polynomial::Snapshot snapshot = LUMARO_TRY(polynomial::snapshot(saved));
  if (current.expression != snapshot.revision.expression)
    return std::unexpected(model::AppError("stale_guide", "This case belongs to a different definition."));
  // Recomputes from the saved revision, not from the current one, whose c, domain or x may differ:
  // the question is whether the stored values still hold.
  const Computed again = LUMARO_TRY(compute(snapshot.revision));
  if (!json::equal(json::to_value(again.result), json::to_value(snapshot.result)) ||
      !json::equal(evaluation_value(again.evaluation), evaluation_value(snapshot.evaluation)))
    return std::unexpected(
        model::AppError("guide_check_changed", "This saved case needs a new check before application."));
  // Only these three fields are taken from the case, and the rest of the current revision is kept.
  // A case without x clears the notebook's x.
  current.parameter = snapshot.revision.parameter;
  current.domain = snapshot.revision.domain;
  current.evaluation_argument = snapshot.revision.evaluation_argument;
  return current;
}

}  // namespace lumaro::guides
