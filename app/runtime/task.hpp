// Task<T>: the coroutine type of the service's asynchronous work.
//
// A Task starts when it is first awaited (or handed to `start`), runs on the
// thread that resumes it, and hands its value to the awaiting coroutine by
// symmetric transfer. Work is moved to other threads only by awaiting an
// awaiter that says so (`Offload`), which resumes the coroutine on a command
// thread of the runtime (or on the thread that blocks waiting for it).
//
// A task that ends without suspending hands its value back on the same stack
// frame: its awaiter goes on without being resumed from inside the task. A
// long run of such tasks (a marking against a notebook that answers at once)
// would otherwise nest one resumption in the next, since unoptimised and
// sanitised builds turn no resumption into a tail call, until the stack runs
// out. Of the awaiter's suspension and the task's end, whichever comes second
// hands control on.
//
// Coroutine functions take their parameters by value: a reference parameter
// would outlive its object once the coroutine suspends. Awaited Tasks are held
// in named variables rather than awaited as temporaries (g++ 12 mishandles some
// temporaries in co_await expressions).
#pragma once

#include <atomic>
#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "app/runtime/runtime.hpp"

namespace lumaro::service {

template <class T>
class [[nodiscard]] Task {
 public:
  struct promise_type {
    std::optional<T> value;
    std::exception_ptr error;
    std::coroutine_handle<> continuation;
    // Set by the first of the awaiter's suspension and the task's end.
    std::atomic<bool> met{false};

    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct Final {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> done) noexcept {
        promise_type& promise = done.promise();
        // The awaiter is still inside its await_suspend, below on this stack:
        // it goes on by itself.
        if (!promise.met.exchange(true, std::memory_order_acq_rel)) return std::noop_coroutine();
        const std::coroutine_handle<> next = promise.continuation;
        return next ? next : std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    Final final_suspend() noexcept { return {}; }
    template <class U>
    void return_value(U&& v) {
      value.emplace(std::forward<U>(v));
    }
    void unhandled_exception() { error = std::current_exception(); }
  };

  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&&) = delete;
  Task(const Task&) = delete;
  ~Task() {
    if (handle_) handle_.destroy();
  }

  bool await_ready() const noexcept { return false; }
  // Runs the task until it ends or suspends; stays suspended only when it
  // suspended first (its end then resumes the awaiter).
  bool await_suspend(std::coroutine_handle<> awaiting) noexcept {
    promise_type& promise = handle_.promise();
    promise.continuation = awaiting;
    handle_.resume();
    return !promise.met.exchange(true, std::memory_order_acq_rel);
  }
  T await_resume() {
    auto& promise = handle_.promise();
    if (promise.error) std::rethrow_exception(promise.error);
    return std::move(*promise.value);
  }

 private:
  explicit Task(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
  std::coroutine_handle<promise_type> handle_;
};

namespace detail {

// A coroutine that runs from its start to its end with nobody awaiting it.
struct Detached {
  struct promise_type {
    Detached get_return_object() noexcept { return {}; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { std::terminate(); }
  };
};

template <class T>
Detached drive(Task<T> task, std::move_only_function<void(T)> done) {
  T result = co_await task;
  done(std::move(result));
}

}  // namespace detail

// Runs a task on the calling thread until it first suspends; `done` receives
// its value on whichever thread finishes it. The task must not throw.
template <class T>
void start(Task<T> task, std::move_only_function<void(T)> done) {
  detail::drive<T>(std::move(task), std::move(done));
}

// Awaiter: runs a job on a blocking worker of the runtime and resumes the
// awaiting coroutine on a command thread afterwards, or, when it was awaited
// where a WaitingCaller is current, on that caller's waiting thread. Answers
// true when the job ran to its end, false when it ended by an exception.
// Suspends a coroutine for a while without holding a thread: it resumes on a
// command thread (or on the thread that blocks waiting for it) once `delay`
// has passed.
class Pause {
 public:
  Pause(Runtime& runtime, std::chrono::milliseconds delay) : runtime_(&runtime), delay_(delay) {}
  Pause(const Pause&) = delete;
  Pause& operator=(const Pause&) = delete;

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> awaiting);
  void await_resume() const noexcept {}

 private:
  Runtime* runtime_;
  std::chrono::milliseconds delay_;
};

class Offload {
 public:
  // `outside`: on an outside worker (a wait on an outside service) instead of
  // a blocking worker.
  Offload(Runtime& runtime, std::move_only_function<void()> job, bool outside = false)
      : runtime_(&runtime), job_(std::move(job)), outside_(outside) {}
  // A computation: on the blocking worker `woken` holds, when it is still
  // waiting. Awaited where a WaitingCaller is current, a computation runs
  // right there instead: that thread has nothing to do but wait for it, and
  // handing the job to a worker and the step back would only add two
  // wake-ups (on one or two cores, two trips through the scheduler). A
  // computation never waits on anything but its own work.
  Offload(Runtime& runtime, std::move_only_function<void()> job, Runtime::Woken woken)
      : runtime_(&runtime), job_(std::move(job)), computation_(true), woken_(std::move(woken)) {}
  Offload(const Offload&) = delete;
  Offload& operator=(const Offload&) = delete;

  // True, with the job already run, for a computation awaited where a
  // WaitingCaller is current.
  bool await_ready();
  void await_suspend(std::coroutine_handle<> awaiting);
  bool await_resume() const noexcept { return completed_; }

 private:
  Runtime* runtime_;
  std::move_only_function<void()> job_;
  bool outside_ = false;
  bool computation_ = false;
  bool completed_ = false;
  Runtime::Woken woken_;
};

}  // namespace lumaro::service
