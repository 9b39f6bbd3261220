#include "app/store/document/documents.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_set>
#include <vector>

#include "app/base/connection.hpp"
#include "app/foundation/document.hpp"
#include "app/store/document/projection_steps.hpp"
#include "app/store/document/topics/connected.hpp"
#include "app/store/document/topics/counting.hpp"
#include "app/store/document/topics/data.hpp"
#include "app/store/document/topics/geometry.hpp"
#include "app/store/document/topics/integers.hpp"
#include "app/store/document/topics/logic.hpp"
#include "app/store/document/topics/probability.hpp"
#include "app/store/document/topics/sequences.hpp"
#include "app/store/records.hpp"
#include "core/json/members.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::foundation {
namespace {

constexpr std::size_t kListed = 50;
constexpr std::string_view kMathView = "SELECT data FROM math_view_state WHERE notebook_id=?1";
constexpr std::string_view kRun = "SELECT data FROM probability_runs WHERE notebook_id=?1 AND id=?2";

using json::member;

// The runs the probability view's lines show as trials: {"contextId",
// "itemRef"} of each stored run under its id. A run no longer stored is left
// out.
app::Result<json::Value> run_targets(base::Connection& connection, std::string_view notebook_id,
                                     const json::Value& view) {
  json::Value targets = json::Value::object();
  const json::Value* lines = member(view, "items");
  if (lines == nullptr || !lines->is_object()) return targets;
  for (const auto& [key, line] : lines->items()) {
    const json::Value* selection = member(line, "selection");
    const json::Value* kind = selection != nullptr ? member(*selection, "kind") : nullptr;
    const json::Value* run_id = selection != nullptr ? member(*selection, "runId") : nullptr;
    if (kind == nullptr || *kind != "trial" || run_id == nullptr || !run_id->is_string()) continue;
    const std::string& id = run_id->get_ref<const std::string&>();
    const std::optional<std::string> stored = LUMARO_TRY(optional_row(connection.query_row_kept(
        kRun, {notebook_id, id}, [](const base::Row& row) { return row.get<std::string>(0); })));
    if (!stored) continue;
    const json::Value run = LUMARO_TRY(read_json_value(*stored));
    const json::Value* context = member(run, "contextId");
    const json::Value* item = member(run, "itemRef");
    targets[id] = json::Value{{"contextId", context != nullptr ? *context : json::Value(nullptr)},
                              {"itemRef", item != nullptr ? *item : json::Value(nullptr)}};
  }
  return targets;
}

// The parts of the topics whose stores answer for them.
app::Status add_topic_parts(base::Connection& connection, std::string_view notebook_id,
                            const lumaro::foundation::Document& document, json::Value& out) {
  const auto view_of = [](json::Value view) { return json::Value{{"viewState", std::move(view)}}; };
  out["data"] = view_of(LUMARO_TRY(data::view(connection, notebook_id)));
  json::Value probability = LUMARO_TRY(probability::view(connection, notebook_id));
  out["probability"] = json::Value{{"runTargets", LUMARO_TRY(run_targets(connection, notebook_id, probability))},
                                   {"viewState", std::move(probability)}};
  out["counting"] = view_of(LUMARO_TRY(counting::view(connection, notebook_id)));
  out["integers"] = view_of(LUMARO_TRY(integers::view(connection, notebook_id)));
  out["sequences"] = view_of(LUMARO_TRY(sequences::view(connection, notebook_id)));
  out["geometry"] = LUMARO_TRY(geometry::project(connection, notebook_id, document.constructions));
  out["connected"] = LUMARO_TRY(connected::project(connection, notebook_id, document));
  out["logic"] = LUMARO_TRY(logic::project(connection, notebook_id, document));
  return {};
}

// What a projection shows that follows from one document version alone: the
// document's JSON form and the summaries of its first lines (less the lines a
// logic step concluded). A document version never changes once stored, and
// neither do the item versions and steps it names, so this is worked out once
// per stored text and shared by every later projection of that version.
struct Listing {
  std::shared_ptr<const lumaro::foundation::Document> document;
  json::Value form;
  std::vector<json::Value> items;
  // The place in `items` of each item version summarised there, so that the
  // next version of the notebook's document (which mostly lists the same
  // item versions) takes their summaries from here instead of reading them.
  std::map<std::string, std::size_t, std::less<>> at_version;
  // What each working step of the document that was read concludes (see
  // step_conclusions), by step id, for the next version likewise: it holds
  // the same steps and one or two more, and reading them all again would
  // make each line of a long page cost more than the one before.
  std::map<std::string, std::optional<std::string>, std::less<>> concluded;
};

// The listings of the documents projected last, by their stored text.
// Invariants: a hit compares the whole text, never the hash alone; only a
// listing whose every read succeeded is kept; an entry is never changed, so
// the projections sharing it cannot see another; one entry per slot; any
// thread may read, the mutex held only while a slot is looked at or filled.
class Listings {
 public:
  std::shared_ptr<const Listing> find(std::string_view text, std::size_t hash) {
    std::lock_guard<std::mutex> held(mutex_);
    const Entry& entry = slots_[hash % kSlots];
    if (entry.listing == nullptr || entry.hash != hash || entry.text != text) return nullptr;
    return entry.listing;
  }

  void keep(std::string_view text, std::size_t hash, std::string_view notebook_id,
            std::shared_ptr<const Listing> listing) {
    Entry entry{hash, std::string(text), listing};
    std::shared_ptr<const Listing> replaced;
    std::lock_guard<std::mutex> held(mutex_);
    std::swap(slots_[hash % kSlots], entry);
    if (last_.size() >= kNotebooks && !last_.contains(notebook_id)) last_.clear();
    auto [at, added] = last_.try_emplace(std::string(notebook_id), listing);
    if (!added) replaced = std::exchange(at->second, std::move(listing));
  }

