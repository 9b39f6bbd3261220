// Putting a snapshot of a notebook's heads back (undo and redo) and the view
// state setters it goes through: a round trip of snapshots taken by
// `selection`, each record that must belong to the notebook, the selection
// checks of the algebra and geometry views, their generation rule and draft
// limit, and that a refused restore leaves nothing half done once the caller
// rolls back.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/connection.hpp"
#include "app/model/editing.hpp"
#include "app/model/origin.hpp"
#include "app/store/document/foundation.hpp"
#include "app/store/document/topics/connected.hpp"
#include "app/store/document/topics/geometry.hpp"
#include "app/store/frame/heads.hpp"
#include "app/store/pages/pages.hpp"
#include "tests/app/store_commands_fixture.hpp"

namespace lumaro::store {
namespace {

using testing_support::parse;

// A document that lists one algebra group "g" (version gv-1, member line i1),
// two systems ("s" of that group version, "s-old" of an older one) and one
// construction "c" (version cv-1, member object p).
std::string document_text(std::string_view id, std::string_view notebook_id) {
  json::Value doc = parse(
      R"({"constructions":[{"constructionId":"c","versionId":"cv-1"}],
          "algebraScopes":[{"scopeId":"g","versionId":"gv-1"}],
          "algebraSystems":[{"systemId":"s","versionId":"sv-1"},{"systemId":"s-old","versionId":"sv-0"}],
          "reviewBatchId":null,"parentId":null,"items":[],"workingStepIds":[]})");
  // Both ids are set as JSON values instead of being spliced into the text, so the JSON writer
  // does the quoting. Callers pass the same two values for the row's id and notebook columns.
  doc["id"] = id;
  doc["notebookId"] = notebook_id;
  return json::write(doc);
}

// The setters under test leave opening and rolling back a transaction to their caller. This
// fixture plays that caller through `in_transaction`, and `snapshot` then reads back which heads
// were kept.
class StoreSelect : public testing_support::StoreFixture {
 protected:
  // Runs `body` in one transaction and commits it when it succeeds; a failure
  // is answered after the transaction has rolled back.
  template <class Body>
  app::Status in_transaction(const Body& body) {
    // The body works on the same connection through db(), so what it writes falls inside this
    // transaction without being handed `tx`.
    auto tx = db().transaction();
    if (!tx) return std::unexpected(model::AppError(std::move(tx).error()));
    auto done = body();
    if (!done) return std::unexpected(std::move(done).error());  // dropping the transaction rolls it back
    if (auto committed = tx->commit(); !committed) return std::unexpected(model::AppError(std::move(committed).error()));
    return {};
  }

  // A failed read is recorded as a non-fatal failure and answered with an empty Selection, so the
  // calling test runs on and its later comparisons may fail as well.
  model::Selection snapshot(std::string_view notebook_id) {
    auto taken = v3::selection(db(), notebook_id);
    EXPECT_TRUE(taken.has_value()) << (taken ? "" : taken.error().message);
    return taken ? *taken : model::Selection{};
  }

  // The topic records the document above names, stored for `notebook_id`.
  void store_topic_records(std::string_view notebook_id) {
    // The ids are fixed and `id` is the primary key of these tables, so this can run for one
    // notebook per database; records for a second notebook need ids of their own, as doc-other
    // has.
    run("INSERT INTO math_documents VALUES('doc-1',?1,?2)", {notebook_id, document_text("doc-1", notebook_id)});
    run("INSERT INTO algebra_scope_versions VALUES('gv-1',?1,?2)",
        {notebook_id, R"({"members":[{"itemId":"i1","versionId":"iv-1"}]})"});
    run("INSERT INTO algebra_system_versions VALUES('sv-1',?1,?2)",
        {notebook_id, R"({"scope":{"scopeId":"g","versionId":"gv-1"}})"});
    // sv-0 names group version gv-0, while the document lists g at gv-1. The system is thus active
    // in the document but does not fit the group, and no row for gv-0 is needed.
    run("INSERT INTO algebra_system_versions VALUES('sv-0',?1,?2)",
        {notebook_id, R"({"scope":{"scopeId":"g","versionId":"gv-0"}})"});
    run("INSERT INTO geometry_constructions VALUES('cv-1',?1,?2)",
        {notebook_id, R"({"members":[{"itemId":"p","versionId":"pv-1"}]})"});
  }

