// Exercises marked whole through the claim reader over a real scratch
// notebook: the problem and facts given first, then each line handed to its
// judge. Each mark is checked on the keys that say what was judged against
// what (verdict, thread, against, problem, carried, returns), and on what a
// wrong line shows (its slip and witness); what the notebook was asked is
// checked where the order of the questions is the behaviour.
#include <gtest/gtest.h>

#include "app/marker/said.hpp"
#include "core/json/record.hpp"
#include "tests/app/marker/expected_marks.hpp"
#include "tests/support/service_fixture.hpp"

namespace lumaro::service::marker {
namespace claims_test {
namespace {

using lumaro::testing::ServiceFixture;

using testing::drawn;
using testing::expect_marks;
using testing::joined;
using testing::Line;
using testing::mark;
using testing::number;
using testing::written;


// A run that fails gives a default Outcome: the map is then empty, and the failure itself has
// already been reported inside mark_all.
struct Outcome {
  json::Value marks;
  // The conclusions asked under each relation, in order.
  std::map<std::string, std::vector<std::string>> asked;
};

// Runs the lines through mark_said in the Portuguese notation and notes the identity questions on
// their way to the fixture's service. Commands are passed on as they came, so watching does not
// alter a verdict. The marks expected of the lines are not read here: only line.in goes in, and
// the caller hands the same lines to expect_marks.
Outcome mark_all(ServiceFixture& fixture, const std::vector<Line>& lines, std::optional<std::string> problem = std::nullopt,
             std::vector<std::string> facts = {}) {
  // Shared because the sender is copied into mark_said: whichever copy is called must fill the map
  // that is read at the end.
  auto asked = std::make_shared<std::map<std::string, std::vector<std::string>>>();
  Send inner = send_to(fixture.service().shared_from_this());
  Send watching = [inner, asked](std::string name, json::Value args) {
    // The name is tested first, so a command of another kind is never looked up for an operation.
    // A drawn point, for example, is kept under "on" as "x = 0 ∧ y = 3". The texts are copied out
    // before args is moved into the inner sender.
    if (name == "run_math_operation" && args["operation"]["id"] == "check_identity")
      (*asked)[args["arguments"]["relation"].get<std::string>()].push_back(
          args["arguments"]["conclusion"].get<std::string>());
    return inner(std::move(name), std::move(args));
  };
  std::vector<LineIn> in;
  for (const Line& line : lines) in.push_back(line.in);
  app::Result<Said> said = fixture.await(
      mark_said(watching, std::move(in), std::move(problem), std::move(facts), {}, &notation::Notation::portuguese()));
  // EXPECT and not ASSERT, since gtest's ASSERT macros return nothing and this function returns a
  // value. The plain return below is what keeps a failed result from being dereferenced.
  EXPECT_TRUE(said) << (said ? "" : said.error().code + " " + said.error().message);
  if (!said) return {};
  // The marker number is pinned for every test that goes through here: when it changes, they all
  // fail at this line, whatever their marks.
  EXPECT_EQ(said->marked.marker, 22U);
  return {json::to_value(said->marked)["lines"], *asked};
}


TEST(ClaimReading, AQuadraticSolvedByTheFormulaWithAWrongDiscriminant) {
  ServiceFixture fixture;
  const std::vector<Line> lines = {
      written("x^2 - 5x + 6 = 0", mark("ok", 0, nullptr, {{"problem", true}})),
      joined("x = (5 ± √((−5)^2 − 4·1·6))/2", mark("ok", 0, 0, {{"rule", "factorised"}})),
      // 25 + 24 for 25 − 24: the value that tells the lines apart is a root.
      joined("x = (5 ± √(25 + 24))/2",
             mark("wrong", 0, 1, {{"slip", "<any>"}, {"witness", {{"symbol", "x"}, {"value", number(2)}}}})),
      // Back on the sound line: the right roots from the right discriminant.
      joined("x = (5 ± 1)/2", mark("ok", 0, 1, {{"returns", true}})),
      joined("x = 3 ∨ x = 2", mark("ok", 0, 3, {{"steps", {{"rule", "zero-product"}, {"way", "cases"}}}})),
  };
  expect_marks("the formula", lines, mark_all(fixture, lines, "x^2 - 5x + 6 = 0").marks);

  // Without a problem the first line is given, and the working is the same.
  std::vector<Line> unstated = lines;
  // The problem key becomes null and not false: there was nothing to compare with, which is
  // different from a disagreement. The other expectations are reused as they stand.
  unstated[0].mark = mark("given", 0, nullptr, {{"problem", nullptr}});
  expect_marks("the formula, no problem", unstated, mark_all(fixture, unstated).marks);
}

TEST(ClaimReading, CheckLinesConfirmRefuteOrFindNoEquation) {
  ServiceFixture fixture;
  // One member of a check's chain. `expected` is what the substituted side comes to, not the other
  // side of the equation: for x = 4 it is 9, not 7. `right` is worked out from the two numbers, so
  // member("8", 8, 7) expects false.
  const auto member = [](std::string text, std::int64_t value, std::int64_t expected) {
    return json::Value{{"member", text}, {"value", number(value)}, {"expected", number(expected)}, {"right", value == expected}};
  };
  // The last line speaks of y while the working has only x, so it finds no equation and gives the
  // same code as a check with nothing above it.
  const std::vector<Line> lines = {
      written("2x + 1 = 7", mark("given", 0, nullptr)),
      joined("2x = 6", mark("ok", 0, 0)),
      joined("x = 3", mark("ok", 0, 1)),
      // Checked against the equation the working started from.
      written("x = 3 : 2·3 + 1 = 7",
              mark("ok", nullptr, 0, {{"solves", true}, {"chain", {member("2·3 + 1", 7, 7), member("7", 7, 7)}}})),
      written("x = 3 : 2·3 + 1 = 8",
              mark("wrong", nullptr, 0, {{"solves", false}, {"chain", {member("2·3 + 1", 7, 7), member("8", 8, 7)}}})),
      // Every member keeps its value, but 4 is no solution.
      written("x = 4 : 2·4 + 1 = 9",
              mark("ok", nullptr, 0, {{"solves", false}, {"chain", {member("2·4 + 1", 9, 9), member("9", 9, 9)}}})),
      written("y = 2 : 2 + 1 = 3",
              mark("unjudged", nullptr, nullptr, {{"code", "check_without_equation"}, {"chain", nullptr}})),
  };
  expect_marks("checks", lines, mark_all(fixture, lines).marks);

  const std::vector<Line> alone = {
      written("x = 3 : 2·3 + 1 = 7", mark("unjudged", nullptr, nullptr, {{"code", "check_without_equation"}}))};
  expect_marks("a check before any working", alone, mark_all(fixture, alone).marks);
}

// The order asked is by distance of x from 0, the positive one first when two are equally far: 0,
// 1, −1, 2, −2. It is neither the order drawn, where −1 comes before 1, nor the distance from the
// parabola's own axis, since x = 2 is asked fourth.
TEST(ClaimReading, ADrawnParabolaIsAskedPointByPointNearestTheAxisFirst) {
  ServiceFixture fixture;
  const std::vector<Line> right = {
      written("y = x^2 - 4x + 3", mark("given", 0, nullptr)),
      drawn("curva (2;-1) (-2;15) (-1;8) (0;3) (1;0)", mark("ok", 0, 0, {{"problem", nullptr}})),
  };
  Outcome run = mark_all(fixture, right);
  expect_marks("every point on it", right, run.marks);
  EXPECT_EQ(run.asked["on"], (std::vector<std::string>{"x = 0 ∧ y = 3", "x = 1 ∧ y = 0", "x = -1 ∧ y = 8",
                                                       "x = 2 ∧ y = -1", "x = -2 ∧ y = 15"}));

  // At x = 1 the parabola gives 1 − 4 + 3 = 0 and the drawing says 1, so left is 1, right is 0 and
  // the residual 1. The witness names x as its symbol, yet lists the values of both letters.
  const std::vector<Line> wrong = {
      written("y = x^2 - 4x + 3", mark("given", 0, nullptr)),
      drawn("curva (-2;15) (2;-1) (-1;8) (0;3) (1;1)",
            mark("wrong", 0, 0,
                 {{"witness",
                   {{"symbol", "x"},
                    {"value", number(1)},
                    {"values", {{{"symbol", "x"}, {"value", number(1)}}, {{"symbol", "y"}, {"value", number(1)}}}},
                    {"above", {{"left", number(1)}, {"right", number(0)}, {"residual", number(1)}}}}}})),
  };
  run = mark_all(fixture, wrong);
  expect_marks("a point off it", wrong, run.marks);
  // The first point off the parabola settles the line.
  EXPECT_EQ(run.asked["on"], (std::vector<std::string>{"x = 0 ∧ y = 3", "x = 1 ∧ y = 1"}));

  // A drawing on the first line is compared with the problem: the result shows in the problem key,
  // and `against` stays null.
  const std::vector<Line> of_problem = {
      drawn("curva (1;0) (0;3)", mark("ok", 0, nullptr, {{"problem", true}}))};
  expect_marks("the problem's parabola", of_problem, mark_all(fixture, of_problem, "y = x^2 - 4x + 3").marks);
  const std::vector<Line> off_problem = {
      drawn("curva (1;1) (0;3)", mark("wrong", 0, nullptr, {{"problem", false}, {"witness", "<any>"}}))};
  expect_marks("off the problem's parabola", off_problem, mark_all(fixture, off_problem, "y = x^2 - 4x + 3").marks);
  // The drawing refuted just above, now without a problem: it becomes the given line.
  const std::vector<Line> nothing = {drawn("curva (1;1) (0;3)", mark("given", 0, nullptr))};
  run = mark_all(fixture, nothing);
  expect_marks("nothing to draw", nothing, run.marks);
  // The whole map must be empty, not just the list under "on": a drawing that is given sends no
  // identity question of any relation.
  EXPECT_TRUE(run.asked.empty());
}

// Derivative lines stand outside the threads, so thread and against are both null and the witness
// shows what was derived. The slip does not spread: the third line is judged from f again and is
// plainly right, although it follows a wrong one.
TEST(ClaimReading, ADerivativeWorkedLineByLineWithAPowerRuleSlip) {
  ServiceFixture fixture;
  const std::vector<Line> lines = {
      written("f(x) = x^3 + 2x", mark("given", 0, nullptr)),
      written("f'(x) = 3x^3 + 2",
              mark("wrong", nullptr, nullptr,
                   {{"derivative", true},
                    {"slip", {{"kind", "power-exponent-kept"}, {"right", "3x^2+2"}}},
                    {"witness", {{"symbol", "x"}, {"derived", "x^3+2x"}, {"derivative", "3x^2+2"}}}})),
      written("f'(x) = 3x^2 + 2", mark("ok", nullptr, nullptr, {{"derivative", true}})),
  };
  expect_marks("a derivative", lines, mark_all(fixture, lines).marks);
}

// 2x + 1 = 7 has the solution 3. Moving the 1 across with its sign kept gives 2x = 7 + 1 = 8,
// hence the slip and the corrected 2x=7-1. The next lines follow correctly from 2x = 8, so their
// verdict is "ok"; `carried` is what tells that they rest on a wrong start.
TEST(ClaimReading, WorkingFromAFirstLineTheProblemRefutesIsCarried) {
  ServiceFixture fixture;
  const std::vector<Line> lines = {
      written("2x = 8", mark("wrong", 0, nullptr,
                             {{"problem", false},
                              {"slip", {{"kind", "moved-keeps-sign"}, {"right", "2x=7-1"}}},
                              {"witness", {{"symbol", "x"}, {"value", number(3)}}}})),
      joined("x = 4", mark("ok", 0, 0, {{"carried", true}})),
      joined("x + 1 = 5", mark("ok", 0, 1, {{"carried", true}})),
  };
  expect_marks("carried", lines, mark_all(fixture, lines, "2x + 1 = 7").marks);
}

TEST(ClaimReading, AValueIsKnownOnlyFromALineJudgedRightOrGiven) {
  ServiceFixture fixture;
  // x = 4 is wrong: the 4 put in below is the marker's own find, not the
  // learner's statement.
  const std::vector<Line> lines = {
      written("2x = 6", mark("given", 0, nullptr)),
      written("x = 4", mark("wrong", 0, 0, {{"witness", "<any>"}})),
      written("x^2 + 2x", mark("given", 2, nullptr)),
      joined("4^2 + 2·4", mark("unjudged", nullptr, nullptr,
                               {{"code", "value_put_in"}, {"putIn", {{{"symbol", "x"}, {"value", "4"}, {"from", nullptr}},
                                                                    {{"symbol", "x"}, {"value", "-6"}, {"from", nullptr}}}}})),
  };
  expect_marks("a wrong value", lines, mark_all(fixture, lines).marks);
}

TEST(ClaimReading, ASecondCaseOfAProductOnALineOfItsOwn) {
  ServiceFixture fixture;
  const std::vector<Line> lines = {
      written("(x - 1)(x + 2) = 0", mark("given", 0, nullptr)),
      written("x = 1", mark("ok", 1, 0, {{"case", 0}})),
      written("x = −2", mark("ok", 2, 0, {{"case", 0}})),
      written("x = 2", mark("unjudged", 3, nullptr, {{"code", "premise_unchecked"}, {"differsFrom", 2}})),
  };
  expect_marks("cases", lines, mark_all(fixture, lines).marks);
}

// `lines` tells which lines fed the formula. For y = x^2 - 4x + 3 the vertex is at x = 4/2 = 2,
// where y = 4 − 8 + 3 = −1.
TEST(ClaimReading, StepsFromPremisesTheMarkerWritesItself) {
  ServiceFixture fixture;
  const std::vector<Line> vertex = {
      written("y = x^2 - 4x + 3", mark("given", 0, nullptr)),
      written("x_V = 2", mark("ok", 1, 0, {{"formula", {{"kind", "vertex-x"}, {"lines", {0}}}}})),
      // −1 is the vertex's height.
      written("y_V = 1", mark("wrong", 2, 0,
                              {{"formula", {{"kind", "vertex-y"}, {"lines", {0}}}},
                               {"witness", {{"symbol", "W"}, {"value", number(-1)}}}})),
  };
  expect_marks("the vertex of the parabola above", vertex, mark_all(fixture, vertex).marks);

  // With the parabola in the problem the formula is still named, but its list of lines is empty
  // and `against` is null.
  const std::vector<Line> of_problem = {
      written("x_V = 2", mark("ok", 0, nullptr, {{"formula", {{"kind", "vertex-x"}, {"lines", json::Value::array()}}}})),
      written("y_V = -1", mark("ok", 1, nullptr, {{"formula", {{"kind", "vertex-y"}, {"lines", json::Value::array()}}}})),
  };
  expect_marks("the vertex of the problem's parabola", of_problem,
               mark_all(fixture, of_problem, "y = x^2 - 4x + 3").marks);

  const std::vector<Line> slope = {
      written("A = (1; 3)", mark("given", 0, nullptr)),
      written("B = (2; 5)", mark("given", 1, nullptr)),
      written("m = (5 - 3)/(2 - 1)", mark("ok", 2, 1, {{"formula", {{"kind", "slope"}, {"lines", {0, 1}}}}})),
      written("m = 3", mark("wrong", 2, 2, {{"witness", {{"symbol", "m"}, {"value", number(2)}}}})),
  };
  expect_marks("the slope through two points", slope, mark_all(fixture, slope).marks);
}

// An unjudged line can still be a premise. The renamed line opens thread 1, and 2t + 1 = 7 is
// judged against it, so a changed letter costs one line and not the rest of the working.
TEST(ClaimReading, AStepInOtherLettersThanItsPremise) {
  ServiceFixture fixture;
  const std::vector<Line> lines = {
      written("2x + 1 = 7", mark("given", 0, nullptr)),
      // Right in x: the learner changed the letter.
      joined("2t = 6", mark("unjudged", 1, nullptr, {{"code", "letter_changed"}})),
      // Going on in t from the renamed line.
      joined("2t + 1 = 7", mark("ok", 1, 1)),
  };
  expect_marks("renamed", lines, mark_all(fixture, lines).marks);
}

// The triangle key is true on the line compared with the problem and its fact, and null on the
// line judged against the one above it.
TEST(ClaimReading, TheFirstLineAgainstTheProblemAndItsFacts) {
  ServiceFixture fixture;
  const std::vector<Line> lines = {
      written("2x + 1 = 7", mark("ok", 0, nullptr, {{"problem", true}, {"triangle", true}})),
      joined("2x = 6", mark("ok", 0, 0, {{"triangle", nullptr}})),
  };
  expect_marks("with a fact", lines, mark_all(fixture, lines, "2x + 1 = 7", {"x > 0"}).marks);
}

}  // namespace
}  // namespace claims_test
}  // namespace lumaro::service::marker
