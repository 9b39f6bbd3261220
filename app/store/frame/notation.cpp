/*
 * Adds the notation column to the notebooks table and resolves the codes kept in it. A code enters
 * through asked, which turns a command's payload into a table row's id or the default, and is read
 * back for one notebook through of. Store::notation_of chains the reading side: payload to
 * notebook id, id to stored code, code to table row. That read selects the column by name, so
 * migrate has to have run on the database first.
 */
#include "app/store/frame/notation.hpp"

#include <cstdint>
#include <variant>

#include "app/base/connection.hpp"
#include "app/store/store.hpp"
#include "core/notation/notation.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::notation {
namespace {

constexpr std::uint32_t kVersion = 16;
constexpr std::string_view kDefault = "pt";

constexpr std::string_view kHasColumn =
    "SELECT EXISTS(SELECT 1 FROM pragma_table_info('notebooks') WHERE name='notation')";
constexpr std::string_view kBegin = "BEGIN IMMEDIATE;";
constexpr std::string_view kAddColumn = "ALTER TABLE notebooks ADD COLUMN notation TEXT NOT NULL DEFAULT 'pt';";
constexpr std::string_view kFinish = "PRAGMA user_version=16;COMMIT;";

}  // namespace

app::Status migrate(base::Connection& connection) {
  const std::uint32_t version = LUMARO_TRY(connection.query_row(
      "PRAGMA user_version", {}, [](const base::Row& row) { return row.get<std::uint32_t>(0); }));
  if (version >= kVersion) return {};
  const bool has_column =
      LUMARO_TRY(connection.query_row(kHasColumn, {}, [](const base::Row& row) { return row.get<bool>(0); }));

  // SQLite refuses to add a column twice, so that step is left out when the column exists: a
  // database at version 15 that already has it runs only BEGIN, the version number and COMMIT.
  // user_version is set inside the transaction, so column and number are committed together.
  std::string script(kBegin);
  if (!has_column) script += kAddColumn;
  script += kFinish;
  if (auto done = connection.execute_batch(script); !done) {
    // Leave no transaction open behind a failed step: the connection may
    // outlive this opening attempt.
    (void)connection.execute_batch("ROLLBACK;");
    return std::unexpected(model::AppError(std::move(done).error()));
  }
  return {};
}

std::string asked(const json::Value& payload) {
  if (payload.is_object()) {
    const auto member = payload.find("notation");
    if (member != payload.end() && member->is_string()) {
      // A number, or a text that matches no row, falls through to the default.
      if (const auto* row = ::lumaro::notation::Notation::row(member->get_ref<const std::string&>())) return row->id;
    }
  }
  return std::string(kDefault);
}

app::Result<std::string> of(base::Connection& connection, std::string_view notebook_id) {
  auto code = connection.query_row("SELECT notation FROM notebooks WHERE id=?1", base::Params(notebook_id),
                                   [](const base::Row& row) { return row.get<std::string>(0); });
  if (code) return std::move(*code);
  // Only a missing row becomes not_found; other failures keep their storage error.
  if (std::holds_alternative<base::Error::NoRows>(code.error().kind))
    return std::unexpected(model::AppError("not_found", "This notebook is unavailable."));
  return std::unexpected(model::AppError(std::move(code).error()));
}

}  // namespace lumaro::store::notation

namespace lumaro::store {

app::Result<const ::lumaro::notation::Notation*> Store::notation_of(const json::Value& payload) {
  const auto member = payload.is_object() ? payload.find("notebookId") : payload.end();
  // A payload without a text notebookId is refused before the database is asked.
  if (!payload.is_object() || member == payload.end() || !member->is_string())
    return std::unexpected(model::AppError("invalid_request", "Name the notebook."));
  const std::string code = LUMARO_TRY(notation::of(*connection_, member->get_ref<const std::string&>()));
  return &::lumaro::notation::Notation::of(code);
}

}  // namespace lumaro::store
