// The arms of the command frame that change a notebook's own mathematics and
// move its editing history.
//
// A notebook without a mathematical document keeps its mathematics as a chain
// of immutable revisions; `current_math_id` names the one on show. The five
// expression kinds only apply what the preparation computed off the store
// (math_context.hpp): they store the new revision with its origin and cached
// result, select it, let the expression draft follow where the kind asks for
// it and name the undoable action.
//
// Undo and redo reverse no writes: they move the notebook's selection back to
// an action's `before` or forward to its `after`, leaving a draft or page
// review that moved on since the action where it is, and keep the position in
// the history in the editing head and its redo frames.
#pragma once

#include "app/model/error.hpp"
#include "app/store/frame/apply.hpp"

namespace lumaro::store::expressions {

// accept_expression, restore_revision, set_domain, set_parameter and
// set_evaluation_argument.
app::Status prepared_math(Application& application);
// apply_guided_case with the revision a guide's case prepared: the case must
// belong to the notebook's current mathematics; then as prepared_math, with
// the action "guided_case" and no draft following.
app::Status guided_case(Application& application);

app::Status undo_edit(Application& application);
app::Status redo_edit(Application& application);

}  // namespace lumaro::store::expressions
