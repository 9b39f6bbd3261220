// The notebook export ("export_notebook") carries the mathematical document's
// stored records as they are stored, one array per table, only this notebook's.
#include <gtest/gtest.h>

#include <string>

#include "app/base/connection.hpp"
#include "app/store/document/foundation.hpp"
#include "app/store/document/math_document.hpp"
#include "app/store/document/math_export.hpp"
#include "app/store/store.hpp"
#include "tests/support/service_fixture.hpp"

namespace lumaro::service {
namespace math_export_test {
namespace {

using testing::ServiceFixture;

std::string text_of(const Answer& answer) {
  return answer ? json::write(*answer) : "error " + answer.error().code + ": " + answer.error().message;
}

// The arrays that a notebook with one plain line must export empty yet present. These 28 and the 8
// filled ones of the first test make up the 36 that extend_export writes, so a new array belongs
// in one of the two lists and in that count.
constexpr const char* kEmptyArrays[] = {
    "mathEvidence",    "mathReviewBatches",     "workingSteps",      "logicProofVersions",   "logicChecks",
    "logicModels",     "algebraScopes",     "algebraSystems",
    "geometryConstructions", "sequenceContexts", "sequenceViewState",   "integerContexts",
    "integerViewState", "countingContexts",     "countingViewState", "probabilityRuns",      "probabilityContexts",
    "probabilityViewState", "dataAssets",       "dataAssetChunks",   "dataImports",          "dataVersions",
    "dataChunks",      "dataContexts",          "dataSourceDependencies", "dataViewState",   "pageMarkings",
    "pageMarkingHeads"};

class MathExport : public ::testing::Test {
 protected:
  // The id serves as command id and title alike. A failed command is reported and gives an empty
  // string, since a fatal assertion is not possible in a function that returns a value.
  std::string create(const std::string& id) {
    Answer created = fixture.run("create_notebook", {{"commandId", id}, {"title", id}, {"notation", "en"}});
    EXPECT_TRUE(created) << text_of(created);
    return created ? (*created)["notebook"]["id"].get<std::string>() : std::string();
  }

  // One line in one document, every id fixed, written as the store writes them.
  void small_document(const std::string& notebook, const std::string& prefix) {
    // The guard ends with this helper, before the test runs its next command. A failing assertion
    // below leaves only the helper; the calling test goes on.
    auto guard = fixture.service().store();
    ASSERT_TRUE(guard);
    base::Connection& db = (*guard)->connection();
    foundation::Context context;
    context.id = prefix + "context";
    context.notebook_id = notebook;
    context.scope_id = "s1";
    foundation::Item item;
    // Two ids are kept apart: id names this version of the line, item_id the line itself. The
    // document's reference carries both, as versionId and itemId, while the view selects by
    // item_id.
    item.id = prefix + "item-v1";
    item.item_id = prefix + "item";
    item.notebook_id = notebook;
    item.authored_text = "x = 1";
    item.sources = {json::Value{{"draftVersionId", "d1"}, {"kind", "typed"}}};
    item.scope_id = "s1";
    item.context_version_id = context.id;
    item.created_at = "2026-01-02T03:04:05.006Z";
    foundation::Document document;
    document.id = prefix + "doc";
    document.notebook_id = notebook;
    document.items = {item.reference()};
    ASSERT_TRUE(store::foundation::insert(db, notebook, context.id, context));
    ASSERT_TRUE(store::foundation::insert(db, notebook, item.id, item));
    ASSERT_TRUE(store::foundation::insert(db, notebook, document.id, document));
    ASSERT_TRUE(store::foundation::select(db, notebook, document.id));
    ASSERT_TRUE(store::foundation::set_view(db, notebook, {{"selectedItemId", item.item_id}}));
  }

