// Tutor and recognition requests in the notebook store: their admission as
// notebook commands and everything the service does with them afterwards.
//
// A request is admitted by its command (ask_tutor, continue_tutor,
// recognize_source) inside the command's transaction, with the status
// "pending"; the service then runs the outside call as a task of its own and
// comes back here to read what the call needs, to stream the tutor's answer
// into the tutor message, to keep a recognition as a candidate and to end the
// request.
//
// Invariants:
//  - a request ends exactly once: every ending checks "pending" and writes
//    with "AND status='pending'", so the first writer wins and later ones are
//    told that nothing changed;
//  - ending a request advances its notebook's revision; streaming text does
//    not;
//  - a tutor message holds at most 131,072 bytes of text;
//  - at most one tutor request is pending in the whole store, and at most one
//    recognition per notebook.
// Every function runs on the store's connection with the store lock held; the
// admission arms run inside the command frame's transaction, the endings open
// their own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app/model/error.hpp"
#include "app/model/notebook.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store {
struct Application;
class Store;
}

namespace lumaro::store::requests {

inline constexpr std::size_t kMaxTutorText = 131072;
inline constexpr std::size_t kMaxQuestion = 6000;
inline constexpr std::size_t kMaxContext = 64000;
inline constexpr std::size_t kPartialText = 24000;

// ---- admission (command arms) ----
app::Status ask_tutor(Application& app);
app::Status continue_tutor(Application& app);
app::Status recognize_source(Application& app);
// A guide is a tutor request that owns a guide attempt: start_guide over a
// saved question draft, retry_guide with the question of a saved guide; both
// take the guide's anchor from the request context.
app::Status start_guide(Application& app);
app::Status retry_guide(Application& app);
// Moves the guide panel: the notebook's guide position.
app::Status set_guide_view(Application& app);

// ---- the service's calls ----
// "invalid_request" / "This request is unavailable." for an unknown id.
app::Result<std::string> status(base::Connection& db, std::string_view request_id);
struct Ids {
  std::string notebook_id;
  std::optional<std::string> source_id;
  std::optional<std::string> math_id;
};
app::Result<Ids> ids(base::Connection& db, std::string_view request_id);
// The context kept for a request, or null.
app::Result<json::Value> context(base::Connection& db, std::string_view request_id);
app::Result<std::string> question(base::Connection& db, std::string_view request_id);
app::Result<std::optional<std::string>> previous_question_math(base::Connection& db, std::string_view notebook_id);
app::Result<std::optional<std::string>> cached_latex(base::Connection& db, std::string_view request_id);
app::Result<bool> is_guide(base::Connection& db, std::string_view request_id);

// Appends a piece of answer to the request's tutor message while it is
// "pending" or "streaming"; false when the message has ended.
app::Result<bool> append_tutor(base::Connection& db, std::string_view request_id, std::string_view piece);
// Ends a pending request with a terminal status; false when it had already
// ended (nothing written). A commit the disk refused is settled by what the
// store holds (Store::commit_settled), as for the candidate below.
app::Result<bool> finish(Store& store, std::string_view request_id, std::string_view status, json::Value metadata);
// Keeps a recognition's LaTeX as a candidate and completes the request. The
// candidate is "stale" when the notebook's ink moved on meanwhile; otherwise
// "invalid" with the review's failure, "valid" without one, and "unreviewed"
// when no review could run (the computations were all busy): such a candidate
// is reviewed again when it is accepted, so it is never refused for that.
app::Result<model::Candidate> candidate_prepared(Store& store, std::string_view request_id,
                                                 std::string_view latex, json::Value metadata,
                                                 const std::optional<std::string>& error, bool reviewed = true);

// The last `count` Unicode scalar values of a UTF-8 text.
std::string last_scalars(std::string_view text, std::size_t count);

}  // namespace lumaro::store::requests
