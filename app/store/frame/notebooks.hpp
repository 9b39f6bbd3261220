// The arms of the command frame that create and rename notebooks, change and
// clear the ink of the notebook's page, and keep the two drafts a learner
// types: the expression draft and the question draft.
//
// Each arm runs inside the frame's transaction, writes its rows and tells the
// frame whether the notebook changed and whether the change is an undoable
// action ("stroke", "erase" or "clear"); renames and drafts advance the
// revision without an action.
#pragma once

#include <string_view>

#include "app/model/error.hpp"
#include "app/store/frame/apply.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::notebooks {

inline constexpr std::size_t kMaxExpression = 1024;
inline constexpr std::size_t kMaxQuestion = 6000;

// Creates a notebook with its first source, drafts, editing head, paper and
// page state, stores the answer (the new notebook's view, whole) under the
// command identifier and answers it. Runs in the frame's transaction, which
// the caller commits.
app::Result<json::Value> create_notebook(base::Connection& connection, const json::Value& arguments,
                                         std::string_view command_id, std::string_view payload_hash);

app::Status rename_notebook(Application& application);
app::Status apply_ink_edit(Application& application);
app::Status clear_thought(Application& application);
app::Status save_expression_draft(Application& application);
app::Status recover_draft(Application& application);
app::Status save_question_draft(Application& application);

}  // namespace lumaro::store::notebooks
