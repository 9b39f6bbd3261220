/*
 * Judges one line of an exercise against a system of two equations held in a SystemPage.
 * judge_system sorts the line: a restated equation is marked as given, a drawn straight line is
 * tested as the graph of one equation, and whatever remains, including a drawn line the graph test
 * leaves open, is tested as a consequence of the whole system. The page carries state between
 * lines: `fault` is the last refuted consequence still in force, and `latest` the item a later
 * slip is measured from. Lines must therefore be judged in order, one at a time.
 */
#include "app/marker/system_lines.hpp"

#include <array>

#include "app/marker/pieces.hpp"
#include "app/marker/slopes.hpp"
#include "app/marker/systems.hpp"
#include "core/drawing/equations.hpp"
#include "core/reading/pattern.hpp"
#include "core/reading/reading.hpp"
#include "core/slip_kinds/spell.hpp"

namespace lumaro::service::marker {
namespace {

constexpr std::string_view kAnd = " \u2227 ";

// Any other outcome leaves the line open: graph_of and consequence then return false without
// touching the mark.
bool settled(const Reply& reply) { return reply.outcome == "established" || reply.outcome == "refuted"; }

// Every line judged under the system stands on thread 0, the system's own.
void under_system(Mark& mark) {
  mark.thread = 0;
  mark.system = true;
}

Task<app::Result<bool>> restated(Engine& engine, std::vector<Mark>& marks, std::size_t line, std::string reading,
                                 SystemPage& system) {
  // This reference is held across the await below, so `marks` must not be resized while a line is
  // being judged.
  Mark& mark = marks[line];
  mark.verdict = Verdict::Given;
  under_system(mark);
  // The line stands whatever the notebook makes of it; only the next lines'
  // slips need its item.
  Task<app::Result<Given>> giving = engine.give(std::move(reading));
  app::Result<Given> given = co_await giving;
  if (!given) co_return std::unexpected(std::move(given.error()));
  // With no item from the notebook `latest` becomes empty, and the next refuted line has its slip
  // sought from the system alone.
  system.latest = std::move(given->item);
  co_return true;
}

// The equation a drawn straight line graphs: the first of the same slope,
// else the first through the same point of the y axis, else the first.
std::size_t graphed(const drawing::Slope& drawn, const SystemPage& system) {
  // With y = 2x + 1 and y = -x + 4, a drawn y = -x + 3 picks index 1 by its slope. A drawn y = 5x
  // + 4 shares no slope, so the second pass picks index 1 by q = 4.
  const std::array<std::optional<drawing::Slope>, 2> slopes{drawing::slope_of_line(system.first),
                                                            drawing::slope_of_line(system.second)};
  for (std::size_t at = 0; at < slopes.size(); ++at)
    if (slopes[at] && slopes[at]->m == drawn.m) return at;
  for (std::size_t at = 0; at < slopes.size(); ++at)
    if (slopes[at] && slopes[at]->q == drawn.q) return at;
  return 0;
}

// The graph of one equation; false (nothing written) when the notebook takes
// no item or settles nothing, and the line is then read as a consequence.
Task<app::Result<bool>> graph_of(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                                 std::size_t line, std::string reading, const SystemPage& system,
                                 drawing::Slope drawn) {
  // The page is const here: a drawn graph, right or wrong, neither sets nor clears `fault` and
  // leaves `latest` where the written lines put it.
  const std::size_t chosen = graphed(drawn, system);
  Task<app::Result<Given>> giving = engine.give(chosen == 0 ? system.first : system.second);
  app::Result<Given> given = co_await giving;
  if (!given) co_return std::unexpected(std::move(given.error()));
  if (!given->item) co_return false;
  const json::Value equation = std::move(*given->item);
  Task<Reply> asking = engine.ask_as(equation, reading, "graph");
  const Reply reply = co_await asking;
  if (!settled(reply)) co_return false;
  Task<app::Result<json::Value>> recording =
      record(engine, equation, reading, "graph", reply.outcome, line, lines[line].text);
  app::Result<json::Value> concluded = co_await recording;
  if (!concluded) co_return std::unexpected(std::move(concluded.error()));
  Mark& mark = marks[line];
  // 0 stands for `system.first` and 1 for `system.second`.
  mark.against = chosen;
  under_system(mark);
  if (reply.outcome == "established") {
    mark.verdict = Verdict::Ok;
    co_return true;
  }
  Task<app::Status> explaining = explain_wrong(engine, mark, std::move(equation), std::move(*concluded),
                                              std::move(reply.body), std::move(reading), "graph", false);
  co_await explaining;
  co_return true;
}

// The systems of the fault's line with each equation, where one solution
// makes them a premise a carried line can follow from.
Task<app::Result<std::vector<json::Value>>> follow_ups_of(Engine& engine, std::string fault,
                                                          std::array<std::string, 2> equations) {
  // Take the system x + y = 5, x - y = 1 and the fault x = 4. The two joined systems have the
  // solutions (4, 1) and (4, 3), so a later y = 1 can follow from the first although the true
  // system refutes it.
  std::vector<json::Value> items;
  for (const std::string& equation : equations) {
    std::string joined = fault + std::string(kAnd) + equation;
    const std::optional<SystemSolution> solution = system_of(joined);
    // A contradictory pair would imply anything, and a pair with many solutions fixes no point, so
    // neither may serve as a premise. The fault x = 4 joined with an equation x = 3 is dropped
    // here.
    if (!solution || solution->kind != SystemSolution::Kind::One) continue;
    Task<app::Result<Given>> giving = engine.give(std::move(joined));
    app::Result<Given> given = co_await giving;
    if (!given) co_return std::unexpected(std::move(given.error()));
    if (given->item) items.push_back(std::move(*given->item));
  }
  co_return items;
}

// A refuted line that follows from the system's fault: the item its recorded
// step concluded, or none when it does not follow.
Task<app::Result<std::optional<json::Value>>> carried_from(Engine& engine, const std::vector<LineIn>& lines,
                                                           std::size_t line, std::string reading, SystemPage& system) {
  // `system.fault` must be set before the call; it is dereferenced unchecked, and the reference is
  // used until the function ends.
  Fault& fault = *system.fault;
  // The fault alone is tried first, as a plain rewriting of it needs neither equation of the
  // system.
  Task<Reply> restating = engine.ask(fault.item, reading);
  const Reply restated = co_await restating;
  if (restated.outcome == "established") {
    Task<app::Result<json::Value>> recording =
        record(engine, fault.item, reading, "equivalent", "established", line, lines[line].text);
    app::Result<json::Value> concluded = co_await recording;
    if (!concluded) co_return std::unexpected(std::move(concluded.error()));
    co_return std::optional<json::Value>(std::move(*concluded));
  }
  // Built on the first need and kept with the fault. An empty list means that no pair was usable
  // and is not worked out again; a new Fault starts with none.
  if (!fault.follow_ups) {
    Task<app::Result<std::vector<json::Value>>> working = follow_ups_of(engine, fault.text, {system.first, system.second});
    app::Result<std::vector<json::Value>> worked = co_await working;
    if (!worked) co_return std::unexpected(std::move(worked.error()));
    fault.follow_ups = std::move(*worked);
  }
  // The first premise that establishes the line is the one recorded. A refuted or unsettled answer
  // only moves on to the next.
  for (const json::Value& follow_up : *fault.follow_ups) {
    Task<Reply> asking = engine.ask_as(follow_up, reading, "implies");
    const Reply reply = co_await asking;
    if (reply.outcome != "established") continue;
    Task<app::Result<json::Value>> recording =
        record(engine, follow_up, reading, "implies", "established", line, lines[line].text);
    app::Result<json::Value> concluded = co_await recording;
    if (!concluded) co_return std::unexpected(std::move(concluded.error()));
    co_return std::optional<json::Value>(std::move(*concluded));
  }
  co_return std::optional<json::Value>();
}

// Asks whether the system implies the line, then takes one of three ways: carried from an earlier
// fault, established, or wrong. Only an unsettled answer returns false, before anything is
// written.
Task<app::Result<bool>> consequence(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                                    std::size_t line, std::string reading, SystemPage& system) {
  Task<Reply> asking = engine.ask_as(system.item, reading, "implies");
  const Reply reply = co_await asking;
  if (!settled(reply)) co_return false;
  Mark& mark = marks[line];
  under_system(mark);

  // This comes before the step is recorded against the system, so a carried line is recorded only
  // as following from the fault. The fault stays in force, and further lines can be carried from
  // it too.
  if (reply.outcome == "refuted" && system.fault) {
    Task<app::Result<std::optional<json::Value>>> carrying = carried_from(engine, lines, line, reading, system);
    app::Result<std::optional<json::Value>> carried = co_await carrying;
    if (!carried) co_return std::unexpected(std::move(carried.error()));
    if (*carried) {
      mark.verdict = Verdict::Ok;
      mark.carried = true;
      mark.against = system.fault->position;
      system.latest = std::move(**carried);
      co_return true;
    }
  }

  Task<app::Result<json::Value>> recording =
      record(engine, system.item, reading, "implies", reply.outcome, line, lines[line].text);
  app::Result<json::Value> concluded = co_await recording;
  if (!concluded) co_return std::unexpected(std::move(concluded.error()));
  if (reply.outcome == "established") {
    mark.verdict = Verdict::Ok;
    // A line the system implies after a fault is back on the right track. Clearing the fault stops
    // later wrong lines from being excused by it.
    if (system.fault) {
      mark.returns = true;
      system.fault.reset();
    }
    system.latest = std::move(*concluded);
    co_return true;
  }

  mark.verdict = Verdict::Wrong;
  Task<Witness> telling = engine.witness(system.item, *concluded, at(reply.body, {"witness"}));
  Witness witness = co_await telling;
  mark.witness = std::move(witness);
  const bool formula = slips::written_with_formula(lines[line].text);
  std::optional<json::Value> slip;
  // The slip is sought first from the latest item, the step just before this line, and from the
  // whole system only when that names none. When neither does, the mark holds an empty json value.
  if (system.latest) {
    Task<std::optional<json::Value>> naming = engine.slip_as(*system.latest, reading, "equivalent", formula);
    slip = co_await naming;
  }
  if (!slip) {
    Task<std::optional<json::Value>> naming = engine.slip_as(system.item, reading, "implies", formula);
    slip = co_await naming;
  }
  mark.slip = slip.value_or(json::Value());
  Task<std::optional<json::Value>> weighing = engine.worth(*concluded, marking::reading::RELATION().found(reading));
  const std::optional<json::Value> worth = co_await weighing;
  mark.worth = worth.value_or(json::Value());
  // The new fault replaces any older one, so later lines are carried from this line only.
  // `reading` is moved from here and must not be used afterwards, and `*concluded` is copied here
  // before the next statement moves it into `latest`.
  system.fault = Fault{std::move(reading), std::nullopt, *concluded, line};
  system.latest = std::move(*concluded);
  co_return true;
}

}  // namespace

Task<app::Result<bool>> judge_system(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                                     std::size_t line, std::string reading, SystemPage& system, std::size_t leading) {
  // Lines before `leading` are taken as given without comparing them. A drawn line that matches an
  // equation is not a restatement: it still has to pass as a graph.
  const bool drawn = lines[line].drawn;
  if (line < leading ||
      (!drawn && (written_alike(reading, system.first) || written_alike(reading, system.second)))) {
    Task<app::Result<bool>> restating = restated(engine, marks, line, std::move(reading), system);
    app::Result<bool> judged = co_await restating;
    co_return judged;
  }
  if (drawn && line_of_plane(reading, *engine.notation)) {
    // A drawn line for which no slope is found skips the graph test and is judged as a
    // consequence.
    if (const std::optional<drawing::Slope> slope = drawing::slope_of_line(reading)) {
      Task<app::Result<bool>> graphing = graph_of(engine, lines, marks, line, reading, system, *slope);
      app::Result<bool> graphed_line = co_await graphing;
      // An error or a written mark ends here; false falls through to the consequence test, which
      // is why `reading` was passed as a copy above.
      if (!graphed_line || *graphed_line) co_return graphed_line;
    }
  }
  Task<app::Result<bool>> following = consequence(engine, lines, marks, line, std::move(reading), system);
  app::Result<bool> judged = co_await following;
  co_return judged;
}

}  // namespace lumaro::service::marker