  // Moves every head of the notebook away from where creation left it and
  // answers the snapshot of the new heads.
  model::Selection move_every_head(const std::string& notebook) {
    store_topic_records(notebook);
    run("INSERT INTO mathematics VALUES('m-1',?1,'{}',2)", notebook);
    run("INSERT INTO page_collections VALUES('pc-2',?1,'{\"id\":\"pc-2\",\"entries\":[]}',2)", notebook);
    run("INSERT INTO page_review_state VALUES('pr-2',?1,'{\"id\":\"pr-2\",\"passages\":[]}',2)", notebook);
    // Order matters here: the algebra and geometry selections are checked against the notebook's
    // current document, so doc-1 has to be selected before the two view calls. Without it they
    // would be refused with "Open a document first." and "Open a mathematical document."
    EXPECT_TRUE(in_transaction([&]() -> app::Status {
      LUMARO_CHECK(v3::new_draft(db(), notebook, "x^2", model::InputOrigin::Typed{}, 2));
      LUMARO_CHECK(v3::new_source(db(), notebook, std::vector<std::string>{"stroke-1"}, 2));
      LUMARO_CHECK(db().execute("UPDATE notebooks SET current_math_id='m-1' WHERE id=?1", notebook));
      LUMARO_CHECK(foundation::select(db(), notebook, std::string("doc-1")));
      LUMARO_CHECK(connected::set_view(db(), notebook, parse(R"({"selection":{"scopeId":"g","itemId":"i1"}})")));
      LUMARO_CHECK(geometry::set_view(db(), notebook, parse(R"({"selection":{"constructionId":"c"}})")));
      return pages::select(db(), notebook, std::string("pc-2"), std::string("pr-2"));
    }).has_value());
    return snapshot(notebook);
  }
};

// Goes back to the heads of a new notebook and then forward again, as an undo followed by a redo
// would. The second move works because a restore moves heads and keeps the versions that they
// named before.
TEST_F(StoreSelect, RestoresSnapshotsBothWays) {
  const std::string notebook = create();
  const model::Selection before = snapshot(notebook);
  const model::Selection after = move_every_head(notebook);
  EXPECT_FALSE(after == before);
  // The round trip would prove little if these were empty: an absent page collection id, for one,
  // means that the head is not moved.
  ASSERT_TRUE(after.document_revision_id.has_value());
  ASSERT_TRUE(after.page_collection_revision_id.has_value());

  // The views keep what else they hold (their drafts, their generation).
  ASSERT_TRUE(in_transaction([&] {
    // Generation 4 is newer than the 0 the view has so far, so the patch is taken. The lens and
    // the generation are the parts that restoring a selection must not touch.
    return connected::set_view(db(), notebook, parse(R"({"generation":4,"lens":"forms"})"));
  }).has_value());

  ASSERT_TRUE(in_transaction([&] { return v3::select(db(), notebook, before); }).has_value());
  EXPECT_EQ(snapshot(notebook), before);
  // The draft's text moves together with its version id: a new notebook starts with an empty
  // expression, and that comes back in place of x^2.
  EXPECT_EQ(text("SELECT expression FROM drafts WHERE notebook_id=?1", notebook), "");
  // An absent document and an absent math revision are stored as NULL.
  EXPECT_EQ(integer("SELECT document_id IS NULL FROM math_document_heads WHERE notebook_id=?1", notebook), 1);
  EXPECT_EQ(integer("SELECT current_math_id IS NULL FROM notebooks WHERE id=?1", notebook), 1);
  // The selection is cleared with an explicit null and the generation stays at 4. Replacing the
  // whole view instead of patching it would have lost the lens.
  EXPECT_EQ(parse(text("SELECT data FROM algebra_view_state WHERE notebook_id=?1", notebook)),
            parse(R"({"generation":4,"lens":"forms","selection":null})"));

  ASSERT_TRUE(in_transaction([&] { return v3::select(db(), notebook, after); }).has_value());
  EXPECT_EQ(snapshot(notebook), after);
  EXPECT_EQ(text("SELECT expression FROM drafts WHERE notebook_id=?1", notebook), "x^2");
  EXPECT_EQ(text("SELECT current_math_id FROM notebooks WHERE id=?1", notebook), "m-1");
}

// For the page heads an absent id means "leave it", whereas an absent document or math revision is
// stored as NULL and clears the head. The two readings must be kept apart when the restore is
// changed.
TEST_F(StoreSelect, AbsentPageIdsLeaveThePageHeadsWhereTheyAre) {
  const std::string notebook = create();
  const model::Selection before = snapshot(notebook);
  const model::Selection after = move_every_head(notebook);
  model::Selection restore = before;
  restore.page_collection_revision_id.reset();
  restore.page_review_state_id.reset();
  ASSERT_TRUE(in_transaction([&] { return v3::select(db(), notebook, restore); }).has_value());
  const model::Selection now = snapshot(notebook);
  EXPECT_EQ(now.page_collection_revision_id, after.page_collection_revision_id);
  EXPECT_EQ(now.page_review_state_id, after.page_review_state_id);
  EXPECT_EQ(now.draft_version_id, before.draft_version_id);
}

// Each record a snapshot names must belong to the notebook; a refusal late in
// the restore (the draft is restored last) leaves the earlier moves to the
// caller's rollback, so nothing of it stays.
TEST_F(StoreSelect, RefusedRestoresLeaveEveryHeadWhereItWas) {
  const std::string notebook = create();
  const std::string other = create("Other");
  const model::Selection before = snapshot(notebook);
  const model::Selection after = move_every_head(notebook);
  const model::Selection of_other = snapshot(other);
  const std::string algebra_view = text("SELECT data FROM algebra_view_state WHERE notebook_id=?1", notebook);
  const std::string geometry_view = text("SELECT data FROM geometry_view_state WHERE notebook_id=?1", notebook);

  // This document exists, but for the other notebook. A check by id alone would accept it, so the
  // case needs a lookup by id and notebook together.
  run("INSERT INTO math_documents VALUES('doc-other',?1,?2)", {other, document_text("doc-other", other)});

  const std::string not_ours = "This record does not belong to the notebook.";
  struct Case {
    std::string name;
    std::function<void(model::Selection&)> change;
    std::string code;
    std::string message;
  };
  // Each case spoils one part of a snapshot that is otherwise valid, so the expected refusal can
  // be traced to that change. An unknown id and another notebook's id get the same answer.
  const std::vector<Case> cases = {
      {"unknown document", [](model::Selection& s) { s.document_revision_id = "ghost"; }, "not_found", not_ours},
      {"another notebook's document", [](model::Selection& s) { s.document_revision_id = "doc-other"; }, "not_found",
       not_ours},
      {"unknown source", [](model::Selection& s) { s.source_revision_id = "ghost"; }, "not_found", not_ours},
      {"another notebook's source", [&](model::Selection& s) { s.source_revision_id = of_other.source_revision_id; },
       "not_found", not_ours},
      {"unknown math revision", [](model::Selection& s) { s.math_revision_id = "ghost"; }, "not_found", not_ours},
      {"unknown page collection", [](model::Selection& s) { s.page_collection_revision_id = "ghost"; }, "not_found",
       not_ours},
      {"unknown page review state", [](model::Selection& s) { s.page_review_state_id = "ghost"; }, "not_found",
       not_ours},
      {"unknown draft", [](model::Selection& s) { s.draft_version_id = "ghost"; }, "not_found", not_ours},
      {"another notebook's draft", [&](model::Selection& s) { s.draft_version_id = of_other.draft_version_id; },
       "not_found", not_ours},
      {"algebra group outside the document",
       [](model::Selection& s) {
         // `before` has no document, so doc-1 is put in first; otherwise the selection would be
         // refused for the missing document and the group would not be what is tested.
         s.document_revision_id = "doc-1";
         s.algebra_selection = parse(R"({"scopeId":"elsewhere"})");
       },
       "invalid_request", "Select an active algebra group."},
      {"algebra selection without a document",
       [](model::Selection& s) { s.algebra_selection = parse(R"({"scopeId":"g"})"); }, "invalid_request",
       "Open a document first."},
      {"geometry construction outside the document",
       [](model::Selection& s) {
         s.document_revision_id = "doc-1";
         s.geometry_selection = parse(R"({"constructionId":"elsewhere"})");
       },
       "invalid_request", "Choose an active construction."},
      {"geometry selection without a document",
       [](model::Selection& s) { s.geometry_selection = parse(R"({"constructionId":"c"})"); }, "invalid_request",
       "Open a mathematical document."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copied afresh for each case, so one case's change does not reach the next.
    model::Selection restore = before;  // differs from the current heads in every member
    c.change(restore);
    const app::Status refused = in_transaction([&] { return v3::select(db(), notebook, restore); });
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, c.code);
    EXPECT_EQ(refused.error().message, c.message);
    // This also prepares the next case: each one starts from the same heads because the one before
    // it left nothing behind.
    EXPECT_EQ(snapshot(notebook), after);
    EXPECT_EQ(text("SELECT data FROM algebra_view_state WHERE notebook_id=?1", notebook), algebra_view);
    EXPECT_EQ(text("SELECT data FROM geometry_view_state WHERE notebook_id=?1", notebook), geometry_view);
    EXPECT_EQ(text("SELECT expression FROM drafts WHERE notebook_id=?1", notebook), "x^2");
  }
}

// ---- the view setters ---------------------------------------------------------

struct Topic {
  std::string name;
  // Spliced into the SQL text, since a table name cannot be a bound parameter.
  std::string table;
  // Both topics share these signatures, so one test body can run for either. The Saved answer is
  // not looked at, as `in_transaction` passes on just the error.
  app::Result<view_state::Saved> (*set)(base::Connection&, std::string_view, const json::Value&);
  app::Result<json::Value> (*get)(base::Connection&, std::string_view);
  std::string draft_key;
  std::string too_large;
};

// The order counts: the selection test takes index 0 for algebra and index 1 for geometry.
const std::vector<Topic>& topics() {
  static const std::vector<Topic> all = {
      {"algebra", "algebra_view_state", &connected::set_view, &connected::view, "operationDraft",
       "Keep this view draft within 32 KiB."},
      {"geometry", "geometry_view_state", &geometry::set_view, &geometry::view, "operationDraft",
       "Keep each view draft within 32 KiB."},
  };
  return all;
}

TEST_F(StoreSelect, ViewGenerationRule) {
  for (const Topic& topic : topics()) {
    SCOPED_TRACE(topic.name);
    const std::string notebook = create();
    const std::string rows = "SELECT COUNT(*) FROM " + topic.table + " WHERE notebook_id=?1";
    // Reads the row itself, because `topic.get` also answers a default state when there is no row
    // and so cannot show what is stored.
    const auto stored = [&] { return parse(text("SELECT data FROM " + topic.table + " WHERE notebook_id=?1", notebook)); };
    const auto set = [&](std::string_view patch) {
      return in_transaction([&] { return topic.set(db(), notebook, parse(patch)); });
    };

    EXPECT_EQ(*topic.get(db(), notebook), parse(R"({"generation":0,"selection":null})"));
    // Not newer than the default generation: dropped whole, no row written.
    ASSERT_TRUE(set(R"({"generation":0,"lens":"a"})").has_value());
    EXPECT_EQ(integer(rows, notebook), 0);
    // 1 is newer than 0, so the patch is merged over the default state; that is where the null
    // selection comes from.
    ASSERT_TRUE(set(R"({"generation":1,"lens":"b"})").has_value());
    EXPECT_EQ(stored(), parse(R"({"generation":1,"lens":"b","selection":null})"));
    // Equal is not newer: 1 against a stored 1 is dropped, and the caller still gets success, so a
    // late or repeated patch is no error.
    ASSERT_TRUE(set(R"({"generation":1,"lens":"c","selection":{"anything":1}})").has_value());  // dropped unchecked
    EXPECT_EQ(stored()["lens"], "b");
    ASSERT_TRUE(set(R"({"generation":2,"lens":"d"})").has_value());
    EXPECT_EQ(stored()["generation"], 2);
    // Without a usable generation the patch is applied and the generation kept.
    for (std::string_view patch : {R"({"lens":"e"})", R"({"generation":-1,"lens":"e"})",
                                   R"({"generation":2.5,"lens":"e"})", R"({"generation":"3","lens":"e"})"}) {
      // Puts a marker in the lens before each patch. Without it the second patch would find "e"
      // already stored and pass even if it were ignored.
      run("UPDATE " + topic.table + " SET data=json_set(data,'$.lens','before') WHERE notebook_id=?1", notebook);
      ASSERT_TRUE(set(patch).has_value()) << patch;
      EXPECT_EQ(stored(), parse(R"({"generation":2,"lens":"e","selection":null})")) << patch;
    }
    // A stored generation that is not a non-negative integer counts as 0.
    run("UPDATE " + topic.table + " SET data='{\"generation\":\"x\"}' WHERE notebook_id=?1", notebook);
    // "x" reads as 0, and 0 is not newer than 0, so the patch is dropped and the stored object
    // gets no lens.
    ASSERT_TRUE(set(R"({"generation":0,"lens":"f"})").has_value());
    EXPECT_FALSE(stored().contains("lens"));
    ASSERT_TRUE(set(R"({"generation":1,"lens":"f"})").has_value());
    // No selection key appears: the patch is merged into the stored object, and the default with
    // its null selection is not mixed in once a row exists.
    EXPECT_EQ(stored(), parse(R"({"generation":1,"lens":"f"})"));
    // A stored state that is no object is refused rather than overwritten.
    run("UPDATE " + topic.table + " SET data='[1]' WHERE notebook_id=?1", notebook);
    // The patch has no generation, so it cannot be dropped as old and has to meet the stored
    // array.
    const app::Status broken = set(R"({"lens":"g"})");
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error().code, "invalid_data");
  }
}

