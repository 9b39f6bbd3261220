// The topic runs: the permit queue they wait in, the run key that keeps one
// request from running twice at once, the permit wait's deadline and
// cancellation, the result cache that answers an equal request again, and the
// views kept for the next run on a snapshot the store kept.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/foundation/geometry/operations/capture.hpp"
#include "app/foundation/topic/topic.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/runtime/permits.hpp"
#include "app/service/service.hpp"
#include "app/service/topic_runs.hpp"
#include "app/store/store.hpp"
#include "core/support/clock.hpp"
#include "core/support/result.hpp"
#include "tests/app/provided_service_fixture.hpp"

namespace lumaro::service {
namespace {

using namespace std::chrono_literals;

// ---- the permit queue ---------------------------------------------------------------

TEST(PermitQueue, PermitsGoToTheWaitingRequestsInTheOrderTheyCame) {
  auto pool = std::make_shared<PermitPool>(1);
  std::optional<Permit> held = pool->try_take();
  ASSERT_TRUE(held);
  const auto first = pool->request();
  const auto second = pool->request();
  EXPECT_FALSE(first->granted());
  // Nobody may jump the queue while someone waits.
  held->release();
  EXPECT_TRUE(first->granted());
  EXPECT_FALSE(second->granted());
  EXPECT_FALSE(pool->try_take());

  bool told = false;
  second->when_granted([&] { told = true; });
  Permit taken = first->take();
  taken.release();
  EXPECT_TRUE(second->granted());
  EXPECT_TRUE(told);
  second->take().release();
  EXPECT_TRUE(pool->try_take());
}

TEST(PermitQueue, AWithdrawnRequestLeavesTheQueueAndAGrantedOneKeepsItsPermit) {
  auto pool = std::make_shared<PermitPool>(1);
  std::optional<Permit> held = pool->try_take();
  const auto leaving = pool->request();
  const auto staying = pool->request();
  EXPECT_FALSE(pool->withdraw(leaving));
  held->release();
  EXPECT_FALSE(leaving->granted());
  EXPECT_TRUE(staying->granted());
  // Granted before it withdrew: the permit is the caller's, and it goes back.
  std::optional<Permit> late = pool->withdraw(staying);
  ASSERT_TRUE(late);
  EXPECT_FALSE(pool->try_take());
  late->release();
  EXPECT_TRUE(pool->try_take());
}

// ---- the result cache ---------------------------------------------------------------

std::atomic<int> operations_run{0};

app::Result<json::Value> echo_capture(const foundation::Snapshot&, const json::Value& args, algebra::Budget&) {
  return json::Value{{"seen", args.value("input", json::Value())}};
}
app::Result<json::Value> echo_operation(const foundation::Snapshot&, const json::Value& args, algebra::Budget&) {
  ++operations_run;
  return json::Value{{"arguments", args}, {"result", {{"status", args.value("status", "exact")}}}};
}

arms::TopicRunner runner(arms::CacheKey key, bool keeps_partial) {
  return arms::TopicRunner{nullptr, echo_capture, echo_operation, key, "test-profile-v1", keeps_partial, "", ""};
}

json::Value request(const std::string& id, json::Value input, std::string status = "exact") {
  return json::Value{{"notebookId", "n"}, {"requestId", id}, {"input", std::move(input)}, {"status", status}};
}

TEST(ResultCache, AnEqualRequestIsAnsweredFromTheCacheWithItsOwnArguments) {
  AppService::ResultCache cache;
  const foundation::Snapshot snapshot;
  operations_run = 0;
  const arms::TopicRunner topic = runner(arms::CacheKey::Topic, false);
  algebra::Budget budget = algebra::Budget::default_();
  auto first = arms::cached_work(topic, cache, snapshot, request("r1", 5), budget);
  auto second = arms::cached_work(topic, cache, snapshot, request("r2", 5), budget);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(operations_run.load(), 1);
  EXPECT_EQ((*second)["arguments"]["requestId"], "r2");
  EXPECT_EQ((*second)["result"], (*first)["result"]);
  // Another captured state is another key.
  ASSERT_TRUE(arms::cached_work(topic, cache, snapshot, request("r3", 6), budget));
  EXPECT_EQ(operations_run.load(), 2);

  // The geometry form answers what it kept, unchanged.
  const arms::TopicRunner geometry = runner(arms::CacheKey::Geometry, true);
  auto kept = arms::cached_work(geometry, cache, snapshot, request("g1", 5), budget);
  auto again = arms::cached_work(geometry, cache, snapshot, request("g2", 5), budget);
  ASSERT_TRUE(kept && again);
  EXPECT_EQ(operations_run.load(), 3);
  EXPECT_EQ((*again)["arguments"]["requestId"], "g1");
}

std::size_t seen_size = 0;
app::Result<json::Value> sized_operation(const foundation::Snapshot& snapshot, const json::Value& args,
                                         algebra::Budget& budget, json::Value captured, std::size_t captured_size) {
  seen_size = captured_size;
  EXPECT_EQ(captured_size, json::write(captured).size());
  return echo_operation(snapshot, args, budget);
}

// A kept answer comes back the same when first asked again (taken from its
// flat form) and on every later ask (copied from the tree kept since), and
// the operation on the captured view is given that view's text length.
TEST(ResultCache, AKeptAnswerIsTheSameOnEveryAskAndTheViewsLengthReachesTheOperation) {
  const json::Value input = {{"text", "\u00e9 \"quoted\"\n"}, {"numbers", {1, -2, 2.5, 18446744073709551615u}},
                             {"empty", json::Value::object()}, {"none", nullptr}};
  for (const arms::CacheKey key : {arms::CacheKey::Topic, arms::CacheKey::Geometry}) {
    AppService::ResultCache cache;
    const foundation::Snapshot snapshot;
    algebra::Budget budget = algebra::Budget::default_();
    arms::TopicRunner sized = runner(key, false);
    sized.on_capture = sized_operation;
    operations_run = 0;
    seen_size = 0;
    auto first = arms::cached_work(sized, cache, snapshot, request("r", input), budget);
    ASSERT_TRUE(first);
    EXPECT_EQ(seen_size, json::write(json::Value{{"seen", input}}).size());
    for (int ask = 0; ask < 3; ++ask) {
      auto again = arms::cached_work(sized, cache, snapshot, request("r", input), budget);
      ASSERT_TRUE(again);
      EXPECT_EQ(json::write(*again), json::write(*first));
      EXPECT_EQ((*again)["arguments"]["input"]["numbers"][3].type(), json::Value::value_t::number_unsigned);
    }
    EXPECT_EQ(operations_run.load(), 1);
  }
}

std::atomic<int> captures_made{0};
app::Result<json::Value> counted_capture(const foundation::Snapshot& snapshot, const json::Value& args,
                                         algebra::Budget& budget) {
  ++captures_made;
  return echo_capture(snapshot, args, budget);
}

// A view captured from a kept snapshot is taken again, with its text, by a
// run under the same stamp and name; another stamp or another name captures
// afresh, and every key is the one a fresh capture makes. A runner that
// captures again keeps the text alone and captures on every run, its key
// still the fresh capture's.
TEST(CapturedViews, AViewIsTakenAgainOnlyUnderItsStampAndNameAndKeysAsAFreshCapture) {
  for (const bool recaptures : {false, true})
    for (const arms::CacheKey key : {arms::CacheKey::Topic, arms::CacheKey::Geometry}) {
      SCOPED_TRACE(recaptures ? "captures again" : "takes the kept view");
      AppService::ResultCache cache;
      const auto views = std::make_shared<AppService::CapturedViews>();
      const foundation::Snapshot snapshot;
      algebra::Budget budget = algebra::Budget::default_();
      arms::TopicRunner topic = runner(key, false);
      topic.capture = counted_capture;
      topic.on_capture = sized_operation;
      topic.recaptures = recaptures;
      captures_made = 0;
      int asked = 0;
      const auto run = [&](const store::Store::Stamp& stamp, const std::string& name) {
        // Each ask differs in a member the capture does not read, so that it
        // computes rather than finds its answer.
        json::Value args = request("r" + std::to_string(asked), {{"text", "\u00e9 \"quoted\""}, {"n", 5}});
        args["ask"] = asked++;
        json::Value written = args;
        written.erase("requestId");
        arms::Remembered remembered;
        remembered.repeats = std::make_shared<AppService::Repeats>();
        remembered.name = "runner\n" + json::write(written);
        remembered.request = json::write(written);
        remembered.stamp = stamp;
        remembered.captures = views;
        remembered.capture_name = name;
        auto answer = arms::cached_work(topic, cache, snapshot, args, budget, &remembered);
        ASSERT_TRUE(answer);
        const auto view = echo_capture(snapshot, args, budget);
        ASSERT_TRUE(view);
        const auto fresh = arms::cache_key_text(topic, args, *view);
        ASSERT_TRUE(fresh);
        EXPECT_TRUE((*cache.lock())->contains(*fresh));
        auto held = views->lock();
        ASSERT_TRUE(held);
        const AppService::KeptCapture* kept = (*held)->find(stamp, name);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->text, json::write(*view));
        EXPECT_EQ(kept->view != nullptr ? *kept->view : json::Value(), recaptures ? json::Value() : *view);
      };
      // With a runner that captures again, every run captures.
      const auto made = [&](int kept_views) { return recaptures ? asked : kept_views; };
      const store::Store::Stamp first{1, 0};
      const store::Store::Stamp second{1, 1};
      run(first, "a");
      run(first, "a");
      EXPECT_EQ(captures_made.load(), made(1));
      run(second, "a");
      EXPECT_EQ(captures_made.load(), made(2));
      run(second, "b");
      run(second, "a");
      EXPECT_EQ(captures_made.load(), made(3));
      // The views of the earlier stamp were let go when the store moved on.
      run(first, "a");
      EXPECT_EQ(captures_made.load(), made(4));
    }
}

app::Result<json::Value> enveloping_operation(const foundation::Snapshot& snapshot, const json::Value& args,
                                              algebra::Budget& budget, json::Value captured, std::size_t) {
  json::Value answer = LUMARO_TRY(echo_operation(snapshot, args, budget));
  answer["inputs"] = std::move(captured);
  return answer;
}

// An answer holding the view it was computed on is kept without it, beside
// the kept view: asked again (from its flat form, then from its tree), it
// comes back whole and as it was, whether its view was captured afresh or
// taken from a run before, and each answer holds its own run's view.
TEST(CapturedViews, AnAnswerKeptBesideItsViewComesBackWithThatView) {
  AppService::ResultCache cache;
  const auto views = std::make_shared<AppService::CapturedViews>();
  const foundation::Snapshot snapshot;
  algebra::Budget budget = algebra::Budget::default_();
  arms::TopicRunner geometry = runner(arms::CacheKey::Geometry, true);
  geometry.capture = counted_capture;
  geometry.on_capture = enveloping_operation;
  geometry.view_member = "inputs";
  captures_made = 0;
  operations_run = 0;
  const auto run = [&](const store::Store::Stamp& stamp, const json::Value& input, int ask) {
    json::Value args = request("r", input);
    args["ask"] = ask;
    json::Value written = args;
    written.erase("requestId");
    arms::Remembered remembered;
    remembered.repeats = std::make_shared<AppService::Repeats>();
    remembered.name = "runner\n" + json::write(written);
    remembered.request = json::write(written);
    remembered.stamp = stamp;
    remembered.captures = views;
    remembered.capture_name = "item";
    return arms::cached_work(geometry, cache, snapshot, args, budget, &remembered);
  };
  const json::Value first_input = {{"text", "\u00e9"}, {"numbers", {1, -2, 2.5, 18446744073709551615u}}};
  const json::Value second_input = {{"text", "another"}};
  const store::Store::Stamp first{1, 0};
  const store::Store::Stamp second{1, 1};
  // Captured afresh, then taken from the kept view by another question.
  for (const int ask : {0, 1}) {
    const auto computed = run(first, first_input, ask);
    ASSERT_TRUE(computed);
    EXPECT_EQ((*computed)["inputs"], json::Value({{"seen", first_input}}));
    for (int again = 0; again < 2; ++again) {
      const auto kept = run(first, first_input, ask);
      ASSERT_TRUE(kept);
      EXPECT_EQ(json::write(*kept), json::write(*computed));
      EXPECT_EQ((*kept)["inputs"]["seen"]["numbers"][3].type(), json::Value::value_t::number_unsigned);
    }
  }
  EXPECT_EQ(captures_made.load(), 1);
  EXPECT_EQ(operations_run.load(), 2);
  // Under a new stamp the item's view is another: its answer holds that one,
  // and so does the answer kept for it.
  const auto moved = run(second, second_input, 0);
  ASSERT_TRUE(moved);
  EXPECT_EQ((*moved)["inputs"], json::Value({{"seen", second_input}}));
  const auto moved_again = run(second, second_input, 0);
  ASSERT_TRUE(moved_again);
  EXPECT_EQ(json::write(*moved_again), json::write(*moved));
  EXPECT_EQ(operations_run.load(), 3);
  // The earlier answers still come back with their own view.
  const auto earlier = run(first, first_input, 1);
  ASSERT_TRUE(earlier);
  EXPECT_EQ((*earlier)["inputs"], json::Value({{"seen", first_input}}));
  EXPECT_EQ(operations_run.load(), 3);
}

TEST(CapturedViews, AFunctionOrConstructionViewIsNamedByTheRequestMembersItsCaptureReads) {
  using foundation::geometry::operations::capture_members;
  const json::Value construction = {{"constructionId", "k"}, {"versionId", "k-1"}};
  const json::Value base = {{"notebookId", "n"}, {"requestId", "r"}, {"profile", "functions-geometry"},
                            {"item", {{"itemId", "f"}, {"versionId", "f-1"}}}, {"operation", "plot"}};
  const std::optional<std::string> named = capture_members(base);
  ASSERT_TRUE(named);
  const std::vector<std::pair<std::string, json::Value>> unread = {
      {"operation", "range"}, {"requestId", "s"}, {"input", "3"}, {"rows", {"0", "1"}}, {"bounds", {-3, 3, -3, 9}}};
  for (const auto& [name, value] : unread) {
    json::Value asked = base;
    asked[name] = value;
    EXPECT_EQ(capture_members(asked), named) << name;
  }
  const std::vector<std::pair<std::string, json::Value>> read = {
      {"item", {{"itemId", "h"}, {"versionId", "h-1"}}}, {"constructionRef", construction},
      {"objectRef", {{"objectId", "P"}}}};
  for (const auto& [name, value] : read) {
    json::Value asked = base;
    asked[name] = value;
    const std::optional<std::string> other = capture_members(asked);
    EXPECT_TRUE(other && other != named) << name;
  }
  // Without an item or a construction's reference, the capture reads the
  // request itself as the reference: nothing names its view.
  EXPECT_FALSE(capture_members({{"operation", "measure"}, {"constructionId", "k"}, {"versionId", "k-1"}}));
  EXPECT_FALSE(capture_members({{"item", nullptr}, {"constructionId", "k"}, {"versionId", "k-1"}}));
  EXPECT_TRUE(capture_members({{"item", nullptr}, {"constructionRef", construction}}));
  EXPECT_FALSE(capture_members(json::Value::array()));
}

TEST(CapturedViews, ATopicItemsViewIsNamedByTheRequestMembersItsCaptureReads) {
  using foundation::topic::capture_members;
  const json::Value base = {{"notebookId", "n"}, {"requestId", "r"}, {"profile", "integer-number-theory-v1"},
                            {"item", {{"itemId", "i"}, {"versionId", "i-1"}}}, {"operation", "integer_primality"},
                            {"n", "a"}};
  const std::optional<std::string> named = capture_members(base);
  ASSERT_TRUE(named);
  const std::vector<std::pair<std::string, json::Value>> unread = {
      {"operation", "integer_euclid"}, {"requestId", "s"}, {"n", "b"}, {"count", 20}, {"nodeId", "w"}};
  for (const auto& [name, value] : unread) {
    json::Value asked = base;
    asked[name] = value;
    EXPECT_EQ(capture_members(asked), named) << name;
  }
  const std::vector<std::pair<std::string, json::Value>> read = {
      {"item", {{"itemId", "j"}, {"versionId", "j-1"}}}, {"item", {{"itemId", "i"}, {"versionId", "i-2"}}},
      {"contextVersionId", "c-1"}, {"contextVersionId", nullptr}};
  for (const auto& [name, value] : read) {
    json::Value asked = base;
    asked[name] = value;
    const std::optional<std::string> other = capture_members(asked);
    EXPECT_TRUE(other && other != named) << name << " " << json::write(value);
  }
  EXPECT_FALSE(capture_members(json::Value::array()));
}

TEST(ResultCache, PartialAnswersLongKeysAndAStoppedBudgetAreNeverAnsweredFromTheCache) {
  AppService::ResultCache cache;
  const foundation::Snapshot snapshot;
  algebra::Budget budget = algebra::Budget::default_();
  const arms::TopicRunner strict = runner(arms::CacheKey::Topic, false);
  const arms::TopicRunner lenient = runner(arms::CacheKey::Topic, true);
  operations_run = 0;
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(arms::cached_work(strict, cache, snapshot, request("p", 1, "partial"), budget));
  EXPECT_EQ(operations_run.load(), 2);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(arms::cached_work(lenient, cache, snapshot, request("q", 1, "partial"), budget));
  EXPECT_EQ(operations_run.load(), 3);

  // A key longer than 256 KiB is computed every time.
  const std::string long_input(262'144, 'x');
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(arms::cached_work(strict, cache, snapshot, request("l", long_input), budget));
  EXPECT_EQ(operations_run.load(), 5);

  // A canceled run answers that, although an equal answer is kept.
  ASSERT_TRUE(arms::cached_work(strict, cache, snapshot, request("c1", 9), budget));
  budget.cancel->store(true);
  auto canceled = arms::cached_work(strict, cache, snapshot, request("c2", 9), budget);
  ASSERT_FALSE(canceled);
  EXPECT_EQ(canceled.error().code, "canceled");
}

TEST(ResultCache, TheKeyTextIsTheKeyObjectWrittenCompactWithoutTheRequestId) {
  const json::Value args = {{"requestId", "r"}, {"notebookId", "n"}, {"x", {{"b", 1}, {"a", "é"}}}};
  const json::Value captured = {{"z", nullptr}, {"documentId", "d"}};
  json::Value parameters = args;
  parameters.erase("requestId");
  EXPECT_EQ(arms::cache_key_text(runner(arms::CacheKey::Topic, false), args, captured),
            json::write({{"arguments", parameters}, {"input", captured}, {"profile", "test-profile-v1"}, {"version", 1}}));
  EXPECT_EQ(arms::cache_key_text(runner(arms::CacheKey::Geometry, true), args, captured),
            json::write({{"input", captured}, {"parameters", parameters}, {"profileVersion", 1}}));

  // The request id first, last, alone or absent, and arguments that are no object.
  const json::Value shapes[] = {{{"a", 1}, {"requestId", "r"}},
                                {{"requestId", "r"}, {"z", json::Value::array({1, 2})}},
                                {{"requestId", "r"}},
                                json::Value::object(),
                                json::Value::array({"requestId", 3}),
                                "text"};
  for (const json::Value& shape : shapes) {
    json::Value without = shape;
    if (without.is_object()) without.erase("requestId");
    EXPECT_EQ(arms::cache_key_text(runner(arms::CacheKey::Topic, false), shape, captured),
              json::write({{"arguments", without}, {"input", captured}, {"profile", "test-profile-v1"}, {"version", 1}}))
        << json::write(shape);
  }
}

TEST(ResultCache, HoldsAtMostThirtyTwoAnswers) {
  AppService::ResultCache cache;
  const foundation::Snapshot snapshot;
  algebra::Budget budget = algebra::Budget::default_();
  const arms::TopicRunner topic = runner(arms::CacheKey::Topic, false);
  for (int i = 0; i < 33; ++i) ASSERT_TRUE(arms::cached_work(topic, cache, snapshot, request("r", i), budget));
  EXPECT_EQ((*cache.lock())->size(), 32U);
}

// ---- runs through the service -------------------------------------------------------

class TopicRuns : public testing_support::ProvidedServiceTest {
 protected:
  void SetUp() override {
    open(providers::Providers{});
    const Pair made = pair("Runs");
    notebook_ = made.notebook;
    item_ = made.item;
    a_ = made.a;
    b_ = made.b;
  }

  // A notebook of its own holding the pair a = 84, b = 36.
  struct Pair {
    json::Value notebook;
    json::Value item;
    json::Value a;
    json::Value b;
  };
  Pair pair(const std::string& title) {
    Pair made;
    made.notebook = ok("create_notebook", {{"commandId", "create-" + title}, {"title", title}, {"notation", "en"}})["notebook"]["id"];
    const json::Value accepted =
        ok("accept_integer", {{"commandId", "accept-" + title},
                              {"notebookId", made.notebook},
                              {"expectedRevision", 1},
                              {"payload", {{"baseDocumentId", nullptr}, {"text", "a = 84, b = 36"}, {"name", "Pair"},
                                           {"mappingConfirmed", true}}}});
    made.item = accepted["changes"]["mathDocument"]["document"]["items"][0];
    const json::Value read = ok("read_math_item", {{"notebookId", made.notebook}, {"itemId", made.item["itemId"]},
                                                   {"versionId", made.item["versionId"]}});
    made.a = read["specification"]["inputs"][0]["id"];
    made.b = read["specification"]["inputs"][1]["id"];
    return made;
  }

  json::Value ok(const std::string& name, json::Value args) {
    Answer answer = service_->run(name, std::move(args));
    EXPECT_TRUE(answer.has_value()) << name << ": " << (answer ? "" : answer.error().code + " " + answer.error().message);
    return answer ? *answer : json::Value();
  }

  json::Value euclid(const std::string& request_id) const { return euclid_in({notebook_, item_, a_, b_}, request_id); }
  static json::Value euclid_in(const Pair& pair, const std::string& request_id) {
    json::Value args = {{"notebookId", pair.notebook}, {"item", pair.item}, {"operation", "integer_euclid"},
                        {"profile", "integer-number-theory-v1"}, {"a", pair.a}, {"b", pair.b}};
    if (!request_id.empty()) args["requestId"] = request_id;
    return args;
  }

  // Starts a run and answers a future of its answer.
  std::future<Answer> started(json::Value args) {
    auto promise = std::make_shared<std::promise<Answer>>();
    std::future<Answer> answer = promise->get_future();
    service_->start("run_math_operation", std::move(args), [promise](Answer a) { promise->set_value(std::move(a)); });
    return answer;
  }

  // Waits, generously, until `count` runs hold their run keys: each is then
  // in line for a permit, or running.
  void wait_for_keys(std::size_t count) {
    const auto until = std::chrono::steady_clock::now() + 120s;
    for (;;) {
      {
        auto flags = service_->cancel_flags().lock();
        ASSERT_TRUE(flags);
        if ((*flags)->size() >= count) return;
      }
      ASSERT_LT(std::chrono::steady_clock::now(), until) << "fewer than " << count << " runs started";
      std::this_thread::sleep_for(2ms);
    }
  }

  // Both computation permits, held by the test.
  std::vector<Permit> hold_both() {
    std::vector<Permit> held;
    for (int i = 0; i < 2; ++i) {
      std::optional<Permit> permit = service_->permits().try_computation();
      EXPECT_TRUE(permit);
      if (permit) held.push_back(std::move(*permit));
    }
    return held;
  }

  json::Value notebook_;
  json::Value item_;
  json::Value a_;
  json::Value b_;
};

TEST_F(TopicRuns, ARunIsNamedAfterItsSnapshotIsRead) {
  Answer unnamed = service_->run("run_math_operation", euclid(""));
  ASSERT_FALSE(unnamed);
  EXPECT_EQ(unnamed.error().code, "invalid_request");
  EXPECT_EQ(unnamed.error().message, "Missing requestId.");

  json::Value numbered = euclid("");
  numbered["requestId"] = 7;
  EXPECT_EQ(service_->run("run_math_operation", numbered).error().message, "Missing requestId.");

  // The snapshot's own refusal comes first.
  json::Value elsewhere = euclid("");
  elsewhere["notebookId"] = "no-such-notebook";
  Answer missing = service_->run("run_math_operation", elsewhere);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message, "Missing requestId.");
}

TEST_F(TopicRuns, TheSameRequestNeverRunsTwiceAtOnce) {
  std::vector<Permit> held = hold_both();
  std::future<Answer> first = started(euclid("same"));
  wait_for_keys(1);
  Answer twice = service_->run("run_math_operation", euclid("same"));
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().code, "request_in_progress");
  EXPECT_EQ(twice.error().message, "This calculation is already running.");

