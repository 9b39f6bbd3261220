#include "app/store/documents.hpp"

#include "app/base/connection.hpp"
#include "core/result.hpp"

namespace lumaro::store::foundation {
namespace {

model::AppError unavailable() { return model::AppError("unknown_command", "This notebook command is unavailable."); }

}  // namespace

app::Result<std::optional<std::string>> head(base::Connection& connection, std::string_view notebook_id) {
  auto found = connection.query_row_kept("SELECT document_id FROM math_document_heads WHERE notebook_id=?1", notebook_id,
                                    [](const base::Row& row) { return row.get<std::optional<std::string>>(0); });
  if (found) return std::move(*found);
  if (std::holds_alternative<base::Error::NoRows>(found.error().kind)) return std::nullopt;
  return std::unexpected(model::AppError(std::move(found).error()));
}

app::Result<json::Value> projection(base::Connection& connection, std::string_view notebook_id) {
  if (LUMARO_TRY(head(connection, notebook_id))) return std::unexpected(unavailable());
  return json::Value(nullptr);
}

app::Status reconcile(base::Connection& connection, std::string_view notebook_id, bool) {
  if (LUMARO_TRY(head(connection, notebook_id))) return std::unexpected(unavailable());
  return {};
}

}  // namespace lumaro::store::foundation
