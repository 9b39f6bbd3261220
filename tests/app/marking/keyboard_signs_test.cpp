// Lines typed the keyboard's way ("+-" and "+/-" for ±, "!=" for ≠) through
// the command runner, marked on each road a line takes: a photographed page
// read by a fake page-photo service on 127.0.0.1 ("mark_page"), a page
// written in the application with typed rows and with handwritten rows
// ("write_page"), and the live marking of the lines being written
// ("mark_lines"), in a Portuguese and an English notebook. The same lines
// with the signs themselves, and wrong lines, are the controls. Where "+-" or
// "!=" right after an operand (a letter, a digit, a closing bracket, a
// factorial, a degree, a percent) can also be the two signs it is made of,
// the line is read the way under which the working holds, and the lines after
// it follow that reading; a line neither reading holds is wrong. A ± under "≠"
// says the value is neither.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/service/service.hpp"
#include "app/store/store.hpp"
#include "tests/app/fake_page_photos.hpp"
#include "tests/app/marking/page_reading.hpp"
#include "tests/app/page_extraction_fixture.hpp"
#include "tests/app/provided_service_fixture.hpp"

namespace lumaro::service::marking {
namespace keyboard_signs_test {
namespace {

using store::testing_support::add_page;
using store::testing_support::envelope;
using testing_support::FakePagePhotos;
using testing_support::page_readers;
using testing_support::record;
using testing_support::Reply;
using namespace std::chrono_literals;

struct Lines {
  std::vector<std::string_view> written;
  // Each line's verdict, and its code when it is not marked.
  std::vector<std::string_view> marks;
  // The one notation the lines are written in; empty for both.
  std::string_view notation;
};

const std::vector<Lines>& cases() {
  static const std::vector<Lines> lines = {
      // Two square roots, with the keyboard's signs and with the sign itself.
      {{"x^2=25", "x=+-5"}, {"given", "ok"}},
      {{"x^2=25", "x = +/- 5"}, {"given", "ok"}},
      {{"x^2=25", "x=±5"}, {"given", "ok"}},
      {{"x^2-4x+1=0", "x = 2 +- √3"}, {"given", "ok"}},
      {{"x^2-4x+1=0", "x = 2 ± √3"}, {"given", "ok"}},
      // Inequations.
      {{"4 != 2x", "2 != x"}, {"given", "ok"}},
      {{"6 != 2x", "3 != x"}, {"given", "ok"}},
      {{"4 ≠ 2x", "2 ≠ x"}, {"given", "ok"}},
      {{"6 ≠ 2x", "3 ≠ x"}, {"given", "ok"}},
      // A plus and a negative number set apart.
      {{"-3 + -2", "-5"}, {"given", "ok"}},
      // Factorials not in doubt.
      {{"2·3 = 6", "4! = 24"}, {"given", "ok"}},
      {{"5! = 120", "4! = 20"}, {"given", "wrong"}},
      // A line of numbers alone is read first as a factorial and an equals
      // sign, and where that does not hold, as two numbers set apart, which
      // the marker does not check ("3 ≠ 5" is not judged) unless they are the
      // same number: a line in doubt is wrong only when it is wrong both
      // ways, as "4!=4" is.
      {{"5! = 120", "4!=20"}, {"given", "unjudged:interpretation_needed"}},
      {{"5! = 120", "4!=25"}, {"given", "unjudged:interpretation_needed"}},
      {{"5! = 120", "4! = 25"}, {"given", "wrong"}},
      {{"5! = 120", "4!=4"}, {"given", "wrong"}},
      {{"2·3 = 6", "3!=5"}, {"given", "unjudged:interpretation_needed"}},
      {{"2·3 = 6", "3! = 5"}, {"given", "wrong"}},
      {{"2·3 = 6", "1/2!=3"}, {"given", "unjudged:interpretation_needed"}},
      {{"2·3 = 6", "1/2!=1/2"}, {"given", "ok"}},
      {{"2·3 = 6", "1/2!=1/4"}, {"given", "unjudged:interpretation_needed"}},
      {{"1/2!=1/2"}, {"given"}},
      {{"50%!=0,5"}, {"given"}, "pt"},
      {{"50%!=0.5"}, {"given"}, "en"},
      {{"30°!=0,5"}, {"given"}, "pt"},
      {{"30°!=0.5"}, {"given"}, "en"},
      // A wrong line after a line in doubt is wrong.
      {{"4!=24", "5! = 100"}, {"given", "wrong"}},
      {{"4! = 24", "5! = 100"}, {"given", "wrong"}},
      {{"2·3 = 6", "4!=24", "5! = 100"}, {"given", "ok", "wrong"}},
      // "4!=2x" holds both ways, and the working goes on from the factorial.
      {{"4!=2x", "x=12"}, {"given", "ok"}},
      {{"4!=2x", "x=2"}, {"given", "wrong"}},
      {{"4!=24", "5!=120"}, {"given", "ok"}},
      {{"4! = 24", "5! = 120"}, {"given", "ok"}},
      // A ± under "≠": the value is neither, the domain of a rational function.
      {{"x^2-9 ≠ 0", "x ≠ ±3"}, {"given", "ok"}},
      {{"x^2-9 != 0", "x != +-3"}, {"given", "ok"}},
      {{"x^2-9 ≠ 0", "x ≠ 3 ∧ x ≠ -3"}, {"given", "ok"}},
      {{"|x| ≠ 3", "x ≠ ±3"}, {"given", "ok"}},
      {{"|x| != 3", "x != +/- 3"}, {"given", "ok"}},
      {{"x^2-4 ≠ 0", "x ≠ ±3"}, {"given", "wrong"}},
      {{"x^2-9 ≠ 0", "x != +-9"}, {"given", "wrong"}},
      {{"x^2=9", "x=±3"}, {"given", "ok"}},
      // ... also as one condition of a conjunction.
      {{"x > 0 ∧ x^2 ≠ 9", "x > 0 ∧ x ≠ ±3"}, {"given", "ok"}},
      {{"x > 0 ∧ x^2 != 9", "x > 0 ∧ x != +-3"}, {"given", "ok"}},
      {{"x > 0 ∧ x^2 ≠ 4", "x > 0 ∧ x ≠ ±3"}, {"given", "wrong"}},
      // ... and beside an equation as its values with one left out: "x = ±3 ∧
      // x ≠ 3" is x = −3, the solution of an equation whose denominator
      // leaves 3 out.
      {{"(x^2-9)/(x-3)=0", "x = ±3 ∧ x ≠ 3", "x = -3"}, {"given", "ok", "ok"}},
      {{"(x^2-9)/(x-3)=0", "x = +-3 ∧ x ≠ 3", "x = -3"}, {"given", "ok", "ok"}},
      {{"(x^2-9)/(x-3)=0", "x = +-3 ∧ x != 3", "x=-3"}, {"given", "ok", "ok"}},
      {{"x^2 = 9 ∧ x ≠ 3", "x = ±3 ∧ x ≠ 3", "x = -3"}, {"given", "ok", "ok"}},
      {{"(x^2-9)/(x-3)=0", "x = ±3 ∧ x ≠ 3", "x = 3"}, {"given", "ok", "wrong"}},
      {{"(x^2-9)/(x-3)=0", "x = ±3 ∧ x ≠ -3"}, {"given", "wrong"}},
      {{"(x^2-9)/(x+3)=0", "x = ±3 ∧ x ≠ 3"}, {"given", "wrong"}},
      {{"x^2=9", "x = ±3 ∧ x ≠ 3"}, {"given", "wrong"}},
      // The quadratic formula typed unspaced puts "+-" after an operand.
      {{"x^2-7x+10=0", "x=(7+-√(49-40))/2", "x=(7±3)/2", "x=5 ∨ x=2"}, {"given", "ok", "ok", "ok"}},
      {{"x^2-7x+10=0", "x=(7 +- √(49-40))/2", "x=(7±3)/2", "x=5 ∨ x=2"}, {"given", "ok", "ok", "ok"}},
      {{"x^2-7x+10=0", "x=(7±√(49-40))/2", "x=(7±3)/2", "x=5 ∨ x=2"}, {"given", "ok", "ok", "ok"}},
      {{"x^2-7x+10=0", "x=(7+-√(49-40))/2", "x=(7±3)/2", "x=5 ∨ x=3"}, {"given", "ok", "ok", "wrong"}},
      {{"x^2-6x+4=0", "x=3+-√5", "x=3+√6 ∨ x=3-√6"}, {"given", "ok", "wrong"}},
      {{"x^2-6x+4=0", "x=3±√5", "x=3+√6 ∨ x=3-√6"}, {"given", "ok", "wrong"}},
      {{"x^2-4x+1=0", "x=2+-√3"}, {"given", "ok"}},
      // A sign slipped in the discriminant: the root of a negative number is
      // no real value, so the line gives none of the real solutions above
      // (with none above, there is nothing to tell it from).
      {{"x^2+x-6=0", "x=(-1+-√(1-24))/2"}, {"given", "wrong"}},
      {{"x^2+x-6=0", "x=(-1±√(1-24))/2"}, {"given", "wrong"}},
      {{"x^2+x-6=0", "x=(-1+-√(1+23))/2"}, {"given", "wrong"}},
      {{"x^2+x+6=0", "x=(-1±√(1-24))/2"}, {"given", "unjudged:root_unavailable"}},
      // A line in doubt holds as the signs, as written, or neither way.
      {{"x^2-6x+6=0", "x=3+-√3"}, {"given", "ok"}},
      {{"x^2-4x+1=0", "x=3+-√3"}, {"given", "wrong"}},
      {{"x-1=-6", "x=-3+-2"}, {"given", "ok"}},
      {{"x-1=-6", "x=-3+(-2)"}, {"given", "ok"}},
      {{"x+3=1", "x=-3+-2"}, {"given", "wrong"}},
      // "+-" right after a degree or a percent is also a plus and a negative
      // number: "35°−5°" holds, so the line is right; the signs themselves,
      // the sign set apart and a line wrong both ways are the controls.
      {{"x-30°=0", "x=35°+-5°"}, {"given", "ok"}},
      {{"x-30°=0", "x=35°+(-5°)"}, {"given", "ok"}},
      {{"x-30°=0", "x=35°±5°"}, {"given", "wrong"}},
      {{"x-30°=0", "x=35° +- 5°"}, {"given", "wrong"}},
      {{"x-30°=0", "x=35°+-15°"}, {"given", "wrong"}},
      {{"x=0,2", "x=30%+-10%"}, {"given", "ok"}, "pt"},
      {{"x=0.2", "x=30%+-10%"}, {"given", "ok"}, "en"},
      {{"x-3=0", "x=4+-1"}, {"given", "ok"}},
      {{"x=3", "x=5+-2"}, {"given", "ok"}},
      {{"x=3", "x=5±2"}, {"given", "wrong"}},
      {{"5x=1", "x=30%+-10%"}, {"given", "ok"}},
      {{"5x=1", "x=30%+(-10%)"}, {"given", "ok"}},
      {{"5x=1", "x=30%±10%"}, {"given", "wrong"}},
      {{"5x=1", "x=30%+-20%"}, {"given", "wrong"}},
  };
  return lines;
}

std::vector<std::string> marks_of(const json::Value& lines) {
  std::vector<std::string> marks;
  for (const json::Value& line : lines) {
    const json::Value& mark = line.contains("mark") ? line["mark"] : line;
    std::string said = mark["verdict"].get<std::string>();
    if (said == "unjudged" && mark["code"].is_string()) said += ":" + mark["code"].get<std::string>();
    marks.push_back(std::move(said));
  }
  return marks;
}

class KeyboardSigns : public testing_support::ProvidedServiceTest {
 protected:
  void SetUp() override { open(page_readers(photos_.url())); }