  // The listing made last for a document of the notebook.
  std::shared_ptr<const Listing> last(std::string_view notebook_id) {
    std::lock_guard<std::mutex> held(mutex_);
    const auto found = last_.find(notebook_id);
    return found == last_.end() ? nullptr : found->second;
  }

 private:
  // Enough for the notebooks a learner moves between.
  static constexpr std::size_t kSlots = 64;
  static constexpr std::size_t kNotebooks = 16;

  struct Entry {
    std::size_t hash = 0;
    std::string text;
    std::shared_ptr<const Listing> listing;
  };

  std::mutex mutex_;
  std::array<Entry, kSlots> slots_;
  std::map<std::string, std::shared_ptr<const Listing>, std::less<>> last_;
};

Listings& listings() {
  static Listings kept;
  return kept;
}

app::Result<std::shared_ptr<const Listing>> listing(base::Connection& connection, std::string_view notebook_id,
                                                    const std::string& text) {
  const std::size_t hash = std::hash<std::string_view>{}(text);
  if (std::shared_ptr<const Listing> known = listings().find(text, hash)) return known;
  auto made = std::make_shared<Listing>();
  made->document = LUMARO_TRY(shared_remembered<lumaro::foundation::Document>(text));
  const lumaro::foundation::Document& document = *made->document;
  const std::shared_ptr<const Listing> earlier = listings().last(notebook_id);
  const KnownConclusion known_conclusion = [&earlier](const std::string& step_id) -> const std::optional<std::string>* {
    if (earlier == nullptr) return nullptr;
    const auto found = earlier->concluded.find(step_id);
    return found == earlier->concluded.end() ? nullptr : &found->second;
  };
  const std::vector<StepConclusion> concluded =
      step_conclusions(connection, notebook_id, document.working_step_ids, known_conclusion);
  std::unordered_set<std::string> hidden;
  for (std::size_t at = 0; at < concluded.size(); ++at) {
    if (concluded[at].item_id) hidden.insert(*concluded[at].item_id);
    // A step not read this time is read again next time, as before.
    if (concluded[at].read) made->concluded.emplace(document.working_step_ids[at], concluded[at].item_id);
  }
  const KnownSummary known = [&earlier](const std::string& version_id) -> const json::Value* {
    if (earlier == nullptr) return nullptr;
    const auto found = earlier->at_version.find(version_id);
    return found == earlier->at_version.end() ? nullptr : &earlier->items[found->second];
  };
  made->items = LUMARO_TRY(item_summaries(connection, notebook_id, document.items, hidden, kListed, known));
  for (std::size_t at = 0; at < made->items.size(); ++at)
    if (const std::string* version = json::text_member(made->items[at], "versionId")) made->at_version.emplace(*version, at);
  made->form = document.to_value();
  std::shared_ptr<const Listing> kept = std::move(made);
  listings().keep(text, hash, notebook_id, kept);
  return kept;
}

}  // namespace

app::Result<std::optional<std::string>> head(base::Connection& connection, std::string_view notebook_id) {
  auto found = connection.query_row_kept("SELECT document_id FROM math_document_heads WHERE notebook_id=?1", notebook_id,
                                    [](const base::Row& row) { return row.get<std::optional<std::string>>(0); });
  if (found) return std::move(*found);
  if (std::holds_alternative<base::Error::NoRows>(found.error().kind)) return std::nullopt;
  return std::unexpected(model::AppError(std::move(found).error()));
}

app::Result<json::Value> projection(base::Connection& connection, std::string_view notebook_id) {
  const std::optional<std::string> document_id = LUMARO_TRY(head(connection, notebook_id));
  if (!document_id) return json::Value(nullptr);
  // The document is read once here and shared by every part of the projection.
  const std::shared_ptr<const Listing> listed =
      LUMARO_TRY(listing(connection, notebook_id,
                         LUMARO_TRY(v3::object_text(connection, Table::MathDocuments, notebook_id, *document_id))));
  const lumaro::foundation::Document& document = *listed->document;

  const std::optional<std::string> stored = LUMARO_TRY(optional_row(
      connection.query_row_kept(kMathView, notebook_id, [](const base::Row& row) { return row.get<std::string>(0); })));
  json::Value view_state = stored ? LUMARO_TRY(read_json_value(*stored)) : json::Value::object();

  // The selected line may be any line of the document, listed or not.
  json::Value selected(nullptr);
  const json::Value* wanted = member(view_state, "selectedItemId");
  if (wanted != nullptr && wanted->is_string() &&
      std::any_of(document.items.begin(), document.items.end(), [&](const lumaro::foundation::ItemRef& ref) {
        return ref.item_id == wanted->get_ref<const std::string&>();
      }))
    selected = *wanted;
  if (selected.is_null() && !document.items.empty()) selected = document.items.front().item_id;

  json::Value item_view(nullptr);
  const json::Value* lines = member(view_state, "items");
  const json::Value* line =
      lines != nullptr ? member(*lines, selected.is_string() ? selected.get_ref<const std::string&>() : std::string())
                       : nullptr;
  if (line != nullptr) item_view = *line;

  json::Value out = json::Value::object();
  LUMARO_CHECK(add_topic_parts(connection, notebook_id, document, out));
  out["document"] = listed->form;
  out["itemCount"] = document.items.size();
  out["itemView"] = std::move(item_view);
  out["items"] = json::Value(listed->items);
  out["nextItemCursor"] = document.items.size() > kListed ? json::Value(kListed) : json::Value(nullptr);
  out["selectedItemId"] = std::move(selected);
  out["viewState"] = std::move(view_state);
  return out;
}

}  // namespace lumaro::store::foundation
