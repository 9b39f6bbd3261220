// Logic formulas as items of the notebook's document (family "logic-v1").
//
// A formula item is an ordinary Item whose meaning is
// {"family": {"id": "logic-v1", "version": 1}, "payload": {"formula", "kind":
// "formula"}}, read under a LogicContext (its contextVersionId) and sharing the
// context's scope. Bound variables carry the item version's id, ":b" and a
// counter as their identities, so the formulas of two versions never share
// one. These are the small operations through which the proof edits, the
// checker hand-over and the capabilities reach such items.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"
#include "core/logic/error.hpp"
#include "core/logic/syntax/formula.hpp"

namespace lumaro::foundation::logic {

using Parameters = std::map<std::string, std::string, std::less<>>;

// A formula text holds at most this many Unicode scalar values.
inline constexpr std::size_t kMaxFormulaCharacters = 1024;

// The engine's failure with its code and message unchanged.
model::AppError app_error(const lumaro::logic::LogicError& error);
// "invalid_data" with the sentence every unreadable record gets.
model::AppError invalid_data();
model::AppError invalid_request(std::string message);

// {"family": {"id": "logic-v1", "version": 1}, "payload": {"formula", "kind": "formula"}}.
json::Value meaning(const lumaro::logic::syntax::Formula& formula);

// The formula an item carries: "interpretation_needed" without a meaning,
// "family_unavailable" for another family or payload kind, "invalid_data" for a
// formula that does not read.
app::Result<lumaro::logic::syntax::Formula> formula(const Item& item);

// A new formula item from a formula payload (a text, {"text", "sources"?}, or
// {"item", "text"?} re-reading an item of the current document), read under
// `context` with `parameters` in scope. Typed text adds a draft version to
// `prepared`; every call adds its source list to the lists the commit checks.
// With `lenient`, a text that does not read makes an item without meaning that
// carries the failure. The caller places the item.
app::Result<Item> new_formula(const Snapshot& snapshot, const LogicContext& context, const json::Value& payload,
                              const Parameters& parameters, Prepared& prepared, bool lenient);

// The proof version the payload's "proofRef" names, which the current document
// must list ("stale_proof" otherwise).
app::Result<const Proof*> selected(const Snapshot& snapshot, const json::Value& payload);

// The snapshot's item version with that itemId and version id.
app::Result<const Item*> item(const Snapshot& snapshot, const ItemRef& reference);

// Appends the item's reference to the document and the item to the new items.
ItemRef push_item(Document& document, Prepared& prepared, Item made);

}  // namespace lumaro::foundation::logic