  // The same request id in another notebook is another run key: it waits
  // in line too.
  json::Value other = euclid("same");
  other["notebookId"] = ok("create_notebook", {{"commandId", "other"}, {"title", "Other"}, {"notation", "en"}})["notebook"]["id"];
  std::future<Answer> elsewhere = started(other);
  wait_for_keys(2);
  EXPECT_EQ(elsewhere.wait_for(0s), std::future_status::timeout);

  held.clear();
  ASSERT_EQ(elsewhere.wait_for(60s), std::future_status::ready);
  Answer there = elsewhere.get();
  EXPECT_TRUE(!there && there.error().code != "request_in_progress");
  ASSERT_EQ(first.wait_for(60s), std::future_status::ready);
  Answer done = first.get();
  ASSERT_TRUE(done) << done.error().message;
  EXPECT_EQ((*done)["result"]["gcd"], "12");
  // Once answered, the ids may be used again.
  EXPECT_TRUE(service_->run("run_math_operation", euclid("same")));
}

TEST_F(TopicRuns, AWaitingRunEndsAtItsDeadlineOrWhenCanceledAndThePermitGoesToTheNextInLine) {
  std::vector<Permit> held = hold_both();
  const auto begun = std::chrono::steady_clock::now();
  Answer late = service_->run("run_math_operation", euclid("late"));
  const auto waited = std::chrono::steady_clock::now() - begun;
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().code, "computation_limit");
  EXPECT_EQ(late.error().message, "The calculation reached its deadline while waiting.");
  EXPECT_GE(waited, 1900ms);

  std::future<Answer> canceled = started(euclid("stop"));
  std::future<Answer> next = started(euclid("next"));
  wait_for_keys(2);
  ok("cancel_math_operation", {{"notebookId", notebook_}, {"requestId", "stop"}});
  ASSERT_EQ(canceled.wait_for(60s), std::future_status::ready);
  Answer stopped = canceled.get();
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().code, "canceled");
  EXPECT_EQ(stopped.error().message, "The calculation was canceled.");

  held.pop_back();
  ASSERT_EQ(next.wait_for(60s), std::future_status::ready);
  EXPECT_TRUE(next.get());
  // The key of the run that timed out is free again.
  EXPECT_TRUE(service_->run("run_math_operation", euclid("late")));
}

