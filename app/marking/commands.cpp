/*
 * Offers the marking commands as one table and runs those that mark a page or loose lines. Marking
 * a page goes from the stored reading to a choice of lines, then through the marker, and is
 * composed into a page that is kept. Loose lines skip the choice and the keeping: with a practice
 * they are marked against its facts and problem, and otherwise they go to the marker's own
 * command. The choice can also be asked for alone. Failures are returned as errors at the step
 * where they occur, so a page is kept only after all the steps before it succeed.
 */
#include "app/marking/commands.hpp"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/marker/commands.hpp"
#include "app/marker/parts.hpp"
#include "app/marker/run.hpp"
#include "app/marking/compose.hpp"
#include "app/marking/keeping.hpp"
#include "app/marking/read_hand.hpp"
#include "app/practice/practice.hpp"
#include "app/practice/texts.hpp"
#include "app/store/store.hpp"
#include "core/json/record.hpp"
#include "core/notation/notation.hpp"
#include "core/reading/choose.hpp"
#include "core/support/result.hpp"

namespace lumaro::service::marking {
namespace {

using lumaro::marking::choice::Chosen;
using lumaro::marking::choice::ChoiceError;

constexpr std::string_view kMarkPage = "mark_page";

// Carries the statement text over as well, which the constructor does not take, so the caller can
// tell which statement the choice failed on.
model::AppError choice_failed(const ChoiceError& error) {
  model::AppError failure(error.code, error.message);
  failure.statement_text = error.statement_text;
  return failure;
}

// What the marker is given of the choice: per exercise its lines, and the
// texts it left out as the learner's sentences.
struct MarkerInput {
  // Both lists have one entry per exercise in the same order, so an index means the same exercise
  // in each. An exercise with no sentences still gets an empty entry.
  std::vector<std::vector<marker::LineIn>> exercises;
  std::vector<std::vector<std::string>> sentences;
};

// Copies the texts rather than moving them, because the choice itself is needed again when the
// page is composed.
MarkerInput marker_input(const Chosen& choice) {
  MarkerInput input;
  for (const auto& exercise : choice.exercises) {
    std::vector<marker::LineIn> lines;
    lines.reserve(exercise.lines.size());
    for (const auto& line : exercise.lines) lines.push_back(marker::LineIn{.text = line.text, .joined = line.joined});
    input.exercises.push_back(std::move(lines));
    std::vector<std::string> said;
    // Only texts left out as sentences are passed on; those left out for another reason do not
    // reach the marker.
    for (const auto& left : exercise.leftOut)
      if (left.why == "sentence") said.push_back(left.text);
    input.sentences.push_back(std::move(said));
  }
  return input;
}

}  // namespace

// The table is built on the first call, on top of the marker's own commands, and every later call
// shares it.
std::shared_ptr<const arms::Table> commands() {
  static const std::shared_ptr<const arms::Table> table = std::make_shared<const arms::Table>(
      marker::commands()
          ->with("mark_page", {.async = mark_page})
          .with("write_page", {.async = write_page})
          .with("amend_page_marking", {.async = amend_page_marking})
          .with("mark_lines", {.async = mark_lines})
          .with("read_hand", {.async = read_hand})
          .with("choose_lines", {.sync = choose_lines}));
  return table;
}

Task<Answer> mark_page(AppService& service, std::string, json::Value args) {
  // Comes first so that a repeated request gets the kept answer without the page being marked a
  // second time.
  if (app::Result<std::optional<json::Value>> earlier = replayed(service, kMarkPage, args); !earlier)
    co_return std::unexpected(std::move(earlier.error()));
  else if (*earlier)
    co_return std::move(**earlier);

  app::Result<std::optional<json::Value>> practice = practice_of(args);
  if (!practice) co_return std::unexpected(std::move(practice.error()));
  app::Result<std::optional<json::Value>> lesson = lesson_of(args);
  if (!lesson) co_return std::unexpected(std::move(lesson.error()));

  // The notebook's notation and the page's reading, each read under its own
  // hold of the store: nothing holds it while the page is marked.
  app::Result<const notation::Notation*> notation = notation_of(service, args);
  if (!notation) co_return std::unexpected(std::move(notation.error()));
  // Declared outside the block so that the source outlives the guard, which is released at the
  // closing brace.
  std::optional<store::MarkingSource> source;
  {
    app::Result<StoreGuard> store = service.store();
    if (!store) co_return std::unexpected(std::move(store.error()));
    app::Result<store::MarkingSource> found = (*store)->marking_source(args);
    if (!found) co_return std::unexpected(std::move(found.error()));
    source = std::move(*found);
  }

  std::expected<Chosen, ChoiceError> choice = lumaro::marking::choice::choose(source->reading);
  if (!choice) co_return std::unexpected(choice_failed(choice.error()));

  MarkerInput input = marker_input(*choice);
  Practised read;
  if (*practice) {
    // Both levels are tested before front() is used, as calling it on an empty list is undefined.
    // A page without a first line is matched to the practice with an empty text.
    const bool any = !input.exercises.empty() && !input.exercises.front().empty();
    // The view points into `input`, so this has to run before the exercises are moved to the
    // marker.
    read = practised(**practice, any ? std::string_view(input.exercises.front().front().text) : "", **notation);
  }
  Task<app::Result<std::vector<marker::MarkedUnit>>> marking =
      marker::mark_parts_said(service.shared_from_this(), std::move(input.exercises), std::move(read.facts),
                              std::move(input.sentences), **notation, std::move(read.problem));
  app::Result<std::vector<marker::MarkedUnit>> units = co_await marking;
  if (!units) co_return std::unexpected(std::move(units.error()));

  // The source, choice, units, practice and lesson are all given up here, and only the page is
  // used afterwards.
  Unkept page = compose(std::move(*source), std::move(*choice), std::move(*units), std::move(*practice),
                        std::move(*lesson), **notation);
  co_return keep(service, kMarkPage, args, json::to_value(page));
}

Task<Answer> mark_lines(AppService& service, std::string name, json::Value args) {
  // contains() is asked first because reading a missing key with [] would add it to args, which
  // may still be passed on whole.
  const json::Value named = args.is_object() && args.contains("practice") ? args["practice"] : json::Value();
  app::Result<std::optional<json::Value>> practice = practice_named(named);
  if (!practice) co_return std::unexpected(std::move(practice.error()));
  std::optional<std::vector<marker::LineIn>> lines = marker::lines_of(args);
  // Without a practice, or without any lines to match to it, the marker's own command answers,
  // including for lines that could not be read.
  if (!*practice || !lines || lines->empty()) {
    Task<Answer> plain = marker::mark_lines(service, std::move(name), std::move(args));
    Answer marked = co_await plain;
    co_return marked;
  }
  // The lines of a practice are marked as the page they will be kept on is.
  const notation::Notation& notation = marker::notation_named(args);
  // Reads the first line before the lines are moved into the exercise below.
  Practised read = practised(**practice, lines->front().text, notation);
  std::vector<std::vector<marker::LineIn>> exercises;
  exercises.push_back(std::move(*lines));
  Task<app::Result<std::vector<marker::MarkedUnit>>> marking = marker::mark_parts_given(
      service.shared_from_this(), std::move(exercises), std::move(read.facts), notation, std::move(read.problem));
  app::Result<std::vector<marker::MarkedUnit>> units = co_await marking;
  if (!units) co_return std::unexpected(std::move(units.error()));
  // front() below needs at least one unit, so an empty result becomes an error.
  if (units->empty()) co_return std::unexpected(model::AppError("internal_error", "The lines were not marked."));
  // One exercise was given, so its unit is the first. The marks are returned without being kept.
  co_return json::to_value(units->front().marked);
}

Answer choose_lines(AppService&, std::string_view, json::Value& args) {
  // The pointer refers into args and stays null when there is no reading, so a missing reading and
  // one that is not an object get the same refusal.
  const json::Value* reading = args.is_object() && args.contains("reading") ? &args["reading"] : nullptr;
  if (reading == nullptr || !reading->is_object())
    return std::unexpected(model::AppError("invalid_request", "Supply the reading to choose from."));
  std::expected<Chosen, ChoiceError> choice = lumaro::marking::choice::choose(*reading);
  if (!choice) return std::unexpected(choice_failed(choice.error()));
  return json::to_value(*choice);
}

}  // namespace lumaro::service::marking
