// Drafts and the undo/redo history of a notebook.
//
// The store keeps these records as compact text and reads them back; only the
// drafts and the editing state go to the front end, as JSON values. Every reader
// skips unknown keys (old rows may carry members we no longer write) and takes
// objects only, never the positional array form.
//
// Optional members differ in how they are written, and the difference is part
// of the stored format: some are always present as null, others are left out
// when they hold nothing. On reading, absent and null both give nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/model/origin.hpp"
#include "app/model/question_context.hpp"
#include "core/json/record.hpp"

namespace lumaro::model {

// One saved version of the expression draft.
struct DraftVersion {
  std::string id;
  std::string notebook_id;
  std::optional<std::string> parent_id;  // none for a notebook's first version
  std::string text;
  InputOrigin origin;

  static const json::Record& json_record();
};

// One saved version of the question draft. A question about the notebook as a
// whole (`current`) is stored without "context"; null there is refused.
struct QuestionDraftVersion {
  guides::QuestionContext context;
  std::string id;
  std::string notebook_id;
  std::optional<std::string> parent_id;
  std::string text;

  static const json::Record& json_record();
};

// The heads of a notebook at one moment; undo and redo move them together.
//
// The two view selections are the front end's own values, carried opaquely. A
// view selection present as JSON null differs from an absent one in memory and
// is written as null, although it reads back as absent.
struct Selection {
  std::optional<json::Value> geometry_selection;
  std::optional<json::Value> algebra_selection;
  std::optional<std::string> document_revision_id;
  std::string source_revision_id;
  std::optional<std::string> math_revision_id;
  std::string draft_version_id;
  std::optional<std::string> page_collection_revision_id;
  std::optional<std::string> page_review_state_id;

  static const json::Record& json_record();
  // The store records a command only when this says the heads moved, so JSON
  // values compare with json::equal (1 and 1.0 differ, key order does not).
  bool operator==(const Selection& other) const;
};

// One entry of the undo history.
struct NotebookAction {
  std::string id;
  std::string notebook_id;
  std::optional<std::string> parent_action_id;
  std::string kind;  // names the change: the command, or a label chosen by the store
  Selection before;
  Selection after;
  bool draft_changed = false;
  std::optional<std::string> created_at;

  static const json::Record& json_record();
};

// An action as the front end sees it.
struct ActionDescriptor {
  std::string id;
  std::string kind;

  static const json::Record& json_record();
};

// What undo and redo would do now; built on request, never stored.
struct EditingState {
  std::optional<std::string> head_action_id;
  std::optional<ActionDescriptor> undo;
  std::optional<ActionDescriptor> redo;

  static const json::Record& json_record();
};

// One entry of the redo stack: an action that an undo took back, and what that
// undo moved.
struct RedoFrame {
  std::string action_id;
  bool moved_draft = false;
  std::string resulting_draft_id;
  bool moved_page_review = false;  // frames stored before page reviews existed lack it
  std::optional<std::string> resulting_page_review_id;

  static const json::Record& json_record();
};

// The redo stack, oldest frame first; the top is the last element. Stored as
// one JSON array.
using RedoFrames = std::vector<RedoFrame>;

}  // namespace lumaro::model
