// Task<T>: the coroutine type of the service's asynchronous work.
//
// A Task starts when it is first awaited (or handed to `start`), runs on the
// thread that resumes it, and hands its value to the awaiting coroutine by
// symmetric transfer. Work is moved to other threads only by awaiting an
// awaiter that says so (`Offload`), which resumes the coroutine on a command
// thread of the runtime (or on the thread that blocks waiting for it).
//
// Coroutine functions take their parameters by value: a reference parameter
// would outlive its object once the coroutine suspends. Awaited Tasks are held
// in named variables rather than awaited as temporaries (g++ 12 mishandles some
// temporaries in co_await expressions).
#pragma once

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

    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct Final {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> done) noexcept {
        const std::coroutine_handle<> next = done.promise().continuation;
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
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
    handle_.promise().continuation = awaiting;
    return handle_;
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
class Offload {
 public:
  // `outside`: on an outside worker (a wait on an outside service) instead of
  // a blocking worker.
  Offload(Runtime& runtime, std::move_only_function<void()> job, bool outside = false)
      : runtime_(&runtime), job_(std::move(job)), outside_(outside) {}
  // On the blocking worker `woken` holds, when it is still waiting.
  Offload(Runtime& runtime, std::move_only_function<void()> job, Runtime::Woken woken)
      : runtime_(&runtime), job_(std::move(job)), woken_(std::move(woken)) {}
  Offload(const Offload&) = delete;
  Offload& operator=(const Offload&) = delete;

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> awaiting);
  bool await_resume() const noexcept { return completed_; }

 private:
  Runtime* runtime_;
  std::move_only_function<void()> job_;
  bool outside_ = false;
  bool completed_ = false;
  Runtime::Woken woken_;
};

}  // namespace lumaro::service