// A clock on which three seconds have passed at every reading.
struct HurriedClock final : core::MonotonicClock {
  Monotonic monotonic() const override { return Monotonic(std::chrono::seconds(3 * ++readings)); }
  mutable std::atomic<std::int64_t> readings{0};
};

TEST_F(TopicRuns, ARunsTwoSecondsPassOnTheServicesComputationClock) {
  // Where that clock stands still the run answers, however long the machine
  // takes; where its seconds pass, the same run ends at its time limit.
  EXPECT_TRUE(service_->run("run_math_operation", euclid("still")));
  service_->shutdown();
  service_.reset();
  open(providers::Providers{}, nullptr, system_clock(), nullptr, std::make_shared<HurriedClock>());
  Answer late = service_->run("run_math_operation", euclid("hurried"));
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().code, "computation_limit");
  EXPECT_EQ(late.error().message, "The exact calculation reached its work or time limit.");
}

TEST_F(TopicRuns, ClosedPermitsEndARunAtOnceOrWhileItWaits) {
  std::vector<Permit> held = hold_both();
  std::future<Answer> waiting = started(euclid("waiting"));
  wait_for_keys(1);
  service_->permits().close_computations();
  ASSERT_EQ(waiting.wait_for(60s), std::future_status::ready);
  held.clear();
  for (Answer answer : {waiting.get(), service_->run("run_math_operation", euclid("later"))}) {
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code, "computation_unavailable");
    EXPECT_EQ(answer.error().message, "Computation permits are unavailable.");
  }
  // Neither run keeps its key.
  EXPECT_TRUE((*service_->cancel_flags().lock())->empty());
}

