#include "app/marker/said.hpp"

#include <algorithm>
#include <any>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/foundation/typed.hpp"
#include "app/marker/arithmetic.hpp"
#include "app/marker/axes.hpp"
#include "app/marker/checks.hpp"
#include "app/marker/claims.hpp"
#include "app/marker/curves.hpp"
#include "app/marker/derivatives.hpp"
#include "app/marker/division.hpp"
#include "app/marker/engine.hpp"
#include "app/marker/intervals.hpp"
#include "app/marker/pieces.hpp"
#include "app/marker/plane.hpp"
#include "app/marker/points.hpp"
#include "app/marker/remembering.hpp"
#include "app/marker/slopes.hpp"
#include "app/marker/steps.hpp"
#include "app/marker/system_lines.hpp"
#include "app/marker/systems.hpp"
#include "core/compute/put_in.hpp"
#include "core/interpret/interpret.hpp"
#include "core/drawing/curve_text.hpp"
#include "core/json/record.hpp"
#include "core/numbers/rational.hpp"
#include "core/reading/characters.hpp"
#include "core/reading/forms.hpp"
#include "core/reading/keyboard.hpp"
#include "core/reading/pattern.hpp"
#include "core/reading/points.hpp"
#include "core/reading/reading.hpp"
#include "core/scalar/polynomial.hpp"
#include "core/slip_kinds/spell.hpp"

namespace lumaro::service::marker {
namespace {

// Lines past this position, and lines met while the scratch notebook already
// holds this many items, are not judged: the notebook keeps at most 100
// active items.
constexpr std::size_t kMostLines = 100;
constexpr std::size_t kMostItems = 100;

constexpr std::string_view kAnd = "\u2227";

const notation::Notation& portuguese() { return notation::Notation::portuguese(); }

std::size_t items_in(const Engine& engine) {
  const json::Value& items = at_ref(engine.view, {"mathDocument", "document", "items"});
  return items.is_array() ? items.size() : 0;
}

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

// The exercise's sentences: the intervals they state, and the values they
// give, known from the first line on.
void read_sentences(Engine& engine, const std::vector<std::pair<std::size_t, std::string>>& sentences,
                    std::vector<std::pair<std::size_t, std::string>>& intervals) {
  for (const auto& [position, text] : sentences) {
    if (std::optional<std::string> interval = interval_said(text)) intervals.emplace_back(position, *interval);
    for (const std::string& piece : statement_pieces(text)) {
      auto said = put_in::value_said(marking::reading::reading_in(piece, *engine.notation));
      if (!said) continue;
      engine.known.push_back(
          Known{std::move(said->second), std::move(said->first), json::Value{{"statement", true}}, 0, true});
    }
  }
}

// The interval of the entry with the greatest position not above the line;
// of several at that position, the last.
std::optional<std::string> interval_at(const std::vector<std::pair<std::size_t, std::string>>& intervals,
                                       std::size_t line) {
  const std::pair<std::size_t, std::string>* found = nullptr;
  for (const auto& entry : intervals)
    if (entry.first <= line && (!found || entry.first >= found->first)) found = &entry;
  if (!found) return std::nullopt;
  return found->second;
}

// Everything one exercise's marking keeps while its lines are read.
struct Run {
  explicit Run(Engine& engine) : engine(engine) {}