  ServiceFixture fixture;
};

TEST_F(MathExport, TheDocumentsArraysHoldItsRecordsAsStored) {
  const std::string notebook = create("one");
  const std::string other = create("two");
  small_document(notebook, "");
  // The second notebook holds records of the same shape under other ids, "other-doc" beside "doc",
  // so records taken from the wrong notebook would show up in the arrays compared below.
  small_document(other, "other-");

  const Answer exported = fixture.run("export_notebook", {{"notebookId", notebook}});
  ASSERT_TRUE(exported) << text_of(exported);
  // NB stands for the notebook's id, which is known only once the notebook has been created.
  const json::Value expected = json::Value::parse(R"({
    "mathDocuments": [{"id": "doc", "items": [{"itemId": "item", "versionId": "item-v1"}], "notebookId": "NB",
                       "parentId": null, "reviewBatchId": null, "workingStepIds": []}],
    "mathItems": [{"authoredText": "x = 1", "contextVersionId": "context", "createdAt": "2026-01-02T03:04:05.006Z",
                   "id": "item-v1", "interpretationDiagnostic": null, "itemId": "item", "meaning": null,
                   "notebookId": "NB", "parentVersionId": null, "scopeId": "s1",
                   "sources": [{"draftVersionId": "d1", "kind": "typed"}]}],
    "mathContexts": [{"assumptions": [], "domain": "real", "evaluationArgument": null, "givenValues": [],
                      "id": "context", "notebookId": "NB", "parentId": null, "scopeId": "s1", "symbols": [],
                      "targetSymbolId": null}],
    "mathDocumentHeads": [{"documentId": "doc"}],
    "mathViewState": [{"items": {"item": {}}, "selectedItemId": "item"}],
    "algebraViewState": [{"generation": 0, "selection": null}],
    "geometryViewState": [{"generation": 0, "selection": null}],
    "logicViewState": [{"generation": 0, "selection": {"kind": "item", "itemId": "item"}}]
  })");
  for (const auto& [key, value] : expected.items()) {
    json::Value want = json::Value::parse([&] {
      std::string text = json::write(value);
      // The search includes both quotes, four characters in all, so the key "notebookId" stays as
      // it is. Each round removes one NB and the id put in brings no new one, so starting again
      // from the front comes to an end.
      for (auto at = text.find("\"NB\""); at != std::string::npos; at = text.find("\"NB\""))
        text.replace(at, 4, "\"" + notebook + "\"");
      return text;
    }());
    // Asserted before the at() below, so a missing array stops the test with its name instead of a
    // thrown exception.
    ASSERT_TRUE(exported->contains(key)) << key;
    EXPECT_TRUE(json::equal(exported->at(key), want)) << key << ": " << json::write(exported->at(key));
  }
  for (const char* key : kEmptyArrays) {
    ASSERT_TRUE(exported->contains(key)) << key;
    EXPECT_EQ(exported->at(key), json::Value::array()) << key;
  }
  // Selecting a line clears the other views' selections, which stores them.
  // The store core's members are there too.
  EXPECT_EQ(exported->at("schemaVersion"), 16);
  EXPECT_EQ(exported->at("notebook").at("id"), notebook);
  EXPECT_EQ(exported->at("draftExpression"), "");
  EXPECT_TRUE(exported->contains("draftVersions"));
}

TEST_F(MathExport, ANotebookWithoutADocumentStillHasEveryArray) {
  const std::string notebook = create("bare");
  auto guard = fixture.service().store();
  ASSERT_TRUE(guard);
  // The member holds a string beforehand and has to be an empty array afterwards, so extend_export
  // must replace what stands under its keys, not append to it or keep it.
  json::Value out = {{"mathItems", "replaced"}};
  ASSERT_TRUE(store::foundation::extend_export((*guard)->connection(), notebook, out));
  EXPECT_EQ(out.size(), 36U);
  for (const auto& [key, value] : out.items()) EXPECT_EQ(value, json::Value::array()) << key;
}

TEST_F(MathExport, AStoredRecordThatIsNotJsonEndsTheExport) {
  const std::string notebook = create("broken");
  {
    auto guard = fixture.service().store();
    ASSERT_TRUE(guard);
    // Plain SQL puts in a record, {"cut, that is no JSON text and that writing a typed record
    // would not produce. It is stored under the exported notebook's id, as other notebooks' rows
    // do not enter the export.
    ASSERT_TRUE((*guard)->connection().execute("INSERT INTO math_evidence VALUES('e1',?1,'{\"cut')", notebook));
  }
  const Answer exported = fixture.run("export_notebook", {{"notebookId", notebook}});
  ASSERT_FALSE(exported);
  // One unreadable record fails the whole command; no partial export is returned.
  EXPECT_EQ(exported.error().code, "invalid_data");
  EXPECT_EQ(exported.error().message, "The notebook command or stored record is invalid.");

  // An empty notebook id is answered with not_found, apart from the invalid_data above, so a
  // caller can tell an unavailable notebook from a damaged record.
  const Answer nobody = fixture.run("export_notebook", {{"notebookId", ""}});
  ASSERT_FALSE(nobody);
  EXPECT_EQ(nobody.error().code, "not_found");
  EXPECT_EQ(nobody.error().message, "This notebook is unavailable.");
}

}  // namespace
}  // namespace math_export_test
}  // namespace lumaro::service
