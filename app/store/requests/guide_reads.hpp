// What the notebook's commands and view read of the guide tables: the guide
// position, the guide summaries of tutor messages, the question context kept
// for each question draft version, and the check of a question's context.
//
// Guide attempts and their resolution belong to the guide commands; these
// reads only look at what the tables hold and never write.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/error.hpp"
#include "app/model/question_context.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::guides {

// The stored guide position object, or null when the notebook has none.
app::Result<json::Value> position(base::Connection& connection, std::string_view notebook_id);

// One summary per message among `message_ids` that is the tutor message of a
// guide of this notebook, in the order of `message_ids`.
app::Result<json::Value> summaries(base::Connection& connection, std::string_view notebook_id,
                                   const std::vector<std::string>& message_ids);

// The context kept for a question draft version; kind `current` when none is kept.
app::Result<lumaro::guides::QuestionContext> question_context(base::Connection& connection,
                                                              std::string_view notebook_id,
                                                              std::string_view draft_id);

// Checks that a question's context still names something the notebook holds
// and answers the context a tutor question about it would carry (none for a
// question about the notebook as a whole): the document store's facts
// (document/question_context.hpp), or for a guide step the step of its guide.
//
// A kind whose store is not in place yet (see document/question_context.hpp)
// is refused with "unknown_command" rather than saved unchecked.
app::Result<std::optional<json::Value>> step_context(base::Connection& connection, std::string_view notebook_id,
                                                     const lumaro::guides::QuestionContext& context);

// Sets the export's "guides", "guidePositions", "questionContexts" and
// "guideMessageContexts": the notebook's rows of the four guide tables, each
// array in the order its table keeps them.
app::Status extend_export(base::Connection& connection, std::string_view notebook_id, json::Value& out);

}  // namespace lumaro::store::guides
