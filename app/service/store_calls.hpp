// The store calls the service makes, in one place.
//
// Each function makes one synchronous call on the open store (the caller holds
// the store guard) and answers its result, or nothing while the store does not
// offer that call yet. An arm that gets nothing answers "unknown_command", so a
// command whose store side is not built yet is refused alike everywhere; when
// the store gains a call, only its function here changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/model/error.hpp"
#include "app/store/math/math_context.hpp"
#include "core/json/json.hpp"

namespace lumaro::store {
class Store;
}

namespace lumaro::service::store_calls {

using Answer = app::Result<json::Value>;

// ---- the command frame ----
// The stored answer of a known commandId, or nothing for a new command.
std::optional<app::Result<std::optional<json::Value>>> replay(store::Store& store, std::string_view name,
                                                              const json::Value& args);
// Applies a store command with the mathematics prepared for it, if any.
std::optional<Answer> apply_prepared(store::Store& store, std::string_view name, json::Value args,
                                     std::optional<store::v3::PreparedMath> prepared = std::nullopt);
// Forgets a notebook and everything it owns.
std::optional<Answer> forget_notebook(store::Store& store, const json::Value& args);

// ---- reads ----
std::optional<Answer> list(store::Store& store);
// A page of notebook summaries after the notebook (before, before_id).
std::optional<Answer> summaries(store::Store& store, std::uint64_t limit, const std::optional<std::string>& before,
                                const std::optional<std::string>& before_id);
std::optional<Answer> view(store::Store& store, std::string_view notebook_id,
                           const std::optional<std::string>& before_message,
                           const std::optional<std::string>& before_revision);
std::optional<Answer> draft_versions(store::Store& store, std::string_view notebook_id,
                                     const std::optional<std::string>& before_version);
std::optional<Answer> export_notebook(store::Store& store, std::string_view notebook_id);
std::optional<Answer> guide(store::Store& store, std::string_view notebook_id, std::string_view guide_id);
// The reads that pass the arguments on unchanged (page, data, topic view,
// logic, connected-algebra and document reads), chosen by the command name.
std::optional<Answer> read_through(store::Store& store, std::string_view name, const json::Value& args);

// ---- requests ----
// Ends a running request; the outcome is not used.
void finish_request(store::Store& store, std::string_view request_id, std::string_view status,
                    const json::Value& details);
// Ends the one running page extraction job of the store as "interrupted".
void end_running_page_job(store::Store& store);

}  // namespace lumaro::service::store_calls
