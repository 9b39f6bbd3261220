/*
 * Describes four investigation topics (counting, probability, integers, sequences) as data and
 * gives them one set of steps, each taking the topic as a parameter. An item is matched to a topic
 * by its family id, its payload and diagnostic are checked, and a read model or an operation
 * answer is built as JSON. An answer carries its captured inputs, which restore turns back into a
 * snapshot. Long results are paged by cursors tied to a fingerprint of the request. For changes,
 * prepare_edit checks the base document, starts a new version and passes it to the edit named by
 * the action. Failures return as error values.
 */
#include "app/foundation/topic/topic.hpp"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <utility>

#include "app/digest/digest.hpp"
#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/connected/review/prepare.hpp"
#include "app/foundation/context.hpp"
#include "app/foundation/records/data/records.hpp"
#include "app/foundation/versions.hpp"
#include "core/functions/expression.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::topic {
namespace {

using json::member;

// read_model copies these names into "availableViews" in the order written here, so reordering an
// array changes the answer a reader receives.
constexpr std::string_view kCountingViews[] = {"model", "outcomes", "reasoning", "working", "connections"};
constexpr std::string_view kProbabilityViews[] = {"model", "space",  "events",     "distribution",
                                                  "trials", "working", "connections"};
constexpr std::string_view kIntegerViews[] = {"numbers", "factors", "euclid", "remainders", "working", "connections"};
constexpr std::string_view kSequenceViews[] = {"sequence", "terms", "plot", "sums", "working", "connections"};

// prepare_edit does not consult these lists: it matches the action against the edits its caller
// passes in, so a name added here alone makes no edit run there.
constexpr std::string_view kCountingEdits[] = {"accept_counting", "set_counting_parameters", "branch_counting"};
constexpr std::string_view kProbabilityEdits[] = {"accept_probability", "set_probability_inputs", "branch_probability"};
constexpr std::string_view kIntegerEdits[] = {"accept_integer", "set_integer_values", "branch_integer"};
constexpr std::string_view kSequenceEdits[] = {"accept_sequence", "set_sequence_parameters", "branch_sequence"};

}  // namespace

// The byte limits and the messages state the same sizes twice: 32'768 is 32 * 1024, the 32 KiB
// named in review_limit. Change one and the other must follow. Because paged is set, final_check
// lets a partial result of this topic through.
const TopicDescriptor& counting() {
  // A function-local static is built on the first call, so a descriptor can be asked for even
  // while other sources initialise their namespace-scope objects, and the returned reference stays
  // valid afterwards.
  static const TopicDescriptor d{
      .module = "foundation::counting",
      .family_id = "counting-investigation-v1",
      .profile_id = "finite-counting-v1",
      .context_record = "CountingContext",
      .interpretation_state = "accepted-counting",
      .available_views = kCountingViews,
      .max_review_bytes = 32'768,
      .max_context_bytes = MAX_CONTEXT_BYTES,
      .edit_actions = kCountingEdits,
      .paged = true,
      .checks_context_id = true,
      .exempt_diagnostic = "missing_dependency",
      .no_meaning = {"invalid_request", "Review the meaning of this Counting item."},
      .family_unavailable = {"family_unavailable", "This counting needs a compatible family reader."},
      .profile_unavailable = {"invalid_request", "This counting profile needs a compatible reader."},
      .context_unavailable = {"invalid_request", "The recorded Counting context is unavailable."},
      .linked_value_kind = {"nonnegative_integer_required", "The linked value is not an exact nonnegative integer."},
      .result_limit = {"result_limit", "The counting result exceeds 256 KiB. Choose a smaller window."},
      .foreign_cursor = {"invalid_request", "This cursor belongs to another captured counting view."},
      .review_limit = {"invalid_request", "Keep a Counting review within 32 KiB."},
      .context_limit = {"invalid_request", "The captured Counting context exceeds 256 KiB."},
      .unknown_edit = {"invalid_request", "Unknown counting edit."},
  };
  return d;
}

const TopicDescriptor& probability() {
  // The review limit is 128 * 1024 = 131'072 bytes, four times that of counting, and again matches
  // its message. input_kind and input_key let question answer a selection such as {"kind":
  // "input", "inputId": "p"} with the cell "p" of the read model's values, without running an
  // operation.
  static const TopicDescriptor d{
      .module = "foundation::probability",
      .family_id = "probability-investigation-v1",
      .profile_id = "finite-probability-v1",
      .context_record = "ProbabilityContext",
      .interpretation_state = "accepted-probability",
      .available_views = kProbabilityViews,
      .max_review_bytes = 131'072,
      .max_context_bytes = MAX_CONTEXT_BYTES,
      .edit_actions = kProbabilityEdits,
      .paged = true,
      .checks_context_id = true,
      .exempt_diagnostic = "missing_dependency",
      .no_meaning = {"invalid_request", "Review the meaning of this Probability item."},
      .family_unavailable = {"family_unavailable", "This probability needs a compatible family reader."},
      .profile_unavailable = {"invalid_request", "This probability profile needs a compatible reader."},
      .context_unavailable = {"invalid_request", "The recorded Probability context is unavailable."},
      .linked_value_kind = {"exact_rational_required", "The linked value is not an exact rational."},
      .result_limit = {"result_limit", "The probability result exceeds 256 KiB. Choose a smaller window."},
      .foreign_cursor = {"invalid_request", "This cursor belongs to another captured probability view."},
      .review_limit = {"invalid_request", "Keep a Probability review within 128 KiB."},
      .context_limit = {"invalid_request", "The captured Probability context exceeds 256 KiB."},
      .unknown_edit = {"invalid_request", "Unknown probability edit."},
      .input_kind = "input",
      .input_key = "inputId",
  };
  return d;
}

