// A watch channel of one true-or-false value: the cancel signal of a running
// request. The sender sets the value; any number of receivers read the latest
// value or wait for it to become true. When the sender is dropped the value
// stays what it was, so a request whose sender went away is never cancelled by
// that.
#pragma once

#include <chrono>
#include <memory>
#include <utility>

namespace lumaro::service {

namespace detail {
struct WatchState;
}

class WatchSender;

class WatchReceiver {
 public:
  WatchReceiver() = default;
  // The latest value sent (false before anything was sent, or without a channel).
  bool get() const;
  // Waits until the value is true or the time has passed; answers the value.
  // Blocks the calling thread: for blocking workers only.
  bool wait_for(std::chrono::milliseconds timeout) const;

 private:
  friend class WatchSender;
  friend std::pair<WatchSender, WatchReceiver> watch();
  explicit WatchReceiver(std::shared_ptr<detail::WatchState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::WatchState> state_;
};

class WatchSender {
 public:
  WatchSender() = default;
  void send(bool value) const;
  WatchReceiver subscribe() const;

 private:
  friend std::pair<WatchSender, WatchReceiver> watch();
  explicit WatchSender(std::shared_ptr<detail::WatchState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::WatchState> state_;
};

// A new channel holding false.
std::pair<WatchSender, WatchReceiver> watch();

}  // namespace lumaro::service
