#include "app/service/store_calls.hpp"

#include "app/store/store.hpp"

namespace lumaro::service::store_calls {

// Not offered by the store yet: each answers nothing.

std::optional<app::Result<std::optional<json::Value>>> replay(store::Store&, std::string_view, const json::Value&) {
  return std::nullopt;
}

std::optional<Answer> apply_prepared(store::Store&, std::string_view, const json::Value&) { return std::nullopt; }

std::optional<Answer> view(store::Store&, std::string_view, const std::optional<std::string>&,
                           const std::optional<std::string>&) {
  return std::nullopt;
}

std::optional<Answer> draft_versions(store::Store&, std::string_view, const std::optional<std::string>&) {
  return std::nullopt;
}

std::optional<Answer> forget_notebook(store::Store&, const json::Value&) { return std::nullopt; }

std::optional<Answer> list(store::Store&) { return std::nullopt; }

std::optional<Answer> summaries(store::Store&, std::uint64_t, const std::optional<std::string>&) {
  return std::nullopt;
}

std::optional<Answer> export_notebook(store::Store&, std::string_view) { return std::nullopt; }

std::optional<Answer> guide(store::Store&, std::string_view, std::string_view) { return std::nullopt; }

std::optional<Answer> read_through(store::Store&, std::string_view, const json::Value&) { return std::nullopt; }

void finish_request(store::Store&, std::string_view, std::string_view, const json::Value&) {}

void end_running_page_job(store::Store&) {}

}  // namespace lumaro::service::store_calls
