/*
 * Gathers the stored facts behind a question about a notebook and wraps them in one JSON answer.
 * question_context chooses a reader by the alternative its variant holds. Counting, probability,
 * integer and sequence questions share topic_question, which fills a Snapshot in stages (document
 * items, topic contexts, shared groups, at times a trial run) and hands it to the topic's own
 * question function; each stage works from what earlier ones loaded. Questions about a whole item
 * reach the same path through item, once the captured item has been checked against the stored
 * one. A failed read generally ends the question with its error.
 */
#include "app/store/document/question_context.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/counting/investigation.hpp"
#include "app/foundation/data/read.hpp"
#include "app/foundation/geometry/items.hpp"
#include "app/foundation/integers/investigation.hpp"
#include "app/foundation/probability/investigation.hpp"
#include "app/foundation/sequences/investigation.hpp"
#include "app/foundation/item.hpp"
#include "app/foundation/step.hpp"
#include "app/store/document/documents.hpp"
#include "app/store/document/references.hpp"
#include "app/store/document/topics/connected.hpp"
#include "app/store/document/topics/data_question.hpp"
#include "app/store/document/topics/geometry.hpp"
#include "app/store/document/topics/logic.hpp"
#include "app/store/document/topics/probability.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/pages/page_commands.hpp"
#include "app/store/records.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::store::foundation {
namespace {

using lumaro::guides::QuestionContext;

// A working step: the result a topic saved with it, or for a scalar step its
// context and its premises as stored.
app::Result<json::Value> working_step(base::Connection& db, std::string_view notebook_id,
                                      const QuestionContext::WorkingStep& asked) {
  const std::string text = LUMARO_TRY(v3::object_text(db, Table::MathSteps, notebook_id, asked.step_id));
  // A stored text that does not parse as a step is reported as invalid data, not as a missing
  // record.
  json::Result<lumaro::foundation::Step> read = lumaro::foundation::Step::from_text(text);
  if (!read) return std::unexpected(invalid_data());
  const lumaro::foundation::Step& step = *read;
  // The table pairs each optional topic payload with the state reported for it. It holds pointers
  // into step, so nothing is copied and step must outlive the loop. The order decides: the first
  // payload present wins and later ones are not looked at.
  const std::pair<const std::optional<json::Value>*, std::string_view> topics[] = {
      {&step.data, "saved-data-result"},
      {&step.probability, "saved-probability-result"},
      {&step.counting, "saved-counting-result"},
      {&step.integer, "saved-integer-result"},
      {&step.sequence, "saved-sequence-result"},
  };
  json::Value fact = json::Value::object();
  for (const auto& [payload, state] : topics) {
    // This tests the optional, not the JSON inside it. A payload that is present but holds no
    // object still selects its topic, and its inputs are then reported as null.
    if (!*payload) continue;
    const json::Value& saved = **payload;
    const auto inputs = saved.is_object() ? saved.find("inputs") : saved.end();
    fact["inputs"] = saved.is_object() && inputs != saved.end() ? *inputs : json::Value(nullptr);
    fact["interpretationState"] = std::string(state);
    fact["step"] = step.to_value();
    return fact;
  }
  // Reached only when none of the topic payloads is present. The context and all premises must be
  // readable, since either read failing fails the question; the fact never goes out with premises
  // missing.
  fact["context"] = LUMARO_TRY(read_json_value(
      LUMARO_TRY(v3::object_text(db, Table::MathContexts, notebook_id, step.context_version_id))));
  json::Value premises = json::Value::array();
  for (const lumaro::foundation::Item& premise : LUMARO_TRY(item_versions(db, notebook_id, step.premises)))
    premises.push_back(premise.to_value());
  fact["premises"] = std::move(premises);
  fact["step"] = step.to_value();
  return fact;
}

// The longest reading a question may quote, in Unicode scalar values.
constexpr std::size_t kMaxSourceReading = 32000;

// Passages of page readings: the text of each, checked against its saved
// reading (a page no longer in the collection may still be asked about),
// joined as one reading.
app::Result<json::Value> source_reading(base::Connection& db, std::string_view notebook_id,
                                        const QuestionContext::SourceReading& asked) {
  const std::vector<std::string> texts = LUMARO_TRY(pages::validate_passages(db, notebook_id, asked.passages, false));
  std::string reading;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The blank line goes between passages only, so a single passage is quoted exactly as its text
    // was returned.
    if (i > 0) reading += "\n\n";
    reading += texts[i];
  }
  // The limit applies to the joined reading, separators included. Two passages of 16000 characters
  // make 16000 + 2 + 16000 = 32002 and are refused, while one passage of exactly 32000 passes.
  if (core::utf8_scalar_count(reading) > kMaxSourceReading)
    return std::unexpected(model::AppError("context_limit", "Select a shorter passage for this question."));
  json::Value passages = json::Value::array();
  for (const ::lumaro::pages::PagePassage& passage : asked.passages) passages.push_back(json::to_value(passage));
  json::Value fact = json::Value::object();
  fact["interpretationState"] = "source-reading";
  fact["passages"] = std::move(passages);
  fact["reading"] = std::move(reading);
  return fact;
}

