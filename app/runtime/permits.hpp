// The service's permits: two for blocking mathematical work, one for preparing
// page images.
//
// A permit is owned: it travels with the work to the worker thread and is given
// back when the worker lets it go, whether or not anyone still waits for the
// result. Commands never queue for a permit; they take one at once or are
// refused ("computation_busy").
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <semaphore>

#include "app/model/error.hpp"

namespace lumaro::service {

class Permit {
 public:
  Permit() = default;
  explicit Permit(std::shared_ptr<std::counting_semaphore<>> pool) : pool_(std::move(pool)) {}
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
  void release() {
    if (pool_) std::exchange(pool_, nullptr)->release();
  }
  explicit operator bool() const { return pool_ != nullptr; }

 private:
  std::shared_ptr<std::counting_semaphore<>> pool_;
};

class Permits {
 public:
  static constexpr std::ptrdiff_t kComputations = 2;
  static constexpr std::ptrdiff_t kImages = 1;

  Permits()
      : computations_(std::make_shared<std::counting_semaphore<>>(kComputations)),
        images_(std::make_shared<std::counting_semaphore<>>(kImages)) {}

  // A computation permit, if one is free now and the permits are still open.
  std::optional<Permit> try_computation() {
    if (computations_closed()) return std::nullopt;
    return try_take(computations_);
  }
  // Closes the computation permits for good: none is given from then on, and
  // whoever waits for one (the marker) stops waiting and fails. Permits
  // already given are still given back as usual.
  void close_computations() { closed_.store(true); }
  bool computations_closed() const { return closed_.load(); }
  // The image permit, if it is free now.
  std::optional<Permit> try_image() { return try_take(images_); }
  // The image permit, waiting for it as long as it takes: only on a blocking
  // worker, never on a command thread.
  Permit wait_image() {
    images_->acquire();
    return Permit(images_);
  }

 private:
  static std::optional<Permit> try_take(const std::shared_ptr<std::counting_semaphore<>>& pool) {
    if (!pool->try_acquire()) return std::nullopt;
    return Permit(pool);
  }

  std::shared_ptr<std::counting_semaphore<>> computations_;
  std::shared_ptr<std::counting_semaphore<>> images_;
  std::atomic<bool> closed_{false};
};

// "computation_busy": both computation permits are taken.
model::AppError computation_busy();
// "computation_error": the work did not complete (it failed abnormally).
model::AppError computation_error();

}  // namespace lumaro::service
