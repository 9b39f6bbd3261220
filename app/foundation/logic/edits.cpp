/*
 * Applies one requested change to a proof that is being edited. apply_edit picks a handler by the
 * action's kind; handlers read their members from the JSON action, turn given formulas into items
 * with new_formula, list them with push_item and put the returned references into the proof or its
 * steps. The Edit carries the shared state: proof, document, context and prepared records are
 * changed in place, while the snapshot is read for stored steps and items. A handler can fail
 * after some of these changes, so a failed Edit must be dropped, not reused.
 */
#include "app/foundation/logic/edits.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "app/foundation/logic/citations.hpp"
#include "app/foundation/logic/formulas.hpp"
#include "app/foundation/logic/prepare.hpp"
#include "app/foundation/versions.hpp"
#include "core/json/members.hpp"
#include "core/logic/model/interpretation.hpp"
#include "core/logic/syntax/parser.hpp"
#include "core/logic/syntax/validate.hpp"

namespace lumaro::foundation::logic {
namespace {

namespace syntax = lumaro::logic::syntax;

// The action's member, JSON null when absent.
json::Value at(const json::Value& action, std::string_view key) {
  const json::Value* found = json::member(action, key);
  return found != nullptr ? *found : json::Value();
}

const Step* find_step(const Snapshot& snapshot, std::string_view id) {
  for (const Step& step : snapshot.steps)
    if (step.id == id) return &step;
  return nullptr;
}

// Looks at the block's own entries and not inside nested blocks, so a caller must name the block
// that directly holds the line.
bool holds_line(const ProofBlock& block, std::string_view step_id) {
  return std::any_of(block.entries.begin(), block.entries.end(), [&](const ProofEntry& entry) {
    return entry.line() != nullptr && *entry.line() == step_id;
  });
}

// The binder identity of a quantifier standing outermost.
std::optional<std::string> outer_binder(const syntax::Formula& formula) {
  if (const auto* all = std::get_if<syntax::Formula::Forall>(&formula)) return all->binderId;
  if (const auto* some = std::get_if<syntax::Formula::Exists>(&formula)) return some->binderId;
  return std::nullopt;
}

// Appending and revising both build a complete new step from the action. A revision takes from the
// old step just its lineId and the identity of its concluded item; rule, citations, arguments,
// subproofs and explanation have to be supplied again or they fall back to their defaults.
app::Status line(const json::Value& action, Edit& edit, bool revise) {
  const std::string block_id(LUMARO_TRY(value(action, "blockId")));
  // This also guards the later block_mut result, which is dereferenced without a check: an unknown
  // block has to be refused here.
  std::optional<Parameters> in_scope = parameters(edit.proof.root, block_id);
  if (!in_scope) return std::unexpected(invalid_request("Choose the line's scope."));
  Item made = LUMARO_TRY(new_formula(edit.snapshot, edit.context, at(action, "conclusion"), *in_scope, edit.prepared, true));

  std::string old_step_id;
  const Step* old = nullptr;
  if (revise) {
    old_step_id = std::string(LUMARO_TRY(value(action, "stepId")));
    const ProofBlock* holder = block(edit.proof.root, block_id);
    if (holder == nullptr || !holds_line(*holder, old_step_id))
      return std::unexpected(invalid_request("Revise a line in this block."));
    old = find_step(edit.snapshot, old_step_id);
    if (old == nullptr) return std::unexpected(invalid_request("This line is unavailable."));
    if (const json::Value* ref = json::member(old->conclusion, "ref")) {
      if (json::Result<ItemRef> reference = json::from_value<ItemRef>(*ref)) {
        // The new formula becomes the next version of the item the old line concluded, and the old
        // reference leaves the document before push_item lists the new one. If the old conclusion
        // cannot be resolved, the revision goes ahead with the item identity new_formula gave it.
        if (app::Result<const Item*> earlier = item(edit.snapshot, *reference)) {
          made.item_id = (*earlier)->item_id;
          made.parent_version_id = (*earlier)->id;
          std::erase(edit.document.items, *reference);
        }
      }
    }
  }

  // Read before made is moved into push_item. A failure is not reported; it just means no binder
  // can be filled in below.
  app::Result<syntax::Formula> concluded = formula(made);
  const ItemRef reference = push_item(edit.document, edit.prepared, std::move(made));

  const json::Value rule = at(action, "rule");
  json::Value arguments = json::member(action, "arguments") != nullptr ? at(action, "arguments") : json::Value::object();
  if (arguments.is_object()) {
    if (const std::string* text = json::text_member(arguments, "term")) {
      // A term that does not parse does not refuse the edit: its text is stored under invalidTerm
      // with the parser's code and message, so what was typed survives in the line.
      auto term = syntax::parse_term(*text, edit.context.signature, *in_scope);
      arguments["term"] = term ? json::to_value(*term)
                               : json::Value{{"invalidTerm", *text},
                                             {"diagnostic", json::Value{{"code", term.error().code},
                                                                        {"message", term.error().message}}}};
    }
    const std::string* rule_id = rule.is_object() ? json::text_member(rule, "id") : nullptr;
    // A binderId given in the action wins. Otherwise an exists_intro line concluding an outermost
    // Exists whose binderId is b7 gets "b7" as its argument.
    if (rule_id != nullptr && (*rule_id == "exists_intro" || *rule_id == "forall_intro") &&
        !arguments.contains("binderId") && concluded) {
      if (std::optional<std::string> binder = outer_binder(*concluded)) arguments["binderId"] = *binder;
    }
  }

  const json::Value citations = json::member(action, "citations") != nullptr ? at(action, "citations") : json::Value::array();
  if (!citations.is_array() || citations.size() > kMaxCitations)
    return std::unexpected(invalid_request("Use at most 16 citations."));
  std::vector<ItemRef> rests_on = LUMARO_TRY(resolve_citations(edit.snapshot, edit.proof, citations));

  Step step;
  step.id = foundation::id();
  // The step id is fresh for each revision but the lineId persists: revising s1 with lineId L
  // gives s2 with lineId L. A line that has none receives a new one.
  std::string line_id;
  if (old != nullptr && old->logic)
    if (const std::string* kept = json::text_member(*old->logic, "lineId")) line_id = *kept;
  if (line_id.empty()) line_id = foundation::id();
  step.notebook_id = edit.snapshot.notebook_id;
  step.premises = std::move(rests_on);
  step.conclusion = json::Value{{"ref", json::to_value(reference)}};
  step.context_version_id = edit.context.id;
  // A missing rule and an explicit null both arrive as JSON null and make the line a comment, with
  // step.rule left unset.
  step.relation = rule.is_null() ? "comment" : "implies";
  if (!rule.is_null()) step.rule = rule;
  if (const std::string* explanation = json::text_member(action, "explanation")) step.explanation = *explanation;
  step.logic = json::Value{
      {"arguments", std::move(arguments)},
      {"blockId", block_id},
      {"citations", citations},
      {"lineId", line_id},
      {"proofId", edit.proof.proof_id},
      {"subproofs", json::member(action, "subproofs") != nullptr ? at(action, "subproofs") : json::Value::array()}};

  ProofBlock* holder = block_mut(edit.proof.root, block_id);
  if (!revise) {
    holder->entries.push_back(ProofEntry{step.id});
  } else {
    // Overwriting the id in place keeps the line's position among its siblings. A revised goal
    // line loses its goal role and has to be chosen again.
    for (ProofEntry& entry : holder->entries)
      if (entry.line() != nullptr && *entry.line() == old_step_id) *entry.line() = step.id;
    std::erase(edit.document.working_step_ids, old_step_id);
    if (edit.proof.goal_step_id == old_step_id) edit.proof.goal_step_id.reset();
  }
  edit.document.working_step_ids.push_back(step.id);
  edit.prepared.steps.push_back(std::move(step));
  return {};
}

app::Status remove(const json::Value& action, Edit& edit) {
  const std::string block_id(LUMARO_TRY(value(action, "blockId")));
  ProofBlock* holder = block_mut(edit.proof.root, block_id);
  if (holder == nullptr) return std::unexpected(invalid_request("Choose the containing block."));
  const std::string entry_id(LUMARO_TRY(value(action, "entryId")));
  // One search covers lines and blocks because entries are compared by key; removing a block takes
  // its nested entries with it. The document's lists are untouched here, and prune_removed_scope
  // is the function that derives those removals from the old and new trees.
  const auto removed =
      std::erase_if(holder->entries, [&](const ProofEntry& entry) { return entry.key() == entry_id; });
  if (removed == 0) return std::unexpected(invalid_request("The entry is absent from this block."));
  if (edit.proof.goal_step_id == entry_id) edit.proof.goal_step_id.reset();
  return {};
}

app::Status choose_goal(const json::Value& action, Edit& edit) {
  const std::string step_id(LUMARO_TRY(value(action, "stepId")));
  if (!holds_line(edit.proof.root, step_id))
    return std::unexpected(invalid_request("Choose a root-level line as the goal derivation."));
  edit.proof.goal_step_id = step_id;
  return {};
}

app::Status open_block(const json::Value& action, Edit& edit) {
  const std::string parent_id(LUMARO_TRY(value(action, "blockId")));
  std::optional<Parameters> in_scope = parameters(edit.proof.root, parent_id);
  if (!in_scope) return std::unexpected(invalid_request("Select a parent block."));
  Kind kind;
  if (!Kind::json_read(at(action, "blockKind"), kind)) return std::unexpected(invalid_data());

  ProofBlock opened;
  opened.kind = kind;
  if (kind.value == BlockKind::Root) return std::unexpected(invalid_request("A proof has one root."));
  // Arbitrary blocks take a parameter, assumption blocks a formula and existential blocks both.
  if (kind.value == BlockKind::Arbitrary || kind.value == BlockKind::Existential) {
    const std::string name(LUMARO_TRY(value(action, "parameter")));
    if (!syntax::identifier(name)) return std::unexpected(invalid_request("Give the local object a valid identifier."));
    // The parameter enters in_scope before the assumption is read, so an existential block with
    // parameter c can assume a formula about c. In this local map the name replaces an outer
    // parameter of the same name.
    opened.parameter = Parameter{foundation::id(), name};
    (*in_scope)[name] = opened.parameter->id;
  }
  if (kind.value == BlockKind::Assumption || kind.value == BlockKind::Existential) {
    Item assumed =
        LUMARO_TRY(new_formula(edit.snapshot, edit.context, at(action, "assumption"), *in_scope, edit.prepared, false));
    opened.assumption = push_item(edit.document, edit.prepared, std::move(assumed));
  }
  opened.id = foundation::id();
  // Attaching comes last, so a failure above leaves the proof tree as it was.
  block_mut(edit.proof.root, parent_id)->entries.push_back(ProofEntry{json::Box<ProofBlock>(std::move(opened))});
  return {};
}

app::Status reorder(const json::Value& action, Edit& edit) {
  const std::string block_id(LUMARO_TRY(value(action, "blockId")));
  ProofBlock* target = block_mut(edit.proof.root, block_id);
  if (target == nullptr) return std::unexpected(invalid_request("Choose a block."));
  json::Result<std::vector<std::string>> order = json::from_value<std::vector<std::string>>(at(action, "order"));
  if (!order) return std::unexpected(invalid_data());
  std::map<std::string, std::size_t, std::less<>> position;
  // emplace keeps the first position of a repeated key, so ["a", "a", "b"] yields a map of two for
  // a list of three and fails the size comparison below.
  for (std::size_t i = 0; i < order->size(); ++i) position.emplace((*order)[i], i);
  const bool permutation = order->size() == target->entries.size() && position.size() == order->size() &&
                           std::all_of(target->entries.begin(), target->entries.end(),
                                       [&](const ProofEntry& entry) { return position.contains(entry.key()); });
  if (!permutation) return std::unexpected(invalid_request("Include every entry once."));
  std::stable_sort(target->entries.begin(), target->entries.end(), [&](const ProofEntry& a, const ProofEntry& b) {
    return position.find(a.key())->second < position.find(b.key())->second;
  });
  return {};
}

app::Status set_argument(const json::Value& action, Edit& edit) {
  // The signature is handled first because the formulas and the interpretation below are read
  // against edit.context, which must already be the revised one.
  if (const json::Value* signature = json::member(action, "signature")) {
    LogicContext revised = LUMARO_TRY(context(edit.snapshot.notebook_id, *signature));
    revised.parent_id = edit.context.id;
    edit.proof.context_version_id = revised.id;
    // A model made here records the context it was validated in, so attached models do not carry
    // over to the new context.
    edit.proof.models.clear();
    edit.prepared.logic.contexts.push_back(revised);
    edit.context = std::move(revised);
  }
  if (const json::Value* premises = json::member(action, "premises"); premises != nullptr && premises->is_array()) {
    if (premises->size() > kMaxPremises) return std::unexpected(invalid_request("Use at most 16 premises."));
    // A given list replaces the old premises as a whole. The empty parameter set passed below
    // reflects that premises stand outside the blocks and their local objects.
    edit.proof.premises.clear();
    for (const json::Value& given : *premises) {
      Item made = LUMARO_TRY(new_formula(edit.snapshot, edit.context, given, {}, edit.prepared, false));
      edit.proof.premises.push_back(push_item(edit.document, edit.prepared, std::move(made)));
    }
  }
  if (const json::Value* goal = json::member(action, "goal")) {
    // Null clears the goal, while leaving the member out keeps the current one.
    if (goal->is_null()) {
      edit.proof.goal.reset();
    } else {
      Item made = LUMARO_TRY(new_formula(edit.snapshot, edit.context, *goal, {}, edit.prepared, false));
      edit.proof.goal = push_item(edit.document, edit.prepared, std::move(made));
    }
  }
  if (const json::Value* given = json::member(action, "interpretation")) {
    json::Result<lumaro::logic::model::Interpretation> interpretation =
        lumaro::logic::model::read_interpretation(*given);
    if (!interpretation) return std::unexpected(invalid_data());
    if (auto valid = lumaro::logic::model::validate_model(edit.context.signature, *interpretation); !valid)
      return std::unexpected(app_error(valid.error()));
    if (edit.proof.models.size() >= kMaxModels)
      return std::unexpected(invalid_request("Retain at most four interpretations."));
    json::Value model{{"contextVersionId", edit.context.id},
                      {"id", foundation::id()},
                      {"interpretation", json::to_value(*interpretation)},
                      {"modelId", foundation::id()},
                      {"notebookId", edit.snapshot.notebook_id},
                      {"parentVersionId", nullptr}};
    // The reference copies both ids out of the record, so it has to be made before the record is
    // moved.
    edit.proof.models.push_back(json::Value{{"modelId", model["modelId"]}, {"versionId", model["id"]}});
    edit.prepared.logic.models.push_back(std::move(model));
  }
  // Reached by every successful setArgument, even one that changes nothing else: the goal line has
  // to be chosen again.
  edit.proof.goal_step_id.reset();
  return {};
}

app::Status attach(const json::Value& action, Edit& edit) {
  if (edit.proof.models.size() >= kMaxModels)
    return std::unexpected(invalid_request("Retain at most four models on an argument."));
  edit.proof.models.push_back(at(action, "modelRef"));
  return {};
}

app::Status detach(const json::Value& action, Edit& edit) {
  const json::Value reference = at(action, "modelRef");
  // The comparison is exact; each equal reference is dropped, and finding none is not an error.
  std::erase_if(edit.proof.models, [&](const json::Value& model) { return json::equal(model, reference); });
  return {};
}

}  // namespace

app::Status apply_edit(std::string_view kind, const json::Value& action, Edit& edit) {
  if (kind == "appendLine") return line(action, edit, false);
  if (kind == "reviseLine") return line(action, edit, true);
  if (kind == "removeLine" || kind == "removeBlock") return remove(action, edit);
  if (kind == "chooseGoal") return choose_goal(action, edit);
  if (kind == "openBlock") return open_block(action, edit);
  if (kind == "reorderBlock") return reorder(action, edit);
  if (kind == "setArgument") return set_argument(action, edit);
  if (kind == "attachModel") return attach(action, edit);
  if (kind == "detachModel") return detach(action, edit);
  if (kind == "rebase") return rebase(edit.snapshot, edit.proof, edit.document, edit.prepared, edit.context, action);
  return std::unexpected(invalid_request("Choose an admitted proof edit."));
}

}  // namespace lumaro::foundation::logic
