// The practice table as a whole: its ids, groups, order of slips and kinds of
// exercise, and every exercise written on a page the way the writing screen
// sends it with the exercise's practice reference, the exercise's own line
// and its right answer marking clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/practice/texts.hpp"
#include "app/service/runner.hpp"
#include "app/service/service.hpp"
#include "app/store/store.hpp"
#include "core/slip_kinds/kinds.hpp"
#include "tests/app/fake_page_photos.hpp"
#include "tests/app/page_extraction_fixture.hpp"
#include "tests/app/provided_service_fixture.hpp"

namespace lumaro::service::marking {
namespace practice_table_test {
namespace {

using store::testing_support::envelope;
using testing_support::FakePagePhotos;
using testing_support::page_readers;

// The slips the table trains, in the order the slip finder first shows them.
constexpr std::string_view kSlipOrder[] = {
    "minus-square",         "add-first",            "fractions-across",     "exponents-multiplied",
    "minus-first-term",     "moved-keeps-sign",     "one-member",           "proportion-in-line",
    "square-of-sum",        "difference-as-square", "square-not-offset",    "root-lost",
    "factor-signs",         "square-of-difference", "term-not-multiplied",  "one-term-divided",
    "term-cancelled",       "minus-a-negative",     "minus-times-minus",    "difference-reversed",
    "coefficient-sign",     "quotient-reversed",    "term-inside-fraction", "coefficient-in-power",
    "part-not-raised",      "power-of-negative",    "unlike-terms",         "product-of-ends",
    "decimal-point",        "square-by-its-ends",   "divided-by-unknown",   "product-not-zero",
    "minus-lost",           "exponents-divided",    "exponents-added",      "zero-power-zero",
    "negative-power-negative", "square-not-rooted", "root-of-sum",          "simplified-one-part",
    "denominator-kept",     "divisor-not-inverted", "sign-became-equals",   "sign-not-turned",
    "lcm-as-product",       "lcm-gcd-swapped",      "division-as-product",  "percent-as-whole",
    "common-factor-left",   "negative-factor-signs", "cube-by-its-ends",    "power-by-its-ends",
    "remainder-dropped",    "formula-minus-b",      "discriminant-sign",    "inside-for-outside",
    "one-end-lost",         "excluded-kept",        "absolute-one-case",    "absolute-one-side",
    "substitution-sign",    "members-not-alike",    "coordinates-swapped",  "coordinate-sign",
    "intercept-on-x",       "slope-upside-down",    "slope-sign",           "vertex-sign",
    "parabola-upside-down", "trig-swapped",         "trig-value-swapped",   "ratio-inverted",
    "times-for-divide",     "angles-to-half-turn",  "quotient-zero",        "solution-lost",
    "period-not-divided",   "angle-swapped",
};

// The instructions an exercise may give, as the practice words have them.
const std::set<std::string_view> kAsks = {
    "Calcula", "Resolve a equação", "Simplifica", "Resolve a inequação", "Põe o problema em equação e resolve",
    "Resolve com a fórmula resolvente", "Resolve o sistema", "Marca o ponto", "Desenha o gráfico de",
    "Calcula o declive", "Marca o ponto onde as retas se cruzam", "Calcula o vértice da parábola",
    "Desenha a parábola, a partir do vértice e dos zeros, de", "Calcula o lado x", "Calcula a hipotenusa c",
    "Calcula o ângulo α", "Calcula o ângulo β", "Escreve o seno de α", "Escreve o cosseno de α",
    "Escreve a tangente de α", "Desenvolve", "Fatoriza", "Escreve na forma", "Divide"};

// The record's fields, and the kinds an exercise may be of.
const std::set<std::string_view> kFields = {"id",     "slip",   "ask",   "line",   "form",   "words",    "system",
                                            "point",  "points", "draw",  "graph",  "vertex", "triangle", "answer"};
constexpr std::string_view kKinds[] = {"triangle", "draw", "words", "system", "graph", "point", "points", "form", "vertex"};

TEST(PracticeTableShape, IdsGroupsOrderAndKindsAreTheTables) {
  const std::vector<PracticeExercise>& table = practice_exercises();
  ASSERT_EQ(table.size(), 272U);
  std::vector<std::string> groups;
  std::map<std::string, std::string> slip_of_group;
  std::map<std::string, std::string> letters;
  std::vector<std::string> first_seen;
  std::map<std::string_view, int> kinds;
  std::set<std::string> ids;
  for (const PracticeExercise& exercise : table) {
    SCOPED_TRACE(exercise.name);
    ASSERT_EQ(exercise.name.size(), 4U);
    ASSERT_EQ(exercise.name[0], 'P');
    EXPECT_TRUE(ids.insert(exercise.name).second) << "named twice";
    const std::string group = exercise.name.substr(1, 2);
    const std::string slip(slips::id(exercise.slip));
    if (groups.empty() || groups.back() != group) {
      ASSERT_FALSE(slip_of_group.contains(group)) << "a group split in two";
      groups.push_back(group);
      slip_of_group[group] = slip;
    }
    EXPECT_EQ(slip_of_group[group], slip) << "one group, one slip";
    // Each group's letters run from "a" without a gap.
    letters[group] += exercise.name[3];
    EXPECT_EQ(letters[group], std::string("abcdef").substr(0, letters[group].size()));
    if (std::ranges::find(first_seen, slip) == first_seen.end()) first_seen.push_back(slip);

    EXPECT_EQ(exercise.row["id"], exercise.name);
    for (const auto& [key, value] : exercise.row.items()) EXPECT_TRUE(kFields.contains(key)) << key;
    EXPECT_TRUE(kAsks.contains(exercise.ask)) << exercise.ask;
    for (const std::string_view kind : kKinds)
      if (exercise.row.contains(kind)) ++kinds[kind];
  }
  ASSERT_EQ(groups.size(), 88U);
  for (std::size_t at = 0; at < groups.size(); ++at) {
    const std::string number = std::to_string(at + 1);
    EXPECT_EQ(groups[at], std::string(2 - number.size(), '0') + number);
  }
  int without_c = 0;
  for (const auto& [group, held] : letters) {
    EXPECT_GE(held.size(), 2U) << group;
    if (held.size() == 2) ++without_c;
  }
  EXPECT_EQ(without_c, 3);
  EXPECT_TRUE(std::ranges::equal(first_seen, kSlipOrder));
  // Every slip the slip finder knows is trained, three times or more.
  ASSERT_EQ(first_seen.size(), slips::kSlipKinds);
  for (const std::string_view slip : kSlipOrder) {
    ASSERT_TRUE(slips::slip_of(slip).has_value()) << slip;
    EXPECT_GE(exercises_of(*slips::slip_of(slip)).size(), 3U) << slip;
  }
  const std::map<std::string_view, int> counted = {{"triangle", 27}, {"draw", 18},  {"words", 17},
                                                   {"system", 9},    {"graph", 9},  {"point", 6},
                                                   {"points", 6},    {"form", 3},   {"vertex", 3}};
  EXPECT_EQ(kinds, counted);
}

TEST(PracticeTableShape, ATriangleCarriesItsLineAndItsRelations) {
  const PracticeExercise* telling = exercise_named("trig-swapped", "P74a");
  ASSERT_NE(telling, nullptr);
  EXPECT_EQ(telling->row, json::Value::parse(R"j({"id":"P74a","slip":"trig-swapped","ask":"Calcula o lado x",
      "line":"x=10·sen30°","triangle":{"across":8.6603,"up":5,"sides":{"long":"10","up":"x"},"angle":"30°"},
      "answer":"x=5"})j"));
  EXPECT_EQ(telling->practice, json::Value::parse(R"j({"slip":"trig-swapped","exercise":"P74a",
      "equation":"x=10·sen30°","facts":["x=10·sen30°","sen30°=x/10"]})j"));
  // Three sides given and a letter for the angle: its three ratios.
  const json::Value ratios = json::Value::parse(R"j({"id":"Q","slip":"ratio-inverted","line":"senα=3/5",
      "triangle":{"across":4,"up":3,"sides":{"long":"5","up":"3","across":"4"},"angle":"α"}})j");
  EXPECT_EQ(triangle_facts(ratios), (std::vector<std::string>{"senα=3/5", "cosα=4/5", "tgα=3/4"}));
  // A letter for one of three sides: the relation of the sides.
  const PracticeExercise* hypotenuse = exercise_named("root-of-sum", "P40a");
  ASSERT_NE(hypotenuse, nullptr);
  EXPECT_EQ(hypotenuse->practice["facts"], json::Value::parse(R"j(["c=√(3^2+4^2)","c^2=4^2+3^2"])j"));
  // With a given angle as well, its three ratios come first, and no more
  // than four facts are kept.
  const json::Value sides = json::Value::parse(R"j({"id":"Q","slip":"root-of-sum","line":"x=√(10^2-6^2)",
      "triangle":{"across":6,"up":8,"sides":{"long":"10","up":"x","across":"6"},"angle":"37°"}})j");
  EXPECT_EQ(triangle_facts(sides), (std::vector<std::string>{"x=√(10^2-6^2)", "sen37°=x/10", "cos37°=6/10", "tg37°=x/6"}));
  // Two letters: nothing to find from one relation.
  const json::Value two = json::Value::parse(R"j({"id":"Q","slip":"root-of-sum","line":"c=√(a^2+4^2)",
      "triangle":{"across":4,"up":3,"sides":{"long":"c","up":"a","across":"4"}}})j");
  EXPECT_EQ(triangle_facts(two), (std::vector<std::string>{"c=√(a^2+4^2)"}));
}

