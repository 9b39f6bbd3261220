// A wider statement cache for one connection, for a run of many reads that
// goes through more distinct statements than the cache holds (the check of
// every notebook of a copy, which reads each notebook as every command does):
// the cache of 16 would compile each of them anew for every notebook.
#pragma once

#include <cstddef>

namespace lumaro::base {

class Connection;

// While held, the cache of `connection` keeps up to `capacity` compiled
// statements (never fewer than its usual 16) for the statements this thread
// runs on it; once let go, the usual capacity holds again and the statements
// past it go as the next ones are put back. Holders nest; only the latest one
// counts while it is held. A connection is used by one thread at a time, and
// this holds for the thread that made it.
class WideCache {
 public:
  WideCache(const Connection& connection, std::size_t capacity);
  ~WideCache();
  WideCache(const WideCache&) = delete;
  WideCache& operator=(const WideCache&) = delete;

 private:
  const Connection* earlier_;
  std::size_t earlier_capacity_;
};

}  // namespace lumaro::base
