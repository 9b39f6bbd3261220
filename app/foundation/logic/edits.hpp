// The eleven kinds of "edit_logic_proof" (prepare.cpp runs the frame around
// them): each changes the new proof version, the new document, the prepared
// edit and the edit's context, or fails; the snapshot is only read.
#pragma once

#include <string_view>

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::logic {

struct Edit {
  const Snapshot& snapshot;
  Proof& proof;
  Document& document;
  Prepared& prepared;
  LogicContext& context;
};

// "invalid_request" "Choose an admitted proof edit." for any other kind.
app::Status apply_edit(std::string_view kind, const json::Value& action, Edit& edit);

}  // namespace lumaro::foundation::logic