  std::uint64_t revision(const std::string& notebook) {
    auto guard = service_->store();
    return store::testing_support::notebook_revision(**guard, notebook);
  }
  std::string id(std::string_view what) { return std::string(what) + "-" + std::to_string(++made_); }

  std::string made_notebook(std::string_view notation) {
    return ok("create_notebook", {{"commandId", id("create")}, {"title", "Teclado"}, {"notation", notation}})
        ["notebook"]["id"]
            .get<std::string>();
  }
  // A notebook for the written pages and one for the photographed pages, of
  // the notation.
  void open_notebooks(std::string_view notation) {
    written_ = made_notebook(notation);
    photographs_ = made_notebook(notation);
  }

  // The marks of the lines live, before the page is kept.
  std::vector<std::string> live(const Lines& page, std::string_view notation) {
    json::Value lines = json::Value::array();
    for (const std::string_view text : page.written)
      lines.push_back(lines.empty() ? json::Value{{"text", text}} : json::Value{{"text", text}, {"joined", true}});
    return marks_of(ok("mark_lines", {{"lines", lines}, {"notation", notation}})["lines"]);
  }

  // The marks of a page written in the application, typed or by hand.
  std::vector<std::string> written(const Lines& page, bool by_hand) {
    json::Value rows = json::Value::array();
    for (const std::string_view text : page.written) {
      if (!by_hand) {
        rows.push_back(text);
        continue;
      }
      rows.push_back({{"read", text},
                      {"ink", {{"strokes", {"10 10 20 20 30 15"}}, {"width", 300}, {"height", 60}}},
                      {"confidence", 0.99}});
    }
    const json::Value kept = ok("write_page", envelope(id("write"), written_, revision(written_), {{"lines", rows}}));
    return marks_of(kept["exercises"][0]["lines"]);
  }

