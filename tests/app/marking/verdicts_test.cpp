// The verdicts of exercises and pages: each of the ten codes from a few
// marks, in the order the codes are told apart, with the counts, the line a
// code points at and the first line left unchecked; then the choice of the
// verdict that stands for a page.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "app/marking/verdicts.hpp"
#include "core/json/record.hpp"

namespace lumaro::service::verdict {
namespace verdicts_test {
namespace {

using marker::Mark;

Mark mark(marker::Verdict verdict, std::optional<std::size_t> thread = std::nullopt) {
  Mark made;
  made.verdict = verdict;
  made.thread = thread;
  return made;
}
Mark ok(std::optional<std::size_t> thread = std::nullopt) { return mark(marker::Verdict::Ok, thread); }
Mark wrong(std::optional<std::size_t> thread = std::nullopt) { return mark(marker::Verdict::Wrong, thread); }
Mark given() { return mark(marker::Verdict::Given); }
// Goes through Mark::blank, so the code stays optional. With one, such as "too_long", the
// verdict's first_unchecked carries it; without one that entry still names the line and its code
// is nullopt.
Mark unjudged(std::optional<std::string> code = std::nullopt) { return Mark::blank(std::move(code)); }
// Starts from an Ok mark, so the line still counts as right when it is flagged. Carrying lines are
// built the same way, which is why wrong, carrying, returning is expected as two right and one
// wrong.
Mark returning(std::optional<std::size_t> thread = std::nullopt) {
  Mark made = ok(thread);
  made.returns = true;
  return made;
}
Mark carrying(std::optional<std::size_t> thread = std::nullopt) {
  Mark made = ok(thread);
  made.carried = true;
  return made;
}

// One row of the table: the text and marks, then what exercise_verdict must give for them. Members
// are filled by position, so a row may stop early where defaults follow; {} stands for an absent
// optional.
struct Case {
  std::string what;
  std::string text;  // the exercise's first line
  std::vector<Mark> marks;
  Code code;
  // The number is a mark's index for the fault codes but a thread for clean_in_part. Marks {ok(0),
  // wrong(0)} expect 1, the position of the wrong line; {ok(3), unjudged("drawing_photo")} expect
  // 3, the first right line's thread, although there are only two marks. Codes with no place to
  // point at expect none.
  std::optional<std::size_t> line;
  // Set only for fault_returned, as the index of the returning mark: 2 for wrong, carrying,
  // returning. A return among two wrong lines leaves it empty, since the code is then faults.
  std::optional<std::size_t> returns_at = std::nullopt;
  // right, wrong, unchecked
  std::array<std::size_t, 3> counts = {0, 0, 0};
  std::optional<Unchecked> first_unchecked = std::nullopt;
};

// In the order the codes are tested: a case meant for one code also shows
// that every earlier test let it through.
const std::vector<Case>& cases() {
  // Rows that differ in the text alone show what it decides: the same marks {unjudged(), ok(0)}
  // are answer_holds for 2x + 3 = 7 and result_holds for 3·(2 + 5), where no relation sign stands.
  static const std::vector<Case> table = {
      {"no lines", "", {}, Code::Empty, {}},
      {"only given lines", "2x + 3 = 7", {given(), given()}, Code::NoneChecked, {}},
      {"given and unjudged lines", "2x + 3 = 7", {given(), unjudged("too_long")}, Code::NoneChecked, {}, {},
       {0, 0, 1}, Unchecked{1, "too_long"}},
      {"two right lines", "2x + 3 = 7", {ok(0), ok(0)}, Code::Clean, {}, {}, {2, 0, 0}},
      {"given lines are in no count", "2x + 3 = 7", {given(), ok(1), ok(1)}, Code::Clean, {}, {}, {2, 0, 0}},
      {"an equation worked out to the end on the first thread", "2x + 3 = 7", {unjudged(), ok(0)},
       Code::AnswerHolds, {}, {}, {1, 0, 1}, Unchecked{0, std::nullopt}},
      {"an inequality worked out", "2x − 1 ≤ 5", {unjudged(), ok(0), ok(0)}, Code::AnswerHolds, {}, {}, {2, 0, 1},
       Unchecked{0, std::nullopt}},
      {"a calculation worked out to the end on the first thread", "3·(2 + 5)", {unjudged(), ok(0)},
       Code::ResultHolds, {}, {}, {1, 0, 1}, Unchecked{0, std::nullopt}},
      {"a decimal comma is no separator of a relation", "3,5 + 2", {unjudged(), ok(0)}, Code::ResultHolds, {}, {},
       {1, 0, 1}, Unchecked{0, std::nullopt}},
      {"an exercise without a first line", "", {unjudged(), ok(0)}, Code::ResultHolds, {}, {}, {1, 0, 1},
       Unchecked{0, std::nullopt}},
      {"right, then a drawing left unread", "2x + 3 = 7", {ok(3), unjudged("drawing_photo")}, Code::CleanInPart, 3,
       {}, {1, 0, 1}, Unchecked{1, "drawing_photo"}},
      {"the first right line in no thread", "2x + 3 = 7", {ok(), unjudged("drawing_photo")}, Code::CleanInPart, {},
       {}, {1, 0, 1}, Unchecked{1, "drawing_photo"}},
      {"ending right on a later thread", "2x + 3 = 7", {unjudged("needs_context"), ok(1), ok(2)}, Code::CleanInPart,
       1, {}, {2, 0, 1}, Unchecked{0, "needs_context"}},
      {"the last line wrong", "2x + 3 = 7", {ok(0), wrong(0)}, Code::FaultLast, 1, {}, {1, 1, 0}},
      {"wrong, carried on, then back to sound work", "2x + 3 = 7", {wrong(0), carrying(0), returning(0)},
       Code::FaultReturned, 0, 2, {2, 1, 0}},
      {"a return on another thread wins over a carried fault", "2x + 3 = 7",
       {ok(0), wrong(0), carrying(0), unjudged(), returning(4)}, Code::FaultReturned, 1, 4, {3, 1, 1},
       Unchecked{3, std::nullopt}},
      {"wrong, then carried on along its thread", "2x + 3 = 7", {wrong(0), carrying(0), ok(0)}, Code::FaultCarried,
       0, {}, {2, 1, 0}},
      {"wrong and carried on, both in no thread", "2x + 3 = 7", {wrong(), carrying()}, Code::FaultCarried, 0, {},
       {1, 1, 0}},
      {"wrong, then right without either flag", "2x + 3 = 7", {wrong(0), ok(0)}, Code::FaultLast, 0, {}, {1, 1, 0}},
      {"carried on along another thread", "2x + 3 = 7", {wrong(0), carrying(2)}, Code::FaultLast, 0, {}, {1, 1, 0}},
      {"flags before the fault do not count", "2x + 3 = 7", {returning(0), carrying(0), wrong(0), ok(0)},
       Code::FaultLast, 2, {}, {3, 1, 0}},
      {"two wrong lines", "2x + 3 = 7", {wrong(0), wrong(0), ok(0)}, Code::Faults, 0, {}, {1, 2, 0}},
      {"two wrong lines after a right one, with a return", "2x + 3 = 7", {ok(0), wrong(0), returning(0), wrong(0)},
       Code::Faults, 1, {}, {2, 2, 0}},
  };
  return table;
}

TEST(Verdicts, EachShapeOfWorkGetsItsCode) {
  // Collects the codes that really came out, so the count after the loop shows that the table
  // reaches all ten.
  std::set<Code> seen;
  for (std::size_t i = 0; i < cases().size(); ++i) {
    const Case& c = cases()[i];
    SCOPED_TRACE(c.what);
    const Verdict verdict = exercise_verdict(i, c.text, c.marks);
    seen.insert(verdict.code);
    EXPECT_EQ(json::to_value(verdict.code), json::to_value(c.code));
    EXPECT_EQ(verdict.exercise, i);
    EXPECT_EQ(verdict.line, c.line);
    EXPECT_EQ(verdict.returns_at, c.returns_at);
    EXPECT_EQ(verdict.right, c.counts[0]);
    EXPECT_EQ(verdict.wrong, c.counts[1]);
    EXPECT_EQ(verdict.unchecked, c.counts[2]);
    // Given lines enter no count. For {ok(0), wrong(0), carrying(0), unjudged(), returning(4)} the
    // sum is 3 + 1 = 4, with one line unchecked.
    EXPECT_EQ(verdict.checked, c.counts[0] + c.counts[1]);
    EXPECT_EQ(verdict.first_unchecked, c.first_unchecked);
  }
  EXPECT_EQ(seen.size(), 10U);
}

TEST(Verdicts, TheCodesAreWrittenByTheirNames) {
  std::vector<std::string> names;
  // The cast relies on the enumerators running without gaps from zero to Faults. A code placed
  // after Faults would not be visited, so the bound has to move along with the last code.
  for (std::size_t i = 0; i <= static_cast<std::size_t>(Code::Faults); ++i)
    names.push_back(json::to_value(static_cast<Code>(i)).get<std::string>());
  EXPECT_EQ(names, (std::vector<std::string>{"empty", "none_checked", "clean", "clean_in_part", "result_holds",
                                             "answer_holds", "fault_last", "fault_returned", "fault_carried",
                                             "faults"}));
}

TEST(Verdicts, EveryKeyIsWrittenAndAnAbsentOneIsNull) {
  const std::vector<Mark> marks = {wrong(0), carrying(0), returning(0)};
  // Keys come out in alphabetical order. The fault on the first line gives "line":0, so zero and
  // absent must stay distinct: only the missing unchecked entry is null.
  EXPECT_EQ(json::write(json::to_value(exercise_verdict(2, "2x + 3 = 7", marks))),
            R"({"checked":3,"code":"fault_returned","exercise":2,"firstUnchecked":null,"line":0,"returnsAt":2,)"
            R"("right":2,"unchecked":0,"wrong":1})");

  // Two lines are unjudged but only the earlier is reported, with its code; the count says 2. The
  // line is 3 because the right mark is on thread 3.
  const std::vector<Mark> drawn = {ok(3), unjudged("drawing_photo"), unjudged()};
  EXPECT_EQ(json::write(json::to_value(exercise_verdict(0, "", drawn))),
            R"({"checked":1,"code":"clean_in_part","exercise":0,"firstUnchecked":{"code":"drawing_photo","line":1},)"
            R"("line":3,"returnsAt":null,"right":1,"unchecked":2,"wrong":0})");
  EXPECT_EQ(json::write(json::to_value(Unchecked{4, std::nullopt})), R"({"code":null,"line":4})");
}

TEST(Verdicts, AVerdictReadsBackAsItWasWritten) {
  for (std::size_t i = 0; i < cases().size(); ++i) {
    const Verdict verdict = exercise_verdict(i, cases()[i].text, cases()[i].marks);
    const auto read = json::from_value<Verdict>(json::to_value(verdict));
    ASSERT_TRUE(read.has_value()) << cases()[i].what;
    EXPECT_EQ(*read, verdict) << cases()[i].what;
  }
}

// A verdict with another code than the one asked for is reported here, so a page case cannot
// quietly rest on marks that mean something else.
Verdict of(Code code, std::size_t exercise, std::vector<Mark> marks) {
  Verdict verdict = exercise_verdict(exercise, "", marks);
  EXPECT_EQ(verdict.code, code);
  return verdict;
}

TEST(PageVerdicts, AFaultStandsForThePageThenAnyWorkThenTheFirst) {
  const Verdict clean = of(Code::Clean, 0, {ok(0)});
  const Verdict fault = of(Code::FaultLast, 1, {ok(0), wrong(0)});
  const Verdict faults = of(Code::Faults, 2, {wrong(0), wrong(0)});
  const Verdict empty0 = of(Code::Empty, 0, {});
  const Verdict empty1 = of(Code::Empty, 1, {});
  const Verdict none = of(Code::NoneChecked, 1, {given(), unjudged("too_long")});

  EXPECT_EQ(page_verdict(std::vector{clean, fault}), fault);
  // Among faults the order on the page decides, not the number of wrong lines: FaultLast in
  // exercise 1 stands before Faults in exercise 2.
  EXPECT_EQ(page_verdict(std::vector{clean, fault, faults}), fault);
  EXPECT_EQ(page_verdict(std::vector{empty0, none}), none);
  // NoneChecked already counts as work, so it is not passed over for the clean exercise that
  // follows.
  EXPECT_EQ(page_verdict(std::vector{empty0, none, clean}), none);
  // The two differ only in their exercise number, which lets this comparison tell the first from
  // the second.
  EXPECT_EQ(page_verdict(std::vector{empty0, empty1}), empty0);

  // A page with no exercises still gets a verdict, equal to that of an exercise 0 without text or
  // marks.
  const Verdict nothing = page_verdict({});
  EXPECT_EQ(nothing, exercise_verdict(0, "", {}));
  EXPECT_EQ(json::write(json::to_value(nothing)),
            R"({"checked":0,"code":"empty","exercise":0,"firstUnchecked":null,"line":null,"returnsAt":null,)"
            R"("right":0,"unchecked":0,"wrong":0})");
}

}  // namespace
}  // namespace verdicts_test
}  // namespace lumaro::service::verdict
