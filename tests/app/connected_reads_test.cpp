// The store's reads of algebra groups: which item versions are lines of a
// group, and the per-group and per-system steps of the page's picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/connection.hpp"
#include "app/foundation/records/connected/parts.hpp"
#include "app/store/document/math_document.hpp"
#include "app/store/document/topics/connected.hpp"
#include "app/store/store.hpp"
#include "tests/support/service_fixture.hpp"

namespace lumaro::service {
namespace {

using testing::ServiceFixture;
using foundation::connected::Scope;
using foundation::connected::System;

// Going through JSON text keeps 2 and 2.0 apart as an integer and a floating-point number, which
// one of the cases below depends on.
json::Value parse(const char* text) { return json::Value::parse(text); }

// Turns an answer into one comparable string. A bool gives its value, while other types give just
// "read" and their content is checked separately. The branch has to be "if constexpr", since a
// vector, for one, cannot be tested as a condition and would not compile.
template <class T>
std::string outcome(const app::Result<T>& answer) {
  if (!answer) return answer.error().code + ": " + answer.error().message;
  if constexpr (std::is_same_v<T, bool>) return *answer ? "true" : "false";
  else return "read";
}

// Gives each test two notebooks: one that owns the records, and one to show that another notebook
// cannot read them.
class ConnectedReads : public ::testing::Test {
 protected:
  void SetUp() override {
    // The notebook ids come from the service's answers, so the tests never assume their form. The
    // two commands carry different command ids because they are separate requests.
    Answer created = fixture.run("create_notebook", {{"commandId", "create"}, {"title", "Groups"}, {"notation", "en"}});
    ASSERT_TRUE(created);
    notebook = (*created)["notebook"]["id"];
    Answer other_created =
        fixture.run("create_notebook", {{"commandId", "create-other"}, {"title", "Other"}, {"notation", "en"}});
    ASSERT_TRUE(other_created);
    other = (*other_created)["notebook"]["id"];
  }

