// Runtime: where the service's work runs.
//
// Command steps run on a small pool of command threads (an io_context); work
// that computes for long or blocks on something other than the store runs on a
// separate pool of blocking workers, so command threads stay free for other
// commands and events. The runtime belongs to whoever starts the application
// (the desktop shell, the command runner, a test); it must outlive every
// service built on it, and is never destroyed from one of its own threads.
//
// Destruction drains: queued command steps and blocking jobs all run, including
// the steps that blocking jobs post when they finish, before the threads end.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace lumaro::service {

class Runtime;

// A thread outside the runtime that waits for a command it started (the
// blocking `AppService::run`) runs that command's steps after a suspension
// itself: a worker hands the step straight to it instead of posting it to a
// command thread that would run it and then wake the waiting thread. While a
// WaitingCaller is current on a thread (see Scope), each Offload awaited there
// resumes its coroutine through it. Once the caller has its answer it stops
// taking steps; a step handed over later, or still queued then, goes to a
// command thread as usual.
class WaitingCaller {
 public:
  explicit WaitingCaller(Runtime& runtime) : runtime_(&runtime) {}
  WaitingCaller(const WaitingCaller&) = delete;
  WaitingCaller& operator=(const WaitingCaller&) = delete;

  // Makes `caller` current on this thread for the scope's lifetime.
  class Scope {
   public:
    explicit Scope(std::shared_ptr<WaitingCaller> caller);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    std::shared_ptr<WaitingCaller> previous_;
  };
  // The caller current on this thread, if any.
  static std::shared_ptr<WaitingCaller> current();

  // Takes `step` (moving from it) to run on the waiting thread; false, leaving
  // `step` as it was, once the caller no longer waits.
  bool offer(std::move_only_function<void()>& step);
  // Marks the command answered: the waiting thread returns from `wait`.
  void finish();
  // Runs the steps handed over, with this caller current, until `finish`;
  // then hands any step still queued to the runtime's command threads.
  void wait(const std::shared_ptr<WaitingCaller>& self);

 private:
  // Waits a few microseconds, awake, for a step or the end before parking.
  void spin() const;

  Runtime* runtime_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::move_only_function<void()>> steps_;
  bool finished_ = false;
  // Set with a step or the end (under the mutex), cleared once the steps are
  // taken: what `spin` watches without the mutex.
  std::atomic<bool> ready_ = false;
};

class Runtime {
 public:
  struct Threads {
    unsigned commands = 2;
    unsigned blocking = 4;
    // Threads that wait on outside services (a tutor answer may stream for a
    // minute), kept apart so that they never hold back mathematical work.
    unsigned outside = 4;
  };

  Runtime();
  explicit Runtime(Threads threads);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs a step on a command thread.
  void post(std::move_only_function<void()> step);
  // Runs a step on a command thread once `delay` has passed.
  void after(std::chrono::milliseconds delay, std::move_only_function<void()> step);

 private:
  struct Handoff;

 public:
  // A blocking worker woken ahead of a job its caller is about to hand it
  // (`wake_blocking`), so that the job does not also wait for a sleeping
  // thread to wake. The worker waits for at most 200 µs, awake for only the
  // first few and parked after that; a job handed over later goes the ordinary
  // way, and dropping the handle unused lets the worker go at once.
  class Woken {
   public:
    Woken() = default;
    Woken(Woken&& other) noexcept = default;
    Woken& operator=(Woken&& other) noexcept;
    Woken(const Woken&) = delete;
    Woken& operator=(const Woken&) = delete;
    ~Woken();

   private:
    friend class Runtime;
    explicit Woken(std::shared_ptr<Handoff> handoff) : handoff_(std::move(handoff)) {}
    void release();
    std::shared_ptr<Handoff> handoff_;
  };

  // Runs a job on a blocking worker. The runtime does not end while the job is
  // queued or running, so a step the job posts when it ends still runs.
  void blocking(std::move_only_function<void()> job);
  // The same, on the worker `woken` holds when it is still waiting.
  void blocking(std::move_only_function<void()> job, Woken woken);
  // Wakes a blocking worker for a job about to come (see Woken).
  Woken wake_blocking();
  // Runs a job that waits on an outside service on an outside worker, with the
  // same guarantees as `blocking`.
  void outside(std::move_only_function<void()> job);
  // True on one of this runtime's command threads.
  bool on_command_thread() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumaro::service