// The snapshot a topic question is computed over: the notebook's current
// document with its items, and the asked item version also when the document
// no longer lists it.
app::Result<lumaro::foundation::Snapshot> question_snapshot(base::Connection& db, std::string_view notebook_id,
                                                            const lumaro::foundation::ItemRef& asked) {
  lumaro::foundation::Snapshot snapshot;
  snapshot.notebook_id = std::string(notebook_id);
  // A notebook without a current document is no error here: the document and item list stay empty,
  // and the asked version added below becomes the only item.
  if (const std::optional<std::string> current = LUMARO_TRY(head(db, notebook_id))) {
    snapshot.document = LUMARO_TRY(v3::object<lumaro::foundation::Document>(db, Table::MathDocuments, notebook_id, *current));
    snapshot.items = LUMARO_TRY(item_versions(db, notebook_id, snapshot.document->items));
  }
  // Both ids must match, so another version of the same item does not count as listed. If the
  // document lists version 2 of an item and the question asks about version 1, the snapshot ends
  // up holding both.
  const bool listed = std::any_of(snapshot.items.begin(), snapshot.items.end(), [&](const lumaro::foundation::Item& i) {
    return i.item_id == asked.item_id && i.id == asked.version_id;
  });
  if (!listed) snapshot.items.push_back(LUMARO_TRY(item_version(db, notebook_id, asked.version_id)));
  return snapshot;
}

// The topic contexts of the snapshot's items of one topic, from the topic's
// table; a context the table does not hold is left for the topic to report.
template <class C>
app::Status load_contexts(base::Connection& db, std::string_view notebook_id, lumaro::foundation::Snapshot& snapshot,
                          bool (*is_topic)(const lumaro::foundation::Item&), Table table, std::vector<C>& contexts) {
  for (const lumaro::foundation::Item& held : snapshot.items) {
    // Items of other topics, and items that name no context, have nothing to load from this table.
    if (!held.context_version_id || !is_topic(held)) continue;
    app::Result<std::string> text = v3::object_text(db, table, notebook_id, *held.context_version_id);
    if (!text) {
      // Only a missing record is skipped. Any other error stops the question, because otherwise a
      // failed read would look to the topic like a context that was never stored.
      if (text.error().code == "not_found") continue;
      return std::unexpected(std::move(text.error()));
    }
    contexts.push_back(LUMARO_TRY(read_json<C>(*text)));
  }
  return {};
}

// The shared groups the document lists and those the contexts read from,
// also a version the document no longer lists; with `tolerant`, a linked
// version that is not stored is left for the topic to report.
template <class C>
app::Status load_groups(base::Connection& db, lumaro::foundation::Snapshot& snapshot, const std::vector<C>& contexts,
                        bool tolerant) {
  // Brings in the groups of the document first; the loop then adds the scopes that the loaded
  // contexts link to.
  LUMARO_CHECK(store::connected::augment(db, snapshot, json::Value()));
  // Loops over a copy because contexts refers to a vector inside snapshot, and load_scope is
  // handed that same snapshot to change. If the vector grew during the loop, references and
  // iterators into it would be left dangling.
  for (const C& held : std::vector<C>(contexts)) {
    if (!held.scalar_scope) continue;
    app::Status loaded = store::connected::load_scope(db, snapshot, *held.scalar_scope);
    // Tolerance covers not_found alone; any other failure is returned even for a tolerant topic.
    if (!loaded && !(tolerant && loaded.error().code == "not_found")) return std::unexpected(std::move(loaded.error()));
  }
  return {};
}

