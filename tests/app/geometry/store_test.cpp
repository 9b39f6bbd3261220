// The construction store under the document: committing construction
// versions, projecting the current document's constructions with the geometry
// view state, clearing them in a reconciliation, and telling function items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/foundation/geometry/items.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/store/document/topics/geometry.hpp"
#include "tests/app/store_commands_fixture.hpp"

namespace lumaro::store {
namespace {

using lumaro::foundation::ConstructionRef;
using lumaro::foundation::ItemRef;
using lumaro::foundation::geometry::Construction;
using lumaro::foundation::geometry::GeometryPrepared;
using testing_support::parse;

// The record names the notebook "n" and the group version "gv" whatever the test's notebook is. A
// test that depends on either must change the field afterwards, or count on the group being absent
// from the store.
Construction version(const std::string& id, const std::string& construction_id, std::vector<ItemRef> members) {
  Construction made;
  made.id = id;
  made.construction_id = construction_id;
  made.notebook_id = "n";
  made.title = "Title";
  made.scope_ref = {"g", "gv"};
  made.members = std::move(members);
  // A marker rather than a time: finding it in a stored row would show that the commit had not
  // stamped the record.
  made.created_at = "prepared";
  return made;
}

// Gives each test its own notebook. The base SetUp runs before create(), and the id it returns is
// the one the helpers and tests bind into the rows they write.
class GeometryStore : public testing_support::StoreFixture {
 protected:
  std::string notebook;
  void SetUp() override {
    StoreFixture::SetUp();
    notebook = create();
  }
  // A current document listing the given constructions.
  void document(const std::vector<ConstructionRef>& constructions) {
    // The rows go in through plain SQL, so a test controls exactly which versions the document
    // lists. The id is fixed, so this is meant to be called once in a test.
    lumaro::foundation::Document made;
    made.id = "doc-1";
    made.notebook_id = notebook;
    made.constructions = constructions;
    run("INSERT INTO math_documents VALUES('doc-1',?1,?2)", {notebook, made.to_text()});
    // The head row is what makes the document the notebook's current one.
    run("INSERT INTO math_document_heads VALUES(?1,'doc-1')", {notebook});
  }
};

TEST_F(GeometryStore, CommitStampsAndSelects) {
  document({{"k", "k1"}});
  GeometryPrepared part;
  // Two versions of the same construction travel in one part, and each gets a row of its own,
  // since rows are keyed by version id and not by construction id.
  part.constructions = {version("k1", "k", {{"a", "av"}}), version("k2", "k", {})};
  part.selection = parse(R"({"constructionId":"k","objectId":"a"})");
  ASSERT_TRUE(geometry::commit(db(), notebook, part));
  const std::string first = text("SELECT data FROM geometry_constructions WHERE id='k1'", {});
  const std::string second = text("SELECT data FROM geometry_constructions WHERE id='k2'", {});
  const Construction read = *Construction::from_text(first);
  EXPECT_NE(read.created_at, "prepared");
  // Both records of one commit carry the same time.
  EXPECT_EQ(read.created_at, Construction::from_text(second)->created_at);
  // Searching backwards from position 0 can only match at the very start, so this checks a prefix.
  // It pins the key order of the stored text: the version id first, then the construction id.
  EXPECT_EQ(first.rfind(R"({"id":"k1","constructionId":"k",)", 0), 0u);
  EXPECT_EQ((*geometry::view(db(), notebook))["selection"], part.selection);

  // Over 256 KiB of text is refused; nothing at all is a no-op.
  GeometryPrepared big;
  big.constructions = {version("k3", "k", {})};
  // 262,144 is 256 * 1024, so the title alone fills the limit and the JSON around it takes the
  // record over.
  big.constructions[0].title = std::string(262'144, 'x');
  EXPECT_EQ(geometry::commit(db(), notebook, big).error().message, "Keep a construction record within 256 KiB.");
  EXPECT_TRUE(geometry::commit(db(), notebook, GeometryPrepared{}));
  // Still the two rows of the first commit: neither the refused record nor the empty part added
  // one.
  EXPECT_EQ(integer("SELECT count(*) FROM geometry_constructions", {}), 2);
}

TEST_F(GeometryStore, ProjectionRepairsTheSelection) {
  document({{"k", "k1"}});
  GeometryPrepared part;
  part.constructions = {version("k1", "k", {{"a", "av"}, {"b", "bv"}})};
  ASSERT_TRUE(geometry::commit(db(), notebook, part));
  // The versions to project come from this argument, which the calls below vary while the stored
  // document stays the same.
  auto projected = geometry::project(db(), notebook, std::vector<ConstructionRef>{{"k", "k1"}});
  ASSERT_TRUE(projected) << projected.error().message;
  // The whole text is compared, so a key added, dropped or renamed in the projection shows here.
  // The creation time is not part of it.
  EXPECT_EQ(json::to_text((*projected)["constructions"][0]),
            R"({"branchOf":null,"currentValues":{},"members":[{"itemId":"a","versionId":"av"},{"itemId":"b","versionId":"bv"}],)"
            R"("parameters":[],"ref":{"constructionId":"k","versionId":"k1"},"scopeRef":{"scopeId":"g","versionId":"gv"},"title":"Title"})");
  // The commit carried no selection, so the view state answers null instead of picking a member by
  // itself.
  EXPECT_TRUE((*projected)["viewState"]["selection"].is_null());

  // An object that left the construction gives its first member; a
  // construction that left the document gives no selection.
  run("INSERT INTO geometry_view_state VALUES(?1,?2)", {notebook, R"({"generation":0,"selection":{"constructionId":"k","objectId":"z"}})"});
  // The stored selection names "z", but k1 holds only a and b, so the answer falls back to a, the
  // first member.
  EXPECT_EQ((*geometry::project(db(), notebook, std::vector<ConstructionRef>{{"k", "k1"}}))["viewState"]["selection"],
            parse(R"({"constructionId":"k","objectId":"a"})"));
  EXPECT_TRUE((*geometry::project(db(), notebook, std::vector<ConstructionRef>{}))["viewState"]["selection"].is_null());
  // The repair lives in the answer only: after two projections that changed the selection, the
  // stored row still names "z".
  EXPECT_EQ(text("SELECT data FROM geometry_view_state WHERE notebook_id=?1", {notebook}),
            R"({"generation":0,"selection":{"constructionId":"k","objectId":"z"}})");
  // A listed version that is not stored is an error; it is not left out of the projection.
  EXPECT_EQ(geometry::project(db(), notebook, std::vector<ConstructionRef>{{"k", "missing"}}).error().code, "not_found");
}

TEST_F(GeometryStore, ReconcileAndFunctionItems) {
  lumaro::foundation::Document doc;
  doc.constructions = {{"k", "k1"}, {"m", "m1"}};
  // The result tells whether the document was changed. The first call with the flag set empties
  // the list and gives true; the next finds nothing to clear and gives false.
  EXPECT_TRUE(*geometry::reconcile(db(), notebook, doc, true));
  EXPECT_TRUE(doc.constructions.empty());
  EXPECT_FALSE(*geometry::reconcile(db(), notebook, doc, true));
  EXPECT_FALSE(*geometry::reconcile(db(), notebook, doc, false));

  lumaro::foundation::Item function;
  function.id = "fv";
  function.item_id = "f";
  function.notebook_id = notebook;
  // The family alone makes this a function item. The payload stays empty on purpose, which the
  // last step of this test relies on.
  function.meaning = json::Value{{"family", lumaro::foundation::geometry::function_family()}, {"payload", json::Value::object()}};
  run("INSERT INTO math_items VALUES('fv',?1,?2)", {notebook, function.to_text()});
  lumaro::foundation::Item plain = function;
  plain.id = "pv";
  // The copy differs from the function in its version id and in having no meaning, so the "no"
  // below comes from the missing family.
  plain.meaning.reset();
  run("INSERT INTO math_items VALUES('pv',?1,?2)", {notebook, plain.to_text()});
  // Folds the three outcomes into one string, so that a failed lookup cannot be mistaken for a
  // plain "no".
  const auto asked = [&](std::string_view version) {
    auto answer = store().is_function_item(json::Value{{"notebookId", notebook}, {"versionId", version}});
    return answer ? std::string(*answer ? "yes" : "no") : answer.error().code;
  };
  EXPECT_EQ(asked("fv"), "yes");
  EXPECT_EQ(asked("pv"), "no");
  EXPECT_EQ(asked("other"), "not_found");
  EXPECT_EQ(store().is_function_item(json::Value{{"notebookId", notebook}}).error().message, "Missing versionId.");

  // A function item runs the full pass, which reads its group: one whose
  // record names none fails as it reads, and the document is left as it was.
  doc.items = {{"f", "fv"}};
  EXPECT_EQ(geometry::reconcile(db(), notebook, doc, false).error().code, "invalid_data");
  EXPECT_EQ(doc.items, (std::vector<lumaro::foundation::ItemRef>{{"f", "fv"}}));
  EXPECT_TRUE(doc.constructions.empty());
}

TEST_F(GeometryStore, LoadersFollowDependenciesSixtyFourDeepAndPassNothingOver) {
  // A chain of items, each calling the next as its function: c0 reaches c65
  // at depth 65, c1 at depth 64.
  for (int k = 0; k <= 65; ++k) {
    lumaro::foundation::Item link;
    link.id = "cv" + std::to_string(k);
    link.item_id = "c" + std::to_string(k);
    link.notebook_id = notebook;
    // c65 gets no meaning and so ends the chain: 66 items joined by 65 references.
    if (k < 65)
      link.meaning = json::Value{{"family", {{"id", "scalar-v1"}, {"version", 1}}},
                                 {"payload", {{"functionRef", {{"itemId", "c" + std::to_string(k + 1)},
                                                               {"versionId", "cv" + std::to_string(k + 1)}}}}}};
    run("INSERT INTO math_items VALUES(?1,?2,?3)", {link.id, notebook, link.to_text()});
  }
  lumaro::foundation::Snapshot snapshot;
  snapshot.notebook_id = notebook;
  // Starting at depth 0, c1 reaches c65 at depth 64, which is still allowed, and takes in the 65
  // items c1 to c65.
  ASSERT_TRUE(geometry::load_item(db(), snapshot, {"c1", "cv1"}, 0));
  EXPECT_EQ(snapshot.items.size(), 65u);
  // c1 to c65 are already held, yet the walk goes through them again and fails at depth 65. An
  // item held in the snapshot does not shorten the walk.
  EXPECT_EQ(geometry::load_item(db(), snapshot, {"c0", "cv0"}, 0).error().message,
            "The captured dependency closure is too deep.");
  // c0 was taken in before the failure and stays: a failed load does not restore the snapshot.
  EXPECT_EQ(snapshot.items.size(), 66u);
  // The version cv1 exists, but it belongs to c1. A reference must match in both parts.
  EXPECT_EQ(geometry::load_item(db(), snapshot, {"c9", "cv1"}, 0).error().message,
            "The item identity differs from its version.");

  GeometryPrepared part;
  part.constructions = {version("k1", "k", {})};
  ASSERT_TRUE(geometry::commit(db(), notebook, part));
  EXPECT_EQ(geometry::load_construction(db(), snapshot, {"other", "k1"}, 0).error().message,
            "The construction identity differs from its version.");
  // This must come before k1 is held, because the same call succeeds further down once the
  // snapshot has it.
  EXPECT_EQ(geometry::load_construction(db(), snapshot, {"k", "k1"}, 65).error().message,
            "The construction closure is too deep.");
  EXPECT_EQ(geometry::load_construction(db(), snapshot, {"k", "missing"}, 0).error().code, "not_found");
  // Its group is not stored: the load fails after the version was taken in,
  // and a version held is not loaded again, however deep.
  EXPECT_EQ(geometry::load_construction(db(), snapshot, {"k", "k1"}, 64).error().code, "not_found");
  EXPECT_TRUE(geometry::load_construction(db(), snapshot, {"k", "k1"}, 65));
  // One entry after the failed load and the repeated one: the version was neither removed nor
  // added twice.
  EXPECT_EQ(snapshot.geometry.constructions.size(), 1u);

  // What the payload names is read, not passed over: a version or a group
  // that is not stored for this notebook is not found.
  const std::string elsewhere = create();
  // The version k9 is really stored, but under the second notebook, so finding it by version id
  // alone would be wrong.
  GeometryPrepared theirs;
  Construction their_version = version("k9", "k", {});
  their_version.notebook_id = elsewhere;
  theirs.constructions = {their_version};
  ASSERT_TRUE(geometry::commit(db(), elsewhere, theirs));
  // A new snapshot, so that nothing held from the loads above can answer for a missing record.
  lumaro::foundation::Snapshot fresh;
  fresh.notebook_id = notebook;
  // A reference given as a bare string is malformed and refused, while a null one counts as absent
  // and loads nothing.
  EXPECT_EQ(geometry::augment(db(), fresh, parse(R"({"item":"cv1"})")).error().code, "invalid_data");
  EXPECT_TRUE(geometry::augment(db(), fresh, parse(R"({"item":null,"constructionRef":null})")));
  // The reference is tried at the top level and inside a measurement. A version that does not
  // exist and one owned by another notebook give the same answer.
  for (const char* payload : {R"({"constructionRef":{"constructionId":"k","versionId":"gone"}})",
                              R"({"constructionRef":{"constructionId":"k","versionId":"k9"}})",
                              R"({"measurement":{"constructionRef":{"constructionId":"k","versionId":"gone"}}})",
                              R"({"item":{"itemId":"c1","versionId":"gone"}})",
                              R"({"scopeRef":{"scopeId":"g","versionId":"gv"}})"}) {
    const app::Status loaded = geometry::augment(db(), fresh, parse(payload));
    ASSERT_FALSE(loaded) << payload;
    EXPECT_EQ(loaded.error().code + " " + loaded.error().message, "not_found This record does not belong to the notebook.")
        << payload;
  }
  // k1 is stored for this notebook, so the lookup succeeds and the mismatch of "other" with "k" is
  // what fails.
  EXPECT_EQ(geometry::augment(db(), fresh, parse(R"({"constructionRef":{"constructionId":"other","versionId":"k1"}})"))
                .error()
                .message,
            "The construction identity differs from its version.");
}

}  // namespace
}  // namespace lumaro::store
