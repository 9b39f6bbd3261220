/*
 * Applies the notebook edits to `edit.document`, the working copy of the document, and collects
 * the new items, contexts and drafts in `edit.prepared`. Stored versions in the snapshot are read
 * but not changed: altering an item or context means copying it, giving the copy a fresh id and a
 * parent, and pointing the document at it. Accepting a review is the longest path, where each line
 * becomes an item, supplies a value to a definition or stays in the draft. Accepting a review and
 * appending a working step write as they go, so what they leave in `edit` counts only after a
 * success.
 */
#include "app/foundation/edit/edits.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/foundation/choice.hpp"
#include "app/foundation/operations/operations.hpp"
#include "app/foundation/typed.hpp"
#include "app/foundation/versions.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/notation/notation.hpp"
#include "core/failures/math_error.hpp"
#include "core/support/result.hpp"
#include "core/scalar/polynomial.hpp"

namespace lumaro::foundation {
namespace {

model::AppError invalid_request(std::string message) { return model::AppError("invalid_request", std::move(message)); }

model::AppError invalid_data() {
  return model::AppError(model::kInvalidData, std::string(model::kInvalidDataMessage));
}

using json::member;

// Gives a bare reference the payload shape that `item_for` looks items up by.
json::Value item_payload(const json::Value& reference) { return json::Value{{"item", reference}}; }

// Matches on the item id alone, so the item goes whichever of its versions the document shows.
void remove_item(Document& document, const std::string& item_id) {
  std::erase_if(document.items, [&](const ItemRef& ref) { return ref.item_id == item_id; });
}

// Swaps the reference in place, so the new version keeps the item's position. An item the document
// does not show is not added.
void replace_item(Document& document, const Item& item) {
  for (ItemRef& ref : document.items)
    if (ref.item_id == item.item_id) ref = item.reference();
}

// ---- accepting reviewed lines ----

enum class Role { AcceptMeaning, KeepText, RetainDraft, Given, Evaluation };

// A choice without a string "mode" accepts the meaning, while an unknown mode is refused so that a
// misspelled role is not taken for acceptance.
app::Result<Role> role_of(const json::Value& choice) {
  const json::Value* mode = member(choice, "mode");
  if (mode == nullptr || !mode->is_string()) return Role::AcceptMeaning;
  const std::string& name = mode->get_ref<const std::string&>();
  if (name == "acceptMeaning") return Role::AcceptMeaning;
  if (name == "keepText") return Role::KeepText;
  if (name == "retainDraft") return Role::RetainDraft;
  if (name == "given") return Role::Given;
  if (name == "evaluation") return Role::Evaluation;
  return std::unexpected(invalid_request("Choose an explicit review role."));
}

using Placements = std::vector<std::optional<std::size_t>>;

// The context a supplied value goes into, as an index of `prepared.contexts`,
// and the scope its line is read in.
struct Target {
  // An index and not a pointer, because `prepared.contexts` grows during the review and growth can
  // move its elements.
  std::size_t context = 0;
  std::string scope;
  // True when the choice named an existing item ("forItem"), false for an earlier line of the same
  // review ("forIndex"). It decides whether a repeated given value replaces the old one or is
  // refused.
  bool by_item = false;
};

// Finds the context that a supplied value is written to. For an existing item it makes a new
// version and context on first use and returns the same context on later use; for a line of this
// review it looks up the context that line added.
app::Result<Target> supplied_target(Edit& edit, const json::Value& choice, const Placements& placements) {
  const json::Value* for_item = member(choice, "forItem");
  if (for_item != nullptr && for_item->is_object()) {
    const Item& definition = *LUMARO_TRY(item_for(edit.snapshot, item_payload(*for_item)));
    Prepared& prepared = edit.prepared;
    const auto earlier = std::find_if(prepared.items.begin(), prepared.items.end(),
                                      [&](const Item& item) { return item.item_id == definition.item_id; });
    // The review already holds a new version of this item, so its context is reused. Two supplied
    // values for one definition then land in one context instead of making two competing versions.
    // If that version has no context among the prepared ones, the choice is refused.
    if (earlier != prepared.items.end()) {
      const auto found = std::find_if(prepared.contexts.begin(), prepared.contexts.end(), [&](const Context& context) {
        return earlier->context_version_id && context.id == *earlier->context_version_id;
      });
      if (found == prepared.contexts.end())
        return std::unexpected(invalid_request("This item has conflicting changes in the review."));
      return Target{static_cast<std::size_t>(found - prepared.contexts.begin()), definition.scope_id, true};
    }
    Context renewed = *LUMARO_TRY(context(edit.snapshot, definition));
    // The parent must be set before the id is replaced, or the context would name itself as its
    // parent.
    renewed.parent_id = renewed.id;
    renewed.id = id();
    Item version = definition;
    version.parent_version_id = definition.id;
    version.id = id();
    version.context_version_id = renewed.id;
    // Drops the copied time, which belongs to the version this one derives from.
    version.created_at.clear();
    replace_item(edit.document, version);
    prepared.selected_item_id = version.item_id;
    prepared.items.push_back(std::move(version));
    prepared.contexts.push_back(std::move(renewed));
    return Target{prepared.contexts.size() - 1, definition.scope_id, true};
  }

  const json::Value* for_index = member(choice, "forIndex");
  // Refuses negative numbers before the unsigned read, which would turn them into very large
  // indexes.
  if (for_index == nullptr || !(for_index->is_number_unsigned() || for_index->is_number_integer()) ||
      (for_index->is_number_integer() && !for_index->is_number_unsigned() && for_index->get<std::int64_t>() < 0))
    return std::unexpected(invalid_request("Choose an item for this supplied value."));
  const std::uint64_t index = for_index->get<std::uint64_t>();
  if (index >= placements.size())
    return std::unexpected(invalid_request("Choose a preceding definition or an existing item."));
  // An empty placement marks a line that added no context, such as a retained draft or another
  // supplied value.
  if (!placements[index]) return std::unexpected(invalid_request("Choose an interpreted definition."));
  const std::string scope(LUMARO_TRY(value(edit.snapshot.batch->items[index], "scopeId")));
  return Target{*placements[index], scope, false};
}

// Reads the line as an assignment in the target's scope and stores its exact value. In a
// definition with symbols a and x whose target is x, "a = 2" can be given and "x = 3" can be the
// evaluation input; swapping the roles refuses both.
app::Status supply_value(Edit& edit, const json::Value& line, const json::Value& choice, Role role,
                         const Placements& placements) {
  const Target target = LUMARO_TRY(supplied_target(edit, choice, placements));
  const std::string text(LUMARO_TRY(value(line, "text")));
  core::Result<scalar::Interpretation> read =
      scalar::interpret(typed_reading(text, notation::Notation::of(edit.snapshot.notation)), target.scope);
  if (!read) return std::unexpected(model::math_error(std::move(read.error())));
  const auto* relation = std::get_if<scalar::ScalarItem::Relation>(&read->item);
  // The left side must be a lone symbol, so "2a = 4" is refused although it fixes a value.
  const auto* symbol = relation != nullptr ? std::get_if<scalar::Expr::Symbol>(&relation->left) : nullptr;
  if (symbol == nullptr) return std::unexpected(invalid_request("Use an exact assignment such as a = 2."));
  if (relation->operator_ != "eq") return std::unexpected(invalid_request("Use an equality for a supplied value."));
  // The right side must reduce to a rational constant, so a value that depends on another symbol
  // is an error.
  core::Result<Rational> exact = scalar::constant_value(relation->right);
  if (!exact) return std::unexpected(model::math_error(std::move(exact.error())));

  Context& context = edit.prepared.contexts[target.context];
  json::Value record = json::Value::object();
  const json::Value* sources = member(line, "sources");
  record["sources"] = sources != nullptr ? *sources : json::Value(nullptr);
  record["value"] = json::to_value(*exact);
  if (role == Role::Given) {
    const bool is_target = context.target_symbol_id && *context.target_symbol_id == symbol->id;
    const bool known = std::any_of(context.symbols.begin(), context.symbols.end(),
                                   [&](const scalar::Symbol& s) { return s.id == symbol->id; });
    if (is_target || !known) return std::unexpected(invalid_request("Choose a free symbol of the selected definition."));
    const auto names_symbol = [&](const json::Value& given) {
      const json::Value* id = member(given, "symbolId");
      return id != nullptr && id->is_string() && id->get_ref<const std::string&>() == symbol->id;
    };
    // For an existing item the new value takes the place of the stored one, so a learner can
    // change a = 2 to a = 3. Within the review's own lines a second value for the same symbol is a
    // conflict and is refused.
    if (target.by_item) {
      std::erase_if(context.given_values, names_symbol);
    } else if (std::any_of(context.given_values.begin(), context.given_values.end(), names_symbol)) {
      return std::unexpected(invalid_request("This value has already been supplied."));
    }
    record["symbolId"] = symbol->id;
    context.given_values.push_back(std::move(record));
    return {};
  }
  if (!context.target_symbol_id || *context.target_symbol_id != symbol->id)
    return std::unexpected(invalid_request("The evaluation input must name the selected argument."));
  // A context holds one evaluation argument, so a later evaluation line overwrites an earlier one.
  context.evaluation_argument = std::move(record);
  return {};
}

// A new context that replaces `old` keeps what still fits the new line.
void inherit(Context& renewed, const Context& old, const json::Value& choice) {
  // The old domain stays unless the choice names one. The evaluation argument carries over only
  // when the target symbol is unchanged, since its value belongs to that symbol.
  renewed.parent_id = old.id;
  if (member(choice, "domain") == nullptr) renewed.domain = old.domain;
  std::vector<json::Value> kept;
  for (const json::Value& given : old.given_values) {
    const json::Value* id = member(given, "symbolId");
    if (id == nullptr || !id->is_string()) continue;
    const std::string& symbol = id->get_ref<const std::string&>();
    const bool present = std::any_of(renewed.symbols.begin(), renewed.symbols.end(),
                                     [&](const scalar::Symbol& s) { return s.id == symbol; });
    // Keeps a given value if its symbol still occurs and is not the new target. With old values
    // for a and b and a new line in a and x with target x, the value of a stays and that of b is
    // dropped.
    if (present && renewed.target_symbol_id != symbol) kept.push_back(given);
  }
  renewed.given_values = std::move(kept);
  if (renewed.target_symbol_id == old.target_symbol_id) renewed.evaluation_argument = old.evaluation_argument;
  renewed.assumptions = old.assumptions;
}

// Handles one line by its role and, on success, adds exactly one entry to `placements`. That keeps
// the entries aligned with the batch's line numbers, which "forIndex" relies on.
app::Status accept_line(Edit& edit, json::Value line, const json::Value& choice, Placements& placements) {
  // The learner's corrected text replaces the line's text before any role reads it.
  if (const json::Value* text = member(choice, "text")) line["text"] = *text;
  const Role role = LUMARO_TRY(role_of(choice));
  if (role == Role::RetainDraft) {
    placements.emplace_back();
    return {};
  }
  if (role == Role::Given || role == Role::Evaluation) {
    LUMARO_CHECK(supply_value(edit, line, choice, role, placements));
    placements.emplace_back();
    return {};
  }

  NewItem made = LUMARO_TRY(new_item(edit.snapshot.notebook_id, line, choice, &notation::Notation::of(edit.snapshot.notation)));
  const json::Value* replacement = member(choice, "replaceItem");
  // The choice's replacement wins over the one the line itself carries.
  if (replacement == nullptr) replacement = member(line, "replaceItem");
  std::optional<std::size_t> position;
  if (replacement != nullptr) {
    const Item& replaced = *LUMARO_TRY(item_for(edit.snapshot, item_payload(*replacement)));
    // Keeping the item id makes this a new version of the replaced item and not a separate item.
    made.item.item_id = replaced.item_id;
    made.item.parent_version_id = replaced.id;
    const auto& items = edit.document.items;
    // The position is taken before the removal and still marks the gap after it. Replacing q in
    // [p, q, r] notes 1, leaves [p, r] and inserts at 1, giving the new q between p and r. If the
    // document no longer shows the item, the new version goes to the end.
    const auto at = std::find_if(items.begin(), items.end(), [&](const ItemRef& ref) { return ref.item_id == replaced.item_id; });
    if (at != items.end()) position = static_cast<std::size_t>(at - items.begin());
    if (made.context) {
      // When the replaced item has no context to find, the lookup error is dropped and the new
      // context stays as built.
      if (app::Result<const Context*> old = context(edit.snapshot, replaced)) inherit(*made.context, **old, choice);
    }
    remove_item(edit.document, replaced.item_id);
  }
  if (made.context) {
    // The size before the push is the index the context gets, so these two lines must stay in this
    // order.
    placements.emplace_back(edit.prepared.contexts.size());
    edit.prepared.contexts.push_back(std::move(*made.context));
  } else {
    placements.emplace_back();
  }
  const ItemRef reference = made.item.reference();
  if (position)
    edit.document.items.insert(edit.document.items.begin() + static_cast<std::ptrdiff_t>(*position), reference);
  else
    edit.document.items.push_back(reference);
  // Each accepted line overwrites this, so the last item made ends up selected.
  edit.prepared.selected_item_id = made.item.item_id;
  edit.prepared.items.push_back(std::move(made.item));
  return {};
}

}  // namespace

// Checks the whole batch before handling any line: it must belong to the current draft and
// document, and there must be one choice per line. Lines are then accepted in order, because later
// ones may refer to earlier ones.
app::Status accept_math_items(Edit& edit) {
  const Snapshot& snapshot = edit.snapshot;
  if (!snapshot.batch) return std::unexpected(invalid_request("Prepare this review before accepting."));
  const Batch& batch = *snapshot.batch;
  if (batch.draft_version_id && *batch.draft_version_id != snapshot.draft.id)
    return std::unexpected(model::AppError("stale_draft", "The transcription changed. Review the current text again."));
  const std::optional<std::string> current =
      snapshot.document ? std::optional<std::string>(snapshot.document->id) : std::nullopt;
  // Both sides may be empty: a review prepared before the first document fits a notebook that
  // still has none.
  if (batch.base_document_id != current)
    return std::unexpected(model::AppError("stale_document", "This review belongs to an earlier document."));
  const json::Value* choices = member(edit.payload, "choices");
  if (choices == nullptr || !choices->is_array() || choices->size() != batch.items.size())
    return std::unexpected(invalid_request("Confirm a role for every review item."));
  edit.document.review_batch_id = batch.id;
  if (batch.items.empty()) return std::unexpected(invalid_request("This review has no material to accept."));
  for (const json::Value& line : batch.items) {
    const json::Value* sources = member(line, "sources");
    if (sources == nullptr || !sources->is_array()) return std::unexpected(invalid_data());
    // Collects the sources of every line, including those the learner leaves in the draft.
    edit.prepared.source_checks.emplace_back(sources->begin(), sources->end());
  }

  Placements placements;
  for (std::size_t i = 0; i < batch.items.size(); ++i)
    LUMARO_CHECK(accept_line(edit, batch.items[i], (*choices)[i], placements));
  return {};
}

app::Status remove_math_item(Edit& edit) {
  const Item& item = *LUMARO_TRY(item_for(edit.snapshot, edit.payload));
  remove_item(edit.document, item.item_id);
  return {};
}

// Equal length, no repeats and every id present together make the list a permutation of the
// document's items. For items p, q, r the list [r, p] fails on length, [r, p, p] on the repeat and
// [r, p, s] on the unknown s. The document changes only after the whole list has passed.
app::Status reorder_math_items(Edit& edit) {
  const json::Value* listed = member(edit.payload, "itemIds");
  json::Result<std::vector<std::string>> ids =
      json::from_value<std::vector<std::string>>(listed != nullptr ? *listed : json::Value(nullptr));
  if (!ids) return std::unexpected(invalid_data());
  std::vector<ItemRef>& items = edit.document.items;
  if (ids->size() != items.size()) return std::unexpected(invalid_request("Include every active item exactly once."));
  std::vector<ItemRef> ordered;
  for (std::size_t i = 0; i < ids->size(); ++i) {
    const std::string& wanted = (*ids)[i];
    // Searches just the entries before position i; finding the end of that range means the id has
    // not occurred yet.
    if (std::find(ids->begin(), ids->begin() + static_cast<std::ptrdiff_t>(i), wanted) != ids->begin() + static_cast<std::ptrdiff_t>(i))
      return std::unexpected(invalid_request("Each item occurs once."));
    const auto found = std::find_if(items.begin(), items.end(), [&](const ItemRef& ref) { return ref.item_id == wanted; });
    if (found == items.end()) return std::unexpected(invalid_request("This item is absent."));
    ordered.push_back(*found);
  }
  items = std::move(ordered);
  return {};
}

// Makes a new context from the stored one and the members the payload overrides, and a new item
// version that points to it. The item's meaning is taken as stored; its text is not read again.
app::Status set_math_context(Edit& edit) {
  const Snapshot& snapshot = edit.snapshot;
  const Item& item = *LUMARO_TRY(item_for(snapshot, edit.payload));
  const Context& stored = *LUMARO_TRY(context(snapshot, item));
  scalar::Interpretation interpretation{stored.symbols, {}, LUMARO_TRY(item.scalar())};

  json::Value chosen = stored.to_value();
  // A member that is present replaces the stored one whole: sending "givenValues" with one entry
  // drops the others. Absent members keep their stored value.
  for (std::string_view key : {"domain", "givenValues", "evaluationArgument", "assumptions", "targetSymbolId"})
    if (const json::Value* given = member(edit.payload, key)) chosen[std::string(key)] = *given;
  Context renewed = LUMARO_TRY(context_for(snapshot.notebook_id, item.scope_id, interpretation, chosen));
  renewed.parent_id = stored.id;

  for (const ItemRef& assumption : renewed.assumptions) {
    const auto found = std::find_if(snapshot.items.begin(), snapshot.items.end(), [&](const Item& candidate) {
      // Item id, version id and scope must all match, so an assumption that names an unavailable
      // version or an item of another scope is refused.
      return candidate.item_id == assumption.item_id && candidate.id == assumption.version_id &&
             candidate.scope_id == item.scope_id;
    });
    if (found == snapshot.items.end())
      return std::unexpected(invalid_request("Assumptions must name a relation in the item's scope."));
    const scalar::ScalarItem relation = LUMARO_TRY(found->scalar());
    if (!std::holds_alternative<scalar::ScalarItem::Relation>(relation))
      return std::unexpected(invalid_request("An assumption must be a relation."));
  }

  // The item needs a new version even though its meaning is the same, because the item version is
  // what names the context.
  Item version = item;
  version.parent_version_id = item.id;
  version.id = id();
  version.context_version_id = renewed.id;
  version.created_at.clear();
  replace_item(edit.document, version);
  edit.prepared.selected_item_id = version.item_id;
  edit.prepared.items.push_back(std::move(version));
  edit.prepared.contexts.push_back(std::move(renewed));
  return {};
}

// Has the step checked first, then records the conclusion as a document item (typed text) or as a
// bare result, and files the step with its evidence. An error from the check returns before the
// document or `prepared` is touched.
app::Status append_working_step(Edit& edit) {
  const Snapshot& snapshot = edit.snapshot;
  const json::Value& payload = edit.payload;
  const Item& premise = *LUMARO_TRY(item_for(snapshot, payload));
  const Context& premise_context = *LUMARO_TRY(context(snapshot, premise));

  const json::Value* given = member(payload, "conclusion");
  json::Value conclusion = given != nullptr ? *given : json::Value(nullptr);
  if (conclusion.is_object()) {
    // The caller's wording is dropped and, for an expression, the notation is rebuilt from the
    // meaning, so what is displayed agrees with what is checked.
    conclusion.erase("authoredText");
    conclusion.erase("notation");
    if (const json::Value* kind = member(conclusion, "kind"); kind != nullptr && *kind == "expression") {
      const json::Value* meaning = member(conclusion, "meaning");
      const json::Value* inner = meaning != nullptr ? member(*meaning, "payload") : nullptr;
      json::Result<scalar::ScalarItem> read =
          json::from_value<scalar::ScalarItem>(inner != nullptr ? *inner : json::Value(nullptr));
      if (!read) return std::unexpected(invalid_data());
      conclusion["notation"] = read->latex();
    }
  }

  // Members the payload lacks are sent as explicit nulls, so the request has the same keys each
  // time.
  const auto or_null = [&](std::string_view key) {
    const json::Value* found = member(payload, key);
    return found != nullptr ? *found : json::Value(nullptr);
  };
  json::Value arguments = json::Value::object();
  arguments["answer"] = or_null("answer");
  arguments["conclusion"] = conclusion;
  arguments["interval"] = or_null("interval");
  arguments["relation"] = or_null("relation");
  arguments["rule"] = or_null("rule");
  json::Value request = json::Value::object();
  request["arguments"] = std::move(arguments);
  request["item"] = json::to_value(premise.reference());
  request["operation"] = json::Value{{"id", "check_identity"}, {"version", 1}};
  json::Value evidence = LUMARO_TRY(operations::operation(snapshot, request));

  if (conclusion.is_object() && conclusion.value("kind", json::Value()) == "expression") {
    const json::Value* result = member(evidence, "result");
    // If the check answers with an expression, the step records that expression in place of the
    // one sent. Conclusions of other kinds are kept.
    if (result != nullptr && member(*result, "kind") != nullptr && (*result)["kind"] == "expression") conclusion = *result;
  }

  if (conclusion.is_string()) {
    const std::string text = conclusion.get<std::string>();
    model::DraftVersion draft;
    draft.id = id();
    draft.notebook_id = snapshot.notebook_id;
    draft.text = text;
    draft.origin = model::InputOrigin(model::InputOrigin::Typed{});
    json::Value line = json::Value::object();
    line["scopeId"] = premise.scope_id;
    // The line names the draft created just above as its source, so that draft has to be added to
    // `prepared` as well.
    line["sources"] = json::Value::array({json::Value{{"draftVersionId", draft.id}, {"kind", "typed"}}});
    line["text"] = text;
    // Read in the notebook's notation, as the check read it; kept as typed.
    const notation::Notation& row = notation::Notation::of(snapshot.notation);
    const bool reads = scalar::interpret(typed_reading(text, row), premise.scope_id).has_value();
    edit.prepared.drafts.push_back(std::move(draft));
    // Text that cannot be interpreted becomes a plain text item; failing to read it does not
    // refuse the step.
    NewItem made = LUMARO_TRY(
        new_item(snapshot.notebook_id, line, json::Value{{"mode", reads ? "acceptMeaning" : "keepText"}}, &row));
    // The conclusion shares the premise's context. Any context that `new_item` built is left
    // behind and not added to `prepared`.
    made.item.context_version_id = premise_context.id;
    const ItemRef reference = made.item.reference();
    edit.document.items.push_back(reference);
    edit.prepared.items.push_back(std::move(made.item));
    conclusion = json::Value{{"kind", "item"}, {"ref", json::to_value(reference)}};
  } else {
    conclusion = json::Value{{"kind", "result"}, {"value", std::move(conclusion)}};
  }

  Step step;
  step.premises = {premise.reference()};
  step.conclusion = std::move(conclusion);
  step.context_version_id = premise_context.id;
  const json::Value* relation = member(payload, "relation");
  // The step records "equivalent" when the payload has no text relation, whereas the check above
  // received the payload's own value or null.
  step.relation = relation != nullptr && relation->is_string() ? relation->get<std::string>() : "equivalent";
  if (const json::Value* rule = member(payload, "rule")) step.rule = *rule;
  file_step(snapshot, payload, std::move(step), std::move(evidence), edit.document, edit.prepared);
  return {};
}

// Takes the step out of the document together with the item it concluded, if it has one.
app::Status remove_working_step(Edit& edit) {
  const std::string step_id(LUMARO_TRY(value(edit.payload, "stepId")));
  std::vector<std::string>& steps = edit.document.working_step_ids;
  if (std::find(steps.begin(), steps.end(), step_id) == steps.end())
    return std::unexpected(invalid_request("This working step is absent."));
  for (const Step& step : edit.snapshot.steps) {
    if (step.id != step_id) continue;
    // A conclusion filed as an item carries "ref" and one filed as a result carries "value", so
    // results leave the document's items alone.
    if (const json::Value* ref = member(step.conclusion, "ref")) {
      if (json::Result<ItemRef> concluded = json::from_value<ItemRef>(*ref))
        std::erase(edit.document.items, *concluded);
    }
    break;
  }
  // Runs even if the snapshot holds no record of the step, since the document's own list decides
  // whether the step is present.
  std::erase(steps, step_id);
  return {};
}

}  // namespace lumaro::foundation
