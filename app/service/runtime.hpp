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

#include <functional>
#include <memory>

namespace lumaro::service {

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
  // Runs a job on a blocking worker. The runtime does not end while the job is
  // queued or running, so a step the job posts when it ends still runs.
  void blocking(std::move_only_function<void()> job);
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
