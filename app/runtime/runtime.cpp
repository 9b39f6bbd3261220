#include "app/runtime/runtime.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/runtime/asio.hpp"

#include <boost/asio/steady_timer.hpp>
#include "app/runtime/task.hpp"

namespace lumaro::service {
namespace {
thread_local const Runtime* current_runtime = nullptr;
thread_local std::shared_ptr<WaitingCaller> current_caller;
}  // namespace

WaitingCaller::Scope::Scope(std::shared_ptr<WaitingCaller> caller)
    : previous_(std::exchange(current_caller, std::move(caller))) {}

WaitingCaller::Scope::~Scope() { current_caller = std::move(previous_); }

std::shared_ptr<WaitingCaller> WaitingCaller::current() { return current_caller; }

bool WaitingCaller::offer(std::move_only_function<void()>& step) {
  {
    std::lock_guard<std::mutex> held(mutex_);
    if (finished_) return false;
    steps_.push_back(std::move(step));
    ready_.store(true, std::memory_order_release);
  }
  changed_.notify_one();
  return true;
}

void WaitingCaller::finish() {
  {
    std::lock_guard<std::mutex> held(mutex_);
    finished_ = true;
    ready_.store(true, std::memory_order_release);
  }
  changed_.notify_one();
}

namespace {
// How long a waiting thread stays awake before it parks: a step or a job that
// comes this soon is taken without a sleep and a wake-up, and one that comes
// later finds the thread asleep, so that a waiting thread never competes for
// long with the thread it waits for (on one or two cores, that is the thread
// that would have to run for the wait to end).
constexpr std::chrono::microseconds kSpinFor{3};

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Stays awake, without a lock, until `done()` holds or `awake` has passed;
// whether `done()` held.
template <class Done>
bool spin_until(std::chrono::microseconds awake, Done done) {
  const auto until = std::chrono::steady_clock::now() + awake;
  while (std::chrono::steady_clock::now() < until)
    for (int i = 0; i < 16; ++i) {
      if (done()) return true;
      relax();
    }
  return done();
}
}  // namespace

void WaitingCaller::spin() const {
  spin_until(kSpinFor, [this] { return ready_.load(std::memory_order_acquire); });
}

void WaitingCaller::wait(const std::shared_ptr<WaitingCaller>& self) {
  const Scope scope(self);
  std::unique_lock<std::mutex> held(mutex_);
  const auto has_work = [this] { return finished_ || !steps_.empty(); };
  while (true) {
    if (!has_work()) {
      held.unlock();
      spin();
      held.lock();
      changed_.wait(held, has_work);
    }
    if (finished_) break;
    std::move_only_function<void()> step = std::move(steps_.front());
    steps_.pop_front();
    if (steps_.empty()) ready_.store(false, std::memory_order_relaxed);
    held.unlock();
    // As on a command thread: a step that throws has a fault of its own.
    try {
      step();
    } catch (...) {
    }
    step = nullptr;
    held.lock();
  }
  std::deque<std::move_only_function<void()>> left = std::move(steps_);
  held.unlock();
  for (auto& step : left) runtime_->post(std::move(step));
}

struct Runtime::Impl {
  asio::io_context io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keep_running;
  asio::thread_pool workers;
  asio::thread_pool outside_workers;
  std::vector<std::thread> threads;

  Impl(unsigned blocking, unsigned outside)
      : keep_running(asio::make_work_guard(io)),
        workers(blocking == 0 ? 1 : blocking),
        outside_workers(outside == 0 ? 1 : outside) {}
};

Runtime::Runtime() : Runtime(Threads{}) {}

Runtime::Runtime(Threads threads) : impl_(std::make_unique<Impl>(threads.blocking, threads.outside)) {
  const unsigned count = threads.commands == 0 ? 1 : threads.commands;
  impl_->threads.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    impl_->threads.emplace_back([this] {
      current_runtime = this;
      impl_->io.run();
      current_runtime = nullptr;
    });
  }
}

Runtime::~Runtime() {
  // Command threads end once no step is queued and no blocking job is out
  // (each job holds the io_context's work count until it has posted its step).
  impl_->keep_running.reset();
  for (auto& thread : impl_->threads) thread.join();
  impl_->workers.join();
  impl_->outside_workers.join();
}

void Runtime::post(std::move_only_function<void()> step) {
  // A step that throws has a fault of its own; the command thread goes on.
  asio::post(impl_->io, [step = std::move(step)]() mutable {
    try {
      step();
    } catch (...) {
    }
  });
}

void Runtime::after(std::chrono::milliseconds delay, std::move_only_function<void()> step) {
  auto timer = std::make_shared<asio::steady_timer>(impl_->io, delay);
  // The timer lives in its own handler until it has run.
  timer->async_wait([timer, step = std::move(step)](const boost::system::error_code&) mutable {
    try {
      step();
    } catch (...) {
    }
  });
}

void Runtime::blocking(std::move_only_function<void()> job) {
  asio::post(impl_->workers, [job = std::move(job), held = asio::make_work_guard(impl_->io)]() mutable {
    try {
      job();
    } catch (...) {
    }
    job = nullptr;
  });
}

