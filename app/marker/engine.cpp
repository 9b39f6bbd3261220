// The Engine's notebook: making it, keeping the view, changing it inside the
// revision envelope, and giving it written lines as accepted items.
//
// The marker never computes a revision: every change carries the revision of
// the view it holds, and after every change, refused or not, the view is
// brought to what the store now holds (from the change's receipt, or read
// again), so the next change carries the revision the store now holds.
#include "app/marker/engine.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "app/digest/digest.hpp"
#include "app/marker/answers.hpp"
#include "core/reading/reading.hpp"

namespace lumaro::service::marker {

Send send_to(std::shared_ptr<AppService> service) {
  return [service = std::move(service)](std::string name, json::Value args) {
    return service->command(std::move(name), std::move(args));
  };
}

Task<app::Result<Engine>> Engine::open(Send send, const notation::Notation* row) {
  json::Value args = json::Value::object();
  args["commandId"] = digest::uuid_v4();
  args["title"] = "Marca\u00e7\u00e3o";
  args["notation"] = row->id;
  Task<Answer> create = send("create_notebook", std::move(args));
  Answer created = co_await create;
  if (!created) co_return std::unexpected(std::move(created.error()));
  Engine engine(std::move(send), row, std::move(*created));
  Task<app::Status> opened = engine.reopen();
  app::Status reopened = co_await opened;
  if (!reopened) co_return std::unexpected(std::move(reopened.error()));
  co_return engine;
}

const std::string& Engine::reading_of(std::string_view text) const {
  if (readings_in_ != notation) {
    readings_.clear();
    readings_in_ = notation;
  }
  const auto found = readings_.find(text);
  if (found != readings_.end()) return found->second;
  return readings_.emplace(std::string(text), lumaro::marking::reading::reading_in(text, *notation)).first->second;
}

json::Value Engine::notebook() const { return at(view, {"notebook", "id"}); }

Task<app::Status> Engine::reopen() {
  json::Value args = json::Value::object();
  args["notebookId"] = notebook();
  Task<Answer> open = send("open_notebook", std::move(args));
  Answer opened = co_await open;
  if (!opened) co_return std::unexpected(std::move(opened.error()));
  view = std::move(*opened);
  co_return app::Status{};
}

std::map<put_in::Key, Known> Engine::known_at(std::size_t at_line) const {
  std::vector<const Known*> counted;
  for (const Known& value : known)
    if (value.line <= at_line) counted.push_back(&value);
  std::stable_sort(counted.begin(), counted.end(), [](const Known* a, const Known* b) { return a->line < b->line; });
  std::map<put_in::Key, Known> latest;
  for (const Known* value : counted) latest.insert_or_assign(value->key, *value);
  return latest;
}

namespace {

// What the Engine reads of its view, each as the notebook's view names it and
// as a receipt's changes carry it when the change touched it.
constexpr std::string_view kFollowed[] = {"mathDocument", "draft", "mathReviewBatchId"};

// Brings `view` to the state a change left, from the change's receipt, when
// the receipt is one the store made for this notebook and the view it would
// re-open to can be told from it: the receipt's notebook is the notebook's
// record as it is now, and each part the Engine reads is either in the
// receipt's changes (read in the change's own transaction, after its writes,
// by the same reads the view makes) or was left as it was by the change (its
// head, its draft and its newest review batch did not move, and what the
// Engine reads of them are records that never change once stored). A notebook
// with expression mathematics is re-opened instead: opening it may compute
// and keep that mathematics' result. False, and `view` untouched, otherwise.
bool follow_receipt(json::Value& view, json::Value& receipt) {
  if (!view.is_object() || !receipt.is_object() || text_at(receipt, {"kind"}) != "notebookMutation") return false;
  const auto changes = receipt.find("changes");
  const auto record = receipt.find("notebook");
  if (changes == receipt.end() || record == receipt.end() || !changes->is_object() || !record->is_object()) return false;
  if (changes->contains("mathematics") || !at_ref(*record, {"currentMathRevisionId"}).is_null()) return false;
  const json::Value& id = at_ref(*record, {"id"});
  if (!id.is_string() || id != at_ref(view, {"notebook", "id"})) return false;
  view["notebook"] = std::move(*record);
  for (std::string_view key : kFollowed) {
    const auto found = changes->find(std::string(key));
    if (found != changes->end()) view[std::string(key)] = std::move(*found);
  }
  return true;
}

}  // namespace

Task<app::Result<Exchange>> Engine::change(std::string name, json::Value payload) {
  json::Value envelope = json::Value::object();
  envelope["commandId"] = digest::uuid_v4();
  envelope["notebookId"] = notebook();
  envelope["expectedRevision"] = at(view, {"notebook", "revision"});
  envelope["payload"] = std::move(payload);
  Task<Answer> sent = send(std::move(name), std::move(envelope));
  Answer answered = co_await sent;
  Exchange held;
  // A change that went through says in its receipt what it changed: the view
  // follows it there instead of reading the whole notebook again.
  if (answered && follow_receipt(view, *answered)) co_return held;
  if (!answered) held.refused = std::move(answered.error());
  Task<app::Status> open = reopen();
  app::Status reopened = co_await open;
  if (!reopened) co_return std::unexpected(std::move(reopened.error()));
  // A store that could not keep the change (a full disk, a lost folder) is
  // the run's failure, never a judgement about the line it carried.
  if (held.refused && held.refused->code.starts_with("storage_")) co_return std::unexpected(std::move(*held.refused));
  co_return held;
}

namespace {

// The code of a line the review did not read as exactly one meaning.
std::string not_accepted_code(const json::Value& first) {
  const json::Value& diagnostic = at_ref(first, {"diagnostic"});
  if (const json::Value& code = at_ref(diagnostic, {"code"}); code.is_string()) return code.get<std::string>();
  if (!present(diagnostic)) return "interpretation_needed";
  return "";
}

}  // namespace

Task<app::Result<Given>> Engine::give(std::string text) {
  json::Value draft = json::Value::object();
  draft["expression"] = std::move(text);
  draft["intent"] = "detach";
  Task<app::Result<Exchange>> saving = change("save_expression_draft", std::move(draft));
  app::Result<Exchange> saved = co_await saving;
  if (!saved) co_return std::unexpected(std::move(saved.error()));
  if (saved->refused) co_return Given{std::nullopt, saved->refused->code};

  json::Value prepare = json::Value::object();
  const json::Value& document = at_ref(view, {"mathDocument"});
  prepare["draftVersionId"] = at(view, {"draft", "id"});
  prepare["baseDocumentId"] = document.is_null() ? json::Value() : at(document, {"document", "id"});
  Task<app::Result<Exchange>> preparing = change("prepare_math_items", std::move(prepare));
  app::Result<Exchange> prepared = co_await preparing;
  if (!prepared) co_return std::unexpected(std::move(prepared.error()));
  if (prepared->refused) co_return Given{std::nullopt, prepared->refused->code};

  json::Value review_args = json::Value::object();
  review_args["notebookId"] = notebook();
  review_args["batchId"] = at(view, {"mathReviewBatchId"});
  Task<Answer> reviewing = send("review_math_items", std::move(review_args));
  Answer review = co_await reviewing;
  if (!review) co_return std::unexpected(std::move(review.error()));

  const json::Value& items = at_ref(*review, {"items"});
  const std::size_t count = items.is_array() ? items.size() : 0;
  const json::Value& first = count > 0 ? items[0] : null_value();
  if (count != 1 || !present(at_ref(first, {"meaning", "payload", "kind"})))
    co_return Given{std::nullopt, not_accepted_code(first)};

  json::Value accept = json::Value::object();
  accept["batchId"] = at(*review, {"batchId"});
  accept["baseDocumentId"] = at(*review, {"baseDocumentId"});
  accept["choices"] = json::Value::array({json::Value{{"mode", "acceptMeaning"}}});
  Task<app::Result<Exchange>> accepting = change("accept_math_items", std::move(accept));
  app::Result<Exchange> accepted = co_await accepting;
  if (!accepted) co_return std::unexpected(std::move(accepted.error()));
  if (accepted->refused) co_return Given{std::nullopt, accepted->refused->code};

  const json::Value& list = at_ref(view, {"mathDocument", "document", "items"});
  const json::Value& last = list.is_array() && !list.empty() ? list.back() : null_value();
  co_return Given{reference(at(last, {"itemId"}), at(last, {"versionId"})), ""};
}

}  // namespace lumaro::service::marker
