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

#include <algorithm>
#include <cstddef>
#include <expected>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "app/foundation/geometry/values.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/foundation/versions.hpp"
#include "app/model/error.hpp"
#include "core/budget/budget.hpp"
#include "core/numbers/rational.hpp"
#include "core/support/result.hpp"
#include "core/json/json.hpp"
#include "core/json/members.hpp"

namespace lumaro::foundation::topic {

// Sizes are bytes of compact JSON text; a size equal to its limit passes.
inline constexpr std::size_t MAX_RESULT_BYTES = 262'144;
inline constexpr std::size_t MAX_CONTEXT_BYTES = 262'144;
inline constexpr std::size_t MAX_ACTIVE_ITEMS = 100;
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

// ---- the families of topic items ----

// A family of items that keep their inputs in a context of their own topic,
// not in a scalar context of the document: the four topics above, data and
// logic. Every pass over the document's lines asks this one list which lines
// are a topic's, so that a topic added here is one that no pass reads as a
// scalar line (and a topic missing here is missing from every pass at once).
struct Family {
  std::string_view id;
  // The "kind" its contexts carry when they are kept among the document's
  // scalar contexts (a logic argument's); empty when its topic keeps them in
  // a table of their own.
  std::string_view shared_context_kind;
};

std::span<const Family> families();

// The family the item's meaning names ("family" "id", the version not looked
// at), when it is one of families(); none otherwise.
const Family* family_of(const Item& item);

// Whether a record of the document's context table is a topic's context (its
// "kind" is a family's shared_context_kind) rather than a scalar context: a
// line kept as text beside a logic argument names the argument's context.
bool topic_context(const json::Value& stored);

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

// The cell of an input that has no exact value: {"status": "missingInput"
// for a "missing_input" failure, else "incompatibleInput", "diagnostic":
// the failure's code and message}.
json::Value failure_cell(const model::AppError& failure);

// The value table of a context whose profile is the topic's (else its
// profile_unavailable): input id (the binding member `id`) -> cell. A local
// input's cell is `local` of its literal (kNoValue's failure cell without
// one); a linked input's, `linked` of the exact value its shared group holds,
// or the failure cell of why it holds none (see linked_value).
template <class C, class B, class Local, class Linked>
app::Result<json::Value> value_table(const TopicDescriptor& topic, const Snapshot& snapshot, const C& context,
                                     std::string B::*id, algebra::Budget& budget, const Local& local,
                                     const Linked& linked) {
  if (!profile_matches(topic, context.profile)) return std::unexpected(topic.profile_unavailable.error());
  std::optional<app::Result<geometry::GroupValues>> group;
  if (context.scalar_scope) group = geometry::scope_values(snapshot, *context.scalar_scope, budget);
  const bool removed = group_removed(snapshot, context.id);
  json::Value table = json::Value::object();
  for (const B& input : context.bindings) {
    json::Value cell;
    if (const auto* literal = std::get_if<LocalBinding>(&input.binding)) {
      cell = literal->value ? local(*literal->value) : failure_cell(kNoValue.error());
    } else {
      const auto value = linked_value(group, removed, std::get<ScalarBinding>(input.binding).symbol_id,
                                      topic.linked_value_kind);
      cell = value ? linked(*value) : failure_cell(value.error());
    }
    table[input.*id] = std::move(cell);
  }
  return table;
}

// ---- captured views ----

// The CapturedView of an item whose context (in its JSON value form) reads
// from `scalar_scope` when it has one.
app::Result<json::Value> capture(const TopicDescriptor& topic, const Snapshot& snapshot, const Item& item,
                                 json::Value context, const std::optional<ScopeRef>& scalar_scope);

// The item version a payload's "item" names (see item_for in versions.hpp).
app::Result<const Item*> named_item(const Snapshot& snapshot, const json::Value& payload);

// What a topic's capture of the item a request names reads of that request
// (its "contextVersionId" and "item", through item_for), as text: two
// requests with equal texts capture the same view from one snapshot. None for
// a request that is not an object or cannot be written.
std::optional<std::string> capture_members(const json::Value& payload);

// The CapturedView of the item a payload names, in its context (`context`
// finds it).
template <class C>
app::Result<json::Value> capture_item(const TopicDescriptor& topic, const Snapshot& snapshot, const json::Value& payload,
                                      app::Result<const C*> (*context)(const Snapshot& snapshot, const Item& item)) {
  const Item* item = LUMARO_TRY(named_item(snapshot, payload));
  const C* found = LUMARO_TRY(context(snapshot, *item));
  return capture(topic, snapshot, *item, found->to_value(), found->scalar_scope);
}

// Reads a view back into a snapshot holding just it; `context` reads the
// view's "context" into the topic's part of the snapshot. Every failure is
// "invalid_data".
app::Result<Snapshot> restore(const json::Value& view,
                              const std::function<app::Status(const json::Value&, Snapshot&)>& context);

// ---- read models ----

// The read model of an investigation item: the item and its `context`, then,
// when the item's model did not read (`unread`, its failure), the authored
// text and an unavailable capability; otherwise the `values` table, what
// `described` adds (the topic's notation and the model as stored), the captured
// `inputs`, whether the item is current, and the capability: unavailable with
// the values' failure or else the item's interpretation diagnostic, ready
// without either, with the topic's views.
app::Result<json::Value> read_model(const TopicDescriptor& topic, const Snapshot& snapshot, const Item& item,
                                    json::Value context, const model::AppError* unread,
                                    const std::function<app::Result<json::Value>(algebra::Budget&)>& values,
                                    const std::function<void(json::Value&)>& described,
                                    const std::function<app::Result<json::Value>()>& inputs);

// The read model (see read_model) of the item a payload names, in its
// context (`context` finds it), with its captured view (see capture_item):
// its model as `specification` reads it, its values as `values` computes
// them, and what `described` adds of a model that read, in its context.
template <class C, class S>
app::Result<json::Value> read_item(const TopicDescriptor& topic, const Snapshot& snapshot, const json::Value& payload,
                                   app::Result<const C*> (*context)(const Snapshot& snapshot, const Item& item),
                                   app::Result<S> (*specification)(const Item& item),
                                   app::Result<json::Value> (*values)(const Snapshot& snapshot, const C& context,
                                                                      algebra::Budget& budget),
                                   void (*described)(const S& specification, const C& context, json::Value& shown)) {
  const Item* item = LUMARO_TRY(named_item(snapshot, payload));
  const C* found = LUMARO_TRY(context(snapshot, *item));
  const app::Result<S> spec = specification(*item);
  return read_model(
      topic, snapshot, *item, found->to_value(), spec ? nullptr : &spec.error(),
      [&](algebra::Budget& budget) { return values(snapshot, *found, budget); },
      [&](json::Value& shown) { described(*spec, *found, shown); },
      [&] { return capture_item<C>(topic, snapshot, payload, context); });
}

// A view read back (see restore) whose "context" is one of the topic's
// contexts, kept in the snapshot's list that `into` gives.
template <class C>
app::Result<Snapshot> restore_contexts(const json::Value& view, std::vector<C>& (*into)(Snapshot& snapshot)) {
  return restore(view, [into](const json::Value& stored, Snapshot& snapshot) -> app::Status {
    json::Result<C> read = C::from_value(stored);
    if (!read) return std::unexpected(invalid_data());
    into(snapshot).push_back(std::move(*read));
    return {};
  });
}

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
// The same check for `response` with `inputs` put under its "inputs" member,
// where `inputs_size` is the length of the inputs' compact text (known to a
// caller that wrote it already): the rest is measured with "null" (four
// bytes) in their place, so that the inputs are not measured again.
app::Status bounded_with_inputs(const TopicDescriptor& topic, json::Value& response, json::Value inputs,
                                std::size_t inputs_size);

// The view of an item that the caller of an operation has captured already
// (the one the topic's `capture` gives for the same snapshot and request),
// with the length of its compact text.
struct CapturedInputs {
  json::Value view;
  std::size_t size = 0;
};

// The answer of the operation `name` on `item` in its context (`context`, in
// its JSON value form, reading `scalar_scope` when it has one), once the
// engine gave `result`: {"arguments": the payload, "inputs": the CapturedView
// of the item (`captured`'s, whose known length the size check takes instead
// of measuring it again; else captured here), "operation", "profile",
// "result"}, within MAX_RESULT_BYTES.
app::Result<json::Value> operation_answer(const TopicDescriptor& topic, const Snapshot& snapshot, const Item& item,
                                          const json::Value& context, const std::optional<ScopeRef>& scalar_scope,
                                          std::string_view name, const json::Value& payload, json::Value result,
                                          std::optional<CapturedInputs> captured);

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

// The question about the item a payload names: its read model as `read`
// gives it, and a selected result run by `operation` under a default budget
// of its own.
using ReadModel = app::Result<json::Value> (*)(const Snapshot& snapshot, const json::Value& payload);
using Operation = app::Result<json::Value> (*)(const Snapshot& snapshot, const json::Value& payload,
                                               algebra::Budget& budget);
app::Result<json::Value> item_question(const TopicDescriptor& topic, const Snapshot& snapshot,
                                       const json::Value& payload, const std::optional<json::Value>& selection,
                                       ReadModel read, Operation operation);

// ---- reviews and edits ----

// A fresh record id, as every edit draws them (see versions.hpp).
std::string fresh_id();

// The id of the snapshot's current document (null without one), which a
// review answers as its base; a proposal whose "baseDocumentId" names another
// is "stale_document".
app::Result<json::Value> reviewed_base(const Snapshot& snapshot, const json::Value& proposal);

// What the review of a proposal the topic has checked answers: its base
// document (see reviewed_base), the snapshot's draft, and the checked
// proposal's authored `text`, `context`, `notation`, model (`specification`)
// and `values` table; a topic adds its own previews to it.
json::Value review_answer(const Snapshot& snapshot, json::Value base, const std::string& text, json::Value context,
                          json::Value notation, json::Value specification, json::Value values);

// A local literal as an edit gives it: none for null or the empty text, else
// the text as `canonical` writes it; anything else is refused with `refusal`.
app::Result<std::optional<std::string>> local_literal(const json::Value& value, std::string_view refusal,
                                                      app::Result<std::string> (*canonical)(std::string_view text));

// ---- proposals ----

// The shared group a proposal's "scopeRef" names, none without one; it must be
// one of the current document's groups (else `not_current`).
app::Result<std::optional<ScopeRef>> proposed_scope(const Snapshot& snapshot, const json::Value& proposal,
                                                    const model::AppError& not_current);

// A proposal's "bindings" as the topic's `read` reads them, none without the
// member; anything else is "invalid_data".
template <class B>
app::Result<std::vector<B>> proposed_bindings(const json::Value& proposal,
                                              json::Result<std::vector<B>> (*read)(const json::Value& listed)) {
  const json::Value* listed = json::member(proposal, "bindings");
  if (listed == nullptr) return std::vector<B>();
  if (!listed->is_array()) return std::unexpected(invalid_data());
  json::Result<std::vector<B>> bindings = read(*listed);
  if (!bindings) return std::unexpected(invalid_data());
  return std::move(*bindings);
}

// The context a proposal makes, without its inputs: the next version of the
// context it replaces (`replaced`, in that one's scope) or the first of a new
// scope, with the topic's profile, reading the proposal's shared group `scope`.
template <class C>
C proposed_context(const TopicDescriptor& topic, const Snapshot& snapshot, const C* replaced,
                   std::optional<ScopeRef> scope) {
  C context;
  context.id = fresh_id();
  context.notebook_id = snapshot.notebook_id;
  context.scope_id = replaced != nullptr ? replaced->scope_id : fresh_id();
  if (replaced != nullptr) context.parent_id = replaced->id;
  context.profile = profile(topic);
  context.scalar_scope = std::move(scope);
  return context;
}

// Where a proposed context was copied from when the proposal names no source
// of its own: the guide case the snapshot plays (`guide_case`), else where the
// context it replaces was copied from.
template <class C>
std::optional<json::Value> kept_origin(const std::optional<json::Value>& guide_case, const C* replaced) {
  if (guide_case) return *guide_case;
  if (replaced != nullptr && replaced->copied_from) return *replaced->copied_from;
  return std::nullopt;
}

// ---- proposed bindings ----

// A proposed input's binding checked against the binding of the same input in
// the item it replaces (`sources_before` and `copied_before`, none for a new
// input) and the proposal's shared group `scope`: sources and a copied value
// come only as the original had them, a linked input names a symbol of the
// group, and a local literal is rewritten as `canonical` writes it.
using Canonical = app::Result<std::string> (*)(std::string_view text);
app::Status check_binding(const Snapshot& snapshot, Binding& binding, const std::vector<json::Value>& sources,
                          const std::optional<json::Value>& copied_from, const std::vector<json::Value>* sources_before,
                          const std::optional<json::Value>* copied_before, const std::optional<ScopeRef>& scope,
                          Canonical canonical);

template <class B>
app::Status check_binding(const Snapshot& snapshot, B& proposed, const B* before, const std::optional<ScopeRef>& scope,
                          Canonical canonical) {
  return check_binding(snapshot, proposed.binding, proposed.sources, proposed.copied_from,
                       before != nullptr ? &before->sources : nullptr, before != nullptr ? &before->copied_from : nullptr,
                       scope, canonical);
}

// The binding whose input id (`id`) the copy `source`'s member `receiver`
// names takes `copied`, the value the copy took from another result, as its
// local literal, without sources, and keeps where it came from; "Choose the
// receiving parameter." when no binding is named.
template <class B>
app::Status receive_copy(std::vector<B>& bindings, std::string B::*id, const json::Value& source,
                         std::string_view receiver, const std::string& copied) {
  const std::string* named = json::text_member(source, receiver);
  auto found = named == nullptr ? bindings.end()
                                : std::find_if(bindings.begin(), bindings.end(), [&](const B& b) { return b.*id == *named; });
  if (found == bindings.end())
    return std::unexpected(model::AppError("invalid_request", "Choose the receiving parameter."));
  found->binding = LocalBinding{copied};
  found->sources.clear();
  found->copied_from = json::Value{{"source", source}, {"value", copied}};
  return {};
}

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

// A linked investigation moved onto a branch of its shared group (see
// branch_group, titled `untitled` without a payload "title"): each linked
// input follows its symbol by name onto the branch, the context reads the new
// group version, and the group's branch becomes the change (and its document
// the working one) that the topic's own branch is added on top of.
template <class C>
app::Status move_to_branch(const Snapshot& snapshot, const json::Value& payload, C& context, std::string_view untitled,
                           Document& document, Prepared& prepared) {
  GroupBranch group = LUMARO_TRY(branch_group(snapshot, *context.scalar_scope, payload, untitled));
  for (auto& bound : context.bindings)
    if (auto* scalar = std::get_if<ScalarBinding>(&bound.binding)) scalar->symbol_id = LUMARO_TRY(group.moved(scalar->symbol_id));
  context.scalar_scope = group.scope;
  document = *group.change.document;
  prepared = std::move(group.change);
  return {};
}

// Whether an accepted proposal's "sourceRole" is `role`: then the sources of
// the item belong to its values, and every local binding of the context
// without a copied value takes them.
template <class C>
bool source_role(const json::Value& payload, std::string_view role, C& context, const std::vector<json::Value>& sources) {
  const std::string* given = json::text_member(payload, "sourceRole");
  if (given == nullptr || *given != role) return false;
  for (auto& b : context.bindings)
    if (b.binding.local() && !b.copied_from) b.sources = sources;
  return true;
}

// The item version an accepted proposal makes in its `context`: the next
// version of `replaced` (which leaves the working document) or a new item,
// with the authored `text`, the `meaning` and the `sources`; selected, and
// kept within the document's item limit; the context joins the change's list
// that `into` gives.
template <class C>
app::Status accept_item(const Snapshot& snapshot, const Item* replaced, std::string text, json::Value meaning,
                        std::vector<json::Value> sources, C context, Document& document, Prepared& prepared,
                        std::type_identity_t<std::vector<C>& (*)(Prepared& prepared)> into) {
  Item item;
  item.id = fresh_id();
  item.notebook_id = snapshot.notebook_id;
  item.item_id = replaced != nullptr ? replaced->item_id : fresh_id();
  if (replaced != nullptr) item.parent_version_id = replaced->id;
  item.authored_text = std::move(text);
  item.sources = std::move(sources);
  item.scope_id = context.scope_id;
  item.meaning = std::move(meaning);
  item.context_version_id = context.id;

  if (replaced != nullptr)
    std::erase_if(document.items, [&](const ItemRef& r) { return r.item_id == replaced->item_id; });
  if (document.items.size() >= MAX_ACTIVE_ITEMS)
    return std::unexpected(model::AppError("invalid_request", "Keep at most 100 active mathematical items."));
  document.items.push_back(item.reference());
  prepared.selected_item_id = item.item_id;
  prepared.items.push_back(std::move(item));
  into(prepared).push_back(std::move(context));
  return {};
}

// The item an accepted proposal of a topic whose models can give equal labels
// to distinct identities makes (see accept_item), after the payload confirms
// that they are distinct where the model `specification` repeats a label:
// replacing the item its "replaceItem" names, from the sources `sources`
// gives it, which the change checks; the item keeps them unless they belong
// to its values (see source_role, with `role`) or, a new item, it takes a
// copied "sourceValue". Its text, when the proposal has none, is the model's
// name; its meaning holds the model as `stored`.
template <class P>
app::Status accept_model(const TopicDescriptor& topic, const Snapshot& snapshot, const json::Value& payload,
                         P proposal, std::string_view role, json::Value stored,
                         app::Result<std::vector<json::Value>> (*sources)(const Snapshot& snapshot,
                                                                          const json::Value& payload,
                                                                          const Item* replaced, Prepared& prepared),
                         Document& document, Prepared& prepared,
                         std::type_identity_t<std::vector<decltype(P::context)>& (*)(Prepared& prepared)> into) {
  if (proposal.specification.has_duplicate_labels()) {
    const json::Value* distinct = json::member(payload, "distinctLabelsConfirmed");
    if (distinct == nullptr || !distinct->is_boolean() || !distinct->template get<bool>())
      return std::unexpected(model::AppError("invalid_request", "Confirm that equal labels represent distinct identities."));
  }
  const json::Value* replace = json::member(payload, "replaceItem");
  const Item* replaced = nullptr;
  if (replace != nullptr && !replace->is_null()) replaced = LUMARO_TRY(named_item(snapshot, json::Value{{"item", *replace}}));
  std::vector<json::Value> found = LUMARO_TRY(sources(snapshot, payload, replaced, prepared));
  const bool value_role = source_role(payload, role, proposal.context, found);
  prepared.source_checks.push_back(found);
  const json::Value* copied = json::member(payload, "sourceValue");
  if (value_role || (replaced == nullptr && copied != nullptr && !copied->is_null())) found.clear();
  std::string text = proposal.text.empty() ? proposal.specification.name : std::move(proposal.text);
  json::Value meaning{{"family", json::Value{{"id", std::string(topic.family_id)}, {"version", 1}}},
                      {"payload", std::move(stored)}};
  return accept_item(snapshot, replaced, std::move(text), std::move(meaning), std::move(found),
                     std::move(proposal.context), document, prepared, into);
}

// The local values an edit gives (`given`, an object keyed by input id, the
// binding member `id`): each names a declared input that holds its own value,
// which becomes the literal `local` reads, without sources or a copied value.
template <class B, class Local>
app::Status set_locals(std::vector<B>& bindings, std::string B::*id, const json::Value& given, const Local& local) {
  for (const auto& [name, given_value] : given.items()) {
    auto found = std::find_if(bindings.begin(), bindings.end(), [&](const B& b) { return b.*id == name; });
    if (found == bindings.end())
      return std::unexpected(model::AppError("invalid_request", "Choose a declared named input."));
    if (!found->binding.local())
      return std::unexpected(model::AppError("invalid_request", "Edit a linked value in its shared group."));
    found->sources.clear();
    found->copied_from.reset();
    found->binding = LocalBinding{LUMARO_TRY(local(given_value))};
  }
  return {};
}

// The branch of an investigation `item` the working document lists, with its
// `context`: a new item and context in a new scope, parented on the item,
// moved first onto a branch of its shared group when it reads one (see
// move_to_branch), selected, and kept within the document's item limit; the
// context joins the change's list that `into` gives.
template <class C>
app::Status branch_item(const Snapshot& snapshot, const json::Value& payload, const Item& item, C context,
                        std::string_view untitled, Document& document, Prepared& prepared,
                        std::type_identity_t<std::vector<C>& (*)(Prepared& prepared)> into) {
  if (context.scalar_scope) LUMARO_CHECK(move_to_branch(snapshot, payload, context, untitled, document, prepared));
  context.parent_id.reset();
  context.id = fresh_id();
  context.scope_id = fresh_id();
  Item next = item;
  next.parent_version_id = item.id;
  next.id = fresh_id();
  next.item_id = fresh_id();
  next.scope_id = context.scope_id;
  next.context_version_id = context.id;
  document.items.push_back(next.reference());
  if (document.items.size() > MAX_ACTIVE_ITEMS)
    return std::unexpected(model::AppError("invalid_request", "The branch exceeds the 100-item limit."));
  prepared.selected_item_id = next.item_id;
  prepared.items.push_back(std::move(next));
  into(prepared).push_back(std::move(context));
  return {};
}

// One edit of a topic's items, named by its action: it changes the working
// `document` and the change `prepared` it joins.
using Edit = app::Status (*)(const Snapshot& snapshot, const json::Value& payload, Document& document,
                             Prepared& prepared);
struct NamedEdit {
  std::string_view action;
  Edit edit;
};

// The change an edit of a topic's items prepares: "stale_document" unless the
// payload's "baseDocumentId" names the current document (null without one);
// else the edit `action` names (the topic's unknown_edit when `edits` has
// none) made on a new version of the current document (or the notebook's
// first one), which the change then holds.
app::Result<Prepared> prepare_edit(const TopicDescriptor& topic, const Snapshot& snapshot, const json::Value& payload,
                                   std::string_view action, std::initializer_list<NamedEdit> edits);

// The working step an "append_working_step" edit files (see
// file_working_step), within the step limit (step_limit): the item the
// payload names, with the `evidence` of the operation it names (run under a
// default budget) and its context as `context` finds it.
template <class C>
app::Status working_step(const Snapshot& snapshot, const json::Value& payload, Document& document, Prepared& prepared,
                         Operation evidence, app::Result<const C*> (*context)(const Snapshot& snapshot, const Item& item),
                         std::string_view relation, std::optional<json::Value> Step::*part) {
  LUMARO_CHECK(step_limit(document, 1, model::AppError("invalid_request", "Keep at most 100 active Working steps.")));
  const Item* item = LUMARO_TRY(named_item(snapshot, payload));
  algebra::Budget budget = algebra::Budget::default_();
  json::Value found = LUMARO_TRY(evidence(snapshot, payload, budget));
  const C* bound = LUMARO_TRY(context(snapshot, *item));
  file_working_step(snapshot, payload, *item, bound->id, relation, std::move(found), part, document, prepared);
  return {};
}

// The source references of the item a proposal makes. With "fromDraft" true:
// the sources of every line of the prepared reading, each once, after
// checking that "baseDraftId" names the current draft ("stale_draft" with the
// topic's `stale` message; no reading: "Prepare the source reading.").
// Otherwise a new typed draft version holding `text` joins the change, and
// the item's one source is that draft.
app::Result<std::vector<json::Value>> reading_sources(const Snapshot& snapshot, const json::Value& payload,
                                                      const std::string& text, std::string_view stale,
                                                      Prepared& prepared);

// The source references of the item an accepted proposal makes, the first
// rule that applies: the sources of the item it replaces (`replaced`); none
// when the payload gives one of the members `sourceless` (not null), whose
// item is made from another record rather than read; else the sources of
// its reading (reading_sources, of the payload's "text", the empty text when
// it is not a text, and "The original reading changed. Review it again.").
app::Result<std::vector<json::Value>> accepted_sources(const Snapshot& snapshot, const json::Value& payload,
                                                       const Item* replaced,
                                                       std::initializer_list<std::string_view> sourceless,
                                                       Prepared& prepared);

}  // namespace lumaro::foundation::topic
