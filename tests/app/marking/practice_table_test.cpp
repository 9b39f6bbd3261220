// The practice table as a whole: its ids, groups, order of slips and kinds of
// exercise, and every exercise written on a page the way the writing screen
// sends it with the exercise's practice reference: the exercise's own line
// and its right answer mark clean, and a typical wrong answer is marked with
// the slip the exercise trains. The wrong rows are kept here, one entry for
// each exercise of the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/practice/practice.hpp"
#include "app/practice/texts.hpp"
#include "app/service/runner.hpp"
#include "app/service/service.hpp"
#include "app/store/store.hpp"
#include "core/notation/notation.hpp"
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

  // The answer of a command.
  json::Value answer(std::string_view command, const json::Value& args) {
    const std::optional<std::string> out =
        run_line(*service_, json::write(json::Value{{"command", command}, {"args", args}}));
    return out ? json::Value::parse(*out) : json::Value();
  }
  json::Value ok(std::string_view command, const json::Value& args) { return answer(command, args)["ok"]; }

  // Pages are written from here on in a new notebook of that notation.
  void open_notebook(std::string_view notation) {
    const std::optional<std::string> out = run_line(
        *service_, json::write(json::Value{{"command", "create_notebook"},
                                           {"args",
                                            {{"commandId", "create-" + std::to_string(++created_)},
                                             {"title", "Praticar"},
                                             {"notation", notation}}}}));
    ASSERT_TRUE(out.has_value());
    notebook_ = json::Value::parse(*out)["ok"]["notebook"]["id"].get<std::string>();
  }

  // The one exercise of a page written as `rows` for the practice.
  json::Value write(const std::vector<std::string>& rows, const json::Value& practice) {
    json::Value lines = json::Value::array();
    for (const std::string& row : rows) lines.push_back(row);
    return write_rows(lines, practice);
  }

  // The same with the rows as the page sends them (texts, drawings).
  json::Value write_rows(const json::Value& lines, const json::Value& practice) {
    std::uint64_t revision = 0;
    {
      auto guard = service_->store();
      revision = store::testing_support::notebook_revision(**guard, notebook_);
    }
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
  int created_ = 0;
};

