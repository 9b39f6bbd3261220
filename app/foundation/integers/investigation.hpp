// Numbers investigations in the notebook: recognising integer items, reading
// what their items state and their contexts, turning their inputs into integer cells,
// the read model, capturing and restoring a view, running one integer
// operation, and questions about an item for the tutor.
//
// Every function is pure: it reads the snapshot it is given and the payload,
// charges only the budget it is handed (or one of its own), and writes
// nothing. Failures are returned in a fixed order, the first one found. A
// problem with one input never fails a read or a calculation: it becomes that
// input's cell. Results are not paged: the engine bounds its own windows.
#pragma once

#include <optional>
#include <string_view>

#include "app/foundation/records/integers/records.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/foundation/topic/topic.hpp"
#include "app/model/error.hpp"
#include "core/budget/budget.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::integers {

inline const topic::TopicDescriptor& kTopic = topic::integers();

// The meaning's family id is "integer-investigation-v1" (the version is not
// looked at).
bool is_integer(const Item& item);

// The item's investigation as its meaning states it, checked against its limits.
app::Result<Specification> specification(const Item& item);

// The item's context among the snapshot's integer contexts.
app::Result<const IntegerContext*> context(const Snapshot& snapshot, const Item& item);

// Input id -> integer cell, one per binding, linked inputs read through the
// shared group's values.
app::Result<json::Value> values(const Snapshot& snapshot, const IntegerContext& context, algebra::Budget& budget);

// The read model of the item the payload names.
app::Result<json::Value> read(const Snapshot& snapshot, const json::Value& payload);

// The CapturedView of the item the payload names.
app::Result<json::Value> capture(const Snapshot& snapshot, const json::Value& payload);
// A snapshot holding just the captured view.
app::Result<Snapshot> restore(const json::Value& view);

// The largest compact text of an operation's answer.
inline constexpr std::size_t MAX_RESULT_BYTES = topic::MAX_RESULT_BYTES;

// One integer operation on the item the payload names.
app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget);
// The same with `captured`, the view `capture` gives for this snapshot and
// payload, made by the caller already, and `captured_size`, the length of its
// compact text.
app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget,
                                   json::Value captured, std::size_t captured_size);

// The question object about the item, optionally about one selected input or
// one value of an operation result computed again.
app::Result<json::Value> question(const Snapshot& snapshot, const json::Value& payload,
                                  const std::optional<json::Value>& selection);

// Argument key -> short description of one operation, for guides; a name
// not in the table gets the claim's row.
json::Value operation_arguments(std::string_view operation);

}  // namespace lumaro::foundation::integers
