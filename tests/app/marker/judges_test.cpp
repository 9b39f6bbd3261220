// The judges of lines under a system, written points and axes of symmetry,
// each driven line by line over a real scratch service, as the claim reader
// hands them lines: the mark of each line starts blank, and the state the
// reader keeps between lines (the system, the named points, the threads) is
// kept by the test.
#include <gtest/gtest.h>

#include "app/marker/axes.hpp"
#include "app/marker/points.hpp"
#include "app/marker/run.hpp"
#include "app/marker/system_lines.hpp"
#include "app/marker/systems.hpp"
#include "core/reading/points.hpp"
#include "core/reading/reading.hpp"
#include "tests/support/service_fixture.hpp"

namespace lumaro::service::marker {
namespace judges_test {
namespace {

using lumaro::testing::ServiceFixture;

const notation::Notation& pt() { return notation::Notation::portuguese(); }

std::string read(std::string_view text) { return lumaro::marking::reading::reading_in(text, pt()); }

// A scratch notebook of its own in a scratch service over a fresh store, and
// the lines of one exercise with their marks.
class MarkerJudges : public ::testing::Test {
 protected:
  void SetUp() override {
    app::Result<Scratch> made = frame::make_scratch(fixture_.service());
    ASSERT_TRUE(made.has_value());
    scratch_.emplace(std::move(*made));
    app::Result<std::shared_ptr<AppService>> opened = frame::open_scratch(fixture_.service(), *scratch_);
    ASSERT_TRUE(opened.has_value());
    service_ = std::move(*opened);
    app::Result<Engine> engine = fixture_.await(Engine::open(send_to(service_), &pt()));
    ASSERT_TRUE(engine.has_value()) << engine.error().message;
    engine_.emplace(std::move(*engine));
  }

  void TearDown() override {
    engine_.reset();
    service_.reset();
    if (scratch_) scratch_->remove();
  }

  // The next line of the exercise, with the blank mark the reader starts it with.
  std::size_t write(std::string text, bool drawn = false) {
    lines_.push_back(LineIn{std::move(text), std::nullopt, false, drawn});
    marks_.push_back(Mark::blank());
    const std::string reading = read(lines_.back().text);
    if (reading != lines_.back().text) marks_.back().reading = reading;
    return lines_.size() - 1;
  }

  json::Value give(std::string text) {
    app::Result<Given> given = fixture_.await(engine_->give(std::move(text)));
    EXPECT_TRUE(given.has_value());
    EXPECT_TRUE(given && given->item) << (given ? given->code : given.error().code);
    return given && given->item ? *given->item : json::Value();
  }

  // A written relation taken as the start of a thread of working.
  std::size_t start_thread(std::string text) {
    const std::size_t line = write(std::move(text));
    Thread thread;
    thread.premise = give(read(lines_[line].text));
    thread.alternative = thread.premise;
    thread.against = line;
    thread.alternative_line = line;
    thread.id = line;
    thread.searchable = true;
    claims_.start(std::move(thread), line);
    marks_[line].verdict = Verdict::Given;
    marks_[line].thread = line;
    return line;
  }

  ServiceFixture fixture_;
  std::optional<Scratch> scratch_;
  std::shared_ptr<AppService> service_;
  std::optional<Engine> engine_;
  std::vector<LineIn> lines_;
  std::vector<Mark> marks_;
  Claims claims_;
};

// ---- lines under a system ----------------------------------------------------------------

class SystemLineJudge : public MarkerJudges {
 protected:
  // The system of the two equations in force, as the reader builds it.
  void system_of_two(std::string_view first, std::string_view second) {
    system_.first = read(first);
    system_.second = read(second);
    system_.item = give(joined_system(first, second, pt()));
  }

  // Judges the next line; whether it was judged.
  bool judge(std::string text, bool drawn = false) {
    const std::size_t line = write(std::move(text), drawn);
    app::Result<bool> judged =
        fixture_.await(judge_system(*engine_, lines_, marks_, line, read(lines_[line].text), system_, leading_));
    EXPECT_TRUE(judged.has_value()) << judged.error().code << ": " << judged.error().message;
    return judged && *judged;
  }