TEST_F(TopicRuns, AnEqualRequestIsAnsweredAgainWithItsOwnRequestId) {
  const json::Value first = ok("run_math_operation", euclid("one"));
  const json::Value second = ok("run_math_operation", euclid("two"));
  EXPECT_EQ(second["arguments"]["requestId"], "two");
  EXPECT_EQ(second["result"], first["result"]);
  EXPECT_EQ((*service_->result_cache()->lock())->size(), 1U);
}

TEST_F(TopicRuns, ARepeatOnAnUnchangedStoreNeedsNoPermitButStillItsRunKey) {
  const json::Value first = ok("run_math_operation", euclid("one"));
  std::vector<Permit> held = hold_both();
  // Nothing written since: answered at once, with this request's id.
  const json::Value again = ok("run_math_operation", euclid("two"));
  EXPECT_EQ(again["arguments"]["requestId"], "two");
  EXPECT_EQ(again["result"], first["result"]);

  // A request of the same id still running refuses the repeat.
  json::Value other = euclid("busy");
  other["operation"] = "integer_factorisation";
  other["n"] = a_;
  other.erase("a");
  other.erase("b");
  std::future<Answer> waiting = started(other);
  wait_for_keys(1);
  Answer twice = service_->run("run_math_operation", euclid("busy"));
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().code, "request_in_progress");
  held.clear();
  ASSERT_EQ(waiting.wait_for(60s), std::future_status::ready);
  EXPECT_TRUE(waiting.get());

  // Forgotten by the cache, the answer is computed again.
  (*service_->result_cache()->lock())->clear();
  EXPECT_EQ(ok("run_math_operation", euclid("three"))["result"], first["result"]);
}