// What tells the topics' questions apart: where their contexts are kept,
// whether they are sequences (which report a linked group version that is
// gone themselves, and are asked with the context version captured), their
// refusals and the foundation that writes the question.
template <class C>
struct TopicQuestion {
  bool (*is_topic)(const lumaro::foundation::Item&);
  Table table;
  // Gives the place in a snapshot where this topic keeps its contexts. It returns a reference, so
  // load_contexts appends straight into the snapshot.
  std::vector<C>& (*contexts)(lumaro::foundation::Snapshot&);
  bool sequence;
  std::string_view absent;    // an item of the topic that names no context
  std::string_view mismatch;  // a question captured against another context version
  // Takes the filled snapshot, a payload naming the asked item, and the selection, which is empty
  // when the whole item is asked about.
  app::Result<json::Value> (*question)(const lumaro::foundation::Snapshot&, const json::Value&,
                                       const std::optional<json::Value>&);
};

// The lambda captures nothing, which lets it convert to the plain function pointer the struct
// holds. Counting and probability contexts sit one level down in the snapshot, while integer and
// sequence contexts are vectors directly in it; the accessor hides that difference from
// topic_question.
const TopicQuestion<lumaro::foundation::counting::CountingContext> kCountingQuestion{
    &lumaro::foundation::counting::is_counting,
    Table::CountingContexts,
    [](lumaro::foundation::Snapshot& s) -> std::vector<lumaro::foundation::counting::CountingContext>& {
      return s.counting.contexts;
    },
    false,
    "The counting context is absent.",
    "This question does not match the counting's recorded context.",
    &lumaro::foundation::counting::question};

const TopicQuestion<lumaro::foundation::probability::ProbabilityContext> kProbabilityQuestion{
    &lumaro::foundation::probability::is_probability,
    Table::ProbabilityContexts,
    [](lumaro::foundation::Snapshot& s) -> std::vector<lumaro::foundation::probability::ProbabilityContext>& {
      return s.probability.contexts;
    },
    false,
    "The probability context is absent.",
    "This question does not match the probability's recorded context.",
    &lumaro::foundation::probability::question};

const TopicQuestion<lumaro::foundation::integers::IntegerContext> kIntegerQuestion{
    &lumaro::foundation::integers::is_integer,
    Table::IntegerContexts,
    [](lumaro::foundation::Snapshot& s) -> std::vector<lumaro::foundation::integers::IntegerContext>& {
      return s.integer;
    },
    false,
    "The integer context is absent.",
    "This question does not match the integer's recorded context.",
    &lumaro::foundation::integers::question};

// The one topic with the sequence flag set: load_groups then tolerates a linked version that is
// not stored, and the payload carries the context version id.
const TopicQuestion<lumaro::foundation::sequences::SequenceContext> kSequenceQuestion{
    &lumaro::foundation::sequences::is_sequence,
    Table::SequenceContexts,
    [](lumaro::foundation::Snapshot& s) -> std::vector<lumaro::foundation::sequences::SequenceContext>& {
      return s.sequence;
    },
    true,
    "The sequence context is absent.",
    "This question does not match the sequence's recorded context.",
    &lumaro::foundation::sequences::question};

// A question about a topic item, whole or with one selection inside its
// result: the topic's question object, computed over the notebook's current
// document, the contexts of the topic's items, the shared groups they read
// from and, for a probability trial run, the run the selection names. The
// asked item must have been captured with the context version it records.
template <class C>
app::Result<json::Value> topic_question(base::Connection& db, std::string_view notebook_id,
                                        const TopicQuestion<C>& topic, const lumaro::foundation::ItemRef& asked,
                                        const std::string& context_id, const std::optional<json::Value>& selection) {
  // The loading order matters. The items decide which contexts are read, and the contexts decide
  // which group scopes are read, so no stage can move ahead of the one before it.
  lumaro::foundation::Snapshot snapshot = LUMARO_TRY(question_snapshot(db, notebook_id, asked));
  LUMARO_CHECK(load_contexts(db, notebook_id, snapshot, topic.is_topic, topic.table, topic.contexts(snapshot)));
  LUMARO_CHECK(load_groups(db, snapshot, topic.contexts(snapshot), topic.sequence));
  for (const lumaro::foundation::Item& held : snapshot.items) {
    // Only the asked version is checked. Other items, including other versions of the same item,
    // may record different contexts without affecting the question.
    if (held.item_id != asked.item_id || held.id != asked.version_id) continue;
    // Tested before the mismatch below so that a topic item without a context gets its own
    // message.
    if (!held.context_version_id && topic.is_topic(held))
      return std::unexpected(model::AppError("invalid_request", std::string(topic.absent)));
    // The second test matters for an item outside the topic that names no context: without it, the
    // fallback from value_or could compare equal to context_id and let the item through.
    if (held.context_version_id.value_or("") != context_id || !held.context_version_id)
      return std::unexpected(model::AppError("invalid_request", std::string(topic.mismatch)));
  }
  // A run is looked up only when the selection is an object with a text runId. A lookup that finds
  // no run adds nothing and the question goes on; a lookup that fails ends it.
  if (selection && selection->is_object())
    if (const std::string* run_id = json::text_member(*selection, "runId"))
      if (std::optional<json::Value> run = LUMARO_TRY(store::probability::find_run(db, notebook_id, *run_id)))
        snapshot.probability.runs.push_back(std::move(*run));
  json::Value payload{{"item", json::to_value(asked)}};
  // The payload is just the item reference for the other topics. By this point context_id is known
  // to equal the context version recorded on the asked item found in the snapshot.
  if (topic.sequence) payload["contextVersionId"] = context_id;
  return topic.question(snapshot, payload, selection);
}

