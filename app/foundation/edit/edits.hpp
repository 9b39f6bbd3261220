// The handlers of the base edits, run by `prepare_base` on the working
// document after it checked the edit's base and derived the next version.
//
// Each handler reads the snapshot and the payload, changes the working
// document and adds the new record versions to the Prepared; the first
// failure ends the edit, and the caller then drops everything the handler
// added.
#pragma once

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation {

struct Edit {
  const Snapshot& snapshot;
  const json::Value& payload;
  Document& document;
  Prepared& prepared;
};

// Accepting the reviewed lines of the open batch, one role per line:
// "acceptMeaning", "keepText", "retainDraft", "given" and "evaluation".
app::Status accept_math_items(Edit& edit);
app::Status remove_math_item(Edit& edit);
app::Status reorder_math_items(Edit& edit);
app::Status set_math_context(Edit& edit);
// A working step checked by the operation "check_identity"; its result is
// kept as the step's evidence whatever it says.
app::Status append_working_step(Edit& edit);
app::Status remove_working_step(Edit& edit);

}  // namespace lumaro::foundation