const TopicDescriptor& integers() {
  // The unset fields go in pairs: no context byte limit and an empty context_limit message, no
  // paging and an empty foreign_cursor message. Setting one of a pair calls for the other, since
  // the message is what a refusal answers with. With paged off, final_check asks the budget even
  // about a partial result.
  static const TopicDescriptor d{
      .module = "foundation::integers",
      .family_id = "integer-investigation-v1",
      .profile_id = "integer-number-theory-v1",
      .context_record = "IntegerContext",
      .interpretation_state = "accepted-integers",
      .available_views = kIntegerViews,
      .max_review_bytes = 32'768,
      .max_context_bytes = std::nullopt,
      .edit_actions = kIntegerEdits,
      .paged = false,
      .checks_context_id = true,
      .exempt_diagnostic = "missing_dependency",
      .no_meaning = {"invalid_request", "Review the integer's meaning."},
      .family_unavailable = {"family_unavailable", "This integer needs a compatible family reader."},
      .profile_unavailable = {"invalid_request", "This integer profile needs a compatible reader."},
      .context_unavailable = {"invalid_request", "This integer's recorded context is unavailable."},
      .linked_value_kind = {"integer_required", "The linked value is not an exact integer."},
      .result_limit = {"result_limit", "The integer result exceeds 256 KiB. Choose a smaller window."},
      .foreign_cursor = {},
      .review_limit = {"invalid_request", "Keep a Numbers review within 32 KiB."},
      .context_limit = {},
      .unknown_edit = {"invalid_request", "Unknown integer edit."},
      .input_kind = "input",
      .input_key = "inputId",
  };
  return d;
}

const TopicDescriptor& sequences() {
  // Two checks are switched off or tightened by the values here: context_id accepts whatever
  // "contextId" a sequence payload carries, and with no exempt diagnostic gate stops at each one,
  // "missing_dependency" included.
  static const TopicDescriptor d{
      .module = "foundation::sequences",
      .family_id = "sequence-v1",
      .profile_id = "rational-sequences-v1",
      .context_record = "SequenceContext",
      .interpretation_state = "accepted-sequence",
      .available_views = kSequenceViews,
      .max_review_bytes = std::nullopt,
      .max_context_bytes = std::nullopt,
      .edit_actions = kSequenceEdits,
      .paged = false,
      .checks_context_id = false,
      .exempt_diagnostic = std::nullopt,
      .no_meaning = {"invalid_request", "Review the sequence's meaning."},
      .family_unavailable = {"family_unavailable", "This sequence needs a compatible family reader."},
      .profile_unavailable = {"profile_unavailable", "This sequence needs a compatible execution profile."},
      .context_unavailable = {"invalid_request", "This sequence's recorded context is unavailable."},
      .linked_value_kind = {},
      .result_limit = {"result_limit", "The sequence result exceeds 256 KiB. Choose a smaller window."},
      .foreign_cursor = {},
      .review_limit = {},
      .context_limit = {},
      .unknown_edit = {"invalid_request", "Unknown sequence edit."},
  };
  return d;
}

std::span<const Family> families() {
  // Wider than the four topics: two more families have an entry but no descriptor in this source.
  // The second member is the "kind" of a context shared between items, and an empty one means that
  // topic_context recognises no context through that entry.
  static const Family kFamilies[] = {
      {counting().family_id, {}},
      {probability().family_id, {}},
      {integers().family_id, {}},
      {sequences().family_id, {}},
      {data::kFamilyId, {}},
      // Its contexts are written as logic::LogicContext, whose "kind" is "logic".
      {"logic-v1", "logic"},
  };
  return kFamilies;
}

// Answers with a pointer into the static table, so it outlives the item, or null when there is no
// meaning, no textual family id or no known family. The version is not compared here.
const Family* family_of(const Item& item) {
  if (!item.meaning) return nullptr;
  const json::Value* family = member(*item.meaning, "family");
  const std::string* id = family != nullptr ? json::text_member(*family, "id") : nullptr;
  if (id == nullptr) return nullptr;
  for (const Family& known : families())
    if (known.id == *id) return &known;
  return nullptr;
}

// Tells from the stored JSON alone whether a context belongs to one of the families. An entry with
// an empty kind is skipped, so a stored {"kind": ""} matches nothing.
bool topic_context(const json::Value& stored) {
  const std::string* kind = json::text_member(stored, "kind");
  if (kind == nullptr) return false;
  for (const Family& known : families())
    if (!known.shared_context_kind.empty() && known.shared_context_kind == *kind) return true;
  return false;
}

// The one answer for JSON that does not read back as the type it should hold, given by both
// proposed_scope and restore.
model::AppError invalid_data() { return model::AppError(model::kInvalidData, std::string(model::kInvalidDataMessage)); }

// ---- items and contexts ----

bool recognises(const TopicDescriptor& topic, const Item& item) {
  // An item whose meaning has not been set belongs to no topic, so this is a plain no and not an
  // error; payload refuses the same item with the topic's own message.
  if (!item.meaning) return false;
  const json::Value* family = member(*item.meaning, "family");
  const std::string* id = family != nullptr ? json::text_member(*family, "id") : nullptr;
  // Compares the id and leaves the version to payload. A counting item with family version 2 is
  // therefore recognised as counting here and then refused there with family_unavailable, which
  // tells the reader more than treating it as a stranger would.
  return id != nullptr && *id == topic.family_id;
}

app::Result<json::Value> payload(const TopicDescriptor& topic, const Item& item) {
  if (!item.meaning) return std::unexpected(topic.no_meaning.error());
  // The family must equal this object as a whole, so a different version or an extra member is
  // refused too. A meaning without a family compares as null and fails in the same way.
  const json::Value expected{{"id", std::string(topic.family_id)}, {"version", 1}};
  if (!json::equal(connected::member_or_null(*item.meaning, "family"), expected)) return std::unexpected(topic.family_unavailable.error());
  // A matching family with no payload member gives null here, not an error, so the caller still
  // has to check the shape of what it gets.
  return connected::member_or_null(*item.meaning, "payload");
}

json::Value profile(const TopicDescriptor& topic) {
  return json::Value{{"id", std::string(topic.profile_id)}, {"version", 1}};
}

// Whole-value equality with the profile that capture and operation_answer write, so a profile with
// another version or additional members does not match.
bool profile_matches(const TopicDescriptor& topic, const json::Value& given) {
  return json::equal(given, profile(topic));
}

