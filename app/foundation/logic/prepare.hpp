// Preparing one notebook command that changes a logic proof or a logic formula
// of the document: "create_logic_proof", "accept_math_items" and
// "set_math_context" (family "logic-v1"), "edit_logic_proof" (one of eleven
// edit kinds, by the payload's "action" "kind") and "remove_logic_proof".
//
// Pure: it reads the snapshot, changes private copies and draws random ids;
// the store commits what it returns. Every new proof version is converted for
// the checker and its structure validated before it is handed back, so the
// store only ever keeps proofs the checker can read.
#pragma once

#include <string_view>

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::logic {

inline constexpr std::size_t kMaxProofs = 8;
inline constexpr std::size_t kMaxRows = 32;
inline constexpr std::size_t kMaxPremises = 16;
inline constexpr std::size_t kMaxCitations = 16;
inline constexpr std::size_t kMaxModels = 4;
inline constexpr std::size_t kMaxTitleCharacters = 200;
inline constexpr std::size_t kMaxDocumentItems = 100;

app::Result<Prepared> prepare(std::string_view command, const json::Value& arguments, Snapshot snapshot);

}  // namespace lumaro::foundation::logic
