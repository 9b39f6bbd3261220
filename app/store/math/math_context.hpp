// The preparation of a command on a notebook's own mathematics.
//
// Computing a result can be slow, so the five commands that change the
// accepted mathematics (and an undo or redo that brings back a revision whose
// result is not cached) run in three steps:
//  1. under the store lock, a MathContext gathers what the computation needs;
//  2. on a blocking worker, under a computation permit and without the store,
//     prepare_math checks the command against the context, builds the revision
//     to make current and computes its result and evaluation;
//  3. under the store lock again, the command frame applies the PreparedMath
//     (Store::apply_prepared), checking the expected revision, so a
//     preparation made stale by another command is refused there.
// prepare_math never touches the database: a failed preparation leaves the
// notebook exactly as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/model/editing.hpp"
#include "app/model/error.hpp"
#include "app/model/math.hpp"
#include "app/model/notebook.hpp"
#include "app/model/origin.hpp"
#include "core/json/json.hpp"
#include "core/workbench/math_result.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::v3 {

struct MathContext {
  model::Notebook notebook;
  model::SourceRevision source;
  // The current expression draft, or the draft version an accept names.
  model::DraftVersion draft;
  std::optional<model::MathRevision> current;   // the notebook's current revision
  std::optional<model::MathRevision> selected;  // the revision the caller asked for
  // The stored origin of `selected`, or of `current` when none was asked for.
  std::optional<model::InputOrigin> origin;

  // The parameter of `current` (a copy); 1 when the notebook has none yet.
  Rational parameter() const;
  // Whether the notebook's notation writes decimals with a comma: its typed
  // blocks are then read with their decimal commas made points.
  bool decimal_comma() const;
};

struct PreparedMath {
  // restore_revision only: the engine failure of a revision that no longer
  // computes; the revision is still restored, without a result.
  std::optional<model::AppError> failure;
  model::MathRevision revision;
  std::optional<MathResult> result;  // absent exactly when `failure` is present
  std::optional<model::Evaluation> evaluation;
  model::InputOrigin origin;
};

// A revision's cached result with its evaluation.
struct CachedPair {
  MathResult result;
  std::optional<model::Evaluation> evaluation;
};

// True for exactly the five commands whose mathematics is prepared.
bool needs_math(std::string_view name);

// The context of a notebook, with `selected_id` read as the selected revision.
app::Result<MathContext> math_context(base::Connection& connection, std::string_view notebook_id,
                                      std::optional<std::string_view> selected_id);
// The context a command of `needs_math` is prepared from.
app::Result<MathContext> command_math_context(base::Connection& connection, std::string_view name,
                                              const json::Value& arguments);
// Whether a command moves through the editing history (undo or redo), the
// only commands `editing_math_context` reads anything for.
bool moves_through_history(std::string_view name);
// The context of the revision an undo or redo brings back, when its result is
// not cached; none for every other case.
app::Result<std::optional<MathContext>> editing_math_context(base::Connection& connection, std::string_view name,
                                                             std::string_view notebook_id);

// Prepares the mathematics of `name` ("restore_revision" for undo and redo).
// Pure: runs on a computation worker.
app::Result<PreparedMath> prepare_math(std::string_view name, const json::Value& arguments, MathContext context);
// The mathematics of apply_guided_case: `applied`, the revision a guide's
// profile made of a case over the current one, as a new revision (parent the
// revision it came from, reason "guided_case") with its result and evaluation.
app::Result<PreparedMath> prepare_guided_case(MathContext context, model::MathRevision applied);

// The candidate a preparation works from: the payload's `candidateId` when it
// is text; failing that, the candidate an "ink" origin names; otherwise none.
std::optional<std::string> preparation_candidate(const json::Value& payload, const model::InputOrigin& origin);

}  // namespace lumaro::store::v3
