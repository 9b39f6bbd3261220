/*
 * Turns one edit action, its arguments and a snapshot into a Prepared, or into the first error
 * met. `route` picks a single owner, and `prepare` runs that owner's preparation and then the
 * propagators, which update the same Prepared in a fixed order. Edits without a topic owner go to
 * `prepare_base`, which first hands algebra, grouped and logic edits to their own modules. What
 * remains is checked against the current document id, applied by one handler to a working document
 * with a new id, and measured against the size limits before that document is stored in the
 * result.
 */
#include "app/foundation/edit/prepare.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "app/foundation/connected/review/prepare.hpp"
#include "app/foundation/counting/review.hpp"
#include "app/foundation/probability/review.hpp"
#include "app/foundation/data/prepare.hpp"
#include "app/foundation/geometry/review.hpp"
#include "app/foundation/integers/review.hpp"
#include "app/foundation/logic/prepare.hpp"
#include "app/foundation/edit/edits.hpp"
#include "app/foundation/sequences/review.hpp"
#include "app/foundation/versions.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation {
namespace {

// The limit is inclusive: a document with 100 items passes and one with 101 is refused.
constexpr std::size_t kMaxItems = 100;

// Ends `topic_prepare` for an owner without a branch there, such as Base.
model::AppError unbuilt() { return model::AppError("unknown_command", "This notebook command is unavailable."); }

model::AppError invalid_request(std::string message) { return model::AppError("invalid_request", std::move(message)); }

using json::member;

// A missing member or a value of another type counts as unequal, so callers can pass the result of
// `member` straight in. The type test has to come before `get_ref`.
bool text_equals(const json::Value* value, std::string_view text) {
  return value != nullptr && value->is_string() && value->get_ref<const std::string&>() == text;
}

// The named item's meaning family id, when the payload names an item of the
// snapshot that has a meaning with one.
bool of_family(const Snapshot& snapshot, const json::Value& payload, std::string_view family) {
  // A failed lookup means "no match" here and its error is dropped, so routing simply goes on to
  // the next test.
  app::Result<const Item*> item = item_for(snapshot, payload);
  if (!item || !(*item)->meaning) return false;
  const json::Value* meaning_family = member(*(*item)->meaning, "family");
  return meaning_family != nullptr && text_equals(member(*meaning_family, "id"), family);
}

bool with_profile(const json::Value& payload, std::string_view profile) {
  return text_equals(member(payload, "profile"), profile);
}

// Compares the whole family value, so the version counts too: "scalar-v1" with version 2 is not a
// function. `of_family` looks at the id alone.
bool is_function(const Item& item) {
  if (!item.meaning) return false;
  const json::Value* family = member(*item.meaning, "family");
  return family != nullptr && json::equal(*family, json::Value{{"id", "scalar-v1"}, {"version", 3}});
}

bool named_item_is_function(const Snapshot& snapshot, const json::Value& payload) {
  app::Result<const Item*> item = item_for(snapshot, payload);
  return item && is_function(**item);
}

bool among(std::string_view action, std::initializer_list<std::string_view> actions) {
  return std::find(actions.begin(), actions.end(), action) != actions.end();
}

// The active algebra group whose members hold `item`, if any.
const connected::Scope* active_group_of(const Snapshot& snapshot, const Item& item) {
  // Without a document no group can be active, even if the snapshot holds groups.
  if (!snapshot.document) return nullptr;
  const ItemRef reference = item.reference();
  const auto& active = snapshot.document->algebra_scopes;
  for (const connected::Scope& group : snapshot.connected.scopes) {
    if (std::find(group.members.begin(), group.members.end(), reference) == group.members.end()) continue;
    // Membership alone is not enough: the document must also list this group's reference. The
    // returned pointer leads into the snapshot, so it has to be used before the snapshot is moved
    // on.
    if (std::find(active.begin(), active.end(), group.reference()) != active.end()) return &group;
  }
  return nullptr;
}

// Looks through every group of the snapshot, active in the document or not, which makes it wider
// than `active_group_of`. The references are compared in their JSON form.
bool is_group_member(const Snapshot& snapshot, const json::Value& replacement) {
  for (const connected::Scope& group : snapshot.connected.scopes) {
    for (const ItemRef& entry : group.members) {
      if (json::equal(replacement, json::to_value(entry))) return true;
    }
  }
  return false;
}

// The snapshot is moved on, so a caller must first finish with any pointer into it.
app::Result<Prepared> connected_prepare(std::string_view action, const json::Value& arguments, Snapshot snapshot) {
  return connected::review::prepare(action, arguments, std::move(snapshot));
}
app::Result<Prepared> logic_prepare(std::string_view action, const json::Value& arguments, Snapshot snapshot) {
  return logic::prepare(action, arguments, std::move(snapshot));
}

app::Result<Prepared> topic_prepare(Owner owner, std::string_view action, const json::Value& arguments,
                                    const Snapshot& snapshot) {
  if (owner == Owner::Probability) return probability::prepare(action, arguments, snapshot);
  if (owner == Owner::Counting) return counting::prepare(action, arguments, snapshot);
  if (owner == Owner::Integers) return integers::review::prepare(action, arguments, snapshot);
  if (owner == Owner::Sequences) return sequences::prepare(action, arguments, snapshot);
  if (owner == Owner::Geometry) return geometry::review::prepare(action, arguments, snapshot);
  if (owner == Owner::Data) return data::prepare(action, arguments, snapshot);
  return std::unexpected(unbuilt());
}

// The topic propagators follow a changed edit; the topics whose records are
// not in this build have nothing of theirs to bring up to date.
app::Status propagate(Owner owner, const Snapshot& snapshot, Prepared& prepared) {
  // Base and Data match no branch and succeed with nothing changed.
  if (owner == Owner::Probability) return probability::propagate(snapshot, prepared);
  if (owner == Owner::Counting) return counting::propagate(snapshot, prepared);
  if (owner == Owner::Integers) return integers::review::propagate(snapshot, prepared);
  if (owner == Owner::Sequences) return sequences::propagate(snapshot, prepared);
  if (owner == Owner::Geometry) return geometry::review::propagate(snapshot, prepared);
  return {};
}

// Sequences follow base and functions-and-geometry edits only: an edit a topic
// investigation prepared is its own and leaves the sequences as they were.
bool sequences_follow(Owner owner) { return owner == Owner::Base || owner == Owner::Geometry; }

// The topics whose linked items follow their shared groups, in the order they
// are brought up to date.
constexpr std::array<Owner, 4> kFollowers{Owner::Sequences, Owner::Integers, Owner::Counting, Owner::Probability};

}  // namespace

