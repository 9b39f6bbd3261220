/*
 * Turns payloads into formula items and finds the items and proofs that payloads refer to. A new
 * formula's text is taken from an existing item or from the payload, measured, parsed under the
 * caller's context, and returned as an Item that belongs to no document until push_item places it.
 * Drafts and source lists gather in the caller's Prepared along the way, so a caller that gets an
 * error must drop that Prepared too. The lookups return pointers into the snapshot, which must
 * outlive them.
 */
#include "app/foundation/logic/formulas.hpp"

#include <algorithm>
#include <utility>

#include "app/foundation/versions.hpp"
#include "core/json/members.hpp"
#include "core/logic/syntax/parser.hpp"
#include "core/notation/notation.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::foundation::logic {
namespace {

model::AppError unavailable_formula() {
  return model::AppError("not_found", "This formula version is unavailable in the notebook.");
}

}  // namespace

model::AppError app_error(const lumaro::logic::LogicError& error) { return model::AppError(error.code, error.message); }

model::AppError invalid_data() { return model::AppError(model::kInvalidData, std::string(model::kInvalidDataMessage)); }

model::AppError invalid_request(std::string message) { return model::AppError("invalid_request", std::move(message)); }

json::Value meaning(const lumaro::logic::syntax::Formula& formula) {
  return json::Value{{"family", json::Value{{"id", "logic-v1"}, {"version", 1}}},
                     {"payload", json::Value{{"formula", json::to_value(formula)}, {"kind", "formula"}}}};
}

// Checks run from the outside in, so the error tells how far the item got: no meaning, then family
// and kind, then the formula itself. A family of logic-v1 with version 2 is refused as
// unavailable, not as invalid data.
app::Result<lumaro::logic::syntax::Formula> formula(const Item& item) {
  if (!item.meaning) return std::unexpected(model::AppError("interpretation_needed", "This line needs a formal reading."));
  const json::Value* family = json::member(*item.meaning, "family");
  const json::Value* payload = json::member(*item.meaning, "payload");
  const json::Value* kind = payload != nullptr ? json::member(*payload, "kind") : nullptr;
  if (family == nullptr || !json::equal(*family, json::Value{{"id", "logic-v1"}, {"version", 1}}) ||
      kind == nullptr || !kind->is_string() || kind->get_ref<const std::string&>() != "formula")
    return std::unexpected(model::AppError("family_unavailable", "Use a formula in the logic-v1 family."));
  const json::Value* stored = json::member(*payload, "formula");
  if (stored == nullptr) return std::unexpected(invalid_data());
  json::Result<lumaro::logic::syntax::Formula> read = lumaro::logic::syntax::read_formula(*stored);
  if (!read) return std::unexpected(invalid_data());
  return std::move(*read);
}

// Both ids must match. A reference to an item's other version does not fall back to the version
// that is present.
app::Result<const Item*> item(const Snapshot& snapshot, const ItemRef& reference) {
  for (const Item& candidate : snapshot.items)
    if (candidate.item_id == reference.item_id && candidate.id == reference.version_id) return &candidate;
  return std::unexpected(unavailable_formula());
}