// The rows a learner who makes the exercise's slip writes, statement included
// where the learner copies it (a point, a slope or a line to draw is answered
// alone: a line drawn is read as its equation).
const std::map<std::string_view, std::vector<std::string_view>>& wrong_rows() {
  static const std::map<std::string_view, std::vector<std::string_view>> rows = {
      {"P01a", {"-2^2+7", "4+7"}},
      {"P01b", {"-3^2+10", "9+10"}},
      {"P01c", {"-4^2+20", "16+20"}},
      {"P01d", {"-2^2+3·(-1)", "4-3"}},
      {"P02a", {"2+3·4", "5·4"}},
      {"P02b", {"5+2·3", "7·3"}},
      {"P02c", {"10-4·2", "6·2"}},
      {"P02d", {"20-3·5", "17·5"}},
      {"P03a", {"1/2+1/3", "2/5"}},
      {"P03b", {"1/4+1/2", "2/6"}},
      {"P03c", {"2/3-1/4", "1/(-1)"}},
      {"P03d", {"3/5+1/10", "4/15"}},
      {"P04a", {"2^3·2^2", "2^6"}},
      {"P04b", {"3^2·3^3", "3^6"}},
      {"P04c", {"2^4·2^2", "2^8"}},
      {"P05a", {"5-(x+2)=1", "5-x+2=1"}},
      {"P05b", {"10-(x-3)=6", "10-x-3=6"}},
      {"P05c", {"7-(x-2)=2x", "7-x-2=2x"}},
      {"P06a", {"2x+3=7", "2x=7+3"}},
      {"P06b", {"3x-5=10", "3x=10-5"}},
      {"P06c", {"x+8=2x+1", "x+2x=1-8"}},
      {"P07a", {"x/2+1=5", "x+2=5"}},
      {"P07b", {"x/3-2=1", "x-6=1"}},
      {"P07c", {"x/4+2=3", "x+8=3"}},
      {"P08a", {"x/3=4/6", "4x=18"}},
      {"P08b", {"x/4=6/8", "6x=32"}},
      {"P08c", {"x/5=6/10", "6x=50"}},
      {"P09a", {"(x+3)^2", "x^2+9"}},
      {"P09b", {"(x+2)^2", "x^2+4"}},
      {"P09c", {"(2x+1)^2", "4x^2+1"}},
      {"P10a", {"x^2-9", "(x-3)^2"}},
      {"P10b", {"x^2-4", "(x-2)^2"}},
      {"P10c", {"x^2-25", "(x-5)^2"}},
      {"P11a", {"x^2-2x-3", "(x-1)^2-3"}},
      {"P11b", {"x^2+6x+5", "(x+3)^2+5"}},
      {"P11c", {"x^2-4x-5", "(x-2)^2-5"}},
      {"P12a", {"x^2=25", "x=5"}},
      {"P12b", {"x^2=16", "x=4"}},
      {"P12c", {"x^2-36=0", "x^2=36", "x=6"}},
      {"P12d", {"x^2=49", "x=7"}},
      {"P13a", {"(x-2)(x+3)=0", "x=-2 ∨ x=3"}},
      {"P13b", {"(x-1)(x+4)=0", "x=-1 ∨ x=4"}},
      {"P13c", {"(x+2)(x-5)=0", "x=2 ∨ x=-5"}},
      {"P14a", {"(x-2)^2", "x^2-4"}},
      {"P14b", {"(x-3)^2", "x^2-9"}},
      {"P14c", {"(x-5)^2", "x^2-25"}},
      {"P15a", {"3(x+2)=18", "3x+2=18"}},
      {"P15b", {"2(x-3)=8", "2x-3=8"}},
      {"P15c", {"4(x+1)=2x+10", "4x+1=2x+10"}},
      {"P16a", {"(2x+6)/2=7", "x+6=7"}},
      {"P16b", {"(3x+9)/3=5", "x+9=5"}},
      {"P16c", {"(4x+8)/4=6", "x+8=6"}},
      {"P17a", {"(x+5)/(2x+5)=2/3", "x/(2x)=2/3"}},
      {"P17b", {"(x+2)/(3x+2)=1/2", "x/(3x)=1/2"}},
      {"P17c", {"(x+3)/(2x+3)=1/3", "x/(2x)=1/3"}},
      {"P18a", {"x-(-3)=8", "x-3=8"}},
      {"P18b", {"x-(-5)=2", "x-5=2"}},
      {"P18c", {"7-(-2)", "7-2"}},
      {"P19a", {"(-2)·(-5)", "-10"}},
      {"P19b", {"(-3)·(-4)+2", "-12+2"}},
      {"P19c", {"-6·(-2)-5", "-12-5"}},
      {"P20a", {"3-8", "5"}},
      {"P20b", {"2-9", "7"}},
      {"P20c", {"5-12+3", "7+3"}},
      {"P21a", {"-3x=12", "x=4"}},
      {"P21b", {"-5x=-20", "x=-4"}},
      {"P21c", {"-2x=9", "x=9/2"}},
      {"P22a", {"4x=3", "x=4/3"}},
      {"P22b", {"6x=3", "x=6/3"}},
      {"P22c", {"8x=2", "x=8/2"}},
      {"P23a", {"4x=3", "x=4/3"}},
      {"P23b", {"5x=2", "x=5/2"}},
      {"P23c", {"5x=3", "x=5/3"}},
      {"P24a", {"(x+4)/2=5", "x/2=5-4"}},
      {"P24b", {"(x+6)/3=4", "x/3=4-6"}},
      {"P24c", {"(x-2)/4=3", "x/4=3+2"}},
      {"P25a", {"2x^2=18", "4x^2=18"}},
      {"P25b", {"3x^2=12", "9x^2=12"}},
      {"P25c", {"3·2^2", "6^2"}},
      {"P26a", {"(2·5)^2", "2·5^2"}},
      {"P26b", {"(3·2)^2", "3·2^2"}},
      {"P26c", {"(2·4)^2", "2·4^2"}},
      {"P27a", {"(-2)^3", "8"}},
      {"P27b", {"(-3)^3", "27"}},
      {"P27c", {"(-1)^5", "1"}},
      {"P28a", {"3x+x^2+2x", "4x^2+2x"}},
      {"P28b", {"2x+x^2+x", "3x^2+x"}},
      {"P28c", {"x^2+5x+2x^2", "6x^2+2x^2"}},
      {"P29a", {"(x+1)(x+2)", "x^2+2"}},
      {"P29b", {"(x+2)(x+3)", "x^2+6"}},
      {"P29c", {"(x+3)(x-1)", "x^2-3"}},
      {"P30a", {"0,3·0,2", "0,6"}},
      {"P30b", {"0,4·0,2", "0,8"}},
      {"P30c", {"0,5·0,3", "1,5"}},
      {"P31a", {"x^2+5x+4", "(x+2)^2"}},
      {"P31b", {"x^2+10x+9", "(x+3)^2"}},
      {"P31c", {"x^2-5x+4", "(x-2)^2"}},
      {"P32a", {"x^2=3x", "x=3"}},
      {"P32b", {"x^2=5x", "x=5"}},
      {"P32c", {"2x^2=4x", "x=2"}},
      {"P33a", {"(x-1)(x-2)=6", "x-1=6 ∨ x-2=6"}},
      {"P33b", {"(x-2)(x-3)=2", "x-2=2 ∨ x-3=2"}},
      {"P33c", {"(x+1)(x-3)=5", "x+1=5 ∨ x-3=5"}},
      {"P34a", {"x-(2x-5)=1", "x+2x-5=1"}},
      {"P34b", {"2x-(x-3)=5", "2x+x-3=5"}},
      {"P34c", {"3x-(x+4)=6", "3x+x+4=6"}},
      {"P35a", {"2^6/2^2", "2^3"}},
      {"P35b", {"3^6/3^3", "3^2"}},
      {"P35c", {"2^8/2^4", "2^2"}},
      {"P36a", {"(2^2)^3", "2^5"}},
      {"P36b", {"(2^3)^2", "2^5"}},
      {"P36c", {"(2^4)^2", "2^6"}},
      {"P37a", {"5^0+2", "0+2"}},
      {"P37b", {"7^0+4", "0+4"}},
      {"P37c", {"3^0·6", "0·6"}},
      {"P38a", {"2^(-2)", "-4"}},
      {"P38b", {"3^(-2)", "-9"}},
      {"P38c", {"2^(-3)", "-8"}},
      {"P39a", {"√12", "4√3"}},
      {"P39b", {"√18", "9√2"}},
      {"P39c", {"√20", "4√5"}},
      {"P40a", {"c=√(3^2+4^2)", "c=3+4"}},
      {"P40b", {"c=√(6^2+8^2)", "c=6+8"}},
      {"P40c", {"c=√(5^2+12^2)", "c=5+12"}},
      {"P41a", {"12/20", "3/20"}},
      {"P41b", {"14/18", "7/18"}},
      {"P41c", {"10/15", "2/15"}},
      {"P42a", {"(2/3)·(1/3)+1/9", "2/3+1/9"}},
      {"P42b", {"(3/5)·(2/5)+4/25", "6/5+4/25"}},
      {"P42c", {"(1/4)·(3/4)+1/16", "3/4+1/16"}},
      {"P43a", {"(2/3)/(4/5)", "(2/3)·(4/5)"}},
      {"P43b", {"(1/2)/(3/4)", "(1/2)·(3/4)"}},
      {"P43c", {"(3/5)/(2/3)", "(3/5)·(2/3)"}},
      {"P44a", {"2x+1>7", "2x=6"}},
      {"P44b", {"3x-2>7", "3x=9"}},
      {"P44c", {"2x+3<11", "2x=8"}},
      {"P45a", {"-2x<6", "x<-3"}},
      {"P45b", {"-3x>9", "x>-3"}},
      {"P45c", {"-5x>10", "x>-2"}},
      {"P45d", {"4-2x>8", "-2x>4", "x>-2"}},
      {"P46a", {"mmc(4;6)", "24"}},
      {"P46b", {"mmc(6;8)", "48"}},
      {"P46c", {"mmc(4;10)", "40"}},
      {"P47a", {"mdc(12;18)", "36"}},
      {"P47b", {"mdc(8;12)", "24"}},
      {"P47c", {"mdc(10;15)", "30"}},
      {"P48a", {"6/0,5", "3"}},
      {"P48b", {"8/0,25", "2"}},
      {"P49a", {"0,5x=6", "x=6/0,5", "x=3"}},
      {"P49b", {"0,25x=3", "x=3/0,25", "x=0,75"}},
      {"P49c", {"0,2x=2", "x=2/0,2", "x=0,4"}},
      {"P50a", {"20%·50+5", "1000+5"}},
      {"P50b", {"10%·80+2", "800+2"}},
      {"P51a", {"x=80-25%·80", "x=80-2000"}},
      {"P51b", {"x=30-40%·30", "x=30-1200"}},
      {"P51c", {"x=500-60%·500", "x=500-30000"}},
      {"P51d", {"x=200-15%·200", "x=200-3000"}},
      {"P52a", {"2x^2+6x", "2x(x+6)"}},
      {"P52b", {"3x^2+9x", "3x(x+9)"}},
      {"P52c", {"2x^2-8x", "2x(x-8)"}},
      {"P53a", {"-2x^2+6x", "-2x(x+3)"}},
      {"P53b", {"-3x^2+6x", "-3x(x+2)"}},
      {"P53c", {"-2x^2+8x", "-2x(x+4)"}},
      {"P54a", {"(x+1)^3", "x^3+1"}},
      {"P54b", {"(x+2)^3", "x^3+8"}},
      {"P54c", {"(x-1)^3", "x^3-1"}},
      {"P55a", {"(x+1)^4", "x^4+1"}},
      {"P55b", {"(x-1)^4", "x^4+1"}},
      {"P55c", {"(x+2)^4", "x^4+16"}},
      {"P56a", {"17:5", "3"}},
      {"P56b", {"23:4", "5"}},
      {"P56c", {"20:3", "6"}},
      {"P56d", {"29:6", "4"}},
      {"P57a", {"x^2-5x+6=0", "x=(-5±√(25-24))/2"}},
      {"P57b", {"x^2-7x+10=0", "x=(-7±√(49-40))/2"}},
      {"P57c", {"x^2-6x+8=0", "x=(-6±√(36-32))/2"}},
      {"P58a", {"x^2+5x+6=0", "x=(-5±√(25+24))/2"}},
      {"P58b", {"x^2-8x+15=0", "x=(8±√(64+60))/2"}},
      {"P58c", {"x^2+7x+12=0", "x=(-7±√(49+48))/2"}},
      {"P59a", {"x^2-4>0", "x>-2 ∧ x<2"}},
      {"P59b", {"x^2-9>0", "x>-3 ∧ x<3"}},
      {"P59c", {"x^2-1>0", "x>-1 ∧ x<1"}},
      {"P60a", {"x^2<9", "x<3"}},
      {"P60b", {"x^2<16", "x<4"}},
      {"P60c", {"x^2<25", "x<5"}},
      {"P61a", {"(x^2-1)/(x-1)=0", "x=1 ∨ x=-1"}},
      {"P61b", {"(x^2-4)/(x-2)=0", "x=2 ∨ x=-2"}},
      {"P61c", {"(x^2-9)/(x+3)=0", "x=3 ∨ x=-3"}},
      {"P62a", {"|x-2|=3", "x-2=3"}},
      {"P62b", {"|x-1|=5", "x-1=5"}},
      {"P62c", {"|x+3|=2", "x+3=2"}},
      {"P63a", {"|x+1|<4", "x+1<4"}},
      {"P63b", {"|x-2|<3", "x-2<3"}},
      {"P63c", {"|x|>4", "x>4"}},
      {"P64a", {"y=2x-1", "3x-y=4", "3x-2x-1=4"}},
      {"P64b", {"y=3x-2", "5x-y=6", "5x-3x-2=6"}},
      {"P64c", {"y=x+3", "4x-y=6", "4x-x+3=6"}},
      {"P65a", {"2x+y=7", "x-y=2", "3x=7"}},
      {"P65b", {"x+y=8", "x-y=2", "2x=8"}},
      {"P65c", {"3x+y=11", "2x-y=4", "5x=11"}},
      {"P66a", {"A(-3;2)"}},
      {"P66b", {"C(4;-1)"}},
      {"P66c", {"D(1;3)"}},
      {"P67a", {"y=x+1", "y=-x+3", "P(2;1)"}},
      {"P67b", {"y=2x-1", "y=-x+5", "P(3;2)"}},
      {"P67c", {"y=x-2", "y=-2x+4", "P(0;2)"}},
      {"P68a", {"B(4;1)"}},
      {"P68b", {"E(2;-3)"}},
      {"P68c", {"F(5;2)"}},
      {"P69a", {"y=2x+8"}},
      {"P69b", {"y=x-3"}},
      {"P69c", {"y=3x+18"}},
      {"P69d", {"y=-3x+18"}},
      {"P69e", {"y=2x-2"}},
      {"P69f", {"y=-2x+8"}},
      {"P70a", {"m=1/3"}},
      {"P70b", {"m=1/3"}},
      {"P70c", {"m=1/2"}},
      {"P71a", {"m=2"}},
      {"P71b", {"m=3"}},
      {"P71c", {"m=2"}},
      {"P72a", {"y=x^2-6x+5", "V(-3;-4)"}},
      {"P72b", {"y=x^2-4x+1", "V(-2;-3)"}},
      {"P72c", {"y=x^2+2x-3", "V(1;-4)"}},
      {"P73a", {"y=-x^2+4x", "y=x^2-4x+8"}},
      {"P73b", {"y=-x^2+2x+3", "y=x^2-2x+5"}},
      {"P73c", {"y=-x^2-4x", "y=x^2+4x+8"}},
      {"P74a", {"x=10·sen30°", "x=10·cos30°"}},
      {"P74b", {"x=8·cos60°", "x=8·sen60°"}},
      {"P74c", {"x=6·sen30°", "x=6·cos30°"}},
      {"P75a", {"x=20·cos60°", "x=20·sen60°"}},
      {"P75b", {"x=14·sen30°", "x=14·cos30°"}},
      {"P75c", {"x=16·cos60°", "x=16·sen60°"}},
      {"P76a", {"x=4·cos60°", "x=4·√3/2"}},
      {"P76b", {"x=6·cos60°", "x=6·√3/2"}},
      {"P76c", {"x=12·sen30°", "x=12·√3/2"}},
      {"P77a", {"2·cos60°+1", "2·√3/2+1"}},
      {"P77b", {"4·sen30°-1", "4·√3/2-1"}},
      {"P78a", {"senα=3/5", "senα=5/3"}},
      {"P78b", {"cosα=8/10", "cosα=10/8"}},
      {"P78c", {"tgα=5/12", "tgα=12/5"}},
      {"P79a", {"senα=8/10", "senα=10/8"}},
      {"P79b", {"cosα=5/13", "cosα=13/5"}},
      {"P79c", {"tgα=4/3", "tgα=3/4"}},
      {"P80a", {"cos60°=4/x", "x=4/cos60°", "x=4·cos60°"}},
      {"P80b", {"sen30°=3/x", "x=3/sen30°", "x=3·sen30°"}},
      {"P80c", {"cos60°=5/x", "x=5/cos60°", "x=5·cos60°"}},
      {"P81a", {"sen30°=5/x", "x=5/sen30°", "x=5·sen30°"}},
      {"P81b", {"cos60°=7/x", "x=7/cos60°", "x=7·cos60°"}},
      {"P81c", {"sen30°=4/x", "x=4/sen30°", "x=4·sen30°"}},
      {"P82a", {"β=90°-30°", "β=180°-30°"}},
      {"P82b", {"β=90°-40°", "β=180°-40°"}},
      {"P82c", {"β=90°-55°", "β=180°-55°"}},
      {"P83a", {"α+35°=90°", "α=180°-35°"}},
      {"P83b", {"α+70°=90°", "α=180°-70°"}},
      {"P83c", {"2α=90°", "2α=180°"}},
      {"P83d", {"α+2α=90°", "3α=180°"}},
      {"P84a", {"2045:5", "49"}},
      {"P84b", {"1545:5", "39"}},
      {"P84c", {"2436:6", "46"}},
      {"P85a", {"5x=3250", "x=3250/5", "x=65"}},
      {"P85b", {"6x=1224", "x=1224/6", "x=24"}},
      {"P85c", {"6x=2418", "x=2418/6", "x=43"}},
      {"P86a", {"sen x=1/2", "x=π/6+2kπ"}},
      {"P86b", {"cos x=1/2", "x=π/3+2kπ"}},
      {"P86c", {"sen x=√2/2", "x=π/4+2kπ"}},
      {"P87a", {"sen(2x)=1/2", "x=π/12+2kπ ∨ x=5π/12+2kπ"}},
      {"P87b", {"cos(2x)=1/2", "x=π/6+2kπ ∨ x=-π/6+2kπ"}},
      {"P87c", {"tg(3x)=√3", "x=π/9+kπ"}},
      {"P88a", {"cos x=√3/2", "x=π/3+2kπ ∨ x=-π/3+2kπ"}},
      {"P88b", {"sen x=√3/2", "x=π/6+2kπ ∨ x=5π/6+2kπ"}},
      {"P88c", {"tg x=√3", "x=π/6+kπ"}},
  };
  return rows;
}

