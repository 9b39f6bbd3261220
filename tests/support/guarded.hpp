// Poisons a service lock as a holder that fails would: an exception unwinds
// through the held guard (Guarded<T> poisons a lock for good then).
#pragma once

#include <stdexcept>

namespace lumaro::testing {

// `lock` takes the lock (for instance [&] { return service.store(); }) and
// must succeed.
template <class Lock>
void fail_holding(Lock&& lock) {
  try {
    auto held = lock();
    if (!held) throw std::logic_error("the lock to poison was not taken");
    throw std::runtime_error("a holder that failed");
  } catch (const std::runtime_error&) {
  }
}

}  // namespace lumaro::testing