  SystemPage system_;
  std::size_t leading_ = 0;
};

struct Expected {
  Verdict verdict;
  std::optional<std::size_t> against;
  bool carried = false;
  bool returns = false;
};

void expect_line(const Mark& mark, const Expected& expected, std::size_t line) {
  SCOPED_TRACE("line " + std::to_string(line));
  EXPECT_EQ(mark.verdict, expected.verdict);
  EXPECT_EQ(mark.against, expected.against);
  EXPECT_EQ(mark.carried, expected.carried);
  EXPECT_EQ(mark.returns, expected.returns);
  EXPECT_EQ(mark.thread, 0U);
  EXPECT_EQ(mark.system, true);
}

TEST_F(SystemLineJudge, TheLearnersWorkingUnderASystemFromTheProblem) {
  system_of_two("x + y = 3", "x \u2212 y = 1");  // x = 2, y = 1
  struct Case {
    std::string text;
    Expected expected;
  };
  const std::vector<Case> cases = {
      // Written as the second equation: a restatement, given.
      {"x \u2212 y = 1", {Verdict::Given, std::nullopt}},
      {"2x = 6", {Verdict::Wrong, std::nullopt}},
      // The wrong line in another form: carried from it.
      {"x = 3", {Verdict::Ok, 1U, true}},
      // The wrong line with the first equation: carried through their system.
      {"y = 0", {Verdict::Ok, 1U, true}},
      // Sound again: it returns, and the fault is gone.
      {"x = 2", {Verdict::Ok, std::nullopt, false, true}},
      // What the old fault implied is now simply wrong.
      {"x = 3", {Verdict::Wrong, std::nullopt}},
      {"y = 1", {Verdict::Ok, std::nullopt, false, true}},
  };
  for (const Case& c : cases) EXPECT_TRUE(judge(c.text)) << c.text;
  for (std::size_t line = 0; line < cases.size(); ++line) expect_line(marks_[line], cases[line].expected, line);
  // A wrong consequence shows where it fails and what it is worth.
  ASSERT_TRUE(marks_[1].witness.has_value());
  EXPECT_EQ(marks_[1].worth["kind"], "solutions");
  EXPECT_FALSE(system_.fault.has_value());
  EXPECT_TRUE(system_.latest.has_value());
}

TEST_F(SystemLineJudge, TheFirstTwoLinesAreTheSystemWhateverTheySay) {
  system_of_two("x + y = 3", "x \u2212 y = 1");
  leading_ = 2;
  EXPECT_TRUE(judge("x + y = 3"));
  EXPECT_TRUE(judge("x \u2212 y = 1"));
  // Below them, a line written like an equation is still a restatement.
  EXPECT_TRUE(judge("x + y = 3"));
  for (std::size_t line = 0; line < 3; ++line) expect_line(marks_[line], {Verdict::Given, std::nullopt}, line);
  EXPECT_EQ(engine_->questions, 0U);
  EXPECT_TRUE(system_.latest.has_value());
}

TEST_F(SystemLineJudge, AWrongLineAmongTheLeadingOnesIsGivenByItsPosition) {
  system_of_two("x + y = 3", "x \u2212 y = 1");
  leading_ = 2;
  EXPECT_TRUE(judge("x + y = 3"));
  EXPECT_TRUE(judge("2x = 17"));
  expect_line(marks_[1], {Verdict::Given, std::nullopt}, 1);
}

TEST_F(SystemLineJudge, ADrawnLineIsTheGraphOfTheEquationOfItsSlope) {
  system_of_two("y = 2x + 1", "y = \u2212x + 4");  // x = 1, y = 3
  struct Case {
    std::string text;
    Expected expected;
  };
  const std::vector<Case> cases = {
      {"y = \u2212x + 4", {Verdict::Ok, 1U}},
      {"y = 2x + 1", {Verdict::Ok, 0U}},
      // The second equation's slope, drawn through the wrong point.
      {"y = \u2212x + 5", {Verdict::Wrong, 1U}},
      // No slope of either, the first one's point on the y axis.
      {"y = 3x + 1", {Verdict::Wrong, 0U}},
  };
  for (const Case& c : cases) EXPECT_TRUE(judge(c.text, true)) << c.text;
  for (std::size_t line = 0; line < cases.size(); ++line) expect_line(marks_[line], cases[line].expected, line);
  ASSERT_TRUE(marks_[2].witness.has_value());
  // A graph is not a consequence: it leaves no fault behind.
  EXPECT_FALSE(system_.fault.has_value());
}

TEST_F(SystemLineJudge, ADrawnLineThatIsNoStraightLineIsAConsequence) {
  system_of_two("x + y = 3", "x \u2212 y = 1");
  EXPECT_TRUE(judge("x = 2", true));
  expect_line(marks_[0], {Verdict::Ok, std::nullopt}, 0);
  EXPECT_EQ(engine_->questions, 1U);
}

TEST_F(SystemLineJudge, ALineTheNotebookCannotSettleIsLeftToTheOtherJudges) {
  system_of_two("x + y = 3", "x \u2212 y = 1");
  EXPECT_FALSE(judge("2 + 3"));
  EXPECT_EQ(marks_[0].verdict, Verdict::Unjudged);
  EXPECT_FALSE(marks_[0].system.has_value());
  EXPECT_FALSE(marks_[0].thread.has_value());
}

// ---- written points and vertices ---------------------------------------------------------

class PointJudge : public MarkerJudges {
 protected:
  void judge(std::string text) {
    const std::size_t line = write(std::move(text));
    const std::optional<lumaro::marking::reading::Point> point = lumaro::marking::reading::point_of_in(lines_[line].text, pt());
    ASSERT_TRUE(point.has_value()) << lines_[line].text;
    judge(line, *point);
  }

