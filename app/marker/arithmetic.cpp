/*
 * Tries each line first as a division with remainder, taking the operands from the line itself,
 * from its thread or from the division the problem states. Failing that, judge_check tests it as
 * the inverse of the operation on the line directly above. Lines have to be judged from top to
 * bottom, because the remainder record written on one mark is read back when the next line is
 * judged. A check can also change the verdict already given to the line above it. Claims tell
 * which thread a line continues, and a bare calculation starts a new thread there.
 */
#include "app/marker/arithmetic.hpp"

#include <utility>
#include <variant>

#include "app/marker/answers.hpp"
#include "app/marker/division.hpp"
#include "app/marker/judge.hpp"
#include "core/reading/reading.hpp"
#include "core/working/remainder.hpp"
#include "core/working/undoing.hpp"

namespace lumaro::service::marker {
namespace {

namespace undoing = working::undoing;
using Fit = undoing::RemainderJudgement::Verdict;

// A division with remainder and how it was written.
struct Division {
  Rational dividend;
  Rational divisor;
  Rational quotient;
  Rational remainder;
  bool whole = false;  // written with its operands on the line itself
};

// The numbers are stored as display text, the form written_number parses again when the line below
// is judged as a check of this one.
json::Value remainder_record(const Division& division, const undoing::RemainderJudgement& judged) {
  json::Value out = json::Value::object();
  out["dividend"] = division.dividend.display();
  out["divisor"] = division.divisor.display();
  out["quotient"] = division.quotient.display();
  out["remainder"] = division.remainder.display();
  out["large"] = judged.verdict == Fit::RemainderNotSmaller;
  return out;
}

// `of` is the index of the line being checked, and `added` is null when the check has no added
// term. The numbers are written in the notation of the row, as the learner sees them.
json::Value check_record(const undoing::Undoing& check, std::size_t of, const notation::Notation& row) {
  json::Value out = json::Value::object();
  out["of"] = of;
  out["operation"] = undoing::to_json(check.operation);
  out["first"] = undoing::as_written_in(check.first, row);
  out["second"] = undoing::as_written_in(check.second, row);
  out["added"] = check.added ? json::Value(undoing::as_written_in(*check.added, row)) : json::Value();
  out["gives"] = undoing::as_written_in(check.gives, row);
  out["expected"] = undoing::as_written_in(check.expected, row);
  out["confirms"] = check.confirms;
  return out;
}

// A whole number this judge wrote itself into a "remainder" record.
std::optional<Rational> written_number(const json::Value& record, std::string_view key) {
  // A missing key, a value that is not text and a text that Rational::make refuses all give
  // nothing.
  const json::Value& text = at_ref(record, {key});
  if (!text.is_string()) return std::nullopt;
  core::Result<Rational> value = Rational::make(text.get_ref<const std::string&>(), "1");
  if (!value) return std::nullopt;
  return std::move(*value);
}

// The operation of the line above and what it gave, as the check below it
// must undo it.
struct Above {
  undoing::Operated operation;
  undoing::Gave gave;
};

// Tries three sources in order: the remainder record of the line above, an equality such as 56/7 =
// 8, and a bare result whose operation stands on the first line of its thread. For 17 : 5 = 3,
// resto 2 the record gives the operation 17 by 5 with quotient 3 and remainder 2, which a single
// number could not hold.
std::optional<Above> operation_above(const std::vector<LineIn>& lines, const std::vector<Mark>& marks,
                                     const Claims& claims, std::size_t above, const notation::Notation& row) {
  if (const std::optional<json::Value>& record = marks[above].remainder) {
    const std::optional<Rational> dividend = written_number(*record, "dividend");
    const std::optional<Rational> divisor = written_number(*record, "divisor");
    const std::optional<Rational> quotient = written_number(*record, "quotient");
    const std::optional<Rational> remainder = written_number(*record, "remainder");
    // An incomplete record ends the search here; the line is not read again as an equality.
    if (!dividend || !divisor || !quotient || !remainder) return std::nullopt;
    return Above{undoing::Operated{*dividend, *divisor, undoing::Operation::Division},
                 undoing::GaveRemainder{*quotient, *remainder}};
  }
  const std::string reading = marking::reading::reading_in(lines[above].text, row);
  if (auto stated = undoing::operation_equal_to(reading))
    return Above{std::move(stated->first), undoing::GaveNumber{std::move(stated->second)}};
  // A result alone below its operation: 56/7 on one line, 8 on the next.
  const std::optional<Rational> number = undoing::number_of(reading);
  const auto thread = claims.thread_of_line.find(above);
  if (!number || thread == claims.thread_of_line.end()) return std::nullopt;
  // A thread's id is the index of its first line, so it can index `lines` directly.
  const std::size_t first = claims.threads[thread->second].id;
  std::optional<undoing::Operated> operation =
      undoing::operation_of(marking::reading::reading_in(lines[first].text, row));
  if (!operation) return std::nullopt;
  return Above{std::move(*operation), undoing::GaveNumber{*number}};
}

// A check that does not give back what the line above began with shows the
// result stated there wrong, with the division's slip when it divided.
void shown_wrong(Mark& above, const Above& operation) {
  // The verdict changes for any operation, but a slip is looked for only when the line above
  // divided.
  above.verdict = Verdict::Wrong;
  if (operation.operation.operation != undoing::Operation::Division) return;
  // A plain result counts as a quotient with remainder zero: 56/7 = 9 is handed to division_slip
  // as 56, 7, 9 and 0.
  Rational quotient = Rational::zero(), remainder = Rational::zero();
  if (const auto* number = std::get_if<undoing::GaveNumber>(&operation.gave)) {
    quotient = number->value;
  } else {
    const auto& written = std::get<undoing::GaveRemainder>(operation.gave);
    quotient = written.quotient;
    remainder = written.remainder;
  }
  // When no slip is recognised the field becomes JSON null, replacing whatever it held.
  above.slip = division_slip(operation.operation.first, operation.operation.second, quotient, remainder)
                   .value_or(json::Value());
}

Task<app::Result<bool>> judge_check(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                                    std::string conclusion, std::size_t line, Claims& claims, bool below_division) {
  const notation::Notation& row = *engine.notation;
  // `line` must be at least 1, or this subtraction wraps around. judge_arithmetic keeps to that by
  // returning before the call when it judges the first line.
  const std::size_t above = line - 1;
  // A bare number below a division is the claim reader's.
  if (below_division && undoing::number_of(conclusion)) co_return false;
  const std::optional<Above> operation = operation_above(lines, marks, claims, above, row);
  if (!operation) co_return false;
  const std::optional<undoing::Undoing> check = undoing::undoes(operation->operation, operation->gave, conclusion);
  if (!check) co_return false;
  Mark& mark = marks[line];
  mark.proof = check_record(*check, above, row);
  // The line above is overturned only if it was merely taken as given and the check's own
  // arithmetic is not false. With 56/7 = 9 above, the check 9 × 7 = 63 holds but gives 63 where 56
  // was expected, so the line above becomes Wrong. A false check such as 8 × 7 = 54 says nothing
  // about that line.
  if (!check->confirms && check->holds != false && marks[above].verdict == Verdict::Given)
    shown_wrong(marks[above], *operation);
  // The check's verdict follows its own equality, not whether it confirms the line above: 9 × 7 =
  // 63 is Ok even while it shows 56/7 = 9 wrong.
  if (check->holds) {
    mark.verdict = *check->holds ? Verdict::Ok : Verdict::Wrong;
    co_return true;
  }
  // A bare calculation (8 × 7) starts something new.
  Task<app::Result<Given>> giving = engine.give(conclusion);
  app::Result<Given> given = co_await giving;
  if (!given) co_return std::unexpected(std::move(given.error()));
  // The line still counts as judged, so the caller gets true with a code on the mark and no new
  // thread.
  if (!given->item) {
    mark.code = "interpretation_needed";
    co_return true;
  }
  mark.verdict = Verdict::Given;
  mark.thread = line;
  Thread started;
  started.premise = *given->item;
  started.item = *given->item;
  // The item is moved only here, after the two copies above have been taken from it.
  started.alternative = std::move(*given->item);
  started.against = line;
  started.alternative_line = line;
  // The id must be this line's index, since operation_above and division_at use it to find the
  // thread's first line.
  started.id = line;
  started.judged = true;
  started.searchable = false;
  claims.start(std::move(started), line);
  co_return true;
}

}  // namespace

Task<app::Result<bool>> judge_arithmetic(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                                         std::string conclusion, std::size_t line, Claims& claims,
                                         std::optional<std::string> stated) {
  // The first line has nothing above it but the division the problem states.
  std::optional<std::pair<Rational, Rational>> above_all;
  // A stated problem matters on the first line alone, and only if it is a division. Any other
  // first line is left to the caller with false.
  if (line == 0 && stated) {
    const std::optional<undoing::Operated> operation = undoing::operation_of(*stated);
    if (operation && operation->operation == undoing::Operation::Division)
      above_all = std::pair{operation->first, operation->second};
  }
  if (line == 0 && !above_all) co_return false;
  const notation::Notation& row = *engine.notation;

  // The thread the line continues: the one it is joined to, else the most
  // recently used.
  std::optional<std::size_t> thread = joined_thread(lines, claims.thread_of_line, line);
  if (!thread && !claims.order.empty()) thread = claims.order.back();

  // The remainder form is looked for in the line as typed, while the relation form further down is
  // looked for in `conclusion`.
  const std::optional<undoing::WithRemainder> written = undoing::remainder_written(lines[line].text);
  // The division of the thread: on the line it stands on, else on its first line.
  std::optional<std::pair<Rational, Rational>> on_line, of_thread;
  if (above_all) {
    on_line = above_all;
    of_thread = above_all;
  } else if (thread) {
    // Two lookups are kept apart because they serve different forms. A written remainder may refer
    // to a division on the thread's first line, but a relation such as 17 = 5 × 3 + 2 is accepted
    // only against the division on the line the thread stands on.
    on_line = division_at(lines, claims.threads[*thread].against, row);
    of_thread = on_line ? on_line : division_at(lines, claims.threads[*thread].id, row);
  }

  std::optional<Division> division;
  if (written && written->operands) {
    division = Division{written->operands->first, written->operands->second, written->quotient, written->remainder,
                        true};
  } else if (written) {
    // A quotient and remainder with no division to belong to is claimed here with a code, so it is
    // not tried as a check.
    if (!of_thread) {
      marks[line].code = "remainder_without_division";
      co_return true;
    }
    division = Division{of_thread->first, of_thread->second, written->quotient, written->remainder, false};
  } else if (on_line) {
    // Below 17 : 5, the relation 17 = 5 × 3 + 2 yields quotient 3 and remainder 2.
    if (auto relation = undoing::remainder_as_relation(conclusion, on_line->first, on_line->second))
      division = Division{on_line->first, on_line->second, relation->first, relation->second, false};
  }
  // A first line has no line above to undo, so it must not reach judge_check.
  if (!division && above_all) co_return false;
  if (!division) {
    Task<app::Result<bool>> checking =
        judge_check(engine, lines, marks, std::move(conclusion), line, claims, on_line.has_value());
    app::Result<bool> checked = co_await checking;
    co_return checked;
  }

  const undoing::RemainderJudgement judged =
      undoing::judge_remainder(division->dividend, division->divisor, division->quotient, division->remainder);
  // The record is set before the comparison below, so it stays on the mark even when that
  // comparison ends early.
  marks[line].remainder = remainder_record(*division, judged);
  // Below the problem's own division the line is compared with the problem,
  // by the division's judgement alone.
  if (above_all && !division->whole) marks[line].problem = judged.verdict == Fit::Right;
  // `thread` is set whenever this branch runs: without operands on the line or a problem's
  // division, the operands came from the thread's own lines.
  if (!division->whole && !above_all) {
    // The result below the division is compared with it, as a mixed number.
    Thread& along = claims.threads[*thread];
    // 17 : 5 = 3, resto 2 becomes "3 + 2/5", which equals the premise 17/5.
    std::string mixed = division->quotient.display() + " + " + division->remainder.display() + "/" +
                        division->divisor.display();
    Task<Reply> asking = engine.ask(along.premise, mixed);
    Reply reply = co_await asking;
    // An undecided comparison leaves its code on the mark and no verdict from the division, and
    // the thread is not marked as used.
    if (reply.outcome != "established" && reply.outcome != "refuted") {
      marks[line].code = std::move(reply.code);
      co_return true;
    }
    Task<app::Status> judging = judge(engine, lines, marks, std::move(mixed), line, std::move(reply.outcome),
                                      std::move(reply.body), along);
    app::Status judged_step = co_await judging;
    if (!judged_step) co_return std::unexpected(std::move(judged_step.error()));
    claims.use(*thread, line);
  }

  // The division's own judgement decides the verdict, whatever the step's was.
  Mark& mark = marks[line];
  switch (judged.verdict) {
    case Fit::Right: mark.verdict = Verdict::Ok; break;
    case Fit::RemainderNotSmaller:
      // The comparison may have succeeded although the division is wrong: 17 : 5 = 2, resto 7
      // gives 2 + 7/5, which is exactly 17/5. Its slip, steps and rule are cleared because they
      // describe that comparison and not the remainder that is too large.
      mark.verdict = Verdict::Wrong;
      mark.slip = json::Value();
      mark.steps = json::Value();
      mark.rule.reset();
      break;
    case Fit::ZeroDropped:
      mark.verdict = Verdict::Wrong;
      mark.slip =
          division_slip(division->dividend, division->divisor, division->quotient, division->remainder)
              .value_or(json::Value());
      break;
    // Only Right gives Ok. This case keeps the slip, steps and rule that the comparison left.
    case Fit::Unjudged: mark.verdict = Verdict::Wrong; break;
  }
  co_return true;
}

}  // namespace lumaro::service::marker
