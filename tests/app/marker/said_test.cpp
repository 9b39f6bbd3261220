// The bounds of an exercise's marking, against a scripted notebook that
// accepts every line and finds every step right: lines past the hundredth,
// lines met once the notebook holds a hundred items, and drawn lines that
// could not be read get a blank mark with their code. (Right and wrong
// workings against the real notebook are in tests/cases/service_marking.json.)
#include <gtest/gtest.h>

#include "app/marker/said.hpp"
#include "app/marker/systems.hpp"
#include "core/json/record.hpp"
#include "core/reading/reading.hpp"
#include "tests/app/marker/fake_notebook.hpp"

namespace lumaro::service::marker {
namespace said_test {
namespace {

// A notebook whose document grows by one item per accepted line, and whose
// every check and recorded step is established.
struct Notebook {
  std::size_t items = 0;
  std::size_t given = 0;

  Answer answer(const std::string& name, const json::Value& args) {
    if (name == "create_notebook" || name == "open_notebook") return view();
    if (name == "review_math_items")
      return json::Value{{"items", {{{"meaning", {{"payload", {{"kind", "relation"}}}}}}}}};
    if (name == "accept_math_items") {
      ++items;
      ++given;
      return json::Value::object();
    }
    if (name == "append_working_step") {
      ++items;
      return json::Value::object();
    }
    if (name == "read_working_step")
      return json::Value{{"evidence", {{{"outcome", "established"}}}}, {"conclusion", {{"itemId", "c"}, {"id", "v"}}}};
    if (name == "run_math_operation" && args["operation"]["id"] == "check_identity")
      return json::Value{{"outcome", "established"}};
    return json::Value::object();
  }

