// What the tutor is told about a data item: the captured view, the analysis
// the learner is looking at, the part of its result they selected, a preview
// of at most 32 rows behind it and the item's authored text.
//
// The context is {"analysis", "excerptLimit", "inputs", "interpretationState",
// "notation", "rowExcerpt", "selectedResult", "selection"}. Without a
// selection (or one whose "arguments" is not an object) the analysis is the
// table's quality report. The selected analysis and the row preview run
// through the data operation, each under a budget of its own; a caller's
// cancel flag, when given, reaches both, so a learner's cancel stops them.
// The context never exceeds 65,536 bytes of compact JSON before
// "excerptLimit" is added; the table itself never travels whole.
#pragma once

#include <optional>

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/budget/budget.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::data {

inline constexpr std::size_t kQuestionContextBytes = 65'536;
inline constexpr std::size_t kQuestionExcerptRows = 32;

// `arguments` is {"item": the ItemRef}; `selection` what the learner picked.
app::Result<json::Value> question(const Snapshot& snapshot, const json::Value& arguments,
                                  const std::optional<json::Value>& selection,
                                  const algebra::Budget::Flag& cancel = nullptr);

}  // namespace lumaro::foundation::data