std::vector<std::string> slips_of(const json::Value& exercise) {
  std::vector<std::string> found;
  for (const json::Value& line : exercise.value("lines", json::Value::array()))
    if (line["mark"]["slip"].is_object()) found.push_back(line["mark"]["slip"]["kind"].get<std::string>());
  return found;
}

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

TEST_F(PracticeTablePages, EachAnswerMarksCleanAndEachWrongAnswerShowsTheExercisesSlip) {
  ASSERT_EQ(practice_exercises().size(), 272U);
  std::set<std::string_view> named;
  for (const PracticeExercise& exercise : practice_exercises()) {
    SCOPED_TRACE(exercise.name);
    named.insert(exercise.name);
    const json::Value right = write(right_rows(exercise), exercise.practice);
    ASSERT_TRUE(right.contains("verdict")) << right.dump();
    EXPECT_EQ(right["verdict"]["code"], "clean") << right.dump();

    const auto wrong = wrong_rows().find(exercise.name);
    ASSERT_NE(wrong, wrong_rows().end()) << "no wrong answer for the exercise";
    const json::Value marked = write({wrong->second.begin(), wrong->second.end()}, exercise.practice);
    const std::vector<std::string> found = slips_of(marked);
    EXPECT_TRUE(std::ranges::find(found, slips::id(exercise.slip)) != found.end()) << marked.dump();
  }
  for (const auto& [name, rows] : wrong_rows()) EXPECT_TRUE(named.contains(name)) << name << " is not in the table";
}

