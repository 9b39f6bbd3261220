/*
 * Chooses the relation a drawn curve is held to, asks the engine about its grid points one by one,
 * and turns the last reply into the line's mark. A refuted point ends the asking and is then
 * recorded and explained, while a reply that is neither established nor refuted leaves just its
 * code. One conclusion is recorded for a judged curve, not one for each point.
 */
#include "app/marker/curves.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/marker/answers.hpp"
#include "core/reading/reading.hpp"

namespace lumaro::service::marker {
namespace {

std::string written(const drawing::GridPoint& point) {
  return "(" + std::to_string(point[0]) + ";" + std::to_string(point[1]) + ")";
}

// x runs 0, 1, −1, 2, −2, …: the points near the axis are the ones a learner
// plots first and the ones a wrong curve most often misses.
void nearest_axis_first(std::vector<drawing::GridPoint>& points) {
  const auto key = [](const drawing::GridPoint& point) {
    const std::int64_t x = point[0];
    // |x| without overflow for the most negative value.
    const std::uint64_t size = x < 0 ? std::uint64_t(0) - std::uint64_t(x) : std::uint64_t(x);
    return std::pair{size, x < 0};
  };
  // A stable sort keeps points with the same x in the order they came: x values −2, 1, 0, −1
  // become 0, 1, −1, −2.
  std::stable_sort(points.begin(), points.end(),
                   [&](const drawing::GridPoint& a, const drawing::GridPoint& b) { return key(a) < key(b); });
}

}  // namespace

Task<app::Status> judge_curve(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                              const Claims& claims, std::size_t line, std::vector<drawing::GridPoint> curve,
                              std::optional<json::Value> problem, const notation::Notation& row) {
  marks[line] = Mark::blank();
  json::Value item;
  std::optional<std::size_t> against;
  std::size_t thread = line;
  if (std::optional<Above> above = function_above(lines, claims, row)) {
    item = std::move(above->premise);
    against = above->line;
    thread = above->thread;
  } else if (problem) {
    item = std::move(*problem);
  } else {
    // With nothing to judge against, the curve is taken as given and its thread number is its own
    // line.
    marks[line].verdict = Verdict::Given;
    marks[line].thread = line;
    co_return app::Status{};
  }
  // Without a point there is no reply to record, so the mark stays blank.
  if (curve.empty()) co_return app::Status{};
  nearest_axis_first(curve);

  // Both outlive the loop because the record needs the last point asked: if the second of three is
  // refuted, they hold the second.
  std::string reading;
  Reply reply;
  for (const drawing::GridPoint& point : curve) {
    reading = marking::reading::reading_in(written(point), row);
    Task<Reply> asking = engine.ask_as(item, reading, "on");
    reply = co_await asking;
    if (reply.outcome == "established") continue;
    if (reply.outcome == "refuted") break;
    marks[line].code = reply.code;
    co_return app::Status{};
  }
  Task<app::Result<json::Value>> recording = record(engine, item, reading, "on", reply.outcome, line, lines[line].text);
  app::Result<json::Value> concluded = co_await recording;
  if (!concluded) co_return std::unexpected(std::move(concluded.error()));
  Mark& mark = marks[line];
  mark.against = against;
  mark.thread = thread;
  const bool on = reply.outcome == "established";
  // Set only when the curve was judged against the exercise's problem, not against a line above.
  if (!against) mark.problem = on;
  if (on) {
    mark.verdict = Verdict::Ok;
    co_return app::Status{};
  }
  Task<app::Status> explaining =
      explain_wrong(engine, mark, item, std::move(*concluded), std::move(reply.body), lines[line].text, "on", false);
  app::Status explained = co_await explaining;
  co_return explained;
}

}  // namespace lumaro::service::marker
