// Workings marked from outside, the two ways a caller reaches the claim
// reader: the "mark_lines" command and the page marking over a scratch run.
// Every line's mark is checked whole on what says what the line was judged
// against and how (verdict, thread, against, carried, returns, slip, witness,
// code), so a judge that picks the wrong premise or loses a fault between
// lines shows here even when the verdict happens to be right.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/marker/parts.hpp"
#include "app/marker/said.hpp"
#include "core/json/record.hpp"
#include "tests/app/marker/expected_marks.hpp"
#include "tests/app/marker/run_support.hpp"
#include "tests/support/service_fixture.hpp"

namespace lumaro::service::marker {
namespace page_claims_test {
namespace {

namespace fs = std::filesystem;
using lumaro::testing::ServiceFixture;
using testing::free_permits;
using testing::marking_folder;

using testing::drawn;
using testing::expect_marks;
using testing::joined;
using testing::Line;
using testing::mark;
using testing::number;
using testing::written;


const notation::Notation& pt() { return notation::Notation::portuguese(); }


// The run left nothing behind: no scratch folder, every permit free.
void expect_clean(ServiceFixture& fixture) {
  EXPECT_FALSE(fs::exists(marking_folder(fixture)));
  EXPECT_EQ(free_permits(fixture.service()), 2U);
}

// Marks the lines through "mark_lines", then as a page of one exercise, and
// checks both markings line by line.
void expect_both_ways(const std::string& what, const std::vector<Line>& lines) {
  ServiceFixture fixture;
  json::Value list = json::Value::array();
  for (const Line& line : lines)
    list.push_back({{"text", line.in.text}, {"joined", line.in.joined}, {"drawn", line.in.drawn}});
  const Answer answer = fixture.run("mark_lines", {{"lines", list}, {"notation", "pt"}});
  ASSERT_TRUE(answer.has_value()) << what << ": " << answer.error().code << " " << answer.error().message;
  expect_marks(what + " (mark_lines)", lines, (*answer)["lines"]);

  std::vector<LineIn> in;
  for (const Line& line : lines) in.push_back(line.in);
  auto units = fixture.await(
      mark_parts_said(fixture.service().shared_from_this(), {std::move(in)}, {}, {}, pt(), std::nullopt));
  ASSERT_TRUE(units.has_value()) << what << ": " << units.error().code << " " << units.error().message;
  ASSERT_EQ(units->size(), 1U) << what;
  EXPECT_EQ((*units)[0].positions, std::vector<std::size_t>{0}) << what;
  expect_marks(what + " (page)", lines, json::to_value((*units)[0].marked)["lines"]);
  expect_clean(fixture);
}

TEST(PageClaims, ASystemSolvedBySubstitutionCarriesAFaultThenReturns) {
  const json::Value in_system = {{"system", true}};
  const auto under = [&](json::Value more) {
    json::Value out = in_system;
    for (const auto& [key, value] : more.items()) out[key] = value;
    return out;
  };
  expect_both_ways(
      "substitution",
      {
          // The first two lines, joined, are the system: given by their place.
          written("x + y = 5", mark("given", 0, nullptr, in_system)),
          joined("x − y = 1", mark("given", 0, nullptr, in_system)),
          written("x = 5 − y", mark("ok", 0, nullptr, in_system)),
          written("5 − 2y = 1", mark("ok", 0, nullptr, in_system)),
          // 5 moved keeping its sign: the system gives y = 2, the line y = −3.
          // The slip is named in the line's own letter, y, though the
          // system's letter is x.
          written("−2y = 1 + 5",
                  mark("wrong", 0, nullptr,
                       under({{"witness", "<any>"}, {"slip", {{"kind", "moved-keeps-sign"}}}}))),
          // Right from the wrong line, not from the system: carried from it.
          written("y = −3", mark("ok", 0, 4, under({{"carried", true}}))),
          // Right from the wrong line together with the first equation.
          written("x = 8", mark("ok", 0, 4, under({{"carried", true}}))),
          // Back on the system's own working: the fault is gone.
          written("−2y = −4", mark("ok", 0, nullptr, under({{"returns", true}}))),
          written("y = 2", mark("ok", 0, nullptr, in_system)),
          written("x = 3", mark("ok", 0, nullptr, in_system)),
      });
}

TEST(PageClaims, AVertexWrittenWithTheSignOfItsAbscissaChanged) {
  const json::Value formula = {{"kind", "vertex"}, {"lines", {0}}, {"function", "y=x^2-4x+3"}};
  expect_both_ways("a vertex", {
                                   written("y = x^2 - 4x + 3", mark("given", 0, nullptr)),
                                   written("V = (2; −1)", mark("ok", 0, 0, {{"formula", formula}})),
                                   written("V = (−2; −1)",
                                           mark("wrong", 0, 0,
                                                {{"formula", formula},
                                                 {"witness", "<any>"},
                                                 {"slip",
                                                  {{"kind", "vertex-sign"},
                                                   {"values", {{"asked", "(2;-1)"}, {"marked", "(-2;-1)"}}},
                                                   {"right", "V(2;-1)"}}}})),
                               });
}

TEST(PageClaims, ADrawnAxisAgainstTheAxisOfTheParabolaAbove) {
  const json::Value formula = {{"kind", "axis"}, {"lines", {0}}, {"function", "y=x^2-4x+3"}};
  const std::vector<Line> lines = {
      written("y = x^2 - 4x + 3", mark("given", 0, nullptr)),
      drawn("x = 2", mark("ok", 0, nullptr, {{"formula", formula}})),
      drawn("x = −2", mark("wrong", 0, nullptr,
                           {{"formula", formula},
                            {"witness", "<any>"},
                            {"slip", {{"kind", "vertex-sign"}, {"values", {{"axis", "x=-2"}}}, {"right", nullptr}}}})),
  };
  expect_both_ways("an axis", lines);

  // Both axes are asked against the axis the coefficients give, written as
  // the learner should have worked it out.
  ServiceFixture fixture;
  auto drafts = std::make_shared<std::vector<std::string>>();
  auto equivalences = std::make_shared<std::vector<std::string>>();
  Send inner = send_to(fixture.service().shared_from_this());
  Send watching = [inner, drafts, equivalences](std::string name, json::Value args) {
    const json::Value& seen = args;
    if (name == "save_expression_draft" && seen.at("payload").at("expression").is_string())
      drafts->push_back(seen.at("payload").at("expression").get<std::string>());
    if (name == "run_math_operation" && args["operation"]["id"] == "check_identity" &&
        args["arguments"]["relation"] == "equivalent")
      equivalences->push_back(args["arguments"]["conclusion"].get<std::string>());
    return inner(std::move(name), std::move(args));
  };
  std::vector<LineIn> in;
  for (const Line& line : lines) in.push_back(line.in);
  app::Result<Said> said = fixture.await(mark_said(watching, std::move(in), std::nullopt, {}, {}, &pt()));
  ASSERT_TRUE(said) << said.error().code;
  EXPECT_EQ(std::count(drafts->begin(), drafts->end(), "x=-(-4)/(2·(1))"), 2);
  EXPECT_EQ(equivalences->size(), 2U);
}

TEST(PageClaims, TwoThreadsAndALineBackOnTheSoundOne) {
  expect_both_ways("two threads",
                   {
                       written("2x + 1 = 7", mark("given", 0, nullptr)),
                       joined("2x = 6", mark("ok", 0, 0)),
                       // Follows from nothing above, in x as in y: a thread of its own.
                       written("y + 2 = 7", mark("given", 2, nullptr)),
                       joined("y = 6", mark("wrong", 2, 2, {{"witness", {{"symbol", "y"}, {"value", number(5)}}}})),
                       // The sound line again, after the wrong one.
                       joined("y = 5", mark("ok", 2, 2, {{"returns", true}})),
                       // The first thread goes on from where it stopped.
                       written("x = 3", mark("ok", 0, 1)),
                   });
}

TEST(PageClaims, APageOfThreeExercisesInOneScratchRun) {
  ServiceFixture fixture;
  const std::vector<std::vector<Line>> page = {
      {written("2x + 1 = 7", mark("ok", 0, nullptr, {{"problem", true}})), joined("2x = 6", mark("ok", 0, 0)),
       joined("x = 3", mark("ok", 0, 1))},
      // A check of the answer above: a part of the first exercise.
      {written("x = 3 : 2·3 + 1 = 7", mark("ok", nullptr, 0, {{"solves", true}}))},
      // New working that follows from nothing above.
      {written("3y = 12", mark("given", 0, nullptr, {{"problem", nullptr}})), joined("y = 4", mark("ok", 0, 0))},
  };
  std::vector<std::vector<LineIn>> exercises;
  for (const auto& exercise : page) {
    exercises.emplace_back();
    for (const Line& line : exercise) exercises.back().push_back(line.in);
  }
  auto units = fixture.await(
      mark_parts_said(fixture.service().shared_from_this(), std::move(exercises), {}, {}, pt(), "2x + 1 = 7"));
  ASSERT_TRUE(units.has_value()) << units.error().code << " " << units.error().message;
  ASSERT_EQ(units->size(), 2U);
  EXPECT_EQ((*units)[0].positions, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ((*units)[1].positions, (std::vector<std::size_t>{2}));
  std::vector<Line> first = page[0];
  first.insert(first.end(), page[1].begin(), page[1].end());
  expect_marks("the first unit", first, json::to_value((*units)[0].marked)["lines"]);
  expect_marks("the second unit", page[2], json::to_value((*units)[1].marked)["lines"]);
  expect_clean(fixture);
}

// Lines the reader does not judge, each with the code that says why, against
// the real scratch notebook.
TEST(PageClaims, CodesOfLinesLeftUnjudged) {
  struct Case {
    const char* name;
    std::vector<Line> lines;
  };
  // A hundred lines the caller already knew unreadable, then one past the
  // bound: the bound is tried before the caller's code.
  std::vector<Line> long_page;
  for (int i = 0; i < 100; ++i)
    long_page.push_back({LineIn{"", "drawing_unreadable", false, true}, mark("unjudged", nullptr, nullptr,
                                                                               {{"code", "drawing_unreadable"}})});
  long_page.push_back({LineIn{"", "drawing_unreadable", false, true},
                       mark("unjudged", nullptr, nullptr, {{"code", "too_long"}})});
  long_page.push_back(written("x = 1", mark("unjudged", nullptr, nullptr, {{"code", "too_long"}})));
  const json::Value no_system = mark("unjudged", nullptr, nullptr, {{"code", "system_without_one_solution"}});
  const std::vector<Case> cases = {
      {"past the hundredth line", long_page},
      {"a preset code among judged lines",
       {written("2x = 6", mark("given", 0, nullptr)),
        {LineIn{"x = 3", "drawing_unreadable", true, false},
         mark("unjudged", nullptr, nullptr, {{"code", "drawing_unreadable"}})},
        written("x = 3", mark("ok", 0, 0))}},
      {"parallel lines",
       {written("x + y = 2", mark("given", 0, nullptr)), joined("x + y = 3", no_system), written("x = 1", no_system)}},
      {"a check with no working above",
       {written("x = 3 : 2·3 + 1 = 7", mark("unjudged", nullptr, nullptr, {{"code", "check_without_equation"}}))}},
  };
  ServiceFixture fixture;
  for (const Case& c : cases) {
    std::vector<LineIn> in;
    for (const Line& line : c.lines) in.push_back(line.in);
    auto units = fixture.await(
        mark_parts_given(fixture.service().shared_from_this(), {std::move(in)}, {}, pt(), std::nullopt));
    ASSERT_TRUE(units.has_value()) << c.name << ": " << units.error().code << " " << units.error().message;
    ASSERT_EQ(units->size(), 1U) << c.name;
    expect_marks(c.name, c.lines, json::to_value((*units)[0].marked)["lines"]);
  }
  expect_clean(fixture);
}

}  // namespace
}  // namespace page_claims_test
}  // namespace lumaro::service::marker