// One exercise of each kind the table holds, written on a page three ways:
// the exercise's slip made by a learner who starts working without copying
// the statement, the right working without it, and the statement copied
// first. The page is marked against the statement whether or not the learner
// copied it.
struct ThreeWays {
  std::string_view exercise;
  std::vector<std::string> slipped;
  std::vector<std::string> right;
  std::vector<std::string> copied;
};

const std::vector<ThreeWays>& three_ways() {
  static const std::vector<ThreeWays> pages = {
      // Equations.
      {"P15a", {"3x + 2 = 18", "3x = 16", "x = 16/3"}, {"3x+6=18", "3x=12", "x=4"}, {"3(x + 2) = 18", "3x+2=18", "3x=16", "x=16/3"}},
      {"P06a", {"2x=7+3", "2x=10", "x=5"}, {"2x=7-3", "2x=4", "x=2"}, {"2x+3=7", "2x=7+3", "2x=10", "x=5"}},
      {"P12a", {"x=5"}, {"x=5 ∨ x=-5"}, {"x^2=25", "x=5"}},
      // An inequation.
      {"P44a", {"2x=6", "x=3"}, {"2x>6", "x>3"}, {"2x+1>7", "2x=6", "x=3"}},
      // Calculations: the value written alone, or as equal members.
      {"P01a", {"4 + 7 = 11"}, {"-4 + 7 = 3"}, {"-2^2+7", "4+7", "11"}},
      {"P02a", {"5·4", "20"}, {"2+12", "14"}, {"2+3·4", "5·4", "20"}},
      {"P30a", {"0,6"}, {"0,06"}, {"0,3·0,2", "0,6"}},
      // A division with its remainder.
      {"P56a", {"3"}, {"17 = 5·3 + 2"}, {"17:5", "3"}},
      {"P84a", {"49"}, {"409"}, {"2045:5", "49"}},
      // Expansions, factorisations, a simplification, a target form.
      {"P09a", {"x^2+9"}, {"(x+3)^2 = x^2+6x+9"}, {"(x+3)^2", "x^2+9"}},
      {"P10a", {"(x-3)^2"}, {"(x-3)(x+3)"}, {"x^2-9", "(x-3)^2"}},
      {"P52a", {"2x(x+6)"}, {"2x(x+3)"}, {"2x^2+6x", "2x(x+6)"}},
      {"P28a", {"4x^2+2x"}, {"x^2+5x"}, {"3x+x^2+2x", "4x^2+2x"}},
      {"P11a", {"(x-1)^2-3"}, {"(x-1)^2-4"}, {"x^2-2x-3", "(x-1)^2-3"}},
      // A system.
      {"P65a", {"3x=7", "x=7/3"}, {"3x=9", "x=3", "y=1"}, {"2x+y=7", "x-y=2", "3x=7"}},
      // A point, whose statement is the point itself.
      {"P66a", {"A(-3;2)"}, {"A(2;-3)"}, {"A(2;-3)", "A(-3;2)"}},
      // A slope through two points.
      {"P70a", {"m=1/3"}, {"m=(8-2)/(3-1)", "m=3"}, {"A(1;2)", "B(3;8)", "m=1/3"}},
      // A triangle.
      {"P74a", {"x=10·cos30°"}, {"x=10·1/2", "x=5"}, {"x=10·sen30°", "x=10·cos30°"}},
      // Graphs (a line drawn is read as its equation), a vertex, a word problem.
      {"P69a", {"y=2x+8"}, {"y=2x-4"}, {"y=2x-4", "A(2;0)"}},
      {"P73a", {"y=x^2-4x+8"}, {"V(2;4)"}, {"y=-x^2+4x", "y=x^2-4x+8"}},
      {"P72a", {"V(-3;-4)"}, {"V(3;-4)"}, {"y=x^2-6x+5", "V(-3;-4)"}},
      {"P23a", {"x=4/3"}, {"x=3/4"}, {"4x=3", "x=4/3"}},
  };
  return pages;
}