TEST_F(StoreSelect, ViewDraftLimit) {
  for (const Topic& topic : topics()) {
    SCOPED_TRACE(topic.name);
    const std::string notebook = create();
    json::Value patch = json::Value::object();
    patch[topic.draft_key] = std::string(32768 - 2, 'x');  // the quotes make 32,768 bytes
    patch["selection"] = nullptr;
    ASSERT_TRUE(in_transaction([&] { return topic.set(db(), notebook, patch); }).has_value());
    EXPECT_EQ((*topic.get(db(), notebook))[topic.draft_key], patch[topic.draft_key]);
    // 32,767 letters and two quotes make 32,769 bytes, one over the limit. The letter changes too,
    // so that the first character tells which draft is stored.
    patch[topic.draft_key] = std::string(32768 - 1, 'y');
    const app::Status refused = in_transaction([&] { return topic.set(db(), notebook, patch); });
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, "invalid_request");
    EXPECT_EQ(refused.error().message, topic.too_large);
    EXPECT_EQ((*topic.get(db(), notebook))[topic.draft_key].get<std::string>()[0], 'x');
  }
}

TEST_F(StoreSelect, ViewSelectionsAreCheckedAgainstTheCurrentDocument) {
  const std::string notebook = create();
  store_topic_records(notebook);
  ASSERT_TRUE(in_transaction([&] { return foundation::select(db(), notebook, std::string("doc-1")); }).has_value());

  struct Case {
    const char* patch;
    bool algebra;
    const char* message;  // null: accepted
  };
  // The group or construction must be one the document lists; a line, system or object must then
  // fit it. Keys that no check knows, such as note and zoom, are stored as they come.
  const Case cases[] = {
      {R"({"selection":{"scopeId":"g"}})", true, nullptr},
      {R"({"selection":{"scopeId":"g","itemId":"i1","systemId":"s","note":[1]}})", true, nullptr},
      {R"({"selection":{"scopeId":"g","itemId":7}})", true, nullptr},  // a non-text line is not tested
      {R"({"selection":{"scopeId":"other"}})", true, "Select an active algebra group."},
      {R"({"selection":{"scopeId":5}})", true, "Select an active algebra group."},
      {R"({"selection":"g"})", true, "Select an active algebra group."},
      {R"({"selection":{"scopeId":"g","itemId":"i2"}})", true, "Select an item in this group."},
      {R"({"selection":{"scopeId":"g","systemId":"nowhere"}})", true, "Select an active system."},
      {R"({"selection":{"scopeId":"g","systemId":"s-old"}})", true, "The system belongs to another group."},
      {R"({"selection":{"constructionId":"c"}})", false, nullptr},
      {R"({"selection":{"constructionId":"c","objectId":"p","zoom":2}})", false, nullptr},
      {R"({"selection":{"constructionId":"other"}})", false, "Choose an active construction."},
      {R"({"selection":{"constructionId":3}})", false, "Choose an active construction."},
      {R"({"selection":{"constructionId":"c","objectId":"q"}})", false, "Select an object in this construction."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.patch);
    const json::Value patch = parse(c.patch);
    const Topic& topic = topics()[c.algebra ? 0 : 1];
    // Read anew for each case, because accepted cases change the view that a later refusal must
    // leave as it was.
    const json::Value was = *topic.get(db(), notebook);
    const app::Status done = in_transaction([&] { return topic.set(db(), notebook, patch); });
    if (c.message == nullptr) {
      ASSERT_TRUE(done.has_value()) << done.error().message;
      EXPECT_EQ((*topic.get(db(), notebook))["selection"], patch["selection"]);
    } else {
      ASSERT_FALSE(done.has_value());
      EXPECT_EQ(done.error().code, "invalid_request");
      EXPECT_EQ(done.error().message, c.message);
      EXPECT_EQ(*topic.get(db(), notebook), was);
    }
  }

  // A version the document names but the notebook does not hold.
  run("DELETE FROM geometry_constructions WHERE id='cv-1'");
  // The document still lists c at cv-1, so the construction passes as active. The refusal comes
  // when its version is looked up, and is therefore not_found instead of invalid_request.
  const app::Status missing =
      in_transaction([&] { return geometry::set_view(db(), notebook, parse(R"({"selection":{"constructionId":"c"}})")); });
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().code, "not_found");
}