// An item with its context, as stored. Items of a topic family are described
// by their topic's store, and only with the context they were captured with.
app::Result<json::Value> item(base::Connection& db, std::string_view notebook_id, const QuestionContext::Item& asked) {
  const std::string text = LUMARO_TRY(v3::object_text(db, Table::MathItems, notebook_id, asked.item_ref.version_id));
  json::Result<lumaro::foundation::Item> read = lumaro::foundation::Item::from_text(text);
  if (!read) return std::unexpected(invalid_data());
  // The record was read by version id alone, so the item id still has to be compared. The contexts
  // are compared as optionals: two absent ones match, but an absent one never matches a present
  // one.
  if (read->item_id != asked.item_ref.item_id || read->context_version_id != asked.context_version_id)
    return std::unexpected(
        model::AppError("invalid_request", "This question does not match the item's recorded context."));
  // Shared refusal for a topic item without a context. Since the captured and stored contexts are
  // equal by now, a missing one here means the stored item names none either.
  const auto choose = [](std::string_view message) {
    return std::unexpected(model::AppError("invalid_request", std::string(message)));
  };
  const std::optional<std::string>& context = asked.context_version_id;
  // The families are tried in turn and the first match answers. Each branch returns, so an item
  // reaches the plain form at the end only when no family claims it. No selection is passed, as
  // the whole item is asked about.
  if (lumaro::foundation::data::is_data(*read)) {
    if (!context) return choose("Choose the Data context.");
    return store::data::question(db, notebook_id, asked.item_ref, *context, std::nullopt);
  }
  if (lumaro::foundation::probability::is_probability(*read)) {
    if (!context) return choose("Choose the Probability context.");
    return topic_question(db, notebook_id, kProbabilityQuestion, asked.item_ref, *context, std::nullopt);
  }
  if (lumaro::foundation::counting::is_counting(*read)) {
    if (!context) return choose("Choose the Counting context.");
    return topic_question(db, notebook_id, kCountingQuestion, asked.item_ref, *context, std::nullopt);
  }
  if (lumaro::foundation::integers::is_integer(*read)) {
    if (!context) return choose("Choose the Numbers context.");
    return topic_question(db, notebook_id, kIntegerQuestion, asked.item_ref, *context, std::nullopt);
  }
  if (lumaro::foundation::sequences::is_sequence(*read)) {
    if (!context) return choose("Choose the recorded sequence context.");
    return topic_question(db, notebook_id, kSequenceQuestion, asked.item_ref, *context, std::nullopt);
  }
  // A function is described by the geometry store.
  if (lumaro::foundation::geometry::is_function(*read))
    return store::geometry::question(db, notebook_id, json::Value{{"item", json::to_value(asked.item_ref)}});
  // The plain form for an item outside those families. The context key is always present: null
  // when the item records no context, otherwise the stored context. A context that is named but
  // cannot be read fails the question.
  json::Value fact = json::Value::object();
  fact["context"] = nullptr;
  if (context)
    fact["context"] = LUMARO_TRY(
        read_json_value(LUMARO_TRY(v3::object_text(db, Table::MathContexts, notebook_id, *context))));
  fact["item"] = read->to_value();
  return fact;
}

}  // namespace