  ServiceFixture fixture;
  std::string notebook, other;
};

TEST_F(ConnectedReads, OnlyLinesOfTheConnectedFamilyAreReadWithTheirGroup) {
  auto guard = fixture.service().store();
  ASSERT_TRUE(guard);
  // The connection belongs to the store behind guard, so guard has to stay in scope for as long as
  // db is used.
  base::Connection& db = (*guard)->connection();
  // Only the exact family, id "scalar-v1" with the integer version 2 and no further key, counts as
  // a line of a group. Any other shape is an ordinary "false" and not an error.
  const std::pair<const char*, const char*> meanings[] = {
      {R"({"family":{"id":"scalar-v1","version":2},"payload":{}})", "true"},
      // An ordinary line belongs to no group: the document read answers it.
      {R"({"family":{"id":"scalar-v1","version":1},"payload":{}})", "false"},
      {R"({"family":{"id":"scalar-v1","version":2.0},"payload":{}})", "false"},
      {R"({"family":{"id":"scalar-v1","version":2,"extra":true},"payload":{}})", "false"},
      {R"({"family":{"id":"scalar-v1","version":3},"payload":{}})", "false"},
      {R"({"family":"scalar-v1"})", "false"},
      {"null", "false"},
  };
  int n = 0;
  for (const auto& [meaning, expected] : meanings) {
    foundation::Item item;
    // Each meaning becomes its own item version. The counter goes up here and is reused for the
    // item id, so v1 pairs with i1, which the argument cases below rely on.
    item.id = "v" + std::to_string(++n);
    item.notebook_id = notebook;
    item.item_id = "i" + std::to_string(n);
    item.scope_id = "s";
    const json::Value read = parse(meaning);
    // The null case leaves the meaning unset, so the stored item is a line without any meaning.
    if (!read.is_null()) item.meaning = read;
    ASSERT_TRUE(store::foundation::insert(db, notebook, item.id, item));
    EXPECT_EQ(outcome((*guard)->is_connected_item({{"notebookId", notebook}, {"versionId", item.id}})), expected)
        << meaning;
  }
  // The item id may be left out, but once present it must be the string stored with the version: a
  // number, another id and an explicit null are all refused. A version of another notebook gets
  // the same answer as one that does not exist.
  const std::pair<json::Value, const char*> arguments[] = {
      {{{"notebookId", notebook}, {"versionId", "v1"}, {"itemId", "i1"}}, "true"},
      {{{"notebookId", notebook}, {"versionId", "v1"}, {"itemId", 7}}, "invalid_request: The item identity differs from its version."},
      {{{"notebookId", notebook}, {"versionId", "v1"}, {"itemId", "i2"}}, "invalid_request: The item identity differs from its version."},
      {{{"notebookId", notebook}, {"versionId", "v1"}, {"itemId", nullptr}}, "invalid_request: The item identity differs from its version."},
      {{{"notebookId", notebook}}, "invalid_request: Missing versionId."},
      {{{"versionId", "v1"}}, "invalid_request: Missing notebookId."},
      {{{"notebookId", other}, {"versionId", "v1"}}, "not_found: This record does not belong to the notebook."},
      {{{"notebookId", notebook}, {"versionId", "nowhere"}}, "not_found: This record does not belong to the notebook."},
  };
  for (const auto& [args, expected] : arguments)
    EXPECT_EQ(outcome((*guard)->is_connected_item(args)), expected) << args.dump();
}

TEST_F(ConnectedReads, GroupSummariesAndSystemVersionsReadEachListedVersion) {
  auto guard = fixture.service().store();
  ASSERT_TRUE(guard);
  base::Connection& db = (*guard)->connection();
  foundation::connected::ConnectedPrepared part;
  Scope plain;
  plain.id = "gv-1";
  plain.scope_id = "g";
  plain.notebook_id = notebook;
  plain.title = "Shared";
  plain.context_version_id = "c-1";
  plain.members = {{"a", "a-1"}, {"b", "b-1"}};
  // Copied from the first group, so the branch shares its context, members and notebook; only the
  // ids, the title and the link back to the original differ.
  Scope branch = plain;
  branch.id = "hv-1";
  branch.scope_id = "h";
  branch.title = "Branch";
  branch.branch_of = plain.reference();
  part.scopes = {plain, branch};
  System system;
  system.id = "sv-1";
  system.system_id = "s";
  system.notebook_id = notebook;
  // The system points at the exact version gv-1 and takes all of that group's members as its
  // equations.
  system.scope = plain.reference();
  system.equations = plain.members;
  system.unknowns = {"g:x"};
  part.systems = {system};
  // Both groups and the system go in with one commit, before any of the reads below.
  ASSERT_TRUE(store::connected::commit(db, notebook, part));

  // The reference is written as the document lists it: its scope id is not compared.
  const app::Result<json::Value> summaries =
      store::connected::group_summaries(db, notebook, {{"g", "gv-1"}, {"listed-as", "hv-1"}});
  ASSERT_TRUE(summaries) << outcome(summaries);
  // An ordinary group has a null branchOf, and the branch names the version it came from. The
  // order is that of the request.
  EXPECT_EQ(*summaries, parse(R"([
    {"branchOf":null,"contextVersionId":"c-1","members":[{"itemId":"a","versionId":"a-1"},{"itemId":"b","versionId":"b-1"}],
     "ref":{"scopeId":"g","versionId":"gv-1"},"title":"Shared"},
    {"branchOf":{"scopeId":"g","versionId":"gv-1"},"contextVersionId":"c-1",
     "members":[{"itemId":"a","versionId":"a-1"},{"itemId":"b","versionId":"b-1"}],
     "ref":{"scopeId":"listed-as","versionId":"hv-1"},"title":"Branch"}])"));
  // No references give an empty array, not null and not an error.
  EXPECT_EQ(*store::connected::group_summaries(db, notebook, {}), json::Value::array());

  const app::Result<std::vector<System>> systems = store::connected::system_versions(db, notebook, {{"s", "sv-1"}});
  ASSERT_TRUE(systems) << outcome(systems);
  ASSERT_EQ(systems->size(), 1u);
  EXPECT_EQ((*systems)[0].equations, system.equations);
  // No time was set on the system above, so this one was put there by the commit.
  EXPECT_FALSE((*systems)[0].created_at.empty());

  // The first version that cannot be read fails the whole list; a version of
  // another notebook is not this notebook's.
  const char* missing = "not_found: This record does not belong to the notebook.";
  // The groups before and after gv-9 can be read, yet the answer holds neither of them.
  EXPECT_EQ(outcome(store::connected::group_summaries(db, notebook, {{"g", "gv-1"}, {"g", "gv-9"}, {"h", "hv-1"}})),
            missing);
  EXPECT_EQ(outcome(store::connected::group_summaries(db, other, {{"g", "gv-1"}})), missing);
  EXPECT_EQ(outcome(store::connected::system_versions(db, notebook, {{"s", "sv-1"}, {"s", "sv-0"}})), missing);
  // gv-1 is a stored version, but of a group. Systems are looked up among systems only, so it
  // counts as missing.
  EXPECT_EQ(outcome(store::connected::system_versions(db, notebook, {{"s", "gv-1"}})), missing);
  // Written straight into the table, with the JSON cut off after "[1,". The row is found and
  // belongs to the notebook, so the error is about its content and not that it is missing.
  ASSERT_TRUE(db.execute_kept("INSERT INTO algebra_scope_versions VALUES(?1,?2,?3)", {"broken", notebook, "[1,"}));
  EXPECT_EQ(outcome(store::connected::group_summaries(db, notebook, {{"g", "broken"}})),
            "invalid_data: The notebook command or stored record is invalid.");
}

}  // namespace
}  // namespace lumaro::service