TEST_F(StoreSelect, PageHeadsMoveOnlyToVersionsOfTheNotebook) {
  const std::string notebook = create();
  const std::string other = create("Other");
  const model::Selection start = snapshot(notebook);
  const model::Selection of_other = snapshot(other);
  run("INSERT INTO page_collections VALUES('pc-2',?1,'{\"id\":\"pc-2\",\"entries\":[]}',2)", notebook);
  // Valid JSON that is not an object. The row belongs to the notebook, so ownership passes and
  // reading it is what fails.
  run("INSERT INTO page_review_state VALUES('pr-bad',?1,'[]',2)", notebook);

  // The collection head moves first; a refused review state leaves that move to
  // the caller's rollback.
  const app::Status refused = in_transaction([&] {
    return pages::select(db(), notebook, std::string("pc-2"), of_other.page_review_state_id);
  });
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "not_found");
  const app::Status unreadable = in_transaction([&] {
    return pages::select(db(), notebook, start.page_collection_revision_id, std::string("pr-bad"));
  });
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_EQ(unreadable.error().code, "invalid_data");
  EXPECT_EQ(snapshot(notebook), start);

  // With both ids absent the call succeeds and moves nothing, which is what a restore of a
  // snapshot without page ids relies on.
  ASSERT_TRUE(in_transaction([&] { return pages::select(db(), notebook, std::nullopt, std::nullopt); }).has_value());
  EXPECT_EQ(snapshot(notebook), start);
}

}  // namespace
}  // namespace lumaro::store