// The first match wins, so the order of the tests decides mixed cases: a step with the profile
// "finite-probability-v1" on an item of family "counting-investigation-v1" goes to Probability.
// Only "append_working_step" is routed by its payload or its named item; the other actions go by
// name alone.
Owner route(std::string_view action, const json::Value& arguments, const Snapshot& snapshot) {
  const json::Value& payload = payload_of(arguments);
  const bool step = action == "append_working_step";
  if (among(action, {"accept_data", "branch_data", "edit_data_rows", "append_data_import"}) ||
      (step && of_family(snapshot, payload, "data-investigation-v1")))
    return Owner::Data;
  if (among(action, {"accept_probability", "branch_probability", "set_probability_inputs"}) ||
      (step && (with_profile(payload, "finite-probability-v1") ||
                of_family(snapshot, payload, "probability-investigation-v1"))))
    return Owner::Probability;
  if (among(action, {"accept_counting", "branch_counting", "set_counting_parameters"}) ||
      (step && (with_profile(payload, "finite-counting-v1") || of_family(snapshot, payload, "counting-investigation-v1"))))
    return Owner::Counting;
  if (among(action, {"accept_integer", "branch_integer", "set_integer_values"}) ||
      (step &&
       (with_profile(payload, "integer-number-theory-v1") || of_family(snapshot, payload, "integer-investigation-v1"))))
    return Owner::Integers;
  if (among(action, {"accept_sequence", "branch_sequence", "set_sequence_parameters"}) ||
      (step && (with_profile(payload, "rational-sequences-v1") || of_family(snapshot, payload, "sequence-v1"))))
    return Owner::Sequences;
  // "geometry_" may stand anywhere in the action name. For a step, `constructionRef` counts by its
  // presence, whatever its value.
  if (action.find("geometry_") != std::string_view::npos || action == "accept_function_specification" ||
      (step && (with_profile(payload, "functions-geometry") || member(payload, "constructionRef") != nullptr ||
                named_item_is_function(snapshot, payload))))
    return Owner::Geometry;
  return Owner::Base;
}

app::Result<Prepared> prepare(std::string_view action, const json::Value& arguments, Snapshot snapshot) {
  const Owner owner = route(action, arguments, snapshot);
  // `prepare_base` takes its snapshot by value and gets a copy here, because the propagators below
  // still read this one.
  Prepared prepared = owner != Owner::Base ? LUMARO_TRY(topic_prepare(owner, action, arguments, snapshot))
                                           : LUMARO_TRY(prepare_base(action, arguments, snapshot));
  if (owner == Owner::Base) LUMARO_CHECK(propagate(Owner::Geometry, snapshot, prepared));
  // A base edit thus runs Geometry, Sequences, Integers, Counting, Probability; a counting edit
  // runs Integers, Counting, Probability. The owner's own propagator is not left out, except for
  // Sequences after a sequence edit.
  for (Owner follower : kFollowers)
    if (follower != Owner::Sequences || sequences_follow(owner)) LUMARO_CHECK(propagate(follower, snapshot, prepared));
  return prepared;
}

// Runs all four followers without the owner test of `prepare`, so Sequences is always included and
// Geometry is not. After a failure `prepared` may already hold the changes of earlier followers.
app::Status follow(const Snapshot& snapshot, Prepared& prepared) {
  for (Owner follower : kFollowers) LUMARO_CHECK(propagate(follower, snapshot, prepared));
  return {};
}

