/*
 * Routes a notebook command to the store function that handles it and decides whether the
 * notebook's revision advances. View kinds are looked up in one table that pairs each name with
 * its setter and its revision rule; data uploads go straight to the data store. Both arms set the
 * changed flag only after the store call succeeded, and pass its error on otherwise.
 */
#include "app/store/document/topics/view_commands.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "app/store/document/math_document.hpp"
#include "app/store/document/topics/connected.hpp"
#include "app/store/document/topics/counting.hpp"
#include "app/store/document/topics/data.hpp"
#include "app/store/document/topics/geometry.hpp"
#include "app/store/document/topics/integers.hpp"
#include "app/store/document/topics/logic.hpp"
#include "app/store/document/topics/probability.hpp"
#include "app/store/document/topics/sequences.hpp"
#include "app/store/document/topics/view_state.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::views {
namespace {

using Setter = app::Result<view_state::Saved> (*)(base::Connection&, std::string_view, const json::Value&);

// One row per view kind. The setters share a signature so that arm can call any of them alike; a
// new view needs a row here to be reachable through arm.
struct ViewKind {
  std::string_view kind;
  Setter setter;
  bool advances;  // a written save advances the notebook's revision
};

// The view of data joins with their setters, not advancing.
constexpr ViewKind kViews[] = {
    {"set_math_view", foundation::set_view, true},
    {"set_algebra_view", connected::set_view, true},
    {"set_logic_view", logic::set_view, true},
    {"set_geometry_view", geometry::set_view, true},
    {"set_integer_view", integers::set_view, false},
    {"set_counting_view", counting::set_view, false},
    {"set_sequence_view", sequences::set_view, false},
    {"set_probability_view", probability::set_view, false},
    {"set_data_view", data::set_view, false},
};

}  // namespace

app::Status arm(Application& app) {
  const auto* view = std::find_if(std::begin(kViews), std::end(kViews),
                                  [&](const ViewKind& known) { return known.kind == app.kind; });
  if (view == std::end(kViews))
    return std::unexpected(model::AppError("unknown_command", "This notebook command is unavailable."));
  // A dropped save comes back as a value, not an error, so the command still succeeds.
  const view_state::Saved saved = LUMARO_TRY(view->setter(app.connection, app.mutation.notebook_id, app.mutation.payload));
  // For example, "set_math_view" gives true when written and false when dropped, while
  // "set_data_view" gives false even when its row was written.
  app.changed = view->advances && saved == view_state::Saved::Written;
  return {};
}

app::Status data_import(Application& app) {
  // The kind goes along because the upload steps share this one call. Without piece text an empty
  // view is passed, which looks the same there as a piece that is present but empty.
  LUMARO_CHECK(
      data::import_change(app.connection, app.mutation.notebook_id, app.kind, app.mutation.payload, app.originals,
                          app.piece_text ? std::string_view(*app.piece_text) : std::string_view()));
  app.changed = false;
  return {};
}

}  // namespace lumaro::store::views
