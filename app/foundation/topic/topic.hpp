// What the topic investigation foundations share: counting, probability, whole
// numbers and sequences.
//
// Each topic keeps its items as ordinary document items whose meaning is
// {"family": {"id": <family id>, "version": 1}, "payload": <specification>},
// and the captured inputs of each item version in a topic context located by
// the item's contextVersionId, notebookId and scopeId. Every topic operation
// is a pure function of a Snapshot, a JSON payload and, where an engine
// computes, a Budget; it resolves its inputs in a fixed order and returns the
// first failure unchanged. The differences between the topics are constants:
// one TopicDescriptor each, holding its names, limits and messages.
//
// Paged views are stateless: an operation hashes a fingerprint document that
// names the captured context, the item version and the view's defining
// arguments (a ViewFingerprint, SHA-256 of its canonical JSON text), and a
// cursor it hands out carries that fingerprint with the next offset. A cursor
// whose fingerprint differs belongs to another view (or to a context that has
// changed since) and is refused.
//
// A CapturedView freezes one investigation: the item, its context, the shared
// group it reads from with that group's scalar context and member items, and
// the document and source revision it was taken from. Restoring one gives a
// Snapshot that holds just that view.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/geometry/values.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/budget/budget.hpp"
#include "core/numbers/rational.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::topic {

// Sizes are bytes of compact JSON text; a size equal to its limit passes.
inline constexpr std::size_t MAX_RESULT_BYTES = 262'144;
inline constexpr std::size_t MAX_CONTEXT_BYTES = 262'144;
inline constexpr std::size_t MAX_ACTIVE_ITEMS = 100;
inline constexpr std::size_t MAX_WORKING_STEPS = 100;
inline constexpr std::size_t MAX_RESULT_PATH_BYTES = 512;

struct Message {
  std::string_view code;
  std::string_view message;
  model::AppError error() const { return model::AppError(code, std::string(message)); }
};

struct TopicDescriptor {
  std::string_view module;
  std::string_view family_id;
  std::string_view profile_id;
  std::string_view context_record;
  std::string_view interpretation_state;
  std::span<const std::string_view> available_views;
  std::optional<std::size_t> max_review_bytes;   // none: no limit
  std::optional<std::size_t> max_context_bytes;  // none: no limit
  std::span<const std::string_view> edit_actions;  // besides "append_working_step"
  bool paged = false;
  bool checks_context_id = false;
  std::optional<std::string_view> exempt_diagnostic;  // lets an operation run

  Message no_meaning;
  Message family_unavailable;
  Message profile_unavailable;
  Message context_unavailable;
  Message linked_value_kind;  // empty for a topic with its own rule
  Message result_limit;
  Message foreign_cursor;   // paged topics
  Message review_limit;     // topics with a review limit
  Message context_limit;    // topics with a context limit
  Message unknown_edit;

  // How a question selects one input cell: {"kind": input_kind, input_key: id}.
  std::string_view input_kind = "parameter";
  std::string_view input_key = "parameterId";
};

const TopicDescriptor& counting();
const TopicDescriptor& probability();
const TopicDescriptor& integers();
const TopicDescriptor& sequences();

// The messages every topic shares word for word.
inline constexpr Message kContextDiffers{"invalid_request", "The requested context differs from this immutable item."};
inline constexpr Message kGroupContextUnavailable{"invalid_request", "The group context is unavailable."};
inline constexpr Message kGroupRemoved{"missing_input", "The linked shared group was removed."};
inline constexpr Message kNoValue{"missing_input", "This input has no value."};
inline constexpr Message kScopeAbsent{"missing_input", "The linked scope is absent."};
inline constexpr Message kValueUnset{"missing_input", "The linked value is unset."};

// "invalid_data" with the one message a record that does not read gets.
model::AppError invalid_data();

// ---- items and contexts ----

// The item has a meaning whose "family" "id" is the topic's family id (the
// version is not looked at).
bool recognises(const TopicDescriptor& topic, const Item& item);

// The meaning's "payload" (null when absent) of an item whose "family" is
// exactly {"id": family id, "version": 1}.
app::Result<json::Value> payload(const TopicDescriptor& topic, const Item& item);

// {"id": profile id, "version": 1}.
json::Value profile(const TopicDescriptor& topic);
bool profile_matches(const TopicDescriptor& topic, const json::Value& given);

// The first context whose id is the item's contextVersionId and whose
// notebookId and scopeId are the item's.
template <class C>
app::Result<const C*> locate(const TopicDescriptor& topic, std::span<const C> contexts, const Item& item) {
  if (item.context_version_id) {
    for (const C& context : contexts)
      if (context.id == *item.context_version_id && context.notebook_id == item.notebook_id &&
          context.scope_id == item.scope_id)
        return &context;
  }
  return std::unexpected(topic.context_unavailable.error());
}

// The gate of an operation: an interpretation diagnostic stops it, unless it
// is the topic's exempted one.
app::Status gate(const TopicDescriptor& topic, const Item& item);

// A payload "contextId", when present, must be the context's id as text.
app::Status context_id(const TopicDescriptor& topic, const json::Value& payload, std::string_view id);

// Whether the snapshot's current document lists this exact item version.
bool current(const Snapshot& snapshot, const Item& item);

// ---- linked inputs ----

