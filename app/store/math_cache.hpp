// Reads of a mathematics revision's companions: where its text came from (its
// input origin) and its cached computed result with its evaluation.
//
// A revision is immutable, so its origin and its result never change once
// stored; both tables are written with INSERT OR IGNORE and never updated.
#pragma once

#include <optional>
#include <string_view>

#include "app/model/error.hpp"
#include "app/model/math.hpp"
#include "app/model/origin.hpp"
#include "core/math_result.hpp"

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

}  // namespace lumaro::store::v3
