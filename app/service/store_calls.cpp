/*
 * Passes the service's commands to the open store and brings each outcome into one shape. The
 * outer optional says whether there was a call to make at all, while the result inside it carries
 * either JSON or the store's error. Most functions here hand the store's answer on as it is, but
 * the notebook list and the single view arrive as models and are turned into JSON first. No state
 * is kept between calls, so the order of calls matters only to the store itself.
 */
#include "app/service/store_calls.hpp"

#include "app/model/notebook.hpp"
#include "app/model/view.hpp"
#include "app/store/requests/guide_attempts.hpp"
#include "app/store/requests/requests.hpp"
#include "app/store/store.hpp"
#include "core/json/record.hpp"

namespace lumaro::service::store_calls {

// ---- offered by the store ----

std::optional<app::Result<std::optional<json::Value>>> replay(store::Store& store, std::string_view name,
                                                              const json::Value& args) {
  return store.replay(name, args);
}

std::optional<Answer> apply_prepared(store::Store& store, std::string_view name, json::Value args,
                                     std::optional<store::v3::PreparedMath> prepared) {
  return store.apply_prepared(name, std::move(args), std::move(prepared));
}

std::optional<Answer> view(store::Store& store, std::string_view notebook_id,
                           const std::optional<std::string>& before_message,
                           const std::optional<std::string>& before_revision) {
  auto view = store.view(notebook_id, before_message, before_revision);
  // A failed read still fills the optional, with the error inside. An empty optional would make
  // the caller report an unknown command and lose the store's reason.
  if (!view) return Answer(std::unexpected(std::move(view.error())));
  return Answer(json::to_value(*view));
}

std::optional<Answer> draft_versions(store::Store& store, std::string_view notebook_id,
                                     const std::optional<std::string>& before_version) {
  return store.draft_versions(notebook_id, before_version);
}

std::optional<Answer> list(store::Store& store) {
  auto notebooks = store.list();
  if (!notebooks) return Answer(std::unexpected(std::move(notebooks.error())));
  // Starting from an explicit array makes a store with no notebooks answer [] and not null.
  json::Value out = json::Value::array();
  for (const model::Notebook& notebook : *notebooks) out.push_back(json::to_value(notebook));
  return Answer(std::move(out));
}

std::optional<Answer> summaries(store::Store& store, std::uint64_t limit, const std::optional<std::string>& before,
                                const std::optional<std::string>& before_id) {
  return store.summaries(limit, before, before_id);
}

void finish_request(store::Store& store, std::string_view request_id, std::string_view status,
                    const json::Value& details) {
  (void)store::requests::finish(store, request_id, status, details);
}

std::optional<Answer> export_notebook(store::Store& store, std::string_view notebook_id) {
  return store.export_notebook(notebook_id);
}

std::optional<Answer> forget_notebook(store::Store& store, const json::Value& args) {
  return store.forget_notebook(args);
}

// ---- not offered by the store yet: each answers nothing ----

std::optional<Answer> guide(store::Store& store, std::string_view notebook_id, std::string_view guide_id) {
  return store::guides::read(store.connection(), notebook_id, guide_id);
}

std::optional<Answer> read_through(store::Store& store, std::string_view name, const json::Value& args) {
  // Store methods that serve several commands get the name again, so that they can tell which one
  // was asked. Methods that serve a single command get the arguments alone. A new read needs its
  // name here as well as in the store method it goes to.
  if (name == "read_page_asset" || name == "read_page_reading" || name == "list_page_imports" ||
      name == "list_page_versions")
    return store.page_read(name, args);
  if (name == "list_math_items" || name == "read_working_step" || name == "list_working_steps")
    return store.foundation_read(name, args);
  if (name == "read_algebra_scope" || name == "read_algebra_system") return store.connected_read(name, args);
  if (name == "read_logic_proof" || name == "read_logic_model" || name == "list_logic_models")
    return store.logic_read(name, args);
  if (name == "read_page_marking") return store.page_marking(args);
  if (name == "read_integer_view") return store.integer_view(args);
  if (name == "read_counting_view") return store.counting_view(args);
  if (name == "read_sequence_view") return store.sequence_view(args);
  if (name == "read_probability_view") return store.probability_view(args);
  if (name == "read_probability_run") return store.probability_run(args);
  if (name == "list_probability_runs") return store.probability_runs(args);
  if (name == "read_data_view" || name == "read_data_import" || name == "read_data_original" ||
      name == "read_data_cell_origin")
    return store.data_read(name, args);
  // The arguments are not read: every notebook of the store is listed.
  if (name == "list_page_markings") return store.page_marking_summaries();
  // No name matched. The empty optional is not an error of the store: it tells the caller that
  // this command is not a read known here.
  return std::nullopt;
}


}  // namespace lumaro::service::store_calls
