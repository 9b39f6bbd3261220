/*
 * Prepares the next document version for one logic command, without storing anything itself. The
 * entry point compares the caller's base document with the snapshot, materializes a working
 * Document with a new id, and hands it by command to one of four handlers. Each handler works on
 * its own Prepared and Document, so an error at any step discards all that was built so far.
 * Handlers that make items or proofs end in finish, which checks size and proof structure before
 * the document is put into the result.
 */
#include "app/foundation/logic/prepare.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/foundation/logic/checker.hpp"
#include "app/foundation/logic/citations.hpp"
#include "app/foundation/logic/edits.hpp"
#include "app/foundation/logic/formulas.hpp"
#include "app/foundation/versions.hpp"
#include "core/json/members.hpp"
#include "core/logic/kernel/structure.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::foundation::logic {
namespace {

// Reads an absent member as null, so callers cannot tell a missing key from an explicit null.
json::Value at(const json::Value& object, std::string_view key) {
  const json::Value* found = json::member(object, key);
  return found != nullptr ? *found : json::Value();
}

struct Row {
  json::Value payload;
  std::string role;
};

// Reaching the item limit exactly is allowed; only going past it fails.
app::Status check_limits(const Document& document) {
  const model::AppError past_limits("document_limit", "The active document holds at most 100 items and 100 working lines.");
  if (document.items.size() > kMaxDocumentItems) return std::unexpected(past_limits);
  return step_limit(document, 0, past_limits);
}

// Every new proof version must convert for the checker and pass its structure
// validation; the faults of content (an unread formula, a wrong citation) are
// the checker's to report later.
app::Status check_structures(const Snapshot& snapshot, const Prepared& prepared) {
  if (prepared.logic.proofs.empty()) return {};
  // The new proofs may refer to items, steps and contexts that exist only in prepared, so they are
  // converted against a copy of the snapshot with those added. Against the bare snapshot, such
  // references could not be found.
  Snapshot extended = snapshot;
  extended.items.edit().insert(extended.items.end(), prepared.items.begin(), prepared.items.end());
  extended.steps.edit().insert(extended.steps.end(), prepared.steps.begin(), prepared.steps.end());
  extended.logic.contexts.insert(extended.logic.contexts.end(), prepared.logic.contexts.begin(),
                                 prepared.logic.contexts.end());
  for (const Proof& proof : prepared.logic.proofs) {
    lumaro::logic::kernel::ProofInput input = LUMARO_TRY(to_core(extended, proof));
    if (auto valid = lumaro::logic::kernel::validate_proof_structure(input); !valid) {
      // Only these codes stop the edit. Any other validation failure is passed over here, while a
      // failed conversion above stops it whatever its code.
      const std::string& code = valid.error().code;
      if (code == "logic_limit" || code == "invalid_proof" || code == "invalid_block" || code == "invalid_signature" ||
          code == "parameter_not_fresh")
        return std::unexpected(app_error(valid.error()));
    }
  }
  return {};
}

app::Result<Prepared> finish(const Snapshot& snapshot, Prepared prepared, Document document) {
  LUMARO_CHECK(check_limits(document));
  LUMARO_CHECK(check_structures(snapshot, prepared));
  prepared.document = std::move(document);
  return prepared;
}

// No new proof version is made, so pruning gets a null successor, where edit_proof passes the
// changed proof.
app::Result<Prepared> remove_proof(const Snapshot& snapshot, const json::Value& payload, Prepared prepared,
                                   Document document) {
  const Proof* proof = LUMARO_TRY(selected(snapshot, payload));
  std::erase(document.proofs, proof->reference());
  prune_removed_scope(snapshot.steps, prepared.steps, document, *proof, nullptr);
  prepared.document = std::move(document);
  return prepared;
}

// Brings both commands to one list of payload and role. Creating an argument gives its premises in
// order and then the goal, if there is one; accepting a review pairs each batch item with the
// choice at the same position. The review path also marks the document with the batch's id.
app::Result<std::vector<Row>> rows_of(std::string_view command, const Snapshot& snapshot, const json::Value& payload,
                                      Document& document) {
  std::vector<Row> rows;
  if (command == "create_logic_proof") {
    const json::Value* premises = json::member(payload, "premises");
    if (premises == nullptr || !premises->is_array())
      return std::unexpected(invalid_request("Supply the premise list, which may be empty."));
    for (const json::Value& premise : *premises) rows.push_back(Row{premise, "premise"});
    if (const json::Value* goal = json::member(payload, "goal"); goal != nullptr && !goal->is_null())
      rows.push_back(Row{*goal, "goal"});
    return rows;
  }
  if (!snapshot.batch) return std::unexpected(invalid_request("Prepare the review first."));
  const Batch& batch = *snapshot.batch;
  const std::optional<std::string> current =
      snapshot.document ? std::optional<std::string>(snapshot.document->id) : std::nullopt;
  // The batch must have been made against this very document; two absent documents count as equal.
  // The draft is compared only if the batch names one.
  if (batch.base_document_id != current || (batch.draft_version_id && *batch.draft_version_id != snapshot.draft.id))
    return std::unexpected(model::AppError("stale_review", "Review the current source and document."));
  const json::Value* choices = json::member(payload, "choices");
  // Choices are matched by position, so the counts must agree before the loop indexes them: three
  // items with two choices are refused.
  if (choices == nullptr || !choices->is_array() || choices->size() != batch.items.size())
    return std::unexpected(invalid_request("Confirm every row's role."));
  document.review_batch_id = batch.id;
  for (std::size_t i = 0; i < batch.items.size(); ++i) {
    const json::Value& choice = (*choices)[i];
    json::Value row = batch.items[i];
    // A corrected text replaces the one in the copied row and leaves the row's other members, such
    // as its sources, in place. The batch itself is unchanged.
    if (const json::Value* text = json::member(choice, "text"); text != nullptr && row.is_object()) row["text"] = *text;
    const std::string* mode = json::text_member(choice, "mode");
    // A choice without a mode is taken as a plain formula, which adds an item but no premise or
    // goal.
    rows.push_back(Row{std::move(row), mode != nullptr ? *mode : std::string("formula")});
  }
  return rows;
}

// Builds the context first, then one item per row under it, and last decides whether the rows
// amount to a proof. The Proof is filled in throughout but is simply dropped if they do not.
app::Result<Prepared> make_argument(std::string_view command, const Snapshot& snapshot, const json::Value& payload,
                                    Prepared prepared, Document document) {
  // Tested before adding, hence "at or above": a document already at the limit cannot take another
  // proof, even if the rows would turn out to hold none.
  if (document.proofs.size() >= kMaxProofs)
    return std::unexpected(invalid_request("A document admits at most eight active proofs."));
  LogicContext made_context = LUMARO_TRY(context(snapshot.notebook_id, at(payload, "signature")));

  Proof proof;
  proof.id = foundation::id();
  proof.notebook_id = snapshot.notebook_id;
  proof.proof_id = foundation::id();
  const std::string* title = json::text_member(payload, "title");
  const std::string_view given_title = title != nullptr ? std::string_view(*title) : "An argument";
  // An overlong title is cut at a whole character, not refused.
  proof.title = std::string(core::utf8_scalar_prefix(given_title, kMaxTitleCharacters));
  proof.context_version_id = made_context.id;
  proof.root.id = foundation::id();

  std::vector<Row> rows = LUMARO_TRY(rows_of(command, snapshot, payload, document));
  if (rows.size() > kMaxRows) return std::unexpected(invalid_request("Review at most 32 formulas at a time."));
  bool argued = false;
  for (const Row& row : rows) {
    const std::string& role = row.role;
    if (role != "premise" && role != "goal" && role != "formula" && role != "keepText" && role != "retainDraft")
      return std::unexpected(invalid_request("Choose premise, goal, formula or retained text."));
    if (role == "retainDraft") continue;
    // Kept text is read leniently, so prose that does not parse still becomes an item. The next
    // line drops the meaning of text that happens to parse, so that kept text never counts as a
    // formula.
    Item made = LUMARO_TRY(new_formula(snapshot, made_context, row.payload, {}, prepared, role == "keepText"));
    if (role == "keepText") made.meaning.reset();
    const ItemRef reference = push_item(document, prepared, std::move(made));
    if (role == "premise") {
      proof.premises.push_back(reference);
      argued = true;
    } else if (role == "goal") {
      // A second goal fails the whole command, though its item is already placed; the working
      // document is discarded with the error.
      if (proof.goal)
        return std::unexpected(invalid_request("One argument has one goal. Keep other formulas separately."));
      proof.goal = reference;
      argued = true;
    }
  }
  if (proof.premises.size() > kMaxPremises)
    return std::unexpected(invalid_request("An argument admits at most 16 premises."));

  const json::Value* argument = json::member(payload, "argument");
  // Accepted rows become a proof if one is a premise or goal, or if the payload sets "argument" to
  // true. Two rows of mode "formula" without that flag add two items and no proof, and the last
  // item in the document is selected instead.
  if (command == "create_logic_proof" || argued || (argument != nullptr && argument->is_boolean() && argument->get<bool>())) {
    document.proofs.push_back(proof.reference());
    prepared.logic.selection = proof.proof_id;
    prepared.logic.proofs.push_back(std::move(proof));
  } else if (!document.items.empty()) {
    prepared.selected_item_id = document.items.back().item_id;
  }
  // Needed even when no proof is made, because the new items name this context by its id.
  prepared.logic.contexts.push_back(std::move(made_context));
  return finish(snapshot, std::move(prepared), std::move(document));
}

// Reads an item's existing text again under a new signature. The result is a new version of the
// same item: it keeps the item id and names the old version as its parent.
app::Result<Prepared> reread(const Snapshot& snapshot, const json::Value& payload, Prepared prepared,
                             Document document) {
  json::Result<ItemRef> reference = json::from_value<ItemRef>(at(payload, "item"));
  if (!reference) return std::unexpected(invalid_data());
  const Item* old = LUMARO_TRY(item(snapshot, *reference));
  if (std::find(document.items.begin(), document.items.end(), *reference) == document.items.end())
    return std::unexpected(invalid_request("Review a current formula."));
  LogicContext revised = LUMARO_TRY(context(snapshot.notebook_id, at(payload, "signature")));
  revised.parent_id = old->context_version_id;
  // No "text" is passed, so new_formula takes the authored text and sources of the old item.
  // Reading is strict: if the text does not parse under the new signature, the command fails and
  // the old version stays current.
  Item made = LUMARO_TRY(new_formula(snapshot, revised, json::Value{{"item", json::to_value(*reference)}}, {},
                                     prepared, false));
  made.item_id = old->item_id;
  made.parent_version_id = old->id;
  // The old version must leave the list, or the document would hold two versions of one item. The
  // new one is appended, so the item moves to the end.
  std::erase(document.items, *reference);
  prepared.selected_item_id = old->item_id;
  push_item(document, prepared, std::move(made));
  prepared.logic.contexts.push_back(std::move(revised));
  return finish(snapshot, std::move(prepared), std::move(document));
}

app::Result<Prepared> edit_proof(const Snapshot& snapshot, const json::Value& payload, Prepared prepared,
                                 Document document) {
  const Proof* old = LUMARO_TRY(selected(snapshot, payload));
  // The edit works on a copy with a new version id and the old one as parent; proof_id is carried
  // over, which ties the versions together.
  Proof proof = *old;
  proof.parent_version_id = old->id;
  proof.id = foundation::id();
  const auto found = std::find_if(snapshot.logic.contexts.begin(), snapshot.logic.contexts.end(),
                                  [&](const LogicContext& c) { return c.id == old->context_version_id; });
  if (found == snapshot.logic.contexts.end())
    return std::unexpected(invalid_request("The proof's signature is unavailable."));
  LogicContext edit_context = *found;
  const json::Value action = at(payload, "action");
  const std::string kind(LUMARO_TRY(value(action, "kind")));
  // Edit holds references to these locals, so whatever apply_edit changes is seen by the steps
  // below. They must stay alive and unmoved until it returns.
  Edit edit{snapshot, proof, document, prepared, edit_context};
  LUMARO_CHECK(apply_edit(kind, action, edit));

  // Compares the old proof with the edited one, so it must run after the edit and before proof is
  // moved into prepared.
  prune_removed_scope(snapshot.steps, prepared.steps, document, *old, &proof);
  // Matches by proof_id, not by version, so the document ends up with one version of this proof,
  // now last in the list.
  std::erase_if(document.proofs, [&](const ProofRef& reference) { return reference.proof_id == proof.proof_id; });
  document.proofs.push_back(proof.reference());
  prepared.logic.selection = proof.proof_id;
  prepared.logic.proofs.push_back(std::move(proof));
  return finish(snapshot, std::move(prepared), std::move(document));
}

}  // namespace

