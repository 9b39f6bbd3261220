/*
 * Builds the mathematics revision a command is to make current, in two halves joined by a
 * MathContext. The reading half (math_context, command_math_context, editing_math_context) takes a
 * connection and gathers rows into the context; the computing half (prepare_math,
 * prepare_guided_case) takes the context by value and no connection. prepare_math hands the
 * command to one of three preparations, which settle the origin, parameter and domain, run the
 * engine at them and derive the evaluation from its result. Refusals come back as errors; only the
 * restore path returns an engine failure inside a PreparedMath.
 */
#include "app/store/math/math_context.hpp"

#include <variant>

#include "app/base/connection.hpp"
#include "app/input/input.hpp"
#include "app/store/frame/heads.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/ids.hpp"
#include "app/store/math/math_cache.hpp"
#include "app/store/records.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/notation/notation.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::v3 {
namespace {

model::AppError invalid_request(std::string_view message) {
  return model::AppError("invalid_request", std::string(message));
}

// The member of an object; none when it is missing or the value is no object.
using json::member;

// A missing member, a null and a value of another type all read as none, so a numeric candidateId
// counts as not given rather than as malformed.
std::optional<std::string> text_member(const json::Value& object, std::string_view key) {
  const json::Value* value = member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// A value that is present but does not convert is reported as invalid_data; the callers refuse a
// missing member themselves, with a message of their own.
template <class T>
app::Result<T> read_value(const json::Value& value) {
  json::Result<T> read = json::from_value<T>(value);
  if (!read) return std::unexpected(invalid_data());
  return std::move(*read);
}

// Returns a copy, so the context can be moved from afterwards without touching the origin already
// taken.
model::InputOrigin origin_or_legacy(const MathContext& context) {
  if (context.origin) return *context.origin;
  return model::InputOrigin::LegacyUnattributed{};
}

// The engine's result of a revision's expression at its parameter and domain.
core::Result<MathResult> evaluate_revision(const model::MathRevision& revision) {
  return lumaro::evaluate(revision.expression, revision.parameter, revision.domain);
}

// Turns the payload's expression into a new revision. The parsed pieces are moved into it last,
// after the evaluation has read the evaluation argument.
app::Result<PreparedMath> prepare_accept(const json::Value& payload, MathContext context) {
  const std::string expression(LUMARO_TRY(text(payload, "expression")));
  const std::optional<std::string> draft_id = text_member(payload, "draftVersionId");
  // A payload that names a draft version accepts exactly that text: with "x+1" in the draft, an
  // expression of "x + 1" is refused. Without a draftVersionId nothing is compared here.
  if (draft_id && (*draft_id != context.draft.id || expression != context.draft.text))
    return std::unexpected(model::AppError("draft_conflict", "Review the latest saved draft before accepting."));

  // The order decides the attribution. Text equal to the draft's takes the draft's origin even
  // when a candidateId is given; only differing text is credited to the candidate, and text with
  // neither stays Typed.
  model::InputOrigin origin = model::InputOrigin::Typed{};
  const std::optional<std::string> candidate = text_member(payload, "candidateId");
  if (expression == context.draft.text)
    origin = context.draft.origin;
  else if (candidate)
    origin = model::InputOrigin::Ink{context.source.id, *candidate, true};
  // Only an origin taken from the draft can fail here, since the candidate branch has just used
  // context.source.id. It stops a draft read from earlier writing from being accepted over newer
  // writing.
  if (const auto* ink = std::get_if<model::InputOrigin::Ink>(&origin); ink && ink->source_revision_id != context.source.id)
    return std::unexpected(model::AppError(
        "stale_candidate", "This draft belongs to earlier writing. Review current writing or choose Use as typed."));

  input::ParsedInput parsed = LUMARO_TRY(
      input::parse_input(input::typed_block(expression, context.decimal_comma())));
  // A parameter written in the input wins, then the current revision's, then 1. The domain cannot
  // come from the input: it carries over from the current revision, or is Real for a first one.
  const Rational parameter = parsed.parameter ? *parsed.parameter : context.parameter();
  const Domain domain = context.current ? context.current->domain : Domain::Real;
  // Unlike a restore, an accept whose expression does not compute is refused outright, before any
  // revision is built.
  core::Result<MathResult> result = parsed.compiled.evaluate(parameter, domain);
  if (!result) return std::unexpected(model::math_error(std::move(result.error())));
  std::optional<model::Evaluation> evaluation = LUMARO_TRY(input::derive_evaluation(*result, parsed.evaluation_argument));

  model::MathRevision revision;
  revision.id = store::id();
  revision.parent_id = context.notebook.current_math_revision_id;
  revision.candidate_id = preparation_candidate(payload, origin);
  revision.expression = std::move(parsed.expression);
  // Keeps the text as the payload gave it, beside the parser's own form of it in `expression`.
  revision.accepted_input = expression;
  revision.input_profile = std::string(input::kInputProfile);
  revision.parameter = parameter;
  revision.domain = domain;
  revision.reason = "accepted";
  revision.evaluation_argument = std::move(parsed.evaluation_argument);
  return PreparedMath{std::nullopt, std::move(revision), std::move(*result), std::move(evaluation), std::move(origin)};
}

// Brings back the selected revision under its own id, parent and reason, so unlike the other
// preparations it makes no new revision.
app::Result<PreparedMath> prepare_restore(MathContext context) {
  model::InputOrigin origin = origin_or_legacy(context);
  if (!context.selected) return std::unexpected(invalid_request("The earlier mathematical revision is unavailable."));
  model::MathRevision revision = std::move(*context.selected);
  core::Result<MathResult> result = evaluate_revision(revision);
  // The failure travels inside a successful Result, with no result and no evaluation, so that the
  // caller still receives the revision to restore.
  if (!result)
    return PreparedMath{model::math_error(std::move(result.error())), std::move(revision), std::nullopt, std::nullopt,
                        std::move(origin)};
  std::optional<model::Evaluation> evaluation =
      LUMARO_TRY(input::derive_evaluation(*result, revision.evaluation_argument));
  return PreparedMath{std::nullopt, std::move(revision), std::move(*result), std::move(evaluation), std::move(origin)};
}

// Derives a revision from the current one with one setting changed. Everything not set below, such
// as the expression and the accepted input, is carried over by the copy.
app::Result<PreparedMath> prepare_setting(std::string_view name, const json::Value& payload, MathContext context) {
  model::InputOrigin origin = origin_or_legacy(context);
  if (!context.current) return std::unexpected(invalid_request("Accept an expression before changing its mathematics."));
  model::MathRevision revision = *context.current;
  revision.id = store::id();
  revision.parent_id = context.current->id;
  revision.reason = std::string(name);
  // The copied creation time belongs to the parent, so it is cleared for the new revision.
  revision.created_at.reset();

  if (name == "set_domain") {
    const json::Value* domain = member(payload, "domain");
    if (domain == nullptr) return std::unexpected(invalid_request("Choose a domain."));
    revision.domain = LUMARO_TRY(read_value<Domain>(*domain));
  } else if (name == "set_parameter") {
    const json::Value* parameter = member(payload, "parameter");
    if (parameter == nullptr) return std::unexpected(invalid_request("Choose a parameter value."));
    revision.parameter = LUMARO_TRY(read_value<Rational>(*parameter));
  } else {
    const json::Value* value = member(payload, "value");
    if (value == nullptr) return std::unexpected(invalid_request("Choose an evaluation argument or clear it."));
    // Null and missing differ: {"value": null} clears the argument, while a payload without
    // "value" is refused above.
    if (value->is_null())
      revision.evaluation_argument.reset();
    else
      revision.evaluation_argument = LUMARO_TRY(read_value<Rational>(*value));
  }

  // Computed again even when only the evaluation argument changed, because the evaluation is
  // derived from a MathResult and the context carries none.
  core::Result<MathResult> result = evaluate_revision(revision);
  if (!result) return std::unexpected(model::math_error(std::move(result.error())));
  std::optional<model::Evaluation> evaluation =
      LUMARO_TRY(input::derive_evaluation(*result, revision.evaluation_argument));
  return PreparedMath{std::nullopt, std::move(revision), std::move(*result), std::move(evaluation), std::move(origin)};
}

}  // namespace

app::Result<PreparedMath> prepare_guided_case(MathContext context, model::MathRevision applied) {
  model::InputOrigin origin = origin_or_legacy(context);
  if (!context.current)
    return std::unexpected(model::AppError("mathematics_required", "Accept mathematics before applying a guide case."));
  // The parent must be taken before the id is replaced; in the other order the revision would name
  // itself as its parent.
  applied.parent_id = applied.id;
  applied.id = store::id();
  applied.reason = "guided_case";
  applied.created_at.reset();
  core::Result<MathResult> result = evaluate_revision(applied);
  if (!result) return std::unexpected(model::math_error(std::move(result.error())));
  std::optional<model::Evaluation> evaluation =
      LUMARO_TRY(input::derive_evaluation(*result, applied.evaluation_argument));
  return PreparedMath{std::nullopt, std::move(applied), std::move(*result), std::move(evaluation), std::move(origin)};
}

Rational MathContext::parameter() const { return current ? current->parameter : Rational::one(); }

// A notation without a known row counts as writing decimals with a point.
bool MathContext::decimal_comma() const {
  const notation::Notation* row = notation::Notation::row(notebook.notation);
  return row != nullptr && row->decimal == ",";
}

bool needs_math(std::string_view name) {
  return name == "set_domain" || name == "set_parameter" || name == "restore_revision" ||
         name == "accept_expression" || name == "set_evaluation_argument";
}

app::Result<MathContext> math_context(base::Connection& connection, std::string_view notebook_id,
                                      std::optional<std::string_view> selected_id) {
  MathContext context;
  context.notebook = LUMARO_TRY(notebook(connection, notebook_id));
  if (context.notebook.current_math_revision_id)
    context.current = LUMARO_TRY(
        object<model::MathRevision>(connection, Table::Mathematics, notebook_id, *context.notebook.current_math_revision_id));
  // A selected id that cannot be read fails the whole context instead of leaving `selected` empty.
  if (selected_id)
    context.selected = LUMARO_TRY(object<model::MathRevision>(connection, Table::Mathematics, notebook_id, *selected_id));
  context.source = LUMARO_TRY(source(connection, notebook_id));
  context.draft = LUMARO_TRY(draft(connection, notebook_id));
  // The origin follows the selected revision when there is one, because a restore must carry that
  // revision's origin and not the current one's. With neither id, the lookup is made with none.
  std::optional<std::string_view> origin_of = selected_id;
  if (!origin_of && context.notebook.current_math_revision_id) origin_of = *context.notebook.current_math_revision_id;
  context.origin = LUMARO_TRY(origin(connection, origin_of));
  return context;
}

app::Result<MathContext> command_math_context(base::Connection& connection, std::string_view name,
                                              const json::Value& arguments) {
  const std::string notebook_id(LUMARO_TRY(text(arguments, "notebookId")));
  const json::Value* payload = member(arguments, "payload");
  const std::optional<std::string> selected = payload ? text_member(*payload, "mathRevisionId") : std::nullopt;
  MathContext context = LUMARO_TRY(math_context(connection, notebook_id, selected));
  if (name == "accept_expression" && payload != nullptr) {
    // The named draft version replaces the current draft, so prepare_accept compares the
    // expression with the text of that version and takes its origin.
    if (const std::optional<std::string> draft_id = text_member(*payload, "draftVersionId"))
      context.draft = LUMARO_TRY(object<model::DraftVersion>(connection, Table::DraftVersions, notebook_id, *draft_id));
  }
  return context;
}

bool moves_through_history(std::string_view name) { return name == "undo_edit" || name == "redo_edit"; }

app::Result<std::optional<MathContext>> editing_math_context(base::Connection& connection, std::string_view name,
                                                             std::string_view notebook_id) {
  if (!moves_through_history(name)) return std::nullopt;
  // A notebook that does not exist has nothing to bring back; the command
  // frame then refuses the command with its own failure.
  if (!notebook(connection, notebook_id)) return std::nullopt;
  // Undo takes the action at the head, redo the last entry of the redo list. With no such action
  // there is nothing to prepare.
  const Head head = LUMARO_TRY(v3::head(connection, notebook_id));
  std::optional<std::string> action_id;
  if (name == "undo_edit")
    action_id = head.action_id;
  else if (!head.redo.empty())
    action_id = head.redo.back().action_id;
  if (!action_id) return std::nullopt;

  const model::NotebookAction action =
      LUMARO_TRY(object<model::NotebookAction>(connection, Table::NotebookActions, notebook_id, *action_id));
  // An action that moved from revision A to B is undone towards A (its before) and redone towards
  // B (its after). A side without mathematics needs no computation.
  const model::Selection& target = name == "undo_edit" ? action.before : action.after;
  if (!target.math_revision_id) return std::nullopt;
  const CachedResult cached = LUMARO_TRY(cached_result(connection, *target.math_revision_id));
  if (cached.result) return std::nullopt;
  // The target goes in as the selected revision, which is where prepare_restore looks for it.
  return LUMARO_TRY(math_context(connection, notebook_id, *target.math_revision_id));
}

app::Result<PreparedMath> prepare_math(std::string_view name, const json::Value& arguments, MathContext context) {
  // Stands in for a missing payload, so that each member lookup finds nothing and the preparation
  // gives its own refusal. It is static because `payload` is a reference.
  static const json::Value kNull;
  const json::Value* found = member(arguments, "payload");
  const json::Value& payload = found != nullptr ? *found : kNull;
  if (name == "accept_expression") return prepare_accept(payload, std::move(context));
  if (name == "restore_revision") return prepare_restore(std::move(context));
  // Names are not checked here: whatever is neither an accept nor a restore is handled as a
  // setting, and prepare_setting treats an unknown one as the evaluation argument.
  return prepare_setting(name, payload, std::move(context));
}

std::optional<std::string> preparation_candidate(const json::Value& payload, const model::InputOrigin& origin) {
  if (std::optional<std::string> given = text_member(payload, "candidateId")) return given;
  if (const auto* ink = std::get_if<model::InputOrigin::Ink>(&origin)) return ink->candidate_id;
  return std::nullopt;
}

}  // namespace lumaro::store::v3