// Whether an item reading the context `context_id` is marked
// "missing_dependency": the shared group its linked inputs read was removed.
bool group_removed(const Snapshot& snapshot, std::string_view context_id);

// The exact value a linked input reads from its shared group (`group`, read
// when the context names a scope), or why it has none, in this order: the
// group was removed, could not be read, is absent, holds no value for the
// symbol, or holds one that is not an exact rational (`not_rational`).
std::expected<lumaro::Rational, model::AppError> linked_value(const std::optional<app::Result<geometry::GroupValues>>& group,
                                                      bool removed, std::string_view symbol_id,
                                                      const Message& not_rational);

// ---- captured views ----

// The CapturedView of an item whose context (in its JSON value form) reads
// from `scalar_scope` when it has one.
app::Result<json::Value> capture(const TopicDescriptor& topic, const Snapshot& snapshot, const Item& item,
                                 json::Value context, const std::optional<ScopeRef>& scalar_scope);

// Reads a view back into a snapshot holding just it; `context` reads the
// view's "context" into the topic's part of the snapshot. Every failure is
// "invalid_data".
app::Result<Snapshot> restore(const json::Value& view,
                              const std::function<app::Status(const json::Value&, Snapshot&)>& context);

// ---- fingerprints and cursors ----

// The SHA-256, in lower-case hex, of the canonical JSON text of a fingerprint
// document: compact, object members in byte order at every depth.
std::string fingerprint(const json::Value& document);

// The document of one view of an item: {"context", "item", "nodeId",
// "operation", "prefix", "version": 1}, absent arguments as null.
json::Value item_view_document(const json::Value& context, const ItemRef& item, const json::Value& payload,
                               std::string_view operation);
// The document of one request: {"context", "request": the payload without
// "requestId", "cursor" and "offset", "version": 1}.
json::Value request_view_document(const json::Value& context, const json::Value& payload);

// The engine request of a paged operation: a copy of the payload whose
// "offset" is the cursor's when a cursor (not null) is given, after checking
// that the cursor carries this view's fingerprint.
app::Result<json::Value> paged_request(const TopicDescriptor& topic, const json::Value& payload,
                                       std::string_view fingerprint);

// Stamps an object-valued "nextCursor" of a result with the fingerprint.
void stamp_cursor(json::Value& result, std::string_view fingerprint);

// A result cut short by the budget: its "status", or its "total"'s, is "partial".
bool partial(const json::Value& result);

// The final budget check: zero units charged, skipped for a partial page of a
// paged topic.
app::Status final_check(const TopicDescriptor& topic, const json::Value& result, algebra::Budget& budget);

// The response when its compact text fits MAX_RESULT_BYTES, else the topic's
// result limit.
app::Status bounded(const TopicDescriptor& topic, const json::Value& response);

// ---- questions ----

// The value an RFC 6901 JSON Pointer designates, or none; the empty pointer
// designates the root.
const json::Value* pointer(const json::Value& root, std::string_view path);

// A question over an item's read model and, optionally, a selection: an input
// cell or a value inside the result of
// an operation that `run` performs on the given arguments. The input cell is
// {"kind": "parameter", "parameterId"}, or the topic's own names for them.
app::Result<json::Value> question(const TopicDescriptor& topic, const json::Value& read_model,
                                  const json::Value& payload, const std::optional<json::Value>& selection,
                                  const std::function<app::Result<json::Value>(const json::Value&)>& run);

// Files the working step that one topic operation's `evidence` backs: the
// operation the payload names, run on `item` under its context `context_id`,
// with the payload's explanation; the payload and the evidence's inputs go to
// the topic's own `part` of the step. The step joins the document, the step
// and its evidence the prepared change. The caller has checked the step limit.
void file_working_step(const Snapshot& snapshot, const json::Value& payload, const Item& item,
                       const std::string& context_id, std::string_view relation, json::Value evidence,
                       std::optional<json::Value> Step::*part, Document& document, Prepared& prepared);

// A linked investigation's shared group, branched for the topic's own branch
// edit: the connected "branch_algebra_scope" made on `snapshot` for the group
// version `linked`, titled with the payload's "title" when it is a text (else
// `untitled`). `change` is the whole group branch, which the topic's branch is
// added on top of; `scope` the new group version; `moved` gives, for a symbol
// of the old group, the symbol of the same name in the branch.
struct GroupBranch {
  Prepared change;
  ScopeRef scope;
  Context before;
  Context after;

  // "The original binding is unavailable." for a symbol the old group does
  // not hold; "The branch binding is unavailable." when the branch has no
  // symbol of its name.
  app::Result<std::string> moved(const std::string& symbol_id) const;
};
app::Result<GroupBranch> branch_group(const Snapshot& snapshot, const ScopeRef& linked, const json::Value& payload,
                                      std::string_view untitled);

// The source references of the item a proposal makes. With "fromDraft" true:
// the sources of every line of the prepared reading, each once, after
// checking that "baseDraftId" names the current draft ("stale_draft" with the
// topic's `stale` message; no reading: "Prepare the source reading.").
// Otherwise a new typed draft version holding `text` joins the change, and
// the item's one source is that draft.
app::Result<std::vector<json::Value>> reading_sources(const Snapshot& snapshot, const json::Value& payload,
                                                      const std::string& text, std::string_view stale,
                                                      Prepared& prepared);

}  // namespace lumaro::foundation::topic
