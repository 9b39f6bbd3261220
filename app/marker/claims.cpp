/*
 * Keeps the recency list of threads in step with the map from lines to threads, and searches both
 * for the working a new line continues. Threads are only appended here, so a position stays good
 * while a pointer to a thread may not outlive the next start.
 */
#include "app/marker/claims.hpp"

#include <algorithm>

#include "app/marker/plane.hpp"
#include "core/reading/pattern.hpp"
#include "core/reading/points.hpp"
#include "core/reading/reading.hpp"

namespace lumaro::service::marker {

std::size_t Claims::start(Thread thread, std::size_t line) {
  threads.push_back(std::move(thread));
  const std::size_t at = threads.size() - 1;
  use(at, line);
  return at;
}

void Claims::use(std::size_t at, std::size_t line) {
  // The old entry goes first, so a position stands in the list once: using 0 in {0, 1, 2} gives
  // {1, 2, 0}.
  order.erase(std::remove(order.begin(), order.end(), at), order.end());
  order.push_back(at);
  thread_of_line[line] = at;
}

std::optional<Above> function_above(const std::vector<LineIn>& lines, const Claims& claims,
                                    const notation::Notation& row) {
  for (auto it = claims.order.rbegin(); it != claims.order.rend(); ++it) {
    const Thread& thread = claims.threads[*it];
    if (!thread.searchable || thread.against >= lines.size()) continue;
    const std::string& text = lines[thread.against].text;
    // An expression in x and y ("x² + 1") names no function, however the
    // thread was started.
    if (!marking::reading::RELATION().found(marking::reading::reading_in(text, row))) continue;
    if (!in_plane(text, row) || marking::reading::point_of_in(text, row)) continue;
    // The last field is the thread's own id, not its position in the threads vector, which is what
    // the other two searches return.
    return Above{thread.against, thread.premise, thread.id};
  }
  return std::nullopt;
}

std::optional<std::size_t> joined_thread(const std::vector<LineIn>& lines,
                                         const std::map<std::size_t, std::size_t>& thread_of_line,
                                         std::size_t line) {
  while (line > 0 && line < lines.size() && lines[line].joined) {
    const std::size_t above = line - 1;
    if (const auto found = thread_of_line.find(above); found != thread_of_line.end()) return found->second;
    line = above;
  }
  return std::nullopt;
}

std::optional<std::size_t> thread_for_point(const std::vector<LineIn>& lines, const std::vector<Thread>& threads,
                                            const std::vector<std::size_t>& positions,
                                            const notation::Notation& row) {
  for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
    const Thread& thread = threads[*it];
    if (thread.searchable && thread.against < lines.size() && in_plane(lines[thread.against].text, row)) return *it;
  }
  return std::nullopt;
}

}  // namespace lumaro::service::marker
