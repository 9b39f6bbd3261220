/*
 * Turns the marks of an exercise into counts and one code, and picks one such verdict to stand for
 * a page. A single pass over the marks counts them and notes where the wrong ones are; the number
 * of wrong lines then decides which helper, if any, refines the code. The helpers rely on that
 * pass being finished, since they read the counts or the fault's position from it. The page's
 * verdict is a copy of one exercise's verdict, not a sum over them.
 */
#include "app/marking/verdicts.hpp"

#include <algorithm>
#include <vector>

#include "core/json/record.hpp"
#include "core/notation/notation.hpp"
#include "core/reading/pattern.hpp"
#include "core/reading/reading.hpp"

namespace lumaro::service::verdict {
namespace {

using json::field;
using json::Presence;
using marker::Mark;
namespace reading = lumaro::marking::reading;

// The names stand in the order of the values of Code. The assertion below checks only how many
// there are, so two swapped names would still compile.
constexpr std::string_view kCodeNames[] = {"empty",       "none_checked",   "clean",         "clean_in_part",
                                           "result_holds", "answer_holds",  "fault_last",    "fault_returned",
                                           "fault_carried", "faults"};
static_assert(std::size(kCodeNames) == static_cast<std::size_t>(Code::Faults) + 1);

// Whether the exercise's first line states a relation. It is read in the
// Portuguese row whatever the notebook's own notation, so that the same page
// gets the same code under every notebook.
bool states_relation(std::string_view text) {
  if (text.empty()) return false;
  return reading::RELATION().found(reading::reading_in(text, notation::Notation::portuguese()));
}

// The code, line and return point of work without a wrong line.
void sound(Verdict& verdict, std::string_view text, std::span<const Mark> marks) {
  if (verdict.unchecked == 0) {
    verdict.code = Code::Clean;
    return;
  }
  // The caller has already found at least one right line, so marks is not empty here.
  const Mark& last = marks.back();
  // Both conditions concern the very last mark: right, unjudged, right on thread 0 passes, while
  // right, unjudged falls through to CleanInPart.
  if (last.verdict == marker::Verdict::Ok && last.thread == std::size_t{0}) {
    verdict.code = states_relation(text) ? Code::AnswerHolds : Code::ResultHolds;
    return;
  }
  verdict.code = Code::CleanInPart;
  const auto first_ok =
      std::find_if(marks.begin(), marks.end(), [](const Mark& mark) { return mark.verdict == marker::Verdict::Ok; });
  // This stores a thread, not a position among the marks as the other codes do.
  if (first_ok != marks.end()) verdict.line = first_ok->thread;
}

// The code of work with exactly one wrong line, at `at`.
void one_fault(Verdict& verdict, std::span<const Mark> marks, std::size_t at) {
  verdict.line = at;
  if (at + 1 == marks.size()) {
    verdict.code = Code::FaultLast;
    return;
  }
  // A line that returns to sound work wins over one that carries the fault,
  // wherever it stands after the fault.
  for (std::size_t i = at + 1; i < marks.size(); ++i) {
    // With the fault at 1, a carrying line at 2 and a returning line at 3, this loop ends with
    // FaultReturned and returns_at 3. The thread is not compared here, unlike for a carried fault
    // below.
    if (marks[i].returns) {
      verdict.code = Code::FaultReturned;
      verdict.returns_at = i;
      return;
    }
  }
  for (std::size_t i = at + 1; i < marks.size(); ++i) {
    if (marks[i].carried && marks[i].thread == marks[at].thread) {
      verdict.code = Code::FaultCarried;
      return;
    }
  }
  // Lines do follow the fault here, but none returns and none carries it on along the fault's own
  // thread.
  verdict.code = Code::FaultLast;
}

}  // namespace

std::span<const std::string_view> json_names(Code) { return kCodeNames; }

const json::Record& Unchecked::json_record() {
  static const json::Field fields[] = {
      field<&Unchecked::line>("line"),
      field<&Unchecked::code>("code", Presence::NullWhenAbsent),
  };
  static const json::Record record{"Unchecked", fields};
  return record;
}

const json::Record& Verdict::json_record() {
  static const json::Field fields[] = {
      field<&Verdict::code>("code"),
      field<&Verdict::exercise>("exercise"),
      field<&Verdict::line>("line", Presence::NullWhenAbsent),
      field<&Verdict::returns_at>("returnsAt", Presence::NullWhenAbsent),
      field<&Verdict::checked>("checked"),
      field<&Verdict::right>("right"),
      field<&Verdict::wrong>("wrong"),
      field<&Verdict::unchecked>("unchecked"),
      field<&Verdict::first_unchecked>("firstUnchecked", Presence::NullWhenAbsent),
  };
  static const json::Record record{"Verdict", fields};
  return record;
}

Verdict exercise_verdict(std::size_t exercise, std::string_view text, std::span<const Mark> marks) {
  Verdict verdict;
  verdict.exercise = exercise;
  std::vector<std::size_t> wrong_at;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    switch (marks[i].verdict) {
      case marker::Verdict::Ok:
        ++verdict.right;
        break;
      case marker::Verdict::Wrong:
        ++verdict.wrong;
        wrong_at.push_back(i);
        break;
      case marker::Verdict::Unjudged:
        ++verdict.unchecked;
        // Later unjudged lines are counted but do not replace the first.
        if (!verdict.first_unchecked) verdict.first_unchecked = Unchecked{i, marks[i].code};
        break;
      case marker::Verdict::Given:
        break;
    }
  }
  // Right, wrong, unjudged and given lines, one of each, make checked 2 and unchecked 1 out of
  // four marks.
  verdict.checked = verdict.right + verdict.wrong;

  // The order of these tests matters: no marks also means checked is 0, so Empty comes first, and
  // work with nothing checked must not reach sound(), which expects a right line.
  if (marks.empty()) {
    verdict.code = Code::Empty;
  } else if (verdict.checked == 0) {
    verdict.code = Code::NoneChecked;
  } else if (wrong_at.empty()) {
    sound(verdict, text, marks);
  } else if (wrong_at.size() == 1) {
    one_fault(verdict, marks, wrong_at.front());
  } else {
    verdict.code = Code::Faults;
    verdict.line = wrong_at.front();
  }
  return verdict;
}

Verdict page_verdict(std::span<const Verdict> verdicts) {
  // Returning here keeps front() below from being called on an empty span.
  if (verdicts.empty()) return exercise_verdict(0, "", {});
  const auto faulty = std::find_if(verdicts.begin(), verdicts.end(), [](const Verdict& v) { return v.wrong > 0; });
  // The copy keeps its exercise number, so a page whose second exercise is the first with a wrong
  // line reports that exercise, even if the first one was clean.
  if (faulty != verdicts.end()) return *faulty;
  const auto worked =
      std::find_if(verdicts.begin(), verdicts.end(), [](const Verdict& v) { return v.code != Code::Empty; });
  if (worked != verdicts.end()) return *worked;
  return verdicts.front();
}

}  // namespace lumaro::service::verdict
