/*
 * Takes the prepared edit out of the command's inputs and commits it for the command's notebook;
 * the change flag and action kind are set only after that commit succeeds.
 */
#include "app/store/document/document_edits.hpp"

#include "app/store/document/math_document.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::document_edits {

app::Status prepared_edit(Application& app) {
  if (!app.inputs.edit)
    return std::unexpected(model::AppError("invalid_request", "Prepare the mathematical change first."));
  lumaro::foundation::Prepared edit = std::move(*app.inputs.edit);
  // Moving the edit out leaves its holder non-empty, so without this a second call would commit a
  // moved-from edit.
  app.inputs.edit.reset();
  LUMARO_CHECK(foundation::commit(app.connection, app.mutation.notebook_id, std::move(edit)));
  app.changed = true;
  if (app.kind != "prepare_math_items") app.action_kind = std::string(app.kind);
  return {};
}

}  // namespace lumaro::store::document_edits
