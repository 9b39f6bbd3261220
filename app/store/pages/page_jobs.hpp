// The queue of page extractions: one job row per request and one attempt row
// per page, in page_extraction_jobs and page_extraction_attempts.
//
// The store makes no outside request. The service's extraction loop admits a
// job, then takes the next attempt, has its image read, and hands the outcome
// back, one short store step at a time; cancellation, shutdown, listings and
// other commands may come between any two steps. The store keeps a job's rows
// on their allowed transitions whatever order those steps arrive in:
//  - a job that is not 'pending' hands out nothing;
//  - an attempt already ended keeps its final status when its outcome arrives
//    late, and no reading is written for it;
//  - at most one job is active ('pending' or 'save-failed') in the whole
//    store, checked inside the admitting transaction.
// Every statement that changes a row's status column sets the "status" member
// of its data to the same text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/model/error.hpp"
#include "app/providers/pages.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store {

class Store;

// What an attempt ended with: a reading or the failure of reading.
using PageOutcome = std::variant<providers::pages::PageRecognition, model::AppError>;

// An attempt handed out: its record as stored ("status" "pending"), the image
// bytes to send (none when an earlier reading is reused) and that reading.
struct NextPageAttempt {
  json::Value data;
  std::vector<std::uint8_t> bytes;
  std::optional<providers::pages::PageRecognition> cached;
};

namespace pages {

inline constexpr std::size_t kMaxExtractionPages = 20;
inline constexpr std::string_view kRecognitionProfile = "mathpix-page-v1";

// The store's clock text, "%Y-%m-%dT%H:%M:%fZ" in UTC.
app::Result<std::string> now(base::Connection& connection);

}  // namespace pages

namespace pages::jobs {

// The record of the latest finished ('complete' or 'empty') attempt of the
// notebook on the prepared image with this hash, or none.
app::Result<std::optional<json::Value>> cached(base::Connection& connection, std::string_view notebook_id,
                                               std::string_view prepared_hash);

// Sets a job's status column and record together; an unknown job changes nothing.
app::Status set_job_status(base::Connection& connection, std::string_view job_id, std::string_view status);

// The oldest active job of the store as {attempts, jobId, notebookId, status,
// title}, or null.
app::Result<json::Value> global_activity(base::Connection& connection);

// An attempt of the notebook with "status" taken from its row; another
// notebook's or none: "invalid_request".
app::Result<json::Value> attempt(base::Connection& connection, std::string_view notebook_id,
                                 std::string_view attempt_id);

}  // namespace pages::jobs

// The operations behind Store's extraction methods, on the store's connection
// (see store.hpp for what each does). Those that write settle a commit the
// disk refused by what the store holds (Store::commit_settled).
namespace pages::queue {

app::Result<json::Value> admit(Store& store, const json::Value& arguments, bool available);
app::Result<std::optional<NextPageAttempt>> next(Store& store, std::string_view job_id);
app::Result<bool> finish(Store& store, std::string_view attempt_id, const PageOutcome& outcome);
app::Result<bool> cancel(Store& store, std::string_view notebook_id, std::string_view job_id, std::string_view status);
app::Result<bool> end_recovery(Store& store, std::string_view job_id);
// list_page_extractions: one attempt in full, or a page of them newest first.
app::Result<json::Value> listing(base::Connection& connection, const json::Value& arguments);

}  // namespace pages::queue

}  // namespace lumaro::store
