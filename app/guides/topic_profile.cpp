/*
 * Builds and checks the table of rules a guide step may name, and runs such a step against a topic
 * foundation, one card per case. run_step hands each case id to run_case, which finds the case,
 * restores its snapshot, picks the topic's item and passes the foundation's answer to card.
 * Failures travel back as error values, and run_step turns the first one into the step's
 * diagnostic. JSON is read through member, which yields null instead of failing, so lookups can be
 * chained over incomplete documents.
 */
#include "app/guides/topic_profile.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumaro::guides::topic_profile {
namespace {

// The members of a step's arguments that name the captured target, which only
// the profile sets.
constexpr std::array<std::string_view, 5> kReserved = {"item", "notebookId", "profile", "operation", "contextId"};

model::AppError stopped() { return {"canceled", "Guide checking stopped."}; }

// The card of one case: the foundation's whole answer is its evidence.
MathCard card(const Foundation& topic, const GuideCase& of, json::Value answer) {
  // This reference points into `answer`, so the LaTeX and the status must both be copied out
  // before `answer` is moved into the card.
  const json::Value& result = member(answer, "result");
  std::optional<std::string> latex;
  // A LaTeX text on the result itself wins over one inside its `value`; with neither, the card
  // carries none.
  if (const json::Value& own = member(result, "latex"); own.is_string())
    latex = own.get<std::string>();
  else if (const json::Value& inner = member(member(result, "value"), "latex"); inner.is_string())
    latex = inner.get<std::string>();
  std::string status(topic.grade(result));
  return MathCard{of.label, std::move(latex), std::nullopt, std::move(status), {}, std::move(answer)};
}

// One case of a step, or the failure that ends the step.
app::Result<MathCard> run_case(const Foundation& topic, const StepProposal& proposal, std::string_view case_id,
                               std::span<const GuideCase> cases, WorkBudget& budget, const CancelProbe& canceled) {
  // Cancellation is looked at before the computation is counted, so a canceled step spends no
  // budget on this case.
  if (canceled && canceled()) return std::unexpected(stopped());
  LUMARO_CHECK(budget.count_computation());
  const GuideCase* found = nullptr;
  for (const GuideCase& c : cases)
    if (c.id == case_id) {
      found = &c;
      break;
    }
  if (found == nullptr) return std::unexpected(invalid("Choose a captured case."));
  const foundation::Snapshot snapshot = LUMARO_TRY(topic.restore(found->snapshot));
  // `item` will point into `snapshot`, which must therefore live until the operation has run. The
  // first item whose meaning has the topic's family is taken, and items without a meaning are
  // skipped.
  const foundation::Item* item = nullptr;
  for (const foundation::Item& candidate : snapshot.items)
    if (candidate.meaning && text_is(member(*candidate.meaning, "family"), "id", topic.family)) {
      item = &candidate;
      break;
    }
  if (item == nullptr) return std::unexpected(invalid(std::string(topic.absent)));
  json::Value request = proposal.operation.arguments;
  if (!request.is_object()) request = json::Value::object();
  // A reserved member is refused rather than overwritten, so a proposal that tries to name its own
  // target fails visibly. This has to come before `item` and `operation` are set below, or those
  // two would trip the check themselves.
  for (std::string_view key : kReserved)
    if (request.contains(key)) return std::unexpected(invalid("Arguments cannot replace the captured target."));
  request["item"] = json::to_value(item->reference());
  request["operation"] = proposal.operation.rule_id;
  json::Value answer = LUMARO_TRY(topic.operation(snapshot, request, budget.algebra));
  return card(topic, *found, std::move(answer));
}

}  // namespace

json::Value operations(std::span<const std::string_view> rule_ids, json::Value (*arguments)(std::string_view)) {
  json::Value list = json::Value::array();
  for (std::string_view id : rule_ids)
    list.push_back(json::Value{{"arguments", arguments(id)}, {"id", std::string(id)}, {"version", 1u}});
  return list;
}

