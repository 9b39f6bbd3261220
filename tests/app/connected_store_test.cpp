// The algebra group and system versions in the notebook store: committed with
// one commit time, brought back into a snapshot with their contexts and lines,
// each checked against the reference that led to it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/base/connection.hpp"
#include "app/foundation/records/connected/parts.hpp"
#include "app/foundation/connected/publish.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/foundation/versions.hpp"
#include "app/store/document/math_document.hpp"
#include "app/store/document/reconcile.hpp"
#include "app/store/document/topics/connected.hpp"
#include "app/store/records.hpp"
#include "app/store/store.hpp"
#include "tests/support/service_fixture.hpp"

namespace lumaro::service {
namespace {

using testing::ServiceFixture;
using foundation::connected::Scope;
using foundation::connected::System;

// Success reads as "stored", so comparing with that word both checks the step and prints the error
// when it fails.
std::string failure(const app::Status& status) {
  return status ? "stored" : status.error().code + ": " + status.error().message;
}

// One notebook per test, with helpers that write matching records: scope("gv-1", "g") expects the
// context "c-g", and store_context_and_line stores it under that id.
class ConnectedStore : public ::testing::Test {
 protected:
  void SetUp() override {
    Answer created = fixture.run("create_notebook", {{"commandId", "create"}, {"title", "Groups"}, {"notation", "en"}});
    ASSERT_TRUE(created);
    notebook = (*created)["notebook"]["id"];
  }

  // Builds a group version in memory only; it has no members and no commit time until a test or
  // the commit adds them.
  Scope scope(const std::string& id, const std::string& group) const {
    Scope version;
    version.id = id;
    version.scope_id = group;
    version.notebook_id = notebook;
    version.title = "Group";
    version.context_version_id = "c-" + group;
    return version;
  }

  // A context of `group` and one line of it, stored.
  void store_context_and_line(base::Connection& db, const std::string& group, const std::string& item) {
    foundation::Context context;
    context.id = "c-" + group;
    context.notebook_id = notebook;
    context.scope_id = group;
    // A failed ASSERT returns from this helper alone, so the test itself goes on and meets the
    // missing record later.
    ASSERT_TRUE(store::foundation::insert(db, notebook, context.id, context));
    foundation::Item line;
    // The version id is derived from the item id, so "i1" is stored as "i1-v", the form the
    // references below use.
    line.id = item + "-v";
    line.notebook_id = notebook;
    line.item_id = item;
    line.scope_id = group;
    ASSERT_TRUE(store::foundation::insert(db, notebook, line.id, line));
  }