// Turns an item's recorded diagnostic into a refusal, except for the one code the topic exempts.
// For the three topics that exempt "missing_dependency" such an item passes, and the loss can be
// reported per value through group_removed and linked_value.
app::Status gate(const TopicDescriptor& topic, const Item& item) {
  if (!item.interpretation_diagnostic) return {};
  if (topic.exempt_diagnostic && item.interpretation_diagnostic->code == *topic.exempt_diagnostic) return {};
  return std::unexpected(*item.interpretation_diagnostic);
}

// A "contextId" in the payload is optional: when absent it passes, but once present it must be a
// string equal to the id. An explicit null counts as present and is refused.
app::Status context_id(const TopicDescriptor& topic, const json::Value& payload, std::string_view id) {
  if (!topic.checks_context_id) return {};
  const json::Value* given = member(payload, "contextId");
  if (given == nullptr) return {};
  if (!given->is_string() || given->get_ref<const std::string&>() != id)
    return std::unexpected(kContextDiffers.error());
  return {};
}

// An item is current when the snapshot's document lists exactly its reference. An older version of
// a listed item fails if its reference differs, and without a document nothing is current.
bool current(const Snapshot& snapshot, const Item& item) {
  if (!snapshot.document) return false;
  const ItemRef reference = item.reference();
  const auto& listed = snapshot.document->items;
  return std::find(listed.begin(), listed.end(), reference) != listed.end();
}

// ---- captured views ----

bool group_removed(const Snapshot& snapshot, std::string_view context_id) {
  // Looks at the items recorded under this context for one that lost a dependency. The result is
  // what linked_value expects as its removed argument.
  return std::any_of(snapshot.items.begin(), snapshot.items.end(), [&](const Item& item) {
    return item.context_version_id && *item.context_version_id == context_id && item.interpretation_diagnostic &&
           item.interpretation_diagnostic->code == "missing_dependency";
  });
}

// Goes from the widest cause to the narrowest, so the reader is told the first thing to mend:
// group removed, group not computable, no group chosen, symbol without a value, value of the wrong
// kind. The outer optional means whether there is a group at all, the inner result whether its
// values could be worked out.
std::expected<lumaro::Rational, model::AppError> linked_value(const std::optional<app::Result<geometry::GroupValues>>& group,
                                                      bool removed, std::string_view symbol_id,
                                                      const Message& not_rational) {
  if (removed) return std::unexpected(kGroupRemoved.error());
  // Keeps the group's message but replaces its code with "missing_input", which failure_cell shows
  // as "missingInput" and not as "incompatibleInput".
  if (group && !*group) return std::unexpected(model::AppError("missing_input", group->error().message));
  if (!group) return std::unexpected(kScopeAbsent.error());
  const auto found = (**group).find(std::string(symbol_id));
  if (found == (**group).end()) return std::unexpected(kValueUnset.error());
  // Accepts nothing but an exact rational held as such; the other alternatives of the variant are
  // refused without conversion. The message comes from the caller, as what counts as a fitting
  // value depends on the topic.
  const auto* exact = std::get_if<functions::expression::Expr::Rational>(&found->second);
  if (exact == nullptr) return std::unexpected(not_rational.error());
  return exact->value;
}

// Builds what a reader sees of one item. Failed values do not fail the read: they leave an empty
// "values" object and an "unavailable" capability that carries the diagnostic. A failure of
// inputs, by contrast, ends the whole call.
app::Result<json::Value> read_model(const TopicDescriptor& topic, const Snapshot& snapshot, const Item& item,
                                    json::Value context, const model::AppError* unread,
                                    const std::function<app::Result<json::Value>(algebra::Budget&)>& values,
                                    const std::function<void(json::Value&)>& described,
                                    const std::function<app::Result<json::Value>()>& inputs) {
  json::Value shown = json::Value::object();
  shown["item"] = item.to_value();
  shown["context"] = std::move(context);
  // When the context could not be read, none of the three callbacks runs, since they may depend on
  // it. The item is still shown with its authored text as the notation, and this shorter answer
  // has no "values", "inputs" or "availableViews".
  if (unread != nullptr) {
    shown["notation"] = item.authored_text;
    shown["capability"] = json::Value{{"status", "unavailable"}, {"diagnostic", json::to_value(*unread)}};
    return shown;
  }
  algebra::Budget budget = algebra::Budget::default_();
  std::optional<model::AppError> diagnostic;
  app::Result<json::Value> table = values(budget);
  // A failed calculation takes precedence over the diagnostic stored with the item. If the
  // calculation succeeds and the item has a diagnostic, the values are shown although the
  // capability says "unavailable".
  if (!table)
    diagnostic = table.error();
  else if (item.interpretation_diagnostic)
    diagnostic = *item.interpretation_diagnostic;

  // Runs before the members below are assigned, so anything the callback writes under "values",
  // "inputs", "dependenciesCurrent" or "capability" is replaced.
  described(shown);
  shown["values"] = table ? std::move(*table) : json::Value::object();
  shown["inputs"] = LUMARO_TRY(inputs());
  shown["dependenciesCurrent"] = current(snapshot, item);
  json::Value views = json::Value::array();
  for (std::string_view view : topic.available_views) views.push_back(std::string(view));
  json::Value capability = json::Value::object();
  capability["status"] = diagnostic ? "unavailable" : "ready";
  capability["diagnostic"] = diagnostic ? json::to_value(*diagnostic) : json::Value(nullptr);
  capability["availableViews"] = std::move(views);
  shown["capability"] = std::move(capability);
  return shown;
}

std::string fresh_id() { return id(); }

app::Result<const Item*> named_item(const Snapshot& snapshot, const json::Value& payload) {
  return item_for(snapshot, payload);
}

// Gives the text of just the members that decide which item a payload names, so two payloads that
// differ elsewhere give the same text. No text means that the payload is not an object or could
// not be written.
std::optional<std::string> capture_members(const json::Value& payload) {
  if (!payload.is_object()) return std::nullopt;
  // The members item_for looks up, in byte order.
  static constexpr std::string_view kRead[] = {"contextVersionId", "item"};
  // Stops the build if a name added to the list breaks its order.
  static_assert(std::ranges::is_sorted(kRead));
  std::string text;
  // An exception while writing becomes an empty answer, so text written halfway is not handed out.
  try {
    json::write_members(text, payload, kRead);
  } catch (...) {
    return std::nullopt;
  }
  return text;
}