// The marks of a page's lines, without their texts.
std::vector<json::Value> marks_of(const json::Value& exercise) {
  std::vector<json::Value> marks;
  for (const json::Value& line : exercise.value("lines", json::Value::array())) marks.push_back(line["mark"]);
  return marks;
}

TEST_F(PracticeTablePages, EachKindIsMarkedAgainstItsStatementWhetherOrNotTheLearnerCopiesIt) {
  const std::set<std::string_view> faults = {"faults", "fault_last", "fault_returned", "fault_carried"};
  const std::set<std::string_view> practised = {"clean", "answer_holds", "result_holds", "clean_in_part"};
  for (const ThreeWays& page : three_ways()) {
    SCOPED_TRACE(page.exercise);
    const auto found = std::ranges::find(practice_exercises(), page.exercise, &PracticeExercise::name);
    ASSERT_NE(found, practice_exercises().end());
    const PracticeExercise& exercise = *found;

    // The slip made without the statement is marked, and named.
    const json::Value slipped = write(page.slipped, exercise.practice);
    ASSERT_TRUE(slipped.contains("verdict")) << slipped.dump();
    EXPECT_TRUE(faults.contains(slipped["verdict"]["code"].get<std::string>())) << slipped.dump();
    const std::vector<std::string> named = slips_of(slipped);
    EXPECT_TRUE(std::ranges::find(named, slips::id(exercise.slip)) != named.end()) << slipped.dump();

    // The right working without the statement is a practised page.
    const json::Value right = write(page.right, exercise.practice);
    ASSERT_TRUE(right.contains("verdict")) << right.dump();
    EXPECT_TRUE(practised.contains(right["verdict"]["code"].get<std::string>())) << right.dump();
    EXPECT_EQ(right["verdict"]["wrong"], 0) << right.dump();

    // A page that copies the statement first is marked as it was before the
    // table's statement was given: as the page of an exercise the table does
    // not know, with the same reference otherwise.
    json::Value unknown = exercise.practice;
    unknown["exercise"] = "old-" + exercise.name;
    const json::Value copied = write(page.copied, exercise.practice);
    const json::Value before = write(page.copied, unknown);
    ASSERT_TRUE(copied.contains("verdict")) << copied.dump();
    EXPECT_EQ(marks_of(copied), marks_of(before)) << copied.dump() << "\n" << before.dump();
    EXPECT_EQ(copied["verdict"], before["verdict"]);
  }
}

// The statement is authored in Portuguese school notation; a learner whose
// notebook writes decimals with a point is marked against it all the same.
TEST_F(PracticeTablePages, TheStatementIsReadInItsOwnNotationWhateverTheNotebooks) {
  const std::optional<std::string> out = run_line(
      *service_, json::write(json::Value{{"command", "create_notebook"},
                                         {"args", {{"commandId", "create-en"}, {"title", "Practice"}, {"notation", "en"}}}}));
  ASSERT_TRUE(out.has_value());
  notebook_ = json::Value::parse(*out)["ok"]["notebook"]["id"].get<std::string>();
  const PracticeExercise* decimals = exercise_named("decimal-point", "P30a");
  ASSERT_NE(decimals, nullptr);
  const json::Value slipped = write({"0.3 · 0.2 = 0.6"}, decimals->practice);
  ASSERT_TRUE(slipped.contains("verdict")) << slipped.dump();
  EXPECT_EQ(slipped["lines"][0]["mark"]["verdict"], "wrong") << slipped.dump();
  EXPECT_EQ(slipped["lines"][0]["mark"]["slip"]["kind"], "decimal-point") << slipped.dump();
  EXPECT_EQ(write({"0.06"}, decimals->practice)["verdict"]["code"], "clean");
  // Copied in the notebook's notation, the statement is the page's start.
  EXPECT_EQ(write({"0.3 · 0.2", "0.06"}, decimals->practice)["lines"][0]["mark"]["verdict"], "given");
  // So is a call, with the notebook's name of its function and separator.
  const PracticeExercise* lcm = exercise_named("lcm-as-product", "P46a");
  ASSERT_NE(lcm, nullptr);
  const json::Value copied = write({"lcm(4, 6)", "12"}, lcm->practice);
  EXPECT_EQ(copied["lines"][0]["mark"]["verdict"], "given") << copied.dump();
  EXPECT_EQ(copied["verdict"]["code"], "clean") << copied.dump();
  const json::Value product = write({"4·6", "24"}, lcm->practice);
  EXPECT_EQ(product["lines"][0]["mark"]["slip"]["kind"], "lcm-as-product") << product.dump();
}

// The rows of a notebook that practise in another notation than the table's:
// the table's texts as a learner writes them in the notebook's row (its
// decimal mark, its separator between coordinates and a call's arguments, its
// names of functions).
std::string written_in(std::string_view text, const notation::Notation& row) {
  const notation::Notation& table = notation::Notation::portuguese();
  if (row.id == table.id) return std::string(text);
  const auto digit = [&](std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
  const auto letter = [&](std::size_t at) {
    return at < text.size() && ((text[at] >= 'a' && text[at] <= 'z') || (text[at] >= 'A' && text[at] <= 'Z'));
  };
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    if (letter(at)) {
      std::size_t end = at;
      while (letter(end)) ++end;
      const std::string_view word = text.substr(at, end - at);
      const std::optional<notation::FunctionKind> kind = notation::Notation::function_named(word);
      out += kind && table.functions.name(*kind) == word ? std::string_view(row.functions.name(*kind)) : word;
      at = end;
    } else if (text[at] == ',' && at > 0 && digit(at - 1) && digit(at + 1)) {
      out += row.decimal;
      ++at;
    } else if (text[at] == ';') {
      out += row.pointSeparator;
      ++at;
    } else {
      out += text[at++];
    }
  }
  return out;
}

// The graph exercises are answered by drawing the graph on a grid from -10
// to 10 on a pad of 800 by 800: a grid unit is 40 pixels, the origin at
// (400, 400), y upwards. The stroke follows the function every quarter of a
// unit, to the nearest pixel, where it stays on the grid.
json::Value graph_drawn(double (*function)(double)) {
  std::string stroke;
  for (int quarter = -40; quarter <= 40; ++quarter) {
    const double x = quarter / 4.0;
    const double y = function(x);
    if (y < -10 || y > 10) continue;
    if (!stroke.empty()) stroke += ' ';
    stroke += std::to_string(std::lround(400 + 40 * x)) + " " + std::to_string(std::lround(400 - 40 * y));
  }
  return json::Value{{"drawing",
                      {{"referencial", {{"x", {-10, 10}}, {"y", {-10, 10}}, {"step", 1}}},
                       {"ink", {{"strokes", {stroke}}, {"width", 800}, {"height", 800}}}}}};
}