  ServiceFixture fixture;
  std::string notebook;
};

TEST_F(ConnectedStore, OneCommitStampsEveryVersionWithOneTime) {
  auto guard = fixture.service().store();
  ASSERT_TRUE(guard);
  base::Connection& db = (*guard)->connection();
  foundation::connected::ConnectedPrepared part;
  part.scopes = {scope("gv-1", "g"), scope("hv-1", "h")};
  // A time set beforehand must not survive: the checks below expect the commit's own time here
  // too.
  part.scopes[0].created_at = "old";
  System system;
  system.id = "sv-1";
  system.system_id = "s";
  system.notebook_id = notebook;
  system.scope = lumaro::foundation::ScopeRef{"g", "gv-1"};
  part.systems = {system};
  ASSERT_EQ(failure(store::connected::commit(db, notebook, part)), "stored");

  const Scope first = *store::v3::object<Scope>(db, store::Table::AlgebraScopeVersions, notebook, "gv-1");
  const Scope second = *store::v3::object<Scope>(db, store::Table::AlgebraScopeVersions, notebook, "hv-1");
  const System stored = *store::v3::object<System>(db, store::Table::AlgebraSystemVersions, notebook, "sv-1");
  // An ISO 8601 time in UTC with milliseconds has 24 characters and ends in Z, which tells the new
  // stamp from "old".
  EXPECT_EQ(first.created_at.size(), 24u) << first.created_at;
  EXPECT_TRUE(first.created_at.ends_with("Z"));
  // The groups and the system live in different tables but must carry the same string, so the time
  // is taken once per commit and not once per row.
  EXPECT_EQ(second.created_at, first.created_at);
  EXPECT_EQ(stored.created_at, first.created_at);
  EXPECT_EQ(first.title, "Group");

  // A version over 256 KiB is refused before anything of it is written.
  foundation::connected::ConnectedPrepared big;
  big.scopes = {scope("gv-2", "g")};
  // 256 KiB is 262,144 bytes. The title alone fills that, and the other fields of the record push
  // it over.
  big.scopes[0].title = std::string(262'144, 't');
  EXPECT_EQ(failure(store::connected::commit(db, notebook, big)), "result_limit: The algebra record exceeds 256 KiB.");
  EXPECT_FALSE(store::v3::object<Scope>(db, store::Table::AlgebraScopeVersions, notebook, "gv-2"));
}

// The store keeps, beside its read of the current document, what reading
// the groups that document lists gave: every snapshot must still hold exactly
// what reading them from the rows gives, read again unchanged and after the
// document moves on to a version with another group.
TEST_F(ConnectedStore, SnapshotsHoldTheDocumentsGroupsAsTheRowsGiveThem) {
  // A new current document with the group version `version` of `group` over `lines`.
  const auto publish = [&](const std::string& version, const std::string& group, const std::vector<std::string>& lines) {
    // The notebook is opened first to learn its current revision, which the command has to name as
    // the one it expects.
    Answer opened = fixture.run("open_notebook", {{"notebookId", notebook}});
    ASSERT_TRUE(opened);
    json::Value args = {{"commandId", "publish-" + version},
                        {"notebookId", notebook},
                        {"expectedRevision", (*opened)["notebook"]["revision"]},
                        {"payload", json::Value::object()}};
    auto guard = fixture.service().store();
    ASSERT_TRUE(guard);
    const app::Result<foundation::Snapshot> snapshot = (*guard)->foundation_snapshot(args);
    ASSERT_TRUE(snapshot);
    foundation::Prepared prepared;
    // The first call finds no document, so no base is set; later calls name the document they
    // build on.
    if (snapshot->document) prepared.base_document_id = snapshot->document->id;
    app::Result<foundation::Document> document = foundation::materialize(*snapshot, prepared);
    ASSERT_TRUE(document);
    // From the second call on, the new document points to the one before it and gets an id of its
    // own.
    if (snapshot->document) {
      document->parent_id = snapshot->document->id;
      document->id = "document-" + version;
    }
    foundation::Context context;
    context.id = "c-" + version;
    context.notebook_id = notebook;
    context.scope_id = group;
    Scope made = scope(version, group);
    // scope() named the context after the group; here each version has its own context, so the id
    // is replaced.
    made.context_version_id = context.id;
    for (const std::string& line : lines) {
      foundation::Item item;
      item.id = line + "-" + version;
      item.notebook_id = notebook;
      item.item_id = line;
      item.authored_text = line;
      item.scope_id = group;
      // The reference has to be taken before the item is moved into prepared on the next line.
      document->items.push_back(item.reference());
      prepared.items.push_back(std::move(item));
    }
    // publish() takes the document by reference to add the group, so it has to run before the
    // document is moved into prepared.
    foundation::connected::publish(*snapshot, prepared, *document, std::move(made), std::move(context));
    prepared.document = std::move(*document);
    const app::Result<json::Value> applied =
        (*guard)->apply_foundation("accept_math_items", std::move(args), std::move(prepared));
    ASSERT_TRUE(applied) << applied.error().code << ": " << applied.error().message;
  };
  // The document's items and contexts with its groups, as a snapshot holds
  // them and as reading them straight from the rows gives them.
  const auto held = [&](const foundation::Snapshot& snapshot) {
    // Gathers the four lists into one JSON value, so two snapshots can be compared by content,
    // order included.
    json::Value seen = json::Value::object();
    seen["items"] = json::to_value(snapshot.items.list());
    seen["contexts"] = json::Value::array();
    for (const foundation::Context& context : snapshot.contexts) seen["contexts"].push_back(context.to_value());
    seen["scopes"] = json::to_value(snapshot.connected.scopes);
    seen["systems"] = json::to_value(snapshot.connected.systems);
    return seen;
  };
  const auto compare = [&](std::size_t groups) {
    auto guard = fixture.service().store();
    ASSERT_TRUE(guard);
    base::Connection& db = (*guard)->connection();
    // The same document is read twice, since the second read is the one that can draw on what the
    // store kept from the first.
    const app::Result<foundation::Snapshot> first = (*guard)->foundation_snapshot({{"notebookId", notebook}});
    const app::Result<foundation::Snapshot> again = (*guard)->foundation_snapshot({{"notebookId", notebook}});
    ASSERT_TRUE(first && again && first->document);
    // The expected side is built from the rows: the document's own records first, then its groups
    // through augment(), whose null payload asks for nothing beyond them.
    app::Result<foundation::Snapshot> rows = store::foundation::topic_snapshot(db, notebook, *first->document);
    ASSERT_TRUE(rows);
    ASSERT_EQ(failure(store::connected::augment(db, *rows, json::Value())), "stored");
    EXPECT_EQ(held(*first), held(*rows));
    EXPECT_EQ(held(*again), held(*rows));
    EXPECT_EQ(again->connected.scopes.size(), groups);
  };

  publish("gv-1", "g", {"a"});
  compare(1);
  // A second group joins the first instead of replacing it, so the count goes from 1 to 2.
  publish("kv-1", "k", {"b", "c"});
  compare(2);
  const auto current = [&] {
    auto guard = fixture.service().store();
    // A function that returns a value cannot use ASSERT, so a failed read throws and the test
    // framework reports it.
    if (!guard) throw std::runtime_error("no store");
    app::Result<foundation::Snapshot> read = (*guard)->foundation_snapshot({{"notebookId", notebook}});
    if (!read) throw std::runtime_error(read.error().code);
    return std::move(*read);
  };
  const foundation::Snapshot last = current();
  // The new group comes after the older one, and the three lines are a from the first version,
  // then b and c from the second.
  EXPECT_EQ(last.connected.scopes.at(1).id, "kv-1");
  EXPECT_EQ(last.items.size(), 3u);

  // A snapshot still held while the document moves on keeps every record it
  // holds: the next version's read copies the records it shares with it.
  const json::Value last_seen = held(last);
  publish("mv-1", "m", {"d"});
  compare(3);
  EXPECT_EQ(held(last), last_seen);
  EXPECT_EQ(current().items.size(), 4u);
}

TEST_F(ConnectedStore, LoadingChecksWhatItBringsIn) {
  auto guard = fixture.service().store();
  ASSERT_TRUE(guard);
  base::Connection& db = (*guard)->connection();
  // Stores a context and a line for each of two groups, so that g can be made to point at records
  // that exist but belong to h.
  store_context_and_line(db, "g", "i1");
  store_context_and_line(db, "h", "j1");
  foundation::connected::ConnectedPrepared part;
  Scope good = scope("gv-1", "g");
  good.members = {lumaro::foundation::ItemRef{"i1", "i1-v"}};
  // Three versions that are wrong in one way each: gv-2 belongs to the group "other", gv-3 names
  // the context of h, and gv-4 lists a line of h.
  Scope renamed = scope("gv-2", "other");
  Scope foreign_context = scope("gv-3", "g");
  foreign_context.context_version_id = "c-h";
  Scope foreign_member = scope("gv-4", "g");
  foreign_member.members = {lumaro::foundation::ItemRef{"j1", "j1-v"}};
  part.scopes = {good, renamed, foreign_context, foreign_member};
  System system;
  system.id = "sv-1";
  system.system_id = "s";
  system.notebook_id = notebook;
  system.scope = good.reference();
  system.equations = good.members;
  part.systems = {system};
  // The commit accepts all four versions, because these links are checked when a version is loaded
  // and not when it is written.
  ASSERT_EQ(failure(store::connected::commit(db, notebook, part)), "stored");

  foundation::Snapshot snapshot;
  snapshot.notebook_id = notebook;
  // Starting from an empty snapshot, the system alone brings in the group it points to, and with
  // it that group's context and line: one of each.
  ASSERT_EQ(failure(store::connected::load_system(db, snapshot, lumaro::foundation::SystemRef{"s", "sv-1"})), "stored");
  ASSERT_EQ(snapshot.connected.systems.size(), 1u);
  ASSERT_EQ(snapshot.connected.scopes.size(), 1u);
  EXPECT_EQ(snapshot.connected.scopes[0].id, "gv-1");
  ASSERT_EQ(snapshot.contexts.size(), 1u);
  ASSERT_EQ(snapshot.items.size(), 1u);
  // Loading again reads nothing and adds nothing.
  ASSERT_EQ(failure(store::connected::load_scope(db, snapshot, lumaro::foundation::ScopeRef{"g", "gv-1"})), "stored");
  EXPECT_EQ(snapshot.connected.scopes.size(), 1u);
  EXPECT_EQ(snapshot.items.size(), 1u);

  // The version exists in this notebook, but it was asked for as part of g while it belongs to
  // "other".
  EXPECT_EQ(failure(store::connected::load_scope(db, snapshot, lumaro::foundation::ScopeRef{"g", "gv-2"})),
            "invalid_request: The group identity differs from its version.");
  EXPECT_EQ(failure(store::connected::load_scope(db, snapshot, lumaro::foundation::ScopeRef{"g", "gv-3"})),
            "invalid_request: The context belongs to another group.");
  EXPECT_EQ(failure(store::connected::load_scope(db, snapshot, lumaro::foundation::ScopeRef{"g", "gv-4"})),
            "invalid_request: The group contains an invalid member.");
  EXPECT_EQ(failure(store::connected::load_scope(db, snapshot, lumaro::foundation::ScopeRef{"g", "gv-9"})),
            "not_found: This record does not belong to the notebook.");
  // The snapshot already holds sv-1 from the load above, and the system id is still compared: it
  // is stored as "s", not "t".
  EXPECT_EQ(failure(store::connected::load_system(db, snapshot, lumaro::foundation::SystemRef{"t", "sv-1"})),
            "invalid_request: The system identity differs from its version.");

  // A payload "scope" that is no object is left alone; a "system" that does not read is refused.
  foundation::Snapshot fresh;
  fresh.notebook_id = notebook;
  // The snapshot has no document either, so nothing is left to load; a null system counts as none.
  EXPECT_EQ(failure(store::connected::augment(db, fresh, json::Value{{"scope", "g"}, {"system", nullptr}})), "stored");
  EXPECT_TRUE(fresh.connected.scopes.empty());
  EXPECT_EQ(failure(store::connected::augment(db, fresh, json::Value{{"system", "s"}})),
            "invalid_data: The notebook command or stored record is invalid.");
  // A well-formed reference in the payload brings its group in, even though no document lists it.
  EXPECT_EQ(failure(store::connected::augment(db, fresh, json::Value{{"scope", {{"scopeId", "g"}, {"versionId", "gv-1"}}}})),
            "stored");
  EXPECT_EQ(fresh.connected.scopes.size(), 1u);
}

}  // namespace
}  // namespace lumaro::service
