// The marking run: the frame in which the marker works, and the marking of a
// list of exercises inside it.
//
// The marker never touches the learner's notebooks. A run waits (without a
// time limit) for one of the service's two computation permits and holds it
// to the end; makes its scratch path beside the learner's database, holding
// the store lock only for that; opens a complete private service over a
// throw-away store there (no outside-service or online settings, an event
// sink that drops every event); runs its body; and cleans up on every path,
// in this order: the scratch service is dropped (closing its store and lock
// file), the scratch folder removed, the permit given back.
//
// The scratch service computes under its own permits, so a run never waits on
// the main service's permits twice. Exercises of one run are marked one after
// another.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/marker/records.hpp"
#include "app/marker/scratch.hpp"
#include "app/model/error.hpp"
#include "app/runtime/permits.hpp"
#include "app/service/service.hpp"
#include "core/notation/notation.hpp"

namespace lumaro::service::marker {

// What a run does with its scratch service.
template <class T>
using Body = std::function<Task<app::Result<T>>(std::shared_ptr<AppService> scratch)>;

namespace frame {
// One computation permit of the service, waiting for it as long as it takes;
// "computation_unavailable" once the permits are closed.
Task<app::Result<Permit>> wait_for_permit(std::shared_ptr<AppService> service);
// The scratch folder's guard, made under the store lock: "storage_unwritable"
// when the database has no folder, the store's own failures as they are.
app::Result<Scratch> make_scratch(AppService& service);
// The scratch service over the scratch folder.
app::Result<std::shared_ptr<AppService>> open_scratch(AppService& service, const Scratch& scratch);
}  // namespace frame

// The frame of a marking run around `body`; the body's result, or the first
// failure of the frame or of the body. Nothing of the run survives it.
template <class T>
Task<app::Result<T>> in_scratch(std::shared_ptr<AppService> service, Body<T> body) {
  Task<app::Result<Permit>> waiting = frame::wait_for_permit(service);
  app::Result<Permit> permit = co_await waiting;
  if (!permit) co_return std::unexpected(std::move(permit.error()));
  // From here every early return releases what it holds in reverse order:
  // the scratch service, then the folder, then the permit.
  app::Result<Scratch> scratch = frame::make_scratch(*service);
  if (!scratch) co_return std::unexpected(std::move(scratch.error()));
  app::Result<std::shared_ptr<AppService>> scratch_service = frame::open_scratch(*service, *scratch);
  if (!scratch_service) co_return std::unexpected(std::move(scratch_service.error()));

  std::optional<app::Result<T>> result;
  {
    // The body's frame holds references to the scratch service: it ends here,
    // before the service is dropped.
    Task<app::Result<T>> marking = body(*scratch_service);
    result.emplace(co_await marking);
  }
  scratch_service->reset();
  scratch->remove();
  permit->release();
  co_return std::move(*result);
}

// Marks each exercise, in order, inside one run: an empty exercise is the
// empty Marked and does not use the scratch notebook; the first exercise that
// cannot be marked ends the run with its failure.
Task<app::Result<std::vector<Marked>>> mark_exercises(std::shared_ptr<AppService> service,
                                                      std::vector<std::vector<LineIn>> exercises,
                                                      const notation::Notation* row);

// Marks one non-empty exercise inside an open scratch service.
Task<app::Result<Marked>> mark_in(std::shared_ptr<AppService> scratch, std::vector<LineIn> lines,
                                  const notation::Notation* row);

// The lines of "mark_lines": "text" must be a string; "joined" and "drawn"
// are set only by JSON true; other keys are ignored. None when they do not
// read, which `lines_refused` answers.
std::optional<std::vector<LineIn>> lines_of(const json::Value& args);
model::AppError lines_refused();
// The row "notation" names, the Portuguese row when it names none.
const notation::Notation& notation_named(const json::Value& args);

// The answer of the command "mark_lines": the one Marked of the lines given.
Task<Answer> mark_lines(AppService& service, std::string name, json::Value args);

}  // namespace lumaro::service::marker