app::Result<Prepared> prepare(std::string_view command, const json::Value& arguments, Snapshot snapshot) {
  const json::Value payload = at(arguments, "payload");
  Prepared prepared;
  const std::optional<std::string> current =
      snapshot.document ? std::optional<std::string>(snapshot.document->id) : std::nullopt;
  prepared.base_document_id = current;
  // Null stands for "no document yet": a first command may omit baseDocumentId or send null, but
  // once a document exists either one is stale.
  const json::Value expected = current ? json::Value(*current) : json::Value();
  if (!json::equal(at(payload, "baseDocumentId"), expected))
    return std::unexpected(model::AppError("stale_document", "The document changed. Review its current version."));
  Document document = LUMARO_TRY(materialize(snapshot, prepared));
  // The new version points back to the document it was built from; the parent is empty for the
  // first one.
  document.parent_id = current;
  document.id = foundation::id();

  if (command == "remove_logic_proof") return remove_proof(snapshot, payload, std::move(prepared), std::move(document));
  if (command == "create_logic_proof" || command == "accept_math_items")
    return make_argument(command, snapshot, payload, std::move(prepared), std::move(document));
  if (command == "set_math_context") return reread(snapshot, payload, std::move(prepared), std::move(document));
  if (command == "edit_logic_proof") return edit_proof(snapshot, payload, std::move(prepared), std::move(document));
  return std::unexpected(invalid_request("Edit the logical signature through the argument's review."));
}

}  // namespace lumaro::foundation::logic