app::Result<Item> new_formula(const Snapshot& snapshot, const LogicContext& context, const json::Value& payload,
                              const Parameters& parameters, Prepared& prepared, bool lenient) {
  std::string text;
  std::vector<json::Value> sources;
  const json::Value* named = json::member(payload, "item");
  if (named != nullptr) {
    json::Result<ItemRef> reference = json::from_value<ItemRef>(*named);
    if (!reference) return std::unexpected(invalid_data());
    const Item* found = LUMARO_TRY(item(snapshot, *reference));
    // Being in the snapshot is not enough: the current document must list this exact version, so a
    // superseded one cannot be the source of a new formula.
    if (!snapshot.document || std::find(snapshot.document->items.begin(), snapshot.document->items.end(),
                                        *reference) == snapshot.document->items.end())
      return std::unexpected(invalid_request("Select a current source formula for the reviewed mapping."));
    const json::Value* replaced = json::member(payload, "text");
    // A "text" that is not a string is ignored and the item's own text is read again. The sources
    // stay those of the found item even when the text is replaced.
    text = replaced != nullptr && replaced->is_string() ? replaced->get<std::string>() : found->authored_text;
    sources = found->sources;
  } else {
    const json::Value* given = payload.is_string() ? &payload : json::member(payload, "text");
    if (given == nullptr || !given->is_string()) return std::unexpected(invalid_request("Write a formula."));
    text = given->get<std::string>();
    // Given sources stand in for a draft. Without them the typed text becomes a draft version, and
    // the source entry holds that draft's id, so the id must be made first.
    if (const json::Value* listed = json::member(payload, "sources")) {
      if (!listed->is_array()) return std::unexpected(invalid_data());
      sources.assign(listed->begin(), listed->end());
    } else {
      model::DraftVersion draft;
      draft.id = foundation::id();
      draft.notebook_id = snapshot.notebook_id;
      draft.text = text;
      draft.origin = model::InputOrigin(model::InputOrigin::Typed{});
      sources.push_back(json::Value{{"kind", "typed"}, {"draftVersionId", draft.id}});
      prepared.drafts.push_back(std::move(draft));
    }
  }
  // Counted in scalar values, not bytes: 1,024 three-byte symbols take 3,072 bytes and still pass.
  if (core::utf8_scalar_count(text) > kMaxFormulaCharacters)
    return std::unexpected(invalid_request("A logical line holds at most 1,024 characters."));

  Item made;
  // The version id has to exist before parsing, because the parser is given it for the identities
  // of bound variables.
  made.id = foundation::id();
  auto parsed = lumaro::logic::syntax::parse_in(text, context.signature, parameters, made.id,
                                                notation::Notation::of(snapshot.notation));
  if (parsed) {
    made.meaning = meaning(*parsed);
  } else if (lenient) {
    made.interpretation_diagnostic = app_error(parsed.error());
  } else {
    return std::unexpected(app_error(parsed.error()));
  }
  // Copied here, before sources is moved into the item below; swapping the two would record an
  // empty list.
  prepared.source_checks.push_back(sources);
  made.notebook_id = snapshot.notebook_id;
  made.item_id = foundation::id();
  made.authored_text = std::move(text);
  made.sources = std::move(sources);
  made.scope_id = context.scope_id;
  made.context_version_id = context.id;
  return made;
}

app::Result<const Proof*> selected(const Snapshot& snapshot, const json::Value& payload) {
  const json::Value* given = json::member(payload, "proofRef");
  if (given == nullptr) return std::unexpected(invalid_data());
  json::Result<ProofRef> reference = json::from_value<ProofRef>(*given);
  if (!reference) return std::unexpected(invalid_data());
  if (snapshot.document && std::find(snapshot.document->proofs.begin(), snapshot.document->proofs.end(),
                                     *reference) != snapshot.document->proofs.end()) {
    // The document lists the proof at this point, so a miss here means that the snapshot carries
    // no record for it, which is a different error from a stale reference.
    for (const Proof& proof : snapshot.logic.proofs)
      if (proof.proof_id == reference->proof_id && proof.id == reference->version_id) return &proof;
    return std::unexpected(invalid_request("Select a proof in this notebook."));
  }
  return std::unexpected(model::AppError("stale_proof", "The proof changed. Reopen the current version."));
}

ItemRef push_item(Document& document, Prepared& prepared, Item made) {
  // Taken before the move, since made's ids may be gone afterwards.
  ItemRef reference{made.item_id, made.id};
  document.items.push_back(reference);
  prepared.items.push_back(std::move(made));
  return reference;
}

}  // namespace lumaro::foundation::logic