  void judge(std::size_t line, lumaro::marking::reading::Point point) {
    app::Status judged = fixture_.await(judge_point(*engine_, lines_, marks_, claims_, line, std::move(point),
                                                    problem_point_, problem_plain_, {}, named_,
                                                    read(lines_[line].text)));
    ASSERT_TRUE(judged.has_value()) << judged.error().code << ": " << judged.error().message;
  }

  std::optional<json::Value> problem_point_;
  std::optional<std::string> problem_plain_;
  std::map<std::string, NamedPoint> named_;
};

TEST_F(PointJudge, ANamedPointIsGivenThenLaterPointsOfItsNameLieOnIt) {
  judge("A = (1; 2)");
  judge("B = (3; \u22124)");
  judge("A = (1; 2)");
  judge("B = (3; 4)");
  EXPECT_EQ(marks_[0].verdict, Verdict::Given);
  EXPECT_EQ(marks_[0].thread, 0U);
  EXPECT_FALSE(marks_[0].against.has_value());
  EXPECT_EQ(marks_[1].verdict, Verdict::Given);
  EXPECT_EQ(marks_[2].verdict, Verdict::Ok);
  EXPECT_EQ(marks_[2].thread, 0U);
  EXPECT_EQ(marks_[2].against, 0U);
  EXPECT_FALSE(marks_[2].problem.has_value());
  EXPECT_EQ(marks_[3].verdict, Verdict::Wrong);
  EXPECT_EQ(marks_[3].thread, 1U);
  EXPECT_EQ(marks_[3].against, 1U);
  EXPECT_TRUE(marks_[3].witness.has_value());
  // The name stays with the line that first gave it.
  ASSERT_EQ(named_.size(), 2U);
  EXPECT_EQ(named_.at("A").line, 0U);
  // A name written again keeps only its latest line among the points.
  EXPECT_EQ(claims_.points, (std::vector<std::size_t>{2, 3}));
}

TEST_F(PointJudge, AnExerciseThatIsAPointIsWhatEveryNewPointIsJudgedAgainst) {
  problem_point_ = give(read("(1; 2)"));
  struct Case {
    std::string text;
    Verdict verdict;
    bool problem;
  };
  const std::vector<Case> cases = {
      {"(1; 2)", Verdict::Ok, true},
      {"P = (2; 1)", Verdict::Wrong, false},
      {"Q(1; 2)", Verdict::Ok, true},
  };
  for (const Case& c : cases) judge(c.text);
  for (std::size_t line = 0; line < cases.size(); ++line) {
    SCOPED_TRACE(cases[line].text);
    EXPECT_EQ(marks_[line].verdict, cases[line].verdict);
    EXPECT_EQ(marks_[line].thread, line);
    EXPECT_FALSE(marks_[line].against.has_value());
    EXPECT_EQ(marks_[line].problem, cases[line].problem);
  }
  // Judged points are no given names.
  EXPECT_TRUE(named_.empty());
  EXPECT_EQ(claims_.points, (std::vector<std::size_t>{0, 1, 2}));
}

TEST_F(PointJudge, TheVertexUnderAParabolaIsJudgedAgainstTheVertexFormula) {
  start_thread("y = x\u00b2 \u2212 4x + 3");
  judge("V = (2; \u22121)");
  judge("V = (\u22122; \u22121)");
  judge("V = (2; 1)");
  const json::Value formula = {{"function", "y=x^2-4x+3"}, {"kind", "vertex"}, {"lines", {0}}};
  for (std::size_t line = 1; line <= 3; ++line) {
    SCOPED_TRACE(line);
    EXPECT_EQ(marks_[line].thread, 0U);
    EXPECT_EQ(marks_[line].against, 0U);
    EXPECT_EQ(marks_[line].formula, formula);
    EXPECT_FALSE(marks_[line].problem.has_value());
  }
  EXPECT_EQ(marks_[1].verdict, Verdict::Ok);
  EXPECT_EQ(marks_[2].verdict, Verdict::Wrong);
  EXPECT_EQ(marks_[2].slip, (json::Value{{"kind", "vertex-sign"},
                                         {"values", {{"asked", "(2;-1)"}, {"marked", "(-2;-1)"}}},
                                         {"right", "V(2;-1)"}}));
  // Another wrong vertex is no sign slip.
  EXPECT_EQ(marks_[3].verdict, Verdict::Wrong);
  EXPECT_NE(text_at(marks_[3].slip, {"kind"}), "vertex-sign");
  // Vertices are not names given.
  EXPECT_TRUE(named_.empty());
}

TEST_F(PointJudge, TheExercisesParabolaGivesTheVertexWhenNoneIsAbove) {
  problem_plain_ = read("y = x\u00b2 \u2212 4x + 3");
  judge("V(2; \u22121)");
  EXPECT_EQ(marks_[0].verdict, Verdict::Ok);
  EXPECT_EQ(marks_[0].thread, 0U);
  EXPECT_FALSE(marks_[0].against.has_value());
  EXPECT_EQ(marks_[0].problem, true);
  EXPECT_EQ(marks_[0].formula, (json::Value{{"function", "y=x^2-4x+3"}, {"kind", "vertex"}, {"lines", json::Value::array()}}));
}

TEST_F(PointJudge, OnlyACapitalVIsAVertex) {
  // A lower-case name is no written point at all.
  EXPECT_FALSE(lumaro::marking::reading::point_of_in("v = (2; \u22121)", pt()).has_value());
  // A point of another name under the parabola lies on the parabola, with no
  // vertex formula shown.
  start_thread("y = x\u00b2 \u2212 4x + 3");
  judge("P = (2; \u22121)");
  judge("(0; 4)");
  const std::size_t v = write("(2; \u22121)");
  judge(v, lumaro::marking::reading::Point{"2", "-1", "v"});
  for (std::size_t line = 1; line <= 3; ++line) {
    SCOPED_TRACE(line);
    EXPECT_EQ(marks_[line].against, 0U);
    EXPECT_EQ(marks_[line].thread, 0U);
    EXPECT_FALSE(marks_[line].formula.has_value());
  }
  EXPECT_EQ(marks_[1].verdict, Verdict::Ok);
  EXPECT_EQ(marks_[2].verdict, Verdict::Wrong);
  EXPECT_EQ(marks_[3].verdict, Verdict::Ok);
}

// ---- axes of symmetry --------------------------------------------------------------------

class AxisJudge : public MarkerJudges {
 protected:
  bool judge(std::string text) {
    const std::size_t line = write(std::move(text), true);
    app::Result<bool> judged = fixture_.await(
        judge_axis(*engine_, lines_, marks_, claims_, line, read(lines_[line].text), problem_plain_));
    EXPECT_TRUE(judged.has_value()) << judged.error().code << ": " << judged.error().message;
    return judged && *judged;
  }

