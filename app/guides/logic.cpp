// The logic guide profile. Every case holds its own proof input as JSON; every
// step reads a fresh copy of it for each case it names, so a proposed line or
// a changed premise never reaches another case, a later step or the notebook.
// All logic computations of one guide share the guide's logic budget.
#include "app/guides/logic.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/foundation/logic/catalogue.hpp"
#include "app/foundation/logic/formulas.hpp"
#include "app/guides/topic_profile.hpp"
#include "core/json/record.hpp"
#include "core/logic/kernel/check.hpp"
#include "core/logic/kernel/proof.hpp"
#include "core/logic/model/interpretation.hpp"
#include "core/logic/model/search.hpp"
#include "core/logic/model/truth_table.hpp"
#include "core/logic/syntax/parser.hpp"
#include "core/support/result.hpp"

namespace lumaro::guides {
namespace {

namespace kernel = ::lumaro::logic::kernel;
namespace syntax = ::lumaro::logic::syntax;
namespace models = ::lumaro::logic::model;
using topic_profile::invalid;
using topic_profile::member;

// The list that validate admits. Each name also needs its branch in run, which otherwise ends in
// the unknown operation error.
constexpr std::array<std::string_view, 5> kOperations = {"describe", "propose_step", "truth_table", "evaluate_model",
                                                         "find_countermodel"};
constexpr std::array<std::string_view, 3> kCaseKeys = {"premises", "goal", "interpretation"};
// Bounds the premises a case writes for itself; the captured proof is not measured against it
// here.
constexpr std::size_t kMostPremises = 16;


// Carries a logic engine error over into the application's error type, so that LUMARO_TRY can pass
// it on from functions returning app::Result.
template <class T>
app::Result<T> engine(::lumaro::logic::Result<T> computed) {
  if (!computed) return std::unexpected(foundation::logic::app_error(computed.error()));
  return std::move(*computed);
}

// A missing "kernel" member and an unreadable one get the same answer; the reader's own error is
// dropped. The result is a new value, so the caller may change it without touching the snapshot.
app::Result<kernel::ProofInput> proof_input(const json::Value& snapshot) {
  const json::Value& kernel_value = member(snapshot, "kernel");
  if (kernel_value.is_null()) return std::unexpected(foundation::logic::invalid_data());
  json::Result<kernel::ProofInput> read = kernel::read_proof_input(kernel_value);
  if (!read) return std::unexpected(foundation::logic::invalid_data());
  return std::move(*read);
}

// Reads the JSON form alone. Whether the interpretation fits the signature is a separate question,
// which case_ puts to validate_model.
app::Result<models::Interpretation> interpretation(const json::Value& value) {
  json::Result<models::Interpretation> read = models::read_interpretation(value);
  if (!read) return std::unexpected(foundation::logic::invalid_data());
  return std::move(*read);
}

// Callers build `space` from the step or case id, and the texts of one case each get a different
// one: for case "a" these are "a:0", "a:1" and "a:goal".
app::Result<syntax::Formula> parsed(const std::string& text, const kernel::ProofInput& input,
                                    const syntax::ParameterNames& parameters, const std::string& space) {
  return engine(syntax::parse(text, input.signature, parameters, space));
}

std::vector<syntax::Formula> premise_list(const kernel::ProofInput& input) {
  std::vector<syntax::Formula> all;
  for (const auto& [id, formula] : input.premises) all.push_back(formula);  // in key order
  return all;
}

// The substring "model" catches both "evaluate_model" and "find_countermodel". What is left,
// "describe" and "propose_step", gets "working".
std::string_view lens_of(std::string_view rule) {
  if (rule == "truth_table") return "truth";
  if (rule.find("model") != std::string_view::npos) return "models";
  return "working";
}

// The first block with `id` in depth-first pre-order, and the parameters in
// scope there (an inner display name hiding an outer one).
kernel::Block* find_block(kernel::Block& block, std::string_view id, syntax::ParameterNames& scope) {
  // Works on a copy, so `scope` is changed on a hit and not otherwise: a branch searched in vain
  // leaves none of its names behind. The map is keyed by display name, so when an outer "x" stands
  // for p1 and an inner one for p2, the inner block reads "x" as p2.
  syntax::ParameterNames here = scope;
  if (block.parameter) here[block.parameter->displayName] = block.parameter->id;
  if (block.id == id) {
    scope = std::move(here);
    return &block;
  }
  for (kernel::Entry& entry : block.entries)
    if (auto* nested = std::get_if<kernel::entry::BlockEntry>(&entry)) {
      // Each nested block starts from the names of this block, so the parameter of one sibling is
      // not in scope in the next.
      syntax::ParameterNames inner = here;
      if (kernel::Block* found = find_block(*nested->block, id, inner)) {
        scope = std::move(inner);
        return found;
      }
    }
  return nullptr;
}

// Caps before narrowing to eight bits: a plain cast would turn 257 into 1 and let it pass for
// version 1, while here it becomes 255. A negative number, a fraction, another type or a missing
// version gives 0.
std::uint8_t rule_version(const json::Value& version) {
  if (version.is_number_unsigned()) return static_cast<std::uint8_t>(std::min<std::uint64_t>(version.get<std::uint64_t>(), 255));
  if (version.is_number_integer() && version.get<std::int64_t>() >= 0)
    return static_cast<std::uint8_t>(std::min<std::int64_t>(version.get<std::int64_t>(), 255));
  return 0;
}

// One proposed line checked inside the case's own copy of the proof.
app::Result<MathCard> propose(const StepProposal& proposal, const GuideCase& of, kernel::ProofInput& input,
                              ::lumaro::logic::Budget& budget) {
  const json::Value& arguments = proposal.operation.arguments;
  const json::Value& block_id = member(arguments, "blockId");
  if (!block_id.is_string()) return std::unexpected(invalid("Choose an existing proof scope."));
  syntax::ParameterNames scope;
  // The pointer leads into `input`, so the line appended through it further down becomes part of
  // the proof that is checked.
  kernel::Block* block = find_block(input.root, block_id.get_ref<const std::string&>(), scope);
  if (block == nullptr) return std::unexpected(invalid("This scope is absent from the captured proof."));
  const json::Value& conclusion = member(arguments, "conclusion");
  if (!conclusion.is_string()) return std::unexpected(invalid("Write a proposed conclusion."));
  // Parsed with the parameters of the chosen block, so the conclusion can use the names that are
  // in scope there.
  syntax::Formula formula =
      LUMARO_TRY(parsed(conclusion.get<std::string>(), input, scope, "guide:" + proposal.id));

  // These are the rule's own arguments, nested under the same key inside the operation's
  // arguments. When absent they are an empty object; a value that is present, even null, is taken
  // as it stands.
  json::Value rule_arguments =
      arguments.is_object() && arguments.contains("arguments") ? arguments["arguments"] : json::Value::object();
  // A term written as text is replaced by its parsed form, read in the same scope as the
  // conclusion. A term that is not a string is passed on unchanged.
  if (const json::Value& term = member(rule_arguments, "term"); term.is_string()) {
    syntax::Term read = LUMARO_TRY(engine(syntax::parse_term(term.get<std::string>(), input.signature, scope)));
    rule_arguments["term"] = json::to_value(read);
  }
  const json::Value& rule = member(arguments, "rule");
  const json::Value& rule_id = member(rule, "id");
  // The binder id comes from the formula parsed just above, so the proposal cannot know it
  // beforehand; it is copied here and replaces one that was supplied. When the conclusion is not
  // quantified nothing is added, and the proof check judges the line as it is.
  if (topic_profile::text_is(rule, "id", "forall_intro") || topic_profile::text_is(rule, "id", "exists_intro")) {
    const std::string* binder = nullptr;
    if (const auto* all = std::get_if<syntax::Formula::Forall>(&formula)) binder = &all->binderId;
    if (const auto* some = std::get_if<syntax::Formula::Exists>(&formula)) binder = &some->binderId;
    if (binder != nullptr) {
      if (rule_arguments.is_null()) rule_arguments = json::Value::object();
      if (!rule_arguments.is_object()) return std::unexpected(invalid("Rule arguments must be an object."));
      rule_arguments["binderId"] = *binder;
    }
  }

  // The list must be there but may be empty, for a rule that cites nothing.
  const json::Value& citations = member(arguments, "citations");
  if (!citations.is_array()) return std::unexpected(invalid("Supply reviewed citations."));
  std::vector<kernel::Citation> cited;
  for (const json::Value& entry : citations) {
    // A premise is cited by its item reference, of which the kernel citation takes just the
    // version id. The other kinds are already in the kernel's form and go through its reader.
    if (topic_profile::text_is(entry, "kind", "premise")) {
      const json::Value& version = member(member(entry, "itemRef"), "versionId");
      if (!version.is_string()) return std::unexpected(invalid("Cite an exact premise version."));
      cited.push_back(kernel::Citation(kernel::Citation::Premise{version.get<std::string>()}));
      continue;
    }
    json::Result<kernel::Citation> read = kernel::read_citation(entry);
    if (!read) return std::unexpected(foundation::logic::invalid_data());
    cited.push_back(std::move(*read));
  }
  if (!topic_profile::text_is(rule, "profile", "logic-classical-v1"))
    return std::unexpected(invalid("Use the captured classical logic profile."));

  kernel::Line line;
  line.id = "proposal:" + proposal.id;
  line.formula = std::move(formula);
  // A missing rule id becomes an empty string and is not refused here; the line goes on to the
  // proof check with it.
  line.rule = rule_id.is_string() ? rule_id.get<std::string>() : std::string();
  line.ruleVersion = rule_version(member(rule, "version"));
  line.citations = std::move(cited);
  line.arguments = std::move(rule_arguments);
  if (arguments.is_object() && arguments.contains("subproofs")) {
    json::Result<std::vector<kernel::Subproof>> read =
        json::from_value<std::vector<kernel::Subproof>>(arguments["subproofs"]);
    if (!read) return std::unexpected(foundation::logic::invalid_data());
    line.subproofs = std::move(*read);
  }
  // Kept aside because the line is moved into the block next, and the id is needed afterwards to
  // find its check.
  const std::string line_id = line.id;
  // Goes at the end of the block, after the entries already there. The proof belongs to this run,
  // so the captured one does not gain a line.
  block->entries.push_back(kernel::Entry(kernel::entry::LineEntry{std::move(line)}));

  // The whole proof is checked, and charged to the budget, but the card reports on the proposed
  // line alone.
  const kernel::ProofResult result = LUMARO_TRY(engine(kernel::check_proof(input, budget)));
  const auto check = std::find_if(result.lines.begin(), result.lines.end(),
                                  [&](const kernel::LineCheck& each) { return each.stepId == line_id; });
  if (check == result.lines.end())
    return std::unexpected(model::AppError("check_failed", "The proposed line was not checked."));
  // A line that does not check is still an answer: the card carries the diagnostic's message and
  // the status "unavailable", and no error is returned.
  std::string text = check->diagnostic ? check->diagnostic->message
                                       : std::string("Proposed rule application checks against the captured proof.");
  // "action" keeps the arguments as they were proposed, before the term was parsed and the binder
  // id filled in.
  json::Value evidence = {{"action", arguments},
                          {"check", json::to_value(*check)},
                          {"kind", "logicProposal"},
                          {"proofRef", member(of.snapshot, "proofRef")}};
  return MathCard{of.label,
                  std::nullopt,
                  std::move(text),
                  check->outcome == "established" ? "passed" : "unavailable",
                  {},
                  std::move(evidence)};
}

// One operation on one case: its card, or the failure the step keeps.
app::Result<MathCard> run(const StepProposal& proposal, const GuideCase& of, ::lumaro::logic::Budget& budget) {
  // Read anew on each call, which is what lets "propose_step" change the proof without affecting
  // the next step on the same case.
  kernel::ProofInput input = LUMARO_TRY(proof_input(of.snapshot));
  const std::vector<syntax::Formula> premises = premise_list(input);
  const std::string& rule = proposal.operation.rule_id;
  const auto card = [&of](std::string text, std::string status, json::Value evidence) {
    return MathCard{of.label, std::nullopt, std::move(text), std::move(status), {}, std::move(evidence)};
  };
  if (rule == "describe") {
    const json::Value value = json::to_value(input);
    return card("Interpret the symbols and dependencies.", "explanation",
                {{"goal", value["goal"]},
                 {"kind", "logicMeaning"},
                 {"premises", value["premises"]},
                 {"signature", value["signature"]}});
  }
  if (rule == "truth_table") {
    const models::TruthTable table =
        LUMARO_TRY(engine(models::truth_table(premises, input.goal, input.signature, budget)));
    // "passed" says that the table was completed, not that the argument is valid; the rows in the
    // evidence tell that.
    return card("Exhaustive propositional assignments.", "passed", json::to_value(table));
  }
  if (rule == "evaluate_model") {
    const json::Value& own = member(member(of.snapshot, "values"), "interpretation");
    const json::Value& given = member(proposal.operation.arguments, "interpretation");
    // Looks for the key instead of a value that is not null, so an explicit null counts as
    // supplied and goes to the reader, not to the message about a missing interpretation.
    const bool has_own = member(of.snapshot, "values").is_object() && of.snapshot["values"].contains("interpretation");
    const bool has_given =
        proposal.operation.arguments.is_object() && proposal.operation.arguments.contains("interpretation");
    if (!has_own && !has_given) return std::unexpected(invalid("Supply a complete interpretation."));
    // The case's own interpretation wins over the one in the step's arguments, so a step run on
    // two cases can use a different model for each.
    const models::Interpretation model = LUMARO_TRY(interpretation(has_own ? own : given));
    const models::ModelResult result =
        LUMARO_TRY(engine(models::evaluate_argument(premises, input.goal, input.signature, model, budget)));
    return card("Truth in this finite interpretation.", "passed", json::to_value(result));
  }
  if (rule == "find_countermodel") {
    // A countermodel makes the premises true and the goal false, so there is nothing to search for
    // without a goal. A case loses its goal by giving null for it.
    if (!input.goal) return std::unexpected(invalid("This case needs a goal."));
    const models::SearchResult search =
        LUMARO_TRY(engine(models::find_countermodel(premises, input.goal, input.signature, budget)));
    // The step passes when a countermodel is found. A search that stops for another reason is
    // "unavailable", since this status does not claim that the argument is valid.
    return card(search.stopReason + "; " + std::to_string(search.attemptedInterpretations) +
                    " interpretations examined.",
                search.stopReason == "countermodel" ? "passed" : "unavailable", json::to_value(search));
  }
  if (rule == "propose_step") return propose(proposal, of, input, budget);
  return std::unexpected(invalid("Unknown logic guide operation."));
}

}  // namespace

const LogicProfile LOGIC;

ProfileId LogicProfile::identity() const { return {"logic-classical-v1", 1}; }

json::Value LogicProfile::definitions() const { return foundation::logic::definitions(); }

app::Status LogicProfile::validate(const GuidePlan& plan) const {
  for (const StepProposal& proposed : plan.steps) {
    // The version must match as well as the name, so a known operation asked for at version 2 is
    // refused before a case is built.
    const bool known = std::find(kOperations.begin(), kOperations.end(), proposed.operation.rule_id) != kOperations.end();
    if (!known || proposed.operation.rule_version != 1)
      return std::unexpected(invalid("Use a registered logic guide operation."));
  }
  return {};
}

app::Result<GuideCase> LogicProfile::case_(const GuideAnchor& anchor, const CaseProposal& proposal,
                                           WorkBudget& budget) const {
  LUMARO_CHECK(budget.count_computation());
  kernel::ProofInput input = LUMARO_TRY(proof_input(anchor.snapshot));
  const json::Value& values = proposal.values;
  if (!values.is_object()) return std::unexpected(invalid("Case values must be an object."));
  // Unknown keys are refused before a formula is parsed, so a misspelled key cannot pass for a
  // case that changes nothing.
  for (const auto& [key, value] : values.items())
    if (std::find(kCaseKeys.begin(), kCaseKeys.end(), key) == kCaseKeys.end())
      return std::unexpected(invalid("Logic cases change explicit premises, a goal or an interpretation."));
  if (const json::Value& premises = member(values, "premises"); premises.is_array()) {
    if (premises.size() > kMostPremises) return std::unexpected(invalid("Use at most 16 premises."));
    // The list replaces the captured premises as a whole instead of adding to them, and an empty
    // list leaves an argument without premises. The signature stays, so new formulas are read with
    // the captured symbols.
    input.premises.clear();
    for (std::size_t i = 0; i < premises.size(); ++i) {
      if (!premises[i].is_string()) return std::unexpected(invalid("Write a formula for each premise."));
      syntax::Formula formula =
          LUMARO_TRY(parsed(premises[i].get<std::string>(), input, {}, proposal.id + ":" + std::to_string(i)));
      input.premises.insert_or_assign("case:" + std::to_string(i), std::move(formula));
    }
  }
  // Three cases differ here: no key keeps the captured goal, null removes it, and a string
  // replaces it.
  if (values.contains("goal")) {
    const json::Value& goal = values["goal"];
    if (goal.is_null())
      input.goal.reset();
    else if (goal.is_string())
      input.goal = LUMARO_TRY(parsed(goal.get<std::string>(), input, {}, proposal.id + ":goal"));
    else
      return std::unexpected(invalid("Write the goal formula."));
  }
  if (values.contains("interpretation")) {
    // Read and checked here, then discarded: the JSON stays in "values", where "evaluate_model"
    // reads it again. The check makes an interpretation that does not fit the signature fail with
    // its case, before a step uses it.
    const models::Interpretation model = LUMARO_TRY(interpretation(values["interpretation"]));
    if (auto checked = models::validate_model(input.signature, model); !checked)
      return std::unexpected(foundation::logic::app_error(checked.error()));
  }
  // Keeps the keys that the steps read: proof_input takes "kernel", "evaluate_model" looks in
  // "values" and a proposal copies "proofRef" into its evidence.
  json::Value snapshot = {{"context", member(anchor.snapshot, "context")},
                          {"kernel", json::to_value(input)},
                          {"proofRef", member(anchor.snapshot, "proofRef")},
                          {"values", values}};
  std::string label = proposal.id == kCurrentCase ? std::string("Captured argument") : proposal.id;
  return GuideCase{proposal.id, std::move(label), std::move(snapshot), std::nullopt};
}

GuideStep LogicProfile::step(const StepProposal& proposal, std::span<const GuideCase> cases, WorkBudget& budget,
                             const CancelProbe& canceled) const {
  GuideStep step{proposal.id,        proposal.title, proposal.explanation, proposal.operation,
                 std::string(lens_of(proposal.operation.rule_id)), {}, "unavailable", std::nullopt};
  for (const std::string& case_id : proposal.operation.case_ids) {
    // A failure moves on to the next case instead of ending the loop, so the remaining cases can
    // still give cards. The diagnostic is overwritten each time, and the last failure is the one
    // reported.
    if (app::Status counted = budget.count_computation(); !counted) {
      step.diagnostic = std::move(counted.error());
      continue;
    }
    // The engine itself answers the cancel, at its next charge.
    if (canceled && canceled() && budget.logic.cancel) budget.logic.cancel->store(true);
    const auto found =
        std::find_if(cases.begin(), cases.end(), [&](const GuideCase& each) { return each.id == case_id; });
    if (found == cases.end()) {
      step.diagnostic = invalid("Unknown logical case.");
      continue;
    }
    app::Result<MathCard> made = run(proposal, *found, budget.logic);
    if (!made) {
      step.diagnostic = std::move(made.error());
      continue;
    }
    step.cards.push_back(std::move(*made));
  }
  // One failed case makes the whole step "unavailable", though the cards of the others stay: with
  // three cases and a failure in the second, two cards are kept beside the diagnostic.
  if (step.diagnostic) {
    step.status = "unavailable";
  } else if (proposal.operation.rule_id == "describe") {
    // Has its own branch because its cards carry "explanation", which the test for "passed" below
    // would turn into "unavailable".
    step.status = "explanation";
  } else {
    // Would be true for an empty list, but without a diagnostic each named case has given a card,
    // and validate_envelope refuses a step that names none.
    const bool passed = std::all_of(step.cards.begin(), step.cards.end(),
                                    [](const MathCard& card) { return card.status == "passed"; });
    step.status = passed ? "passed" : "unavailable";
  }
  return step;
}

// Neither the case nor the revision is read, so the refusal does not depend on what the case
// holds.
app::Result<model::MathRevision> LogicProfile::apply(const GuideCase&, model::MathRevision) const {
  return std::unexpected(invalid("Apply a logical case through the versioned argument review."));
}

}  // namespace lumaro::guides