  // The marks of a photographed page that the reader reads as the lines.
  std::vector<std::string> photographed(const Lines& page) {
    json::Value lines = json::Value::array();
    int y = 40;
    for (const std::string_view text : page.written) lines.push_back(record("math", text, y += 40));
    Reply reply;
    reply.body = json::write(json::Value{{"text", "a page"}, {"line_data", lines}, {"confidence", 0.9}, {"request_id", id("r")}});
    photos_.reply(std::move(reply));
    std::string version;
    {
      auto guard = service_->store();
      version = add_page(**guard, photographs_, static_cast<std::uint32_t>(++made_));
    }
    ok("extract_pages", envelope(id("extract"), photographs_, revision(photographs_), {{"pageVersionIds", {version}}}));
    std::string extraction;
    // The job has ended once the attempt is complete and no extraction runs.
    for (int tries = 0; tries < 6000 && extraction.empty(); ++tries) {
      const json::Value listed = ok("list_page_extractions", {{"notebookId", photographs_}, {"pageVersionId", version}});
      if (listed["attempts"].size() == 1 && listed["attempts"][0]["status"] == "complete" &&
          ok("page_extraction_activity", json::Value::object()).is_null())
        extraction = listed["attempts"][0]["id"].get<std::string>();
      else
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(extraction.empty()) << "the page was not read";
    const json::Value marked = ok(
        "mark_page", envelope(id("mark"), photographs_, revision(photographs_),
                              {{"pageVersionId", version}, {"extractionId", extraction}}));
    EXPECT_EQ(marked["exercises"].size(), 1U) << marked.dump();
    return marks_of(marked["exercises"][0]["lines"]);
  }

  FakePagePhotos photos_;
  std::string written_;
  std::string photographs_;
  int made_ = 0;
};

TEST_F(KeyboardSigns, AreReadAsTheSignsOnEveryRoadOfALineInEachNotation) {
  for (const std::string_view notation : {std::string_view("pt"), std::string_view("en")}) {
    SCOPED_TRACE(notation);
    open_notebooks(notation);
    for (const Lines& page : cases()) {
      if (!page.notation.empty() && page.notation != notation) continue;
      SCOPED_TRACE(page.written.back());
      const std::vector<std::string> expected(page.marks.begin(), page.marks.end());
      EXPECT_EQ(live(page, notation), expected) << "live";
      EXPECT_EQ(written(page, false), expected) << "typed";
      EXPECT_EQ(written(page, true), expected) << "by hand";
      EXPECT_EQ(photographed(page), expected) << "photographed";
    }
  }
}

// A line read only one way says how it was read; a line in doubt, marked
// alike both ways, claims no reading.
TEST_F(KeyboardSigns, ALineSaysHowItsSignsWereRead) {
  const json::Value marked =
      ok("mark_lines", {{"lines", json::Value::array({json::Value{{"text", "4 != 2x"}},
                                                      json::Value{{"text", "2 != x"}, {"joined", true}},
                                                      json::Value{{"text", "3!=6"}, {"joined", true}}})},
                        {"notation", "en"}});
  ASSERT_EQ(marked["lines"].size(), 3U) << marked.dump();
  EXPECT_EQ(marked["lines"][0]["reading"], "4 ≠ 2x");
  EXPECT_EQ(marked["lines"][1]["reading"], "2 ≠ x");
  EXPECT_TRUE(marked["lines"][2]["reading"].is_null()) << marked.dump();
}

// A ± under "≠" reads as both conditions; a line in doubt whose reading
// decided its mark says the reading taken, as the signs or as written with
// its signs in doubt set apart; a line of numbers that holds as written
// claims none.
TEST_F(KeyboardSigns, ALineInDoubtSaysTheReadingTaken) {
  struct Reading {
    std::string_view first;
    std::string_view second;
    std::optional<std::string_view> reading;
  };
  const Reading readings[] = {
      {"x^2-9 != 0", "x != +-3", "x ≠ +3 ∧ x ≠ −3"},
      {"x^2-9 ≠ 0", "x ≠ ±3", "x ≠ +3 ∧ x ≠ −3"},
      {"x+3=1", "x=-3+-2", "((x) − (-3+2))·((x) − (-3−2)) = 0"},
      // Judged as written, a line says so with its signs in doubt set apart:
      // drawn with a ± it would gain a root.
      {"x-1=-6", "x=-3+-2", "x=-3+ -2"},
      {"x-3=0", "x=4+-1", "x=4+ -1"},
      {"x=3", "x=5+-2", "x=5+ -2"},
      {"x-30°=0", "x=35°+-5°", "x=35°+ -5°"},
      {"x=0,2", "x=30%+-10%", "x=30%+ -10%"},
      {"2·3 = 6", "4!=24", std::nullopt},
  };
  for (const Reading& line : readings) {
    SCOPED_TRACE(line.second);
    const json::Value marked = ok(
        "mark_lines", {{"lines", json::Value::array({json::Value{{"text", line.first}},
                                                     json::Value{{"text", line.second}, {"joined", true}}})},
                       {"notation", "pt"}});
    ASSERT_EQ(marked["lines"].size(), 2U) << marked.dump();
    const json::Value& reading = marked["lines"][1]["reading"];
    if (line.reading)
      EXPECT_EQ(reading, *line.reading);
    else
      EXPECT_TRUE(reading.is_null()) << marked.dump();
  }
}

// A line in degrees is explained in degrees: the value tried, the sides of a
// line that weighs angles and the solutions of the line keep the degree sign
// (drawn from "latex" beside each fraction); a line without degrees, and the
// sides of one that weighs sines, keep bare numbers.
TEST_F(KeyboardSigns, ALineInDegreesIsExplainedInDegrees) {
  struct Degrees {
    std::string_view first;
    std::string_view second;
    // The value tried, the values on the second line's sides (left then
    // right, relation by relation), and its solutions: as drawn.
    std::string_view tried;
    std::vector<std::string_view> sides;
    std::vector<std::string_view> solutions;
  };
  const Degrees cases[] = {
      {"x-30°=0", "x=36°+-5°", "30°", {"30°", "41°", "30°", "31°"}, {"31°", "41°"}},
      {"x-30°=0", "x=36°±5°", "30°", {"30°", "41°", "30°", "31°"}, {"31°", "41°"}},
      {"x-30=0", "x=36±5", "30", {"30", "41", "30", "31"}, {"31", "41"}},
  };
  // A value as the explanation draws it: its "latex", else its fraction.
  const auto drawn = [](const json::Value& value) {
    if (value.contains("latex")) return value["latex"].get<std::string>();
    const std::string denominator = value["denominator"].get<std::string>();
    return value["numerator"].get<std::string>() + (denominator == "1" ? "" : "/" + denominator);
  };
  for (const Degrees& line : cases) {
    SCOPED_TRACE(line.second);
    const json::Value marked = ok(
        "mark_lines", {{"lines", json::Value::array({json::Value{{"text", line.first}},
                                                     json::Value{{"text", line.second}, {"joined", true}}})},
                       {"notation", "pt"}});
    ASSERT_EQ(marked["lines"].size(), 2U) << marked.dump();
    const json::Value& mark = marked["lines"][1];
    ASSERT_EQ(mark["verdict"], "wrong") << marked.dump();
    const json::Value& witness = mark["witness"];
    EXPECT_EQ(drawn(witness["value"]), line.tried);
    std::vector<std::string> sides;
    for (const json::Value& related : witness["here"]["relations"]) {
      sides.push_back(drawn(related["left"]));
      sides.push_back(drawn(related["right"]));
    }
    EXPECT_EQ(sides, std::vector<std::string>(line.sides.begin(), line.sides.end())) << witness.dump();
    std::vector<std::string> solutions;
    for (const json::Value& value : mark["worth"]["values"]) solutions.push_back(drawn(value));
    EXPECT_EQ(solutions, std::vector<std::string>(line.solutions.begin(), line.solutions.end())) << mark.dump();
  }
}

// The lines in doubt are carried down the page as readings of its working,
// so there is no count past which they go unchecked: the thirteenth line in
// doubt is judged as the first.
TEST_F(KeyboardSigns, PastADozenLinesInDoubtAreJudgedAsTheFirst) {
  json::Value lines = json::Value::array({json::Value{{"text", "x^2-6x+6=0"}}});
  std::vector<std::string> expected = {"given"};
  for (int n = 1; n <= 14; ++n) {
    lines.push_back(json::Value{{"text", "x=3+-√3"}, {"joined", true}});
    expected.emplace_back("ok");
  }
  EXPECT_EQ(marks_of(ok("mark_lines", {{"lines", lines}, {"notation", "en"}})["lines"]), expected);
}

// A page typed with the keyboard's signs, and the same page written with ±
// and ≠: blocks of a quadratic solved by the formula, a domain that leaves
// out ±3 and factorials, every one of its lines but the equations in doubt.
json::Value page_of(std::size_t count, bool signs) {
  const std::vector<std::pair<std::string_view, std::string_view>> block = {
      {"x^2-7x+10=0", "x^2-7x+10=0"}, {"x=(7+-√(49-40))/2", "x=(7±√(49-40))/2"}, {"x=(7+-3)/2", "x=(7±3)/2"},
      {"x=5 ∨ x=2", "x=5 ∨ x=2"},     {"x^2-9 != 0", "x^2-9 ≠ 0"},               {"x!=+-3", "x≠±3"},
      {"x^2-6x+4=0", "x^2-6x+4=0"},   {"x=3+-√5", "x=3±√5"},                     {"4!=24", "4! = 24"},
      {"5!=120", "5! = 120"}};
  json::Value lines = json::Value::array();
  for (std::size_t i = 0; i < count; ++i) {
    const auto& [typed, plain] = block[i % block.size()];
    const std::size_t at = i % block.size();
    const bool starts = at == 0 || at == 4 || at == 6 || at == 8;
    lines.push_back(json::Value{{"text", signs ? typed : plain}, {"joined", !starts}});
  }
  return lines;
}

// The questions a marking asks grow with the page, not with the page times
// its lines in doubt: a page typed with the keyboard's signs asks at most
// twice the questions of the same page written with ± and ≠, at 20 lines and
// at 40, and from 20 to 40 lines grows no faster than the page to the power
// 1.2 (counts, the same on any machine).
TEST_F(KeyboardSigns, LinesInDoubtCostAboutWhatTheSignsCost) {
  // Each page's marks are the marks of its twin; the answer counts the questions.
  const auto questions = [&](std::size_t count, bool signs) {
    const json::Value marked = ok("mark_lines", {{"lines", page_of(count, signs)}, {"notation", "en"}});
    const json::Value twin = ok("mark_lines", {{"lines", page_of(count, !signs)}, {"notation", "en"}});
    EXPECT_EQ(marks_of(marked["lines"]), marks_of(twin["lines"])) << count;
    return marked["questions"].get<std::uint64_t>();
  };
  const std::uint64_t typed_short = questions(20, true);
  const std::uint64_t plain_short = questions(20, false);
  const std::uint64_t typed_long = questions(40, true);
  const std::uint64_t plain_long = questions(40, false);
  std::printf("questions: typed %llu and %llu, with the signs %llu and %llu\n",
              static_cast<unsigned long long>(typed_short), static_cast<unsigned long long>(typed_long),
              static_cast<unsigned long long>(plain_short), static_cast<unsigned long long>(plain_long));
  EXPECT_LE(typed_short, 2 * plain_short);
  EXPECT_LE(typed_long, 2 * plain_long);
  EXPECT_LE(static_cast<double>(typed_long), static_cast<double>(typed_short) * std::pow(2.0, 1.2));
}

// Runs of lines in doubt are judged line by line as the same page written
// without doubt (its twin) up to the limit the twin itself meets: lines that
// restate x = 3 ± √5 in a letter k, the first line among them or not, typed
// "+-" on their first 11, 12 or all lines, and lines right only as written
// (x = 4 + −1 after x − 3 = 0), at 11 to 40 lines and at 99; each costs at
// most twice the questions of its twin.
TEST_F(KeyboardSigns, RunsOfLinesInDoubtAreJudgedAsTheirTwins) {
  struct Page {
    std::string_view first;  // empty: the first line is one of the run
    std::string_view typed;
    std::string_view twin;
    std::size_t count;
    std::size_t in_doubt;  // how many of the run's lines are typed in doubt
  };
  const Page pages[] = {
      {"x^2-6x+4=0", "x=(3k+-√(5k²))/k", "x=(3k±√(5k²))/k", 20, 11},
      {"x^2-6x+4=0", "x=(3k+-√(5k²))/k", "x=(3k±√(5k²))/k", 20, 12},
      {"x^2-6x+4=0", "x=(3k+-√(5k²))/k", "x=(3k±√(5k²))/k", 20, 20},
      {"", "x=(3k+-√(5k²))/k", "x=(3k±√(5k²))/k", 20, 20},
      {"", "x=(3k+-√(5k²))/k", "x=(3k±√(5k²))/k", 40, 40},
      {"x^2-6x+4=0", "x=3+-√5", "x=3±√5", 40, 40},
      {"", "x=3+-√5", "x=3±√5", 11, 11},
      {"x-3=0", "x=4+-1", "x=4+ -1", 40, 40},
      {"x-3=0", "x=4+-1", "x=4+ -1", 30, 12},
      // ... and a page as long as a page is marked.
      {"x-3=0", "x=4+-1", "x=4+ -1", 99, 33},
      {"x-3=0", "x=4+-1", "x=4+ -1", 99, 98},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(std::string(page.typed) + " " + std::to_string(page.count) + " " + std::to_string(page.in_doubt));
    json::Value typed = json::Value::array();
    json::Value twin = json::Value::array();
    if (!page.first.empty()) {
      typed.push_back(json::Value{{"text", page.first}});
      twin.push_back(json::Value{{"text", page.first}});
    }
    for (std::size_t n = 0; typed.size() < page.count; ++n) {
      const bool joined = !typed.empty();
      typed.push_back(json::Value{{"text", n < page.in_doubt ? page.typed : page.twin}, {"joined", joined}});
      twin.push_back(json::Value{{"text", page.twin}, {"joined", joined}});
    }
    const json::Value marked = ok("mark_lines", {{"lines", typed}, {"notation", "en"}});
    const json::Value as_twin = ok("mark_lines", {{"lines", twin}, {"notation", "en"}});
    const std::vector<std::string> twin_marks = marks_of(as_twin["lines"]);
    ASSERT_EQ(twin_marks.size(), page.count);
    EXPECT_EQ(marks_of(marked["lines"]), twin_marks);
    EXPECT_LE(marked["questions"].get<std::uint64_t>(), 2 * as_twin["questions"].get<std::uint64_t>());
  }
}

}  // namespace
}  // namespace keyboard_signs_test
}  // namespace lumaro::service::marking
