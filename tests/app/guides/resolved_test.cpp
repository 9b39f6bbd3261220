/*
 * Checks how guide records are written as JSON and read back, and how a guide is graded from its
 * steps. One sample guide and its exact stored text are the reference: writing the first must give
 * the second, and reading the second must give the first. Copies of the parsed text with one part
 * added, changed or removed then show what the reader accepts. A last test lets SQLite read fields
 * out of the stored text, so key names and nesting matter beyond the C++ reader.
 */
#include "app/guides/resolved.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/connection.hpp"
#include "core/json/json.hpp"

namespace lumaro::guides {
namespace {

// Fills the records so that the text has something to prove at each level: an absent and a present
// diagnostic, a step with a card and one without, keys added out of order. A change here must be
// matched in the expected text below.
ResolvedGuide sample_guide() {
  ResolvedGuide guide;
  guide.profile = {"polynomial-guide-v1", 1};
  guide.checker_version = 7;
  guide.title = " Roots ";
  guide.status = "partial";
  json::Value snapshot = json::Value::object();
  snapshot["z"] = 1;
  // A floating-point 1.0 next to the integer 1 above: the text must keep them apart as 1.0 and 1,
  // or the snapshot would change its number types when read back.
  snapshot["a"] = json::Value::array({1.0});
  guide.cases.push_back(GuideCase{"current", "Original inputs", snapshot, std::nullopt});
  guide.cases.push_back(
      GuideCase{"wide", "wide", json::Value::object(), model::AppError("check_failed", "The check failed.")});
  GuideStep factor;
  factor.id = "s1";
  factor.title = "Factor";
  factor.explanation = "Use \\(x\\)\n\x01";
  factor.operation = Operation{"factor", 1, {"current", "wide"}, json::Value::parse(R"({"z":1,"a":"é"})")};
  factor.lens = "forms";
  factor.cards.push_back(MathCard{"Form", "x^{2}", std::nullopt, "passed", {"c ≠ 0"}, json::Value::parse(R"({"k":null})")});
  factor.status = "passed";
  // This step leaves its explanation and cards at their defaults, which are written as "" and []
  // and not left out.
  GuideStep graph;
  graph.id = "s2";
  graph.title = "Graph";
  graph.operation = Operation{"graph", 2, {"wide"}, json::Value::object()};
  graph.lens = "graph";
  graph.status = "refuted";
  graph.diagnostic = model::AppError("x", "y");
  guide.steps = {factor, graph};
  guide.definitions = json::Value::parse(R"({"rules":[],"checkerVersion":7})");
  return guide;
}

// The adjacent literals join into one line without spaces. Record members follow their declared
// order, so the guide starts with "profile", while free JSON such as a snapshot or arguments has
// its keys sorted: "z" is set before "a" in the sample, yet "a" comes first here.
constexpr std::string_view kSampleText =
    R"({"profile":{"id":"polynomial-guide-v1","version":1},"checkerVersion":7,"title":" Roots ","status":"partial",)"
    R"("cases":[{"id":"current","label":"Original inputs","snapshot":{"a":[1.0],"z":1},"diagnostic":null},)"
    R"({"id":"wide","label":"wide","snapshot":{},"diagnostic":{"code":"check_failed","message":"The check failed."}}],)"
    R"("steps":[{"id":"s1","title":"Factor","explanation":"Use \\(x\\)\n\u0001",)"
    R"("operation":{"ruleId":"factor","ruleVersion":1,"caseIds":["current","wide"],"arguments":{"a":"é","z":1}},)"
    R"("lens":"forms","cards":[{"label":"Form","latex":"x^{2}","text":null,"status":"passed","prerequisites":["c ≠ 0"],)"
    R"("evidence":{"k":null}}],"status":"passed","diagnostic":null},)"
    R"({"id":"s2","title":"Graph","explanation":"","operation":{"ruleId":"graph","ruleVersion":2,"caseIds":["wide"],)"
    R"("arguments":{}},"lens":"graph","cards":[],"status":"refuted","diagnostic":{"code":"x","message":"y"}}],)"
    R"("definitions":{"checkerVersion":7,"rules":[]}})";

TEST(ResolvedGuideRecords, StoredTextKeepsDeclaredOrderAndWritesNulls) {
  EXPECT_EQ(json::to_text(sample_guide()), kSampleText);
}

TEST(ResolvedGuideRecords, StoredTextReadsBackWhole) {
  // Reads from the literal and not from freshly written text, so a mistake made alike in writing
  // and reading cannot cancel itself out.
  auto read = json::from_value<ResolvedGuide>(json::parse(kSampleText).value());
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(*read, sample_guide());
}

TEST(ResolvedGuideRecords, ValueFormsOfCasesStepsAndAnchors) {
  // A case and a step as values: the same keys, nulls for what is absent,
  // sorted when written out.
  const ResolvedGuide guide = sample_guide();
  // As a value a record loses its declared order: "diagnostic" now leads and "id" follows, whereas
  // the stored text of the same case begins with "id". Code that needs the stored form must use
  // to_text.
  EXPECT_EQ(json::write(json::to_value(guide.cases[0])),
            R"({"diagnostic":null,"id":"current","label":"Original inputs","snapshot":{"a":[1.0],"z":1}})");
  EXPECT_EQ(json::write(json::to_value(guide.steps[1])),
            R"({"cards":[],"diagnostic":{"code":"x","message":"y"},"explanation":"","id":"s2","lens":"graph",)"
            R"("operation":{"arguments":{},"caseIds":["wide"],"ruleId":"graph","ruleVersion":2},"status":"refuted","title":"Graph"})");
  EXPECT_EQ(json::write(json::to_value(guide.profile)), R"({"id":"polynomial-guide-v1","version":1})");

  GuideAnchor anchor{{"finite-data-v1", 1}, "rev-1", std::nullopt, "src-2", json::Value::parse(R"({"b":2,"a":1})")};
  EXPECT_EQ(json::write(json::to_value(anchor)),
            R"({"mathRevisionId":"rev-1","profile":{"id":"finite-data-v1","version":1},"snapshot":{"a":1,"b":2},)"
            R"("sourceOrigin":null,"sourceRevisionId":"src-2"})");
  auto back = json::from_value<GuideAnchor>(json::to_value(anchor));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, anchor);

