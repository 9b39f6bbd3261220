/*
 * Stores and reads back the computed result of a mathematics revision, reads its input origin, and
 * shapes both as export entries. Records are kept as JSON text under the revision's identifier. A
 * revision without a row gives an empty answer, while database and parse errors are passed on. The
 * first result stored for a revision stays, since later inserts are ignored.
 */
#include "app/store/math/math_cache.hpp"

#include <string>

#include "app/base/connection.hpp"
#include "app/store/records.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::v3 {
namespace {

constexpr std::string_view kOrigin = "SELECT data FROM math_input_origins WHERE math_id=?1";
constexpr std::string_view kCacheResult = "INSERT OR IGNORE INTO math_results VALUES(?1,?2,?3)";
// ResultRow is filled by position, so the result must stay the first column.
constexpr std::string_view kResult = "SELECT result_json,evaluation_json FROM math_results WHERE math_id=?1";

struct ResultRow {
  std::string result;
  std::optional<std::string> evaluation;
};

}  // namespace

// Empty in three cases: no identifier was given, no row exists, or the row's data is NULL.
app::Result<std::optional<model::InputOrigin>> origin(base::Connection& connection,
                                                      std::optional<std::string_view> math_id) {
  if (!math_id) return std::nullopt;
  auto found = connection.query_row_kept(kOrigin, *math_id,
                                    [](const base::Row& row) { return row.get<std::optional<std::string>>(0); });
  if (!found) {
    // Only a missing row means "no origin"; another database error must not be mistaken for one.
    if (std::holds_alternative<base::Error::NoRows>(found.error().kind)) return std::nullopt;
    return std::unexpected(model::AppError(std::move(found).error()));
  }
  // `found` holds the outcome of the query and `*found` the nullable column, hence the second
  // dereference when parsing.
  if (!*found) return std::nullopt;
  return LUMARO_TRY(read_json<model::InputOrigin>(**found));
}

// A default CachedResult means nothing is cached, whether the identifier or the row is missing. A
// row whose text does not parse is an error and does not count as missing.
app::Result<CachedResult> cached_result(base::Connection& connection, std::optional<std::string_view> math_id) {
  if (!math_id) return CachedResult{};
  auto found = connection.query_row_kept(kResult, *math_id, [](const base::Row& row) -> base::Result<ResultRow> {
    return ResultRow{LUMARO_TRY(row.get<std::string>(0)), LUMARO_TRY(row.get<std::optional<std::string>>(1))};
  });
  if (!found) {
    if (std::holds_alternative<base::Error::NoRows>(found.error().kind)) return CachedResult{};
    return std::unexpected(model::AppError(std::move(found).error()));
  }
  CachedResult cached;
  cached.result = LUMARO_TRY(read_json<MathResult>(found->result));
  if (found->evaluation) cached.evaluation = LUMARO_TRY(read_json<model::Evaluation>(*found->evaluation));
  return cached;
}

app::Status cache_result(base::Connection& connection, std::string_view math_id, const MathResult& result,
                         const std::optional<model::Evaluation>& evaluation) {
  const std::string result_text = json::to_text(result);
  // Left empty it is bound as NULL, which cached_result reads back as no evaluation.
  std::optional<std::string> evaluation_text;
  if (evaluation) evaluation_text = json::to_text(*evaluation);
  LUMARO_CHECK(connection.execute_kept(kCacheResult, {math_id, result_text, evaluation_text}));
  // The receipt and the view read these texts back at once. (An ignored insert
  // leaves an older row whose texts are not these; keeping these does no harm.)
  remember_written(result_text, result);
  if (evaluation) remember_written(*evaluation_text, *evaluation);
  return {};
}

// Only the record is parsed; the identifier goes in as a plain string. A record that does not
// parse gives an error in place of a row.
app::Result<json::Value> origin_export_row(std::string_view math_id, std::string_view data) {
  json::Value row = json::Value::object();
  row["mathRevisionId"] = math_id;
  row["origin"] = LUMARO_TRY(read_json_value(data));
  return row;
}

app::Result<json::Value> result_export_row(std::string_view math_id, std::string_view result_json,
                                           const std::optional<std::string>& evaluation_json) {
  json::Value row = json::Value::object();
  // Without an evaluation the member is still present, as null, so a reader finds the same three
  // members in each row.
  row["evaluation"] = evaluation_json ? LUMARO_TRY(read_json_value(*evaluation_json)) : json::Value(nullptr);
  row["mathRevisionId"] = math_id;
  row["result"] = LUMARO_TRY(read_json_value(result_json));
  return row;
}

}  // namespace lumaro::store::v3
