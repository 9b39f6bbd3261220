/*
 * Groups a page's exercises into units by walking them in order and asking, from the second on,
 * whether the exercise carries on the unit just above. If it does, its lines and sentences join
 * that unit and the whole is marked afresh; if not, it opens a unit of its own. The mark_parts
 * functions all end in this walk, inside one scratch run, except when a single-exercise page finds
 * its marking in the memo. The first failure ends the walk and drops the units gathered so far.
 */
#include "app/marker/parts.hpp"

#include <algorithm>
#include <iterator>

#include "app/marker/run.hpp"
#include "app/marker/said.hpp"
#include "core/reading/forms.hpp"
#include "core/reading/pattern.hpp"
#include "core/reading/reading.hpp"

namespace lumaro::service::marker {
namespace {

// A unit while the page is walked: what is marked again when it gains a part.
struct Unit {
  // Indexes into the page's exercises, whereas the numbers in `sentences` are indexes into
  // `lines`; the two must not be mixed.
  std::vector<std::size_t> positions;
  std::vector<LineIn> lines;
  Numbered sentences;
  Marked marked;
};

// The sentences of exercise `exercise` (none when the list stops short), each
// numbered `at`.
Numbered numbered(const std::vector<std::vector<std::string>>& sentences, std::size_t exercise, std::size_t at) {
  Numbered out;
  if (exercise >= sentences.size()) return out;
  for (const std::string& sentence : sentences[exercise]) out.emplace_back(at, sentence);
  return out;
}

// The parameters are taken by value so that they live in the coroutine's own frame across its
// waits. The notation is the exception: it is a bare pointer and must outlive the walk.
Task<app::Result<std::vector<MarkedUnit>>> walk(std::shared_ptr<AppService> scratch,
                                                std::vector<std::vector<LineIn>> exercises,
                                                std::vector<std::vector<std::string>> sentences,
                                                const notation::Notation* notation, std::optional<std::string> problem,
                                                MarkUnit mark) {
  std::vector<Unit> units;
  for (std::size_t i = 0; i < exercises.size(); ++i) {
    std::vector<LineIn>& exercise = exercises[i];
    bool part = false;
    if (!units.empty()) {
      // The unit's lines and marks go in by reference, which holds because `units` is not touched
      // until the answer is back.
      Task<app::Result<bool>> asking = goes_on(scratch, exercise, units.back().lines, units.back().marked.lines, *notation);
      app::Result<bool> goes = co_await asking;
      if (!goes) co_return std::unexpected(std::move(goes.error()));
      part = *goes;
    }

    if (part) {
      Unit& unit = units.back();
      // The numbering must be taken before the new lines are appended, while the size is still the
      // index the part's first line will get. If the unit has 3 lines, the part's sentences are
      // numbered 3.
      Numbered more = numbered(sentences, i, unit.lines.size());
      std::move(more.begin(), more.end(), std::back_inserter(unit.sentences));
      unit.positions.push_back(i);
      exercise.front().joined = true;  // a part is never empty
      std::move(exercise.begin(), exercise.end(), std::back_inserter(unit.lines));
      // The marks of a part depend on the working above, and those above may
      // now read differently: the whole unit is marked again.
      Task<app::Result<Marked>> marking =
          mark(scratch, unit.lines, unit.sentences, units.size() == 1 ? problem : std::nullopt);
      app::Result<Marked> marked = co_await marking;
      if (!marked) co_return std::unexpected(std::move(marked.error()));
      unit.marked = std::move(*marked);
      continue;
    }

    // The unit takes its own copy of the lines, since the exercise itself is moved into the marker
    // below. An empty exercise still becomes a unit, with no marks, so its position appears in the
    // result; the exercise after it then opens a new unit, because nothing goes on from an empty
    // one.
    Unit unit{{i}, exercise, numbered(sentences, i, 0), Marked{}};
    if (!exercise.empty()) {
      // The unit is not in the list yet, so here the first unit is recognised by an empty list,
      // not by a count of 1.
      Task<app::Result<Marked>> marking =
          mark(scratch, std::move(exercise), unit.sentences, units.empty() ? problem : std::nullopt);
      app::Result<Marked> marked = co_await marking;
      if (!marked) co_return std::unexpected(std::move(marked.error()));
      unit.marked = std::move(*marked);
    }
    units.push_back(std::move(unit));
  }

  std::vector<MarkedUnit> result;
  result.reserve(units.size());
  for (Unit& unit : units) result.push_back(MarkedUnit{std::move(unit.positions), std::move(unit.marked)});
  co_return result;
}

Task<app::Result<Marked>> marked_said(std::shared_ptr<AppService> scratch, std::vector<LineIn> lines,
                                      std::vector<std::string> facts, Numbered sentences,
                                      std::optional<std::string> problem, const notation::Notation* notation) {
  Task<app::Result<Marked>> marking = marked_in(std::move(scratch), std::move(lines), std::move(problem),
                                                std::move(facts), std::move(sentences), notation);
  app::Result<Marked> marked = co_await marking;
  co_return marked;
}

// The run's own copy of what the walk needs: the walk starts only once the
// run holds its permit and scratch service.
struct Inputs {
  std::vector<std::vector<LineIn>> exercises;
  std::vector<std::vector<std::string>> sentences;
  std::optional<std::string> problem;
  MarkUnit mark;
};

}  // namespace

Task<app::Result<bool>> goes_on(std::shared_ptr<AppService> scratch, const std::vector<LineIn>& exercise,
                                const std::vector<LineIn>& unit, const std::vector<Mark>& marks,
                                const notation::Notation& notation) {
  if (unit.empty() || exercise.empty()) co_return false;
  // Lines beyond the last mark, or marks beyond the last line, are left out, so both can be
  // indexed by the same position.
  const std::size_t marked = std::min(unit.size(), marks.size());

  // A check line is not put to the marker here: it is enough that some marked line above has a
  // thread and reads as holding a relation. Without one the exercise stands alone.
  if (marking::forms::check_of(exercise.front().text)) {
    for (std::size_t p = 0; p < marked; ++p)
      if (marks[p].thread && marking::reading::RELATION().found(marking::reading::reading_in(unit[p].text, notation)))
        co_return true;
    co_return false;
  }

  // The latest accepted line that is no check line.
  std::optional<std::size_t> accepted;
  // Counts down from the last marked line, testing before the decrement, so zero marked lines give
  // no pass and the unsigned index never wraps. With verdicts Given, Ok and then a wrong line, it
  // stops at index 1.
  for (std::size_t p = marked; p-- > 0;) {
    const Mark& mark = marks[p];
    if (!mark.chain && (mark.verdict == Verdict::Ok || mark.verdict == Verdict::Given)) {
      accepted = p;
      break;
    }
  }
  if (!accepted) co_return false;

  // The accepted line is set up as the sole premise, so wrong lines between it and the exercise
  // have no say. Just the texts are carried over, and the second line is joined to the first.
  std::vector<LineIn> two{LineIn{.text = unit[*accepted].text},
                          LineIn{.text = exercise.front().text, .joined = true}};
  Task<app::Result<Marked>> marking = mark_in(std::move(scratch), std::move(two), &notation);
  app::Result<Marked> judged = co_await marking;
  if (!judged) co_return std::unexpected(std::move(judged.error()));
  // The second line has to be judged Ok; being accepted as Given does not show that it follows
  // from the first.
  co_return judged->lines.size() == 2 && judged->lines[1].verdict == Verdict::Ok;
}

Task<app::Result<std::vector<MarkedUnit>>> mark_parts(std::shared_ptr<AppService> service,
                                                      std::vector<std::vector<LineIn>> exercises,
                                                      std::vector<std::vector<std::string>> sentences,
                                                      const notation::Notation& notation,
                                                      std::optional<std::string> problem, MarkUnit mark) {
  auto inputs = std::make_shared<Inputs>(
      Inputs{std::move(exercises), std::move(sentences), std::move(problem), std::move(mark)});
  // The body moves the inputs out, so it can be run just once. It is a plain function that hands
  // everything to the walk's frame, so its captures may go once it returns. The notation stays the
  // caller's and must live until the run awaited below is over.
  Body<std::vector<MarkedUnit>> body = [inputs, row = &notation](std::shared_ptr<AppService> scratch) {
    return walk(std::move(scratch), std::move(inputs->exercises), std::move(inputs->sentences), row,
                std::move(inputs->problem), std::move(inputs->mark));
  };
  Task<app::Result<std::vector<MarkedUnit>>> run = in_scratch(std::move(service), std::move(body));
  app::Result<std::vector<MarkedUnit>> units = co_await run;
  co_return units;
}

Task<app::Result<std::vector<MarkedUnit>>> mark_parts_said(std::shared_ptr<AppService> service,
                                                           std::vector<std::vector<LineIn>> exercises,
                                                           std::vector<std::string> facts,
                                                           std::vector<std::vector<std::string>> sentences,
                                                           const notation::Notation& notation,
                                                           std::optional<std::string> problem) {
  // A page of one exercise is one unit marked with the page's problem: when
  // the memo holds that marking (the page kept again, or kept after its live
  // mark), no run is needed. Closed permits still leave the marker unavailable.
  if (exercises.size() == 1 && !exercises.front().empty() && !service->permits().computations_closed()) {
    // The arguments mirror what the walk would hand over for its first unit: the same lines,
    // problem and facts, and sentences numbered from 0. If one side changes, the other must
    // follow, or the memo is asked about a different marking.
    if (std::optional<Marked> found = remembered_marking(service->memo(), exercises.front(), problem, facts,
                                                         numbered(sentences, 0, 0), notation)) {
      std::vector<MarkedUnit> units;
      units.push_back(MarkedUnit{{0}, std::move(*found)});
      co_return units;
    }
  }
  // The facts are copied at each call, not moved out, because the same callback marks every unit
  // and marks it again when it grows.
  MarkUnit mark = [facts = std::move(facts), row = &notation](std::shared_ptr<AppService> scratch,
                                                              std::vector<LineIn> lines, Numbered numbered,
                                                              std::optional<std::string> given) {
    return marked_said(std::move(scratch), std::move(lines), facts, std::move(numbered), std::move(given), row);
  };
  Task<app::Result<std::vector<MarkedUnit>>> run = mark_parts(std::move(service), std::move(exercises),
                                                              std::move(sentences), notation, std::move(problem),
                                                              std::move(mark));
  app::Result<std::vector<MarkedUnit>> units = co_await run;
  co_return units;
}

Task<app::Result<std::vector<MarkedUnit>>> mark_parts_given(std::shared_ptr<AppService> service,
                                                            std::vector<std::vector<LineIn>> exercises,
                                                            std::vector<std::string> facts,
                                                            const notation::Notation& notation,
                                                            std::optional<std::string> problem) {
  // The empty list stops short of every exercise, so each one is numbered with no sentences.
  Task<app::Result<std::vector<MarkedUnit>>> run =
      mark_parts_said(std::move(service), std::move(exercises), std::move(facts), {}, notation, std::move(problem));
  app::Result<std::vector<MarkedUnit>> units = co_await run;
  co_return units;
}

}  // namespace lumaro::service::marker
