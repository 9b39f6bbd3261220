/*
 * Hands out a fixed count of permits and queues requests when none is free. A released Permit
 * calls back into its pool, which either grants the front request or raises the free count. The
 * pool's mutex guards the count and queue, each request's mutex guards its own grant, and neither
 * is held while the other is taken.
 */
#include "app/runtime/permits.hpp"

#include <algorithm>
#include <utility>

namespace lumaro::service {

void Permit::release() {
  // The exchanged pointer keeps the pool alive until give_back returns, even if this permit was
  // its last owner.
  if (pool_) std::exchange(pool_, nullptr)->give_back();
}

void PermitRequest::when_granted(std::move_only_function<void()> ready) {
  std::unique_lock<std::mutex> held(mutex_);
  if (!granted()) {
    ready_ = std::move(ready);
    return;
  }
  // Unlocked first because ready may call take(), which locks this same mutex.
  held.unlock();
  ready();
}

Permit PermitRequest::take() {
  std::lock_guard<std::mutex> held(mutex_);
  if (!permit_) return Permit();
  Permit taken = std::move(*permit_);
  permit_.reset();
  return taken;
}

void PermitRequest::grant(Permit permit) {
  std::move_only_function<void()> ready;
  {
    std::unique_lock<std::mutex> held(mutex_);
    if (withdrawn_) {
      held.unlock();
      permit.release();
      return;
    }
    permit_.emplace(std::move(permit));
    granted_.store(true, std::memory_order_release);
    ready = std::move(ready_);
  }
  changed_.notify_all();
  if (ready) ready();
}

std::optional<Permit> PermitPool::try_take() {
  std::lock_guard<std::mutex> held(mutex_);
  if (free_ <= 0 || !waiting_.empty()) return std::nullopt;
  --free_;
  return Permit(shared_from_this());
}

std::shared_ptr<PermitRequest> PermitPool::request() {
  auto waiting = std::make_shared<PermitRequest>();
  {
    std::lock_guard<std::mutex> held(mutex_);
    if (free_ <= 0 || !waiting_.empty()) {
      waiting_.push_back(waiting);
      return waiting;
    }
    --free_;
  }
  waiting->grant(Permit(shared_from_this()));
  return waiting;
}

std::optional<Permit> PermitPool::withdraw(const std::shared_ptr<PermitRequest>& waiting) {
  {
    std::lock_guard<std::mutex> held(mutex_);
    const auto found = std::find(waiting_.begin(), waiting_.end(), waiting);
    if (found != waiting_.end()) {
      waiting_.erase(found);
      return std::nullopt;
    }
  }
  // Taken out of the queue by a permit given back: either the grant came
  // first and the permit is the caller's, or it is on its way and goes back.
  std::lock_guard<std::mutex> held(waiting->mutex_);
  // Also true when take() has already emptied the request; the flag then has no effect, as no
  // second grant follows.
  if (!waiting->permit_) {
    waiting->withdrawn_ = true;
    return std::nullopt;
  }
  Permit permit = std::move(*waiting->permit_);
  waiting->permit_.reset();
  return permit;
}

Permit PermitPool::acquire() {
  std::shared_ptr<PermitRequest> waiting = request();
  {
    std::unique_lock<std::mutex> held(waiting->mutex_);
    waiting->changed_.wait(held, [&] { return waiting->granted(); });
  }
  return waiting->take();
}

void PermitPool::give_back() {
  std::shared_ptr<PermitRequest> next;
  {
    std::lock_guard<std::mutex> held(mutex_);
    if (waiting_.empty()) {
      ++free_;
      return;
    }
    // free_ stays unchanged because the permit passes straight on: with both of two permits out
    // and one request waiting, it remains 0.
    next = std::move(waiting_.front());
    waiting_.pop_front();
  }
  // Granted outside the pool's lock, since a withdrawn request sends the permit back through
  // give_back, which takes that lock again.
  next->grant(Permit(shared_from_this()));
}

model::AppError computation_busy() {
  return model::AppError("computation_busy", "Mathematical review is busy. Your input remains available.");
}

model::AppError computation_error() {
  return model::AppError("computation_error", "The mathematical computation could not finish.");
}

}  // namespace lumaro::service
