// Composing a page marking from the choice and the marked units: parts gathered
// under the exercise they go on from, the drawings added to the last exercise
// as unjudged lines, lines paired with marks, and the page's own members.
#include <gtest/gtest.h>

#include "app/marking/compose.hpp"
#include "core/json/record.hpp"
#include "core/notation/notation.hpp"

namespace lumaro::service::marking {
namespace compose_test {
namespace {

using lumaro::marking::choice::Chosen;
using lumaro::marking::choice::ChosenLine;
using lumaro::marking::choice::Exercise;
using lumaro::marking::choice::LeftOut;
using lumaro::marking::choice::LineBox;
using lumaro::marking::choice::Place;
using marker::Mark;
using marker::MarkedUnit;
using marker::Verdict;

// The notation passed to compose in each of these tests.
const notation::Notation& pt() { return notation::Notation::of("pt"); }

// The box, confidence and source place are the same fixed, non-default values for each line, so
// finding them on a kept line shows they were carried over; the text is what tells lines apart.
ChosenLine chosen(std::string text, bool joined = true) {
  ChosenLine line;
  line.text = std::move(text);
  line.joined = joined;
  line.kind = "line";
  line.confidence = 0.9;
  line.box = LineBox{0.1, 0.2, 0.3, 0.04};
  line.from = {Place{1, 1, 1}};
  return line;
}

// The first line is built with joined false and the later ones with true, as a fresh exercise
// would read. Left-out texts get place 2, 1, 1, which differs from the 1, 1, 1 of the lines.
Exercise exercise(std::string label, std::vector<std::string> texts, std::vector<std::string> left = {}) {
  Exercise made;
  made.label = std::move(label);
  for (std::size_t i = 0; i < texts.size(); ++i) made.lines.push_back(chosen(texts[i], i > 0));
  for (std::string& text : left) made.leftOut.push_back(LeftOut{std::move(text), "sentence", {Place{2, 1, 1}}});
  return made;
}

// Fields other than the verdict and the thread keep the defaults of Mark.
Mark mark(Verdict verdict, std::size_t thread = 0) {
  Mark made;
  made.verdict = verdict;
  made.thread = thread;
  return made;
}

// Positions are zero-based indexes into the choice's exercises. The marks form one flat list that
// runs over the lines of those exercises in order, so a unit over a two-line and a three-line
// exercise takes five marks.
MarkedUnit unit(std::vector<std::size_t> positions, std::vector<Mark> marks) {
  MarkedUnit made;
  made.positions = std::move(positions);
  made.marked.lines = std::move(marks);
  return made;
}

// The ids and the image are what the first test looks for in the written JSON, so a change here
// must be repeated there.
store::MarkingSource source() {
  return store::MarkingSource{"pv-1", "ex-1", json::Value{{"lines", json::Value::array()}},
                              json::Value{{"assetId", "a-1"}, {"width", 90}, {"height", 60}}};
}

std::vector<std::string> texts(const KeptExercise& kept) {
  std::vector<std::string> found;
  for (const KeptLine& line : kept.lines) found.push_back(line.text);
  return found;
}

// With no units there is no last exercise to take the drawing as a line, so the page's own list is
// the one place it is kept.
TEST(ComposePage, NoMarkedUnitsKeepsTheDrawingsOnlyUnderThePage) {
  Chosen choice;
  choice.drawings = {LineBox{0.5, 0.5, 0.2, 0.2}};
  const Unkept page = compose(source(), choice, {}, std::nullopt, std::nullopt, pt());
  EXPECT_TRUE(page.exercises.empty());
  EXPECT_EQ(page.drawings, choice.drawings);
  // The verdict must match that of an empty list of exercises, and the next check pins its code to
  // Empty, so a page with nothing marked does not count as right or wrong.
  EXPECT_EQ(page.verdict, verdict::page_verdict({}));
  EXPECT_EQ(page.verdict.code, verdict::Code::Empty);

  const json::Value written = json::to_value(page);
  EXPECT_EQ(written["marker"], 22);
  EXPECT_EQ(written["pageVersionId"], "pv-1");
  EXPECT_EQ(written["extractionId"], "ex-1");
  EXPECT_EQ(written["image"]["assetId"], "a-1");
  // The absent practice and lesson read as null in the JSON, while "rows" must not appear as a key
  // at all.
  EXPECT_TRUE(written["practice"].is_null());
  EXPECT_TRUE(written["lesson"].is_null());
  EXPECT_FALSE(written.contains("rows"));
  EXPECT_EQ(written["drawings"].size(), 1U);
}

// The one unit names positions 2 and 3, so a) and b) do not reach the page, and d) is folded into
// c) instead of becoming a second exercise.
TEST(ComposePage, APartFollowsTheExerciseItGoesOnFrom) {
  Chosen choice;
  choice.exercises = {exercise("a)", {"x = 1"}), exercise("b)", {"x = 2"}),
                      exercise("c)", {"2x + 3 = 7", "2x = 4"}, {"c said"}),
                      exercise("d)", {"x = 2", "2 · 2 + 3 = 7", "7 = 7"}, {"d said"})};
  // Two marks for the lines of c) followed by three for those of d).
  const std::vector<Mark> marks = {mark(Verdict::Given), mark(Verdict::Ok), mark(Verdict::Ok), mark(Verdict::Ok),
                                   mark(Verdict::Ok)};
  const Unkept page = compose(source(), choice, {unit({2, 3}, marks)}, json::Value{{"slip", "s"}},
                              json::Value{{"theme", "t"}}, pt());
  ASSERT_EQ(page.exercises.size(), 1U);
  const KeptExercise& kept = page.exercises[0];
  EXPECT_EQ(kept.label, "c)");
  EXPECT_EQ(texts(kept), (std::vector<std::string>{"2x + 3 = 7", "2x = 4", "x = 2", "2 · 2 + 3 = 7", "7 = 7"}));
  EXPECT_EQ(kept.steps, (std::vector<Step>{Step{"d)", 2}}));
  // The left-out texts are gathered the same way as the lines, with those of the leading exercise
  // before those of its part.
  ASSERT_EQ(kept.left_out.size(), 2U);
  EXPECT_EQ(kept.left_out[0].text, "c said");
  EXPECT_EQ(kept.left_out[1].text, "d said");
  // The part's first line keeps the choice's flag, not the one the marker was given.
  EXPECT_FALSE(kept.lines[2].joined);
  EXPECT_EQ(kept.lines[1].source, "reading");
  EXPECT_EQ(kept.lines[1].box, choice.exercises[2].lines[1].box);
  EXPECT_EQ(kept.lines[1].from, choice.exercises[2].lines[1].from);
  EXPECT_EQ(kept.lines[1].mark, marks[1]);
  EXPECT_FALSE(kept.lines[1].row.has_value());
  // The verdict is worked out over all five marks, with the first line of c) as the text. The 0 is
  // the place among the kept exercises, not position 2 in the choice.
  EXPECT_EQ(kept.verdict, verdict::exercise_verdict(0, "2x + 3 = 7", marks));
  EXPECT_EQ(page.practice, (json::Value{{"slip", "s"}}));
  EXPECT_EQ(page.lesson, (json::Value{{"theme", "t"}}));
}

// One unit for each exercise keeps all three apart, so the checks can show that the first two gain
// no line from the drawings.
TEST(ComposePage, DrawingsBecomeUnjudgedLinesOfTheLastExercise) {
  Chosen choice;
  choice.exercises = {exercise("1", {"x = 1"}), exercise("2", {"x = 2"}), exercise("3", {"x + 1 = 4", "x = 3"})};
  choice.drawings = {LineBox{0.1, 0.1, 0.2, 0.2}, LineBox{0.5, 0.5, 0.2, 0.2}};
  const Unkept page = compose(source(), choice,
                              {unit({0}, {mark(Verdict::Given)}), unit({1}, {mark(Verdict::Given)}),
                               unit({2}, {mark(Verdict::Given), mark(Verdict::Ok)})},
                              std::nullopt, std::nullopt, pt());
  ASSERT_EQ(page.exercises.size(), 3U);
  EXPECT_EQ(page.exercises[0].lines.size(), 1U);
  EXPECT_EQ(page.exercises[1].lines.size(), 1U);
  const KeptExercise& last = page.exercises[2];
  // Two chosen lines plus two drawings make four, with the drawings after the written work at
  // indexes 2 and 3.
  ASSERT_EQ(last.lines.size(), 4U);
  for (std::size_t i : {2U, 3U}) {
    const KeptLine& drawn = last.lines[i];
    EXPECT_EQ(drawn.text, "o desenho");
    EXPECT_EQ(drawn.kind, "drawn");
    EXPECT_FALSE(drawn.joined);
    EXPECT_TRUE(drawn.from.empty());
    EXPECT_TRUE(drawn.confidence.is_null());
    EXPECT_EQ(drawn.box, choice.drawings[i - 2]);
    EXPECT_EQ(drawn.mark, Mark::blank("drawing_photo"));
  }
  // Just the two drawn lines count as unchecked, since the written ones are marked Given and Ok.
  // The exercise number is zero-based, so the third exercise says 2.
  EXPECT_EQ(last.verdict.unchecked, 2U);
  EXPECT_EQ(last.verdict.exercise, 2U);
  EXPECT_FALSE(last.statement.has_value());
  // Turning drawings into lines does not use them up: the page's own list still holds both.
  EXPECT_EQ(page.drawings, choice.drawings);
}

// The first unit has two marks for three lines, so "x = 3" is dropped. The second names no
// exercise, and the third names position 4 where only 0 exists; it is passed over whole, although
// its position 0 is valid.
TEST(ComposePage, KeepsAsManyLinesAsThereAreMarksAndPassesOverUnitsTheChoiceLacks) {
  Chosen choice;
  choice.exercises = {exercise("1", {"2x = 4", "x = 2", "x = 3"})};
  const Unkept page = compose(source(), choice,
                              {unit({0}, {mark(Verdict::Given), mark(Verdict::Ok)}), unit({}, {mark(Verdict::Ok)}),
                               unit({0, 4}, {mark(Verdict::Ok)})},
                              std::nullopt, std::nullopt, pt());
  ASSERT_EQ(page.exercises.size(), 1U);
  EXPECT_EQ(texts(page.exercises[0]), (std::vector<std::string>{"2x = 4", "x = 2"}));
}

// A single line marked Given, with no work after it, gets a statement of true. In the drawings
// test the last exercise has a worked line as well, and its statement stays empty.
TEST(ComposePage, TheStatementTestSeesAnExerciseCopiedWhole) {
  Chosen choice;
  choice.exercises = {exercise("1", {"2x + 3 = 7"})};
  const Unkept page = compose(source(), choice, {unit({0}, {mark(Verdict::Given)})}, std::nullopt, std::nullopt, pt());
  ASSERT_EQ(page.exercises.size(), 1U);
  EXPECT_EQ(page.exercises[0].statement, Statement{true});
}

}  // namespace
}  // namespace compose_test
}  // namespace lumaro::service::marking
