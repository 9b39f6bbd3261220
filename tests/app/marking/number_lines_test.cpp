// Lines of numbers below a line of numbers, marked live ("mark_lines"), kept
// with a page written in the application ("write_page") and written for a
// practice, in a Portuguese and an English notebook. Two false lines of
// numbers have no solution alike, yet they are not one statement: a false
// line is never explained by a slip of the line above that it does not show
// (4 + 6 = 11 below 4 + 6 = 10 is no common factor left out), never counts as
// following the mistake of a false line above (6 − 1 = 4 below 7 − 3 = 5) and
// never holds against the false line above it. The slips such a line does
// show keep their names, and working that follows a mistake is still carried.
// A root of a negative number is no real value: the line that takes one says
// so where the line above has real solutions.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/practice/texts.hpp"
#include "app/service/service.hpp"
#include "app/store/store.hpp"
#include "core/budget/budget.hpp"
#include "core/interpret/interpret.hpp"
#include "core/lines/lines.hpp"
#include "core/notation/notation.hpp"
#include "core/reading/reading.hpp"
#include "core/slip_kinds/kinds.hpp"
#include "core/slips/candidates.hpp"
#include "tests/app/fake_page_photos.hpp"
#include "tests/app/page_extraction_fixture.hpp"
#include "tests/app/provided_service_fixture.hpp"

