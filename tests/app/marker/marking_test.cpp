// Exercises marked for real: "mark_lines" on the service, each line's mark
// against the keys a teacher would look at. The lines are the examples of
// working the judges are made for: right and wrong steps, carried and
// returning lines, values stated and put in, cases of a product and of a
// square, drawn lines through points and as graphs, divisions with remainder
// in their three written forms, checks that undo the line above (and show it
// wrong), and bare calculations.
#include <gtest/gtest.h>

#include "tests/app/marker/expected_marks.hpp"
#include "tests/support/service_fixture.hpp"

namespace lumaro::service::marker {
namespace marking_test {
namespace {

using lumaro::testing::ServiceFixture;

using testing::holds;

// A row pairs what is sent to the service with what is expected back. The four helpers below fill
// it by position, so a new member placed before the two flags would shift their values.
struct Line {
  std::string text;
  json::Value mark;  // the keys the line's mark must hold
  // The two flags go to the service with the text. They sit last and default to false so that a
  // helper can leave them out.
  bool joined = false;
  bool drawn = false;
};

// One exercise is one "mark_lines" call, so line and thread indices in the expected marks count
// from 0 within it and never refer to another exercise.
struct Exercise {
  // Used only in failure messages, where it tells which row of the table failed.
  std::string what;
  std::vector<Line> lines;
};

// The flag stays open here because a given line can be joined too. Inside this body the parameter
// hides the function of the same name below.
Line given(std::string text, bool joined = false) { return {std::move(text), {{"verdict", "given"}}, joined}; }
Line joined(std::string text, json::Value mark) { return {std::move(text), std::move(mark), true}; }
Line line(std::string text, json::Value mark) { return {std::move(text), std::move(mark)}; }
// The false has to be spelled out: it fills the joined flag so that the true lands on the fourth
// member.
Line drawn(std::string text, json::Value mark) { return {std::move(text), std::move(mark), false, true}; }

// Builds the value expected under "remainder", with the numbers as strings. The large flag is for
// a rest that is not below the divisor: 17 : 5 = 2, resto 7 adds up (5 × 2 + 7 = 17), but 7 is not
// less than 5.
json::Value remainder(std::string dividend, std::string divisor, std::string quotient, std::string rest,
                      bool large = false) {
  return {{"dividend", dividend}, {"divisor", divisor}, {"quotient", quotient}, {"remainder", rest}, {"large", large}};
}

// Builds the value expected under "proof" for a line that checks an earlier one. The first
// argument is the 0-based index of the line being checked, and the added term is null unless a
// remainder is put back.
json::Value proof(std::size_t of, std::string operation, std::string first, std::string second, json::Value added,
                  std::string gives, std::string expected) {
  // Whether the check confirms is derived by comparing two strings, so both must be written in the
  // same form. For 24 × 5 it gives "120" against an expected "1020", hence false.
  return {{"of", of},           {"operation", operation}, {"first", first},       {"second", second},
          {"added", added},     {"gives", gives},         {"expected", expected}, {"confirms", gives == expected}};
}

// Sends the exercises one by one and compares the marks by position. It returns void because the
// ASSERT macros need that. A failed ASSERT leaves the function and skips the rest of the table,
// while a mismatched mark is reported and the loop goes on.
void mark_each(const std::vector<Exercise>& table) {
  // One service serves the whole table, so the exercises run one after the other on the same
  // fixture.
  ServiceFixture fixture;
  for (const Exercise& exercise : table) {
    json::Value lines = json::Value::array();
    // The expected mark is not sent; it is kept for the comparison below.
    for (const Line& l : exercise.lines)
      lines.push_back({{"text", l.text}, {"joined", l.joined}, {"drawn", l.drawn}});
    // The lines of an exercise travel together because their marks refer back to earlier lines.
    // The rows are in Portuguese notation, as in "resto" for the remainder.
    const Answer answer = fixture.run("mark_lines", {{"lines", lines}, {"notation", "pt"}});
    // Must come before the answer is dereferenced below, since a failed call holds an error and no
    // value.
    ASSERT_TRUE(answer.has_value()) << exercise.what << ": " << answer.error().code << " " << answer.error().message;
    const json::Value& marks = (*answer)["lines"];
    // The loop below runs over the marks but also indexes the exercise's lines, so a surplus mark
    // would read past the end of the vector without this stop.
    ASSERT_EQ(marks.size(), exercise.lines.size()) << exercise.what;
    for (std::size_t i = 0; i < marks.size(); ++i)
      EXPECT_TRUE(holds(exercise.lines[i].mark, marks[i]))
          << exercise.what << ", line " << i << " (" << exercise.lines[i].text << "):\n  expected "
          << json::write(exercise.lines[i].mark) << "\n  marked   " << json::write(marks[i]);
  }
}

TEST(MarkingExercises, StepsOfWorkingAlongAThread) {
  mark_each({
      {"right steps, a wrong one and one carried from it",
       {given("3x + 4 = 19"),
        line("3x = 15", {{"verdict", "ok"}, {"against", 0}, {"thread", 0}, {"steps", "<any>"}}),
        line("x = 5", {{"verdict", "ok"}, {"against", 1}, {"carried", false}}),
        line("2x = 12", {{"verdict", "wrong"},
                         {"against", 2},
                         {"witness", {{"symbol", "x"}, {"value", {{"numerator", "5"}, {"denominator", "1"}}}}},
                         {"worth", {{"kind", "solutions"}, {"values", {{{"numerator", "6"}, {"denominator", "1"}}}}}}}),
        line("2x - 1 = 11", {{"verdict", "ok"}, {"against", 3}, {"carried", true}})}},
      {"a wrong step, then back to the sound line",
       {given("2x + 6 = 10"),
        line("2x = 16", {{"verdict", "wrong"}, {"slip", {{"kind", "moved-keeps-sign"}, {"right", "2x=10-6"}}}}),
        line("2x = 4", {{"verdict", "ok"}, {"returns", true}, {"against", 0}, {"carried", false}}),
        line("x = 2", {{"verdict", "ok"}, {"against", 2}, {"returns", false}, {"carried", false}})}},
      {"a line that follows from no line above starts a thread of its own",
       {given("2x = 6"), line("x + 1 = 4", {{"verdict", "ok"}, {"against", 0}}), given("y^2 + 1")}},
  });
}

// A line that gives its letter's values as alternatives is read as one
// product equation; at the tried value it is weighed as written, the letter's
// value against each value given, not by that equation's two sides.
TEST(MarkingExercises, ALineOfAlternativesIsWeighedAsWritten) {
  using testing::number;
  // Expects both relations to fail at the tried value. With 2, a root of x^2 - 7x + 10, and the
  // written values -2 and -5, the pairs are 2 = -2 and 2 = -5.
  const auto weighed = [](std::int64_t at, std::int64_t first, std::int64_t second) {
    return json::Value{{"verdict", "wrong"},
                       {"witness",
                        {{"symbol", "x"},
                         {"value", number(at)},
                         {"here",
                          {{"joiner", "or"},
                           {"relations",
                            {{{"left", number(at)}, {"right", number(first)}, {"operator", "eq"}, {"holds", false}},
                             {{"left", number(at)}, {"right", number(second)}, {"operator", "eq"}, {"holds", false}}}}}}}}};
  };
  // The formula row comes to the same values as the second: (-7 ± 3)/2 is -2 or -5. The last row
  // is a real product, so its own sides are shown: at x = 2, (2 + 2)(2 + 5) = 28 against 0.
  mark_each({
      {"the formula with one sign", {given("x^2 - 7x + 10 = 0"), line("x=(-7±√(49-40))/2", weighed(2, -2, -5))}},
      {"the two values joined", {given("x^2 - 7x + 10 = 0"), line("x = -2 ∨ x = -5", weighed(2, -2, -5))}},
      {"the product of the factors keeps its own two sides",
       {given("x^2 - 7x + 10 = 0"),
        line("(x+2)(x+5)=0",
             {{"verdict", "wrong"}, {"witness", {{"here", {{"left", number(28)}, {"right", number(0)}, {"relations", nullptr}}}}}})}},
  });
}

// The "sound" key separates the ways a value becomes known. It is false for a 3 merely stated
// below x, and true when 2x = 6 led to x = 3 or when the engine found the value itself.
TEST(MarkingExercises, ValuesStatedAndPutIn) {
  // In the second row no line states x, so "from" is null: 7 under 2x + 1 is explained by x = 3,
  // since 2·3 + 1 = 7.
  mark_each({
      {"a value stated is known from the next line, and put in below",
       {given("x"),
        joined("3", {{"verdict", "unjudged"},
                     {"code", "value_stated"},
                     {"putIn", {{{"symbol", "x"}, {"value", "3"}, {"from", {{"line", 1}}}, {"sound", false}}}}}),
        given("x^2 + 2x"),
        joined("3^2 + 2·3", {{"verdict", "ok"},
                              {"against", 2},
                              {"rule", nullptr},
                              {"steps", nullptr},
                              {"putIn", {{{"symbol", "x"}, {"value", "3"}, {"from", {{"line", 1}}}, {"sound", false}}}}})}},
      {"a value put in that the engine finds",
       {given("2x + 1"),
        joined("7", {{"verdict", "unjudged"},
                     {"code", "value_put_in"},
                     {"putIn", {{{"symbol", "x"}, {"value", "3"}, {"from", nullptr}, {"sound", true}}}}})}},
      {"a right line that states a value makes it known",
       {given("2x = 6"), line("x = 3", {{"verdict", "ok"}}), given("x^2 + 2x"),
        joined("3^2 + 2·3", {{"verdict", "ok"},
                              {"putIn", {{{"symbol", "x"}, {"value", "3"}, {"from", {{"line", 1}}}, {"sound", true}}}}})}},
  });
}

// Alternatives must cover the full solution set. Stopping at x = 3 loses the root -3 of x^2 = 9,
// and x = 2 is no root of (x - 1)(x + 2), which is 4 there.
TEST(MarkingExercises, CasesOfAProductAndOfASquare) {
  // Solved cases are set against the line of cases (index 1), not the product at index 0. The
  // alternatives here use the typographic minus, the given lines the plain hyphen.
  mark_each({
      {"the factors of a product, then each case solved",
       {given("(x - 1)(x + 2) = 0"),
        joined("x - 1 = 0 ∨ x + 2 = 0",
               {{"verdict", "ok"}, {"rule", nullptr}, {"steps", {{"rule", "zero-product"}, {"way", "cases"}}}}),
        joined("x = 1 ∨ x = −2", {{"verdict", "ok"}, {"against", 1}})}},
      {"both roots of a square",
       {given("x^2 = 9"),
        joined("x = 3 ∨ x = −3",
               {{"verdict", "ok"},
                {"steps", {{"rule", "two-roots"},
                           {"links", {{{"does", "roots"}, {"value", {{"square", "9"}}}, {"line", "x = 3 ∨ x = −3"}}}}}}})}},
      {"a lost root, explained by the cases",
       {given("x^2 = 9"),
        joined("x = 3", {{"verdict", "wrong"},
                         {"slip", {{"kind", "root-lost"}}},
                         {"steps", {{"rule", "two-roots"}, {"failed", 0}}}})}},
      {"a wrong case",
       {given("(x - 1)(x + 2) = 0"), joined("x = 1 ∨ x = 2", {{"verdict", "wrong"}, {"witness", "<any>"}})}},
  });
}

// A drawn line is judged by the points or the function above it. With two points the mark names
// the later one, index 1, though both have to lie on the line.
TEST(MarkingExercises, DrawnLines) {
  mark_each({
      {"through two points written above",
       {given("(1; 3)"), given("(2; 5)"), drawn("y = 2x + 1", {{"verdict", "ok"}, {"against", 1}, {"carried", false}})}},
      {"missing a point",
       {given("(1; 3)"), given("(2; 6)"),
        drawn("y = 2x + 1", {{"verdict", "wrong"}, {"against", 1}, {"witness", "<any>"}})}},
      {"the graph of the function above",
       {given("y = 2x + 1"), drawn("y = 2x + 1", {{"verdict", "ok"}, {"against", 0}, {"thread", 0}})}},
      {"not the graph of the function above",
       {given("y = 2x + 1"), drawn("y = 2x + 3", {{"verdict", "wrong"}, {"against", 0}, {"witness", "<any>"}})}},
  });
}

TEST(MarkingExercises, DivisionsWithRemainderInTheirThreeWrittenForms) {
  // Shared by the result form and the relation form, which must report the same slip for 17/5.
  const json::Value dropped = {{"kind", "remainder-dropped"}, {"right", "3, resto 2"}};
  // 1015 : 5 is 203: 10 gives 2, the next digit 1 is smaller than 5 and needs a 0, then 15 gives
  // 3. Leaving out that 0 writes 23. All three written forms are held to this one value.
  const json::Value zero = {{"kind", "quotient-zero"},
                            {"right", "203"},
                            {"values", {{"quotient", "203"}, {"written", "23"}, {"before", "10"}, {"small", "1"}}}};
  // The same text can get a different slip by its place: "resto 0" for 17 : 5 is a dropped
  // remainder below the division, but has no named slip when the whole division stands on one
  // line. Under a bare 17/5 there is no stated result to check, so 3 × 5 + 2 = 17 has a null
  // proof.
  mark_each({
      {"the whole division on one line",
       {given("17/5"),
        line("17 : 5 = 3, resto 2", {{"verdict", "ok"}, {"remainder", remainder("17", "5", "3", "2")}}),
        line("17 : 5 = 3, resto 0", {{"verdict", "wrong"}, {"remainder", remainder("17", "5", "3", "0")}, {"slip", nullptr}}),
        line("1015 : 5 = 23, resto 0", {{"verdict", "wrong"}, {"slip", zero}}),
        line("17 : 5 = 2, resto 7", {{"verdict", "wrong"}, {"remainder", remainder("17", "5", "2", "7", true)},
                                     {"slip", nullptr}, {"steps", nullptr}, {"rule", nullptr}}),
        line("17 : 5 = 3, resto 1", {{"verdict", "wrong"}, {"slip", nullptr}})}},
      {"the result below the division",
       {given("17/5"), joined("3, resto 2", {{"verdict", "ok"}, {"against", 0}, {"remainder", remainder("17", "5", "3", "2")}})}},
      {"the result below the division, remainder dropped",
       {given("17/5"), joined("3, resto 0", {{"verdict", "wrong"}, {"slip", dropped}})}},
      {"the result below the division, a zero dropped",
       {given("1015/5"), joined("23, resto 0", {{"verdict", "wrong"}, {"slip", zero}})}},
      {"the relation below the division",
       {given("17/5"), joined("17 = 5 × 3 + 2", {{"verdict", "ok"}, {"remainder", remainder("17", "5", "3", "2")}})}},
      {"the relation below the division, remainder dropped",
       {given("17/5"), joined("17 = 5 × 3", {{"verdict", "wrong"}, {"slip", dropped}})}},
      {"a check of the division above is read as its relation",
       {given("17/5"), line("3 × 5 + 2 = 17", {{"verdict", "ok"}, {"remainder", remainder("17", "5", "3", "2")}, {"proof", nullptr}})}},
      {"the relation below the division, a zero dropped",
       {given("1015/5"), joined("1015 = 5 × 23", {{"verdict", "wrong"}, {"slip", zero}})}},
      {"a result with no division to belong to",
       {given("x = 1"), line("3, resto 2", {{"verdict", "unjudged"}, {"code", "remainder_without_division"}})}},
  });
}

// The verdict and the proof answer separate questions. 24 × 5 = 120 is right as arithmetic but
// does not confirm 1020/5 = 24, while 8 × 7 = 54 is wrong although 8 × 7, worked out properly,
// confirms 56/7 = 8.
TEST(MarkingExercises, ChecksThatUndoTheLineAbove) {
  mark_each({
      {"a check that confirms",
       {given("56/7 = 8"),
        line("8 × 7 = 56", {{"verdict", "ok"}, {"proof", proof(0, "multiplication", "8", "7", nullptr, "56", "56")}})}},
      {"a check written wrong",
       {given("56/7 = 8"), line("8 × 7 = 54", {{"verdict", "wrong"}, {"proof", {{"confirms", true}}}})}},
      {"a bare calculation starts something new",
       {given("56/7 = 8"), line("8 × 7", {{"verdict", "given"}, {"thread", 1}, {"proof", {{"confirms", true}}}})}},
      {"a check that turns the line above wrong, with the zero it dropped",
       {line("1020/5 = 24", {{"verdict", "wrong"}, {"slip", {{"kind", "quotient-zero"}, {"right", "204"}}}}),
        line("24 × 5 = 120", {{"verdict", "ok"}, {"proof", proof(0, "multiplication", "24", "5", nullptr, "120", "1020")}})}},
      {"a check that turns the line above wrong, with no slip to name",
       {line("56/7 = 9", {{"verdict", "wrong"}, {"slip", nullptr}}),
        line("9 × 7 = 63", {{"verdict", "ok"}, {"proof", {{"confirms", false}}}})}},
      {"a check that shows the remainder dropped above",
       {line("17/5 = 3", {{"verdict", "wrong"}, {"slip", {{"kind", "remainder-dropped"}, {"right", "3, resto 2"}}}}),
        line("3 × 5 = 15", {{"verdict", "ok"}})}},
      {"the check of a division with remainder adds the remainder back",
       {given("2x = 6"), line("17 : 5 = 3, resto 2", {{"verdict", "ok"}}),
        line("3 × 5 + 2 = 17", {{"verdict", "ok"}, {"proof", proof(1, "multiplication", "3", "5", "2", "17", "17")}})}},
      {"the result alone below its operation, then its check",
       {given("56/7"), joined("8", {{"verdict", "ok"}, {"against", 0}}),
        line("8 × 7 = 56", {{"verdict", "ok"}, {"proof", proof(1, "multiplication", "8", "7", nullptr, "56", "56")}})}},
  });
}

}  // namespace
}  // namespace marking_test
}  // namespace lumaro::service::marker
