/*
 * Builds the items, steps and first document that a change adds to a notebook, and looks up the
 * items and contexts a request names. A request's payload is read through small JSON helpers;
 * new_item turns a line and a choice into an item, and materialize uses it to derive a document
 * from older mathematics when the snapshot has none. New objects get fresh ids and gather in
 * Prepared, while the document lists references to them. Failures the caller must handle come back
 * as an AppError in the result.
 */
#include "app/foundation/versions.hpp"

#include "app/digest/digest.hpp"
#include "app/foundation/choice.hpp"
#include "app/foundation/typed.hpp"
#include "core/failures/math_error.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

#include <algorithm>
#include <utility>

namespace lumaro::foundation {
namespace {

// The text member `key`, or none (no object, no member, not a text).
const std::string* text_member(const json::Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return nullptr;
  return &found->get_ref<const std::string&>();
}

}  // namespace

// Returns a reference either into `arguments` or to a shared static null, so callers can go on to
// read a missing payload as a value with no members. `arguments` must outlive the result.
const json::Value& payload_of(const json::Value& arguments) {
  static const json::Value kNull;
  const json::Value* payload = json::member(arguments, "payload");
  return payload != nullptr ? *payload : kNull;
}

std::string id() { return digest::uuid_v4(); }

// The view points into `payload`, so copy it if it must outlive that value. An empty string counts
// as present; only a missing or non-text member is an error.
app::Result<std::string_view> value(const json::Value& payload, std::string_view key) {
  if (const std::string* text = text_member(payload, key)) return std::string_view(*text);
  return std::unexpected(model::AppError("invalid_request", "Missing " + std::string(key) + "."));
}

json::Value scalar_meaning(const scalar::Interpretation& interpretation) {
  json::Value family = json::Value::object();
  family["id"] = "scalar-v1";
  family["version"] = 1;
  json::Value meaning = json::Value::object();
  meaning["family"] = std::move(family);
  meaning["payload"] = interpretation.item.json_value();
  return meaning;
}

// Both ids must match, so an item that has since moved to a newer version is reported as stale.
// The returned pointer refers into `snapshot.items` and lasts only as long as that list is
// unchanged.
app::Result<const Item*> item_for(const Snapshot& snapshot, const json::Value& payload) {
  static const json::Value kNull;
  const json::Value* named = &kNull;
  if (payload.is_object()) {
    const auto found = payload.find("item");
    if (found != payload.end()) named = &*found;
  }
  const std::string* version_id = text_member(*named, "versionId");
  const std::string* item_id = text_member(*named, "itemId");
  const Item* item = nullptr;
  if (version_id != nullptr && item_id != nullptr) {
    for (const Item& candidate : snapshot.items) {
      if (candidate.id == *version_id && candidate.item_id == *item_id) {
        item = &candidate;
        break;
      }
    }
  }
  if (item == nullptr)
    return std::unexpected(model::AppError("stale_item", "This item version is absent from the selected document."));
  if (payload.is_object()) {
    const auto asked = payload.find("contextVersionId");
    // The context check runs only when the key is present. Even a null counts as present, so it is
    // refused for an item that records no context.
    if (asked != payload.end()) {
      const std::string wanted = asked->is_string() ? asked->get<std::string>() : std::string();
      if (!item->context_version_id || *item->context_version_id != wanted)
        return std::unexpected(model::AppError("stale_context", "Use this item's recorded context."));
    }
  }
  return item;
}

// An item that records no context and one whose recorded context is not in the snapshot get the
// same error.
app::Result<const Context*> context(const Snapshot& snapshot, const Item& item) {
  if (item.context_version_id) {
    for (const Context& candidate : snapshot.contexts)
      if (candidate.id == *item.context_version_id) return &candidate;
  }
  return std::unexpected(model::AppError("invalid_request", "The mathematical context is unavailable."));
}

app::Result<NewItem> new_item(std::string_view notebook_id, const json::Value& line, const json::Value& choice,
                              const notation::Notation* row) {
  // The reviewed choice may carry its own text, which then replaces the line's. The line must
  // still have a text member, since it is required before the choice is consulted.
  const json::Value effective = review_choice(line, choice, row);
  const std::string line_text(LUMARO_TRY(value(line, "text")));
  const std::string* chosen_text = text_member(effective, "text");
  const std::string text = chosen_text != nullptr ? *chosen_text : line_text;
  const std::string scope(LUMARO_TRY(value(line, "scopeId")));
  core::Result<scalar::Interpretation> read = scalar::interpret(typed_reading(text, row), scope);
  const std::string* mode = text_member(effective, "mode");
  const bool keep_text = mode != nullptr && *mode == "keepText";

  NewItem made;
  Item& item = made.item;
  // Without keepText a failed reading ends the call with its error. With keepText the item is made
  // anyway: a failed reading is stored as its diagnostic, and a successful one is dropped, leaving
  // the item with neither meaning nor context.
  if (!read) {
    model::AppError failure = model::math_error(std::move(read.error()));
    if (!keep_text) return std::unexpected(std::move(failure));
    item.interpretation_diagnostic = std::move(failure);
  } else if (!keep_text) {
    made.context = LUMARO_TRY(context_for(notebook_id, scope, *read, effective));
    item.meaning = scalar_meaning(*read);
  }
  item.id = id();
  item.item_id = id();
  item.notebook_id = std::string(notebook_id);
  item.authored_text = text;
  const json::Value* sources = line.is_object() && line.contains("sources") ? &line["sources"] : nullptr;
  if (sources == nullptr || !sources->is_array())
    return std::unexpected(model::AppError(model::kInvalidData, std::string(model::kInvalidDataMessage)));
  item.sources.assign(sources->begin(), sources->end());
  item.scope_id = scope;
  if (made.context) item.context_version_id = made.context->id;
  return made;
}

// A snapshot that already has a document yields a copy of it and leaves `prepared` untouched.
// Otherwise the new document holds at most one item, made from the snapshot's mathematics.
app::Result<Document> materialize(const Snapshot& snapshot, Prepared& prepared) {
  if (snapshot.document) return *snapshot.document;
  Document document;
  document.id = id();
  document.notebook_id = snapshot.notebook_id;
  if (!snapshot.mathematics) return document;

  const Seed& seed = *snapshot.mathematics;
  const model::MathRevision& revision = seed.revision;
  if (seed.draft) prepared.drafts.push_back(*seed.draft);
  const std::string scope = id();
  // A bare expression is made the body of p: "x^2+c" becomes "p(x)=x^2+c", while "y=2x" already
  // has an equals sign and stays as it is.
  const std::string text =
      revision.expression.find('=') != std::string::npos ? revision.expression : "p(x)=" + revision.expression;
  json::Value line = json::Value::object();
  line["text"] = text;
  line["scopeId"] = scope;
  line["sources"] = json::Value(seed.sources);
  json::Value choice = json::Value::object();
  choice["domain"] = revision.domain == Domain::Complex ? "complex" : "real";
  if (revision.evaluation_argument) {
    json::Value argument = json::Value::object();
    argument["sources"] = json::Value::array();
    argument["value"] = json::to_value(*revision.evaluation_argument);
    choice["evaluationArgument"] = std::move(argument);
  } else {
    choice["evaluationArgument"] = nullptr;
  }
  // The parameter is the value of the symbol c when the expression, as read,
  // has one: the letter inside a command name (\cos, \frac, \cdot) is none.
  if (core::Result<scalar::Interpretation> read = scalar::interpret(text, scope)) {
    const bool has_c = std::any_of(read->symbols.begin(), read->symbols.end(), [](const scalar::Symbol& symbol) {
      return symbol.name == "c" && symbol.role == "scalar";
    });
    if (has_c) {
      json::Value given = json::Value::object();
      given["symbolId"] = "c";
      given["value"] = json::to_value(revision.parameter);
      choice["givenValues"] = json::Value::array({std::move(given)});
    }
  }

  // new_item does not touch `prepared`, so a failed first attempt leaves no partial item or
  // context behind. The second attempt keeps the text alone, so mathematics that cannot be read
  // still gets an item.
  app::Result<NewItem> made = new_item(snapshot.notebook_id, line, choice);
  if (!made) made = new_item(snapshot.notebook_id, line, json::Value{{"mode", "keepText"}});
  if (!made) return std::unexpected(std::move(made.error()));
  // Puts back the input as accepted, or the bare expression, in place of the text that may have
  // gained "p(x)=" for reading.
  made->item.authored_text = revision.accepted_input.value_or(revision.expression);
  // The reference is taken before the item is moved into `prepared`.
  document.items.push_back(made->item.reference());
  prepared.items.push_back(std::move(made->item));
  if (made->context) prepared.contexts.push_back(std::move(*made->context));
  return document;
}

model::AppError document_limit() {
  return model::AppError("document_limit",
                         "Keep at most 100 active items and 100 working steps; history and drafts remain saved.");
}

// `more` is the number of steps about to be added: with 1, a document one short of the maximum
// passes and a full one gets `refused`.
app::Status step_limit(const Document& document, std::size_t more, model::AppError refused) {
  if (document.working_step_ids.size() + more > MAX_WORKING_STEPS) return std::unexpected(std::move(refused));
  return {};
}

// Joins a step and its evidence by a fresh evidence id, replacing any evidence ids the step came
// with. It does not check the limit on steps; step_limit does that separately.
void file_step(const Snapshot& snapshot, const json::Value& payload, Step step, json::Value evidence,
               Document& document, Prepared& prepared) {
  const std::string evidence_id = id();
  evidence["id"] = evidence_id;
  evidence["notebookId"] = snapshot.notebook_id;
  step.id = id();
  step.notebook_id = snapshot.notebook_id;
  if (const std::string* explanation = text_member(payload, "explanation")) step.explanation = *explanation;
  step.evidence_ids = {evidence_id};
  document.working_step_ids.push_back(step.id);
  prepared.steps.push_back(std::move(step));
  prepared.evidence.push_back(std::move(evidence));
}

}  // namespace lumaro::foundation