// Checks a proposal against the notebook as it stands and answers with the base to record, which
// is null before the first document. A proposal without "baseDocumentId" passes; prepare_edit is
// stricter and reads a missing id as null, which matches just when there is no document.
app::Result<json::Value> reviewed_base(const Snapshot& snapshot, const json::Value& proposal) {
  json::Value current = snapshot.document ? json::Value(snapshot.document->id) : json::Value(nullptr);
  if (const json::Value* base = member(proposal, "baseDocumentId"); base != nullptr && !json::equal(*base, current))
    return std::unexpected(model::AppError("stale_document", "Review the current notebook."));
  return current;
}

// Null and the empty string both mean that the value is left unset, which is a success with an
// empty optional. Another type is refused with the caller's wording, and text that is not empty
// goes through canonical, whose failure is passed on.
app::Result<std::optional<std::string>> local_literal(const json::Value& value, std::string_view refusal,
                                                      app::Result<std::string> (*canonical)(std::string_view text)) {
  if (value.is_null()) return std::optional<std::string>();
  if (!value.is_string()) return std::unexpected(model::AppError("invalid_request", std::string(refusal)));
  const std::string& text = value.get_ref<const std::string&>();
  if (text.empty()) return std::optional<std::string>();
  return std::optional<std::string>(LUMARO_TRY(canonical(text)));
}

// Three outcomes need telling apart: no scope asked for (an empty optional), a reference that
// cannot be read (invalid data), and one that reads well but is not among the current document's
// scopes (the caller's not_current). Without a document, any readable reference ends in the last.
app::Result<std::optional<ScopeRef>> proposed_scope(const Snapshot& snapshot, const json::Value& proposal,
                                                    const model::AppError& not_current) {
  const json::Value* asked = member(proposal, "scopeRef");
  if (asked == nullptr || asked->is_null()) return std::optional<ScopeRef>();
  json::Result<ScopeRef> ref = json::from_value<ScopeRef>(*asked);
  if (!ref) return std::unexpected(invalid_data());
  const bool listed = snapshot.document && std::find(snapshot.document->algebra_scopes.begin(),
                                                     snapshot.document->algebra_scopes.end(),
                                                     *ref) != snapshot.document->algebra_scopes.end();
  if (!listed) return std::unexpected(not_current);
  return std::optional<ScopeRef>(std::move(*ref));
}

// Guards what a proposal may claim about where its values come from, and then checks the binding
// itself. The pointers to the earlier state are null when there is no original to compare with, in
// which case neither sources nor a copied value may be supplied.
app::Status check_binding(const Snapshot& snapshot, Binding& binding, const std::vector<json::Value>& sources,
                          const std::optional<json::Value>& copied_from, const std::vector<json::Value>* sources_before,
                          const std::optional<json::Value>* copied_before, const std::optional<ScopeRef>& scope,
                          Canonical canonical) {
  const auto refused = [](const char* message) { return std::unexpected(model::AppError("invalid_request", message)); };
  const auto same = [](const std::vector<json::Value>& a, const std::vector<json::Value>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const json::Value& x, const json::Value& y) { return json::equal(x, y); });
  };
  // Sources may be repeated unchanged or dropped, but not added, altered or reordered: with [a, b]
  // before, both [a, b] and [] pass while [b, a] is refused.
  if (!sources.empty() && (sources_before == nullptr || !same(*sources_before, sources)))
    return refused("Source references are captured through the reviewed original.");
  // The same rule for a copied value: leaving it out passes, and giving one requires an equal one
  // in the original.
  if (copied_from && (copied_before == nullptr || !*copied_before || !json::equal(**copied_before, *copied_from)))
    return refused("Copy a value through its captured operation.");
  if (const auto* linked = std::get_if<ScalarBinding>(&binding)) {
    if (!scope) return refused("Select a shared group for this binding.");
    // The symbol is looked up in the context that belongs to the selected group, so an id from
    // another group's context is refused even if it exists elsewhere in the snapshot.
    const connected::Scope* group = LUMARO_TRY(connected::scope_for(snapshot, json::Value{{"scope", json::to_value(*scope)}}));
    const Context* scalar = LUMARO_TRY(connected::context_for_scope(snapshot, *group));
    const bool known = std::any_of(scalar->symbols.begin(), scalar->symbols.end(),
                                   [&](const scalar::Symbol& s) { return s.id == linked->symbol_id; });
    if (!known) return refused("Choose a symbol of this shared group.");
  } else if (auto& own = std::get<LocalBinding>(binding); own.value) {
    // Rewrites the caller's binding in place with the canonical text, which is why the parameter
    // is not const. A local binding without a value is left as it is and accepted.
    own.value = LUMARO_TRY(canonical(*own.value));
  }
  return {};
}

// Gathers into one JSON value what the calculation read: the item, its context and, when linked to
// a group, the group with its scalar context and members. It must stay in step with restore, which
// reads these same keys back. Without a scalar scope, "scope" and "scalarContext" are null and
// "members" is an empty array.
app::Result<json::Value> capture(const TopicDescriptor& topic, const Snapshot& snapshot, const Item& item,
                                 json::Value context, const std::optional<ScopeRef>& scalar_scope) {
  json::Value scope = nullptr;
  json::Value scalar_context = nullptr;
  json::Value members = json::Value::array();
  if (scalar_scope) {
    const json::Value asked{{"scope", json::to_value(*scalar_scope)}};
    const connected::Scope* group = LUMARO_TRY(connected::scope_for(snapshot, asked));
    const Context* found = nullptr;
    // Both ids have to match, so the context taken is the very version that the group points to
    // and not another version in the same scope.
    for (const Context& c : snapshot.contexts)
      if (c.id == group->context_version_id && c.scope_id == group->scope_id) {
        found = &c;
        break;
      }
    if (found == nullptr) return std::unexpected(kGroupContextUnavailable.error());
    // Members follow the order of the group. One that cannot be resolved fails the whole capture,
    // so a view with gaps is not produced.
    for (const ItemRef& reference : group->members) {
      const Item* listed = LUMARO_TRY(connected::member(snapshot, *group, reference));
      members.push_back(listed->to_value());
    }
    scope = group->to_value();
    scalar_context = found->to_value();
  }
  json::Value view = json::Value::object();
  view["item"] = item.to_value();
  view["context"] = std::move(context);
  view["scope"] = std::move(scope);
  view["scalarContext"] = std::move(scalar_context);
  view["members"] = std::move(members);
  // Recorded for the reader of the view: restore does not read "documentId" or "profile" back.
  view["documentId"] = snapshot.document ? json::Value(snapshot.document->id) : json::Value(nullptr);
  view["sourceRevisionId"] = snapshot.source_revision_id;
  view["profile"] = profile(topic);
  return view;
}

