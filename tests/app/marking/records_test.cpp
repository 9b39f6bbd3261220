// The kept page markings as the page store keeps them and the marking
// commands answer them: which keys stand as null, which are left out, and the
// exact text of a marking of a page reading and of a written page.
#include <gtest/gtest.h>

#include "app/marking/records.hpp"
#include "core/json/record.hpp"

namespace lumaro::service::marking {
namespace marking_records_test {
namespace {

using lumaro::marking::choice::LeftOut;
using lumaro::marking::choice::LineBox;
using lumaro::marking::choice::Place;

// Gives the keys in the order the value yields them, so comparing with a list checks that order as
// well as which keys are there. The expected lists are alphabetical.
std::vector<std::string> keys_of(const json::Value& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// Sets only the verdict and the thread; the rest keeps its defaults, which is why kOkMark is
// nearly all null. Thread 0 is a real value and must be written as 0, not as null.
marker::Mark ok_mark() {
  marker::Mark mark;
  mark.verdict = marker::Verdict::Ok;
  mark.thread = 0;
  return mark;
}

// The text the marker writes for ok_mark().
const std::string kOkMark =
    R"({"against":null,"carried":false,"case":null,"chain":null,"code":null,"differsFrom":null,"reading":null,)"
    R"("returns":false,"rule":null,"slip":null,"solves":null,"steps":null,"thread":0,"verdict":"ok",)"
    R"("witness":null,"worth":null})";

// A marking of a page reading: one exercise of two lines, the first read with
// a confidence and a box, the second without either; no practice or lesson.
Unkept read_page() {
  // The mark starts as a default one and gets its verdict afterwards. Its thread stays unset and
  // is written as null, unlike the 0 of the second line.
  KeptLine first{.text = "2x + 3 = 7",
                 .kind = "line",
                 .source = "reading",
                 .confidence = json::Value(0.93),
                 .box = LineBox{0.1, 0.2, 0.5, 0.05},
                 .from = {Place{0, 1, 1}},
                 .mark = marker::Mark{}};
  first.mark.verdict = marker::Verdict::Given;
  // Without confidence, box or from, this line must still write all three keys: null, null and an
  // empty list.
  KeptLine second{.text = "2x = 4", .joined = true, .kind = "line", .source = "reading", .mark = ok_mark()};
  KeptExercise exercise{.label = "1",
                        .lines = {first, second},
                        .left_out = {LeftOut{"Resolva", "sentence", {Place{0, 1, 1}}}},
                        .verdict = verdict::exercise_verdict(0, first.text, std::vector{first.mark, second.mark})};
  Unkept unkept{.page_version_id = "pv-1", .extraction_id = "ex-1", .exercises = {exercise}};
  // The page verdict is worked out from the verdict the exercise already carries, so the exercise
  // has to be complete before this step.
  unkept.verdict = verdict::page_verdict(std::vector{exercise.verdict});
  return unkept;
}

TEST(KeptMarkings, AMarkingOfAPageReadingWritesItsNullsAndLeavesOutWhatWrittenPagesCarry) {
  const Unkept unkept = read_page();
  const json::Value written = json::to_value(unkept);
  // Neither rows nor drawings may appear, since neither was set, while image, lesson and practice
  // stand as null.
  EXPECT_EQ(keys_of(written), (std::vector<std::string>{"exercises", "extractionId", "image", "lesson", "marker",
                                                        "pageVersionId", "practice", "rules", "verdict"}));
  // One text serves both the exercise and the page, because the page has a single exercise. Of its
  // two lines the given one is not counted, so checked and right are both 1.
  const std::string verdict =
      R"({"checked":1,"code":"clean","exercise":0,"firstUnchecked":null,"line":null,"returnsAt":null,"right":1,)"
      R"("unchecked":0,"wrong":0})";
  const std::string given_mark =
      R"({"against":null,"carried":false,"case":null,"chain":null,"code":null,"differsFrom":null,"reading":null,)"
      R"("returns":false,"rule":null,"slip":null,"solves":null,"steps":null,"thread":null,"verdict":"given",)"
      R"("witness":null,"worth":null})";
  // The whole text is compared, so key order, number form and null against absent all count. The
  // marker and rules numbers are written though read_page sets neither; a change to either has to
  // be made here and in the empty marking below.
  EXPECT_EQ(json::write(written),
            R"({"exercises":[{"label":"1","leftOut":[{"from":[{"record":0,"row":1,"rows":1}],"text":"Resolva",)"
            R"("why":"sentence"}],"lines":[{"box":{"h":0.05,"w":0.5,"x":0.1,"y":0.2},"confidence":0.93,)"
            R"("from":[{"record":0,"row":1,"rows":1}],"joined":false,"kind":"line","mark":)" +
                given_mark +
                R"(,"source":"reading","text":"2x + 3 = 7"},{"box":null,"confidence":null,"from":[],"joined":true,)"
                R"("kind":"line","mark":)" +
                kOkMark + R"(,"source":"reading","text":"2x = 4"}],"steps":[],"verdict":)" + verdict +
                R"(}],"extractionId":"ex-1","image":null,"lesson":null,"marker":22,"pageVersionId":"pv-1",)"
                R"("practice":null,"rules":6,"verdict":)" +
                verdict + "}");
}

TEST(KeptMarkings, AnEmptyMarkingStillWritesItsAlwaysKeys) {
  // The verdict of an empty record is a full object with the code "empty" and zero counts, not
  // null, and exercises is an empty list. Rows and drawings are still left out.
  EXPECT_EQ(json::write(json::to_value(Unkept{})),
            R"({"exercises":[],"extractionId":null,"image":null,"lesson":null,"marker":22,"pageVersionId":null,)"
            R"("practice":null,"rules":6,"verdict":{"checked":0,"code":"empty","exercise":0,"firstUnchecked":null,)"
            R"("line":null,"returnsAt":null,"right":0,"unchecked":0,"wrong":0}})");
}

TEST(KeptMarkings, AWrittenPageKeepsItsRowsDrawingsAndNamedLines) {
  // Row and name are set here, so their keys appear; the lines of read_page set neither and write
  // neither. Box and confidence are unset too, but stay as null keys.
  KeptLine drawn{.text = "r: y = 2x + 1",
                 .kind = "drawn",
                 .source = "drawing",
                 .row = 3,
                 .name = "r",
                 .mark = marker::Mark::blank("drawing_photo")};
  EXPECT_EQ(keys_of(json::to_value(drawn)), (std::vector<std::string>{"box", "confidence", "from", "joined", "kind",
                                                                      "mark", "name", "row", "source", "text"}));
  EXPECT_EQ(json::to_value(drawn)["row"], 3);
  EXPECT_EQ(json::to_value(drawn)["name"], "r");

  Unkept page;
  page.image = json::Value{{"assetId", "a1"}, {"width", 800}, {"height", 600}};
  page.practice = json::Value{{"topic", "lines"}};
  page.lesson = json::Value{{"lesson", "l-2"}, {"problem", 1}};
  page.rows = std::vector<json::Value>{json::Value{{"kind", "typed"}, {"text", "y = 2x + 1"}}};
  page.drawings = {LineBox{0, 0.5, 1, 0.25}};
  page.exercises = {KeptExercise{.label = "", .lines = {drawn}}};
  const json::Value written = json::to_value(page);
  EXPECT_EQ(keys_of(written), (std::vector<std::string>{"drawings", "exercises", "extractionId", "image", "lesson",
                                                        "marker", "pageVersionId", "practice", "rows", "rules",
                                                        "verdict"}));
  // Box sides are written as floats, so the whole numbers 0 and 1 come out as 0.0 and 1.0.
  EXPECT_EQ(json::write(written["drawings"]), R"([{"h":0.25,"w":1.0,"x":0.0,"y":0.5}])");
  EXPECT_EQ(json::write(written["rows"]), R"([{"kind":"typed","text":"y = 2x + 1"}])");
  EXPECT_EQ(json::write(written["image"]), R"({"assetId":"a1","height":600,"width":800})");

  // Rows that are there but empty are still a written page's rows.
  page.rows = std::vector<json::Value>{};
  EXPECT_EQ(json::write(json::to_value(page)["rows"]), "[]");
}

TEST(KeptMarkings, StatementAndStepsOfAnExercise) {
  KeptExercise exercise{.label = "2"};
  // An unset statement leaves its key out, while steps without entries still write an empty list.
  EXPECT_FALSE(json::to_value(exercise).contains("statement"));
  EXPECT_EQ(json::write(json::to_value(exercise)["steps"]), "[]");

  exercise.statement = Statement{true};
  EXPECT_EQ(json::write(json::to_value(exercise)["statement"]), R"({"solvable":true})");
  // False is an answer of its own and must be written, not treated like a statement that was never
  // set.
  exercise.statement = Statement{false};
  EXPECT_EQ(json::write(json::to_value(exercise)["statement"]), R"({"solvable":false})");

  exercise.steps = {Step{"2a", 0}, Step{"2b", 3}};
  EXPECT_EQ(json::write(json::to_value(exercise)["steps"]), R"([{"at":0,"label":"2a"},{"at":3,"label":"2b"}])");
  EXPECT_EQ(keys_of(json::to_value(exercise)),
            (std::vector<std::string>{"label", "leftOut", "lines", "statement", "steps", "verdict"}));
}

TEST(KeptMarkings, ConfidenceIsPassedThroughAsItCame) {
  // Confidence is held as a JSON value, so the integer 1 and the float 1.0 keep their different
  // texts.
  KeptLine line{.text = "x = 2", .kind = "line", .source = "reading", .confidence = json::Value(1)};
  EXPECT_EQ(json::write(json::to_value(line)["confidence"]), "1");
  line.confidence = json::Value(1.0);
  EXPECT_EQ(json::write(json::to_value(line)["confidence"]), "1.0");
}

TEST(KeptMarkings, EveryRecordReadsBackAsItWasWritten) {
  Unkept written_page = read_page();
  written_page.image = json::Value{{"assetId", "a1"}, {"width", 800}, {"height", 600}};
  written_page.practice = json::Value{{"topic", "lines"}};
  written_page.rows = std::vector<json::Value>{json::Value{{"text", "x = 2"}}};
  written_page.drawings = {LineBox{0, 0.5, 1, 0.25}};
  written_page.exercises[0].steps = {Step{"1a", 1}};
  written_page.exercises[0].statement = Statement{false};
  // Row 0 must come back as a row that is set; reading zero as none would break the equality
  // below.
  written_page.exercises[0].lines[1].row = 0;
  written_page.exercises[0].lines[1].name = "s";

  // The three records cover keys left out, optional keys filled in, and the bare default.
  for (const Unkept& unkept : {read_page(), written_page, Unkept{}}) {
    const auto from_value = json::from_value<Unkept>(json::to_value(unkept));
    ASSERT_TRUE(from_value.has_value());
    EXPECT_EQ(*from_value, unkept);
    // The second trip goes through text, so numbers such as 0.93 must also survive being written
    // and parsed.
    const auto from_text = json::from_text<Unkept>(json::write(json::to_value(unkept)));
    ASSERT_TRUE(from_text.has_value());
    EXPECT_EQ(*from_text, unkept);
  }
}

}  // namespace
}  // namespace marking_records_test
}  // namespace lumaro::service::marking