namespace lumaro::service::marking {
namespace number_lines_test {
namespace {

using store::testing_support::envelope;
using testing_support::FakePagePhotos;
using testing_support::page_readers;

struct Page {
  std::vector<std::string_view> written;
  // Each line as "verdict", "verdict[slip]", "ok(carried)".
  std::vector<std::string_view> marks;
};

// Pages whose marks are known, on every road and in both notations.
const std::vector<Page>& pages() {
  static const std::vector<Page> table = {
      // A false line below a true one, showing no slip of it.
      {{"4 + 6 = 10", "4 + 6 = 11"}, {"given", "wrong"}},
      {{"12 - 5 = 7", "12 - 5 = 6"}, {"given", "wrong"}},
      {{"6 + 9 = 15", "15 : 3 = 4"}, {"given", "wrong"}},
      {{"12 + 18 = 30", "30 / 5 = 5"}, {"given", "wrong"}},
      {{"8 + 4 = 12", "12 - 5 = 6"}, {"given", "wrong"}},
      {{"14 + 21 = 35", "35 : 7 = 6"}, {"given", "wrong"}},
      {{"6 + 8 = 14", "14 + 7 = 20"}, {"given", "wrong"}},
      {{"10 + 15 = 25", "25 · 4 = 90"}, {"given", "wrong"}},
      {{"2·(3 + 4) = 14", "2·(3 + 4) = 15"}, {"given", "wrong"}},
      {{"(2 + 3)^2 = 25", "(2 + 3)^2 = 24"}, {"given", "wrong"}},
      {{"1/2 + 1/3 = 5/6", "1/2 + 1/3 = 1/6"}, {"given", "wrong"}},
      {{"√9 = 3", "√9 = 4"}, {"given", "wrong"}},
      // A false line below a false one: wrong in itself, not carried.
      {{"10/2=5", "7-3=5", "6-1=4"}, {"given", "wrong", "wrong"}},
      {{"3*4=12", "2+2=5", "2+2=7"}, {"given", "wrong", "wrong"}},
      {{"2+2=5", "2+2=7"}, {"given", "wrong"}},
      {{"4! = 4", "4! = 25"}, {"given", "wrong"}},
      {{"√9 = 4", "√9 = 5"}, {"given", "wrong"}},
      {{"2^3 = 9", "2^2 = 5"}, {"given", "wrong"}},
      {{"1/2 + 1/3 = 2/5", "1/2 + 1/4 = 2/6"}, {"given", "wrong"}},
      // The same statement again holds against the line it restates.
      {{"2+2=5", "4 = 5"}, {"given", "ok"}},
      // The slips such lines show.
      {{"1/2 + 1/3 = 5/6", "1/2 + 1/3 = 2/5"}, {"given", "wrong[fractions-across]"}},
      {{"(2 + 3)^2 = 25", "4 + 9 = 25"}, {"given", "wrong[square-of-sum]"}},
      {{"(2 + 3)^2 = 25", "25 = 4 + 9"}, {"given", "wrong[square-of-sum]"}},
      {{"2·(3 + 4) = 14", "2·3 + 4 = 14"}, {"given", "wrong[term-not-multiplied]"}},
      {{"10 - (3 + 2) = 5", "10 - 3 + 2 = 5"}, {"given", "wrong[minus-first-term]"}},
      {{"2^3·2^2 = 32", "2^6 = 32"}, {"given", "wrong[exponents-multiplied]"}},
      {{"2x + 3 = 11", "2x = 14"}, {"given", "wrong[moved-keeps-sign]"}},
      // Working that follows a mistake, and a line of numbers that is right.
      {{"2x + 3 = 11", "2x = 9", "x = 9/2"}, {"given", "wrong", "ok(carried)"}},
      {{"10/2=5", "7-3=4"}, {"given", "ok"}},
  };
  return table;
}

// Lines above, true and false, with sums, differences, products, quotients,
// fractions, powers, roots and factorials, each with the lines of numbers
// below it that are false in themselves.
struct Above {
  std::string_view line;
  std::vector<std::string_view> below;
};

const std::vector<Above>& aboves() {
  static const std::vector<Above> table = {
      {"4 + 6 = 10", {"4 + 6 = 11", "4 + 6 = 16", "10 = 12"}},
      {"12 - 5 = 7", {"12 - 5 = 6", "12 - 5 = 17", "7 = 8"}},
      {"2·(3 + 4) = 14", {"2·(3 + 4) = 15", "2·3 + 4 = 15", "14 = 10"}},
      {"10 - (3 + 2) = 5", {"10 - (3 + 2) = 6", "10 - 3 + 2 = 15", "5 = 9"}},
      {"(2 + 3)^2 = 25", {"(2 + 3)^2 = 24", "4 + 9 = 24", "25 = 5"}},
      {"2^3·2^2 = 32", {"2^3·2^2 = 33", "2^6 = 33", "2^5 = 33"}},
      {"1/2 + 1/3 = 5/6", {"1/2 + 1/3 = 1/6", "2/5 = 5/7", "5/6 = 1"}},
      {"24 : 4 = 6", {"24 : 4 = 5", "6 = 7", "24 = 7"}},
      {"3·4 - 2 = 10", {"3·4 - 2 = 11", "3·2 = 10", "12 = 11"}},
      {"-3^2 + 10 = 1", {"-3^2 + 10 = 2", "9 + 10 = 20", "1 = 2"}},
      {"7 - 3 = 5", {"6 - 1 = 4", "7 - 3 = 6", "7 + 3 = 5"}},
      {"2 + 2 = 5", {"2 + 2 = 7", "4 = 6", "2·2 = 5 + 1"}},
      {"(2 + 3)^2 = 20", {"(2 + 3)^2 = 21", "4 + 9 = 21", "5^2 = 21"}},
      {"1/2 + 1/3 = 1", {"1/2 + 1/3 = 2", "2/5 = 3", "5/6 = 2"}},
      {"2·(3 + 4) = 12", {"2·(3 + 4) = 13", "2·3 + 4 = 13", "14 = 13"}},
  };
  return table;
}

std::string said(const json::Value& mark) {
  std::string text = mark["verdict"].get<std::string>();
  if (mark["slip"].is_object()) text += "[" + mark["slip"]["kind"].get<std::string>() + "]";
  if (mark["carried"].is_boolean() && mark["carried"].get<bool>()) text += "(carried)";
  return text;
}

std::vector<std::string> marks_of(const json::Value& lines) {
  std::vector<std::string> marks;
  for (const json::Value& line : lines) marks.push_back(said(line.contains("mark") ? line["mark"] : line));
  return marks;
}

// The values of the two sides of a line of numbers; none for any other line.
std::optional<std::pair<Rational, Rational>> values_of(const scalar::ScalarItem& line) {
  algebra::Budget budget = algebra::Budget::default_();
  const core::Result<algebra::lines::Sides> sides = algebra::lines::sides_at(line, {}, budget);
  if (!sides || !sides->left || !sides->right) return std::nullopt;
  return std::pair{*sides->left, *sides->right};
}

std::optional<scalar::ScalarItem> read(std::string_view text) {
  core::Result<scalar::Interpretation> read =
      scalar::interpret(lumaro::marking::reading::reading_in(text, notation::Notation::portuguese()), "s");
  if (!read) return std::nullopt;
  return std::move(read->item);
}

// The kinds of the slips whose lines, made from `above`, state the values of
// `below` (each side its own or the other's), and every kind in the running.
std::pair<std::set<std::string>, std::set<std::string>> shown(std::string_view above, std::string_view below) {
  std::set<std::string> showing;
  std::set<std::string> running;
  const std::optional<scalar::ScalarItem> start = read(above);
  const std::optional<scalar::ScalarItem> line = read(below);
  if (!start || !line) return {};
  const std::optional<std::pair<Rational, Rational>> written = values_of(*line);
  for (const slips::Candidate& candidate : slips::candidates_in(*start, "", notation::Notation::portuguese())) {
    const std::string kind(slips::id(candidate.slip));
    running.insert(kind);
    const std::optional<std::pair<Rational, Rational>> slipped = values_of(candidate.wrong);
    if (written && slipped &&
        (*written == *slipped || (written->first == slipped->second && written->second == slipped->first)))
      showing.insert(kind);
  }
  return {showing, running};
}

class NumberLines : public testing_support::ProvidedServiceTest {
 protected:
  void SetUp() override { open(page_readers(photos_.url())); }

