/*
 * Explains a division with remainder by setting the learner's numbers against those the undoing
 * functions work out, and reads such a division's two numbers from a written line. A lost zero in
 * the quotient is tested first, and only when that is not the verdict is a left-out remainder
 * considered. Both outcomes finish in the same helper, which writes the corrected line into the
 * slip.
 */
#include "app/marker/division.hpp"

#include <string>

#include "core/reading/reading.hpp"
#include "core/working/remainder.hpp"
#include "core/working/undoing.hpp"

namespace lumaro::service::marker {

namespace undoing = working::undoing;

std::optional<json::Value> division_slip(const Rational& dividend, const Rational& divisor,
                                         const Rational& quotient, const Rational& remainder) {
  using Verdict = undoing::RemainderJudgement::Verdict;
  const undoing::RemainderJudgement judged = undoing::judge_remainder(dividend, divisor, quotient, remainder);
  json::Value slip = json::Value::object();
  json::Value values = json::Value::object();
  values["dividend"] = dividend.display();
  values["divisor"] = divisor.display();
  if (judged.verdict == Verdict::ZeroDropped && judged.quotient) {
    const std::string due = judged.quotient->display();
    values["quotient"] = due;
    values["written"] = quotient.display();
    values["remainder"] = remainder.display();
    if (const std::optional<undoing::ZeroStep> step = undoing::zero_step(dividend, divisor)) {
      // These two values are there only when a zero step is found, so a "quotient-zero" slip can
      // come without them.
      values["before"] = step->before;
      values["small"] = step->small;
    }
    slip["kind"] = "quotient-zero";
    slip["values"] = std::move(values);
    // Only the quotient is corrected here; the remainder stays as the learner wrote it.
    remainder_slip(slip, due, remainder.display());
    return slip;
  }
  // The remainder dropped: the quotient is right and the written remainder is
  // zero where the division leaves one.
  const std::optional<std::pair<Rational, Rational>> divided = undoing::divided(dividend, divisor);
  if (!divided) return std::nullopt;
  const auto& [due_quotient, due_remainder] = *divided;
  // All three tests must pass: 17 : 5 = 3 with remainder 0 does, as 3 and 2 are due, and gives "3,
  // resto 2", while 15 : 5 = 3 leaves nothing to drop.
  if (due_quotient != quotient || !remainder.is_zero() || due_remainder.is_zero()) return std::nullopt;
  values["quotient"] = due_quotient.display();
  values["remainder"] = due_remainder.display();
  slip["kind"] = "remainder-dropped";
  slip["values"] = std::move(values);
  remainder_slip(slip, due_quotient.display(), due_remainder.display());
  return slip;
}

std::optional<std::pair<Rational, Rational>> division_at(const std::vector<LineIn>& lines, std::size_t at,
                                                         const notation::Notation& row) {
  if (at >= lines.size()) return std::nullopt;
  const std::optional<undoing::Operated> operation =
      undoing::operation_of(marking::reading::reading_in(lines[at].text, row));
  if (!operation || operation->operation != undoing::Operation::Division) return std::nullopt;
  return std::pair{operation->first, operation->second};
}

void remainder_slip(json::Value& slip, std::string_view quotient, std::string_view remainder) {
  std::string right(quotient);
  // The comparison is on text, so a zero remainder must arrive as exactly "0" to be left out.
  if (remainder != "0") {
    right += ", resto ";
    right += remainder;
  }
  slip["right"] = std::move(right);
}

}  // namespace lumaro::service::marker
