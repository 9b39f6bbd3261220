/*
 * Sender and receivers share one mutex-guarded flag through a shared_ptr, so it lives until the
 * last of them is gone; an end made without a channel reads false and ignores sends.
 */
#include "app/runtime/watch.hpp"

#include <condition_variable>
#include <mutex>

namespace lumaro::service {
namespace detail {

struct WatchState {
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  bool value = false;
};

}  // namespace detail

bool WatchReceiver::get() const {
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  return state_->value;
}

bool WatchReceiver::wait_for(std::chrono::milliseconds timeout) const {
  if (!state_) return false;
  std::unique_lock lock(state_->mutex);
  // The flag is tested before sleeping, so a value already true returns at once, and a wake-up for
  // false goes on waiting out the remaining time.
  state_->changed.wait_for(lock, timeout, [&] { return state_->value; });
  return state_->value;
}

void WatchSender::send(bool value) const {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->value = value;
  }
  state_->changed.notify_all();
}

WatchReceiver WatchSender::subscribe() const { return WatchReceiver(state_); }

std::pair<WatchSender, WatchReceiver> watch() {
  auto state = std::make_shared<detail::WatchState>();
  return {WatchSender(state), WatchReceiver(state)};
}

}  // namespace lumaro::service
