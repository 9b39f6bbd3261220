/*
 * Reads a notebook's header row into the model and normalises titles. The lookup in notebook
 * passes its row to header_row, whose read errors come back in the same result as a missing row
 * and are told apart there. The title check touches no database, and callers have to store the
 * string it returns rather than the raw one.
 */
#include "app/store/frame/notebook.hpp"

#include <cstdint>

#include "app/base/connection.hpp"
#include "app/base/text.hpp"
#include "app/store/schema.hpp"
#include "core/support/result.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::store {
namespace {

constexpr std::string_view kHeader =
    "SELECT id,title,revision,current_math_id,updated_at,notation FROM notebooks WHERE id=?1";

}  // namespace

base::Result<model::Notebook> header_row(const base::Row& row) {
  model::Notebook notebook;
  notebook.id = LUMARO_TRY(row.get<std::string>(0));
  notebook.title = LUMARO_TRY(row.get<std::string>(1));
  const std::int64_t revision = LUMARO_TRY(row.get<std::int64_t>(2));
  // The revision only ever counts up from 1; a negative one is damage.
  if (revision < 0) return std::unexpected(base::Error::read("a notebook revision is negative"));
  // The sign is checked first because this cast would turn -1 into 18446744073709551615.
  notebook.revision = static_cast<std::uint64_t>(revision);
  // NULL is a valid value here and reads as an empty optional.
  notebook.current_math_revision_id = LUMARO_TRY(row.get<std::optional<std::string>>(3));
  notebook.updated_at = LUMARO_TRY(row.get<std::string>(4));
  notebook.notation = LUMARO_TRY(row.get<std::string>(5));
  notebook.schema_version = kSchemaVersion;
  return notebook;
}

app::Result<model::Notebook> notebook(base::Connection& connection, std::string_view notebook_id) {
  auto found = connection.query_row_kept(kHeader, notebook_id, header_row);
  if (!found) {
    if (std::holds_alternative<base::Error::NoRows>(found.error().kind))
      return std::unexpected(model::AppError("not_found", "This notebook is unavailable."));
    return std::unexpected(model::AppError(std::move(found).error()));
  }
  return std::move(*found);
}

app::Result<std::string> title(std::string_view raw) {
  const std::string_view trimmed = base::trim_white_space(raw);
  // Counted after trimming and in scalar values, not bytes: 200 letters é take 400 bytes and pass,
  // while a title of spaces alone counts 0 and is refused.
  const std::size_t length = core::utf8_scalar_count(trimmed);
  if (length == 0 || length > kMaxTitle)
    return std::unexpected(model::AppError("invalid_request", "Use a notebook name between 1 and 200 characters."));
  return std::string(trimmed);
}

}  // namespace lumaro::store
