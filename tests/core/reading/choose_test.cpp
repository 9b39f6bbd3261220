#include "core/reading/choose.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/json/record.hpp"
#include "tests/support/cases.hpp"

namespace lumaro::marking::choice {
namespace choose_test {
namespace {

json::Value math(std::string_view text) { return {{"type", "math"}, {"text", text}, {"included", true}}; }
json::Value words(std::string_view text) { return {{"type", "text"}, {"text", text}, {"included", true}}; }
json::Value going_on(std::string_view text) {
  json::Value line = words(text);
  line["subtype"] = "continues_line_space";
  return line;
}
json::Value page(std::vector<json::Value> lines) { return {{"lines", std::move(lines)}}; }

Chosen chosen(const json::Value& reading) {
  auto made = choose(reading);
  EXPECT_TRUE(made.has_value()) << (made ? "" : made.error().message);
  return made ? *made : Chosen{};
}

// An exercise as "# label" then its lines ("> " before a joined one, " ?"
// after a check) and its left-out entries as "text [why]".
std::vector<std::string> seen(const Chosen& choice) {
  std::vector<std::string> out;
  for (const Exercise& exercise : choice.exercises) {
    out.push_back("# " + exercise.label);
    for (const ChosenLine& line : exercise.lines)
      out.push_back((line.joined ? "> " : "") + line.text + (line.kind == "check" ? " ?" : ""));
    for (const LeftOut& left : exercise.leftOut) out.push_back(left.text + " [" + left.why + "]");
  }
  return out;
}

using Seen = std::vector<std::string>;

std::vector<Place> all_places(const Chosen& choice) {
  std::vector<Place> out;
  for (const Exercise& exercise : choice.exercises)
    for (const ChosenLine& line : exercise.lines) out.insert(out.end(), line.from.begin(), line.from.end());
  return out;
}

TEST(ReadingChoice, WritesTheChoiceRecordsWithTheirKeys) {
  json::Value reading = page({math("2x + \\\\ 1 = 5")});
  Chosen choice = chosen(reading);
  ASSERT_EQ(choice.exercises.size(), 1u);
  // One line from two rows of one record: two places, rows 1 and 2 of 2.
  EXPECT_EQ(json::to_text(choice),
            R"({"rules":6,"unread":[],"exercises":[{"label":"","lines":[{"text":"2x+1=5","joined":false,)"
            R"("from":[{"record":0,"row":1,"rows":2},{"record":0,"row":2,"rows":2}],"confidence":null,"box":null,)"
            R"("kind":"line"}],"leftOut":[]}]})");
  // Drawings come after the exercises, and a check line carries its check.
  reading = {{"width", 100},
             {"height", 50},
             {"lines",
              {math("x = 3 : 2·3 + 1 = 7"),
               {{"type", "diagram"}, {"cnt", {{10, 5}, {30, 5}, {30, 25}, {10, 25}}}}}}};
  choice = chosen(reading);
  EXPECT_EQ(json::to_text(choice),
            R"({"rules":6,"unread":[1],"exercises":[{"label":"","lines":[{"text":"x=3:2·3+1=7","joined":false,)"
            R"("from":[{"record":0,"row":1,"rows":1}],"confidence":null,"box":null,"kind":"check",)"
            R"("check":{"symbol":"x","value":"3","chain":["2·3+1","7"]}}],"leftOut":[]}],)"
            R"("drawings":[{"x":0.1,"y":0.1,"w":0.2,"h":0.4}]})");
  // The value form, as commands answer it, keeps the keys in byte order.
  const std::string_view sorted = R"({"drawings":[{"h":0.4,"w":0.2,"x":0.1,"y":0.1}],"exercises":[{"label":"",)";
  EXPECT_EQ(json::write(json::to_value(choice)).substr(0, sorted.size()), sorted);
}

TEST(ReadingChoice, AnEmptyReadingChoosesNothing) {
  const Chosen choice = chosen(page({}));
  EXPECT_EQ(json::to_text(choice), R"({"rules":6,"unread":[],"exercises":[]})");
}

TEST(ReadingChoice, RefusesReadingsOfTheWrongShape) {
  const std::pair<json::Value, std::string_view> cases[] = {
      {json::Value::array(), kNotAList},
      {json::Value{{"lines", 3}}, kNotAList},
      {json::Value{{"line", json::Value::array()}}, kNotAList},
      {page({math("x=1"), 7}), kNotARecord},
      {page({math("x=1"), {{"text", 5}, {"included", true}}}), kTextNotAString},
      {page({{{"text", {1}}, {"conversion_output", "yes"}}}), kTextNotAString},
  };
  for (const auto& [reading, message] : cases) {
    const auto made = choose(reading);
    ASSERT_FALSE(made.has_value()) << reading;
    EXPECT_EQ(made.error(), (ChoiceError{"invalid_request", std::string(message), std::nullopt}));
  }
  // A bad record late in the list fails a choice whose earlier records were valid.
  EXPECT_FALSE(choose(page({math("x=1"), math("x=2"), words("ok"), nullptr})).has_value());
}

TEST(ReadingChoice, ReadsOnlyTheRecordsItIsToldTo) {
  const json::Value reading = page({
      {{"text", "x=1"}, {"conversion_output", false}, {"included", true}},  // the first key decides
      {{"text", "x=2"}},                                                       // neither key
      {{"text", "x=3"}, {"included", 1}, {"type", "math"}},
      {{"text", ""}, {"included", true}},
      {{"text", nullptr}, {"included", true}},
      {{"text", 0}, {"included", true}},
      {{"text", json::Value::object()}, {"included", true}},
      {{"included", true}},
      {{"text", "x=4"}, {"conversion_output", "no"}, {"type", "math"}},  // a text is true
      {{"text", "x=5"}, {"conversion_output", 0.0}},
  });
  const Chosen choice = chosen(reading);
  EXPECT_EQ(choice.unread, (std::vector<std::uint64_t>{0, 1, 3, 4, 5, 6, 7, 9}));
  EXPECT_EQ(seen(choice), (Seen{"# ", "x=3", "> x=4"}));
}

TEST(ReadingChoice, CutsMathematicsLinesIntoRows) {
  Chosen choice = chosen(page({math("2x+1=5 \\\\ 2x=4 \\\\ x=2")}));
  EXPECT_EQ(seen(choice), (Seen{"# ", "2x+1=5", "> 2x=4", "> x=2"}));
  EXPECT_EQ(all_places(choice), (std::vector<Place>{{0, 1, 3}, {0, 2, 3}, {0, 3, 3}}));
  // Environments go, alignment marks become spaces, delimiters are dropped;
  // the chain of a named quantity gives one line per later side.
  choice = chosen(page({math("\\[\\begin{aligned} a&=b \\\\ &=c \\end{aligned}\\]")}));
  EXPECT_EQ(seen(choice), (Seen{"# ", "a=b", "> a=c"}));
  // Blank rows are no rows.
  choice = chosen(page({math("x=1 \\\\ \\\\ ")}));
  EXPECT_EQ(all_places(choice), (std::vector<Place>{{0, 1, 1}}));
}

TEST(ReadingChoice, FindsTheLabelsOfExercises) {
  const Chosen choice = chosen(page({
      words("1.5x+2=5"),                            // a decimal, no label
      words("1. \\(5x+2=5\\)"),
      words("Questão: (b) \\(x=1\\)"),
      words("Exercício 3: (b) \\(x=2\\)"),         // a number after the word: no label
      math("y=0"),
      going_on("b) \\(x=3\\)"),                     // a continuation takes only "(" labels
      going_on("(c) \\(x=4\\)"),
      words("1. \\(y=1\\)"),
      words("1. \\(y=2\\)"),
  }));
  EXPECT_EQ(seen(choice), (Seen{"# 1.", "5x+2=5", "# (b)", "x=1", "x=2", "y=0", "x=3", "# (c)", "x=4", "# 1.",
                                "y=1", "# 1.", "y=2"}));
}

TEST(ReadingChoice, JoinsContinuationLinesToTheTextLineAbove) {
  // Below a text line the continuation is part of that line: one sentence
  // with two pieces of mathematics.
  Chosen choice = chosen(page({words("Temos \\(x=1\\)"), going_on("e também \\(y=2\\)")}));
  EXPECT_EQ(seen(choice), (Seen{"# ", "x=1 [sentence]", "y=2 [sentence]"}));
  // Below a mathematics line it is a unit of its own.
  choice = chosen(page({math("x=1"), going_on("logo \\(y=2\\)")}));
  EXPECT_EQ(seen(choice), (Seen{"# ", "x=1", "y=2"}));
}

TEST(ReadingChoice, PlacesDrawingsAndBoxesOnThePage) {
  json::Value reading = {
      {"width", 200},
      {"height", 100},
      {"lines",
       {{{"type", "math"}, {"text", "x=1 \\\\ y=2"}, {"included", true}, {"cnt", {{20, 10}, {220, 10}, {220, 50}, {-5, 50}}}},
        {{"type", "diagram"}, {"included", false}, {"cnt", {{0, 60}, {100, 60}, {100, 90}}}},
        {{"type", "chart"}, {"text", "\\(y=x\\)"}, {"included", true}, {"cnt", {{0, 0}, {10, 10}}}},
        {{"type", "diagram"}, {"included", false}, {"cnt", {{0, 0}, {"a", 1}}}},
        {{"type", "diagram"}, {"included", false}}}}};
  Chosen choice = chosen(reading);
  ASSERT_EQ(choice.exercises.size(), 1u);
  const std::vector<ChosenLine>& lines = choice.exercises[0].lines;
  ASSERT_EQ(lines.size(), 3u);
  // The outline is clamped to the page (x from 0 to 200) and cut to the row.
  EXPECT_EQ(lines[0].box, (LineBox{0, 0.1, 1, 0.2}));
  EXPECT_EQ(lines[1].box, (LineBox{0, 0.3, 1, 0.2}));
  // A chart that is read is also a text line.
  EXPECT_EQ(lines[2].text, "y=x");
  EXPECT_EQ(lines[2].box, (LineBox{0, 0, 0.05, 0.1}));
  EXPECT_EQ(choice.drawings, (std::vector<LineBox>{{0, 0.6, 0.5, 0.3}, {0, 0, 0.05, 0.1}}));

  // Without a usable page size there are no boxes and no drawings.
  for (const json::Value& size : {json::Value(0), json::Value(-3), json::Value("200"), json::Value(nullptr)}) {
    reading["width"] = size;
    choice = chosen(reading);
    EXPECT_TRUE(choice.drawings.empty());
    for (const ChosenLine& line : choice.exercises[0].lines) EXPECT_EQ(line.box, std::nullopt);
  }
}

TEST(ReadingChoice, GivesEachLineItsLowestConfidence) {
  const auto confidence = [](json::Value first, json::Value second) {
    const json::Value reading = page({{{"type", "math"}, {"text", "2x+"}, {"included", true}, {"confidence", first}},
                                      {{"type", "math"}, {"text", "1=5"}, {"included", true}, {"confidence", second}}});
    const Chosen choice = chosen(reading);
    return json::write(choice.exercises.at(0).lines.at(0).confidence);
  };
  EXPECT_EQ(confidence(0.876, 0.9), "0.88");
  EXPECT_EQ(confidence(true, 0.5), "0.5");
  EXPECT_EQ(confidence(true, 1.0), "1");  // the first lowest, an integer
  EXPECT_EQ(confidence(false, "high"), "0");
  EXPECT_EQ(confidence(0.994, nullptr), "0.99");
  EXPECT_EQ(confidence(2, 3), "2");
  EXPECT_EQ(confidence("high", nullptr), "null");
}

TEST(ReadingChoice, MakesStatementsOfThePiecesOfMathematics) {
  const std::pair<std::vector<json::Value>, Seen> cases[] = {
      // Alternatives joined by words, or written side by side.
      {{math("x=2 \\text{ ou } x=3")}, {"# ", "x=2 ∨ x=3"}},
      {{math("x = 2 \\quad x = 3")}, {"# ", "x=2 ∨ x=3"}},
      {{math("x = 2 \\text{ or } x = 3 \\text{ or } x = 4")}, {"# ", "x=2 ∨ x=3 ∨ x=4"}},
      {{math("x = 2 \\text{ logo } x = 3")}, {"# ", "x=2", "x=3"}},
      {{math("x = 2 \\Rightarrow x = 3")}, {"# ", "x=2", "x=3"}},
      {{math("x + 1 \\quad 3")}, {"# ", "x+1", "3"}},
      // A chain of equalities over three lines.
      {{math("3(x+2)-4"), math("=3x+6-4"), math("=3x+2")}, {"# ", "3(x+2)-4", "> 3x+6-4", "> 3x+2"}},
      {{math("x = 2+3 = 5")}, {"# ", "x=2+3", "> x=5"}},
      {{math("2+3 = 5")}, {"# ", "2+3=5"}},
      {{math("2x+3=7"), math("2x=4")}, {"# ", "2x+3=7", "> 2x=4"}},
      {{math("2x+3=7"), words("\\(2x=4\\)")}, {"# ", "2x+3=7", "2x=4"}},
      {{math("(x+1)^2"), math("(x+1)^2 = x^2+2x+1")}, {"# ", "(x+1)^2", "> x^2+2x+1", "(x+1)^2 [repeat]"}},
      {{math("x = 3 > 0")}, {"# ", "x=3", ">0 [comparison]"}},
      {{math("x \\leq 2 = y")}, {"# ", "x≤2=y"}},
      // Mathematics inside sentences.
      {{words("O perímetro é \\(12\\) cm.")}, {"# ", "12 [mention]"}},
      {{words("Resposta: \\(x = 3\\)")}, {"# ", "x=3"}},
      {{words("Seja \\(x\\) tal que \\(x+1=4\\)")}, {"# ", "x+1=4", "x [mention]"}},
      {{words("Se \\(x=1\\) então \\(y=2\\)")}, {"# ", "x=1 [sentence]", "y=2 [sentence]"}},
      {{words("Em \\(x \\in [0, 2\\pi[\\) temos \\(x=1\\)")}, {"# ", "x=1", "x\\in[0,2\\pi[ [sentence]"}},
      {{math("x \\in [0, 2\\pi[")}, {"# ", "x\\in[0,2\\pi[ [sentence]"}},
      {{math("x ∈ ]0°; 90°]")}, {"# ", "x∈]0°;90°] [sentence]"}},
      // Going on, or not, from the line above.
      {{math("2x+1"), math("-3")}, {"# ", "2x+1", "> -3"}},
      {{math("2x+1"), math("+3")}, {"# ", "2x+1+3"}},
      {{math("x = 1 \\text{ ou } x = 2"), math("=3")}, {"# ", "x=1 ∨ x=2", "> 3"}},
      {{math("2x+1 \\text{ cm}"), math("+3")}, {"# ", "2x+1", "+3"}},
      {{math("2x+1 \\text{ cm}"), math("=3")}, {"# ", "2x+1", "> 3"}},
      // Conjunctions and alternatives written as signs.
      {{math("x=1 \\vee x=2")}, {"# ", "x=1 ∨ x=2"}},
      {{math("x=1 \\wedge y=2")}, {"# ", "x=1 ∧ y=2"}},
      {{math("x=1 \\wedge y=2=z")}, {"# ", "x=1∧y", "> x=2", "> x=z"}},
      // ... of equations and comparisons, each part one relation: kept whole,
      // not a chain with a comparison cut off its end.
      {{math("x^2 = 9 \\wedge x \\neq 3")}, {"# ", "x^2=9 ∧ x≠3"}},
      {{math("x = ±3 ∧ x ≠ 3")}, {"# ", "x=±3 ∧ x≠3"}},
      {{math("x ≠ 3 ∧ x = ±3")}, {"# ", "x≠3 ∧ x=±3"}},
      {{math("x = 2 \\vee x > 5")}, {"# ", "x=2 ∨ x>5"}},
      {{math("x = 3 ∧ 3 > 0 > y")}, {"# ", "x=3∧3", ">0>y [comparison]"}},
      // A named quantity before a chain, and a check.
      {{math("Δ = 9 - 8 = 1")}, {"# ", "Δ=9-8", "> Δ=1"}},
      {{math("\\Delta = 9 - 8 = 1")}, {"# ", "\\Delta", "> 9-8", "> 1"}},  // the command is no named quantity
      {{math("x = 2 : 3 \\cdot 2 = 6")}, {"# ", "x=2:3·2=6 ?"}},
  };
  for (const auto& [lines, expected] : cases) EXPECT_EQ(seen(chosen(page(lines))), expected) << page(lines);
}

TEST(ReadingChoice, FailsOnAStatementThatGivesNothing) {
  const auto made = choose(page({math("=")}));
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error(), (ChoiceError{"choice_incomplete", std::string(kNoLineNoReason), "="}));
  // The statement's text as written, not spelled; an "=" below a statement
  // with alternatives does not go on from it.
  EXPECT_EQ(choose(page({math("x=1 \\quad x=2"), math("=~")})).error().statement_text, "=~");
}

// Three whole pages as a recogniser reads them, each a few dozen records: the
// chosen exercises, lines and left-out entries are checked whole.
TEST(ReadingChoice, ChoosesTheExercisesOfWholePages) {
  for (const char* name : {"clean_page", "labelled_page", "alternatives_page"}) {
    const json::Value table = test::case_table(std::string("reading/") + name + ".json");
    const auto made = choose(table.at("reading"));
    ASSERT_TRUE(made.has_value()) << name << ": " << made.error().message;
    const json::Value got = json::to_value(*made);
    const json::Value& expected = table.at("chosen");
    EXPECT_TRUE(json::equal(got.at("unread"), expected.at("unread"))) << name << ": " << got.at("unread");
    EXPECT_EQ(got.contains("drawings"), expected.contains("drawings")) << name;
    if (got.contains("drawings") && expected.contains("drawings")) {
      EXPECT_TRUE(json::equal(got.at("drawings"), expected.at("drawings"))) << name << ": " << got.at("drawings");
    }
    ASSERT_EQ(got.at("exercises").size(), expected.at("exercises").size()) << name;
    for (std::size_t i = 0; i < got.at("exercises").size(); ++i) {
      const json::Value& exercise = got.at("exercises").at(i);
      EXPECT_TRUE(json::equal(exercise, expected.at("exercises").at(i)))
          << name << ", exercise " << i << ":\n" << exercise.dump(1);
    }
    EXPECT_TRUE(json::equal(got, expected)) << name;
  }
}

}  // namespace
}  // namespace choose_test
}  // namespace lumaro::marking::choice
