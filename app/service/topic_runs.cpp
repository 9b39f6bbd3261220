/*
 * Runs one topic calculation from request to answer, with a TopicRunner naming the functions and
 * cache rules of each topic. The run first reads a snapshot under the store guard, or finds the
 * answer of an equal earlier request. It then registers a run key, waits for a computation permit
 * and hands the work to a worker, which captures the view, builds a cache key from it and computes
 * only on a miss. The cancel flags, repeats, captured views and kept answers are shared between
 * runs through the service, each behind its own lock. Once a run key is registered, every way out
 * has to unregister it.
 */
#include "app/service/topic_runs.hpp"

#include <atomic>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/foundation/connected/operations/operation.hpp"
#include "app/foundation/counting/investigation.hpp"
#include "app/foundation/probability/investigation.hpp"
#include "app/foundation/data/capture.hpp"
#include "app/foundation/data/empirical.hpp"
#include "app/foundation/data/operation.hpp"
#include "app/foundation/geometry/operations/capture.hpp"
#include "app/foundation/geometry/operations/operation.hpp"
#include "app/foundation/geometry/operations/preview.hpp"
#include "app/foundation/integers/investigation.hpp"
#include "app/foundation/sequences/investigation.hpp"
#include "app/foundation/topic/topic.hpp"
#include "app/runtime/runtime.hpp"
#include "app/runtime/task.hpp"
#include "app/store/store.hpp"
#include "core/json/frozen.hpp"
#include "core/json/members.hpp"
#include "core/support/result.hpp"

namespace lumaro::service::arms {
namespace {

using Flag = std::shared_ptr<std::atomic<bool>>;
using model::AppError;

// The longest pause between two looks at the cancel flag, the deadline and the closing of the
// permits. A full wait of two seconds is thus at most about a hundred wakes.
constexpr std::chrono::milliseconds kCycle{20};
constexpr std::chrono::seconds kPermitWait{2};
// Bounds the repeats and the kept answers separately, so each table holds up to 32 entries.
constexpr std::size_t kCacheEntries = 32;
// In bytes. A longer key is still built and looked up, but the answer computed for it is not kept.
constexpr std::size_t kLongestKey = 262'144;
constexpr std::size_t kKeyRoom = 4096;
// In bytes of the view's text. A larger view still goes into the cache key, but is not kept for
// later runs.
constexpr std::size_t kLongestCapture = 65'536;

// ---- the runners --------------------------------------------------------------------

using SharedSnapshot = std::shared_ptr<const foundation::Snapshot>;

app::Result<SharedSnapshot> foundation_snapshot(store::Store& store, const json::Value& args, std::string* read_key) {
  return store.shared_foundation_snapshot(args, read_key);
}
app::Result<SharedSnapshot> geometry_snapshot(store::Store& store, const json::Value& args, std::string* read_key) {
  return store.shared_geometry_snapshot(args, read_key);
}

// The cleared read key tells run_topic that this snapshot has no name under which its captured
// view could be kept. The snapshot is built anew for each call and shared only to fit the runner's
// signature.
app::Result<SharedSnapshot> data_snapshot(store::Store& store, const json::Value& args, std::string* read_key) {
  if (read_key != nullptr) read_key->clear();
  return std::make_shared<const foundation::Snapshot>(LUMARO_TRY(store.data_snapshot(args)));
}
// This and the capture adapters below drop the budget, because the functions they call do not take
// one. A cancel during such a capture is therefore noticed at the charge that follows it in
// cached_work.
app::Result<json::Value> data_capture(const foundation::Snapshot& s, const json::Value& a, algebra::Budget&) {
  return foundation::data::capture(s, a);
}
// Each frequency page of the model keeps a fresh budget of its own; the run's
// cancel flag reaches every one of them.
app::Result<json::Value> data_empirical(const foundation::Snapshot& s, const json::Value& a, algebra::Budget& budget) {
  return foundation::data::empirical(s, a, budget.cancel);
}
app::Result<json::Value> counting_capture(const foundation::Snapshot& s, const json::Value& a, algebra::Budget&) {
  return foundation::counting::capture(s, a);
}
app::Result<json::Value> probability_capture(const foundation::Snapshot& s, const json::Value& a, algebra::Budget&) {
  return foundation::probability::capture(s, a);
}
app::Result<json::Value> integer_capture(const foundation::Snapshot& s, const json::Value& a, algebra::Budget&) {
  return foundation::integers::capture(s, a);
}
app::Result<json::Value> sequence_capture(const foundation::Snapshot& s, const json::Value& a, algebra::Budget&) {
  return foundation::sequences::capture(s, a);
}

// The operations on a captured view, with the length of the view's text the
// key holds, so that their answers' size checks do not measure it again.
app::Result<json::Value> counting_on_capture(const foundation::Snapshot& s, const json::Value& a, algebra::Budget& b,
                                             json::Value captured, std::size_t captured_size) {
  return foundation::counting::operation(s, a, b, std::move(captured), captured_size);
}
app::Result<json::Value> integer_on_capture(const foundation::Snapshot& s, const json::Value& a, algebra::Budget& b,
                                            json::Value captured, std::size_t captured_size) {
  return foundation::integers::operation(s, a, b, std::move(captured), captured_size);
}
app::Result<json::Value> sequence_on_capture(const foundation::Snapshot& s, const json::Value& a, algebra::Budget& b,
                                             json::Value captured, std::size_t captured_size) {
  return foundation::sequences::operation(s, a, b, std::move(captured), captured_size);
}
app::Result<json::Value> geometry_on_capture(const foundation::Snapshot& s, const json::Value& a, algebra::Budget& b,
                                             json::Value captured, std::size_t captured_size) {
  return foundation::geometry::operations::operation(s, a, b, std::move(captured), captured_size);
}

// The permits are closed for good (the service is going away).
AppError computation_unavailable() {
  return AppError("computation_unavailable", "Computation permits are unavailable.");
}

// Both texts go out under the same code, "request_in_progress"; the runner only chooses the
// wording.
constexpr std::string_view kCalculationRunning = "This calculation is already running.";
constexpr std::string_view kRequestRunning = "This request is already running.";

// ---- waiting for a permit -----------------------------------------------------------

// Resumes the run when its request is granted or when one cycle has passed,
// whichever comes first (exactly once).
class GrantOrCycle {
 public:
  GrantOrCycle(Runtime& runtime, std::shared_ptr<PermitRequest> request)
      : runtime_(&runtime), request_(std::move(request)) {}

