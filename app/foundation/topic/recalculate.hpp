// A value copied into an investigation from another item's result is taken
// from that item's own calculation, run again on the snapshot. Which
// calculation runs is chosen by the source item's topic.
//
// The topic investigations stand on this pattern and copy values out of each
// other's results (a counting from a probability and the other way round), so
// none of them can name the others: each lends its calculation here instead,
// from the source that defines it (a LentCalculation at namespace scope), and
// the calculations of the foundations below the pattern are called directly.
#pragma once

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/budget/budget.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation {

// Whether a Numbers item may be the source: counting copies from one, the
// Numbers proposals read their sources without it.
enum class NumbersSources : bool { Excluded, Included };

// Runs `request` as the calculation of `item`, by its topic, in this order:
// probability, counting, Numbers (when
// included), sequence, real function, connected-algebra line (family
// {"id": "scalar-v1", "version": 2}), and otherwise the scalar operations.
// Every topic calculation gets a fresh default budget; the scalar operations
// take none. The calculation's failure is answered unchanged.
app::Result<json::Value> recalculate(const Snapshot& snapshot, const Item& item, const json::Value& request,
                                     NumbersSources numbers);

namespace topic {

// The value a copy `source` picks out of another item's result: its
// "operationArguments" run again as the calculation of its "item" (Numbers
// items included), and the member its "resultValuePath" names under
// "/result/" (512 bytes at most), unwrapped when that is an exact status
// record. The topic reads it as its own literal.
app::Result<json::Value> copied_result(const Snapshot& snapshot, const json::Value& source);

// The order in which the lent calculations are asked whether an item is theirs.
enum class Rank { Probability, Counting, Numbers, Sequence };

struct Calculation {
  Rank rank;
  bool (*owns)(const Item& item);
  app::Result<json::Value> (*run)(const Snapshot& snapshot, const json::Value& request, algebra::Budget& budget);
};

// Lends one topic's calculation to `recalculate` for the whole run of the
// program; made once per topic, before `main`.
struct LentCalculation {
  explicit LentCalculation(const Calculation& calculation);
};

}  // namespace topic
}  // namespace lumaro::foundation