const std::map<std::string_view, double (*)(double)>& graphs() {
  static const std::map<std::string_view, double (*)(double)> drawn = {
      {"P69a", [](double x) { return 2 * x - 4; }},       {"P69b", [](double x) { return x + 3; }},
      {"P69c", [](double x) { return 3 * x - 6; }},       {"P69d", [](double x) { return -3 * x + 6; }},
      {"P69e", [](double x) { return 2 * x + 1; }},       {"P69f", [](double x) { return -2 * x + 4; }},
      {"P73a", [](double x) { return -x * x + 4 * x; }},  {"P73b", [](double x) { return -x * x + 2 * x + 3; }},
      {"P73c", [](double x) { return -x * x - 4 * x; }},
  };
  return drawn;
}

// The notations a notebook practises in: the table's own and the English two.
constexpr std::string_view kNotations[] = {"pt", "en", "en-GB"};

// Every exercise of the table answered without its statement, by its answer
// alone as the learner writes it in the notebook's notation (a graph by its
// drawing), is a practised page: it is marked against the statement.
TEST_F(PracticeTablePages, EachAnswerAloneIsPractisedInEveryNotation) {
  const std::set<std::string_view> practised = {"clean", "answer_holds", "result_holds", "clean_in_part"};
  ASSERT_EQ(practice_exercises().size(), 272U);
  std::size_t graphs_drawn = 0;
  for (const std::string_view code : kNotations) {
    SCOPED_TRACE(code);
    open_notebook(code);
    const notation::Notation& row = notation::Notation::of(code);
    for (const PracticeExercise& exercise : practice_exercises()) {
      SCOPED_TRACE(exercise.name);
      const auto graph = graphs().find(exercise.name);
      ASSERT_EQ(graph != graphs().end(), exercise.row.contains("graph"));
      const json::Value rows = graph != graphs().end() ? json::Value::array({graph_drawn(graph->second)})
                                                       : json::Value::array({written_in(exercise.answer, row)});
      if (graph != graphs().end()) ++graphs_drawn;
      const json::Value marked = write_rows(rows, exercise.practice);
      ASSERT_TRUE(marked.contains("verdict")) << marked.dump();
      EXPECT_TRUE(practised.contains(marked["verdict"]["code"].get<std::string>())) << marked.dump();
      EXPECT_EQ(marked["verdict"]["wrong"], 0) << marked.dump();
    }
  }
  EXPECT_EQ(graphs_drawn, 27U);
}

// The slip each group of the table trains, made by a learner who starts
// working without copying the statement (a point, a slope or a graph has no
// statement to copy), as written in the Portuguese row.
const std::map<std::string_view, std::vector<std::string_view>>& slipped_alone() {
  static const std::map<std::string_view, std::vector<std::string_view>> rows = {
      {"P01a", {"4+7"}},
      {"P02a", {"5·4"}},
      {"P03a", {"2/5"}},
      {"P04a", {"2^6"}},
      {"P05a", {"5-x+2=1"}},
      {"P06a", {"2x=7+3"}},
      {"P07a", {"x+2=5"}},
      {"P08a", {"4x=18"}},
      {"P09a", {"x^2+9"}},
      {"P10a", {"(x-3)^2"}},
      {"P11a", {"(x-1)^2-3"}},
      {"P12a", {"x=5"}},
      {"P13a", {"x=-2 ∨ x=3"}},
      {"P14a", {"x^2-4"}},
      {"P15a", {"3x+2=18"}},
      {"P16a", {"x+6=7"}},
      {"P17a", {"x/(2x)=2/3"}},
      {"P18a", {"x-3=8"}},
      {"P19a", {"-10"}},
      {"P20a", {"5"}},
      {"P21a", {"x=4"}},
      {"P22a", {"x=4/3"}},
      {"P23a", {"x=4/3"}},
      {"P24a", {"x/2=5-4"}},
      {"P25a", {"4x^2=18"}},
      {"P26a", {"2·5^2"}},
      {"P27a", {"8"}},
      {"P28a", {"4x^2+2x"}},
      {"P29a", {"x^2+2"}},
      {"P30a", {"0,6"}},
      {"P31a", {"(x+2)^2"}},
      {"P32a", {"x=3"}},
      {"P33a", {"x-1=6 ∨ x-2=6"}},
      {"P34a", {"x+2x-5=1"}},
      {"P35a", {"2^3"}},
      {"P36a", {"2^5"}},
      {"P37a", {"0+2"}},
      {"P38a", {"-4"}},
      {"P39a", {"4√3"}},
      {"P40a", {"c=3+4"}},
      {"P41a", {"3/20"}},
      {"P42a", {"2/3+1/9"}},
      {"P43a", {"(2/3)·(4/5)"}},
      {"P44a", {"2x=6"}},
      {"P45a", {"x<-3"}},
      {"P46a", {"24"}},
      {"P47a", {"36"}},
      {"P48a", {"3"}},
      {"P49a", {"x=6/0,5", "x=3"}},
      {"P50a", {"1000+5"}},
      {"P51a", {"x=80-2000"}},
      {"P52a", {"2x(x+6)"}},
      {"P53a", {"-2x(x+3)"}},
      {"P54a", {"x^3+1"}},
      {"P55a", {"x^4+1"}},
      {"P56a", {"3"}},
      {"P57a", {"x=(-5±√(25-24))/2"}},
      {"P58a", {"x=(-5±√(25+24))/2"}},
      {"P59a", {"x>-2 ∧ x<2"}},
      {"P60a", {"x<3"}},
      {"P61a", {"x=1 ∨ x=-1"}},
      {"P62a", {"x-2=3"}},
      {"P63a", {"x+1<4"}},
      {"P64a", {"3x-2x-1=4"}},
      {"P65a", {"3x=7"}},
      {"P66a", {"A(-3;2)"}},
      {"P67a", {"P(2;1)"}},
      {"P68a", {"B(4;1)"}},
      {"P69a", {"y=2x+8"}},
      {"P70a", {"m=1/3"}},
      {"P71a", {"m=2"}},
      {"P72a", {"V(-3;-4)"}},
      {"P73a", {"y=x^2-4x+8"}},
      {"P74a", {"x=10·cos30°"}},
      {"P75a", {"x=20·sen60°"}},
      {"P76a", {"x=4·√3/2"}},
      {"P77a", {"2·√3/2+1"}},
      {"P78a", {"senα=5/3"}},
      {"P79a", {"senα=10/8"}},
      {"P80a", {"x=4/cos60°", "x=4·cos60°"}},
      {"P81a", {"x=5/sen30°", "x=5·sen30°"}},
      {"P82a", {"β=180°-30°"}},
      {"P83a", {"α=180°-35°"}},
      {"P84a", {"49"}},
      {"P85a", {"x=3250/5", "x=65"}},
      {"P86a", {"x=π/6+2kπ"}},
      {"P87a", {"x=π/12+2kπ ∨ x=5π/12+2kπ"}},
      {"P88a", {"x=π/3+2kπ ∨ x=-π/3+2kπ"}},
  };
  return rows;
}