// Success has two shapes: an empty optional when there is nothing to look up, and a filled one
// holding the answer. Callers must tell the empty case apart from an error.
app::Result<std::optional<json::Value>> question_context(base::Connection& connection, std::string_view notebook_id,
                                                         const QuestionContext& context) {
  // These two kinds need no stored fact, so they return before any read.
  if (std::holds_alternative<QuestionContext::Current>(context) ||
      std::holds_alternative<QuestionContext::GuideStep>(context))
    return std::nullopt;
  // The variant holds one alternative at a time, so at most one branch runs, and a failed read
  // leaves the function from inside it. A null data selection becomes an empty optional, because
  // an optional holding a JSON null would count as a selection. For proofs, an empty step id asks
  // about the whole proof. An alternative with no branch here ends in the unknown_command refusal,
  // so a new kind of context needs its own branch.
  json::Value fact;
  if (const auto* step = std::get_if<QuestionContext::WorkingStep>(&context))
    fact = LUMARO_TRY(working_step(connection, notebook_id, *step));
  else if (const auto* asked = std::get_if<QuestionContext::Item>(&context))
    fact = LUMARO_TRY(item(connection, notebook_id, *asked));
  else if (const auto* data = std::get_if<QuestionContext::DataSelection>(&context))
    fact = LUMARO_TRY(store::data::question(
        connection, notebook_id, data->item_ref, data->context_id,
        data->selection.is_null() ? std::nullopt : std::optional<json::Value>(data->selection)));
  else if (const auto* probability = std::get_if<QuestionContext::ProbabilitySelection>(&context))
    fact = LUMARO_TRY(topic_question(connection, notebook_id, kProbabilityQuestion, probability->item_ref,
                                     probability->context_id, json::to_value(probability->selection)));
  else if (const auto* counting = std::get_if<QuestionContext::CountingSelection>(&context))
    fact = LUMARO_TRY(topic_question(connection, notebook_id, kCountingQuestion, counting->item_ref,
                                     counting->context_id, json::to_value(counting->selection)));
  else if (const auto* integer = std::get_if<QuestionContext::IntegerSelection>(&context))
    fact = LUMARO_TRY(topic_question(connection, notebook_id, kIntegerQuestion, integer->item_ref, integer->context_id,
                                     json::to_value(integer->selection)));
  else if (const auto* sequence = std::get_if<QuestionContext::SequenceSelection>(&context))
    fact = LUMARO_TRY(topic_question(connection, notebook_id, kSequenceQuestion, sequence->item_ref,
                                     sequence->context_id, json::to_value(sequence->selection)));
  else if (const auto* passages = std::get_if<QuestionContext::SourceReading>(&context))
    fact = LUMARO_TRY(source_reading(connection, notebook_id, *passages));
  else if (const auto* proof = std::get_if<QuestionContext::LogicProof>(&context))
    fact = LUMARO_TRY(logic::question(connection, notebook_id, proof->proof_ref, std::nullopt));
  else if (const auto* line = std::get_if<QuestionContext::LogicStep>(&context))
    fact = LUMARO_TRY(logic::question(connection, notebook_id, line->proof_ref, line->step_id));
  else if (const auto* object = std::get_if<QuestionContext::GeometryObject>(&context))
    fact = LUMARO_TRY(store::geometry::question(connection, notebook_id,
                                                json::Value{{"constructionRef", json::to_value(object->construction_ref)},
                                                            {"objectRef", json::to_value(object->item_ref)}}));
  else if (const auto* item = std::get_if<QuestionContext::AlgebraItem>(&context))
    fact = LUMARO_TRY(store::connected::question(
        connection, notebook_id, json::Value{{"item", json::to_value(item->item_ref)}, {"scope", json::to_value(item->scope_ref)}}));
  else if (const auto* system = std::get_if<QuestionContext::AlgebraSystem>(&context))
    fact = LUMARO_TRY(store::connected::question(connection, notebook_id, json::Value{{"system", json::to_value(system->system_ref)}}));
  else
    return std::unexpected(model::AppError("unknown_command", "This notebook command is unavailable."));
  // Every kind of question gets this same envelope; only the shape of the fact differs between
  // them.
  json::Value answer = json::Value::object();
  answer["fact"] = std::move(fact);
  // The key stays in the answer, but its value is null for every question answered here.
  answer["mathematicalRevisionId"] = nullptr;
  // The context goes back as it was asked, so the answer itself shows which item, step or
  // selection the fact belongs to.
  answer["questionContext"] = json::to_value(context);
  answer["sourceMaterialPolicy"] = std::string(kSourceMaterialPolicy);
  return std::optional<json::Value>(std::move(answer));
}

}  // namespace lumaro::store::foundation