  Engine& engine;
  std::vector<LineIn> lines;
  std::vector<Mark> marks;
  Claims claims;
  DerivativeLines derivatives;
  Grounds grounds;
  std::optional<std::pair<std::string, std::string>> pair;
  std::optional<SystemPage> system;
  std::size_t leading = 0;
  bool no_one_solution = false;
  std::map<std::string, NamedPoint> named;
};

// A problem, and its facts, are written in the Portuguese row whatever the
// notebook's: they are read wholly under that row (decimal commas, and the
// semicolons between a call's arguments), so that the scratch notebook, which
// reads in the notebook's row, finds nothing left to read in its own.
std::string statement_reading(std::string_view text) {
  return foundation::typed_reading(marking::reading::reading_in(text, portuguese()), portuguese());
}

Task<app::Status> give_problem(Run& run, const std::optional<std::string>& problem,
                               const std::vector<std::string>& facts) {
  Grounds& grounds = run.grounds;
  if (!problem) co_return app::Status{};
  grounds.problem_point = marking::reading::point_of_in(*problem, portuguese()).has_value();
  if (const std::size_t at = problem->find(kAnd); at != std::string::npos) {
    run.pair.emplace(statement_reading(marking::trim(std::string_view(*problem).substr(0, at))),
                     statement_reading(marking::trim(std::string_view(*problem).substr(at + kAnd.size()))));
  }
  const std::string reading = statement_reading(*problem);
  if (problem->find('\'') == std::string::npos && !grounds.problem_point) grounds.problem_plain = reading;
  grounds.problem_value = !grounds.problem_point && !run.pair && !marking::reading::RELATION().found(reading);
  if (run.pair) co_return app::Status{};
  Task<app::Result<Given>> giving = run.engine.give(reading);
  app::Result<Given> given = co_await giving;
  if (!given) co_return std::unexpected(std::move(given.error()));
  if (!given->item) co_return app::Status{};
  grounds.problem = std::move(given->item);
  for (const std::string& fact : facts) {
    Task<app::Result<Given>> giving_fact = run.engine.give(statement_reading(fact));
    app::Result<Given> given_fact = co_await giving_fact;
    if (!given_fact) co_return std::unexpected(std::move(given_fact.error()));
    if (given_fact->item) grounds.facts.push_back(std::move(*given_fact->item));
  }
  grounds.facts_in = !facts.empty();
  co_return app::Status{};
}

// The system in force: the problem's two equations, or the first two lines
// when they are joined, no checks, and one solution holds both.
Task<app::Status> find_system(Run& run) {
  const std::vector<LineIn>& lines = run.lines;
  std::optional<std::pair<std::string, std::string>> candidate = run.pair;
  bool from_lines = false;
  if (!candidate && lines.size() >= 2 && lines[1].joined && !marking::forms::check_of(lines[0].text) &&
      !marking::forms::check_of(lines[1].text)) {
    std::string first = marking::reading::reading_in(lines[0].text, *run.engine.notation);
    std::string second = marking::reading::reading_in(lines[1].text, *run.engine.notation);
    if (one_holds_both(first, second)) {
      candidate.emplace(std::move(first), std::move(second));
      from_lines = true;
      run.leading = 2;
    }
  }
  if (!candidate) co_return app::Status{};
  const std::string joined = joined_system(candidate->first, candidate->second, *run.engine.notation);
  const std::optional<SystemSolution> solution = system_of(joined);
  if (!solution) co_return app::Status{};
  if (solution->kind == SystemSolution::Kind::None && from_lines) run.no_one_solution = true;
  if (solution->kind != SystemSolution::Kind::One) co_return app::Status{};
  Task<app::Result<Given>> giving = run.engine.give(joined);
  app::Result<Given> given = co_await giving;
  if (!given) co_return std::unexpected(std::move(given.error()));
  if (!given->item) co_return app::Status{};
  run.system = SystemPage{std::move(candidate->first), std::move(candidate->second), std::nullopt,
                          std::move(*given->item), std::nullopt};
  co_return app::Status{};
}

// The tests a read line goes through until one judges it.
Task<app::Status> read_line(Run& run, std::size_t p) {
  Engine& engine = run.engine;
  const LineIn& in = run.lines[p];
  std::string reading = marking::reading::reading_in(in.text, *engine.notation);
  Mark& mark = run.marks[p];
  if (reading != in.text) mark.reading = reading;

  if (run.system) {
    Task<app::Result<bool>> judging =
        judge_system(engine, run.lines, run.marks, p, reading, *run.system, run.leading);
    app::Result<bool> judged = co_await judging;
    if (!judged) co_return std::unexpected(std::move(judged.error()));
    if (*judged) co_return app::Status{};
  }
  if (run.no_one_solution && p > 0) {
    run.marks[p].code = "system_without_one_solution";
    co_return app::Status{};
  }
  if (std::optional<marking::reading::Point> point = marking::reading::point_of_in(in.text, *engine.notation)) {
    std::optional<json::Value> problem_point =
        run.grounds.problem_point ? run.grounds.problem : std::optional<json::Value>();
    Task<app::Status> judging = judge_point(engine, run.lines, run.marks, run.claims, p, std::move(*point),
                                            std::move(problem_point), run.grounds.problem_plain, run.grounds.facts,
                                            run.named, std::move(reading));
    app::Status judged = co_await judging;
    co_return judged;
  }
  if (in.drawn && VERTICAL().found(reading)) {
    Task<app::Result<bool>> judging =
        judge_axis(engine, run.lines, run.marks, run.claims, p, reading, run.grounds.problem_plain);
    app::Result<bool> judged = co_await judging;
    if (!judged) co_return std::unexpected(std::move(judged.error()));
    if (*judged) co_return app::Status{};
  }
  if (in.drawn && line_of_plane(reading, *engine.notation)) {
    std::optional<json::Value> statement =
        run.grounds.problem_point ? std::optional<json::Value>() : run.grounds.problem;
    Task<app::Result<bool>> drawing =
        judge_line(engine, run.lines, run.marks, reading, run.claims, p, std::move(statement));
    app::Result<bool> drawn = co_await drawing;
    if (!drawn) co_return std::unexpected(std::move(drawn.error()));
    if (*drawn) co_return app::Status{};
  }
  Task<app::Result<bool>> reckoning = judge_arithmetic(engine, run.lines, run.marks, reading, p, run.claims,
                                                       run.grounds.problem_value ? run.grounds.problem_plain
                                                                                 : std::optional<std::string>());
  app::Result<bool> reckoned = co_await reckoning;
  if (!reckoned) co_return std::unexpected(std::move(reckoned.error()));
  if (*reckoned) co_return app::Status{};
  Task<app::Status> stepping = judge_step(engine, run.lines, run.marks, run.claims, p, std::move(reading), run.grounds);
  app::Status stepped = co_await stepping;
  co_return stepped;
}

// One line: the limits, a preset code, then the kind of claim it makes.
Task<app::Status> mark_line(Run& run, std::size_t p) {
  Engine& engine = run.engine;
  const LineIn& in = run.lines[p];
  // Only a step of working can be an equation among inequalities; it says so
  // itself before its questions.
  engine.answer = false;
  if (p >= kMostLines || items_in(engine) >= kMostItems) {
    run.marks[p] = Mark::blank("too_long");
    co_return app::Status{};
  }
  if (in.drawing_code) {
    run.marks[p] = Mark::blank(in.drawing_code);
    co_return app::Status{};
  }
  if (const auto claim = run.derivatives.claims.find(p); claim != run.derivatives.claims.end()) {
    run.marks[p] = claim->second.mark();
    co_return app::Status{};
  }
  if (std::optional<marking::forms::Check> check = marking::forms::check_of(in.text)) {
    Task<app::Status> checking = mark_check(engine, run.lines, run.claims, run.marks, p, std::move(*check));
    app::Status checked = co_await checking;
    co_return checked;
  }
  if (in.drawn) {
    if (std::optional<std::vector<drawing::GridPoint>> curve = drawing::curve_of(in.text)) {
      std::optional<json::Value> problem =
          run.grounds.problem_point ? std::optional<json::Value>() : run.grounds.problem;
      Task<app::Status> judging = judge_curve(engine, run.lines, run.marks, run.claims, p, std::move(*curve),
                                              std::move(problem), *engine.notation);
      app::Status judged = co_await judging;
      co_return judged;
    }
  }
  Task<app::Status> reading = read_line(run, p);
  app::Status read = co_await reading;
  co_return read;
}

// Later right lines of the first thread rest on a first line the problem
// refuted: they are carried working.
void carry_from_wrong_start(std::vector<Mark>& marks) {
  if (marks.empty() || marks.front().problem != false) return;
  for (std::size_t p = 1; p < marks.size(); ++p)
    if (marks[p].verdict == Verdict::Ok && marks[p].thread == 0U) marks[p].carried = true;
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

// A slip's values (its place, the functions and numbers its explanation
// names) are written as the learner reads them, in the notebook's notation.
// The rules above read them back in the content notation, so this comes last.
void values_in_notation(std::vector<Mark>& marks, const notation::Notation& row) {
  for (Mark& mark : marks) {
    if (!mark.slip.is_object() || !mark.slip.contains("values") || !mark.slip["values"].is_object()) continue;
    for (json::Value& value : mark.slip["values"])
      if (value.is_string()) value = slips::in_notation(value.get_ref<const std::string&>(), row);
  }
}

constexpr std::string_view kDegree = "\u00B0";

// Whether a line is written in degrees.
bool in_degrees(std::string_view text) { return text.find(kDegree) != std::string_view::npos; }

// Whether a line in degrees weighs angles on its sides: it writes no
// function and no name longer than a letter ("x − 30° = 0", not "sen x = 0,5",
// whose sides are no angles).
bool weighs_angles(std::string_view text) {
  if (!in_degrees(text) || text.find("\u221A") != std::string_view::npos) return false;
  std::size_t run = 0;
  for (std::size_t at = 0; at < text.size();) {
    const marking::Character c = marking::character_at(text, at);
    run = marking::is_alphabetic(c.code) ? run + 1 : 0;
    if (run > 1) return false;
    at += c.size;
  }
  return true;
}

// A value (a fraction) drawn in degrees: its text with the degree sign,
// beside the fraction, under "latex", the member a value is drawn from.
void in_degrees(json::Value& value) {
  Rational number;
  if (!value.is_object() || value.contains("latex") || !Rational::json_read(value, number)) return;
  value["latex"] = number.display() + std::string(kDegree);
}

void sides_in_degrees(Sides& sides) {
  for (json::Value* value : {&sides.left, &sides.right, &sides.residual}) in_degrees(*value);
  for (Related& related : sides.relations) {
    in_degrees(related.left);
    in_degrees(related.right);
  }
}

// A line written in degrees gives its letter's values in degrees, and so do
// the values its mark shows: the value tried when either line compared writes
// degrees, the sides of a line that weighs angles, the solutions of a line in
// degrees. Without the sign, "x = 36° ± 5°" under "x − 30° = 0" would be
// explained with x = 30 and 41 or 31.
void degrees_kept(std::vector<Mark>& marks, const std::vector<LineIn>& lines) {
  for (std::size_t p = 0; p < marks.size() && p < lines.size(); ++p) {
    Mark& mark = marks[p];
    const std::string_view here = lines[p].text;
    const std::optional<std::size_t> against = mark.against ? mark.against : p > 0 ? std::optional(p - 1) : std::nullopt;
    const std::string_view above = against && *against < lines.size() ? std::string_view(lines[*against].text) : "";
    if (mark.witness && (in_degrees(here) || in_degrees(above))) {
      Witness& witness = *mark.witness;
      in_degrees(witness.value);
      for (Tried& tried : witness.values) in_degrees(tried.value);
      if (weighs_angles(above)) sides_in_degrees(witness.above);
      if (weighs_angles(here)) sides_in_degrees(witness.here);
    }
    if (in_degrees(here) && mark.worth.is_object() && mark.worth.contains("values") && mark.worth["values"].is_array())
      for (json::Value& value : mark.worth["values"]) in_degrees(value);
  }
}

}  // namespace

Task<app::Result<Said>> mark_said(std::shared_ptr<AppService> scratch, std::vector<LineIn> lines,
                                  std::optional<std::string> problem, std::vector<std::string> facts,
                                  std::vector<std::pair<std::size_t, std::string>> sentences,
                                  const notation::Notation* row) {
  Send send = remembering(send_to(scratch), scratch->shared_memo());
  Task<app::Result<Said>> marking = mark_said(std::move(send), std::move(lines), std::move(problem),
                                              std::move(facts), std::move(sentences), row);
  app::Result<Said> said = co_await marking;
  co_return said;
}

namespace {

// The memo's key of one marking: every input `mark_said` reads, written by our
// exact JSON writer, after the marker's version.
std::string unit_key(const std::vector<LineIn>& lines, const std::optional<std::string>& problem,
                     const std::vector<std::string>& facts,
                     const std::vector<std::pair<std::size_t, std::string>>& sentences,
                     const notation::Notation& row) {
  json::Value written = json::Value::array();
  for (const LineIn& line : lines)
    written.push_back(json::Value::array({line.text, line.drawing_code ? json::Value(*line.drawing_code) : json::Value(),
                                          line.joined, line.drawn}));
  json::Value said = json::Value::array();
  for (const auto& [position, text] : sentences) said.push_back(json::Value::array({position, text}));
  const json::Value inputs = json::Value::array(
      {kMarker, row.id, problem ? json::Value(*problem) : json::Value(), json::Value(facts), std::move(said),
       std::move(written)});
  return "marker.unit " + json::write(inputs);
}

std::optional<Marked> kept_marking(Memo& memo, std::string_view key) {
  std::optional<std::any> found = memo.find(key);
  if (!found) return std::nullopt;
  const auto* kept = std::any_cast<std::shared_ptr<const Marked>>(&*found);
  if (kept == nullptr) return std::nullopt;
  return **kept;
}

}  // namespace

std::optional<Marked> remembered_marking(Memo& memo, const std::vector<LineIn>& lines,
                                         const std::optional<std::string>& problem,
                                         const std::vector<std::string>& facts,
                                         const std::vector<std::pair<std::size_t, std::string>>& sentences,
                                         const notation::Notation& row) {
  return kept_marking(memo, unit_key(lines, problem, facts, sentences, row));
}

Task<app::Result<Marked>> marked_in(std::shared_ptr<AppService> scratch, std::vector<LineIn> lines,
                                    std::optional<std::string> problem, std::vector<std::string> facts,
                                    std::vector<std::pair<std::size_t, std::string>> sentences,
                                    const notation::Notation* row) {
  std::string key = unit_key(lines, problem, facts, sentences, *row);
  // The memo outlives this frame's suspensions: the scratch service holds it.
  std::shared_ptr<Memo> memo = scratch->shared_memo();
  if (std::optional<Marked> found = kept_marking(*memo, key)) co_return std::move(*found);
  Task<app::Result<Said>> marking = mark_said(std::move(scratch), std::move(lines), std::move(problem),
                                              std::move(facts), std::move(sentences), row);
  app::Result<Said> said = co_await marking;
  if (!said) co_return std::unexpected(std::move(said.error()));
  auto kept = std::make_shared<const Marked>(std::move(said->marked));
  memo->keep(std::move(key), kept, json::write(json::to_value(*kept)).size());
  co_return *kept;
}

namespace {

using marking::keyboard::Doubtful;

// The lines with their keyboard signs read as chosen, line by line.
std::vector<LineIn> read_as(std::vector<LineIn> lines, const std::vector<Doubtful>& chosen) {
  for (std::size_t p = 0; p < lines.size(); ++p)
    lines[p].text = marking::keyboard::signs_read(lines[p].text, chosen[p]);
  return lines;
}

// A line of numbers alone whose only signs in doubt are "!=" ("4!=24"): as
// "≠" it sets two numbers apart, which says less than the factorial and the
// equals sign the learner most likely meant, so it is marked as written
// first and as the signs only where that does not make it right ("3!=5" is
// 3 ≠ 5, and "4!=4" wrong both ways).
bool numbers_set_apart(std::string_view text) {
  const std::string written = marking::keyboard::signs_read(text, Doubtful::AsWritten);
  if (written.find("!=") == std::string::npos || written.find("+-") != std::string::npos) return false;
  for (std::size_t at = 0; at < written.size();) {
    const marking::Character c = marking::character_at(written, at);
    if (marking::is_alphabetic(c.code)) return false;
    at += c.size;
  }
  return true;
}

// Whether a line of numbers read as two numbers set apart ("4 ≠ 4") is
// false: both sides are the same number. The judges leave such a line
// unchecked, and a line in doubt is wrong only when both readings fail.
bool same_numbers_apart(std::string_view read, const notation::Notation& row) {
  const core::Result<scalar::Interpretation> interpreted =
      scalar::interpret(marking::reading::reading_in(read, row), "s");
  if (!interpreted || !interpreted->symbols.empty()) return false;
  const auto* relation =
      std::get_if<scalar::ScalarItem::Relation>(&static_cast<const scalar::ScalarItemBase&>(interpreted->item));
  if (relation == nullptr || relation->operator_ != "ne") return false;
  const auto left = scalar::constant_value(relation->left);
  const auto right = scalar::constant_value(relation->right);
  return left && right && *left == *right;
}

Doubtful other_way(Doubtful way) { return way == Doubtful::AsSigns ? Doubtful::AsWritten : Doubtful::AsSigns; }

// A line's mark as the last pass will leave it: a right line of the first
// thread rests on a first line the problem refuted (`carry_from_wrong_start`).
struct LastMark {
  Verdict verdict;
  bool carried;
};
LastMark last_mark(const std::vector<Mark>& marks, std::size_t q) {
  const Mark& mark = marks[q];
  const bool from_wrong_start =
      q > 0 && marks.front().problem == false && mark.verdict == Verdict::Ok && mark.thread == 0U;
  return LastMark{mark.verdict, mark.carried || from_wrong_start};
}

bool alike(const std::vector<Mark>& one, const std::vector<Mark>& other, std::size_t q) {
  const LastMark a = last_mark(one, q);
  const LastMark b = last_mark(other, q);
  return a.verdict == b.verdict && a.carried == b.carried;
}

// How far a mark says the working holds: right, right on a wrong start,
// wrong; a line not checked says nothing either way.
std::optional<int> holding(const LastMark& mark) {
  if (mark.verdict == Verdict::Given || (mark.verdict == Verdict::Ok && !mark.carried)) return 2;
  if (mark.verdict == Verdict::Ok) return 1;
  if (mark.verdict == Verdict::Wrong) return 0;
  return std::nullopt;
}

// What the exercise puts into the scratch notebook before its lines, the
// same under every reading.
struct Exercise {
  std::vector<LineIn> lines;
  std::optional<std::string> practised;
  // The intervals the sentences state.
  std::vector<std::pair<std::size_t, std::string>> intervals;
  // Whether some line states or claims a derivative under a reading: then
  // the derivatives are read again for every reading.
  bool derivatives = false;
  // Whether the system in force may be the first two lines: then a reading
  // of either is marked from the first line on.
  bool system_from_lines = false;
  const notation::Notation* row = nullptr;
};

// One way of reading the lines in doubt so far, and the working marked under
// it: the marks, the threads and the values known, carried line by line.
struct Reading {
  Reading(Engine& engine, std::size_t count)
      : run(engine), chosen(count, Doubtful::AsSigns), unchecked(count, false), settled(count, false) {}

