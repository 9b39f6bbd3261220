#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/runtime/guarded.hpp"
#include "app/runtime/permits.hpp"
#include "app/runtime/runtime.hpp"
#include "app/runtime/task.hpp"
#include "app/runtime/watch.hpp"

namespace lumaro::service {
namespace {

using namespace std::chrono_literals;

// ---- Guarded ----------------------------------------------------------------------

TEST(Guarded, AGuardLeftByAnExceptionPoisonsTheLockForGood) {
  Guarded<int> value(1);
  {
    auto guard = value.lock();
    ASSERT_TRUE(guard.has_value());
    **guard = 2;
  }
  EXPECT_EQ(**value.lock(), 2);
  try {
    auto guard = value.lock();
    **guard = 3;
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(value.lock().has_value());
  EXPECT_FALSE(value.lock().has_value());
}

TEST(Guarded, ALockTakenWhileAnotherExceptionUnwindsIsNotPoisonedByIt) {
  Guarded<int> value(1);
  struct Cleanup {
    Guarded<int>* value;
    ~Cleanup() {
      auto guard = value->lock();  // taken and released during unwinding
      if (guard) **guard = 5;
    }
  };
  try {
    Cleanup cleanup{&value};
    throw std::runtime_error("elsewhere");
  } catch (const std::runtime_error&) {
  }
  ASSERT_TRUE(value.lock().has_value());
  EXPECT_EQ(**value.lock(), 5);
}

// ---- watch channel -------------------------------------------------------------------

TEST(WatchChannel, ReceiversSeeTheLatestValue) {
  auto [sender, receiver] = watch();
  const WatchReceiver second = sender.subscribe();
  EXPECT_FALSE(receiver.get());
  EXPECT_FALSE(receiver.wait_for(1ms));
  std::thread later([sender = sender] {
    std::this_thread::sleep_for(5ms);
    sender.send(true);
  });
  EXPECT_TRUE(receiver.wait_for(10s));
  later.join();
  EXPECT_TRUE(second.get());
}

TEST(WatchChannel, ADroppedSenderNeverCancels) {
  WatchReceiver receiver;
  {
    auto channel = watch();
    receiver = channel.second;
  }
  EXPECT_FALSE(receiver.get());
  EXPECT_FALSE(receiver.wait_for(1ms));
  EXPECT_FALSE(WatchReceiver().get());
}

// ---- permits ---------------------------------------------------------------------------

TEST(Permits, TwoComputationsAndOneImage) {
  Permits permits;
  auto a = permits.try_computation();
  auto b = permits.try_computation();
  EXPECT_TRUE(a && b);
  EXPECT_FALSE(permits.try_computation());
  a->release();
  a->release();  // a second release gives nothing back
  auto c = permits.try_computation();
  EXPECT_TRUE(c);
  EXPECT_FALSE(permits.try_computation());
  auto image = permits.try_image();
  EXPECT_TRUE(image);
  EXPECT_FALSE(permits.try_image());
  { Permit moved = std::move(*image); }
  EXPECT_TRUE(permits.try_image());
}

// ---- tasks on the runtime -----------------------------------------------------------------

Task<int> plus_one(int value) { co_return value + 1; }

Task<int> chained(int value) {
  Task<int> first = plus_one(value);
  const int once = co_await first;
  Task<int> second = plus_one(once);
  const int twice = co_await second;
  co_return twice;
}

Task<std::pair<bool, std::thread::id>> off_thread(Runtime& runtime, std::move_only_function<void()> job) {
  Offload worker(runtime, std::move(job));
  const bool ran = co_await worker;
  co_return std::pair{ran, std::this_thread::get_id()};
}

template <class T>
T await_on(Runtime& runtime, Task<T> task) {
  auto done = std::make_shared<std::promise<T>>();
  auto ready = done->get_future();
  auto pending = std::make_shared<std::optional<Task<T>>>(std::move(task));
  runtime.post([done, pending] { start<T>(std::move(**pending), [done](T v) { done->set_value(std::move(v)); }); });
  return ready.get();
}

TEST(Runtime, TasksChainAndHandTheirValues) {
  Runtime runtime;
  EXPECT_EQ(await_on(runtime, chained(1)), 3);
}

Task<int> counted(int times) {
  int total = 0;
  for (int i = 0; i < times; ++i) {
    Task<int> next = chained(total);
    total = co_await next - 1;  // one more each time
  }
  co_return total;
}

TEST(Runtime, TasksThatEndAtOnceDoNotDeepenTheStack) {
  // A million awaits of tasks that never suspend, each one resuming its
  // awaiter: nested, they would overflow any stack.
  std::optional<int> total;
  start<int>(counted(1'000'000), [&total](int value) { total = value; });
  EXPECT_EQ(total, 1'000'000);
}

TEST(Runtime, OffloadRunsOnAWorkerAndResumesOnACommandThread) {
  Runtime runtime;
  std::atomic<bool> on_command_thread{true};
  std::thread::id worker;
  const auto [ran, resumed_on] = await_on(runtime, off_thread(runtime, [&] {
                                            on_command_thread = runtime.on_command_thread();
                                            worker = std::this_thread::get_id();
                                          }));
  EXPECT_TRUE(ran);
  EXPECT_FALSE(on_command_thread.load());
  EXPECT_NE(resumed_on, worker);
  EXPECT_NE(resumed_on, std::this_thread::get_id());
  EXPECT_FALSE(runtime.on_command_thread());
}

TEST(Runtime, AJobThatThrowsReportsThatItDidNotComplete) {
  Runtime runtime;
  const auto [ran, resumed_on] =
      await_on(runtime, off_thread(runtime, [] { throw std::runtime_error("a fault in the job"); }));
  EXPECT_FALSE(ran);
}

TEST(Runtime, DestructionRunsWhatIsStillQueued) {
  std::atomic<int> done{0};
  {
    Runtime runtime(Runtime::Threads{.commands = 1, .blocking = 1});
    for (int i = 0; i < 4; ++i) {
      runtime.blocking([&runtime, &done] {
        std::this_thread::sleep_for(2ms);
        runtime.post([&done] { ++done; });
      });
    }
  }
  EXPECT_EQ(done.load(), 4);
}

// ---- a caller that waits for its task ---------------------------------------------------

TEST(Runtime, AWaitingCallerRunsTheStepAfterAnOffloadItself) {
  Runtime runtime;
  auto caller = std::make_shared<WaitingCaller>(runtime);
  std::optional<std::pair<bool, std::thread::id>> answer;
  std::thread::id worker;
  {
    const WaitingCaller::Scope scope(caller);
    start<std::pair<bool, std::thread::id>>(off_thread(runtime, [&] { worker = std::this_thread::get_id(); }),
                                            [&](std::pair<bool, std::thread::id> got) {
                                              answer = got;
                                              caller->finish();
                                            });
  }
  caller->wait(caller);
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->first);
  EXPECT_EQ(answer->second, std::this_thread::get_id());
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_EQ(WaitingCaller::current(), nullptr);
}

// The caller stays awake a short while for the step of a quick job and goes
// to sleep for a slow one; either way each step after an offload runs on it,
// one after the other.
Task<std::vector<std::thread::id>> quick_then_slow(Runtime& runtime) {
  std::vector<std::thread::id> resumed_on;
  Offload quick(runtime, [] {});
  co_await quick;
  resumed_on.push_back(std::this_thread::get_id());
  Offload slow(runtime, [] { std::this_thread::sleep_for(20ms); });
  co_await slow;
  resumed_on.push_back(std::this_thread::get_id());
  Offload quick_again(runtime, [] {});
  co_await quick_again;
  resumed_on.push_back(std::this_thread::get_id());
  co_return resumed_on;
}

TEST(Runtime, AWaitingCallerRunsEveryStepOfQuickAndSlowJobs) {
  Runtime runtime;
  auto caller = std::make_shared<WaitingCaller>(runtime);
  std::optional<std::vector<std::thread::id>> answer;
  {
    const WaitingCaller::Scope scope(caller);
    start<std::vector<std::thread::id>>(quick_then_slow(runtime), [&](std::vector<std::thread::id> got) {
      answer = std::move(got);
      caller->finish();
    });
  }
  caller->wait(caller);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, std::vector<std::thread::id>(3, std::this_thread::get_id()));
}

// A computation (the Offload that may take a woken worker) awaited where a
// waiting caller is current runs right on the waiting thread, with no worker
// and no hand-over, and reports a throw as not completed; the same awaited on
// a command thread still runs on a blocking worker.
Task<std::pair<bool, std::thread::id>> computed(Runtime& runtime, std::move_only_function<void()> job) {
  Offload worker(runtime, std::move(job), runtime.wake_blocking());
  const bool ran = co_await worker;
  co_return std::pair{ran, std::this_thread::get_id()};
}

TEST(Runtime, AComputationRunsOnTheWaitingCallerAndOnAWorkerOtherwise) {
  Runtime runtime(Runtime::Threads{.commands = 1, .blocking = 1});
  for (const bool throws : {false, true}) {
    auto caller = std::make_shared<WaitingCaller>(runtime);
    std::optional<std::pair<bool, std::thread::id>> answer;
    std::thread::id ran_on;
    {
      const WaitingCaller::Scope scope(caller);
      start<std::pair<bool, std::thread::id>>(computed(runtime,
                                                       [&] {
                                                         ran_on = std::this_thread::get_id();
                                                         if (throws) throw std::runtime_error("failed");
                                                       }),
                                              [&](std::pair<bool, std::thread::id> got) {
                                                answer = got;
                                                caller->finish();
                                              });
    }
    caller->wait(caller);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->first, !throws);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    EXPECT_EQ(answer->second, std::this_thread::get_id());
  }
  std::atomic<bool> on_command_thread{true};
  std::thread::id worker;
  const auto [ran, resumed_on] = await_on(runtime, computed(runtime, [&] {
                                            on_command_thread = runtime.on_command_thread();
                                            worker = std::this_thread::get_id();
                                          }));
  EXPECT_TRUE(ran);
  EXPECT_FALSE(on_command_thread.load());
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_NE(resumed_on, worker);
  // The woken worker let go on the waiting thread is free for the next job.
  std::promise<void> reached;
  runtime.blocking([&reached] { reached.set_value(); });
  EXPECT_EQ(reached.get_future().wait_for(5s), std::future_status::ready);
}

