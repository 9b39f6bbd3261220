// Guides: starting one over the notebook's mathematics (start_guide) or again
// from a saved guide (retry_guide), the task that streams the tutor's plan,
// resolves it and saves it, the results held when saving failed, and the
// tutor activity the page shows across notebooks.
//
// A guide is a tutor request that owns a guide attempt. The command answers
// once the request is stored and its task spawned; the task reports through
// events whose "sequence" rises from 0 ("guideStarted") by one per streamed
// piece to the terminal event. An outcome that cannot be saved is held in
// memory (`held_guide_results`) until "retry_guide_result_save" saves it.
//
// Locks, one at a time and never across an await: the store slot, the map of
// running requests, the held results. The retry alone takes the held results
// and then the store slot, in that order.
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/foundation/calculate.hpp"
#include "app/foundation/connected/capture.hpp"
#include "app/foundation/connected/review/prepare.hpp"
#include "app/foundation/counting/investigation.hpp"
#include "app/foundation/data/capture.hpp"
#include "app/foundation/data/read.hpp"
#include "app/foundation/geometry/guides.hpp"
#include "app/foundation/geometry/items.hpp"
#include "app/foundation/geometry/operations/capture.hpp"
#include "app/foundation/geometry/review.hpp"
#include "app/foundation/logic/checker.hpp"
#include "app/foundation/logic/prepare.hpp"
#include "app/foundation/edit/prepare.hpp"
#include "app/foundation/integers/investigation.hpp"
#include "app/foundation/probability/investigation.hpp"
#include "app/foundation/sequences/investigation.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/foundation/versions.hpp"
#include "app/guides/resolve.hpp"
#include "app/guides/resolved.hpp"
#include "app/model/question_context.hpp"
#include "app/model/tutor.hpp"
#include "app/model/view.hpp"
#include "app/providers/providers.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/arms.hpp"
#include "app/service/mathematics.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/math/math_context.hpp"
#include "app/store/requests/guide_attempts.hpp"
#include "app/store/requests/requests.hpp"
#include "app/store/store.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::service::arms {
namespace {

namespace requests = store::requests;

// Compared with the number of Unicode scalars in the context written out as JSON, not with its
// bytes. A context of exactly 64000 is accepted and one of 64001 is refused with context_limit.
constexpr std::size_t kMaxGuideContext = 64000;
// The profile of guides over the notebook's own mathematics. saved_context compares a stored
// anchor with it to decide whether a retry carries a mathematical revision id, so the writer and
// the reader must use this one constant.
constexpr std::string_view kPolynomialProfile = "polynomial-guide-v1";

// Returns a pointer into `value`, so the value must be a named object that outlives the pointer,
// not the temporary a guide_field call yields. A member that is present but null gives a non-null
// pointer; nullptr means that the key is absent or that the value is no object.
const json::Value* guide_member(const json::Value& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

// Returns a copy, with null standing for an absent key and for a value that is no object. Calls
// can therefore be nested without a test at each level. The price is that absent and null look
// alike, and two absent fields compare equal, so code that needs a field to be there must test its
// type as well.
json::Value guide_field(const json::Value& value, std::string_view key) {
  const json::Value* found = guide_member(value, key);
  return found == nullptr ? json::Value(nullptr) : *found;
}

// Turns the notebook's messages into chat turns in their stored order. Any role other than "tutor"
// becomes "user", and empty messages are dropped, for example those of an answer that ended before
// its first piece. Each turn keeps the revision and the status it was written with.
std::vector<providers::ChatTurn> chat_history(const model::NotebookView& view) {
  std::vector<providers::ChatTurn> turns;
  for (const model::TutorMessage& message : view.messages) {
    if (message.text.empty()) continue;
    turns.push_back({message.role == "tutor" ? "assistant" : "user", message.text, message.math_revision_id,
                     message.status});
  }
  return turns;
}

// ---- the capture of what the guide is about ---------------------------------------

// The guide context of a guide over the notebook's own accepted mathematics.
Task<app::Result<json::Value>> capture_own_mathematics(AppService& service, const model::NotebookView& view) {
  // Without an accepted revision there is nothing to compute or to anchor a guide to, and the code
  // below dereferences it, so this test must stay first.
  if (!view.math_revision)
    co_return std::unexpected(
        model::AppError("mathematics_required", "Accept mathematics before requesting a guide."));
  Task<app::Result<store::v3::CachedPair>> computing = computed_revision(service, *view.math_revision);
  app::Result<store::v3::CachedPair> computed = co_await computing;
  if (!computed) co_return std::unexpected(std::move(computed.error()));
  json::Value snapshot = json::Value::object();
  snapshot["revision"] = json::to_value(*view.math_revision);
  snapshot["result"] = json::to_value(computed->result);
  // The key is written even without an evaluation, with null as its value, so that the snapshot
  // has the same three keys in both cases.
  snapshot["evaluation"] = computed->evaluation ? json::to_value(*computed->evaluation) : json::Value(nullptr);
  json::Value anchor = json::Value::object();
  json::Value profile = json::Value::object();
  profile["id"] = std::string(kPolynomialProfile);
  profile["version"] = 1;
  anchor["profile"] = std::move(profile);
  anchor["mathRevisionId"] = view.math_revision->id;
  // Only this capture records where the source came from. The anchors built by anchor_of for a
  // selection set sourceOrigin to null.
  anchor["sourceOrigin"] = view.math_origin ? json::to_value(*view.math_origin) : json::Value(nullptr);
  anchor["sourceRevisionId"] = view.source_revision.id;
  anchor["snapshot"] = std::move(snapshot);
  json::Value context = json::Value::object();
  // The revision id stands twice, at the top of the context and inside the anchor. saved_context
  // rebuilds the outer one from the anchor's when such a guide is retried.
  context["mathematicalRevisionId"] = view.math_revision->id;
  context["guideAnchor"] = std::move(anchor);
  co_return context;
}

// ---- the capture of a selected item ------------------------------------------------

// The families a selection may belong to, as the selection dispatch decides.
enum class Family { Data, Probability, Counting, Integer, Sequence, Geometry, Connected, Logic, Scalar, Own };

bool object_member(const json::Value& payload, std::string_view key) {
  const json::Value* found = guide_member(payload, key);
  return found != nullptr && found->is_object();
}

// The family the payload's selection belongs to, tested in a fixed order: the
// topic investigations by the item they name, a construction, a function item,
// an algebra group or system, a proof, any other item (a scalar one), and
// nothing selected (the notebook's own mathematics).
app::Result<Family> family_of(const foundation::Snapshot& snapshot, const json::Value& payload) {
  // has_item and `item` are kept apart on purpose. An item whose version is not in the snapshot
  // leaves `item` null while has_item is true; unless the payload also names a construction, a
  // scope, a system or a proof, it ends as Scalar, where scalar_snapshot looks it up again and can
  // report the error.
  const bool has_item = object_member(payload, "item");
  const foundation::Item* item = nullptr;
  if (has_item) {
    const json::Value item_ref = guide_field(payload, "item");
    const std::string version_id(LUMARO_TRY(foundation::value(item_ref, "versionId")));
    for (const foundation::Item& candidate : snapshot.items)
      if (candidate.id == version_id) item = &candidate;
  }
  if (item != nullptr) {
    // The topic tests need the item itself, since the payload does not say which topic it belongs
    // to. They come before the reference tests, so a probability item stays Probability even if
    // the payload holds a scope too.
    if (foundation::data::is_data(*item)) return Family::Data;
    if (foundation::probability::is_probability(*item)) return Family::Probability;
    if (foundation::counting::is_counting(*item)) return Family::Counting;
    if (foundation::integers::is_integer(*item)) return Family::Integer;
    if (foundation::sequences::is_sequence(*item)) return Family::Sequence;
  }
  if (object_member(payload, "constructionRef")) return Family::Geometry;
  if (item != nullptr && foundation::geometry::is_function(*item)) return Family::Geometry;
  // This must precede the has_item test. An algebra group selection may carry both "scope" and
  // "item", and connected_context uses both; tested later, it would be taken for a scalar item and
  // lose its group.
  if (object_member(payload, "scope") || object_member(payload, "system")) return Family::Connected;
  if (object_member(payload, "proofRef")) return Family::Logic;
  if (has_item) return Family::Scalar;
  return Family::Own;
}

// Builds the anchor of a selected item. The id passed as math_revision_id is that of the captured
// version, not of a notebook revision, and the apply commands later compare the page's
// expectedMathRevisionId with it. Callers take the id out as a copy first, because they move the
// captured snapshot in the same call and the order in which arguments are evaluated is not fixed.
json::Value anchor_of(std::string_view profile_id, json::Value math_revision_id, const model::NotebookView& view,
                      json::Value snapshot) {
  json::Value anchor = json::Value::object();
  json::Value profile = json::Value::object();
  profile["id"] = std::string(profile_id);
  profile["version"] = 1;
  anchor["profile"] = std::move(profile);
  anchor["mathRevisionId"] = std::move(math_revision_id);
  anchor["sourceOrigin"] = nullptr;
  anchor["sourceRevisionId"] = view.source_revision.id;
  anchor["snapshot"] = std::move(snapshot);
  return anchor;
}

// The revision id is null because the guide is about a selected version and not about the
// notebook's own mathematics. saved_context keeps to the same rule for each profile except the
// polynomial one.
json::Value selected_context(json::Value question, json::Value anchor) {
  json::Value context = json::Value::object();
  context["mathematicalRevisionId"] = nullptr;
  context["questionContext"] = std::move(question);
  context["guideAnchor"] = std::move(anchor);
  return context;
}

// The question used when the page sent no selection that fits: it names the item as a whole
// together with the context version it was read in.
json::Value item_question(const json::Value& item_ref, json::Value context_version_id) {
  json::Value question = json::Value::object();
  question["kind"] = "item";
  question["itemRef"] = item_ref;
  question["contextVersionId"] = std::move(context_version_id);
  return question;
}

model::AppError missing_id() { return model::AppError("invalid_request", "Missing id."); }

// The three texts that differ between the topic families; the rest of topic_context is shared. The
// views refer to string literals, so copies of this struct can be kept freely.
struct TopicFamily {
  std::string_view profile;
  std::string_view selection_kind;
  std::string_view stale_message;
};

// The default stands for Sequence and would also take in any other family. That holds because
// capture_selection sends only the four topic families to topic_context; a new topic needs a case
// here as well, or its guides would get the sequence profile.
TopicFamily topic_family(Family family) {
  switch (family) {
    case Family::Probability:
      return {"finite-probability-v1", "probabilitySelection", "Choose a selection from this probability version."};
    case Family::Counting:
      return {"finite-counting-v1", "countingSelection", "Choose a selection from this counting version."};
    case Family::Integer:
      return {"integer-number-theory-v1", "integerSelection", "Choose a selection from this integer version."};
    default:
      return {"rational-sequences-v1", "sequenceSelection", "Choose a selection from this sequence version."};
  }
}

// The guide context of a topic investigation's item from its captured view:
// the page's own selection when it still belongs to the captured version,
// else the item itself.
app::Result<json::Value> topic_context(Family family, const json::Value& payload, json::Value captured,
                                       const model::NotebookView& view) {
  const TopicFamily topic = topic_family(family);
  const json::Value captured_item = guide_field(captured, "item");
  const json::Value id = guide_field(captured_item, "id");
  // The id becomes the anchor's mathRevisionId, which later ties a case to this version, so a
  // capture without a string id is refused instead of being anchored to null.
  if (!id.is_string()) return std::unexpected(missing_id());
  const json::Value asked = guide_field(payload, "questionContext");
  const json::Value kind = guide_field(asked, "kind");
  json::Value question;
  // A question context of another kind is not an error. A sequence item sent with a
  // "countingSelection" is simply asked about as a whole, through the else branch.
  if (kind.is_string() && kind.get_ref<const std::string&>() == topic.selection_kind) {
    // The parse serves as a check of the shape only and its result is dropped. The question that
    // is stored further down is the page's JSON unchanged.
    if (!json::from_value<guides::QuestionContext>(asked)) return std::unexpected(invalid_data());
    // A selection is kept only if it names the item being asked about and the context version that
    // was captured. After an edit the page may still hold a selection from the earlier version;
    // its contextId then differs and the request ends here with invalid_context.
    if (guide_field(asked, "itemRef") != guide_field(payload, "item") ||
        guide_field(asked, "contextId") != guide_field(captured_item, "contextVersionId"))
      return std::unexpected(model::AppError("invalid_context", std::string(topic.stale_message)));
    question = asked;
  } else {
    question = item_question(guide_field(payload, "item"), guide_field(captured_item, "contextVersionId"));
  }
  return selected_context(std::move(question), anchor_of(topic.profile, id, view, std::move(captured)));
}

// The arguments a data guide is captured with: the page's selection
// arguments (its recipe and, for a model comparison, the model mapping) with
// the selected item and the notebook set here.
json::Value data_capture_arguments(const json::Value& payload, const std::string& notebook_id) {
  // Starts from the page's selection arguments and falls back to an empty object if they are
  // missing or of another type. The item and the notebook are written last, so values for them
  // inside the selection are replaced by those of the command. capture_selection uses the result
  // both for reading the data snapshot and for the capture, so that the two cover the same
  // selection.
  json::Value arguments = guide_field(guide_field(guide_field(payload, "questionContext"), "selection"), "arguments");
  if (!arguments.is_object()) arguments = json::Value::object();
  arguments["item"] = guide_field(payload, "item");
  arguments["notebookId"] = notebook_id;
  return arguments;
}

// The guide context of a data item from its guide capture. The row chunks are
// not kept with the guide's context: the task reads them again for its own
// anchor.
app::Result<json::Value> data_context(const json::Value& payload, json::Value captured,
                                      const model::NotebookView& view) {
  // Must happen before the captured value moves into the anchor. Left in, the rows would count
  // towards kMaxGuideContext and be stored and sent with the context; start_guide puts them on the
  // task's own anchor instead.
  if (captured.is_object()) captured.erase("localChunks");
  const json::Value context_id = guide_field(guide_field(captured, "context"), "id");
  const json::Value asked = guide_field(payload, "questionContext");
  const json::Value kind = guide_field(asked, "kind");
  json::Value question;
  if (kind.is_string() && kind.get_ref<const std::string&>() == "dataSelection") {
    // The context id comes from the captured context object here, not from the item's
    // contextVersionId as in topic_context. The else branch below uses the same id, so both kinds
    // of question name one context.
    if (guide_field(asked, "itemRef") != guide_field(payload, "item") || guide_field(asked, "contextId") != context_id)
      return std::unexpected(model::AppError("stale_context", "Choose this Data version's selection."));
    question = asked;
  } else {
    question = item_question(guide_field(payload, "item"), context_id);
  }
  const json::Value id = guide_field(guide_field(captured, "item"), "id");
  if (!id.is_string()) return std::unexpected(missing_id());
  return selected_context(std::move(question), anchor_of("finite-data-v1", id, view, std::move(captured)));
}

app::Result<json::Value> geometry_context(const json::Value& payload, json::Value captured,
                                          const model::NotebookView& view) {
  const json::Value captured_item = guide_field(captured, "item");
  // The capture tells the two kinds apart: it holds an "item" for a function and a "construction"
  // otherwise. This flag then selects the id, the form of the question and the profile, which have
  // to agree with one another.
  const bool function = !captured_item.is_null();
  const json::Value id = function ? guide_field(captured_item, "id") : guide_field(guide_field(captured, "construction"), "id");
  if (!id.is_string()) return std::unexpected(missing_id());
  json::Value question;
  if (function) {
    question = item_question(guide_field(payload, "item"), guide_field(captured_item, "contextVersionId"));
  } else {
    question = json::Value::object();
    question["kind"] = "geometryObject";
    question["constructionRef"] = guide_field(payload, "constructionRef");
    question["itemRef"] = guide_field(payload, "objectRef");
  }
  return selected_context(std::move(question), anchor_of(function ? "real-functions-v1" : "euclidean-plane-v1", id,
                                                         view, std::move(captured)));
}

app::Result<json::Value> connected_context(const json::Value& payload, json::Value captured,
                                           const model::NotebookView& view) {
  // The group's id serves for a system as well, so a guide about a system is anchored to the
  // version of the group it belongs to. connected_edit later compares the expected revision with
  // this group version.
  const json::Value id = guide_field(guide_field(captured, "scope"), "id");
  if (!id.is_string()) return std::unexpected(missing_id());
  json::Value question = json::Value::object();
  // If the payload holds a system, the question is about the system, even when it also names a
  // scope or an item.
  if (object_member(payload, "system")) {
    question["kind"] = "algebraSystem";
    question["systemRef"] = guide_field(payload, "system");
  } else {
    question["kind"] = "algebraItem";
    question["scopeRef"] = guide_field(payload, "scope");
    question["itemRef"] = guide_field(payload, "item");
  }
  return selected_context(std::move(question), anchor_of("connected-algebra-v1", id, view, std::move(captured)));
}

// A scalar item with its recorded context and its value, read from the
// snapshot and calculated on the worker.
app::Result<json::Value> scalar_snapshot(const foundation::Snapshot& snapshot, const json::Value& payload) {
  const foundation::Item* item = LUMARO_TRY(foundation::item_for(snapshot, payload));
  const foundation::Context* context = nullptr;
  // An item without a context version and an item whose context the snapshot does not hold both
  // leave `context` null, and both end in context_required. The pointers lead into `snapshot`,
  // which the caller keeps for the whole call.
  if (item->context_version_id)
    for (const foundation::Context& candidate : snapshot.contexts)
      if (candidate.id == *item->context_version_id) context = &candidate;
  if (context == nullptr) return std::unexpected(model::AppError("context_required", "Choose an interpreted item."));
  // A fresh budget for this one calculation. Running out of it comes back as an error through the
  // macro, before anything is written to the output.
  scalar::Budget budget;
  const scalar::ScalarResult computed = LUMARO_TRY(foundation::calculate_with_budget(*item, *context, budget));
  json::Value out = json::Value::object();
  out["item"] = json::to_value(*item);
  out["context"] = json::to_value(*context);
  out["computed"] = json::to_value(computed);
  return out;
}

app::Result<json::Value> scalar_context(json::Value captured, const model::NotebookView& view) {
  const json::Value item = guide_field(captured, "item");
  const json::Value id = guide_field(item, "id");
  if (!id.is_string()) return std::unexpected(missing_id());
  // The reference is rebuilt from the captured item instead of copied from the payload, so it
  // always has both the itemId and the versionId of what was in fact calculated.
  json::Value item_ref = json::Value::object();
  item_ref["itemId"] = guide_field(item, "itemId");
  item_ref["versionId"] = id;
  json::Value question = item_question(item_ref, guide_field(guide_field(captured, "context"), "id"));
  return selected_context(std::move(question), anchor_of("scalar-algebra-v1", id, view, std::move(captured)));
}

// The guide context of a proof version: the proof, its signature and the
// checker's reading of it, taken from the logic snapshot without a worker.
app::Result<json::Value> logic_context(const foundation::Snapshot& snapshot, const json::Value& payload,
                                       const model::NotebookView& view) {
  json::Result<foundation::ProofRef> reference =
      json::from_value<foundation::ProofRef>(guide_field(payload, "proofRef"));
  if (!reference) return std::unexpected(invalid_data());
  const foundation::logic::Proof* proof = nullptr;
  // Both ids have to match: proof_id names the proof and id one version of it. Matching the proof
  // alone could pick another version than the one the page shows.
  for (const foundation::logic::Proof& held : snapshot.logic.proofs)
    if (held.proof_id == reference->proof_id && held.id == reference->version_id) {
      proof = &held;
      break;
    }
  if (proof == nullptr) return std::unexpected(model::AppError("not_found", "Open the captured proof."));
  const foundation::logic::LogicContext* context = nullptr;
  for (const foundation::logic::LogicContext& held : snapshot.logic.contexts)
    if (held.id == proof->context_version_id) {
      context = &held;
      break;
    }
  if (context == nullptr) return std::unexpected(model::AppError("not_found", "This signature is unavailable."));
  // Translates the proof to the checker's own form and stops with that error if the translation
  // fails, so a guide never starts on a proof that the checker cannot read.
  const lumaro::logic::kernel::ProofInput kernel = LUMARO_TRY(foundation::logic::to_core(snapshot, *proof));
  json::Value captured = json::Value::object();
  captured["proof"] = proof->to_value();
  captured["proofRef"] = json::to_value(*reference);
  captured["context"] = context->to_value();
  captured["kernel"] = json::to_value(kernel);
  json::Value question;
  // The test is for the member's presence. If the page sent a question context it is kept as it
  // is, and without one the question is about the proof as a whole.
  if (guide_member(payload, "questionContext") != nullptr) {
    question = guide_field(payload, "questionContext");
  } else {
    question = json::Value::object();
    question["kind"] = "logicProof";
    question["proofRef"] = json::to_value(*reference);
  }
  return selected_context(std::move(question),
                          anchor_of("logic-classical-v1", json::Value(proof->id), view, std::move(captured)));
}

// The guide context of whatever the payload selects: the family's snapshot
// is read under one hold of the store, its capture runs on a blocking worker
// under a computation permit, and the answer is checked against the selection.
Task<app::Result<json::Value>> capture_selection(AppService& service, const json::Value& args,
                                                 const model::NotebookView& view) {
  const json::Value payload = guide_field(args, "payload");
  const json::Value notebook_id = guide_field(args, "notebookId");
  const json::Value capture_arguments =
      data_capture_arguments(payload, notebook_id.is_string() ? notebook_id.get<std::string>() : std::string());
  struct Read {
    Family family = Family::Own;
    foundation::Snapshot snapshot;
  };
  // The lambda gives the store guard a scope that ends before the first co_await, so the lock is
  // never held across a suspension. It also leaves early through LUMARO_TRY, while the coroutine
  // around it has to use co_return.
  app::Result<Read> read = [&]() -> app::Result<Read> {
    // Checked before the lock is taken, so a selection without a version id fails without waiting
    // for the store.
    if (object_member(payload, "item")) LUMARO_CHECK(foundation::value(guide_field(payload, "item"), "versionId"));
    auto guard = LUMARO_TRY(service.store());
    Read out;
    // The general snapshot is read first because family_of needs its items. Geometry, Data and
    // Logic then replace it with a snapshot of their own, still under the same guard, so that the
    // family and the snapshot describe one state of the notebook.
    out.snapshot = LUMARO_TRY(guard->foundation_snapshot(args));
    out.family = LUMARO_TRY(family_of(out.snapshot, payload));
    if (out.family == Family::Geometry) out.snapshot = LUMARO_TRY(guard->geometry_snapshot(args));
    if (out.family == Family::Data) out.snapshot = LUMARO_TRY(guard->data_snapshot(capture_arguments));
    if (out.family == Family::Logic) out.snapshot = LUMARO_TRY(guard->logic_snapshot(args));
    return out;
  }();
  if (!read) co_return std::unexpected(std::move(read.error()));
  const Family family = read->family;
  // Logic and Own leave here, so neither switch below has to handle them. Own ignores the snapshot
  // and computes from the revision in `view`.
  if (family == Family::Logic) co_return logic_context(read->snapshot, payload, view);
  if (family == Family::Own) co_return co_await capture_own_mathematics(service, view);

  // The job owns copies of all it reads, since it runs on another thread. `view` is left out of it
  // and is used only after the await, back in this coroutine.
  Task<app::Result<json::Value>> capturing = service.compute<json::Value>(
      [family, snapshot = std::move(read->snapshot), payload, capture_arguments]() -> app::Result<json::Value> {
        switch (family) {
          case Family::Data:
            return foundation::data::guide_capture(snapshot, capture_arguments);
          case Family::Probability:
            return foundation::probability::capture(snapshot, payload);
          case Family::Counting:
            return foundation::counting::capture(snapshot, payload);
          case Family::Integer:
            return foundation::integers::capture(snapshot, payload);
          case Family::Sequence:
            return foundation::sequences::capture(snapshot, payload);
          case Family::Geometry: {
            algebra::Budget budget = algebra::Budget::default_();
            return foundation::geometry::operations::capture(snapshot, payload, budget);
          }
          case Family::Connected:
            return foundation::connected::capture(snapshot, payload);
          // Only Scalar arrives here, since the remaining families have cases above or have
          // already returned. A new family that is missing from this switch would be captured as a
          // scalar item.
          default:
            return scalar_snapshot(snapshot, payload);
        }
      });
  app::Result<json::Value> captured = co_await capturing;
  if (!captured) co_return std::unexpected(std::move(captured.error()));
  switch (family) {
    case Family::Data:
      co_return data_context(payload, std::move(*captured), view);
    case Family::Geometry:
      co_return geometry_context(payload, std::move(*captured), view);
    case Family::Connected:
      co_return connected_context(payload, std::move(*captured), view);
    case Family::Scalar:
      co_return scalar_context(std::move(*captured), view);
    // Here the default means the four topic families, unlike in the switch above, where it means
    // Scalar. Adding a family means checking both.
    default:
      co_return topic_context(family, payload, std::move(*captured), view);
  }
}

// ---- the guide request task ----------------------------------------------------------

struct GuideTask {
  // Stays empty until admit has the store's receipt, because the store gives out the id. The
  // cancel receiver is also set there, so run_guide must not be started on a task that did not
  // pass through admit.
  std::string request_id;
  std::string notebook_id;
  std::vector<providers::ChatTurn> history;
  std::string question;
  // The anchor the answer is resolved against. For a data guide it also holds the row chunks,
  // which `context` below lacks; the chat is given `context`, so the rows are never part of what
  // it receives.
  guides::GuideAnchor anchor;
  json::Value context;
  WatchReceiver cancel;
};

// The text streamed so far, shared by the task and its text sink.
struct Buffer {
  // Guards the three fields below. take_piece runs on the chat's worker while run_guide reads the
  // fields after the chat, so both copy them out under the lock and let it go before they touch
  // the store.
  std::mutex mutex;
  // Set when the store refuses a piece. From then on the result is not written by the task but
  // held, even if the chat itself went well.
  std::optional<model::AppError> error;
  std::string text;
  std::uint64_t sequence = 0;
};

// The base of the events a guide task sends. requestId and guideId hold the same id, since a guide
// is stored under the id of its request; retry_guide_result_save relies on that equality too.
json::Value guide_event(std::string_view kind, const GuideTask& task, std::uint64_t sequence) {
  json::Value out = json::Value::object();
  out["kind"] = std::string(kind);
  out["notebookId"] = task.notebook_id;
  out["requestId"] = task.request_id;
  out["guideId"] = task.request_id;
  out["sequence"] = sequence;
  return out;
}

// Signals the request's own cancel receiver through the map of running requests. A request that
// has already been unregistered is passed over in silence.
void cancel_active(AppService& service, const std::string& request_id) {
  if (auto active = service.active()) {
    const auto found = (*active)->find(request_id);
    if (found != (*active)->end()) found->second.cancel.send(true);
  }
}

// One piece of the answer: the whole text so far goes to the store, and the
// page is told of the piece whether or not the store took it. A piece the
// store refuses stops the chat; the outcome is then held, never written.
void take_piece(AppService& service, const GuideTask& task, Buffer& buffer, std::string_view piece) {
  std::string text;
  std::uint64_t sequence = 0;
  {
    // Text and number are copied out in one step, so they belong together, and the buffer's lock
    // is free again before the store is locked. With the pieces "ab" and "cd" the store gets "ab"
    // under number 1 and then "abcd" under number 2, so each write replaces the text with a longer
    // one.
    std::lock_guard lock(buffer.mutex);
    buffer.text.append(piece);
    ++buffer.sequence;
    text = buffer.text;
    sequence = buffer.sequence;
  }
  app::Status stored = [&]() -> app::Status {
    auto guard = LUMARO_TRY(service.store());
    return store::guides::append(guard->connection(), task.request_id, text);
  }();
  if (!stored) {
    {
      // The error is recorded before the cancel is sent. The chat may end at once as "canceled",
      // and outcome_of and run_guide then need the error to tell this stop from one the learner
      // asked for.
      std::lock_guard lock(buffer.mutex);
      buffer.error = std::move(stored.error());
    }
    cancel_active(service, task.request_id);
  }
  service.emit(guide_event("guideProgress", task, sequence));
}

// The status and metadata of a chat that ended.
struct Outcome {
  // Status and metadata are what the store saves with the guide. `resolved` is set only for a
  // complete answer that was resolved, and a later cancel empties it again.
  std::string status;
  json::Value metadata = json::Value::object();
  std::optional<guides::ResolvedGuide> resolved;
};

Outcome outcome_of(const providers::ChatOutcome& chat, const std::string& text, bool buffer_error) {
  Outcome out;
  if (!chat) {
    const std::string& code = chat.error().code;
    // A cancel counts as the learner's only if no piece was refused. With a refusal the cancel
    // came from take_piece, and the status follows the text as for any other error: "failed" if
    // nothing arrived, "incomplete" if a part did.
    if (code == "canceled" && !buffer_error)
      out.status = "canceled";
    else
      out.status = text.empty() ? "failed" : "incomplete";
    // A tutor that is not set up gets a reason of its own here, while the other codes go through
    // terminal_reason. The full error is kept beside it in the metadata.
    out.metadata["terminalReason"] =
        code == "tutor_unavailable" ? std::string("not_configured") : std::string(terminal_reason(code));
    out.metadata["error"] = json::to_value(model::AppError(providers::ProviderError(chat.error())));
    return out;
  }
  // A chat that ended normally reports its own status, which need not be "complete". run_guide
  // compares the text of it and resolves only in that case.
  out.status = std::string(providers::name(chat->status));
  out.metadata["terminalReason"] = std::string(providers::name(chat->terminal_reason));
  out.metadata["providerRequestId"] =
      chat->provider_request_id ? json::Value(*chat->provider_request_id) : json::Value(nullptr);
  out.metadata["durationMs"] = chat->duration_ms;
  out.metadata["usage"] = chat->usage ? *chat->usage : json::Value(nullptr);
  return out;
}

// Runs one guide from the chat to the terminal event. Both pointers are taken by value, so the
// coroutine frame keeps the service and the task alive until the end although nobody waits for it.
// Errors do not leave through the return value: each of them becomes a status, metadata or a held
// result, and one terminal event is sent.
Task<bool> run_guide(std::shared_ptr<AppService> shared, std::shared_ptr<GuideTask> task) {
  AppService& service = *shared;
  auto buffer = std::make_shared<Buffer>();
  // The sink and the worker's job use this bare pointer. That is sound because the frame holds
  // `shared` while it waits for the chat, and the job is over before the frame goes on.
  AppService* raw = shared.get();
  const std::function<void(std::string_view)> sink = [raw, task, buffer](std::string_view piece) {
    take_piece(*raw, *task, *buffer, piece);
  };

  // 1. The chat, on a worker of its own: the tutor may take its time.
  auto chat = std::make_shared<std::optional<providers::ChatOutcome>>();
  bool ran = false;
  // An exception from the chat or the offload must not end the task, since the request would stay
  // registered and the page would wait for a terminal event. It is turned into `ran` being false,
  // which the next step treats as a failed connection.
  try {
    Offload call(
        service.runtime(),
        [raw, task, sink, chat] {
          chat->emplace(raw->providers().chat_mode(task->context, task->history, task->question, task->cancel, sink,
                                                   providers::ChatMode::Guide));
        },
        true);
    ran = co_await call;
  } catch (...) {
    ran = false;
  }
  // Covers a job that did not run and one that left no outcome. The emplaced error goes through
  // outcome_of like any other, so text received before the failure still makes the guide
  // "incomplete" instead of "failed".
  if (!ran || !*chat)
    chat->emplace(std::unexpected(providers::provider_error(
        "network_error", "The provider connection failed. Your writing and received text stay saved; you can "
                         "request another attempt explicitly.")));

  std::string text;
  std::optional<model::AppError> buffer_error;
  std::uint64_t final_sequence = 1;
  {
    // The terminal event takes the number after the last piece. Three pieces used the numbers 1 to
    // 3 after the start event's 0, so the end gets 4; with no piece at all it gets 1.
    std::lock_guard lock(buffer->mutex);
    text = buffer->text;
    buffer_error = buffer->error;
    final_sequence = buffer->sequence + 1;
  }
  Outcome outcome = outcome_of(**chat, text, buffer_error.has_value());

  // 2. A complete answer is resolved under a computation permit.
  if (outcome.status == "complete" && !buffer_error) {
    const WatchReceiver cancel = task->cancel;
    const guides::ProfileTable* table = &service.guide_profiles();
    Task<app::Result<guides::ResolvedGuide>> resolving = service.compute<guides::ResolvedGuide>(
        [text, anchor = task->anchor, cancel, table]() -> app::Result<guides::ResolvedGuide> {
          // Lets the budgets and the resolver look at the learner's cancel while they work, so a
          // long resolution can stop early. It captures the receiver by value because it runs on
          // the worker.
          const guides::CancelProbe probe = [cancel] { return cancel.get(); };
          logic::Budget logic_budget = logic::Budget::default_();
          logic_budget.probe = probe;
          algebra::Budget algebra_budget = algebra::Budget::default_();
          algebra_budget.probe = probe;
          return guides::resolve_with_budgets(text, anchor, probe, std::move(logic_budget),
                                              std::move(algebra_budget), *table);
        });
    app::Result<guides::ResolvedGuide> resolved = co_await resolving;
    if (resolved) {
      outcome.resolved = std::move(*resolved);
    } else {
      // Only a cancel changes the status. With any other error the guide stays "complete", keeps
      // its text and carries the error in its metadata, but has no checked steps or cases.
      if (resolved.error().code == "canceled") {
        outcome.status = "canceled";
        outcome.metadata["terminalReason"] = "user_canceled";
      }
      outcome.metadata["error"] = json::to_value(resolved.error());
    }
  }

  // 3. A cancel that came while the answer was finished or resolved wins.
  if (task->cancel.get() && !buffer_error) {
    outcome.status = "canceled";
    outcome.metadata["terminalReason"] = "user_canceled";
    outcome.resolved.reset();
  }

  // 4. Save, or hold.
  const std::optional<json::Value> resolved_json =
      outcome.resolved ? std::optional<json::Value>(json::to_value(*outcome.resolved)) : std::nullopt;
  app::Status saved = [&]() -> app::Status {
    // After a refused piece the final write is not tried either. The error goes straight to the
    // branch that holds the result, and the page is told why.
    if (buffer_error) return std::unexpected(*buffer_error);
    auto guard = LUMARO_TRY(service.store());
    LUMARO_TRY(store::guides::finish(*guard, task->request_id, text, resolved_json, outcome.status,
                                     outcome.metadata));
    return {};
  }();
  json::Value terminal = guide_event("guideComplete", *task, final_sequence);
  if (saved) {
    terminal["status"] = outcome.status;
    terminal["error"] = guide_field(outcome.metadata, "error");
  } else {
    // Replaces the kind set above but keeps the sequence, so the page still gets a single terminal
    // event in order. It has no "status", since nothing has been settled in the store yet.
    terminal["kind"] = "guideWaitingToSave";
    terminal["error"] = json::to_value(saved.error());
    // These keys are what retry_guide_result_save reads back, so a renamed key must change in both
    // places. The whole outcome has to be in here, because the task and its buffer are gone
    // afterwards.
    json::Value held = json::Value::object();
    held["notebookId"] = task->notebook_id;
    held["rawResponse"] = text;
    held["status"] = outcome.status;
    held["resolved"] = resolved_json ? *resolved_json : json::Value(nullptr);
    held["metadata"] = outcome.metadata;
    if (auto results = service.held_guide_results().lock())
      (*results)->insert_or_assign(task->request_id, std::move(held));
  }
  // The order matters here: the result is held and the request unregistered before the event goes
  // out. A page that answers the event at once with a retry of the save or a new guide finds both
  // in their final state.
  unregister(service, task->request_id);
  service.emit(terminal);
  co_return true;
}

// ---- the command -------------------------------------------------------------------

// The guide context of retry_guide: the saved guide's anchor.
app::Result<json::Value> saved_context(AppService& service, const json::Value& args, std::string_view notebook_id) {
  // A retry does not capture anything again: it takes the saved anchor as it stands, so the new
  // guide is about the same version even if the notebook has changed since. The page's earlier
  // question context is not part of the result.
  auto guard = LUMARO_TRY(service.store());
  const json::Value payload = guide_field(args, "payload");
  const std::string guide_id(LUMARO_TRY(required(payload, "guideId")));
  const json::Value guide = LUMARO_TRY(store::guides::read(guard->connection(), notebook_id, guide_id));
  const json::Value anchor = guide_field(guide, "anchor");
  const json::Value profile_id = guide_field(guide_field(anchor, "profile"), "id");
  json::Value context = json::Value::object();
  // Mirrors the two capture paths: capture_own_mathematics sets this id and selected_context
  // leaves it null.
  context["mathematicalRevisionId"] = profile_id == json::Value(std::string(kPolynomialProfile))
                                          ? guide_field(anchor, "mathRevisionId")
                                          : json::Value(nullptr);
  context["guideAnchor"] = anchor;
  return context;
}

// Steps after the context: the store's application, the registration of the
// request and the spawned task.
app::Result<json::Value> admit(AppService& service, std::string_view name, const json::Value& args,
                               std::shared_ptr<GuideTask> task) {
  json::Value receipt;
  {
    // The guard lives in this block alone. The next step locks the store again, and the map of
    // running requests is locked later still, so no two locks are held together.
    auto guard = LUMARO_TRY(service.store());
    receipt = LUMARO_TRY(guard->apply_full(name, args, store::ApplyInputs{.request_context = task->context}));
  }
  const std::string request_id(LUMARO_TRY(required(receipt, "requestId")));
  task->request_id = request_id;
  {
    auto guard = LUMARO_TRY(service.store());
    // A request that is no longer pending has already been taken to its end, so the receipt is
    // returned and no task is spawned for it. The question is read back from the store so that the
    // chat gets the text that was saved.
    if (LUMARO_TRY(requests::status(guard->connection(), request_id)) != "pending") return receipt;
    task->question = LUMARO_TRY(requests::question(guard->connection(), request_id));
  }
  // The two ends of the cancel signal part here: the sender goes into the map of running requests,
  // where a cancel can find it, and the receiver goes with the task.
  auto [sender, receiver] = watch();
  task->cancel = receiver;
  {
    auto active = LUMARO_TRY(service.active());
    // The test and the insertion happen under one lock. Two calls for the same request cannot both
    // pass, so a request never has two tasks.
    if (active->contains(request_id)) return receipt;
    active->emplace(request_id, ActiveRequest{sender, service.clock().monotonic(), {}});
  }
  // Sent before the task starts, so that number 0 comes before the first piece. It also has to
  // precede the next line, which moves `task` away.
  service.emit(guide_event("guideStarted", *task, 0));
  // The task runs on after the command has answered, so it is given a shared pointer to the
  // service. Its result is dropped, since its outcome is told through events and the store.
  service::start<bool>(run_guide(service.shared_from_this(), std::move(task)), [](bool) {});
  return receipt;
}

}  // namespace

// Serves both start_guide and retry_guide; they differ only in where the context comes from. All
// checks come before admit, so a refused guide leaves no request behind in the store.
Task<Answer> start_guide(AppService& service, std::string name, json::Value args) {
  // Comes first so that a repeated command gets its earlier answer. Otherwise a second delivery
  // would capture the context again and could start another chat.
  app::Result<std::optional<json::Value>> stored = replayed(service, name, args);
  if (!stored) co_return std::unexpected(std::move(stored.error()));
  if (*stored) co_return std::move(**stored);
  app::Result<std::string_view> notebook = required(args, "notebookId");
  if (!notebook) co_return std::unexpected(std::move(notebook.error()));
  const std::string notebook_id(*notebook);
  app::Result<model::NotebookView> view = view_of(service, notebook_id);
  if (!view) co_return std::unexpected(std::move(view.error()));

  // Only a starting value, since the result type needs one; each branch below replaces it.
  app::Result<json::Value> context = std::unexpected(invalid_data());
  if (name == "retry_guide") {
    context = saved_context(service, args, notebook_id);
  } else {
    Task<app::Result<json::Value>> capturing = capture_selection(service, args, *view);
    context = co_await capturing;
  }
  if (!context) co_return std::unexpected(std::move(context.error()));

  auto task = std::make_shared<GuideTask>();
  task->notebook_id = notebook_id;
  // Reads the JSON anchor into its type, for a fresh capture and for a saved one. The data rows
  // are added to this typed copy further down, while the JSON context stays without them.
  json::Result<guides::GuideAnchor> anchor = json::from_value<guides::GuideAnchor>(guide_field(*context, "guideAnchor"));
  if (!anchor) co_return std::unexpected(invalid_data());
  task->anchor = std::move(*anchor);
  // Asked before anything is stored, so a guide whose profile the table does not accept fails now
  // and not after the chat, when its answer has to be resolved.
  if (auto chosen = service.guide_profiles().choose(task->anchor.profile); !chosen)
    co_return std::unexpected(std::move(chosen.error()));
  // Measured before the data rows are read. They go into the task's anchor only, so a large
  // dataset does not use up the limit.
  if (core::utf8_scalar_count(json::write(*context)) > kMaxGuideContext)
    co_return std::unexpected(
        model::AppError("context_limit", "The mathematical context is too large for this guide."));
  if (task->anchor.profile.id == "finite-data-v1") {
    // A data guide recomputes from its own copy of the captured rows, which
    // the stored context leaves out.
    app::Result<json::Value> chunks = [&]() -> app::Result<json::Value> {
      // The item is found through the anchor, not through the command's arguments, so this works
      // for a retry too, whose payload names a guide. The captured item's "id" is its version id
      // and is renamed to match the reference.
      const json::Value captured_item = guide_field(task->anchor.snapshot, "item");
      json::Value item = json::Value::object();
      item["itemId"] = guide_field(captured_item, "itemId");
      item["versionId"] = guide_field(captured_item, "id");
      json::Value arguments = json::Value::object();
      arguments["item"] = std::move(item);
      arguments["notebookId"] = notebook_id;
      auto guard = LUMARO_TRY(service.store());
      const foundation::Snapshot snapshot = LUMARO_TRY(guard->data_snapshot(arguments));
      json::Value out = json::Value::object();
      for (const auto& [chunk, rows] : snapshot.data.rows) out[chunk] = json::to_value(*rows);
      return out;
    }();
    if (!chunks) co_return std::unexpected(std::move(chunks.error()));
    if (!task->anchor.snapshot.is_object()) task->anchor.snapshot = json::Value::object();
    // Added to the task's anchor alone, where the resolver can recompute from it. Put into the
    // context, it would be stored with the request and sent to the chat.
    task->anchor.snapshot["localChunks"] = std::move(*chunks);
  }
  task->history = chat_history(*view);
  task->context = std::move(*context);
  co_return admit(service, name, args, std::move(task));
}

namespace {

// ---- applying a checked data recipe -----------------------------------------------

// The item view that shows a checked recipe: its arguments as the one
// calculation, with the columns it names (a paired view keeps its x column as
// the main one).
json::Value recipe_view(const json::Value& arguments) {
  json::Value view = json::Value::object();
  view["lens"] = "distribution";
  view["recipe"] = guide_field(arguments, "recipe");
  json::Value calculations = json::Value::array();
  calculations.push_back(arguments);
  view["calculations"] = std::move(calculations);
  // The order of these two lines gives the x column the last word. With xColumnId "a" and
  // yColumnId "b" the view gets columnId "a" and yColumnId "b", even if the arguments also hold a
  // columnId.
  if (guide_member(arguments, "columnId")) view["columnId"] = guide_field(arguments, "columnId");
  if (guide_member(arguments, "xColumnId")) view["columnId"] = guide_field(arguments, "xColumnId");
  if (guide_member(arguments, "groupColumnId")) view["groupColumnId"] = guide_field(arguments, "groupColumnId");
  if (guide_member(arguments, "yColumnId")) view["yColumnId"] = guide_field(arguments, "yColumnId");
  return view;
}

// A data case is applied by showing its checked recipe on the captured Data
// item, as long as the notebook's document still holds that item version: a
// change of the data view, with no mathematics to prepare.
Answer apply_data_case(AppService& service, std::string_view name, json::Value args, const json::Value& guide,
                       const std::string& notebook_id) {
  const json::Value payload = guide_field(args, "payload");
  const json::Value captured_item = guide_field(guide_field(guide_field(guide, "anchor"), "snapshot"), "item");
  // The captured item's version id is what anchor_of stored as the revision of a data guide, so it
  // is the value the page has to send back.
  if (guide_field(payload, "expectedMathRevisionId") != guide_field(captured_item, "id"))
    return std::unexpected(model::AppError("stale_guide", "Choose the captured Data guide."));
  foundation::Snapshot snapshot;
  {
    auto guard = LUMARO_TRY(service.store());
    json::Value arguments = json::Value::object();
    arguments["notebookId"] = notebook_id;
    snapshot = LUMARO_TRY(guard->foundation_snapshot(arguments));
  }
  const foundation::ItemRef captured{std::string(LUMARO_TRY(required(captured_item, "itemId"))),
                                     std::string(LUMARO_TRY(required(captured_item, "id")))};
  bool current = false;
  // Without a document the loop does not run and the guide counts as stale. The code further down
  // relies on that when it reads snapshot.document->id without testing it again.
  if (snapshot.document)
    for (const foundation::ItemRef& listed : snapshot.document->items) current = current || listed == captured;
  if (!current)
    return std::unexpected(
        model::AppError("stale_guide", "The observations changed. Start a guide for the current dataset."));

  const json::Value result = guide_field(guide, "result");
  // Points into `result`, which therefore has to stay a named local until the card has been found.
  // The same holds for `card`.
  const json::Value* chosen = nullptr;
  if (const json::Value* cases = guide_member(result, "cases"); cases != nullptr && cases->is_array())
    for (const json::Value& candidate : *cases)
      if (guide_field(candidate, "id") == guide_field(payload, "caseId")) {
        chosen = &candidate;
        break;
      }
  if (chosen == nullptr) return std::unexpected(model::AppError("not_found", "Choose a checked recipe."));
  const json::Value* card = nullptr;
  if (const json::Value* steps = guide_member(result, "steps"); steps != nullptr && steps->is_array())
    for (const json::Value& step : *steps) {
      // Looks only at the step the page named, and stops after it. A card counts if it has the
      // chosen case's label and the status "passed", so a recipe that failed its calculation, or
      // passed only in another step, is refused as unchecked.
      if (guide_field(step, "id") != guide_field(payload, "stepId")) continue;
      if (const json::Value* cards = guide_member(step, "cards"); cards != nullptr && cards->is_array())
        for (const json::Value& candidate : *cards)
          if (guide_field(candidate, "label") == guide_field(*chosen, "label") &&
              guide_field(candidate, "status") == json::Value("passed")) {
            card = &candidate;
            break;
          }
      break;
    }
  if (card == nullptr)
    return std::unexpected(model::AppError("unchecked_recipe", "Choose a successfully calculated recipe."));

  json::Value state;
  {
    // The view's state is read after the checks, as its generation has to be the latest one. The
    // guard is let go again before the store is locked for the change.
    auto guard = LUMARO_TRY(service.store());
    json::Value arguments = json::Value::object();
    arguments["notebookId"] = notebook_id;
    state = LUMARO_TRY(guard->data_read("read_data_view", arguments));
  }
  const json::Value generation = guide_field(state, "generation");
  json::Value view = json::Value::object();
  // The new view takes the next generation: a stored 4 becomes 5, and a notebook that has no
  // usable generation yet starts at 1.
  view["generation"] = generation.is_number_unsigned() ? generation.get<std::uint64_t>() + 1 : std::uint64_t{1};
  view["itemId"] = captured.item_id;
  // The view is built from the arguments recorded in the card's evidence, the ones the passed
  // calculation used, and not from anything in the payload.
  view["itemView"] = recipe_view(guide_field(guide_field(*card, "evidence"), "arguments"));
  foundation::Prepared prepared;
  // Names the document that was checked above. If the notebook's document moves between that check
  // and the apply, the store can see that the base no longer fits.
  prepared.base_document_id = snapshot.document->id;
  prepared.data.view = std::move(view);
  auto guard = LUMARO_TRY(service.store());
  return guard->apply_foundation(name, std::move(args), std::move(prepared));
}

// ---- applying a case as a document edit --------------------------------------------

// Which preparer turns a document route's edit into a change.
enum class Preparer { Geometry, Connected, Logic, Scalar };

// A document route's edit, ready for its preparer: the action, the edit
// ({"payload": ...}) and the notebook's snapshot it was built against.
struct DocumentEdit {
  Preparer preparer = Preparer::Scalar;
  std::string action;
  json::Value edit;
  // The same snapshot that was tested for staleness goes on to the preparer. Reading a new one in
  // between could prepare the edit against a state that nobody checked.
  foundation::Snapshot snapshot;
};

json::Value edit_of(json::Value payload) {
  json::Value edit = json::Value::object();
  edit["payload"] = std::move(payload);
  return edit;
}

// A value that is not a string is never equal, so an absent field fails here. That differs from
// comparing two guide_field results, where absent equals absent.
bool text_equal(const json::Value& value, std::string_view text) {
  return value.is_string() && value.get_ref<const std::string&>() == text;
}

// The snapshot a document route reads: the notebook's, with the topic
// records an edit of the same kind reads (the constructions and functions a
// change carries along, those a geometry request names).
app::Result<foundation::Snapshot> route_snapshot(AppService& service, const std::string& notebook_id,
                                                 json::Value payload, bool geometry) {
  // Builds the arguments a learner's edit would have, with the payload in its usual place. With
  // `geometry` set, the store also reads the versions the payload names, which is why
  // geometry_edit passes the captured request and the other routes an empty object.
  json::Value arguments = json::Value::object();
  arguments["notebookId"] = notebook_id;
  arguments["payload"] = std::move(payload);
  auto guard = LUMARO_TRY(service.store());
  return guard->edit_snapshot(arguments, geometry);
}

// The first saved case with that id; "current" too only when `current` allows it.
const guides::GuideCase* case_of(const guides::ResolvedGuide& resolved, const json::Value& case_id, bool current) {
  // The connected and geometry routes pass false for `current`, since "current" proposes no change
  // there, while logic and scalar accept it. The result points into `resolved`, which the caller
  // must keep. A case_id that is not a string matches nothing.
  for (const guides::GuideCase& candidate : resolved.cases)
    if (text_equal(case_id, candidate.id) && (current || candidate.id != "current")) return &candidate;
  return nullptr;
}

app::Result<guides::ResolvedGuide> resolved_of(const json::Value& guide) {
  json::Result<guides::ResolvedGuide> read = json::from_value<guides::ResolvedGuide>(guide_field(guide, "result"));
  if (!read) return std::unexpected(invalid_data());
  return std::move(*read);
}

// A function or construction case: confirmed by the learner, on the version
// and the document the guide captured.
app::Result<DocumentEdit> geometry_edit(AppService& service, const std::string& notebook_id, const json::Value& payload,
                                        const json::Value& guide) {
  const json::Value anchor = guide_field(guide, "anchor");
  const json::Value captured = guide_field(anchor, "snapshot");
  // Only a JSON true passes. An absent member or the text "true" is refused, so a case is not
  // applied without an explicit confirmation.
  if (guide_field(payload, "mappingConfirmed") != json::Value(true))
    return std::unexpected(model::AppError("review_required", "Review and confirm the proposed case."));
  if (guide_field(payload, "expectedMathRevisionId") != guide_field(anchor, "mathRevisionId"))
    return std::unexpected(model::AppError("stale_guide", "Review the guide at its captured mathematical version."));
  const json::Value request = guide_field(captured, "request");
  foundation::Snapshot snapshot = LUMARO_TRY(route_snapshot(service, notebook_id, request, true));
  // The strictest of the document routes: the notebook's document must be the very one that was
  // captured. Any edit in between, even of an unrelated item, makes the case stale.
  if (!snapshot.document || !text_equal(guide_field(captured, "documentId"), snapshot.document->id))
    return std::unexpected(model::AppError(
        "stale_guide", "The notebook changed. Keep this earlier case for comparison and review a current proposal."));
  const guides::ResolvedGuide resolved = LUMARO_TRY(resolved_of(guide));
  const guides::GuideCase* chosen = case_of(resolved, guide_field(payload, "caseId"), false);
  if (chosen == nullptr) return std::unexpected(model::AppError("not_found", "Choose a proposed case."));
  const std::optional<foundation::geometry::guides::CaseEdit> change = LUMARO_TRY(
      foundation::geometry::guides::case_request(snapshot, request, guide_field(chosen->snapshot, "values")));
  // case_request can succeed and still give no change. That is reported as an error here, because
  // an empty edit has no action to prepare.
  if (!change) return std::unexpected(model::AppError("invalid_request", "This case has no proposed change."));
  return DocumentEdit{Preparer::Geometry, change->action, edit_of(change->payload), std::move(snapshot)};
}

// A case of shared group inputs, on the group version the guide captured.
app::Result<DocumentEdit> connected_edit(AppService& service, const std::string& notebook_id,
                                         const json::Value& payload, const json::Value& guide) {
  const json::Value captured = guide_field(guide_field(guide, "anchor"), "snapshot");
  foundation::Snapshot snapshot = LUMARO_TRY(route_snapshot(service, notebook_id, json::Value::object(), false));
  json::Result<foundation::ScopeRef> scope =
      json::from_value<foundation::ScopeRef>(guide_field(guide_field(captured, "request"), "scope"));
  if (!scope) return std::unexpected(invalid_data());
  // Three things must hold: the page expects the captured group version, the document is the
  // captured one, and that document lists the group. The first two are tested here, and the loop
  // over the listed groups runs only if they pass.
  bool current = text_equal(guide_field(payload, "expectedMathRevisionId"), scope->version_id) && snapshot.document &&
                 text_equal(guide_field(captured, "documentId"), snapshot.document->id);
  if (current) {
    current = false;
    for (const foundation::ScopeRef& listed : snapshot.document->algebra_scopes) current = current || listed == *scope;
  }
  if (!current)
    return std::unexpected(model::AppError(
        "stale_guide", "This guide belongs to earlier group inputs. Start a new investigation to apply a case."));
  const guides::ResolvedGuide resolved = LUMARO_TRY(resolved_of(guide));
  const guides::GuideCase* chosen = case_of(resolved, guide_field(payload, "caseId"), false);
  if (chosen == nullptr) return std::unexpected(model::AppError("not_found", "Choose a proposed case."));
  // The case supplies the inputs, and the group and base document are written after them. Members
  // of those names inside the case's values are therefore overwritten by what was checked above.
  json::Value edit = guide_field(chosen->snapshot, "values");
  if (!edit.is_object()) edit = json::Value::object();
  edit["scope"] = json::to_value(*scope);
  edit["baseDocumentId"] = guide_field(captured, "documentId");
  return DocumentEdit{Preparer::Connected, "set_algebra_context", edit_of(std::move(edit)), std::move(snapshot)};
}

// A case of a proof's argument, on the proof version the guide captured
// (only the proof's version counts here).
app::Result<DocumentEdit> logic_edit(AppService& service, const std::string& notebook_id, const json::Value& payload,
                                     const json::Value& guide) {
  const json::Value captured = guide_field(guide_field(guide, "anchor"), "snapshot");
  foundation::Snapshot snapshot = LUMARO_TRY(route_snapshot(service, notebook_id, json::Value::object(), false));
  json::Result<foundation::ProofRef> proof = json::from_value<foundation::ProofRef>(guide_field(captured, "proofRef"));
  if (!proof) return std::unexpected(invalid_data());
  // Asks only whether the document still lists this proof version. Edits elsewhere in the notebook
  // do not make the guide stale, and a missing document leaves `current` false.
  bool current = false;
  if (snapshot.document)
    for (const foundation::ProofRef& listed : snapshot.document->proofs) current = current || listed == *proof;
  if (!current)
    return std::unexpected(
        model::AppError("stale_guide", "Review the current proof before applying an earlier guide case."));
  const guides::ResolvedGuide resolved = LUMARO_TRY(resolved_of(guide));
  const guides::GuideCase* chosen = case_of(resolved, guide_field(payload, "caseId"), true);
  if (chosen == nullptr) return std::unexpected(model::AppError("not_found", "Choose a saved guide case."));
  json::Value action = guide_field(chosen->snapshot, "values");
  if (!action.is_object()) action = json::Value::object();
  // Set after the case's values are copied, so a guide case can only ever set an argument,
  // whatever kind its values may hold.
  action["kind"] = "setArgument";
  json::Value edit = json::Value::object();
  // The base is the document just read, not the captured one as in connected_edit. The document
  // may have moved since the guide was made, and the edit has to be based on the one it will
  // change.
  edit["baseDocumentId"] = snapshot.document->id;
  edit["proofRef"] = json::to_value(*proof);
  edit["action"] = std::move(action);
  return DocumentEdit{Preparer::Logic, "edit_logic_proof", edit_of(std::move(edit)), std::move(snapshot)};
}

// A case of a scalar item's context, on the item version the guide captured.
app::Result<DocumentEdit> scalar_edit(AppService& service, const std::string& notebook_id, const json::Value& payload,
                                      const json::Value& guide) {
  const json::Value captured = guide_field(guide_field(guide, "anchor"), "snapshot");
  foundation::Snapshot snapshot = LUMARO_TRY(route_snapshot(service, notebook_id, json::Value::object(), false));
  json::Result<foundation::Item> item = json::from_value<foundation::Item>(guide_field(captured, "item"));
  if (!item) return std::unexpected(invalid_data());
  bool current = false;
  // The page's expected version must be the captured one, and the notebook's snapshot must still
  // hold it under the same item id. As in logic_edit, other changes to the document do not matter.
  if (text_equal(guide_field(payload, "expectedMathRevisionId"), item->id))
    for (const foundation::Item& held : snapshot.items)
      current = current || (held.id == item->id && held.item_id == item->item_id);
  if (!current)
    return std::unexpected(model::AppError(
        "stale_guide", "This guide belongs to an earlier item context. Its evidence remains available."));
  // Read here without resolved_of, because a missing or unreadable result gets its own message on
  // this route instead of the general data error.
  json::Result<guides::ResolvedGuide> resolved =
      json::from_value<guides::ResolvedGuide>(guide_field(guide, "result"));
  if (!resolved) return std::unexpected(model::AppError("guide_unavailable", "This guide has no checked cases."));
  const guides::GuideCase* chosen = case_of(*resolved, guide_field(payload, "caseId"), true);
  if (chosen == nullptr) return std::unexpected(model::AppError("invalid_request", "Choose a case from this guide."));
  const json::Value context = guide_field(chosen->snapshot, "context");
  json::Value edit = json::Value::object();
  edit["item"] = json::to_value(item->reference());
  // Says which context version the case was worked out from. The new domain, given values and
  // evaluation argument come from the case's own context below.
  edit["contextVersionId"] = item->context_version_id ? json::Value(*item->context_version_id) : json::Value(nullptr);
  edit["baseDocumentId"] = snapshot.document ? json::Value(snapshot.document->id) : json::Value(nullptr);
  edit["domain"] = guide_field(context, "domain");
  edit["givenValues"] = guide_field(context, "givenValues");
  edit["evaluationArgument"] = guide_field(context, "evaluationArgument");
  return DocumentEdit{Preparer::Scalar, "set_math_context", edit_of(std::move(edit)), std::move(snapshot)};
}

// The document routes: the edit built from the case, prepared on a worker
// under a computation permit, then applied by the store as this command.
Task<Answer> apply_document_case(AppService& service, std::string name, json::Value args, json::Value guide,
                                 std::string notebook_id, std::string profile_id) {
  const json::Value payload = guide_field(args, "payload");
  app::Result<DocumentEdit> built = std::unexpected(invalid_data());
  // The four named profiles have their routes and the last branch stands for scalar-algebra-v1.
  // That is sound only as long as kDocumentRoutes in apply_guided_case lists no further profile; a
  // new one needs a branch here too.
  if (profile_id == "real-functions-v1" || profile_id == "euclidean-plane-v1")
    built = geometry_edit(service, notebook_id, payload, guide);
  else if (profile_id == "connected-algebra-v1")
    built = connected_edit(service, notebook_id, payload, guide);
  else if (profile_id == "logic-classical-v1")
    built = logic_edit(service, notebook_id, payload, guide);
  else
    built = scalar_edit(service, notebook_id, payload, guide);
  if (!built) co_return std::unexpected(std::move(built.error()));

  // The edit is moved into the job together with its snapshot, and no store guard is held
  // meanwhile. The logic route takes a permit here as well, unlike the learner's own logic edits
  // in change_document.
  Task<app::Result<foundation::Prepared>> preparing = service.compute<foundation::Prepared>(
      [built = std::move(*built)]() mutable -> app::Result<foundation::Prepared> {
        switch (built.preparer) {
          case Preparer::Geometry: {
            algebra::Budget budget = algebra::Budget::default_();
            return foundation::geometry::review::prepare_bounded(built.action, built.edit, std::move(built.snapshot),
                                                                 budget);
          }
          case Preparer::Connected:
            return foundation::connected::review::prepare(built.action, built.edit, std::move(built.snapshot));
          case Preparer::Logic:
            return foundation::logic::prepare(built.action, built.edit, std::move(built.snapshot));
          default:
            return foundation::prepare(built.action, built.edit, std::move(built.snapshot));
        }
      });
  app::Result<foundation::Prepared> prepared = co_await preparing;
  if (!prepared) co_return std::unexpected(std::move(prepared.error()));
  // The store is locked again only now that the await is over. The document may have changed in
  // the meantime, which is why the edits carry their base document.
  auto guard = service.store();
  if (!guard) co_return std::unexpected(std::move(guard.error()));
  co_return (*guard)->apply_foundation(name, std::move(args), std::move(*prepared));
}

}  // namespace

// Applies a case by one of three routes, chosen by the profile of the guide's anchor: the document
// profiles go through a prepared edit, a data guide changes the data view, and the rest replace
// the notebook's mathematics through the profile's own apply. Each route ends in a store change
// under this command's name, so a repeat is caught by the replay at the top.
Task<Answer> apply_guided_case(AppService& service, std::string name, json::Value args) {
  app::Result<std::optional<json::Value>> stored = replayed(service, name, args);
  if (!stored) co_return std::unexpected(std::move(stored.error()));
  if (*stored) co_return std::move(**stored);

  // What the case needs, read under one hold of the store: the guide, the
  // notebook's current mathematics, and the chosen case; or, for a data
  // guide, the guide alone, which takes a route of its own.
  struct Application {
    // Only the third route fills context, chosen and profile. The other two leave them empty and
    // carry the guide in data_guide instead, so those three must not be read until both other
    // routes are ruled out.
    store::v3::MathContext context;
    guides::GuideCase chosen;
    guides::ProfileId profile;
    std::optional<json::Value> data_guide;
    std::string notebook_id;
    std::string document_route;  // the profile of a document route, else empty
  };
  app::Result<Application> read = [&]() -> app::Result<Application> {
    const std::string notebook_id(LUMARO_TRY(required(args, "notebookId")));
    const json::Value payload = guide_field(args, "payload");
    const std::string guide_id(LUMARO_TRY(required(payload, "guideId")));
    auto guard = LUMARO_TRY(service.store());
    const json::Value guide = LUMARO_TRY(store::guides::read(guard->connection(), notebook_id, guide_id));
    const json::Value profile_id = guide_field(guide_field(guide, "anchor"), "profile");
    // The data and document routes return before expectedMathRevisionId is required below, since
    // each of them makes its own staleness checks.
    if (guide_field(profile_id, "id") == json::Value("finite-data-v1"))
      return Application{{}, {}, {}, guide, notebook_id, {}};
    // The cases of these profiles change the mathematical document through the
    // preparers of the learner's own edits.
    static constexpr std::string_view kDocumentRoutes[] = {"real-functions-v1", "euclidean-plane-v1",
                                                           "connected-algebra-v1", "logic-classical-v1",
                                                           "scalar-algebra-v1"};
    for (const std::string_view route : kDocumentRoutes)
      if (text_equal(guide_field(profile_id, "id"), route))
        return Application{{}, {}, {}, guide, notebook_id, std::string(route)};
    if (!guide_member(payload, "expectedMathRevisionId") || !guide_field(payload, "expectedMathRevisionId").is_string())
      return std::unexpected(model::AppError("invalid_request", "Missing expectedMathRevisionId."));
    store::v3::MathContext context = LUMARO_TRY(guard->math_context(notebook_id));
    // Runs under the guard that read the context, so the revision it checks is the one the case
    // will be applied to. No edit can come in between the two.
    LUMARO_CHECK(store::guides::check_apply(guard->connection(), notebook_id, payload,
                                            context.current ? std::optional(context.current->id) : std::nullopt));
    json::Result<guides::GuideAnchor> anchor = json::from_value<guides::GuideAnchor>(guide_field(guide, "anchor"));
    json::Result<guides::ResolvedGuide> result = json::from_value<guides::ResolvedGuide>(guide_field(guide, "result"));
    if (!anchor || !result) return std::unexpected(invalid_data());
    const json::Value case_id = guide_field(payload, "caseId");
    for (guides::GuideCase& candidate : result->cases)
      if (case_id.is_string() && candidate.id == case_id.get_ref<const std::string&>())
        return Application{std::move(context), std::move(candidate), anchor->profile, std::nullopt, notebook_id, {}};
    return std::unexpected(model::AppError("invalid_request", "Choose a case from this guide."));
  }();
  if (!read) co_return std::unexpected(std::move(read.error()));
  // Must be tested before the data route. Both carry their guide in data_guide, and only a
  // document_route that is not empty tells them apart; in the other order, document cases would go
  // to apply_data_case.
  if (read->data_guide && !read->document_route.empty()) {
    Task<Answer> applying = apply_document_case(service, name, std::move(args), std::move(*read->data_guide),
                                                read->notebook_id, read->document_route);
    co_return co_await applying;
  }
  if (read->data_guide) co_return apply_data_case(service, name, std::move(args), *read->data_guide, read->notebook_id);

  const guides::ProfileTable* table = &service.guide_profiles();
  Task<app::Result<store::v3::PreparedMath>> preparing = service.compute<store::v3::PreparedMath>(
      [read = std::move(*read), table]() mutable -> app::Result<store::v3::PreparedMath> {
        // The next lines dereference the current revision, so a notebook without one is turned
        // away here, on the worker.
        if (!read.context.current)
          return std::unexpected(
              model::AppError("mathematics_required", "Accept mathematics before applying a guide case."));
        const guides::MathematicalProfile* profile = LUMARO_TRY(table->choose(read.profile));
        // The profile turns the case and the current revision into a new revision, and
        // prepare_guided_case makes the store's change from it. Both run without the store lock,
        // which is taken again below.
        model::MathRevision applied = LUMARO_TRY(profile->apply(read.chosen, *read.context.current));
        return store::v3::prepare_guided_case(std::move(read.context), std::move(applied));
      });
  app::Result<store::v3::PreparedMath> prepared = co_await preparing;
  if (!prepared) co_return std::unexpected(std::move(prepared.error()));
  auto guard = service.store();
  if (!guard) co_return std::unexpected(std::move(guard.error()));
  co_return (*guard)->apply_prepared(name, std::move(args), std::move(*prepared));
}

// Saves a result that run_guide could not. It takes the record out of memory, repeats the final
// write, and drops the record only once that has worked. If nothing is held, for example because
// an earlier retry succeeded, it still announces the guide as saved and returns what the store
// has.
Answer retry_guide_result_save(AppService& service, std::string_view, json::Value& args) {
  const std::string request_id(LUMARO_TRY(required(args, "requestId")));
  const std::string guide_id(LUMARO_TRY(required(args, "guideId")));
  const std::string notebook_id(LUMARO_TRY(required(args, "notebookId")));
  if (request_id != guide_id)
    return std::unexpected(model::AppError("not_found", "The request does not belong to this guide."));
  {
    auto guard = LUMARO_TRY(service.store());
    // The guide that is read is not used. The read makes the command fail if the notebook has no
    // such guide, before the held results are touched.
    LUMARO_TRY(store::guides::read(guard->connection(), notebook_id, guide_id));
  }
  {
    auto held = service.held_guide_results().lock();
    if (!held) return std::unexpected(model::AppError("request_unavailable", "Guide recovery is unavailable."));
    const auto found = (*held)->find(request_id);
    if (found != (*held)->end()) {
      // A reference into the map, valid only until the record is erased. The fields needed for the
      // write are copied out of it, apart from the metadata, which is copied in the call itself.
      const json::Value& kept = found->second;
      if (guide_field(kept, "notebookId") != json::Value(notebook_id))
        return std::unexpected(model::AppError("not_found", "The guide belongs to another notebook."));
      const json::Value resolved = guide_field(kept, "resolved");
      const json::Value raw = guide_field(kept, "rawResponse");
      const json::Value status = guide_field(kept, "status");
      {
        // The store is locked while the held results stay locked, so two retries cannot save the
        // same record at once. If the write fails, the macro returns before the erase, and the
        // record stays held for another attempt.
        auto guard = LUMARO_TRY(service.store());
        LUMARO_TRY(store::guides::finish(*guard, request_id,
                                         raw.is_string() ? raw.get<std::string>() : std::string(),
                                         resolved.is_null() ? std::nullopt : std::optional<json::Value>(resolved),
                                         status.is_string() ? status.get<std::string>() : std::string("failed"),
                                         guide_field(kept, "metadata")));
      }
      (*held)->erase(found);
    }
  }
  json::Value saved = json::Value::object();
  saved["kind"] = "guideSaved";
  saved["notebookId"] = notebook_id;
  saved["requestId"] = request_id;
  saved["guideId"] = request_id;
  service.emit(saved);
  // By now the held results are free again, so no second lock is kept here. The answer is read
  // afresh from the store and shows the guide as it was saved.
  auto guard = LUMARO_TRY(service.store());
  return store::guides::read(guard->connection(), notebook_id, guide_id);
}

Answer global_tutor_activity(AppService& service, std::string_view, json::Value&) {
  json::Value activity;
  {
    auto guard = LUMARO_TRY(service.store());
    activity = LUMARO_TRY(guard->global_tutor_activity());
  }
  const json::Value request = guide_field(activity, "requestId");
  // With no request to report, the store's answer is returned unchanged, and the held results are
  // not looked at.
  if (!request.is_string()) return activity;
  const std::string request_id = request.get<std::string>();
  {
    auto guard = LUMARO_TRY(service.store());
    // Gives the page the guide's id only for a request that is a guide. It is the request's own
    // id, as in the events.
    if (LUMARO_TRY(requests::is_guide(guard->connection(), request_id))) activity["guideId"] = request_id;
  }
  auto held = service.held_guide_results().lock();
  if (!held) return std::unexpected(model::AppError("request_unavailable", "Guide recovery is unavailable."));
  // The store cannot know of a result that waits in memory, so its status is replaced here. The
  // store guard has been let go by this point, which avoids taking the two locks in the opposite
  // order to the retry.
  if ((*held)->contains(request_id)) activity["status"] = "waiting_to_save";
  return activity;
}

}  // namespace lumaro::service::arms
