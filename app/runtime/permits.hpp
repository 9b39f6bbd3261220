// The service's permits: two for blocking mathematical work, one for preparing
// page images.
//
// A permit is owned: it travels with the work to the worker thread and is given
// back when the worker lets it go, whether or not anyone still waits for the
// result. Most commands never queue for a permit; they take one at once or are
// refused ("computation_busy"). The topic runs queue for one: their requests
// are served in the order they were made, and a permit given back goes to the
// first request still waiting before anyone may take it at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "app/model/error.hpp"

namespace lumaro::service {

class PermitPool;

class Permit {
 public:
  Permit() = default;
  explicit Permit(std::shared_ptr<PermitPool> pool) : pool_(std::move(pool)) {}
  Permit(Permit&& other) noexcept = default;
  Permit& operator=(Permit&& other) noexcept {
    if (this != &other) {
      release();
      pool_ = std::move(other.pool_);
    }
    return *this;
  }
  Permit(const Permit&) = delete;
  Permit& operator=(const Permit&) = delete;
  ~Permit() { release(); }

  // Gives the permit back now; later calls do nothing.
  void release();
  explicit operator bool() const { return pool_ != nullptr; }

 private:
  std::shared_ptr<PermitPool> pool_;
};

// One queued request for a permit. Granted at most once; a granted request
// holds its permit until `take` moves it out.
class PermitRequest {
 public:
  // True once the permit is the request's.
  bool granted() const { return granted_.load(std::memory_order_acquire); }
  // Calls `ready` once the request is granted: at once when it already is,
  // else from the thread that gives the permit back. A later call replaces
  // an earlier `ready` that has not been called.
  void when_granted(std::move_only_function<void()> ready);
  // The granted permit, once.
  Permit take();

 private:
  friend class PermitPool;
  void grant(Permit permit);

  std::mutex mutex_;
  std::atomic<bool> granted_{false};
  std::optional<Permit> permit_;
  bool withdrawn_ = false;  // a permit granted after this goes straight back
  std::move_only_function<void()> ready_;
  std::condition_variable changed_;
};

// A counted pool of permits with a queue of waiting requests.
class PermitPool : public std::enable_shared_from_this<PermitPool> {
 public:
  explicit PermitPool(std::ptrdiff_t count) : free_(count) {}

  // A permit when one is free and nobody waits for one.
  std::optional<Permit> try_take();
  // A request at the back of the queue, granted at once when a permit is free
  // and nobody waits before it.
  std::shared_ptr<PermitRequest> request();
  // Takes `waiting` out of the queue. When it was granted meanwhile, its
  // permit is answered (the caller owns it); otherwise none.
  std::optional<Permit> withdraw(const std::shared_ptr<PermitRequest>& waiting);
  // Waits on this thread as long as it takes: only on a blocking worker.
  Permit acquire();

 private:
  friend class Permit;
  void give_back();

  std::mutex mutex_;
  std::ptrdiff_t free_;
  std::deque<std::shared_ptr<PermitRequest>> waiting_;
};

class Permits {
 public:
  static constexpr std::ptrdiff_t kComputations = 2;
  static constexpr std::ptrdiff_t kImages = 1;

  Permits()
      : computations_(std::make_shared<PermitPool>(kComputations)), images_(std::make_shared<PermitPool>(kImages)) {}

  // A computation permit, if one is free now and the permits are still open.
  std::optional<Permit> try_computation() {
    if (computations_closed()) return std::nullopt;
    return computations_->try_take();
  }
  // A place in the queue for a computation permit; none once the permits are
  // closed.
  std::shared_ptr<PermitRequest> request_computation() {
    if (computations_closed()) return nullptr;
    return computations_->request();
  }
  // Leaves the queue (see PermitPool::withdraw).
  std::optional<Permit> withdraw(const std::shared_ptr<PermitRequest>& waiting) {
    return computations_->withdraw(waiting);
  }
  // Closes the computation permits for good: none is given from then on, and
  // whoever waits for one (the marker, a topic run) stops waiting and fails.
  // Permits already given are still given back as usual.
  void close_computations() { closed_.store(true); }
  bool computations_closed() const { return closed_.load(); }
  // The image permit, if it is free now.
  std::optional<Permit> try_image() { return images_->try_take(); }
  // The image permit, waiting for it as long as it takes: only on a blocking
  // worker, never on a command thread.
  Permit wait_image() { return images_->acquire(); }

 private:
  std::shared_ptr<PermitPool> computations_;
  std::shared_ptr<PermitPool> images_;
  std::atomic<bool> closed_{false};
};

// "computation_busy": both computation permits are taken.
model::AppError computation_busy();
// "computation_error": the work did not complete (it failed abnormally).
model::AppError computation_error();

}  // namespace lumaro::service