// The values of a group's slip whose writing depends on the notation: in pt,
// en and en-GB. Every other value of every group's slip is written alike in
// the three.
struct Placed {
  std::string_view group;
  std::string_view value;
  std::string_view pt;
  std::string_view en;  // en-GB writes it so too
};
constexpr Placed kValuesByNotation[] = {
    {"P30a", "place", "0,3·0,2", "0.3·0.2"},
    {"P30a", "factors", "0,3·0,2", "0.3·0.2"},
    {"P30a", "product", "0,06", "0.06"},
    {"P46a", "place", "mmc(4; 6)", "lcm(4, 6)"},
    {"P47a", "place", "mdc(12; 18)", "gcd(12, 18)"},
    {"P48a", "place", "6÷0,5", "6÷0.5"},
    {"P48a", "divisor", "0,5", "0.5"},
    {"P49a", "place", "6÷0,5", "6÷0.5"},
    {"P49a", "divisor", "0,5", "0.5"},
    {"P50a", "place", "20% de 50", "20% of 50"},
    {"P51a", "place", "25% de 80", "25% of 80"},
    {"P66a", "asked", "(2;-3)", "(2, -3)"},
    {"P66a", "marked", "(-3;2)", "(-3, 2)"},
    {"P67a", "asked", "(1;2)", "(1, 2)"},
    {"P67a", "marked", "(2;1)", "(2, 1)"},
    {"P68a", "asked", "(-4;1)", "(-4, 1)"},
    {"P68a", "marked", "(4;1)", "(4, 1)"},
    {"P72a", "asked", "(3;-4)", "(3, -4)"},
    {"P72a", "marked", "(-3;-4)", "(-3, -4)"},
    {"P73a", "vertex", "(2;4)", "(2, 4)"},
    {"P74a", "place", "sen 30°", "sin 30°"},
    {"P74a", "function", "sen", "sin"},
    {"P75a", "other", "sen", "sin"},
    {"P78a", "place", "sen α=3/5", "sin α=3/5"},
    {"P78a", "function", "sen α", "sin α"},
    {"P79a", "place", "sen α=8/10", "sin α=8/10"},
    {"P79a", "function", "sen α", "sin α"},
    {"P81a", "place", "5/sen 30°", "5/sin 30°"},
    {"P81a", "function", "sen 30°", "sin 30°"},
    {"P86a", "place", "sen(x)=1/2", "sin(x)=1/2"},
    {"P86a", "function", "sen", "sin"},
    {"P87a", "place", "sen(2x)=1/2", "sin(2x)=1/2"},
};

bool ascii_letter_at(std::string_view text, std::size_t at) {
  return at < text.size() && ((text[at] >= 'a' && text[at] <= 'z') || (text[at] >= 'A' && text[at] <= 'Z'));
}

// The functions a text names: each word that is a function's name in some
// row and is called, or stands alone at the end ("sen"). An mmc or mdc alone
// is a slip rule's word ("asked": "mdc"), not a name shown.
std::vector<std::string_view> functions_named(std::string_view text) {
  std::vector<std::string_view> named;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!ascii_letter_at(text, at) || (at > 0 && ascii_letter_at(text, at - 1))) continue;
    std::size_t end = at;
    while (ascii_letter_at(text, end)) ++end;
    const std::string_view word = text.substr(at, end - at);
    const std::optional<notation::FunctionKind> kind = notation::Notation::function_named(word);
    if (!kind) continue;
    const bool alone = end == text.size() && *kind != notation::FunctionKind::Lcm && *kind != notation::FunctionKind::Gcd;
    if (alone || (end < text.size() && (text[end] == '(' || text[end] == ' '))) named.push_back(word);
  }
  return named;
}