class PracticeTablePages : public testing_support::ProvidedServiceTest {
 protected:
  void SetUp() override {
    open(page_readers(photos_.url()));
    const std::optional<std::string> out = run_line(
        *service_, json::write(json::Value{{"command", "create_notebook"},
                                           {"args", {{"commandId", "create-1"}, {"title", "Praticar"}, {"notation", "pt"}}}}));
    ASSERT_TRUE(out.has_value());
    notebook_ = json::Value::parse(*out)["ok"]["notebook"]["id"].get<std::string>();
  }

  // The one exercise of a page written as `rows` for the practice.
  json::Value write(const std::vector<std::string>& rows, const json::Value& practice) {
    std::uint64_t revision = 0;
    {
      auto guard = service_->store();
      revision = store::testing_support::notebook_revision(**guard, notebook_);
    }
    json::Value lines = json::Value::array();
    for (const std::string& row : rows) lines.push_back(row);
    const json::Value sent{{"command", "write_page"},
                           {"args", envelope("write-" + std::to_string(++written_), notebook_, revision,
                                             {{"lines", lines}, {"practice", practice}})}};
    const std::optional<std::string> out = run_line(*service_, json::write(sent));
    if (!out) return json::Value();
    const json::Value answer = json::Value::parse(*out);
    if (!answer.contains("ok") || answer["ok"]["exercises"].size() != 1) return answer;
    return answer["ok"]["exercises"][0];
  }