void Runtime::outside(std::move_only_function<void()> job) {
  asio::post(impl_->outside_workers, [job = std::move(job), held = asio::make_work_guard(impl_->io)]() mutable {
    try {
      job();
    } catch (...) {
    }
    job = nullptr;
  });
}

// ---- a worker woken ahead of its job ------------------------------------------

namespace {
// About the longest a command reads the store before its computation: a woken
// worker that has had no job by then goes back to the pool. It waits parked
// (after the same few microseconds awake as a waiting caller), so that on a
// small machine it leaves the core to the command reading the store.
constexpr std::chrono::microseconds kWokenFor{200};
enum HandoffState : int { kWaiting, kHanded, kReleased };
}  // namespace

struct Runtime::Handoff {
  // kWaiting until either side moves it on, exactly once: the caller to
  // kHanded (after placing the job) or to kReleased (dropping the handle),
  // the worker to kReleased when its wait runs out.
  std::atomic<int> state{kWaiting};
  std::move_only_function<void()> job;
  // What the parked worker sleeps on. The side that moves `state` on takes
  // the mutex once after doing so, before notifying, so that a worker that
  // looked at `state` under the mutex and went to sleep is always woken.
  std::mutex mutex;
  std::condition_variable moved_on;

  void wake() {
    { const std::lock_guard<std::mutex> held(mutex); }
    moved_on.notify_one();
  }
};

Runtime::Woken& Runtime::Woken::operator=(Woken&& other) noexcept {
  if (this != &other) {
    release();
    handoff_ = std::move(other.handoff_);
  }
  return *this;
}

Runtime::Woken::~Woken() { release(); }

void Runtime::Woken::release() {
  if (handoff_ == nullptr) return;
  int waiting = kWaiting;
  if (handoff_->state.compare_exchange_strong(waiting, kReleased, std::memory_order_acq_rel)) handoff_->wake();
  handoff_ = nullptr;
}

Runtime::Woken Runtime::wake_blocking() {
  auto handoff = std::make_shared<Handoff>();
  asio::post(impl_->workers, [handoff, held = asio::make_work_guard(impl_->io)]() mutable {
    const auto moved_on = [&] { return handoff->state.load(std::memory_order_acquire) != kWaiting; };
    if (!spin_until(kSpinFor, moved_on)) {
      std::unique_lock<std::mutex> parked(handoff->mutex);
      const bool came = handoff->moved_on.wait_for(parked, kWokenFor, moved_on);
      parked.unlock();
      if (!came) {
        int waiting = kWaiting;
        if (handoff->state.compare_exchange_strong(waiting, kReleased, std::memory_order_acq_rel)) return;
      }
    }
    if (handoff->state.load(std::memory_order_acquire) != kHanded) return;
    std::move_only_function<void()> job = std::move(handoff->job);
    try {
      job();
    } catch (...) {
    }
  });
  return Woken(std::move(handoff));
}

void Runtime::blocking(std::move_only_function<void()> job, Woken woken) {
  if (std::shared_ptr<Handoff> handoff = std::move(woken.handoff_)) {
    handoff->job = std::move(job);
    int waiting = kWaiting;
    if (handoff->state.compare_exchange_strong(waiting, kHanded, std::memory_order_acq_rel)) {
      handoff->wake();
      return;
    }
    // The worker stopped waiting and will not look at the job again.
    job = std::move(handoff->job);
  }
  blocking(std::move(job));
}

bool Runtime::on_command_thread() const { return current_runtime == this; }

}  // namespace lumaro::service

namespace lumaro::service {

void Pause::await_suspend(std::coroutine_handle<> awaiting) {
  runtime_->after(delay_, [awaiting, caller = WaitingCaller::current()]() mutable {
    std::move_only_function<void()> resume = [awaiting] { awaiting.resume(); };
    if (!caller || !caller->offer(resume)) resume();
  });
}

bool Offload::await_ready() {
  if (!computation_ || outside_ || WaitingCaller::current() == nullptr) return false;
  // Let a worker woken for this job go at once.
  woken_ = Runtime::Woken();
  try {
    job_();
    completed_ = true;
  } catch (...) {
  }
  job_ = nullptr;
  return true;
}

void Offload::await_suspend(std::coroutine_handle<> awaiting) {
  // Nothing of *this is touched after the resumption is posted: the awaiting
  // coroutine may resume, and this awaiter end, at once.
  Runtime* runtime = runtime_;
  bool* completed = &completed_;
  auto run = [runtime, completed, awaiting, caller = WaitingCaller::current(), job = std::move(job_)]() mutable {
    bool ran = false;
    try {
      job();
      ran = true;
    } catch (...) {
    }
    job = nullptr;
    *completed = ran;
    std::move_only_function<void()> resume = [awaiting] { awaiting.resume(); };
    if (!caller || !caller->offer(resume)) runtime->post(std::move(resume));
  };
  Runtime::Woken woken = std::move(woken_);
  if (outside_)
    runtime->outside(std::move(run));
  else
    runtime->blocking(std::move(run), std::move(woken));
}

}  // namespace lumaro::service