// A task the command left running (a request that goes on after its answer)
// must not resume on a thread that no longer waits: its step goes to a
// command thread.
TEST(Runtime, AStepAfterTheCallersAnswerRunsOnACommandThread) {
  Runtime runtime;
  auto caller = std::make_shared<WaitingCaller>(runtime);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<bool> resumed;
  {
    const WaitingCaller::Scope scope(caller);
    start<std::pair<bool, std::thread::id>>(off_thread(runtime, [released] { released.wait(); }),
                                            [&](std::pair<bool, std::thread::id>) {
                                              resumed.set_value(runtime.on_command_thread());
                                            });
  }
  caller->finish();
  caller->wait(caller);
  release.set_value();
  EXPECT_TRUE(resumed.get_future().get());
}

// ---- a worker woken ahead of its job ------------------------------------------------------

// Every way a woken worker can meet its job, many times over on one blocking
// worker: the job handed at once, handed after the worker stopped waiting,
// never handed (the handle dropped, or given up by moving another over it).
// Each handed job runs exactly once, on a blocking worker, and the worker is
// never kept from the ordinary jobs queued behind it for good.
TEST(Runtime, AWokenWorkerRunsWhatItIsHandedOnceAndIsLetGoOtherwise) {
  enum class Meeting { AtOnce, Late, Dropped, Replaced };
  constexpr Meeting kMeetings[] = {Meeting::AtOnce, Meeting::Late, Meeting::Dropped, Meeting::Replaced};
  std::atomic<int> ran{0};
  std::atomic<int> on_caller{0};
  int handed = 0;
  {
    Runtime runtime(Runtime::Threads{.commands = 1, .blocking = 1});
    const std::thread::id caller = std::this_thread::get_id();
    const auto job = [&] {
      if (std::this_thread::get_id() == caller) ++on_caller;
      ++ran;
    };
    for (int round = 0; round < 40; ++round) {
      for (const Meeting meeting : kMeetings) {
        Runtime::Woken woken = runtime.wake_blocking();
        switch (meeting) {
          case Meeting::AtOnce:
            runtime.blocking(job, std::move(woken));
            ++handed;
            break;
          case Meeting::Late:
            if (round % 8 == 0) std::this_thread::sleep_for(1ms);  // past the worker's wait
            runtime.blocking(job, std::move(woken));
            ++handed;
            break;
          case Meeting::Dropped:
            break;
          case Meeting::Replaced:
            woken = runtime.wake_blocking();
            runtime.blocking(job, std::move(woken));
            ++handed;
            break;
        }
      }
      // An ordinary job behind them all still comes round.
      std::promise<void> reached;
      runtime.blocking([&reached] { reached.set_value(); });
      ASSERT_EQ(reached.get_future().wait_for(5s), std::future_status::ready) << "round " << round;
    }
  }
  EXPECT_EQ(ran.load(), handed);
  EXPECT_EQ(on_caller.load(), 0);
}

}  // namespace
}  // namespace lumaro::service