  json::Value view() const {
    json::Value list = json::Value::array();
    for (std::size_t i = 0; i < items; ++i) list.push_back({{"itemId", std::to_string(i)}, {"versionId", "v"}});
    return json::Value{{"notebook", {{"id", "n"}, {"revision", 1}}},
                       {"draft", {{"id", "d"}}},
                       {"mathDocument", {{"document", {{"id", "doc"}, {"items", list}, {"workingStepIds", {"w"}}}}}},
                       {"mathReviewBatchId", "b"}};
  }
};

Task<Answer> answered(Notebook* notebook, std::string name, json::Value args) {
  co_return notebook->answer(name, args);
}

Said marked(Notebook& notebook, std::vector<LineIn> lines) {
  Send send = [&notebook](std::string name, json::Value args) {
    return answered(&notebook, std::move(name), std::move(args));
  };
  std::optional<app::Result<Said>> out;
  start<app::Result<Said>>(
      mark_said(send, std::move(lines), std::nullopt, {}, {}, &notation::Notation::portuguese()),
      [&out](app::Result<Said> said) { out.emplace(std::move(said)); });
  EXPECT_TRUE(out && *out);
  return std::move(**out);
}

TEST(MarkSaid, LinesPastTheHundredthAreTooLongToCheck) {
  Notebook notebook;
  // Lines alternate so that each step is a new line for the notebook.
  std::vector<LineIn> lines;
  for (int i = 0; i < 101; ++i) lines.push_back(LineIn{i % 2 == 0 ? "x = 1" : "2x = 2"});
  const Said said = marked(notebook, lines);
  ASSERT_EQ(said.marked.lines.size(), 101U);
  EXPECT_EQ(said.marked.lines[0].verdict, Verdict::Given);
  EXPECT_EQ(said.marked.lines[99].verdict, Verdict::Ok);
  EXPECT_EQ(said.marked.lines[100], Mark::blank("too_long"));
  EXPECT_EQ(said.notebook, "n");
}

TEST(MarkSaid, ANotebookOfAHundredItemsTakesNoMoreLines) {
  Notebook notebook;
  notebook.items = 99;  // the first line given makes a hundred
  const Said said = marked(notebook, {LineIn{"x = 1"}, LineIn{"2x = 2"}});
  EXPECT_EQ(said.marked.lines[0].verdict, Verdict::Given);
  EXPECT_EQ(said.marked.lines[1], Mark::blank("too_long"));
  EXPECT_EQ(said.marked.questions, 0U);
}

TEST(MarkSaid, ADrawnLineThatCouldNotBeReadKeepsItsCode) {
  Notebook notebook;
  LineIn drawn{"", "drawing_unreadable", false, true};
  const Said said = marked(notebook, {drawn, LineIn{"x = 1"}});
  EXPECT_EQ(said.marked.lines[0], Mark::blank("drawing_unreadable"));
  EXPECT_EQ(said.marked.lines[1].verdict, Verdict::Given);
  EXPECT_EQ(said.marked.lines[1].thread, 1U);
  EXPECT_EQ(notebook.given, 1U);
}

// ---- the driver's own rules, against a notebook whose answers the test sets

using testing::FakeNotebook;

std::string read(std::string_view text) {
  return lumaro::marking::reading::reading_in(text, notation::Notation::portuguese());
}

Said marked_by(FakeNotebook& notebook, std::vector<LineIn> lines, std::optional<std::string> problem = std::nullopt,
               std::vector<std::string> facts = {},
               std::vector<std::pair<std::size_t, std::string>> sentences = {}) {
  app::Result<Said> said = testing::now(mark_said(notebook.channel(), std::move(lines), std::move(problem),
                                                  std::move(facts), std::move(sentences),
                                                  &notation::Notation::portuguese()));
  EXPECT_TRUE(said) << (said ? "" : said.error().code);
  return said ? std::move(*said) : Said{};
}

// The "interval" argument of each equivalence question, by conclusion.
std::map<std::string, json::Value> intervals_asked(const FakeNotebook& notebook) {
  std::map<std::string, json::Value> out;
  for (const testing::Sent& sent : notebook.sent)
    if (sent.name == "run_math_operation" && sent.args["operation"]["id"] == "check_identity")
      out[sent.args["arguments"]["conclusion"].get<std::string>()] = sent.args["arguments"]["interval"];
  return out;
}

TEST(MarkSaidDriver, AnExerciseWithoutLinesStillGivesItsProblemAndFacts) {
  FakeNotebook notebook;
  const Said said = marked_by(notebook, {}, "2x + 1 = 7", {"x > 0"});
  EXPECT_EQ(said.marked, (Marked{22, 0, {}}));
  EXPECT_EQ(said.notebook, "n1");
  EXPECT_EQ(notebook.given(), (std::vector<std::string>{read("2x + 1 = 7"), read("x > 0")}));
}

TEST(MarkSaidDriver, AProblemOfTwoEquationsIsNoProblemItemAndTakesNoFacts) {
  FakeNotebook notebook;
  (void)marked_by(notebook, {}, "x + y = 3 \u2227 x \u2212 y = 1", {"x > 0"});
  // Only the system its two equations make, which has one solution.
  EXPECT_EQ(notebook.given(), (std::vector<std::string>{joined_system(read("x + y = 3"), read("x \u2212 y = 1"),
                                                                      notation::Notation::portuguese())}));
}

TEST(MarkSaidDriver, AnIntervalWrittenOnALineHoldsFromThatLineOn) {
  FakeNotebook notebook;
  // Every line is a step of the first: each is asked against it.
  notebook.check("g0", read("4x = 4"), "established");
  notebook.check("c0", read("x = 1"), "established");
  notebook.check("c1", read("3x = 3"), "established");
  const Said said = marked_by(notebook, {LineIn{"2x = 2"}, LineIn{"4x = 4"}, LineIn{"x = 1, x \u2208 [0, 2\u03c0]"},
                                         LineIn{"3x = 3"}});
  const auto asked = intervals_asked(notebook);
  EXPECT_EQ(asked.at(read("4x = 4")), json::Value());
  EXPECT_EQ(asked.at(read("x = 1")), "x \u2208 [0, 2\u03c0]");
  EXPECT_EQ(asked.at(read("3x = 3")), "x \u2208 [0, 2\u03c0]");
  // The line is marked as the claim it makes before its interval.
  EXPECT_EQ(said.marked.lines[2].verdict, Verdict::Ok);
  EXPECT_EQ(said.marked.lines[2].reading, std::nullopt);
}

TEST(MarkSaidDriver, AnIntervalASentenceStatesHoldsFromItsLineUntilALaterOne) {
  FakeNotebook notebook;
  notebook.check("g0", read("4x = 4"), "established");
  notebook.check("c0", read("x = 1"), "established");
  notebook.check("c1", read("3x = 3"), "established");
  notebook.check("c2", read("5x = 5"), "established");
  (void)marked_by(notebook, {LineIn{"2x = 2"}, LineIn{"4x = 4"}, LineIn{"x = 1"}, LineIn{"3x = 3"}, LineIn{"5x = 5"}},
                  std::nullopt, {},
                  {{2, "Resolva, x \u2208 [0, 2\u03c0]"}, {4, "x \u2208 [0, \u03c0]"}, {4, "x \u2208 ]0, \u03c0["}});
  const auto asked = intervals_asked(notebook);
  EXPECT_EQ(asked.at(read("4x = 4")), json::Value());
  EXPECT_EQ(asked.at(read("x = 1")), "x \u2208 [0, 2\u03c0]");
  EXPECT_EQ(asked.at(read("3x = 3")), "x \u2208 [0, 2\u03c0]");
  // Of two at the same line, the later one.
  EXPECT_EQ(asked.at(read("5x = 5")), "x \u2208 ]0, \u03c0[");
}

TEST(MarkSaidDriver, ACheckLongerThanTheNotebooksRoomIsTooLong) {
  // 97 items held and the equation given make 98: room for two members.
  FakeNotebook notebook(97);
  notebook.values[{"g97", json::write(json::Value{{"numerator", "3"}, {"denominator", "1"}})}] =
      json::Value{{"left", 7}, {"right", 7}, {"residual", 0}};
  const Said said = marked_by(notebook, {LineIn{"2x + 1 = 7"}, LineIn{"x = 3 : 2\u00b73 + 1 = 7 = 7"},
                                         LineIn{"x = 3 : 2\u00b73 + 1 = 7"}});
  EXPECT_EQ(said.marked.lines[1], Mark::blank("too_long"));
  // Two members fit; the notebook gives each the fixed residual −1, which
  // keeps neither the left side's 7 nor (for the second) changes again.
  const Mark& fits = said.marked.lines[2];
  EXPECT_EQ(fits.against, 0U);
  ASSERT_TRUE(fits.chain);
  ASSERT_EQ(fits.chain->size(), 2U);
  EXPECT_EQ((*fits.chain)[0], (Member{"2\u00b73 + 1", -1, 7, false}));
  EXPECT_EQ((*fits.chain)[1], (Member{"7", -1, -1, true}));
  EXPECT_EQ(fits.verdict, Verdict::Wrong);
  EXPECT_EQ(fits.solves, false);
}

TEST(MarkSaidDriver, ACheckValueThatIsNoNumberOrHasNoSidesIsLeftUnjudged) {
  FakeNotebook notebook;
  notebook.values[{"g0", json::write(json::Value{{"numerator", "5"}, {"denominator", "1"}})}] =
      json::Value{{"left", nullptr}, {"right", 7}, {"residual", nullptr}};
  const Said said =
      marked_by(notebook, {LineIn{"2x + 1 = 7"}, LineIn{"x = 5 : 2\u00b75 + 1 = 11"}, LineIn{"x = 1/0 : 2 = 2"}});
  EXPECT_EQ(said.marked.lines[1], Mark::blank("value_unavailable"));
  EXPECT_EQ(said.marked.lines[2], Mark::blank("interpretation_needed"));
}

TEST(MarkSaidDriver, TwoFirstLinesWithoutASolutionLeaveEveryLaterLineUnjudged) {
  FakeNotebook notebook;
  const Said said = marked_by(notebook, {LineIn{"x + y = 2"}, LineIn{"x + y = 3", std::nullopt, true}, LineIn{"x = 1"},
                                         LineIn{"x = 3 : 3 + y = 2"}});
  const std::vector<Mark>& marks = said.marked.lines;
  EXPECT_EQ(marks[0].verdict, Verdict::Given);
  for (const std::size_t p : {1U, 2U}) {
    EXPECT_EQ(marks[p].verdict, Verdict::Unjudged) << p;
    EXPECT_EQ(marks[p].code, "system_without_one_solution") << p;
  }
  // A check is read before any system: it looks for its equation.
  EXPECT_EQ(marks[3].code, std::nullopt);
  EXPECT_EQ(marks[3].against, 0U);
  // No system was given to the notebook, only the first line.
  EXPECT_EQ(notebook.given().front(), read("x + y = 2"));
}

TEST(MarkSaidDriver, TwoFirstLinesWithOneSolutionAreGivenAsOneSystem) {
  FakeNotebook notebook;
  (void)marked_by(notebook, {LineIn{"x + y = 3"}, LineIn{"x \u2212 y = 1", std::nullopt, true}});
  EXPECT_EQ(notebook.given().front(),
            joined_system(read("x + y = 3"), read("x \u2212 y = 1"), notation::Notation::portuguese()));
}

TEST(MarkSaidDriver, CodesOfAStepNoThreadTakes) {
  FakeNotebook notebook;
  // 2 cm against 20 mm: the notebook tells them apart only by putting in two
  // values, which a measure needs its units for.
  json::Value two_values = {{"witness", {{"values", {{{"symbolId", "s:x"}}, {{"symbolId", "s:c"}}}}}}};
  notebook.check("g0", read("x = 2 cm"), "refuted", two_values);
  const Said measured = marked_by(notebook, {LineIn{"2x = 4 cm"}, LineIn{"x = 2 cm", std::nullopt, true}});
  EXPECT_EQ(measured.marked.lines[1].code, "needs_context");
  EXPECT_EQ(measured.marked.lines[1].verdict, Verdict::Unjudged);
  EXPECT_EQ(measured.marked.lines[1].thread, 1U);

  // Joined to a line that started no thread, with nothing said of it.
  FakeNotebook empty;
  const Said unread = marked_by(empty, {LineIn{"y = 3 : 3 = 3"}, LineIn{"2y = 6", std::nullopt, true}});
  EXPECT_EQ(unread.marked.lines[0].code, "check_without_equation");
  EXPECT_EQ(unread.marked.lines[1].code, "premise_unread");
  EXPECT_EQ(unread.marked.lines[1].thread, 1U);
  EXPECT_EQ(empty.count("run_math_operation"), 0U);
}

TEST(MarkSaidDriver, AFirstLineTheProblemRefutesCarriesTheRightLinesOfItsThread) {
  FakeNotebook notebook;
  // g0 is the problem, g1 the first line; c0 the second line recorded.
  notebook.check("g0", read("2x = 8"), "refuted", {{"witness", {{"value", 4}, {"targetSymbolId", "s:x"}}}});
  notebook.check("g1", read("x = 4"), "established");
  notebook.check("c0", read("x + 1 = 5"), "established");
  notebook.check("g2", read("y + 1 = 3"), "established");
  const Said said = marked_by(notebook, {LineIn{"2x = 8"}, LineIn{"x = 4", std::nullopt, true}, LineIn{"y = 2"},
                                         LineIn{"y + 1 = 3", std::nullopt, true}, LineIn{"x + 1 = 5", std::nullopt, false}},
                              "2x + 1 = 7");
  const std::vector<Mark>& marks = said.marked.lines;
  ASSERT_EQ(marks.size(), 5U);
  EXPECT_EQ(marks[0].verdict, Verdict::Wrong);
  EXPECT_EQ(marks[0].problem, false);
  EXPECT_EQ(marks[0].thread, 0U);
  ASSERT_TRUE(marks[0].witness);
  EXPECT_EQ(marks[0].witness->symbol, "x");
  EXPECT_EQ(marks[1].verdict, Verdict::Ok);
  EXPECT_EQ(marks[1].thread, 0U);
  EXPECT_TRUE(marks[1].carried);
  // A thread of its own: right, but not carried from the first line.
  EXPECT_EQ(marks[3].verdict, Verdict::Ok);
  EXPECT_EQ(marks[3].thread, 2U);
  EXPECT_FALSE(marks[3].carried);
  EXPECT_EQ(marks[4].verdict, Verdict::Ok);
  EXPECT_EQ(marks[4].thread, 0U);
  EXPECT_TRUE(marks[4].carried);
}

}  // namespace
}  // namespace said_test
}  // namespace lumaro::service::marker