// The reverse of capture: builds a small snapshot that holds what the view contains, so a
// calculation can be run on recorded inputs instead of the present notebook. How the topic's
// context is stored is left to the callback. No document is set here, so unless the callback sets
// one, current answers false for the items.
app::Result<Snapshot> restore(const json::Value& view,
                              const std::function<app::Status(const json::Value&, Snapshot&)>& context) {
  json::Result<Item> item = json::from_value<Item>(connected::member_or_null(view, "item"));
  // The null test stands beside the conversion so that a view with a missing or null item is
  // refused whatever the conversion makes of null.
  if (!item || connected::member_or_null(view, "item").is_null()) return std::unexpected(invalid_data());
  Snapshot snapshot;
  // Runs on a still empty snapshot. The callback can add contexts and scopes, as the code below
  // appends to those lists, but the items it might add are lost when the list is assigned further
  // down.
  LUMARO_CHECK(context(connected::member_or_null(view, "context"), snapshot));
  const json::Value& members = connected::member_or_null(view, "members");
  if (!members.is_array()) return std::unexpected(invalid_data());
  json::Result<std::vector<Item>> listed = json::from_value<std::vector<Item>>(members);
  if (!listed) return std::unexpected(invalid_data());
  if (const json::Value& scope = connected::member_or_null(view, "scope"); !scope.is_null()) {
    json::Result<connected::Scope> group = connected::Scope::from_value(scope);
    if (!group) return std::unexpected(invalid_data());
    snapshot.connected.scopes.push_back(std::move(*group));
  }
  if (const json::Value& scalar = connected::member_or_null(view, "scalarContext"); !scalar.is_null()) {
    json::Result<Context> read = Context::from_value(scalar);
    if (!read) return std::unexpected(invalid_data());
    snapshot.contexts.push_back(std::move(*read));
  }
  const json::Value& revision = connected::member_or_null(view, "sourceRevisionId");
  // A missing or non-text revision becomes an empty string and does not make the view unreadable.
  snapshot.source_revision_id = revision.is_string() ? revision.get<std::string>() : std::string();
  // The notebook id is copied twice from the item and must be read before the item is moved into
  // the list at the end.
  snapshot.notebook_id = item->notebook_id;
  snapshot.draft.id = "captured";
  snapshot.draft.notebook_id = item->notebook_id;
  snapshot.draft.origin = model::InputOrigin(model::InputOrigin::Typed{});
  snapshot.items = std::move(*listed);
  // The item itself goes after the group's members, so a search from the front meets the members
  // first.
  snapshot.items.push_back(std::move(*item));
  snapshot.notation = "pt";
  return snapshot;
}

// ---- fingerprints and cursors ----

std::string fingerprint(const json::Value& document) { return digest::sha256_hex(json::write(document)); }

// Names the members that make two views of an item the same view. "nodeId" and "prefix" are
// written as null when the payload lacks them, so leaving one out and sending null give the same
// fingerprint.
json::Value item_view_document(const json::Value& context, const ItemRef& item, const json::Value& payload,
                               std::string_view operation) {
  json::Value document = json::Value::object();
  document["context"] = context;
  document["item"] = json::to_value(item);
  document["nodeId"] = connected::member_or_null(payload, "nodeId");
  document["operation"] = std::string(operation);
  document["prefix"] = connected::member_or_null(payload, "prefix");
  document["version"] = 1;
  return document;
}

// Takes the whole request except the members that vary from page to page. A first request and a
// later one with offset 50 and a new requestId therefore share a fingerprint, while a changed
// argument gives another and makes the old cursor foreign.
json::Value request_view_document(const json::Value& context, const json::Value& payload) {
  json::Value request = payload;
  if (request.is_object())
    for (std::string_view key : {"requestId", "cursor", "offset"}) request.erase(std::string(key));
  json::Value document = json::Value::object();
  document["context"] = context;
  document["request"] = std::move(request);
  document["version"] = 1;
  return document;
}

// Turns a cursor back into a plain request with an offset. Without a cursor the request is
// returned as it came, its own "offset" included; with one, the cursor's offset replaces it. The
// fingerprint must be computed just as it was for stamp_cursor, or valid cursors are refused.
app::Result<json::Value> paged_request(const TopicDescriptor& topic, const json::Value& payload,
                                       std::string_view fingerprint) {
  json::Value request = payload;
  const json::Value& cursor = connected::member_or_null(payload, "cursor");
  if (cursor.is_null()) return request;
  const std::string* given = json::text_member(cursor, "fingerprint");
  if (given == nullptr || *given != fingerprint) return std::unexpected(topic.foreign_cursor.error());
  if (request.is_object()) request["offset"] = connected::member_or_null(cursor, "offset");
  return request;
}

// Marks the cursor that leads to the next page so that paged_request can tell where it belongs. A
// result without a "nextCursor" object, such as a last page, is left unchanged.
void stamp_cursor(json::Value& result, std::string_view fingerprint) {
  if (!result.is_object()) return;
  const auto next = result.find("nextCursor");
  if (next != result.end() && next->is_object()) (*next)["fingerprint"] = std::string(fingerprint);
}

bool partial(const json::Value& result) {
  const auto is_partial = [](const json::Value& v) {
    const std::string* status = json::text_member(v, "status");
    return status != nullptr && *status == "partial";
  };
  // The mark can sit on the result itself or one level down on its "total", and either is enough.
  return is_partial(result) || is_partial(connected::member_or_null(result, "total"));
}

