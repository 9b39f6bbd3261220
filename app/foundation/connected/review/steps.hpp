// The per-entry steps of branching a group and of offering existing lines as
// inputs of a new group. Each answers its results in order, or the failure of
// the first entry that has none; nothing partial is kept.
//
// The branch maps take a source member's itemId to its copy's itemId, and a
// source symbol id to the branch's own symbol id.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/foundation/snapshot.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::connected::review {

using NameMap = std::map<std::string, std::string>;

// The branch member that stands for each equation of a carried system.
app::Result<std::vector<ItemRef>> branch_equations(const std::vector<ItemRef>& equations, const NameMap& members,
                                                   const std::vector<ItemRef>& branch_members);

// The branch's symbol for each unknown of a carried system.
app::Result<std::vector<std::string>> branch_unknowns(const std::vector<std::string>& unknowns,
                                                      const NameMap& symbols);

// The branch member that stands for each assumption of the source context.
app::Result<std::vector<ItemRef>> branch_assumptions(const std::vector<ItemRef>& assumptions, const NameMap& members,
                                                     const std::vector<ItemRef>& branch_members);

// One input record per named item version, read like a line of a review batch:
// {"previousContext", "replaceItem", "scopeId", "sources", "text"}. An item of
// a group that the current document lists is refused: it is edited there.
app::Result<std::vector<json::Value>> raw_inputs(const json::Value& items, const Snapshot& snapshot);

}  // namespace lumaro::foundation::connected::review
