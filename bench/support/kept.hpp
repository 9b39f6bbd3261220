// What a benchmark program makes once and shares between its cases (a service
// over a data folder of its own, notebooks filled for the run): kept here, it
// is destroyed, and so its folders under the temporary folder are removed,
// before the program ends. A fixture held by a bare pointer would outlive the
// program and leave its store behind at every run.
#pragma once

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace lumaro::bench {

// Destroys the kept fixtures, the last kept first. The programs call it once
// their benchmarks have run, before the program's own static objects go
// (which the fixtures' services may still use while they close); it also runs
// at exit, for a program that leaves early through exit().
inline void release_kept();

namespace kept_detail {

// The kept fixtures. Their release at exit is registered once the list is
// made, so that it runs while the list is still there.
inline std::vector<std::shared_ptr<void>>& fixtures() {
  static std::vector<std::shared_ptr<void>> kept;
  static const bool released_at_exit = std::atexit([] { release_kept(); }) == 0;
  (void)released_at_exit;
  return kept;
}

}  // namespace kept_detail

inline void release_kept() {
  auto& kept = kept_detail::fixtures();
  while (!kept.empty()) kept.pop_back();
}

// Keeps `made` until release_kept(); answers it.
template <class T>
T& keep(std::unique_ptr<T> made) {
  T& kept = *made;
  kept_detail::fixtures().push_back(std::shared_ptr<T>(std::move(made)));
  return kept;
}

}  // namespace lumaro::bench