TEST_F(TopicRuns, AfterAWriteTheSameRequestReadsTheStoreAgain) {
  const store::Store::Stamp before = (*service_->store())->stamp();
  ok("run_math_operation", euclid("one"));
  EXPECT_EQ((*service_->store())->stamp(), before);

  // Undone, the item has left the document: the same request is refused
  // now, not answered as it was before the write.
  ok("undo_edit", {{"commandId", "undo"}, {"notebookId", notebook_}, {"expectedRevision", 2}, {"payload", json::Value::object()}});
  EXPECT_NE((*service_->store())->stamp(), before);
  Answer gone = service_->run("run_math_operation", euclid("two"));
  ASSERT_FALSE(gone) << gone->dump();
  Answer direct = [&] {
    (*service_->result_cache()->lock())->clear();
    return service_->run("run_math_operation", euclid("three"));
  }();
  ASSERT_FALSE(direct);
  EXPECT_EQ(gone.error().code, direct.error().code);
  EXPECT_EQ(gone.error().message, direct.error().message);
}

// A write to one notebook is seen by the next run there, while another
// notebook's runs keep what was read of it, and answer as a fresh read would.
TEST_F(TopicRuns, AWriteToOneNotebookIsSeenThereAndLeavesAnotherNotebooksReadAsItWas) {
  const Pair written{notebook_, item_, a_, b_};
  const Pair other = pair("Other");
  const auto read = [&](const Pair& in) {
    return (*service_->store())->read_foundation_snapshot(euclid_in(in, "read"));
  };
  const json::Value here = ok("run_math_operation", euclid_in(written, "here"));
  const json::Value there = ok("run_math_operation", euclid_in(other, "there"));
  EXPECT_EQ(here["result"]["gcd"], "12");
  EXPECT_EQ(there["result"], here["result"]);
  const app::Result<foundation::Snapshot> kept = read(other);
  ASSERT_TRUE(kept && kept->batch);
  const store::Store::Stamp other_before = (*service_->store())->stamp_of(other.notebook.get<std::string>());
  const store::Store::Stamp written_before = (*service_->store())->stamp_of(notebook_.get<std::string>());

  // Undone, the item leaves the first notebook's document.
  ok("undo_edit", {{"commandId", "undo"}, {"notebookId", notebook_}, {"expectedRevision", 2}, {"payload", json::Value::object()}});
  EXPECT_NE((*service_->store())->stamp_of(notebook_.get<std::string>()), written_before);
  EXPECT_EQ((*service_->store())->stamp_of(other.notebook.get<std::string>()), other_before);

  // The run there sees the write: refused as a fresh computation is.
  Answer gone = service_->run("run_math_operation", euclid_in(written, "here-again"));
  ASSERT_FALSE(gone) << gone->dump();
  (*service_->result_cache()->lock())->clear();
  Answer fresh_gone = service_->run("run_math_operation", euclid_in(written, "here-fresh"));
  ASSERT_FALSE(fresh_gone);
  EXPECT_EQ(gone.error().code, fresh_gone.error().code);
  EXPECT_EQ(gone.error().message, fresh_gone.error().message);

  // The other notebook is given what was read of it (the batch cut from its
  // draft keeps its identity), and answers as before.
  const app::Result<foundation::Snapshot> still = read(other);
  ASSERT_TRUE(still && still->batch);
  EXPECT_EQ(still->batch->id, kept->batch->id);
  const json::Value after = ok("run_math_operation", euclid_in(other, "there-again"));
  EXPECT_EQ(after["result"], there["result"]);
  EXPECT_EQ(after["arguments"]["requestId"], "there-again");

  // Read afresh (its own notebook written to, the kept answers forgotten),
  // the answer is the same.
  ASSERT_TRUE((*service_->store())->connection().execute("UPDATE notebooks SET title = title WHERE id = ?1",
                                                         {other.notebook.get<std::string>()}));
  EXPECT_NE((*service_->store())->stamp_of(other.notebook.get<std::string>()), other_before);
  const app::Result<foundation::Snapshot> reread = read(other);
  ASSERT_TRUE(reread && reread->batch);
  EXPECT_NE(reread->batch->id, kept->batch->id);
  (*service_->result_cache()->lock())->clear();
  EXPECT_EQ(ok("run_math_operation", euclid_in(other, "there-fresh"))["result"], there["result"]);
}

