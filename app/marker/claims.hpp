// The claim reader's working state over one exercise, and the searches the
// judges make in it.
//
// Each chain of working is a Thread. The reader keeps them in the order they
// were made, a list of their positions with the most recently used last, the
// thread each line joined, and the lines read as points of the plane. The
// judges read this state and change it only in the ways they name: a new
// thread, a thread moved to the end of the order, a line mapped to a thread.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <vector>

#include "app/marker/records.hpp"
#include "core/json/json.hpp"
#include "core/notation/notation.hpp"

namespace lumaro::service::marker {

struct Claims {
  std::vector<Thread> threads;
  // Positions in `threads`, the most recently used last.
  std::vector<std::size_t> order;
  // A line's position to the position of the thread it belongs to.
  std::map<std::size_t, std::size_t> thread_of_line;
  // The positions of the lines read as points of the plane, in the order written.
  std::vector<std::size_t> points;

  // Adds a thread, used now, holding `line`; its position.
  std::size_t start(Thread thread, std::size_t line);
  // Thread `at` becomes the most recently used, and `line` belongs to it.
  void use(std::size_t at, std::size_t line);
};

// The relation of the plane a line continues: the line it stands on, a copy of
// its item and the thread's number.
struct Above {
  std::size_t line = 0;
  json::Value premise;
  std::size_t thread = 0;
};

// Walks the threads from the most recently used: the first searchable one
// whose line holds a relation sign, is a relation of the plane and is no
// written point.
std::optional<Above> function_above(const std::vector<LineIn>& lines, const Claims& claims,
                                    const notation::Notation& row);

// The thread of the nearest line above that a joined line continues: none for
// line 0 and for a line not joined; past a joined line above that belongs to
// no thread, the search goes on upward.
std::optional<std::size_t> joined_thread(const std::vector<LineIn>& lines,
                                         const std::map<std::size_t, std::size_t>& thread_of_line,
                                         std::size_t line);

// The thread a point claim continues: walking the given thread positions from
// the last, the first searchable thread whose line is a relation of the plane.
std::optional<std::size_t> thread_for_point(const std::vector<LineIn>& lines, const std::vector<Thread>& threads,
                                            const std::vector<std::size_t>& positions,
                                            const notation::Notation& row);

}  // namespace lumaro::service::marker