json::Value definitions(json::Value case_fields, std::string_view case_rule, std::span<const std::string_view> rule_ids,
                        json::Value (*arguments)(std::string_view)) {
  return json::Value{{"caseFields", std::move(case_fields)},
                     {"caseRule", std::string(case_rule)},
                     {"checkerVersion", 1u},
                     {"operations", operations(rule_ids, arguments)}};
}

// An empty object passes, since there is no member to refuse; the count is spent even when the
// values are then refused.
app::Status case_fields(const CaseProposal& proposal, WorkBudget& budget, std::initializer_list<std::string_view> fields) {
  LUMARO_CHECK(budget.count_computation());
  if (!proposal.values.is_object()) return std::unexpected(invalid("Supply case fields."));
  for (const auto& [name, value] : proposal.values.items())
    if (std::find(fields.begin(), fields.end(), name) == fields.end())
      return std::unexpected(invalid("Choose captured local inputs only."));
  return {};
}

// If `definitions` has no `operations` array, the first step is refused whatever rule it names; a
// plan without steps passes.
app::Status registered(const GuidePlan& plan, const json::Value& definitions, std::string_view message) {
  const json::Value& listed = member(definitions, "operations");
  for (const StepProposal& step : plan.steps) {
    bool known = false;
    if (step.operation.rule_version == 1 && listed.is_array())
      for (const json::Value& entry : listed)
        if (text_is(entry, "id", step.operation.rule_id)) {
          known = true;
          break;
        }
    if (!known) return std::unexpected(invalid(std::string(message)));
  }
  return {};
}

// The result refers either into `value` or to one null shared by all calls, so `value` must
// outlive it; do not pass a temporary and keep the reference.
const json::Value& member(const json::Value& value, std::string_view key) {
  static const json::Value kNull;
  if (!value.is_object()) return kNull;
  const auto found = value.find(key);
  return found == value.end() ? kNull : *found;
}

bool text_is(const json::Value& value, std::string_view key, std::string_view text) {
  const json::Value& found = member(value, key);
  return found.is_string() && found.get_ref<const std::string&>() == text;
}

std::string label(const CaseProposal& proposal, std::string_view captured) {
  if (proposal.values.is_object() && !proposal.values.empty()) return "Proposed case: " + proposal.id;
  return std::string(captured);
}

GuideStep run_step(const Foundation& topic, const StepProposal& proposal, std::span<const GuideCase> cases,
                   WorkBudget& budget, const CancelProbe& canceled) {
  // The status starts as "unavailable" and changes only at the end, so every early return below
  // leaves it so. With three cases of which the second fails, the step keeps the first card, has a
  // diagnostic, never runs the third and stays "unavailable".
  GuideStep step{proposal.id, proposal.title, proposal.explanation, proposal.operation, std::string(topic.lens),
                 {},          "unavailable",  std::nullopt};
  for (const std::string& case_id : proposal.operation.case_ids) {
    app::Result<MathCard> made = run_case(topic, proposal, case_id, cases, budget, canceled);
    if (!made) {
      step.diagnostic = std::move(made.error());
      break;
    }
    step.cards.push_back(std::move(*made));
  }
  if (step.diagnostic || step.cards.empty()) return step;
  // One unavailable card outweighs a refuted one, wherever it stands: "refuted", "unavailable"
  // leaves the step "unavailable", while "passed", "refuted" makes it "refuted".
  bool refuted = false;
  for (const MathCard& c : step.cards) {
    if (c.status == "unavailable") return step;
    refuted = refuted || c.status == "refuted";
  }
  step.status = refuted ? "refuted" : "passed";
  return step;
}

app::Result<model::MathRevision> review_required(std::string message) {
  return std::unexpected(model::AppError("review_required", std::move(message)));
}

}  // namespace lumaro::guides::topic_profile