app::Result<Prepared> prepare_base(std::string_view action, const json::Value& arguments, Snapshot snapshot) {
  const json::Value& payload = payload_of(arguments);
  const json::Value* scope = member(payload, "scope");
  const json::Value* system = member(payload, "system");
  // A null `scope` or `system` counts as absent and keeps the edit here.
  if (action.find("algebra_") != std::string_view::npos || (scope != nullptr && !scope->is_null()) ||
      (system != nullptr && !system->is_null()))
    return connected_prepare(action, arguments, std::move(snapshot));

  if (among(action, {"remove_math_item", "set_math_context", "append_working_step"})) {
    // A failed lookup is not reported at this point; the edit goes on to the steps below.
    if (app::Result<const Item*> item = item_for(snapshot, payload)) {
      if (const connected::Scope* group = active_group_of(snapshot, **item)) {
        // The other two actions are passed on with the group's reference, but a context change on
        // a single member is refused.
        if (action == "set_math_context")
          return std::unexpected(invalid_request("Change this item's shared algebra context."));
        // Works on a copy, as `arguments` is const, and makes sure both levels are objects before
        // they are indexed by name.
        json::Value handed = arguments.is_object() ? arguments : json::Value::object();
        if (!handed.contains("payload") || !handed["payload"].is_object()) handed["payload"] = json::Value::object();
        // `scope` is missing or null here, since any other value has already left above, so no
        // scope chosen by the caller is overwritten.
        handed["payload"]["scope"] = json::to_value(group->reference());
        return connected_prepare(action, handed, std::move(snapshot));
      }
    }
  }

  if (action == "accept_math_items" && snapshot.batch && !snapshot.batch->items.empty()) {
    const json::Value* choices = member(payload, "choices");
    for (std::size_t i = 0; i < snapshot.batch->items.size(); ++i) {
      // Choices match batch lines by position. With three lines and one choice, the second and
      // third lines have no choice and fall back to their own `replaceItem`.
      const json::Value* choice = choices != nullptr && choices->is_array() && i < choices->size() ? &(*choices)[i] : nullptr;
      const json::Value* replacement = choice != nullptr ? member(*choice, "replaceItem") : nullptr;
      if (replacement == nullptr) replacement = member(snapshot.batch->items[i], "replaceItem");
      // One such line refuses the whole edit, before any working document exists.
      if (replacement != nullptr && is_group_member(snapshot, *replacement))
        return std::unexpected(invalid_request("Review this replacement in its connected group."));
    }
  }

  // Here `family` is a plain string in the payload, not the object with an id that an item's
  // meaning holds.
  if (action.ends_with("logic_proof") ||
      ((action == "accept_math_items" || action == "set_math_context") && text_equals(member(payload, "family"), "logic-v1")))
    return logic_prepare(action, arguments, std::move(snapshot));

  Prepared prepared;
  const std::optional<std::string> current =
      snapshot.document ? std::optional<std::string>(snapshot.document->id) : std::nullopt;
  prepared.base_document_id = current;

  // The check runs only if the payload names a base. With no current document only null passes;
  // with one, the id must be the same text, so null is stale.
  if (const json::Value* base = member(payload, "baseDocumentId")) {
    const bool same = current ? text_equals(base, *current) : base->is_null();
    if (!same) return std::unexpected(model::AppError("stale_document", "The document changed; reopen the review."));
  }

  // This action yields just the batch and the base id; it makes no new document version.
  if (action == "prepare_math_items") {
    prepared.batch = snapshot.batch;
    return prepared;
  }

  Document document = LUMARO_TRY(materialize(snapshot, prepared));
  // The working document becomes a new version: its parent is the snapshot's document, or nothing
  // for the first one.
  document.parent_id = current;
  document.id = id();

  // Holds references to the locals, so what a handler does through it changes `document` and
  // `prepared` directly.
  Edit edit{snapshot, payload, document, prepared};
  if (action == "accept_math_items") {
    LUMARO_CHECK(accept_math_items(edit));
  } else if (action == "remove_math_item") {
    LUMARO_CHECK(remove_math_item(edit));
  } else if (action == "reorder_math_items") {
    LUMARO_CHECK(reorder_math_items(edit));
  } else if (action == "set_math_context") {
    LUMARO_CHECK(set_math_context(edit));
  } else if (action == "append_working_step") {
    LUMARO_CHECK(append_working_step(edit));
  } else if (action == "remove_working_step") {
    LUMARO_CHECK(remove_working_step(edit));
  } else {
    return std::unexpected(invalid_request("Unknown mathematical edit."));
  }

  // Measured after the handler, so the result counts and not the starting point: removing one of
  // 101 items passes this test.
  if (document.items.size() > kMaxItems) return std::unexpected(document_limit());
  LUMARO_CHECK(step_limit(document, 0, document_limit()));
  // Moved only once both limits hold; `edit` still refers to the emptied local and must not be
  // used after this.
  prepared.document = std::move(document);
  return prepared;
}

}  // namespace lumaro::foundation
