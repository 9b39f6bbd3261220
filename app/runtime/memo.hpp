// Memo: a bounded, least-recently-used store of results by the exact text of
// what produced them.
//
// A result is kept only by a caller that knows it to be a pure function of its
// key: finding it again must answer exactly what computing it again would. The
// memo never decides that; it only keeps and forgets. Keys begin with the name
// of the work that kept them, so different kinds of work never meet.
//
// Bounds: at most `most_entries` results and `most_bytes` bytes (each entry
// counted as its key plus the size its keeper declares); the least recently
// found or kept go first, and a result larger than a quarter of the bytes is
// not kept at all, so one page can never empty the memo for the others.
//
// Threads: every call takes the memo's own lock, only around the map, never
// across the caller's work; a poisoned lock makes the memo keep and find
// nothing, which only means computing again.
#pragma once

#include <any>
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "app/runtime/guarded.hpp"

namespace lumaro {

class Memo {
 public:
  static constexpr std::size_t kMostEntries = 4096;
  static constexpr std::size_t kMostBytes = 32 * 1024 * 1024;

  explicit Memo(std::size_t most_entries = kMostEntries, std::size_t most_bytes = kMostBytes)
      : most_entries_(most_entries), most_bytes_(most_bytes) {}

  // The result kept under `key`, now the most recently used; none when absent.
  std::optional<std::any> find(std::string_view key) {
    auto held = state_.lock();
    if (!held) return std::nullopt;
    State& state = **held;
    const auto found = state.index.find(std::string(key));
    if (found == state.index.end()) return std::nullopt;
    state.order.splice(state.order.begin(), state.order, found->second);
    ++state.found;
    return found->second->value;
  }

  // Keeps `value` under `key` (replacing what was there), counted as
  // `bytes` besides the key, then forgets the least recently used until the
  // bounds hold again.
  void keep(std::string key, std::any value, std::size_t bytes) {
    const std::size_t weight = key.size() + bytes;
    if (weight > most_bytes_ / 4 || most_entries_ == 0) return;
    auto held = state_.lock();
    if (!held) return;
    State& state = **held;
    if (const auto found = state.index.find(key); found != state.index.end()) {
      state.bytes -= found->second->weight;
      state.order.erase(found->second);
      state.index.erase(found);
    }
    state.order.push_front(Entry{key, std::move(value), weight});
    state.index.emplace(std::move(key), state.order.begin());
    state.bytes += weight;
    while (state.order.size() > most_entries_ || state.bytes > most_bytes_) {
      Entry& last = state.order.back();
      state.bytes -= last.weight;
      state.index.erase(last.key);
      state.order.pop_back();
    }
  }

  struct Size {
    std::size_t entries = 0;
    std::size_t bytes = 0;
    std::size_t found = 0;  // how many finds found a result, since the memo was made
  };
  Size size() {
    auto held = state_.lock();
    if (!held) return {};
    return Size{(**held).order.size(), (**held).bytes, (**held).found};
  }

  std::size_t most_entries() const { return most_entries_; }
  std::size_t most_bytes() const { return most_bytes_; }

 private:
  struct Entry {
    std::string key;
    std::any value;
    std::size_t weight = 0;
  };
  struct State {
    std::list<Entry> order;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index;
    std::size_t bytes = 0;
    std::size_t found = 0;
  };

  std::size_t most_entries_;
  std::size_t most_bytes_;
  Guarded<State> state_;
};

}  // namespace lumaro