  std::optional<std::string> problem_plain_;
};

TEST_F(AxisJudge, TheAxisOfTheParabolaAboveAndItsSignSlip) {
  start_thread("y = x\u00b2 \u2212 4x + 3");
  struct Case {
    std::string text;
    Verdict verdict;
    json::Value slip;
  };
  const std::vector<Case> cases = {
      {"x = 2", Verdict::Ok, nullptr},
      {"x = \u22122", Verdict::Wrong, {{"kind", "vertex-sign"}, {"values", {{"axis", "x=-2"}}}, {"right", nullptr}}},
      {"x = -2", Verdict::Wrong, {{"kind", "vertex-sign"}, {"values", {{"axis", "x=-2"}}}, {"right", nullptr}}},
      {"x = 4", Verdict::Wrong, nullptr},
  };
  for (const Case& c : cases) EXPECT_TRUE(judge(c.text)) << c.text;
  const json::Value formula = {{"function", "y=x^2-4x+3"}, {"kind", "axis"}, {"lines", {0}}};
  for (std::size_t at = 0; at < cases.size(); ++at) {
    const Mark& mark = marks_[at + 1];
    SCOPED_TRACE(cases[at].text);
    EXPECT_EQ(mark.verdict, cases[at].verdict);
    EXPECT_EQ(mark.thread, 0U);
    EXPECT_EQ(mark.formula, formula);
    EXPECT_EQ(mark.slip, cases[at].slip);
    EXPECT_EQ(mark.witness.has_value(), cases[at].verdict == Verdict::Wrong);
  }
}

TEST_F(AxisJudge, TheExercisesParabolaWhenNoneIsAbove) {
  problem_plain_ = read("y = 2x\u00b2 + 4x");
  EXPECT_TRUE(judge("x = \u22121"));
  EXPECT_TRUE(judge("x = 1"));
  EXPECT_EQ(marks_[0].verdict, Verdict::Ok);
  EXPECT_EQ(marks_[0].formula, (json::Value{{"function", "y=2x^2+4x"}, {"kind", "axis"}, {"lines", json::Value::array()}}));
  EXPECT_EQ(marks_[1].verdict, Verdict::Wrong);
  EXPECT_EQ(marks_[1].slip["values"]["axis"], "x=1");
}

TEST_F(AxisJudge, WithoutAParabolaNothingIsAsked) {
  struct Case {
    std::string name;
    std::optional<std::string> above;
    std::optional<std::string> problem;
  };
  const std::vector<Case> cases = {
      {"nothing above", std::nullopt, std::nullopt},
      {"a straight line above", "y = 2x + 1", std::nullopt},
      {"a straight line as the exercise", std::nullopt, "y=2x+1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lines_.clear();
    marks_.clear();
    claims_ = Claims{};
    problem_plain_ = c.problem;
    if (c.above) start_thread(*c.above);
    const std::uint64_t asked = engine_->questions;
    EXPECT_FALSE(judge("x = 2"));
    EXPECT_EQ(marks_.back().verdict, Verdict::Unjudged);
    EXPECT_FALSE(marks_.back().thread.has_value());
    EXPECT_FALSE(marks_.back().formula.has_value());
    EXPECT_EQ(engine_->questions, asked);
  }
}

}  // namespace
}  // namespace judges_test
}  // namespace lumaro::service::marker
