// Reads of a mathematics revision's companions: where its text came from (its
// input origin) and its cached computed result with its evaluation.
//
// A revision is immutable, so its origin and its result never change once
// stored; both tables are written with INSERT OR IGNORE and never updated.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/model/error.hpp"
#include "app/model/math.hpp"
#include "app/model/origin.hpp"
#include "core/json/json.hpp"
#include "core/workbench/math_result.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::v3 {

// None without a revision id, or when no origin is stored for it.
app::Result<std::optional<model::InputOrigin>> origin(base::Connection& connection,
                                                      std::optional<std::string_view> math_id);

struct CachedResult {
  std::optional<MathResult> result;
  std::optional<model::Evaluation> evaluation;
};

// Neither without a revision id or when nothing is cached for it.
app::Result<CachedResult> cached_result(base::Connection& connection, std::optional<std::string_view> math_id);

// Stores a revision's result and evaluation unless a row is kept for it
// already: the first row stored for a revision stays.
app::Status cache_result(base::Connection& connection, std::string_view math_id, const MathResult& result,
                         const std::optional<model::Evaluation>& evaluation);

// The objects a notebook's export holds for the rows of the two tables, keys
// in sorted order: {"mathRevisionId", "origin"} for an input origin and
// {"evaluation", "mathRevisionId", "result"} for a cached result (evaluation
// null for a NULL column). A stored text that is not JSON: "invalid_data".
app::Result<json::Value> origin_export_row(std::string_view math_id, std::string_view data);
app::Result<json::Value> result_export_row(std::string_view math_id, std::string_view result_json,
                                           const std::optional<std::string>& evaluation_json);

}  // namespace lumaro::store::v3
