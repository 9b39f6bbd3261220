// The notebook library: every notebook newest first, and the short summary of
// each notebook that the library shows a page at a time.
//
// Invariants:
//  - notebooks are listed by `updated_at` descending, then by identifier, an
//    order in which every notebook has one place; a page continues after the
//    (updatedAt, id) of the last notebook received, so notebooks that share a
//    timestamp are neither skipped nor repeated;
//  - one notebook that cannot be read never fails the listing: its summary
//    row keeps its place and carries the failure (see `summary_failure`), and
//    `Store::list` leaves out a notebook whose header row cannot be read;
//  - reads only, on the store's connection, with no transaction of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store {

inline constexpr std::uint64_t kMaxSummaryPage = 200;

// Where a page of summaries starts: after the notebook with this `updatedAt`
// and, when given, this identifier. Without the identifier every notebook of
// that exact time is passed over, as older clients expect.
struct SummaryCursor {
  std::string updated_at;
  std::optional<std::string> id;
};

// The summary of one notebook: {"evaluationArgument", "expression",
// "notebook", "parameter", "questionExcerpt"}, the excerpt being the first 180
// characters of the newest learner's message that is not blank. The expression
// is the authored text of the line a notebook's mathematical document selects
// (with null parameter and evaluation argument), else the current revision's.
// No notebook: "not_found",
// "This notebook is unavailable."; a failure of any of its reads is the answer.
app::Result<json::Value> summary(base::Connection& connection, std::string_view notebook_id);

// The row standing for a notebook whose summary failed: the summary's keys
// with null values and an empty excerpt, `notebook` the header (or, when even
// that cannot be read, just its "id" and "updatedAt"), and "error" the failure.
json::Value summary_failure(json::Value notebook, const model::AppError& error);

// One page of summaries, `limit` kept within 1..200. Notebooks are read in
// one statement for the whole page; should that statement fail (a damaged
// message can make its JSON functions fail), each notebook is read on its own
// so that the failure lands in the row of the notebook that has it.
app::Result<json::Value> summaries(base::Connection& connection, std::uint64_t limit,
                                   const std::optional<SummaryCursor>& cursor);

// The page read one notebook at a time (the fallback above; also what the
// batched read must always agree with).
app::Result<json::Value> summaries_one_by_one(base::Connection& connection, std::uint64_t limit,
                                              const std::optional<SummaryCursor>& cursor);

}  // namespace lumaro::store