  // A request that is already granted does not suspend, so no timer is started for it.
  bool await_ready() const noexcept { return request_->granted(); }
  void await_suspend(std::coroutine_handle<> awaiting) {
    // Shared by the two copies of `fire`, one held by the timer and one by the request. The first
    // exchange wins; the later copy returns before it touches the coroutine handle, which may be
    // dangling by then.
    auto fired = std::make_shared<std::atomic<bool>>(false);
    Runtime* runtime = runtime_;
    // The caller is taken now, on the suspending thread, since `fire` may run on another one. It
    // gets the first chance to resume the run, and the runtime is the fallback. `offer` takes
    // `resume` by reference here, so it must leave it intact when it refuses.
    auto fire = [fired, runtime, caller = WaitingCaller::current(), awaiting] {
      if (fired->exchange(true)) return;
      std::move_only_function<void()> resume = [awaiting] { awaiting.resume(); };
      if (!caller || !caller->offer(resume)) runtime->post(std::move(resume));
    };
    // A local share keeps the request alive during when_granted, even if the run resumes at once
    // and this awaiter is destroyed meanwhile.
    std::shared_ptr<PermitRequest> request = request_;
    // The timer gets a copy before `fire` is moved into the request. In the other order it would
    // get an empty function, and the runtime pointer's owner might be gone.
    runtime->after(kCycle, fire);
    // Last: the run may resume at once, and nothing of *this is touched after.
    request->when_granted(std::move(fire));
  }
  // Does not tell which of the two events came first, so the waiting loop has to ask the request
  // again.
  void await_resume() const noexcept {}