// Asks the budget one last time before a result is given out. For a paged topic, a result that
// already says it is partial passes without this question, so the part worked out so far is kept
// instead of being turned into an error.
app::Status final_check(const TopicDescriptor& topic, const json::Value& result, algebra::Budget& budget) {
  if (topic.paged && partial(result)) return {};
  // Charging zero adds no cost of its own; the point is whether the budget reports a failure.
  if (core::Result<void> charged = budget.charge(0); !charged)
    return std::unexpected(model::math_error(std::move(charged.error())));
  return {};
}

app::Status bounded(const TopicDescriptor& topic, const json::Value& response) {
  if (!json::fits(response, MAX_RESULT_BYTES)) return std::unexpected(topic.result_limit.error());
  return {};
}

// Measures a large response without writing its inputs a second time, as their written size is
// already known. inputs_size has to be the exact size of inputs in the same writing as the
// response, because nothing here measures it again.
app::Status bounded_with_inputs(const TopicDescriptor& topic, json::Value& response, json::Value inputs,
                                std::size_t inputs_size) {
  response["inputs"] = nullptr;
  // The placeholder null takes 4 bytes that the inputs will replace, so the rest may use the limit
  // + 4 - inputs_size. With a limit of 100 and inputs of 30, the response with null may take 74:
  // 70 of its own plus 30 make 100. The first test keeps the unsigned subtraction from wrapping
  // round when the inputs alone are too large.
  const bool fits = inputs_size <= MAX_RESULT_BYTES + 4 && json::fits(response, MAX_RESULT_BYTES + 4 - inputs_size);
  // Put in place before the refusal, so the response holds its inputs again whichever way the
  // check goes.
  response["inputs"] = std::move(inputs);
  if (!fits) return std::unexpected(topic.result_limit.error());
  return {};
}

// Wraps a result with what is needed to run it again: profile, operation, arguments and inputs. A
// caller that already holds the captured inputs with their size passes them in, which spares both
// a new capture and a second measurement; otherwise both are done here.
app::Result<json::Value> operation_answer(const TopicDescriptor& topic, const Snapshot& snapshot, const Item& item,
                                          const json::Value& context, const std::optional<ScopeRef>& scalar_scope,
                                          std::string_view name, const json::Value& payload, json::Value result,
                                          std::optional<CapturedInputs> captured) {
  json::Value response = json::Value::object();
  json::Value inputs = captured ? std::move(captured->view) : LUMARO_TRY(capture(topic, snapshot, item, context, scalar_scope));
  response["profile"] = profile(topic);
  response["operation"] = std::string(name);
  response["arguments"] = payload;
  response["result"] = std::move(result);
  if (captured) {
    // Moving the view out above leaves the size in captured intact, so it can still be read here.
    LUMARO_CHECK(bounded_with_inputs(topic, response, std::move(inputs), captured->size));
  } else {
    response["inputs"] = std::move(inputs);
    LUMARO_CHECK(bounded(topic, response));
  }
  return response;
}

// Shows a failed value inside the table as a cell of its own, so one bad input does not hide the
// others. Code "missing_input" becomes "missingInput", and each other code becomes
// "incompatibleInput".
json::Value failure_cell(const model::AppError& failure) {
  json::Value cell = json::Value::object();
  cell["status"] = failure.code == "missing_input" ? "missingInput" : "incompatibleInput";
  cell["diagnostic"] = json::Value{{"code", failure.code}, {"message", failure.message}};
  return cell;
}

// ---- questions ----

const json::Value* pointer(const json::Value& root, std::string_view path) {
  // Walks a JSON Pointer and answers with a pointer into root, so root must outlive the result.
  // The empty path is the root itself, a path without a leading slash is refused, and "/a/" asks
  // for the member with the empty name inside "a".
  const json::Value* at_node = &root;
  if (path.empty()) return at_node;
  if (path.front() != '/') return nullptr;
  std::size_t start = 1;
  while (true) {
    // find gives npos after the last slash, and min turns that into the end of the path, which the
    // test at the bottom of the loop uses to stop.
    const std::size_t end = std::min(path.find('/', start), path.size());
    std::string token;
    for (std::size_t i = start; i < end; ++i) {
      if (path[i] != '~') {
        token.push_back(path[i]);
        continue;
      }
      // "~0" stands for "~" and "~1" for "/", so "a~1b" names the member "a/b". A tilde at the end
      // of a token or before another character makes the path invalid.
      if (i + 1 >= end || (path[i + 1] != '0' && path[i + 1] != '1')) return nullptr;
      token.push_back(path[i + 1] == '0' ? '~' : '/');
      ++i;
    }
    if (at_node->is_object()) {
      const auto found = at_node->find(token);
      if (found == at_node->end()) return nullptr;
      at_node = &*found;
    } else if (at_node->is_array()) {
      const bool digits = !token.empty() && std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
      // An index is plain digits without a leading zero, so "0" and "10" pass while "01" and "-"
      // do not. At most 18 digits are taken, which fits in 64 bits, so stoull cannot throw for
      // being out of range.
      if (!digits || (token.size() > 1 && token.front() == '0') || token.size() > 18) return nullptr;
      const std::size_t index = std::stoull(token);
      if (index >= at_node->size()) return nullptr;
      at_node = &(*at_node)[index];
    } else {
      // A number, string, boolean or null has nothing beneath it, so a path that goes on past one
      // finds nothing.
      return nullptr;
    }
    if (end == path.size()) return at_node;
    start = end + 1;
  }
}

