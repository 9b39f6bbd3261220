#include "app/marker/run.hpp"

#include <chrono>
#include <string>
#include <thread>

#include "app/marker/answers.hpp"
#include "app/marker/said.hpp"
#include "app/store/store.hpp"
#include "core/json/record.hpp"
#include "core/reading/characters.hpp"

namespace lumaro::service::marker {
namespace {

// How long a run that found both permits taken waits before it looks again.
// Permits are held for whole computations (milliseconds to seconds), so a
// short pause costs a waiting run little and keeps no thread busy meanwhile.
constexpr std::chrono::milliseconds kPermitPause{5};

model::AppError unavailable() { return model::AppError("computation_unavailable", "The marker is unavailable."); }

model::AppError nowhere_to_work() { return model::AppError("storage_unwritable", "The marker has nowhere to work."); }

bool is_true(const json::Value& value) { return value.is_boolean() && value.get<bool>(); }

}  // namespace

namespace frame {

Task<app::Result<Permit>> wait_for_permit(std::shared_ptr<AppService> service) {
  while (true) {
    if (service->permits().computations_closed()) co_return std::unexpected(unavailable());
    if (std::optional<Permit> permit = service->permits().try_computation()) co_return std::move(*permit);
    // The pause runs on a worker of the outside pool, never on a command
    // thread and never on a worker that mathematical work needs.
    Offload pause(service->runtime(), [] { std::this_thread::sleep_for(kPermitPause); }, /*outside=*/true);
    co_await pause;
  }
}

app::Result<Scratch> make_scratch(AppService& service) {
  const StoreGuard store = LUMARO_TRY(service.store());
  std::optional<std::filesystem::path> path = scratch_path(store->path());
  if (!path) return std::unexpected(nowhere_to_work());
  return Scratch(std::move(*path));
}

app::Result<std::shared_ptr<AppService>> open_scratch(AppService& service, const Scratch& scratch) {
  // The scratch store starts from the image this build made, not from the
  // schema steps run again.
  store::Store::offer_fresh_image(fresh_scratch_image());
  std::unique_ptr<account::Account> account = account::Account::with_config(scratch.folder(), std::nullopt);
  AppService::Base base{
      .runtime = &service.runtime(),
      .clock = system_clock(),
      .computation_clock = service.computation_clock(),
      .environment = [](std::string_view) -> std::optional<std::string> { return std::nullopt; },
      .durability = store::Durability::ThrowAway,
      .memo = service.shared_memo(),
  };
  return AppService::open_with_account(providers::Providers{}, [](const json::Value&) {}, std::move(account),
                                       std::move(base));
}

}  // namespace frame

model::AppError lines_refused() {
  return model::AppError("invalid_request", "Supply the lines to mark, each with its text and whether it is joined.");
}

std::optional<std::vector<LineIn>> lines_of(const json::Value& args) {
  const json::Value& lines = at_ref(args, {"lines"});
  if (!lines.is_array()) return std::nullopt;
  std::vector<LineIn> read;
  read.reserve(lines.size());
  for (const json::Value& line : lines) {
    const json::Value& text = at_ref(line, {"text"});
    if (!text.is_string()) return std::nullopt;
    LineIn in;
    // Control characters are no part of a line, as on a written page.
    in.text = lumaro::marking::without_controls(text.get_ref<const std::string&>());
    in.joined = is_true(at_ref(line, {"joined"}));
    in.drawn = is_true(at_ref(line, {"drawn"}));
    read.push_back(std::move(in));
  }
  return read;
}

const notation::Notation& notation_named(const json::Value& args) {
  const json::Value& code = at_ref(args, {"notation"});
  return notation::Notation::of(code.is_string() ? std::optional<std::string_view>(code.get_ref<const std::string&>())
                                                 : std::nullopt);
}

Task<app::Result<Marked>> mark_in(std::shared_ptr<AppService> scratch, std::vector<LineIn> lines,
                                  const notation::Notation* row) {
  Task<app::Result<Marked>> reading = marked_in(std::move(scratch), std::move(lines), std::nullopt, {}, {}, row);
  app::Result<Marked> marked = co_await reading;
  co_return marked;
}

namespace {

Task<app::Result<std::vector<Marked>>> mark_each(std::vector<std::vector<LineIn>> exercises,
                                                 const notation::Notation* row,
                                                 std::shared_ptr<AppService> scratch) {
  std::vector<Marked> results;
  results.reserve(exercises.size());
  for (std::vector<LineIn>& lines : exercises) {
    if (lines.empty()) {
      results.emplace_back();
      continue;
    }
    Task<app::Result<Marked>> marking = mark_in(scratch, std::move(lines), row);
    app::Result<Marked> marked = co_await marking;
    if (!marked) co_return std::unexpected(std::move(marked.error()));
    results.push_back(std::move(*marked));
  }
  co_return results;
}

}  // namespace

Task<app::Result<std::vector<Marked>>> mark_exercises(std::shared_ptr<AppService> service,
                                                      std::vector<std::vector<LineIn>> exercises,
                                                      const notation::Notation* row) {
  // Exercises the memo holds every marking of need no run; an empty one still
  // takes its run, as closed permits still leave the marker unavailable.
  if (!exercises.empty() && !service->permits().computations_closed()) {
    std::vector<Marked> found;
    for (const std::vector<LineIn>& lines : exercises) {
      if (lines.empty()) break;
      std::optional<Marked> kept = remembered_marking(service->memo(), lines, std::nullopt, {}, {}, *row);
      if (!kept) break;
      found.push_back(std::move(*kept));
    }
    if (found.size() == exercises.size()) co_return found;
  }
  auto shared = std::make_shared<std::vector<std::vector<LineIn>>>(std::move(exercises));
  Body<std::vector<Marked>> body = [shared, row](std::shared_ptr<AppService> scratch) {
    return mark_each(std::move(*shared), row, std::move(scratch));
  };
  Task<app::Result<std::vector<Marked>>> run = in_scratch(std::move(service), std::move(body));
  app::Result<std::vector<Marked>> marked = co_await run;
  co_return marked;
}

Task<Answer> mark_lines(AppService& service, std::string, json::Value args) {
  std::optional<std::vector<LineIn>> lines = lines_of(args);
  if (!lines) co_return std::unexpected(lines_refused());
  const notation::Notation& row = notation_named(args);
  std::vector<std::vector<LineIn>> exercises;
  exercises.push_back(std::move(*lines));
  Task<app::Result<std::vector<Marked>>> run = mark_exercises(service.shared_from_this(), std::move(exercises), &row);
  app::Result<std::vector<Marked>> marked = co_await run;
  if (!marked) co_return std::unexpected(std::move(marked.error()));
  co_return json::to_value(marked->front());
}

}  // namespace lumaro::service::marker