// Whether a text shows its mathematics in a row's notation: the row's names
// of functions, its decimal mark, its separator of coordinates and its word
// after a percentage.
bool in_notation_of(std::string_view text, const notation::Notation& row) {
  for (const std::string_view name : functions_named(text))
    if (row.functions.name(*notation::Notation::function_named(name)) != name) return false;
  const char other_mark = row.decimal == "," ? '.' : ',';
  const auto digit = [&](std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
  for (std::size_t at = 1; at < text.size(); ++at)
    if (text[at] == other_mark && digit(at - 1) && digit(at + 1)) return false;
  if (row.pointSeparator.find(';') == std::string::npos && text.find(';') != std::string_view::npos) return false;
  return row.words.of == "de" || text.find("% de ") == std::string_view::npos;
}

// Whether a value names a function or a number.
bool mathematical(std::string_view text) {
  return !functions_named(text).empty() || std::ranges::any_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Each group's slip is marked in every notation, and every value its
// explanation shows (the place it names, "Look at ...", the functions and
// numbers of its sentences) is written in the notebook's notation.
TEST_F(PracticeTablePages, EachGroupsSlipWithoutTheStatementIsMarkedInEveryNotation) {
  const std::set<std::string_view> faults = {"faults", "fault_last", "fault_returned", "fault_carried"};
  std::set<std::string> groups;
  for (const PracticeExercise& exercise : practice_exercises()) groups.insert(exercise.name.substr(0, 3));
  ASSERT_EQ(slipped_alone().size(), groups.size());
  // The values of each group's slip, by notation (null: no slip named).
  std::map<std::string_view, std::map<std::string_view, json::Value>> values;
  for (const std::string_view code : kNotations) {
    SCOPED_TRACE(code);
    open_notebook(code);
    const notation::Notation& row = notation::Notation::of(code);
    for (const auto& [name, written] : slipped_alone()) {
      SCOPED_TRACE(name);
      const auto found = std::ranges::find(practice_exercises(), name, &PracticeExercise::name);
      ASSERT_NE(found, practice_exercises().end());
      EXPECT_TRUE(groups.contains(std::string(name.substr(0, 3))));
      json::Value rows = json::Value::array();
      for (const std::string_view text : written) rows.push_back(written_in(text, row));
      const json::Value marked = write_rows(rows, found->practice);
      ASSERT_TRUE(marked.contains("verdict")) << marked.dump();
      EXPECT_TRUE(faults.contains(marked["verdict"]["code"].get<std::string>())) << marked.dump();
      const std::vector<std::string> named = slips_of(marked);
      EXPECT_TRUE(std::ranges::find(named, slips::id(found->slip)) != named.end()) << marked.dump();
      json::Value& slip_values = values[name][code];
      for (const json::Value& line : marked["lines"])
        if (line["mark"]["slip"].is_object() && line["mark"]["slip"]["kind"] == slips::id(found->slip) &&
            slip_values.is_null())
          slip_values = line["mark"]["slip"]["values"];
      ASSERT_TRUE(slip_values.is_object()) << marked.dump();
      for (const auto& [value_name, value] : slip_values.items()) {
        ASSERT_TRUE(value.is_string()) << value_name;
        EXPECT_TRUE(in_notation_of(value.get<std::string>(), row)) << value_name << ": " << value;
      }
    }
  }
  std::set<std::string_view> kinds_placed;
  std::set<std::string_view> kinds_of_mathematics;
  for (const auto& [name, by_notation] : values) {
    SCOPED_TRACE(name);
    const json::Value& pt = by_notation.at("pt");
    for (const auto& [value_name, value] : pt.items()) {
      SCOPED_TRACE(value_name);
      const auto differs = std::ranges::find_if(
          kValuesByNotation, [&](const Placed& p) { return p.group == name && p.value == value_name; });
      if (differs != std::end(kValuesByNotation)) {
        EXPECT_EQ(value, differs->pt);
        EXPECT_EQ(by_notation.at("en").value(value_name, json::Value()), differs->en);
        EXPECT_EQ(by_notation.at("en-GB").value(value_name, json::Value()), differs->en);
      } else {
        EXPECT_EQ(by_notation.at("en").value(value_name, json::Value()), value);
        EXPECT_EQ(by_notation.at("en-GB").value(value_name, json::Value()), value);
      }
    }
    EXPECT_EQ(by_notation.at("en").size(), pt.size());
    EXPECT_EQ(by_notation.at("en-GB").size(), pt.size());
    const std::string_view kind = slips::id(std::ranges::find(practice_exercises(), name, &PracticeExercise::name)->slip);
    if (pt.contains("place")) kinds_placed.insert(kind);
    if (std::ranges::any_of(pt, [](const json::Value& v) { return mathematical(v.get<std::string>()); }))
      kinds_of_mathematics.insert(kind);
  }
  for (const Placed& p : kValuesByNotation) EXPECT_TRUE(values.at(p.group).at("pt").contains(p.value)) << p.group;
  // Every kind whose slip names a place here, and every kind whose values
  // name a function or a number.
  EXPECT_EQ(kinds_placed.size(), 61U);
  EXPECT_EQ(kinds_of_mathematics.size(), 78U);
}

// The live marking of the lines being written ("mark_lines" with the page's
// practice) answers the marks the page kept with the same lines has: the
// slip made without the statement, the right working without it, and the
// statement copied first, in the table's notation and in English.
TEST_F(PracticeTablePages, TheLinesOfAPracticeAreMarkedLiveAsTheirPageIsKept) {
  for (const std::string_view code : {std::string_view("pt"), std::string_view("en")}) {
    SCOPED_TRACE(code);
    open_notebook(code);
    const notation::Notation& row = notation::Notation::of(code);
    for (const ThreeWays& page : three_ways()) {
      SCOPED_TRACE(page.exercise);
      const auto found = std::ranges::find(practice_exercises(), page.exercise, &PracticeExercise::name);
      ASSERT_NE(found, practice_exercises().end());
      for (const std::vector<std::string>* rows : {&page.slipped, &page.right, &page.copied}) {
        std::vector<std::string> written;
        json::Value lines = json::Value::array();
        for (const std::string& text : *rows) {
          written.push_back(written_in(text, row));
          lines.push_back(lines.empty() ? json::Value{{"text", written.back()}}
                                        : json::Value{{"text", written.back()}, {"joined", true}});
        }
        const json::Value kept = write(written, found->practice);
        ASSERT_TRUE(kept.contains("verdict")) << kept.dump();
        const json::Value live = ok("mark_lines", {{"lines", lines}, {"notation", code}, {"practice", found->practice}});
        EXPECT_EQ(live["lines"], json::Value(marks_of(kept))) << written.front() << "\n" << live.dump();
      }
    }
  }
  // A practice that is none is refused as a page refuses it.
  const json::Value refused = answer("mark_lines", {{"lines", json::Value::array({json::Value{{"text", "x=1"}}})},
                                                    {"practice", {{"slip", "no-such-slip"}, {"exercise", "P15a"}}}});
  ASSERT_TRUE(refused.contains("error")) << refused.dump();
  EXPECT_EQ(refused["error"]["message"], kPracticeNamed) << refused.dump();
}

// The quadratic formula typed on a plain keyboard, "+-" right after an
// operand, is worked as the ± it stands for: the page of the practice marks
// clean, live and kept, as it does written with ± or spaced; a wrong root
// after it is still found.
TEST_F(PracticeTablePages, TheFormulaTypedOnAPlainKeyboardIsWorkedAsThePlusMinus) {
  const auto found = std::ranges::find(practice_exercises(), "P57b", &PracticeExercise::name);
  ASSERT_NE(found, practice_exercises().end());
  struct Page {
    std::vector<std::string> rows;
    std::string_view code;
  };
  const Page pages[] = {
      {{"x^2-7x+10=0", "x=(7+-√(49-40))/2", "x=(7±3)/2", "x=5 ∨ x=2"}, "clean"},
      {{"x^2-7x+10=0", "x=(7 +- √(49-40))/2", "x=(7±3)/2", "x=5 ∨ x=2"}, "clean"},
      {{"x^2-7x+10=0", "x=(7±√(49-40))/2", "x=(7±3)/2", "x=5 ∨ x=2"}, "clean"},
      {{"x=(7+-√(49-40))/2", "x=(7±3)/2", "x=5 ∨ x=2"}, "clean"},
      {{"x^2-7x+10=0", "x=(7+-√(49-40))/2", "x=(7±3)/2", "x=5 ∨ x=3"}, "fault_last"},
  };
  for (const std::string_view code : {std::string_view("pt"), std::string_view("en")}) {
    SCOPED_TRACE(code);
    open_notebook(code);
    for (const Page& page : pages) {
      SCOPED_TRACE(page.rows.back());
      SCOPED_TRACE(page.rows.front());
      json::Value lines = json::Value::array();
      for (const std::string& text : page.rows)
        lines.push_back(lines.empty() ? json::Value{{"text", text}} : json::Value{{"text", text}, {"joined", true}});
      const json::Value kept = write(page.rows, found->practice);
      ASSERT_TRUE(kept.contains("verdict")) << kept.dump();
      EXPECT_EQ(kept["verdict"]["code"], page.code) << kept.dump();
      const json::Value live = ok("mark_lines", {{"lines", lines}, {"notation", code}, {"practice", found->practice}});
      EXPECT_EQ(live["lines"], json::Value(marks_of(kept))) << live.dump();
    }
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

