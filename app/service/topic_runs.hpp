// How a calculation on a topic item runs: the counting, integer, sequence,
// functions-and-geometry and connected-algebra runners all follow one
// protocol.
//
// A run takes its snapshot of the notebook once, under the store lock, and
// lets the lock go; checks that the page named the run ("notebookId" and
// "requestId", after the snapshot so that a snapshot failure is told first);
// registers the run key "<notebook id>:<request id>" with a fresh cancel flag,
// refusing a key already running ("request_in_progress"); makes its work
// budget (whose two seconds start now); waits in line for a computation
// permit, looking at the cancel flag and at its own two-second deadline every
// 20 ms; computes on a blocking worker; and unregisters the key whatever the
// outcome. A run writes nothing to the store and sends no event.
//
// A caching runner computes inside a frame that captures the state the
// operation reads, forms a key text from that capture and the request (less
// its "requestId"), and answers an equal earlier request from the service's
// result cache (at most 32 answers, keys of at most 256 KiB) without running
// the operation again. The same request asked again while nothing has been
// written to the store is answered from that cache at once, before any
// snapshot is read: it would read the same snapshot and so make the same key.
// Such an answer needs no permit; its run key is still registered, so that
// an equal request is still refused while one runs. A counting, integer,
// sequence or functions and geometry run on a snapshot the store kept takes
// the view captured from that snapshot by a run before on the same item (and
// construction and object), with its text, instead of capturing it again
// (AppService::captured_views).
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/foundation/snapshot.hpp"
#include "app/runtime/permits.hpp"
#include "app/service/service.hpp"
#include "core/budget/budget.hpp"

namespace lumaro::service::arms {

// A runner's snapshot read; `read_key` receives the text naming the snapshot
// among the store's kept reads, or is left empty (see
// Store::read_geometry_snapshot).
using TopicSnapshot = app::Result<std::shared_ptr<const foundation::Snapshot>> (*)(store::Store& store,
                                                                                  const json::Value& args,
                                                                                  std::string* read_key);
using TopicWork = app::Result<json::Value> (*)(const foundation::Snapshot& snapshot, const json::Value& args,
                                               algebra::Budget& budget);

// An operation on the view its runner's capture gave, when it can take it so,
// with the length of that view's compact text (written for the cache key).
using TopicWorkOnCapture = app::Result<json::Value> (*)(const foundation::Snapshot& snapshot, const json::Value& args,
                                                        algebra::Budget& budget, json::Value captured,
                                                        std::size_t captured_size);

enum class CacheKey {
  None,      // a direct worker: the operation once, no capture, no cache
  Topic,     // {"arguments", "input", "profile", "version": 1}
  Geometry,  // {"input", "parameters", "profileVersion": 1}
};

struct TopicRunner {
  TopicSnapshot snapshot;
  TopicWork capture;  // unused by a direct worker
  TopicWork operation;
  CacheKey key = CacheKey::None;
  std::string_view profile;    // the topic form's "profile"
  bool keeps_partial = false;  // whether an answer whose result is "partial" is kept
  std::string_view already_running;
  std::string_view could_not_finish;
  TopicWorkOnCapture on_capture = nullptr;  // in place of `operation` on a miss
  // What the capture reads of the request, as text (none: nothing a capture
  // could be kept under); with it, a view captured from a kept snapshot is
  // kept for the next run on that snapshot (AppService::captured_views).
  std::optional<std::string> (*capture_members)(const json::Value& args) = nullptr;
  // With capture_members: what is kept is the view's text alone, and the view
  // is captured again for the operation. For a view that capturing makes as
  // fast as copying a kept one would, this spares the key's writing of it
  // without a copy of the view kept on every run after a write.
  bool recaptures = false;
  // The member of `on_capture`'s answer that holds the captured view it was
  // given, unchanged (none: the answer holds no such member). With it, an
  // answer computed on a kept view is kept without a copy of that view.
  std::string_view view_member;
};

// The runners, each with its settings.
const TopicRunner& data_run();
// The empirical probability model of a data column ("prepare_empirical_probability").
const TopicRunner& empirical_run();
const TopicRunner& counting_run();
const TopicRunner& probability_run();
const TopicRunner& integer_run();
const TopicRunner& sequence_run();
const TopicRunner& geometry_run();
const TopicRunner& geometry_preview_run();
const TopicRunner& connected_run();

// Waits in line for a computation permit, looking at `flag` and at a deadline
// two seconds from now every 20 ms: "canceled" once the flag is raised,
// "computation_limit" at the deadline, "computation_unavailable" when the
// permits are closed.
Task<app::Result<Permit>> wait_for_permit(AppService& service, const std::shared_ptr<std::atomic<bool>>& flag);

// Notes a run's cancel flag under its key ("notebookId:requestId"), so that
// "cancel_math_operation" finds it: "request_in_progress" with the message
// `already_running` while a run holds the key, "request_unavailable" while
// the flag map is unusable. Answers the key.
app::Result<std::string> register_run_key(AppService& service, std::string key,
                                          const std::shared_ptr<std::atomic<bool>>& flag,
                                          std::string_view already_running);
void unregister_run_key(AppService& service, const std::string& key);

// One run of the protocol.
Task<Answer> run_topic(AppService& service, const TopicRunner& runner, json::Value args);

// The cache key text of a request on a captured view: compact JSON with the
// members of every object in byte order; none when the key cannot be written.
// `captured_size`, when given, receives the length of the view's own text in it.
std::optional<std::string> cache_key_text(const TopicRunner& runner, const json::Value& args,
                                          const json::Value& captured, std::size_t* captured_size = nullptr);

// A run's request as the repeats know it: its text (written once, for the
// cache key too), its name there and the stamp of the store its snapshot was
// read at.
struct Remembered {
  std::shared_ptr<AppService::Repeats> repeats;
  std::string name;
  std::string request;
  store::Store::Stamp stamp;
  // With a runner that names its capture's members and a snapshot the store
  // kept: where the run's captured view is kept, and its name there.
  std::shared_ptr<AppService::CapturedViews> captures;
  std::string capture_name;
};

// The frame a caching runner computes in, on the worker: capture, key, the
// budget's check, the cache's answer or the operation's, kept when it may be.
// With `remembered`, where the answer was found or kept is noted in its
// repeats.
app::Result<json::Value> cached_work(const TopicRunner& runner, AppService::ResultCache& cache,
                                     const foundation::Snapshot& snapshot, const json::Value& args,
                                     algebra::Budget& budget, const Remembered* remembered = nullptr);

}  // namespace lumaro::service::arms
