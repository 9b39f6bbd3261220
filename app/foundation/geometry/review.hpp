// The review of functions-and-geometry edits: every edit of a real-function
// item or a plane construction becomes a prepared change of the mathematical
// document here, and the review commands show what such a change would make.
//
// All of it is pure: it reads its own copy of the snapshot's records, performs
// no input or output and spends work only through the budget it is given. The
// first failure ends an edit and the caller drops whatever was prepared.
//
// The sources, by concern:
//   review.cpp                the readers the edits share (bodies, domains, call renaming)
//   review/scope.cpp          the opening steps of every edit: fresh, active, chosen_scope, givens, publish_scope
//   review/function.cpp       function specifications (function_prepare)
//   review/construction.cpp   construction edits (construction_prepare, review)
//   review/settle.cpp         dependency settling (propagate, stage_item)
//   review/dispatch.cpp       the edit dispatch (prepare, prepare_bounded), working steps, input setting
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "app/foundation/records/geometry/records.hpp"
#include "app/foundation/snapshot.hpp"
#include "core/budget/budget.hpp"
#include "core/functions/domain.hpp"
#include "core/functions/expression.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::geometry::review {

using functions::expression::Bindings;

// ---------------------------------------------------------------------------
// Readers shared by the function and construction edits (review.cpp).

// Expressions a learner writes into an edit are capped at this many nodes.
inline constexpr std::size_t kBodyNodes = 128;

// Gives every function call whose name `names` sends to a symbol expression
// that symbol's id as its new name, through the children held under "value",
// "left", "right", "base", "argument", "exponent", "input" and "body" (the
// cases of a piecewise expression are not visited). It cannot fail.
void map_calls(Expr& expression, const Bindings& names);

// A body: function notation text (parsed), or an expression in its JSON form
// (anything else, null included, is "invalid_data"); the names of `names`
// replaced by their expressions, calls renamed by `map_calls`, and the result
// validated under the 128-node cap.
app::Result<Expr> raw_body(const json::Value& value, const Bindings& names);

// A declared domain: domain notation text (parsed under the budget), or a
// domain in its JSON form (anything else, null included, is "invalid_data");
// validated under the budget.
app::Result<functions::domain::RealDomain> domain(const json::Value& value, algebra::Budget& budget);

// ---------------------------------------------------------------------------
// The opening steps of every edit (review/scope.cpp).

// The document an edit writes: checked against the payload's
// "baseDocumentId" when it has one, then materialised, with a fresh id and
// the current document as its parent.
struct Fresh {
  Prepared prepared;  // empty apart from what materialising a first document adds
  Document document;
};
app::Result<Fresh> fresh(const Snapshot& snapshot, const json::Value& payload);

// The construction version the payload's "constructionRef" names; it must be
// the one the current document lists ("stale_construction" otherwise).
app::Result<const Construction*> active(const Snapshot& snapshot, const json::Value& payload);

// The shared group the edit's records read their symbols from: the one the
// payload names ("scopeRef", else "scope"), else the group of the
// construction a "measurement" names, else a new group (recorded at once in
// `prepared` and `document`).
struct ChosenScope {
  connected::Scope scope;
  Context context;
  bool created = false;
};
app::Result<ChosenScope> chosen_scope(const Snapshot& snapshot, const json::Value& payload, Prepared& prepared,
                                      Document& document);

// At most sixteen given values per proposal.
inline constexpr std::size_t kMaxGivens = 16;
// At most eight shared groups in a document.
inline constexpr std::size_t kMaxGroups = 8;

// Applies the payload's "givenValues" to the context; true when the payload
// had such a list (even an empty one), which always counts as a change.
app::Result<bool> givens(const json::Value& payload, Context& context, algebra::Budget& budget);

// Records the group and its context in the change (new versions of both when
// the givens changed an existing group), moving the document's reference.
void publish_scope(Prepared& prepared, Document& document, connected::Scope& scope, Context& context, bool created,
                   bool changed);

// ---------------------------------------------------------------------------
// Function specifications (review/function.cpp).

inline constexpr std::size_t kMaxPieces = 16;

// A prepared change together with the review value the review commands show.
struct Reviewed {
  Prepared prepared;
  json::Value review;
};

// A new real function, or the next version of one ("replaceItem"): written
// (an expression or up to sixteen pieces) or measured from a construction.
app::Result<Reviewed> function_prepare(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget);

// ---------------------------------------------------------------------------
// Construction edits (review/construction.cpp).

inline constexpr std::size_t kMaxConstructions = 8;
inline constexpr std::size_t kMaxParameters = 8;
inline constexpr std::size_t kMaxTitleLength = 120;

// A new construction, or the next version of one ("constructionRef"), with an
// item per object, evaluated exactly on the merged change.
app::Result<Reviewed> construction_prepare(const Snapshot& snapshot, const json::Value& payload,
                                           algebra::Budget& budget);

// The review value alone, under a budget of its own: function_prepare for
// "review_function_specification", construction_prepare for any other name.
app::Result<json::Value> review(const Snapshot& snapshot, const json::Value& payload, std::string_view command);

// ---------------------------------------------------------------------------
// Dependency settling (review/settle.cpp).

// A run makes at most this many passes; the last must change nothing.
inline constexpr std::size_t kMaxSettlePasses = 101;

// Brings every construction and function item of the prepared document up to
// the versions it points at, pass after pass until a pass changes nothing.
app::Status propagate(const Snapshot& snapshot, Prepared& prepared);
app::Status propagate_bounded(const Snapshot& snapshot, Prepared& prepared, algebra::Budget& budget);

// Stages `copy` as the next version of `found` inside `prepared` (or updates
// the version this change already made), moving the entry of `items` with the
// copy's itemId to it. `items` holds such an entry.
void stage_item(std::vector<ItemRef>& items, Prepared& prepared, const Item& found, Item copy);

// ---------------------------------------------------------------------------
// The edit dispatch (review/dispatch.cpp).

inline constexpr std::size_t kMaxDocumentItems = 100;

// The edit `action` with its arguments ({"payload": ...}) under a default
// budget of its own.
app::Result<Prepared> prepare(std::string_view action, const json::Value& arguments, Snapshot snapshot);

// The same under the caller's budget (a drag preview, a guided case).
app::Result<Prepared> prepare_bounded(std::string_view action, const json::Value& arguments, Snapshot snapshot,
                                      algebra::Budget& budget);

}  // namespace lumaro::foundation::geometry::review