 private:
  Runtime* runtime_;
  std::shared_ptr<PermitRequest> request_;
};

}  // namespace

// The look-up and the insertion happen under one lock, so two runs with the same key cannot both
// pass. The returned key is what the caller later gives to unregister_run_key; on an error nothing
// was added and nothing must be removed.
app::Result<std::string> register_run_key(AppService& service, std::string key, const Flag& flag,
                                          std::string_view already_running) {
  auto flags = service.cancel_flags().lock();
  if (!flags) return std::unexpected(AppError("request_unavailable", "Computation tracking is unavailable."));
  if ((*flags)->contains(key)) return std::unexpected(AppError("request_in_progress", std::string(already_running)));
  (**flags).emplace(key, flag);
  return key;
}

// Erases by key without comparing flags. Call it only after a successful registration: a refused
// run that called it would remove the entry of the run that is still going. A key that is not
// there is ignored.
void unregister_run_key(AppService& service, const std::string& key) {
  auto flags = service.cancel_flags().lock();
  if (!flags) return;
  (*flags)->erase(key);
}

// The service and the flag are held by reference across suspensions, so both must outlive the
// task. run_topic keeps its flag in its own coroutine frame for this.
Task<app::Result<Permit>> wait_for_permit(AppService& service, const Flag& flag) {
  std::shared_ptr<PermitRequest> request = service.permits().request_computation();
  if (request == nullptr) co_return std::unexpected(computation_unavailable());
  const auto deadline = std::chrono::steady_clock::now() + kPermitWait;
  while (!request->granted()) {
    co_await GrantOrCycle(service.runtime(), request);
    // A grant is tested before the cancel flag and the deadline, so a permit that arrived in the
    // same cycle is used and not lost.
    if (request->granted()) break;
    // Relaxed order is enough, because only the flag's own value counts and no other data is read
    // on the strength of it.
    const bool canceled = flag->load(std::memory_order_relaxed);
    // The deadline is looked at only after a wake. With a 20 ms cycle, a wait begun at 0 s may
    // therefore end slightly after 2 s.
    if (canceled || std::chrono::steady_clock::now() >= deadline || service.permits().computations_closed()) {
      // Granted while the wait ended: the permit is ours after all.
      if (std::optional<Permit> late = service.permits().withdraw(request)) co_return std::move(*late);
      // The request has been withdrawn by now, so what remains is to name the reason. When several
      // hold at once, a cancel is reported before closed permits, and those before the deadline.
      if (canceled) co_return std::unexpected(AppError("canceled", "The calculation was canceled."));
      if (service.permits().computations_closed()) co_return std::unexpected(computation_unavailable());
      co_return std::unexpected(
          AppError("computation_limit", "The calculation reached its deadline while waiting."));
    }
  }
  co_return request->take();
}

namespace {

// ---- the run key --------------------------------------------------------------------

app::Result<std::string> register_key(AppService& service, const TopicRunner& runner, std::string key,
                                      const Flag& flag) {
  return register_run_key(service, std::move(key), flag, runner.already_running);
}

void unregister_key(AppService& service, const std::string& key) { unregister_run_key(service, key); }

// True only for an object whose `result` is an object with the string status "partial". An answer
// of another shape counts as not partial, so cached_work may keep it.
bool partial(const json::Value& answer) {
  if (!answer.is_object()) return false;
  const auto result = answer.find("result");
  if (result == answer.end() || !result->is_object()) return false;
  const auto status = result->find("status");
  return status != result->end() && status->is_string() && status->get_ref<const std::string&>() == "partial";
}

}  // namespace

// The runners are filled by position: snapshot, capture, operation, kind of key, profile, whether
// partial answers are kept, the two messages, and then the optional parts for captured views. Each
// is a function-local static because the worker refers to it by reference after run_topic has
// suspended.
const TopicRunner& data_run() {
  // Without a function for a captured view, the view made for the key is not handed on: the
  // operation starts from the snapshot again. The profile is part of the key, so topics with equal
  // requests and views do not share an answer.
  static const TopicRunner runner{data_snapshot,   data_capture,    foundation::data::operation,
                                  CacheKey::Topic, "finite-data-v1", false,
                                  kCalculationRunning, "The data calculation could not finish."};
  return runner;
}

// With CacheKey::None the operation is called directly, which is why the capture may be null.
// Every such request is computed anew, whatever was asked before.
const TopicRunner& empirical_run() {
  static const TopicRunner runner{data_snapshot,   nullptr,       data_empirical,       CacheKey::None, "",
                                  false,           kRequestRunning, "The data calculation could not finish."};
  return runner;
}

// The last `true` means that the view is captured again in each run. Only its text is taken from
// an earlier run, which spares writing it for the key.
const TopicRunner& counting_run() {
  static const TopicRunner runner{foundation_snapshot, counting_capture, foundation::counting::operation,
                                  CacheKey::Topic, "finite-counting-v1", false, kCalculationRunning,
                                  "The counting calculation could not finish.", counting_on_capture,
                                  foundation::topic::capture_members, true};
  return runner;
}

const TopicRunner& probability_run() {
  static const TopicRunner runner{foundation_snapshot, probability_capture, foundation::probability::operation,
                                  CacheKey::Topic, "finite-probability-v1", false, kCalculationRunning,
                                  "The probability calculation could not finish."};
  return runner;
}

const TopicRunner& integer_run() {
  static const TopicRunner runner{foundation_snapshot, integer_capture, foundation::integers::operation,
                                  CacheKey::Topic, "integer-number-theory-v1", false, kCalculationRunning,
                                  "The integer calculation could not finish.", integer_on_capture,
                                  foundation::topic::capture_members, true};
  return runner;
}

// Unlike the counting and integer runners, this one also keeps answers whose status is "partial".
const TopicRunner& sequence_run() {
  static const TopicRunner runner{foundation_snapshot, sequence_capture, foundation::sequences::operation,
                                  CacheKey::Topic, "rational-sequences-v1", true, kCalculationRunning,
                                  "The sequence calculation could not finish.", sequence_on_capture,
                                  foundation::topic::capture_members, true};
  return runner;
}

// Here the captured view itself is kept, not just its text, so a later run on the same snapshot
// can skip the capture. "inputs" names the member of the answer where that view stands, which lets
// a kept answer share it. The profile stays empty because the geometry key has no place for one.
const TopicRunner& geometry_run() {
  static const TopicRunner runner{geometry_snapshot, foundation::geometry::operations::capture,
                                  foundation::geometry::operations::operation, CacheKey::Geometry, "", true,
                                  kRequestRunning, "The functions and geometry calculation could not finish.",
                                  geometry_on_capture, foundation::geometry::operations::capture_members, false,
                                  "inputs"};
  return runner;
}

const TopicRunner& geometry_preview_run() {
  static const TopicRunner runner{geometry_snapshot, nullptr, foundation::geometry::operations::preview,
                                  CacheKey::None, "", false, kRequestRunning,
                                  "The functions and geometry calculation could not finish."};
  return runner;
}

const TopicRunner& connected_run() {
  static const TopicRunner runner{foundation_snapshot, nullptr, foundation::connected::operations::operation,
                                  CacheKey::None, "", false, kRequestRunning,
                                  "The connected calculation could not finish."};
  return runner;
}

namespace {

// The request as the key holds it: its text less the "requestId" member,
// written from the arguments where they stand (the same text json::write
// gives for a copy without that member).
void key_request_text(std::string& out, const json::Value& args) {
  if (!args.is_object()) {
    json::write(out, args);
    return;
  }
  out.push_back('{');
  bool first = true;
  for (const auto& [name, member] : args.get_ref<const json::Value::object_t&>()) {
    // The id differs between otherwise equal requests, and would make every key unique.
    // {"limit":5,"requestId":"r7"} becomes {"limit":5}, the same text as for any other id.
    if (name == "requestId") continue;
    // The comma depends on what has been written, not on the position, because the skipped member
    // may be the first one.
    if (!first) out.push_back(',');
    first = false;
    json::write_string(out, name);
    out.push_back(':');
    json::write(out, member);
  }
  out.push_back('}');
}

}  // namespace

namespace {

// The request's text as a key holds it, or none when it cannot be written (a
// text that is not valid UTF-8).
std::optional<std::string> request_text(const json::Value& args) {
  std::string text;
  try {
    key_request_text(text, args);
  } catch (...) {
    return std::nullopt;
  }
  return text;
}

// With `known_text`, that is the captured view's text, written as it is.
// `captured_start` receives where the view's text begins in the key.
std::optional<std::string> key_text(const TopicRunner& runner, std::string_view request, const json::Value& captured,
                                    std::size_t* captured_size, const std::string* known_text = nullptr,
                                    std::size_t* captured_start = nullptr) {
  // A known text must be byte for byte what json::write would give for the same view. Otherwise
  // equal views would lead to different keys and the kept answer would be missed.
  const auto write_captured = [&](std::string& key) {
    if (known_text != nullptr)
      key.append(*known_text);
    else
      json::write(key, captured);
  };
  // The members in byte order, as json::write orders an object's; the
  // captured view, the large part, is written where it stands.
  std::string key;
  // Room for a captured item of a few lines, so that the text is not moved
  // again and again while it grows.
  key.reserve(request.size() + kKeyRoom);
  try {
    if (runner.key == CacheKey::Geometry) {
      key.append("{\"input\":");
      // The prefix is nine bytes long, so for the view [1,2] the start is 9 and the size 5.
      // cached_work cuts the view's text back out of the key with these two numbers.
      const std::size_t start = key.size();
      write_captured(key);
      if (captured_size != nullptr) *captured_size = key.size() - start;
      if (captured_start != nullptr) *captured_start = start;
      key.append(",\"parameters\":");
      key.append(request);
      key.append(",\"profileVersion\":1}");
    } else {
      key.append("{\"arguments\":");
      key.append(request);
      key.append(",\"input\":");
      // Here the start depends on the request: 13 bytes for the opening, then the request, then 9
      // more. The request {"a":1} has 7 bytes, which puts the view at 29.
      const std::size_t start = key.size();
      write_captured(key);
      if (captured_size != nullptr) *captured_size = key.size() - start;
      if (captured_start != nullptr) *captured_start = start;
      key.append(",\"profile\":");
      json::write_string(key, runner.profile);
      key.append(",\"version\":1}");
    }
  } catch (...) {
    // A text that is not valid UTF-8 cannot be written.
    return std::nullopt;
  }
  return key;
}

// A copy of a kept answer for the request `args`.
json::Value answer_kept(const TopicRunner& runner, AppService::KeptAnswer& entry, const json::Value& args) {
  // The first hit turns the compact form into a tree and later hits copy that tree. This changes
  // the entry, so the caller must hold the lock of the result cache, as both callers do.
  if (!entry.tree) {
    entry.tree = entry.flat.thaw();
    // The view was taken out when the answer was frozen, leaving null in its place. It must be put
    // back before `view` is released below.
    if (entry.view != nullptr) (*entry.tree)[std::string(entry.view_member)] = *entry.view;
    entry.flat = json::Frozen();
    entry.view.reset();
  }
  json::Value kept = *entry.tree;
  // The arguments as the operation used them (a data membership request
  // keeps the recipe it was given in place of its own), with this run's id.
  if (runner.key == CacheKey::Topic && kept.is_object() && kept["arguments"].is_object() && args.is_object()) {
    // The kept answer carries the id of the run that computed it. It gets the id of the present
    // request, or none if this request has none, so that the caller can match the answer to what
    // it asked.
    json::Value& used = kept["arguments"];
    if (const auto id = args.find("requestId"); id != args.end())
      used["requestId"] = *id;
    else
      used.erase("requestId");
  } else if (runner.key == CacheKey::Topic) {
    kept["arguments"] = args;
  }
  return kept;
}

// The runner's part of a repeat's name: runners share the repeats.
std::string repeat_name(const TopicRunner& runner, std::string_view request) {
  std::string name;
  name.reserve(runner.profile.size() + request.size() + 3);
  // One character for the kind of key, so the kinds must stay below ten to remain digits. The
  // newline after the profile ends the runner's part; run_topic cuts the name there, so a profile
  // must not contain one.
  name.push_back(static_cast<char>('0' + static_cast<int>(runner.key)));
  name.append(runner.profile);
  name.push_back('\n');
  name.append(request);
  return name;
}

// Links a request, as asked on the store at this stamp, to the cache key of its answer. If the
// lock fails the link is simply dropped, and the next equal request takes the longer way through
// cached_work.
void remember_repeat(const Remembered& remembered, const std::string& key) {
  auto held = remembered.repeats->lock();
  if (!held) return;
  auto& entries = **held;
  // Room is made only for a new name, since replacing an entry does not grow the table. The entry
  // that goes is the one standing first in the table; no use is tracked.
  if (!entries.contains(remembered.name) && entries.size() >= kCacheEntries) entries.erase(entries.begin());
  entries.insert_or_assign(remembered.name, AppService::Repeat{remembered.stamp, key});
}

// The kept answer of a request asked before on the store as it is now.
std::optional<json::Value> repeated(AppService& service, const TopicRunner& runner, const std::string& name,
                                    const store::Store::Stamp& stamp, const json::Value& args) {
  // The key is copied out so that the lock on the repeats is released before the result cache is
  // locked. The two are not held together, and an answer dropped in between just counts as a miss.
  std::string key;
  {
    auto held = service.repeats()->lock();
    if (!held) return std::nullopt;
    const auto found = (*held)->find(name);
    // Another stamp means that the store has changed since, so the old link proves nothing. The
    // answer may still be found in cached_work, where the key holds the view's content.
    if (found == (*held)->end() || !(found->second.stamp == stamp)) return std::nullopt;
    key = found->second.key;
  }
  auto held = service.result_cache()->lock();
  if (!held) return std::nullopt;
  const auto found = (*held)->find(key);
  if (found == (*held)->end()) return std::nullopt;
  return answer_kept(runner, found->second, args);
}

}  // namespace

std::optional<std::string> cache_key_text(const TopicRunner& runner, const json::Value& args,
                                          const json::Value& captured, std::size_t* captured_size) {
  const std::optional<std::string> request = request_text(args);
  if (!request) return std::nullopt;
  return key_text(runner, *request, captured, captured_size);
}

// Runs on the worker with the permit held. The key is made of the request and the captured view,
// so an answer is found again after a write that left the view as it was. Without `remembered` the
// result cache is still used, but neither the repeat nor the view is noted.
app::Result<json::Value> cached_work(const TopicRunner& runner, AppService::ResultCache& cache,
                                     const foundation::Snapshot& snapshot, const json::Value& args,
                                     algebra::Budget& budget, const Remembered* remembered) {
  const bool keeps_capture = remembered != nullptr && remembered->captures != nullptr && !remembered->capture_name.empty();
  // The view captured from this kept snapshot by a run before, with its text:
  // copied only if the operation runs, since a kept answer does not need it.
  std::optional<std::string> known_text;
  std::shared_ptr<const json::Value> kept_view;
  json::Value captured;
  if (keeps_capture)
    if (auto held = remembered->captures->lock())
      if (const AppService::KeptCapture* found = (*held)->find(remembered->stamp, remembered->capture_name)) {
        // For a runner that captures again, `kept_view` stays null: `copies` is then false and
        // only the text is reused.
        if (!runner.recaptures) kept_view = found->view;
        known_text = found->text;
      }
  const bool copies = known_text && kept_view != nullptr;
  if (!copies) captured = LUMARO_TRY(runner.capture(snapshot, args, budget));
  std::size_t captured_size = 0;
  std::size_t captured_start = 0;
  const std::optional<std::string> key =
      remembered != nullptr ? key_text(runner, remembered->request, captured, &captured_size,
                                       known_text ? &*known_text : nullptr, &captured_start)
                            : cache_key_text(runner, args, captured, &captured_size);
  // A key that cannot be written ends the run with an error; the operation is not tried without
  // the cache.
  if (!key) return std::unexpected(AppError("invalid_data", "The notebook command or stored record is invalid."));
  if (keeps_capture && !known_text && captured_size <= kLongestCapture) {
    // A copy of its own, because `captured` is moved into the operation below.
    if (!runner.recaptures) kept_view = std::make_shared<const json::Value>(captured);
    AppService::KeptCapture kept{kept_view, key->substr(captured_start, captured_size)};
    if (auto held = remembered->captures->lock())
      (*held)->keep(remembered->stamp, remembered->capture_name, std::move(kept));
  }
  // A run canceled or out of time never answers from the cache.
  if (core::Result<void> checked = budget.charge(runner.key == CacheKey::Geometry ? 1 : 0); !checked)
    return std::unexpected(model::math_error(std::move(checked.error())));

  std::optional<json::Value> kept;
  if (auto held = cache.lock()) {
    if (const auto found = (*held)->find(*key); found != (*held)->end()) kept = answer_kept(runner, found->second, args);
  }
  if (kept) {
    // The cache lock is already released here. Noting the repeat lets the next equal request on an
    // unchanged store be answered in run_topic, without a permit or a worker.
    if (remembered != nullptr) remember_repeat(*remembered, *key);
    return std::move(*kept);
  }

  // Put off until the cache has missed. Up to here `captured` was empty, and the key was written
  // from the known text alone.
  if (copies) captured = *kept_view;
  json::Value answer = runner.on_capture != nullptr
                           ? LUMARO_TRY(runner.on_capture(snapshot, args, budget, std::move(captured), captured_size))
                           : LUMARO_TRY(runner.operation(snapshot, args, budget));
  // A key of exactly 262,144 bytes is still kept, one byte more is not. A partial answer depends
  // on how far this run got, so it is kept only where the runner allows it.
  const bool keep = key->size() <= kLongestKey && (runner.keeps_partial || !partial(answer));
  if (keep) {
    AppService::KeptAnswer entry;
    // The answer holds the kept view as it was given: it is kept flat without
    // it, and the view is the one already kept.
    const auto view = kept_view != nullptr && runner.on_capture != nullptr && !runner.view_member.empty() &&
                              answer.is_object()
                          ? answer.find(runner.view_member)
                          : answer.end();
    if (view != answer.end()) {
      // The view is lifted out for the freezing and then put back, because the same `answer` is
      // returned to the caller and must be whole.
      json::Value held = std::move(*view);
      *view = nullptr;
      entry.flat = json::Frozen(answer);
      *view = std::move(held);
      entry.view = std::move(kept_view);
      entry.view_member = runner.view_member;
    } else {
      entry.flat = json::Frozen(answer);
    }
    // Must come before the key is moved into the cache. For a moment the repeat may name an answer
    // that is not there yet, which `repeated` treats as a miss.
    if (remembered != nullptr) remember_repeat(*remembered, *key);
    if (auto held = cache.lock()) {
      auto& entries = **held;
      // A key that is present again, for instance from a run that computed the same answer at the
      // same time, is replaced and pushes nothing out.
      if (!entries.contains(*key) && entries.size() >= kCacheEntries) entries.erase(entries.begin());
      entries.insert_or_assign(std::move(*key), std::move(entry));
    }
  }
  return answer;
}

Task<Answer> run_topic(AppService& service, const TopicRunner& runner, json::Value args) {
  // A caching runner's request, named for the repeats.
  std::optional<Remembered> remembered;
  // If the request cannot be written as text, `remembered` stays empty. The run goes on, and
  // cached_work then refuses it when it fails to build the key.
  if (runner.key != CacheKey::None)
    if (std::optional<std::string> request = request_text(args)) {
      remembered.emplace();
      remembered->repeats = service.repeats();
      remembered->name = repeat_name(runner, *request);
      // Moved only after the name has been built from the same text.
      remembered->request = std::move(*request);
    }
  Runtime::Woken woken;
  std::optional<json::Value> again;
  std::string read_key;
  // The lambda bounds the life of the store guard: it is released before the first co_await, so a
  // run waiting for a permit does not block the store. The stamp and the snapshot are taken under
  // the same guard and thus describe the same state.
  app::Result<SharedSnapshot> snapshot = [&]() -> app::Result<SharedSnapshot> {
    auto guard = LUMARO_TRY(service.store());
    if (remembered) {
      // What the run reads is its notebook's: writes to other notebooks leave
      // its kept answers and views as they are.
      const std::string* notebook_id = json::text_member(args, "notebookId");
      remembered->stamp = notebook_id != nullptr ? guard->stamp_of(*notebook_id) : guard->stamp();
      again = repeated(service, runner, remembered->name, remembered->stamp, args);
      // Success with a null snapshot. It must not be dereferenced; the branch on `again` below
      // returns before anything does so.
      if (again) return nullptr;
    }
    woken = service.wake_computation();
    return runner.snapshot(*guard, args, &read_key);
  }();
  if (!snapshot) co_return std::unexpected(std::move(snapshot.error()));
  // A snapshot the store kept: its captured view can be kept for the next run.
  if (remembered && runner.capture_members != nullptr && !read_key.empty())
    if (std::optional<std::string> members = runner.capture_members(args)) {
      remembered->captures = service.captured_views();
      // The name is made of the runner's part, the read key and the members that shape the
      // capture. The rest of the request is left out, so requests that differ elsewhere can share
      // one view.
      remembered->capture_name = remembered->name.substr(0, remembered->name.find('\n') + 1);
      remembered->capture_name.append(read_key);
      remembered->capture_name.push_back('\n');
      remembered->capture_name.append(*members);
    }
  // These views point into `args`. They are copied into the run key below, before `args` is moved
  // to the worker.
  const app::Result<std::string_view> notebook = required(args, "notebookId");
  if (!notebook) co_return std::unexpected(notebook.error());
  const app::Result<std::string_view> request = required(args, "requestId");
  if (!request) co_return std::unexpected(request.error());

  // One flag is shared by the cancel table, the wait for a permit and the budget, so a single
  // cancel reaches the run in each phase.
  const Flag flag = std::make_shared<std::atomic<bool>>(false);
  // Notebook "n1" and request "r7" give "n1:r7". A second run with this pair is refused until the
  // first has unregistered.
  app::Result<std::string> key =
      register_key(service, runner, std::string(*notebook) + ":" + std::string(*request), flag);
  if (!key) co_return std::unexpected(std::move(key.error()));
  if (again) {
    // Answered from the cache: no computation, so no permit to wait for; the
    // run key still kept a request from running twice at once.
    unregister_key(service, *key);
    co_return std::move(*again);
  }

  // Its two seconds run from here: time spent waiting is taken from the work.
  algebra::Budget budget = algebra::Budget::new_(flag, service.computation_clock());
  app::Result<Permit> permit = co_await wait_for_permit(service, flag);
  if (!permit) {
    unregister_key(service, *key);
    co_return std::unexpected(std::move(permit.error()));
  }

  // Counted only once a permit is held, so answers from the repeats and abandoned waits do not add
  // to it.
  service.count_computation();
  // Owned by both the worker and this coroutine. It stays empty if the work ends without storing
  // an outcome, which the check after the wait reports as a computation error.
  auto slot = std::make_shared<std::optional<app::Result<json::Value>>>();
  Offload worker(
      service.runtime(),
      [slot, &runner, cache = service.result_cache(), snapshot = std::move(*snapshot), args = std::move(args),
       budget = std::move(budget), permit = std::move(*permit), remembered = std::move(remembered)]() mutable {
        if (runner.key == CacheKey::None)
          slot->emplace(runner.operation(*snapshot, args, budget));
        else
          slot->emplace(cached_work(runner, *cache, *snapshot, args, budget, remembered ? &*remembered : nullptr));
        // Given back as soon as the work is done, so that another run need not wait until this
        // coroutine has resumed.
        permit.release();
      },
      std::move(woken));
  const bool completed = co_await worker;
  // Comes before the result is looked at, so that both returns below leave the key free for the
  // same request to be asked again.
  unregister_key(service, *key);
  if (!completed || !slot->has_value())
    co_return std::unexpected(AppError("computation_error", std::string(runner.could_not_finish)));
  co_return std::move(**slot);
}

}  // namespace lumaro::service::arms
