// The arm of the command frame that applies a prepared edit of the
// mathematical document.
//
// The edit was prepared off the store from a snapshot; the arm only commits it
// in the command's transaction (stale checks included) and tells the frame
// that the notebook changed. Every kind of this arm is applied alike: the
// action recorded is the kind itself, except that preparing a review records
// none.
#pragma once

#include "app/store/frame/apply.hpp"

namespace lumaro::store::document_edits {

// Without a prepared edit: "invalid_request", "Prepare the mathematical
// change first.".
app::Status prepared_edit(Application& app);

}  // namespace lumaro::store::document_edits