// Collects what is known about an item for a question and adds the value the reader selected. With
// no selection just the general members are returned. A selection is either an input, read from
// the values already worked out, or an operation, which is run again through the callback.
app::Result<json::Value> question(const TopicDescriptor& topic, const json::Value& read_model,
                                  const json::Value& payload, const std::optional<json::Value>& selection,
                                  const std::function<app::Result<json::Value>(const json::Value&)>& run) {
  json::Value out = json::Value::object();
  out["interpretationState"] = std::string(topic.interpretation_state);
  for (std::string_view key : {"notation", "specification", "values", "inputs"})
    out[std::string(key)] = connected::member_or_null(read_model, key);
  if (!selection) return out;

  const std::string* kind = json::text_member(*selection, "kind");
  if (kind != nullptr && *kind == topic.input_kind) {
    const std::string* parameter = json::text_member(*selection, topic.input_key);
    if (parameter == nullptr) return std::unexpected(model::AppError("invalid_request", "Choose an input."));
    // The cell is taken as it stands, so an input whose value failed is answered with its failure
    // cell and not refused.
    const json::Value* cell = member(connected::member_or_null(read_model, "values"), *parameter);
    if (cell == nullptr) return std::unexpected(model::AppError("invalid_request", "Choose an input of this item."));
    out["selectedResult"] = *cell;
  } else {
    const json::Value& arguments = connected::member_or_null(*selection, "arguments");
    if (!arguments.is_object())
      return std::unexpected(model::AppError("invalid_request", "Supply the selected operation arguments."));
    // These four settle which item and context the operation works on. They are refused, not
    // overwritten in silence, so that a selection aimed at another item is noticed; the item is
    // then filled in from the payload.
    for (std::string_view key : {"item", "notebookId", "profile", "contextId"})
      if (arguments.contains(key))
        return std::unexpected(model::AppError("invalid_request", "A selection cannot replace its captured target."));
    json::Value request = arguments;
    request["item"] = connected::member_or_null(payload, "item");
    // Kept in a local because result and chosen below refer into it until they are copied to the
    // answer.
    const json::Value response = LUMARO_TRY(run(request));
    // Without a "resultPath" the path stays empty, and pointer then selects the whole result.
    std::string path;
    if (const std::string* given = json::text_member(*selection, "resultPath")) {
      if (given->size() > MAX_RESULT_PATH_BYTES)
        return std::unexpected(model::AppError("invalid_request", "The selected result path is too long."));
      path = *given;
    }
    const json::Value& result = connected::member_or_null(response, "result");
    const json::Value* chosen = pointer(result, path);
    if (chosen == nullptr)
      return std::unexpected(model::AppError("invalid_request", "Choose a value within the selected result."));
    out["selectedResult"] = *chosen;
    out["operationResult"] = result;
  }
  out["selection"] = *selection;
  return out;
}

// Reads the item first, so an unreadable one fails before an operation is started. The operation
// gets its own default budget, unaffected by what the reading spent.
app::Result<json::Value> item_question(const TopicDescriptor& topic, const Snapshot& snapshot,
                                       const json::Value& payload, const std::optional<json::Value>& selection,
                                       ReadModel read, Operation operation) {
  const json::Value model = LUMARO_TRY(read(snapshot, payload));
  return question(topic, model, payload, selection, [&](const json::Value& request) {
    algebra::Budget budget = algebra::Budget::default_();
    return operation(snapshot, request, budget);
  });
}

// Records an operation's evidence as a step of the working: the item is the premise, the operation
// the rule and the result the conclusion. The pointer to member lets each topic choose the field
// of the step that keeps its arguments and inputs.
void file_working_step(const Snapshot& snapshot, const json::Value& payload, const Item& item,
                       const std::string& context_id, std::string_view relation, json::Value evidence,
                       std::optional<json::Value> Step::*part, Document& document, Prepared& prepared) {
  Step step;
  step.premises = {item.reference()};
  step.context_version_id = context_id;
  step.relation = std::string(relation);
  step.rule = json::Value{{"id", connected::member_or_null(payload, "operation")}, {"version", 1}};
  step.conclusion = json::Value{{"kind", "result"}, {"value", connected::member_or_null(evidence, "result")}};
  step.*part = json::Value{{"arguments", payload}, {"inputs", connected::member_or_null(evidence, "inputs")}};
  // The evidence is moved away here, so its result and inputs had to be copied into the step
  // beforehand.
  file_step(snapshot, payload, std::move(step), std::move(evidence), document, prepared);
}

// Branches the shared group an item is linked to, and keeps the context from before and after so
// that GroupBranch::moved can carry bindings over. The change is prepared, not applied: it sits in
// the returned value for the calling edit to use.
app::Result<GroupBranch> branch_group(const Snapshot& snapshot, const ScopeRef& linked, const json::Value& payload,
                                      std::string_view untitled) {
  const auto refused = [](const char* message) {
    return std::unexpected(model::AppError("invalid_request", message));
  };
  json::Value asked = json::Value::object();
  asked["baseDocumentId"] = snapshot.document ? json::Value(snapshot.document->id) : json::Value(nullptr);
  asked["scope"] = json::to_value(linked);
  const std::string* title = json::text_member(payload, "title");
  asked["title"] = title != nullptr ? *title : std::string(untitled);
  GroupBranch made;
  made.change = LUMARO_TRY(connected::review::prepare("branch_algebra_scope", json::Value{{"payload", asked}}, snapshot));
  // The new group is known by its branch_of, which points back at the linked one; its own id is
  // not known in advance.
  const auto branched = std::find_if(made.change.connected.scopes.begin(), made.change.connected.scopes.end(),
                                     [&](const connected::Scope& s) { return s.branch_of && *s.branch_of == linked; });
  if (branched == made.change.connected.scopes.end() || !made.change.document)
    return refused("The shared group branch was not created.");
  const connected::Scope* original =
      LUMARO_TRY(connected::scope_for(snapshot, json::Value{{"scope", json::to_value(linked)}}));
  // Taken from the unchanged snapshot, whereas the context after the branch is looked up in the
  // prepared change, as the snapshot does not hold it yet.
  made.before = *LUMARO_TRY(connected::context_for_scope(snapshot, *original));
  const auto after = std::find_if(made.change.contexts.begin(), made.change.contexts.end(),
                                  [&](const Context& c) { return c.id == branched->context_version_id; });
  if (after == made.change.contexts.end()) return refused("The branched context is unavailable.");
  made.after = *after;
  made.scope = branched->reference();
  return made;
}

