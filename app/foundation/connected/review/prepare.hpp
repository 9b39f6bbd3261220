// The connected-algebra edits: one edit of a group, a system or a group's
// lines turned into a prepared change for the store.
//
// Actions (compared exactly): "accept_algebra_scope", "branch_algebra_scope",
// "set_algebra_context", "accept_algebra_system", "remove_algebra_system",
// "remove_math_item" and "append_working_step" (the last two for a line of a
// group the document lists). The command's "payload" holds the arguments; its
// "baseDocumentId" must name the notebook's current document (null without
// one). Every edit makes a new document version, which may hold at most 100
// items, eight groups and eight systems, and at most 100 working steps (the
// limit every foundation shares, step_limit).
#pragma once

#include <string_view>

#include "app/foundation/snapshot.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::connected::review {

inline constexpr std::size_t kMaxDocumentItems = 100;
inline constexpr std::size_t kMaxDocumentGroups = 8;
inline constexpr std::size_t kMaxDocumentSystems = 8;

app::Result<Prepared> prepare(std::string_view action, const json::Value& command, Snapshot snapshot);

}  // namespace lumaro::foundation::connected::review
