#include "app/marker/said.hpp"

#include "app/marker/engine.hpp"
#include "core/reading/pattern.hpp"
#include "core/reading/reading.hpp"
#include "core/slip_kinds/spell.hpp"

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

bool holds_or(std::string_view text) { return text.find("\u2228") != std::string_view::npos; }

// A wrong line: what tells it apart from its premise, the slip that explains
// it and the right step the slip names, and what the line is worth.
Task<Mark> explain_wrong(Engine& engine, Mark mark, json::Value premise, json::Value concluded, std::string reading,
                         json::Value check, std::string text) {
  Task<Witness> telling = engine.witness(premise, concluded, at(check, {"witness"}));
  Witness witness = co_await telling;
  mark.witness = std::move(witness);
  Task<std::optional<json::Value>> naming = engine.slip(premise, reading, slips::written_with_formula(text));
  const std::optional<json::Value> slip = co_await naming;
  mark.slip = slip.value_or(json::Value());
  const json::Value& right = at_ref(mark.slip, {"right"});
  if (right.is_string() && text_at(mark.slip, {"kind"}) != "excluded-kept" &&
      !holds_or(right.get_ref<const std::string&>())) {
    std::string corrected =
        marking::reading::reading_in(right.get_ref<const std::string&>(), notation::Notation::portuguese());
    Task<std::optional<json::Value>> stepping = engine.steps(premise, std::move(corrected), reading);
    std::optional<json::Value> chain = co_await stepping;
    mark.steps = chain.value_or(json::Value());
  }
  const bool relation = marking::reading::RELATION().found(reading);
  Task<std::optional<json::Value>> weighing = engine.worth(std::move(concluded), relation);
  std::optional<json::Value> worth = co_await weighing;
  mark.worth = worth.value_or(json::Value());
  co_return mark;
}

// A right line: the name of its rule and the small steps that lead to it.
Task<Mark> explain_right(Engine& engine, Mark mark, json::Value premise, std::string reading, std::string text) {
  if (holds_or(text)) co_return mark;
  Task<json::Value> naming = engine.run(premise, "name_step", json::Value{{"conclusion", reading}});
  const json::Value named = co_await naming;
  if (const json::Value& rule = at_ref(named, {"result"}); rule.is_string()) mark.rule = rule.get<std::string>();
  Task<std::optional<json::Value>> stepping = engine.steps(std::move(premise), std::move(reading));
  std::optional<json::Value> chain = co_await stepping;
  mark.steps = chain.value_or(json::Value());
  co_return mark;
}

// One step of working along the thread, whose check against the thread's
// premise came back established or refuted.
Task<app::Status> judge_step(Engine& engine, const LineIn& line, Mark& mark, Thread& thread, std::string reading,
                             std::size_t position, Reply checked) {
  json::Value premise = thread.premise;
  std::size_t against = thread.against;
  std::string outcome = checked.outcome;
  const bool has_alternative = thread.alternative_line != thread.against;
  if (outcome == "refuted" && has_alternative) {
    Task<Reply> returning = engine.ask(thread.alternative, reading);
    const Reply returned = co_await returning;
    if (returned.outcome == "established") {
      premise = thread.alternative;
      against = thread.alternative_line;
      outcome = "established";
      mark.returns = true;
    }
  }
  Task<app::Result<json::Value>> recording =
      record(engine, premise, reading, "equivalent", outcome, position, line.text);
  app::Result<json::Value> concluded = co_await recording;
  if (!concluded) co_return std::unexpected(std::move(concluded.error()));
  mark.against = against;
  mark.thread = thread.id;
  if (outcome == "refuted") {
    mark.verdict = Verdict::Wrong;
    Task<Mark> explaining =
        explain_wrong(engine, std::move(mark), premise, *concluded, reading, checked.body, line.text);
    mark = co_await explaining;
    thread.premise = *concluded;
    thread.against = position;
  } else {
    mark.verdict = Verdict::Ok;
    Task<Mark> explaining = explain_right(engine, std::move(mark), premise, reading, line.text);
    mark = co_await explaining;
    thread.premise = *concluded;
    thread.against = position;
    if (!mark.returns && has_alternative) {
      mark.carried = true;
    } else {
      thread.alternative = *concluded;
      thread.alternative_line = position;
    }
  }
  thread.judged = true;
  co_return app::Status{};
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
  std::optional<Thread> thread;
  for (std::size_t p = 0; p < lines.size(); ++p) {
    const LineIn& line = lines[p];
    Mark& mark = marks[p];
    if (p >= kMostLines || items_in(engine) >= kMostItems) {
      mark = Mark::blank("too_long");
      continue;
    }
    if (line.drawing_code) {
      mark = Mark::blank(line.drawing_code);
      continue;
    }
    std::string reading = marking::reading::reading_in(line.text, *row);
    if (reading != line.text) mark.reading = reading;

    if (!thread) {
      Task<app::Result<Given>> giving = engine.give(reading);
      app::Result<Given> given = co_await giving;
      if (!given) co_return std::unexpected(std::move(given.error()));
      if (!given->item) {
        mark.code = given->code;
        continue;
      }
      thread = Thread{*given->item, p, *given->item, p, p, false, true};
      mark.verdict = Verdict::Given;
      mark.thread = p;
      continue;
    }

    Task<Reply> asking = engine.ask(thread->premise, reading);
    Reply checked = co_await asking;
    if (checked.outcome != "established" && checked.outcome != "refuted") {
      mark.code = checked.code;
      continue;
    }
    Task<app::Status> judging = judge_step(engine, line, mark, *thread, std::move(reading), p, std::move(checked));
    app::Status judged = co_await judging;
    if (!judged) co_return std::unexpected(std::move(judged.error()));
  }
  co_return Said{Marked{kMarker, engine.questions, std::move(marks)}, engine.notebook()};
}

}  // namespace lumaro::service::marker