TEST_F(TopicRuns, ARunsSnapshotIsReadAgainWhenTheStoreOrAMemberTheReadConsultsDiffers) {
  const json::Value base = {{"notebookId", notebook_}, {"item", item_}, {"operation", "integer_euclid"}};
  const auto read = [&](const json::Value& args) { return (*service_->store())->read_foundation_snapshot(args); };
  const app::Result<foundation::Snapshot> first = read(base);
  ASSERT_TRUE(first && first->batch);
  EXPECT_EQ(first->items.size(), 1U);
  // Asked again on the unchanged store, even for another operation, the run
  // is given what was read: the batch cut from the draft keeps its identity.
  json::Value other = base;
  other["operation"] = "integer_primality";
  other["requestId"] = "other";
  const app::Result<foundation::Snapshot> again = read(other);
  ASSERT_TRUE(again && again->batch);
  EXPECT_EQ(again->batch->id, first->batch->id);
  EXPECT_EQ(again->items.size(), 1U);

  // Each member the read looks up, given a value of its own, is read for:
  // refused, or read afresh, never answered with what the request without it
  // read. Each case starts from a store just written to, so that the request
  // without the member is the one kept read, and is answered from it.
  const auto touch = [&] {
    ASSERT_TRUE((*service_->store())->connection().execute("UPDATE notebooks SET title = title WHERE id = ?1",
                                                           {notebook_.get<std::string>()}));
  };
  using Reader = std::function<app::Result<foundation::Snapshot>(const json::Value&)>;
  const auto read_for = [&](const Reader& reader, const json::Value& without, const std::string& name,
                            const json::Value& value) {
    touch();
    const app::Result<foundation::Snapshot> kept = reader(without);
    const app::Result<foundation::Snapshot> repeated = reader(without);
    ASSERT_TRUE(kept && kept->batch && repeated && repeated->batch) << name;
    ASSERT_EQ(repeated->batch->id, kept->batch->id) << name;
    json::Value asked = without;
    asked[name] = value;
    const app::Result<foundation::Snapshot> got = reader(asked);
    EXPECT_TRUE(!got || (got->batch && got->batch->id != kept->batch->id)) << name;
  };
  const json::Value stranger = {{"itemId", "no-item"}, {"versionId", "no-version"}};
  const std::vector<std::pair<std::string, json::Value>> members = {
      {"batchId", "no-batch"},         {"draftVersionId", "no-draft"}, {"importId", "no-import"},
      {"inputs", json::Value::array()}, {"item", stranger},            {"mode", "recurrence"},
      {"name", "Other"},               {"passages", json::Value::array()}, {"replaceItem", stranger},
      {"runId", "no-run"},             {"scope", {{"id", "no-scope"}}}, {"sourceData", {{"item", stranger}}},
      {"specification", json::Value::object()}, {"system", "no-system"}, {"payload", json::Value::object()}};
  for (const auto& [name, value] : members) read_for(read, base, name, value);

  // A functions and geometry run's read is kept apart, and also reads again
  // for the item its arguments anchor it at and for a construction named.
  const auto geometry = [&](const json::Value& args) { return (*service_->store())->read_geometry_snapshot(args); };
  json::Value anchored = base;
  anchored["versionId"] = item_["versionId"];
  touch();
  const app::Result<foundation::Snapshot> listed = read(base);
  const app::Result<foundation::Snapshot> drawn = geometry(base);
  ASSERT_TRUE(listed && listed->batch && drawn && drawn->batch);
  EXPECT_NE(drawn->batch->id, listed->batch->id);
  std::vector<std::pair<std::string, json::Value>> geometry_members = members;
  geometry_members.emplace_back("constructionRef", json::Value{{"constructionId", "no-construction"}, {"versionId", "no-version"}});
  geometry_members.emplace_back("versionId", "no-version");
  geometry_members.emplace_back("itemId", "no-item");
  for (const auto& [name, value] : geometry_members) read_for(geometry, anchored, name, value);

  // Once the store is written to, the same request reads it again and finds
  // the item gone from the document.
  ok("undo_edit", {{"commandId", "undo"}, {"notebookId", notebook_}, {"expectedRevision", 2}, {"payload", json::Value::object()}});
  const app::Result<foundation::Snapshot> after = read(base);
  ASSERT_TRUE(after && after->batch);
  EXPECT_NE(after->batch->id, first->batch->id);
  EXPECT_TRUE(after->items.empty());
}

}  // namespace
}  // namespace lumaro::service
