// The drag preview of a construction's inputs and the context of a question
// about a construction.
#include "app/foundation/geometry/operations/preview.hpp"

#include <gtest/gtest.h>

#include "app/foundation/geometry/guides.hpp"
#include "app/foundation/geometry/operations/capture.hpp"
#include "tests/app/geometry/fixture.hpp"

namespace lumaro::foundation::geometry::testing {
namespace {

namespace ct = connected::testing;

// Folds a failed result's code and message into one JSON object, so a single comparison checks
// both. An unexpected success is recorded as a test failure and answered with null, because there
// is no error to read.
template <class T>
json::Value refusal(const app::Result<T>& result) {
  // An EXPECT, since gtest's fatal ASSERT macros only compile in functions that return void.
  EXPECT_FALSE(result.has_value());
  if (result) return nullptr;
  return json::Value{{"code", result.error().code}, {"message", result.error().message}};
}

// A notebook with one construction "k": P = (t, 0) with t = 1, and Q = (1, 1). P moves only
// through the parameter, while Q has constant coordinates that a drag addresses directly. gtest
// builds the fixture anew for each test, so a test may damage the notebook freely.
struct GeometryPreview : ::testing::Test {
  Notebook book;
  algebra::Budget work = budget();
  void SetUp() override {
    book.context().symbols = {scalar::Symbol{"g:a", "a", "scalar"}};
    book.line("l1", ct::define("a", ct::num(1)));
    book.construction("k");
    book.parameter("k", "t", n(1));
    book.object("k", "P", point(s("k:parameter:t"), n(0)));
    book.object("k", "Q", point(n(1), n(1)));
  }
  // Looks "k" up on every call. The lookup still answers after the document's construction list is
  // cleared, or the document is reset, which the staleness checks below rely on.
  json::Value construction_ref() { return json::to_value(book.find("k").reference()); }
};

// The later requests leave out "values" and still get staleness errors, so both version checks
// come before the values are read.
TEST_F(GeometryPreview, TheGestureMustStartFromTheCurrentDocumentAndConstruction) {
  const json::Value values{{"@object:Q:x", "2"}};
  // A missing base id has its own refusal, distinct from a base id that does not match.
  EXPECT_EQ(refusal(operations::preview(book.snapshot, {{"constructionRef", construction_ref()}, {"values", values}}, work)),
            (json::Value{{"code", "invalid_request"}, {"message", "Capture the preview's document version."}}));
  const json::Value stale{{"code", "stale_document"}, {"message", "The document changed during this gesture."}};
  EXPECT_EQ(refusal(operations::preview(book.snapshot, {{"baseDocumentId", "old"}, {"constructionRef", construction_ref()}}, work)),
            stale);
  // The id is now the text "5" and the request sends the number 5. They differ as JSON values, so
  // nothing is converted to make them match.
  book.document().id = "5";
  EXPECT_EQ(refusal(operations::preview(book.snapshot, {{"baseDocumentId", 5}, {"constructionRef", construction_ref()}}, work)),
            stale);
  // With the base sent as "5" the document check passes, and the refusal now comes from the
  // construction no longer being listed.
  book.document().constructions.clear();
  const json::Value current{{"code", "stale_construction"}, {"message", "Preview the current construction."}};
  EXPECT_EQ(refusal(operations::preview(book.snapshot, {{"baseDocumentId", "5"}, {"constructionRef", construction_ref()}}, work)),
            current);
  // Without a document a null base matches, so the request gets past the document check and fails
  // because no document lists the construction.
  book.snapshot.document.reset();
  EXPECT_EQ(refusal(operations::preview(book.snapshot, {{"baseDocumentId", nullptr}, {"constructionRef", construction_ref()}}, work)),
            current);
}

TEST_F(GeometryPreview, AQuestionNamesAnObjectOfTheConstruction) {
  const json::Value asked{{"constructionRef", construction_ref()}, {"objectRef", {{"itemId", "P"}, {"versionId", "Pv"}}}};
  app::Result<json::Value> view = operations::question(book.snapshot, asked);
  ASSERT_TRUE(view) << view.error().message;
  EXPECT_EQ(view->at("construction").at("id"), "kv");

  // The item id is right and only the version differs: both halves of the reference must match a
  // member.
  json::Value other = asked;
  other["objectRef"] = {{"itemId", "P"}, {"versionId", "older"}};
  EXPECT_EQ(refusal(operations::question(book.snapshot, other)),
            (json::Value{{"code", "invalid_request"}, {"message", "Choose an object in this recorded construction."}}));
  // Null cannot be read as a reference at all, hence a data error instead of the membership
  // refusal.
  other["objectRef"] = nullptr;
  EXPECT_EQ(refusal(operations::question(book.snapshot, other))["code"], "invalid_data");
}

TEST_F(GeometryPreview, ADragAnswersTheProposedFigureAndStoresNothing) {
  const Snapshot before = book.snapshot;
  // Two ways to name an input: "@object:Q:x" is a coordinate of a point, "t" is a parameter by its
  // name. Values are sent as text, so 5/2 stays exact.
  const json::Value asked{{"baseDocumentId", "d"},
                          {"constructionRef", construction_ref()},
                          {"values", {{"@object:Q:x", "5/2"}, {"t", "3"}}},
                          {"generation", {{"gesture", 4}}}};
  app::Result<json::Value> answer = operations::preview(book.snapshot, asked, work);
  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ(answer->at("generation"), asked["generation"]);
  EXPECT_EQ(answer->at("constructionRef"), construction_ref());
  EXPECT_EQ(answer->at("preview"), true);
  EXPECT_TRUE(answer->at("probe").is_null());
  EXPECT_TRUE(answer->at("plot").is_null());
  const json::Value& evaluation = answer->at("evaluation");
  // Fatal on purpose, as the lines below index both entries: P first, then Q.
  ASSERT_EQ(evaluation.size(), 2u);
  // Setting t = 3 carries P = (t, 0) from x = 1 to x = 3, and Q's x is replaced by 5/2. The
  // evaluation holds exact values; the rendering holds the same coordinate as the floating-point
  // number 2.5.
  EXPECT_EQ(evaluation[0].at("value").at("point").at("x"), json::to_value(n(3)));
  EXPECT_EQ(evaluation[1].at("value").at("point").at("x"), json::to_value(FExpr::rational(5, 2)));
  EXPECT_EQ(answer->at("rendering")[1].at("value").at("point").at("x"), 2.5);
  EXPECT_EQ(book.snapshot.geometry.constructions, before.geometry.constructions);
  EXPECT_EQ(book.snapshot.items.size(), before.items.size());

  // Without values the edit itself refuses.
  json::Value bare = asked;
  bare.erase("values");
  EXPECT_EQ(refusal(operations::preview(book.snapshot, bare, work)),
            (json::Value{{"code", "invalid_request"}, {"message", "Supply the exact input values."}}));
}

TEST_F(GeometryPreview, AGuidedCaseIsPreviewedOnTheChangeItWouldMake) {
  const json::Value run = *operations::capture(book.snapshot, {{"constructionRef", construction_ref()}}, work);
  app::Result<json::Value> moved = geometry::guides::preview_case(run, {{"inputs", {{"t", "4"}}}}, work);
  ASSERT_TRUE(moved) << moved.error().message;
  // The answer echoes the inputs as sent, under the short name "t", while the construction stores
  // the exact 4 under the full id "k:parameter:t".
  EXPECT_EQ(moved->at("values"), (json::Value{{"inputs", {{"t", "4"}}}}));
  EXPECT_EQ(moved->at("construction").at("parentVersionId"), "kv");
  EXPECT_EQ(moved->at("construction").at("currentValues").at("k:parameter:t"), json::to_value(n(4)));

  // An empty case changes nothing, so the captured construction comes back as it was, without a
  // new version whose parent is "kv".
  app::Result<json::Value> unchanged = geometry::guides::preview_case(run, json::Value::object(), work);
  ASSERT_TRUE(unchanged) << unchanged.error().message;
  EXPECT_EQ(unchanged->at("construction"), run.at("construction"));
  EXPECT_EQ(unchanged->at("values"), json::Value::object());

  EXPECT_EQ(refusal(geometry::guides::preview_case(run, {{"inputs", {{"nothing", "1"}}}}, work)),
            (json::Value{{"code", "invalid_request"}, {"message", "Choose an existing construction input."}}));
}

}  // namespace
}  // namespace lumaro::foundation::geometry::testing
