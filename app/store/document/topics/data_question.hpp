// The data part of a tutor question: the saved data item, its context and
// its rows read into a snapshot of the notebook's current draft, source and
// notation, the question's recorded context checked, and the bounded context
// of the data foundation built over it (at most 65,536 bytes with a 32-row
// excerpt; the table itself never leaves). Reads only.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string_view>

#include "app/model/error.hpp"
#include "app/model/refs.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::data {

// `cancel` (a work budget's cancel flag), when given, reaches both data runs
// of the question.
app::Result<json::Value> question(base::Connection& connection, std::string_view notebook_id,
                                  const lumaro::foundation::ItemRef& item, std::string_view context_version_id,
                                  const std::optional<json::Value>& selection,
                                  const std::shared_ptr<std::atomic<bool>>& cancel = nullptr);

}  // namespace lumaro::store::data
