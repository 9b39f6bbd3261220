// Guarded<T>: a value that is reached only through its own mutex.
//
// lock() answers a guard, through which the value is used while the lock is
// held, or Poisoned. A guard destroyed while an exception unwinds leaves the
// value in whatever state the failed holder left it, so it poisons the lock for
// good: every later lock() answers Poisoned, and each owner turns that into its
// own failure ("storage_unavailable", "request_unavailable", ...). A guard is
// never kept across a wait or a suspension point.
#pragma once

#include <exception>
#include <expected>
#include <mutex>
#include <utility>

namespace lumaro {

struct Poisoned {};

template <class T>
class Guarded {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)), lock_(std::move(other.lock_)), unwinding_(other.unwinding_) {}
    Guard& operator=(Guard&&) = delete;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() {
      // The flag is set before lock_ is released (members are destroyed after the body).
      if (owner_ != nullptr && std::uncaught_exceptions() > unwinding_) owner_->poisoned_ = true;
    }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

    // Marks the value unusable for good, for a holder that found it broken
    // without an exception being thrown.
    void poison() const { owner_->poisoned_ = true; }

   private:
    friend class Guarded;
    Guard(Guarded* owner, std::unique_lock<std::mutex> lock)
        : owner_(owner), lock_(std::move(lock)), unwinding_(std::uncaught_exceptions()) {}

    Guarded* owner_;
    std::unique_lock<std::mutex> lock_;
    int unwinding_;
  };

  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  std::expected<Guard, Poisoned> lock() {
    std::unique_lock<std::mutex> held(mutex_);
    if (poisoned_) return std::unexpected(Poisoned{});
    return Guard(this, std::move(held));
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;  // read and written only while mutex_ is held
  T value_{};
};

}  // namespace lumaro
