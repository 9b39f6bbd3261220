// The view-state commands: set_math_view, set_algebra_view, set_geometry_view,
// set_integer_view, set_counting_view, set_sequence_view, set_logic_view,
// set_probability_view and, as its topic lands, the data view.
//
// Every kind takes the same road: the envelope's payload goes unchanged to the
// view setter of the store module that owns the topic, inside the command's
// transaction; the setter checks the view against the current document and
// writes it as the notebook's one row for that view. A refusal rolls the
// command back. The document's own views (math, logic, algebra, geometry)
// advance the notebook's revision when they are saved; the investigation
// topics' views never do. A save that a setter drops as older than the stored
// view changes nothing at all, so it never advances the revision either: a
// panel that sends lens and scroll saves out of order must not make the
// learner's next edit fail with "revision_conflict".
#pragma once

#include "app/store/frame/apply.hpp"

namespace lumaro::store::views {

// The arm of every view kind the table in view_commands.cpp lists.
app::Status arm(Application& app);

// The arm of the four upload kinds of a data original ("begin_data_import",
// "write_data_import_chunk", "finish_data_import", "discard_data_import"):
// the data store checks and writes; the revision stays and no action is
// recorded.
app::Status data_import(Application& app);

}  // namespace lumaro::store::views