  std::uint64_t revision() {
    auto guard = service_->store();
    return store::testing_support::notebook_revision(**guard, notebook_);
  }
  std::string id(std::string_view what) { return std::string(what) + "-" + std::to_string(++made_); }

  void open_notebook(std::string_view notation) {
    notebook_ = ok("create_notebook", {{"commandId", id("create")}, {"title", "Contas"}, {"notation", notation}})
        ["notebook"]["id"]
            .get<std::string>();
  }

  // The marks of the lines live, before the page is kept.
  std::vector<std::string> live(const std::vector<std::string_view>& written, std::string_view notation) {
    json::Value lines = json::Value::array();
    for (const std::string_view text : written)
      lines.push_back(lines.empty() ? json::Value{{"text", text}} : json::Value{{"text", text}, {"joined", true}});
    return marks_of(ok("mark_lines", {{"lines", lines}, {"notation", notation}})["lines"]);
  }

  // The one exercise of a page written in the application, as kept; with a
  // practice when one is given.
  json::Value kept(const std::vector<std::string_view>& written, const json::Value& practice = nullptr) {
    json::Value rows = json::Value::array();
    for (const std::string_view text : written) rows.push_back(text);
    json::Value payload{{"lines", rows}};
    if (!practice.is_null()) payload["practice"] = practice;
    const json::Value page = ok("write_page", envelope(id("write"), notebook_, revision(), payload));
    EXPECT_EQ(page["exercises"].size(), 1U) << page.dump();
    return page["exercises"][0];
  }

