#include "app/marker/said.hpp"

#include <algorithm>

#include "app/marker/arithmetic.hpp"
#include "app/marker/claims.hpp"
#include "app/marker/division.hpp"
#include "app/marker/engine.hpp"
#include "app/marker/judge.hpp"
#include "app/marker/plane.hpp"
#include "core/compute/put_in.hpp"
#include "core/reading/pattern.hpp"
#include "core/reading/points.hpp"
#include "core/reading/reading.hpp"

namespace lumaro::service::marker {
namespace {

// Lines past this position, and lines met while the scratch notebook already
// holds this many items, are not judged: the notebook keeps at most 100
// active items.
constexpr std::size_t kMostLines = 100;
constexpr std::size_t kMostItems = 100;

std::size_t items_in(const Engine& engine) {
  const json::Value& items = at_ref(engine.view, {"mathDocument", "document", "items"});
  return items.is_array() ? items.size() : 0;
}

bool holds_relation(std::string_view reading) { return marking::reading::RELATION().found(reading); }

// A value that a right (or given) line states is known from the next line on.
void known_from_above(Engine& engine, const std::vector<LineIn>& lines, const std::vector<Mark>& marks,
                      std::size_t line) {
  if (line == 0) return;
  const Mark& above = marks[line - 1];
  if (above.verdict != Verdict::Ok && above.verdict != Verdict::Given) return;
  auto said = put_in::value_said(marking::reading::reading_in(lines[line - 1].text, *engine.notation));
  if (!said) return;
  const bool sound = !above.put_in || std::all_of(above.put_in->begin(), above.put_in->end(),
                                                  [](const PutIn& put) { return put.sound; });
  engine.known.push_back(Known{std::move(said->second), std::move(said->first),
                               json::Value{{"line", line - 1}}, line, sound});
}

// A line the notebook accepts as a new start: given, and a thread of its own.
Task<app::Status> start_thread(Engine& engine, Mark& mark, std::string reading, std::size_t line, Claims& claims,
                               std::string code) {
  Task<app::Result<Given>> giving = engine.give(std::move(reading));
  app::Result<Given> given = co_await giving;
  if (!given) co_return std::unexpected(std::move(given.error()));
  if (!given->item) {
    mark.code = code.empty() ? given->code : code;
    co_return app::Status{};
  }
  mark.verdict = Verdict::Given;
  mark.thread = line;
  Thread started;
  started.premise = *given->item;
  started.alternative = std::move(*given->item);
  started.against = line;
  started.alternative_line = line;
  started.id = line;
  started.searchable = true;
  claims.start(std::move(started), line);
  co_return app::Status{};
}

// The threads a step may continue: the one it is joined to, then (for a
// relation) every thread whose first line is a relation, most recent first.
std::vector<std::size_t> candidates(const Engine& engine, const std::vector<LineIn>& lines, const Claims& claims,
                                    std::size_t line, bool relation) {
  const auto relation_line = [&](std::size_t thread) {
    return holds_relation(marking::reading::reading_in(lines[claims.threads[thread].id].text, *engine.notation));
  };
  std::vector<std::size_t> out;
  const std::optional<std::size_t> joined = joined_thread(lines, claims.thread_of_line, line);
  if (!relation) {
    if (joined) out.push_back(*joined);
    return out;
  }
  if (joined && relation_line(*joined)) out.push_back(*joined);
  for (auto it = claims.order.rbegin(); it != claims.order.rend(); ++it)
    if (*it != joined && relation_line(*it)) out.push_back(*it);
  return out;
}

// A step of working: judged against the first thread that establishes it,
// else against the first that refutes it, else a new start.
Task<app::Status> step(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                       std::string reading, std::size_t line, Claims& claims) {
  std::optional<std::pair<std::size_t, Reply>> chosen;
  std::string code;
  for (const std::size_t thread : candidates(engine, lines, claims, line, holds_relation(reading))) {
    Task<Reply> asking = engine.ask(claims.threads[thread].premise, reading);
    Reply reply = co_await asking;
    if (reply.outcome == "established") {
      chosen.emplace(thread, std::move(reply));
      break;
    }
    if (reply.outcome == "refuted") {
      if (!chosen) chosen.emplace(thread, std::move(reply));
    } else if (code.empty()) {
      code = reply.code;
    }
  }
  if (!chosen) {
    Task<app::Status> starting = start_thread(engine, marks[line], std::move(reading), line, claims, code);
    app::Status started = co_await starting;
    co_return started;
  }
  auto& [thread, reply] = *chosen;
  Task<app::Status> judging =
      judge(engine, lines, marks, std::move(reading), line, reply.outcome, std::move(reply.body), claims.threads[thread]);
  app::Status judged = co_await judging;
  if (!judged) co_return judged;
  claims.use(thread, line);
  co_return app::Status{};
}

// One line past the limits and preset codes, read as the claim it makes.
Task<app::Status> read_line(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                            std::string reading, std::size_t line, Claims& claims) {
  const LineIn& in = lines[line];
  if (marking::reading::point_of_in(in.text, *engine.notation)) {
    claims.points.push_back(line);
    Task<app::Result<Given>> giving = engine.give(std::move(reading));
    app::Result<Given> given = co_await giving;
    if (!given) co_return std::unexpected(std::move(given.error()));
    if (given->item) {
      marks[line].verdict = Verdict::Given;
      marks[line].thread = line;
    } else {
      marks[line].code = given->code;
    }
    co_return app::Status{};
  }
  if (in.drawn && in_plane(reading, *engine.notation)) {
    Task<app::Result<bool>> drawing = judge_line(engine, lines, marks, reading, claims, line, std::nullopt);
    app::Result<bool> drawn = co_await drawing;
    if (!drawn) co_return std::unexpected(std::move(drawn.error()));
    if (*drawn) co_return app::Status{};
  }
  Task<app::Result<bool>> reckoning = judge_arithmetic(engine, lines, marks, reading, line, claims);
  app::Result<bool> reckoned = co_await reckoning;
  if (!reckoned) co_return std::unexpected(std::move(reckoned.error()));
  if (*reckoned) co_return app::Status{};
  Task<app::Status> stepping = step(engine, lines, marks, std::move(reading), line, claims);
  app::Status stepped = co_await stepping;
  co_return stepped;
}

// Division slips name the right line from their own quotient and remainder.
void right_division_lines(std::vector<Mark>& marks) {
  for (Mark& mark : marks) {
    const std::string kind = text_at(mark.slip, {"kind"});
    if (kind != "quotient-zero" && kind != "remainder-dropped") continue;
    if (!at_ref(mark.slip, {"values", "dividend"}).is_string() || !at_ref(mark.slip, {"right"}).is_string()) continue;
    const json::Value& remainder = at_ref(mark.slip, {"values", "remainder"});
    remainder_slip(mark.slip, text_at(mark.slip, {"values", "quotient"}),
                   remainder.is_string() ? remainder.get_ref<const std::string&>() : std::string("0"));
  }
}

}  // namespace

Task<app::Result<Said>> mark_said(std::shared_ptr<AppService> scratch, std::vector<LineIn> lines,
                                  std::optional<std::string> problem, std::vector<std::string> facts,
                                  std::vector<std::pair<std::size_t, std::string>> sentences,
                                  const notation::Notation* row) {
  Task<app::Result<Said>> marking = mark_said(send_to(std::move(scratch)), std::move(lines), std::move(problem),
                                              std::move(facts), std::move(sentences), row);
  app::Result<Said> said = co_await marking;
  co_return said;
}

Task<app::Result<Said>> mark_said(Send send, std::vector<LineIn> lines, std::optional<std::string>,
                                  std::vector<std::string>, std::vector<std::pair<std::size_t, std::string>>,
                                  const notation::Notation* row) {
  Task<app::Result<Engine>> opening = Engine::open(std::move(send), row);
  app::Result<Engine> opened = co_await opening;
  if (!opened) co_return std::unexpected(std::move(opened.error()));
  Engine& engine = *opened;

  std::vector<Mark> marks(lines.size());
  Claims claims;
  for (std::size_t p = 0; p < lines.size(); ++p) {
    known_from_above(engine, lines, marks, p);
    Mark& mark = marks[p];
    if (p >= kMostLines || items_in(engine) >= kMostItems) {
      mark = Mark::blank("too_long");
      continue;
    }
    if (lines[p].drawing_code) {
      mark = Mark::blank(lines[p].drawing_code);
      continue;
    }
    std::string reading = marking::reading::reading_in(lines[p].text, *row);
    if (reading != lines[p].text) mark.reading = reading;
    Task<app::Status> reading_line = read_line(engine, lines, marks, std::move(reading), p, claims);
    app::Status read = co_await reading_line;
    if (!read) co_return std::unexpected(std::move(read.error()));
  }
  right_division_lines(marks);
  co_return Said{Marked{kMarker, engine.questions, std::move(marks)}, engine.notebook()};
}

}  // namespace lumaro::service::marker