  Run run;
  std::vector<Doubtful> chosen;
  // The engine's values known under this reading (swapped in to mark a line).
  std::vector<Known> known;
  std::vector<std::pair<std::size_t, std::string>> intervals;
  // The lines that cannot be checked under it, and the lines in doubt whose
  // own mark the reading decided.
  std::vector<bool> unchecked;
  std::vector<bool> settled;
  // The notebook's items and working steps the working under this reading
  // rests on: those made before it parted from the others, and those made
  // marking it.
  std::set<std::string> items;
};

// The ids of the notebook's active items, and of its working steps each
// after "step:".
std::set<std::string> items_held(const Engine& engine) {
  std::set<std::string> ids;
  const json::Value& document = at_ref(engine.view, {"mathDocument", "document"});
  if (const json::Value& items = at_ref(document, {"items"}); items.is_array())
    for (const json::Value& item : items)
      if (const json::Value& id = at_ref(item, {"itemId"}); id.is_string()) ids.insert(id.get<std::string>());
  if (const json::Value& steps = at_ref(document, {"workingStepIds"}); steps.is_array())
    for (const json::Value& id : steps)
      if (id.is_string()) ids.insert("step:" + id.get<std::string>());
  return ids;
}

std::size_t steps_in(const Engine& engine) {
  const json::Value& steps = at_ref(engine.view, {"mathDocument", "document", "workingStepIds"});
  return steps.is_array() ? steps.size() : 0;
}

// The items and steps the notebook gained since `before`, taken as the
// reading's.
void take_made(Reading& reading, const std::set<std::string>& before) {
  for (const std::string& id : items_held(reading.run.engine))
    if (!before.contains(id)) reading.items.insert(id);
}

// The reading's lines as it reads them: the keyboard signs as chosen, each
// line's written interval taken out, and their derivatives resolved.
void read_lines(Reading& reading, const Exercise& exercise) {
  reading.intervals = exercise.intervals;
  std::vector<LineIn> lines = read_as(exercise.lines, reading.chosen);
  for (std::size_t p = 0; p < lines.size(); ++p) {
    if (std::optional<std::pair<std::string, std::string>> written = interval_written(lines[p].text)) {
      lines[p].text = std::move(written->first);
      reading.intervals.emplace_back(p, std::move(written->second));
    }
  }
  if (!exercise.derivatives) {
    reading.run.lines = std::move(lines);
    return;
  }
  reading.run.derivatives = derivative_lines(lines, exercise.practised, *exercise.row);
  reading.run.lines = std::move(reading.run.derivatives.lines);
  reading.run.grounds.stated = reading.run.derivatives.stated;
}

bool writes_derivatives(const DerivativeLines& derivatives, const std::vector<LineIn>& lines) {
  if (!derivatives.claims.empty() || !derivatives.stated.empty()) return true;
  for (std::size_t p = 0; p < lines.size() && p < derivatives.lines.size(); ++p)
    if (derivatives.lines[p].text != lines[p].text) return true;
  return false;
}

// Marks line `p` under the reading, with its own values known.
Task<app::Status> mark_at(Reading& reading, std::size_t p) {
  Engine& engine = reading.run.engine;
  engine.known = std::move(reading.known);
  engine.interval = interval_at(reading.intervals, p);
  known_from_above(engine, reading.run.lines, reading.run.marks, p);
  const std::set<std::string> before = items_held(engine);
  Task<app::Status> marking = mark_line(reading.run, p);
  app::Status marked = co_await marking;
  reading.known = std::move(engine.known);
  engine.known.clear();
  take_made(reading, before);
  co_return marked;
}

// The system in force under the reading, found again from its own lines.
Task<app::Status> system_of_reading(Reading& reading) {
  const std::set<std::string> before = items_held(reading.run.engine);
  Task<app::Status> finding = find_system(reading.run);
  app::Status found = co_await finding;
  take_made(reading, before);
  co_return found;
}

// Takes out of the notebook the items only readings no longer going on rest
// on, so that the readings going on have the room their lines would have on
// a page written without doubt. A removal the notebook refuses leaves the
// item where it is.
Task<app::Status> let_go(Engine& engine, const std::vector<Reading>& going) {
  std::set<std::string> kept;
  for (const Reading& reading : going) kept.insert(reading.items.begin(), reading.items.end());
  // The steps first: a step taken out takes the item it concluded with it.
  std::vector<std::string> steps;
  if (const json::Value& ids = at_ref(engine.view, {"mathDocument", "document", "workingStepIds"}); ids.is_array())
    for (const json::Value& id : ids)
      if (id.is_string() && !kept.contains("step:" + id.get<std::string>())) steps.push_back(id.get<std::string>());
  for (std::string& step : steps) {
    json::Value payload = json::Value::object();
    payload["stepId"] = std::move(step);
    Task<app::Result<Exchange>> removing = engine.change("remove_working_step", std::move(payload));
    app::Result<Exchange> removed = co_await removing;
    if (!removed) co_return std::unexpected(std::move(removed.error()));
  }
  std::vector<json::Value> gone;
  const json::Value& items = at_ref(engine.view, {"mathDocument", "document", "items"});
  if (items.is_array())
    for (const json::Value& item : items)
      if (const json::Value& id = at_ref(item, {"itemId"}); id.is_string() && !kept.contains(id.get<std::string>()))
        gone.push_back(item);
  for (json::Value& item : gone) {
    json::Value payload = json::Value::object();
    payload["item"] = std::move(item);
    Task<app::Result<Exchange>> removing = engine.change("remove_math_item", std::move(payload));
    app::Result<Exchange> removed = co_await removing;
    if (!removed) co_return std::unexpected(std::move(removed.error()));
  }
  co_return app::Status{};
}

// Which of two readings goes on, read at the first of the lines up to `last`
// they mark differently (`differs`; past `last` when none): the other only
// where the working holds further under it. The kept reading, read nearer to
// the signs, stays where both are wrong and where the other's line is not
// checked. Where the kept line is not checked and the other's does not hold:
// a line read alike both ways (not itself in doubt) is what it is under the
// reading that judges it, so a wrong line after a line in doubt is wrong; a
// line in doubt itself is in doubt.
enum class Goes : unsigned char { Kept, Other, Doubt };
Goes which_goes(const Reading& kept, const Reading& other, std::size_t last, std::size_t& differs) {
  const std::vector<Mark>& one = kept.run.marks;
  const std::vector<Mark>& two = other.run.marks;
  for (differs = 0; differs <= last && differs < one.size() && differs < two.size(); ++differs) {
    if (alike(one, two, differs)) continue;
    const std::optional<int> as_kept = holding(last_mark(one, differs));
    const std::optional<int> as_other = holding(last_mark(two, differs));
    if (as_other == 2 && as_kept != 2) return Goes::Other;
    if (as_kept && as_other) return *as_other > *as_kept ? Goes::Other : Goes::Kept;
    if (as_kept) return Goes::Kept;
    if (kept.chosen[differs] == other.chosen[differs] && as_other == 0) return Goes::Other;
    return Goes::Doubt;
  }
  differs = last + 1;
  return Goes::Kept;
}

// Readings whose marks are alike on every line so far are both kept, since a
// line further down may hold under one of them only.
constexpr std::size_t kMostAlike = 2;

// The readings marked up to line `last` settled: the one that goes on, and
// those marked alike with it on every line so far. Where the reading kept
// leaves a line in doubt unchecked and another finds it does not hold, the
// lines they mark differently cannot be checked.
std::vector<Reading> settle(std::vector<Reading> readings, std::size_t last) {
  if (readings.size() < 2) return readings;
  std::size_t best = 0;
  std::size_t differs = 0;
  for (std::size_t i = 1; i < readings.size(); ++i)
    if (which_goes(readings[best], readings[i], last, differs) == Goes::Other) best = i;
  std::vector<bool> unchecked = readings[best].unchecked;
  std::vector<std::size_t> alike_best;
  for (std::size_t i = 0; i < readings.size(); ++i) {
    if (i == best) continue;
    const Goes goes = which_goes(readings[best], readings[i], last, differs);
    if (differs > last) alike_best.push_back(i);
    if (goes != Goes::Doubt) continue;
    const std::vector<Mark>& kept = readings[best].run.marks;
    const std::vector<Mark>& other = readings[i].run.marks;
    for (std::size_t q = differs; q <= last && q < kept.size() && q < other.size(); ++q)
      if (!alike(kept, other, q)) unchecked[q] = true;
  }
  readings[best].unchecked = std::move(unchecked);
  std::vector<Reading> going;
  going.push_back(std::move(readings[best]));
  for (const std::size_t i : alike_best)
    if (going.size() < kMostAlike) going.push_back(std::move(readings[i]));
  return going;
}

// Whether the working holds on line `q`: a right line not carried.
bool holds(const std::vector<Mark>& marks, std::size_t q) { return holding(last_mark(marks, q)) == 2 && marks[q].verdict == Verdict::Ok; }

}  // namespace

// Each line whose keyboard signs are in doubt ("+-" or "!=" right after an
// operand) is read the way under which the working holds: the line follows
// from the one above, or gives what the exercise asks, on either reading, and
// the lines after it are marked against the reading taken. A line wrong both
// ways is marked as its signs read, which is what a learner most likely
// meant, and so is a line the other reading leaves unchecked.
//
// The readings are carried down the page as states of the working in the
// one scratch notebook, as a case of a disjunction is: a line in doubt is
// marked as its signs read, and only when that does not make it right is it
// marked as written too, from the same working above it; the readings that
// mark every line so far alike go on together (a given line reads alike both
// ways and only the working after it tells them apart), and otherwise the
// reading under which the working holds goes on alone. So each line in doubt
// costs the marking of that line once more at most, not of the exercise, and
// the hundredth line in doubt is judged as the first. Where one reading
// leaves a line in doubt unchecked and the other finds it does not hold, that
// line cannot be checked.
Task<app::Result<Said>> mark_said(Send send, std::vector<LineIn> lines, std::optional<std::string> problem,
                                  std::vector<std::string> facts,
                                  std::vector<std::pair<std::size_t, std::string>> sentences,
                                  const notation::Notation* row) {
  Task<app::Result<Engine>> opening = Engine::open(std::move(send), row);
  app::Result<Engine> opened = co_await opening;
  if (!opened) co_return std::unexpected(std::move(opened.error()));
  Engine& engine = *opened;

  Exercise exercise;
  exercise.row = row;
  exercise.practised = practised_text(problem);
  read_sentences(engine, sentences, exercise.intervals);
  std::vector<Doubtful> first_chosen(lines.size(), Doubtful::AsSigns);
  for (std::size_t p = 0; p < lines.size(); ++p)
    if (numbers_set_apart(lines[p].text)) first_chosen[p] = Doubtful::AsWritten;
  for (const Doubtful way : {Doubtful::AsSigns, Doubtful::AsWritten}) {
    std::vector<Doubtful> all(lines.size(), way);
    const std::vector<LineIn> read = read_as(lines, all);
    if (writes_derivatives(derivative_lines(read, exercise.practised, *row), read)) exercise.derivatives = true;
  }
  exercise.lines = std::move(lines);

  // The reading before any line: the problem given, the sentences' values known.
  Reading initial(engine, exercise.lines.size());
  initial.chosen = std::move(first_chosen);
  initial.known = std::move(engine.known);
  engine.known.clear();
  Task<app::Status> giving = give_problem(initial.run, problem, facts);
  app::Status given = co_await giving;
  if (!given) co_return std::unexpected(std::move(given.error()));
  exercise.system_from_lines = !initial.run.pair && exercise.lines.size() >= 2 && exercise.lines[1].joined;
  initial.run.marks.resize(exercise.lines.size());

  initial.items = items_held(engine);

  std::vector<Reading> readings;
  readings.push_back(initial);
  read_lines(readings.front(), exercise);
  Task<app::Status> finding = system_of_reading(readings.front());
  app::Status found = co_await finding;
  if (!found) co_return std::unexpected(std::move(found.error()));

  for (std::size_t p = 0; p < exercise.lines.size(); ++p) {
    const bool doubt = p < kMostLines && marking::keyboard::in_doubt(exercise.lines[p].text);
    // Readings marked alike so far share the notebook, until a line in doubt
    // parts the working again or they fill half of the notebook: then the
    // one taken goes on alone, so that each line in doubt is marked twice at
    // most, with the room the page written with the signs would have.
    if (readings.size() > 1 && (doubt || items_in(engine) >= kMostItems / 2 || steps_in(engine) >= kMostItems / 2)) {
      while (readings.size() > 1) readings.pop_back();
      Task<app::Status> freeing = let_go(engine, readings);
      app::Status freed = co_await freeing;
      if (!freed) co_return std::unexpected(std::move(freed.error()));
    }
    std::vector<Reading> marked;
    for (Reading& reading : readings) {
      // The other reading starts from the same working above the line, or,
      // where the system in force may be made of the first two lines, from
      // before them.
      const bool from_start = doubt && p < 2 && exercise.system_from_lines;
      std::optional<Reading> other;
      if (doubt) {
        other.emplace(from_start ? initial : reading);
        if (from_start)
          for (std::size_t q = 0; q < p; ++q) other->chosen[q] = reading.chosen[q];
        other->chosen[p] = other_way(reading.chosen[p]);
      }
      Task<app::Status> marking = mark_at(reading, p);
      app::Status line_marked = co_await marking;
      if (!line_marked) co_return std::unexpected(std::move(line_marked.error()));
      if (!other || holds(reading.run.marks, p)) {
        // A line of numbers that holds as written at once is read as it
        // was written, and says nothing of the signs.
        if (other && reading.chosen[p] == Doubtful::AsSigns) reading.settled[p] = true;
        marked.push_back(std::move(reading));
        continue;
      }
      read_lines(*other, exercise);
      if (from_start) {
        Task<app::Status> again = system_of_reading(*other);
        app::Status system = co_await again;
        if (!system) co_return std::unexpected(std::move(system.error()));
      }
      for (std::size_t q = from_start ? 0 : p; q <= p; ++q) {
        Task<app::Status> written = mark_at(*other, q);
        app::Status written_marked = co_await written;
        if (!written_marked) co_return std::unexpected(std::move(written_marked.error()));
      }
      // Two numbers set apart are not checked by the judges: the line is
      // wrong that way only when they are the same number, and a line in
      // doubt is wrong only when it is wrong both ways.
      Mark& apart = other->run.marks[p];
      if (numbers_set_apart(exercise.lines[p].text) && other->chosen[p] == Doubtful::AsSigns &&
          apart.verdict == Verdict::Unjudged) {
        if (same_numbers_apart(other->run.lines[p].text, *row)) {
          apart = Mark::blank();
          apart.verdict = Verdict::Wrong;
        } else if (reading.run.marks[p].verdict == Verdict::Wrong) {
          reading.run.marks[p] = Mark::blank("interpretation_needed");
        }
      }
      const bool decides = !alike(reading.run.marks, other->run.marks, p);
      reading.settled[p] = other->settled[p] = decides;
      marked.push_back(std::move(reading));
      marked.push_back(std::move(*other));
    }
    const std::size_t marked_ways = marked.size();
    readings = settle(std::move(marked), p);
    if (readings.size() < marked_ways) {
      Task<app::Status> freeing = let_go(engine, readings);
      app::Status freed = co_await freeing;
      if (!freed) co_return std::unexpected(std::move(freed.error()));
    }
  }

  Reading& taken = readings.front();
  std::vector<Mark>& marks = taken.run.marks;
  carry_from_wrong_start(marks);
  right_division_lines(marks);
  values_in_notation(marks, *row);
  const std::vector<LineIn> read = read_as(exercise.lines, taken.chosen);
  degrees_kept(marks, read);
  for (std::size_t p = 0; p < marks.size() && p < exercise.lines.size(); ++p) {
    if (taken.unchecked[p]) {
      marks[p] = Mark::blank("interpretation_needed");
      continue;
    }
    // A line says how its keyboard signs were read when they could be read
    // only one way, or when the reading taken decided its mark: as written,
    // with its signs in doubt set apart ("x=4+ -1"), so that it is never
    // drawn with a ± that gains a root; a line in doubt marked alike both
    // ways claims no reading.
    const bool doubtful = marking::keyboard::in_doubt(exercise.lines[p].text);
    if (doubtful && taken.settled[p] && taken.chosen[p] == Doubtful::AsWritten) {
      marks[p].reading = marking::keyboard::written_apart(exercise.lines[p].text);
      continue;
    }
    if (read[p].text != exercise.lines[p].text && !marks[p].reading && (!doubtful || taken.settled[p]))
      marks[p].reading = read[p].text;
  }
  co_return Said{Marked{kMarker, engine.questions, std::move(marks)}, engine.notebook()};
}

}  // namespace lumaro::service::marker
