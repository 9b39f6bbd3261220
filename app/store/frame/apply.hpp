// The working state of one notebook command inside the command frame, shared
// by the frame (apply.cpp) and the arms that perform each kind's writes.
//
// The frame fills everything above `changed` before an arm runs and never
// changes it afterwards; an arm reads it, writes its rows through
// `connection` inside the frame's transaction, and reports what it did through
// the members from `changed` on. The frame then records the undoable action,
// advances the revision and builds the receipt from them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/editing.hpp"
#include "app/model/error.hpp"
#include "app/model/notebook.hpp"
#include "app/store/frame/envelope.hpp"
#include "app/store/frame/heads.hpp"
#include "app/store/frame/strokes.hpp"
#include "app/store/store.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store {

struct Application {
  base::Connection& connection;
  std::string_view kind;
  Mutation mutation;
  model::Notebook notebook;  // as read before the arm
  std::int64_t new_revision = 0;
  model::Selection before;
  model::SourceRevision source_before;
  std::string question_before_id;  // the current question draft's id
  v3::Head head;
  ApplyInputs inputs;
  // The payload's `addStroke` as read and written by the frame together with
  // the command's hash, when it came in its record form (`stroke_texts`): the
  // arm takes its record and stored text from here instead of reading and
  // writing the same value again.
  std::optional<StrokeTexts> added_stroke;
  // An upload piece's `bytes` as JSON text, written by the frame together
  // with the command's hash: the arm stores it instead of writing it again.
  std::optional<std::string> piece_text;
  // The store's memo of the original last read, for an arm that reads or
  // seals one (see document/topics/data.hpp); none outside a store.
  data::OriginalMemo* originals = nullptr;

  bool changed = false;                    // the revision must advance
  std::optional<std::string> action_kind;  // with `changed`: an undoable action of this kind
  std::vector<std::string> added_strokes;
  std::vector<json::Value> written_strokes;  // the JSON records of `added_strokes`, as written
  // The current source as the arm left it, when the arm wrote or read it; the
  // receipt takes it instead of reading it again when it is still current.
  std::optional<model::SourceRevision> source_after;
  // The selection after the arm, when the arm knows it without reading it
  // back: only an arm that moved nothing but what it names sets it.
  std::optional<model::Selection> selection_after;
  // The current draft as the arm left it, when the arm wrote or read it; the
  // receipt takes it instead of reading it again when it is still current.
  std::optional<model::DraftVersion> draft_after;
  // Set when the arm stored the prepared mathematics as a new revision (with
  // its origin and result): the receipt takes them from `inputs.math` instead
  // of reading back what was written just now.
  bool wrote_new_math = false;
  // The time of the command ("SELECT strftime(...,'now')"), once asked for:
  // whatever the command stamps with the current time bears the same time.
  std::optional<std::string> now;
  std::optional<model::AppError> diagnostic;  // a computation failure kept instead of failing
  std::optional<std::string> request_id;      // a request the arm admitted
};

using Arm = app::Status (*)(Application&);

// The time of the command, asked of the database the first time only.
app::Result<std::string> command_time(Application& app);

}  // namespace lumaro::store