  FakePagePhotos photos_;
  std::string notebook_;
  int written_ = 0;
};

// The page a learner writes for the exercise: the statement copied, then the
// right answer. A point, or the slope through two points, is answered alone,
// as the screens take it (the statement is not a line to copy).
std::vector<std::string> right_rows(const PracticeExercise& exercise) {
  const json::Value& practice = exercise.practice;
  if (practice.contains("point") || practice.contains("points")) return {exercise.answer};
  if (practice.contains("system"))
    return {practice["system"][0].get<std::string>(), practice["system"][1].get<std::string>(), exercise.answer};
  if (exercise.answer == exercise.line) return {exercise.line};
  return {exercise.line, exercise.answer};
}

TEST_F(PracticeTablePages, EachExercisesLineAndAnswerMarkClean) {
  ASSERT_EQ(practice_exercises().size(), 272U);
  for (const PracticeExercise& exercise : practice_exercises()) {
    SCOPED_TRACE(exercise.name);
    const json::Value right = write(right_rows(exercise), exercise.practice);
    ASSERT_TRUE(right.contains("verdict")) << right.dump();
    EXPECT_EQ(right["verdict"]["code"], "clean") << right.dump();
  }
}

// A page kept from an older table names an exercise this one does not have:
// it is still written and marked, as a page of that slip.
TEST_F(PracticeTablePages, AnExerciseTheTableNoLongerHasIsStillAPractice) {
  const json::Value marked = write({"-2^2+7", "3"}, json::Value{{"slip", "minus-square"}, {"exercise", "minus-sq-1"}});
  ASSERT_TRUE(marked.contains("verdict")) << marked.dump();
  EXPECT_EQ(marked["verdict"]["code"], "clean");
}

}  // namespace
}  // namespace practice_table_test
}  // namespace lumaro::service::marking