// Symbols are matched by name, since ids are not assumed to survive a branch. If the id "s1"
// belongs to "n" before, the answer is the id that "n" has afterwards. With two symbols of the
// same name the first would be taken.
app::Result<std::string> GroupBranch::moved(const std::string& symbol_id) const {
  const auto symbol = std::find_if(before.symbols.begin(), before.symbols.end(),
                                   [&](const scalar::Symbol& s) { return s.id == symbol_id; });
  if (symbol == before.symbols.end())
    return std::unexpected(model::AppError("invalid_request", "The original binding is unavailable."));
  const auto twin = std::find_if(after.symbols.begin(), after.symbols.end(),
                                 [&](const scalar::Symbol& s) { return s.name == symbol->name; });
  if (twin == after.symbols.end())
    return std::unexpected(model::AppError("invalid_request", "The branch binding is unavailable."));
  return twin->id;
}

// Finds the sources of a reading in one of two ways: from the notebook's current draft, or by
// making a new typed draft out of the text. The second adds to prepared.drafts, so the source it
// returns refers to a draft that is stored with the same change.
app::Result<std::vector<json::Value>> reading_sources(const Snapshot& snapshot, const json::Value& payload,
                                                      const std::string& text, std::string_view stale,
                                                      Prepared& prepared) {
  const json::Value& from_draft = connected::member_or_null(payload, "fromDraft");
  if (from_draft.is_boolean() && from_draft.get<bool>()) {
    const std::string* base = json::text_member(payload, "baseDraftId");
    // The reading was made from a particular draft. If the draft has changed since, its sources
    // may no longer fit, so the caller's message asks for a new review.
    if (base == nullptr || *base != snapshot.draft.id)
      return std::unexpected(model::AppError("stale_draft", std::string(stale)));
    if (!snapshot.batch) return std::unexpected(model::AppError("invalid_request", "Prepare the source reading."));
    std::vector<json::Value> list;
    for (const json::Value& line : snapshot.batch->items) {
      const json::Value* sources = member(line, "sources");
      if (sources == nullptr || !sources->is_array()) continue;
      for (const json::Value& s : *sources)
        if (std::none_of(list.begin(), list.end(), [&](const json::Value& k) { return json::equal(k, s); }))
          list.push_back(s);
    }
    return list;
  }
  model::DraftVersion draft;
  draft.id = id();
  draft.notebook_id = snapshot.notebook_id;
  draft.text = text;
  draft.origin = model::InputOrigin(model::InputOrigin::Typed{});
  // The source has to be built while draft still holds its id, as the draft is moved on the next
  // line.
  std::vector<json::Value> list{json::Value{{"draftVersionId", draft.id}, {"kind", "typed"}}};
  prepared.drafts.push_back(std::move(draft));
  return list;
}

// Carries the document and draft ids that a later accept sends back: prepare_edit compares the
// first with the notebook, and reading_sources compares the second when the reading comes from the
// draft.
json::Value review_answer(const Snapshot& snapshot, json::Value base, const std::string& text, json::Value context,
                          json::Value notation, json::Value specification, json::Value values) {
  json::Value answer = json::Value::object();
  answer["authoredText"] = text;
  answer["baseDocumentId"] = std::move(base);
  answer["baseDraftId"] = snapshot.draft.id;
  answer["context"] = std::move(context);
  answer["notation"] = std::move(notation);
  answer["specification"] = std::move(specification);
  answer["values"] = std::move(values);
  return answer;
}

// The frame around each edit of a topic. The edit receives the new document and the prepared
// change by reference and fills both in; a failure at any step returns an error and drops both, as
// they are local until the end.
app::Result<Prepared> prepare_edit(const TopicDescriptor& topic, const Snapshot& snapshot, const json::Value& payload,
                                   std::string_view action, std::initializer_list<NamedEdit> edits) {
  const json::Value current = snapshot.document ? json::Value(snapshot.document->id) : json::Value(nullptr);
  // Compared before any work is done. A missing "baseDocumentId" reads as null and passes just
  // when the notebook has no document yet.
  if (!json::equal(connected::member_or_null(payload, "baseDocumentId"), current))
    return std::unexpected(model::AppError("stale_document", "Review the current document before applying this change."));
  Prepared prepared;
  if (snapshot.document) prepared.base_document_id = snapshot.document->id;
  Document document = LUMARO_TRY(materialize(snapshot, prepared));
  // The materialized document becomes a new version: it gets an id of its own and names the
  // present document as its parent, or none when it is the first.
  document.id = fresh_id();
  document.parent_id = snapshot.document ? std::optional<std::string>(snapshot.document->id) : std::nullopt;
  const auto named = std::find_if(edits.begin(), edits.end(), [&](const NamedEdit& e) { return e.action == action; });
  if (named == edits.end()) return std::unexpected(topic.unknown_edit.error());
  // An edit may replace prepared as a whole, so what is set on it before this call cannot be
  // relied on afterwards.
  LUMARO_CHECK(named->edit(snapshot, payload, document, prepared));
  // A branch's change is its shared group's branch, which took the place of
  // the one begun here; its base is still the current document.
  if (snapshot.document) prepared.base_document_id = snapshot.document->id;
  // Stored last, so the document that the edit filled in takes the place of one that a replaced
  // change brought along.
  prepared.document = std::move(document);
  return prepared;
}

// Settles the sources of an accepted item in order of precedence: a replaced item passes on its
// own, a payload with a non-null member named in sourceless gets none, and the rest go through
// reading_sources. Just the last way can add a draft to the change.
app::Result<std::vector<json::Value>> accepted_sources(const Snapshot& snapshot, const json::Value& payload,
                                                       const Item* replaced,
                                                       std::initializer_list<std::string_view> sourceless,
                                                       Prepared& prepared) {
  if (replaced != nullptr) return replaced->sources;
  for (std::string_view key : sourceless)
    if (const json::Value* given = member(payload, key); given != nullptr && !given->is_null())
      return std::vector<json::Value>();
  // A missing text counts as empty, so an acceptance that does not come from the draft still gets
  // a typed draft as its source.
  const std::string* text = json::text_member(payload, "text");
  return reading_sources(snapshot, payload, text != nullptr ? *text : std::string(),
                         "The original reading changed. Review it again.", prepared);
}

}  // namespace lumaro::foundation::topic