  // The round trip above had no origin; this one checks that an origin that is present also
  // survives it.
  anchor.source_origin = model::InputOrigin(model::input_origin::Typed{});
  auto typed = json::from_value<GuideAnchor>(json::to_value(anchor));
  ASSERT_TRUE(typed.has_value()) << typed.error().message;
  EXPECT_EQ(*typed, anchor);
  // Other keys beside the anchor's are ignored; a missing origin reads as none.
  auto lenient = json::from_value<GuideAnchor>(json::Value::parse(
      R"({"profile":{"id":"p","version":1},"mathRevisionId":"m","sourceRevisionId":"s","snapshot":null,"extra":[]})"));
  ASSERT_TRUE(lenient.has_value()) << lenient.error().message;
  EXPECT_FALSE(lenient->source_origin.has_value());
}

// The sample as a value with one edit applied at a JSON pointer.
json::Value sample_with(const char* pointer, json::Value value) {
  json::Value v = json::parse(kSampleText).value();
  v[json::Value::json_pointer(pointer)] = std::move(value);
  return v;
}

// Takes the parent's pointer and the key apart, because erase works on the object that holds the
// key. An empty parent pointer means the guide itself.
json::Value sample_without(const char* parent, const char* key) {
  json::Value v = json::parse(kSampleText).value();
  v[json::Value::json_pointer(parent)].erase(key);
  return v;
}

TEST(ResolvedGuideRecords, ReadingIsLenientOnlyWhereItMayBe) {
  // Unknown keys are ignored in the guide, its cases, steps and cards. Members that may be empty,
  // such as a diagnostic or a card's latex and text, may be missing altogether.
  const std::vector<std::pair<const char*, json::Value>> readable = {
      {"extra key at the top", sample_with("/notes", "x")},
      {"extra key in a case", sample_with("/cases/0/colour", 1)},
      {"extra key in a step", sample_with("/steps/0/hint", nullptr)},
      {"extra key in a card", sample_with("/steps/0/cards/0/weight", 2)},
      {"a case without diagnostic", sample_without("/cases/0", "diagnostic")},
      {"a step without diagnostic", sample_without("/steps/0", "diagnostic")},
      {"a card without latex and text", [] {
         // The helper removes one key, so the second is erased by hand from the same value; both
         // are then absent at once.
         json::Value v = sample_without("/steps/0/cards/0", "latex");
         v["steps"][0]["cards"][0].erase("text");
         return v;
       }()},
      {"checkerVersion 4294967295", sample_with("/checkerVersion", 4294967295u)},
      {"checkerVersion 0", sample_with("/checkerVersion", 0)},
  };
  for (const auto& [what, value] : readable) EXPECT_TRUE(json::from_value<ResolvedGuide>(value).has_value()) << what;

  // Case 1 is the one that has a diagnostic in the sample. Once the key is removed it must read as
  // none; case 0 holds null there already and would show nothing.
  auto no_diagnostic = json::from_value<ResolvedGuide>(sample_without("/cases/1", "diagnostic"));
  ASSERT_TRUE(no_diagnostic.has_value());
  EXPECT_FALSE(no_diagnostic->cases[1].diagnostic.has_value());

  // Operations and profile references are strict: an extra key makes the whole guide unreadable.
  // The version must be an integer from 0 to 4294967295, so 7.0 fails although it is whole. The
  // array has four elements, as many as a case has members, and is still refused: records are read
  // by key, not by position.
  const std::vector<std::pair<const char*, json::Value>> unreadable = {
      {"extra key in an operation", sample_with("/steps/1/operation/why", 1)},
      {"extra key in the profile", sample_with("/profile/name", "p")},
      {"checkerVersion -1", sample_with("/checkerVersion", -1)},
      {"checkerVersion 4294967296", sample_with("/checkerVersion", 4294967296u)},
      {"checkerVersion 7.0", sample_with("/checkerVersion", 7.0)},
      {"no definitions", sample_without("", "definitions")},
      {"no status", sample_without("", "status")},
      {"a case without snapshot", sample_without("/cases/0", "snapshot")},
      {"a step without cards", sample_without("/steps/0", "cards")},
      {"a card without evidence", sample_without("/steps/0/cards/0", "evidence")},
      {"a card's latex as a number", sample_with("/steps/0/cards/0/latex", 1)},
      {"a diagnostic without message", sample_without("/cases/1/diagnostic", "message")},
      {"a case as an array", sample_with("/cases/0", json::Value::array({"current", "x", nullptr, nullptr}))},
      {"the guide as null", json::Value(nullptr)},
  };
  for (const auto& [what, value] : unreadable) EXPECT_FALSE(json::from_value<ResolvedGuide>(value).has_value()) << what;
}

TEST(ResolvedGuideRecords, GradeCountsOnlyExactlySettledSteps) {
  const auto graded = [](std::vector<std::string> statuses) {
    std::vector<GuideStep> steps;
    // Only the status is set and the other members keep their defaults, since the grade depends on
    // nothing else in a step.
    for (std::string& s : statuses) steps.push_back(GuideStep{.status = std::move(s)});
    return std::string(grade(steps));
  };
  // "explanation" counts as settled beside "passed", so three of three gives "ready". Below, two
  // of three gives "partial", and none gives "unavailable", also when the words differ only by a
  // capital or a trailing space.
  EXPECT_EQ(graded({"passed", "explanation", "passed"}), "ready");
  EXPECT_EQ(graded({"passed", "passed", "refuted"}), "partial");
  EXPECT_EQ(graded({"passed", "unavailable"}), "partial");
  EXPECT_EQ(graded({"unavailable", "refuted"}), "unavailable");
  EXPECT_EQ(graded({"unavailable", "unavailable"}), "unavailable");
  EXPECT_EQ(graded({"Passed", "passed "}), "unavailable");
}

TEST(ResolvedGuideRecords, TheDatabaseFindsTitleAndStatusInTheStoredText) {
  auto db = base::Connection::open(":memory:");
  ASSERT_TRUE(db.has_value());
  const std::string text = json::to_text(sample_guide());
  // No table is needed: the text is bound once as ?1 and used by both json_extract calls. The
  // paths name top-level keys, so renaming "title" or "status" in the records would make such
  // queries return NULL.
  auto found = db->query_row("SELECT json_extract(?1,'$.title'), json_extract(?1,'$.status')", {text},
                             [](const base::Row& r) -> base::Result<std::string> {
                               return *r.get<std::string>(0) + "|" + *r.get<std::string>(1);
                             });
  ASSERT_TRUE(found.has_value());
  // The spaces around the title come back as stored, and the bar is only put between the two
  // columns by the callback above.
  EXPECT_EQ(*found, " Roots |partial");
}

}  // namespace
}  // namespace lumaro::guides