  FakePagePhotos photos_;
  std::string notebook_;
  int made_ = 0;
};

TEST_F(NumberLines, AreMarkedAsTheStatementsTheyAreLiveAndKeptInEachNotation) {
  for (const std::string_view notation : {std::string_view("pt"), std::string_view("en")}) {
    SCOPED_TRACE(notation);
    open_notebook(notation);
    for (const Page& page : pages()) {
      SCOPED_TRACE(page.written.back());
      const std::vector<std::string> expected(page.marks.begin(), page.marks.end());
      EXPECT_EQ(live(page.written, notation), expected) << "live";
      EXPECT_EQ(marks_of(kept(page.written)["lines"]), expected) << "kept";
    }
  }
}

// Below each line above, every false line of numbers is wrong, and the slip
// it is explained by, if any, is one whose line states its values: every
// candidate of the line above is in the running, and none is named for a
// line that does not show it.
TEST_F(NumberLines, AFalseLineIsExplainedOnlyByASlipItShows) {
  std::set<std::string> running;
  for (const std::string_view notation : {std::string_view("pt"), std::string_view("en")}) {
    SCOPED_TRACE(notation);
    open_notebook(notation);
    for (const Above& above : aboves()) {
      for (const std::string_view below : above.below) {
        SCOPED_TRACE(std::string(above.line) + " / " + std::string(below));
        const auto [showing, kinds] = shown(above.line, below);
        running.insert(kinds.begin(), kinds.end());
        for (const std::vector<std::string>& marks :
             {live({above.line, below}, notation), marks_of(kept({above.line, below})["lines"])}) {
          ASSERT_EQ(marks.size(), 2U);
          const std::string& mark = marks[1];
          ASSERT_TRUE(mark.starts_with("wrong")) << mark;
          if (mark == "wrong") continue;
          const std::string kind = mark.substr(6, mark.size() - 7);
          EXPECT_TRUE(showing.contains(kind)) << kind << " named for a line that does not show it";
        }
      }
    }
  }
  // The lines above put a good share of the slip finder's kinds in the running.
  EXPECT_GE(running.size(), 10U);
}

// The reason a line has no value at a solution of the line above is told.
TEST_F(NumberLines, ARootOfANegativeNumberIsNoRealValue) {
  for (const std::string_view notation : {std::string_view("pt"), std::string_view("en")}) {
    SCOPED_TRACE(notation);
    const json::Value marked =
        ok("mark_lines", {{"lines", json::Value::array({json::Value{{"text", "x^2+x-6=0"}},
                                                        json::Value{{"text", "x=(-1±√(1-24))/2"}, {"joined", true}}})},
                          {"notation", notation}});
    ASSERT_EQ(marked["lines"].size(), 2U) << marked.dump();
    const json::Value& mark = marked["lines"][1];
    EXPECT_EQ(mark["verdict"], "wrong") << mark.dump();
    EXPECT_EQ(mark["witness"]["solves"], "above") << mark.dump();
    EXPECT_EQ(mark["witness"]["because"], "negative_root") << mark.dump();
  }
}

// A practice of a calculation: its statement stands above the lines, and the
// lines of numbers below are judged as on any page.
TEST_F(NumberLines, AreMarkedAsTheStatementsTheyAreInAPractice) {
  struct Practised {
    std::string_view slip;
    std::string_view exercise;
    std::vector<std::string_view> written;
    std::vector<std::string_view> marks;
  };
  const Practised practised[] = {
      // 2 + 3·4 is 14.
      {"add-first", "P02a", {"2+3·4 = 14", "2+3·4 = 15"}, {"ok", "wrong"}},
      {"add-first", "P02a", {"2+3·4 = 14", "14 = 15"}, {"ok", "wrong"}},
      {"add-first", "P02a", {"2+3·4 = 20", "5·4 = 21"}, {"wrong[add-first]", "wrong"}},
      // 1/2 + 1/3 is 5/6.
      {"fractions-across", "P03a", {"1/2 + 1/3 = 2/5"}, {"wrong[fractions-across]"}},
      {"fractions-across", "P03a", {"1/2 + 1/3 = 5/6", "1/2 + 1/3 = 1/6"}, {"ok", "wrong"}},
      // 2^3·2^2 is 32.
      {"exponents-multiplied", "P04a", {"2^3·2^2 = 64", "2^6 = 65"}, {"wrong[exponents-multiplied]", "wrong"}},
  };
  for (const std::string_view notation : {std::string_view("pt"), std::string_view("en")}) {
    SCOPED_TRACE(notation);
    open_notebook(notation);
    for (const Practised& page : practised) {
      SCOPED_TRACE(page.written.back());
      const PracticeExercise* exercise = exercise_named(page.slip, page.exercise);
      ASSERT_NE(exercise, nullptr);
      const json::Value marked = kept(page.written, exercise->practice);
      EXPECT_EQ(marks_of(marked["lines"]), std::vector<std::string>(page.marks.begin(), page.marks.end()))
          << marked.dump();
    }
  }
}

}  // namespace
}  // namespace number_lines_test
}  // namespace lumaro::service::marking
