/*
 * Pins down the JSON form of the Scope and System records: which texts are read, which are
 * refused, and the exact text written back. The table tests pass each input through reread and
 * compare strings, so key order and explicit nulls are part of what is checked. The last test
 * covers the value form, equality, copying, the references built from a record, and the error that
 * read gives for a refused text.
 */
#include "app/foundation/records/connected/records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/json/record.hpp"

namespace lumaro::foundation::connected {
namespace {

// Folds both outcomes into one string, so a single table can hold accepted and refused inputs. The
// marker cannot be mistaken for a written record, because a record is written as an object and
// starts with a brace.
template <class T>
std::string reread(std::string_view text) {
  auto read = json::from_text<T>(text);
  return read ? json::to_text(*read) : "refused";
}

// Every option is filled in and the keys stand in the order the writer uses, so this text must
// come back unchanged. Moving a key here would make the round trip fail even though the record
// would still read.
constexpr std::string_view kScope =
    R"({"id":"v2","scopeId":"g1","notebookId":"n","parentId":"v1","title":"T","contextVersionId":"c",)"
    R"("members":[{"itemId":"i","versionId":"iv"}],"bindings":[{"symbolId":"g1:a","providerItemId":"i"}],)"
    R"("branchOf":{"scopeId":"g0","versionId":"v0"},"createdAt":"2026-01-01T00:00:00.000Z"})";
// The parent is null and the creation time is empty, so this round trip also covers an absent
// option and an empty string.
constexpr std::string_view kSystem =
    R"({"id":"s2","systemId":"s","notebookId":"n","parentId":null,"scope":{"scopeId":"g1","versionId":"v2"},)"
    R"("equations":[{"itemId":"i","versionId":"iv"}],"unknowns":["g1:x"],"createdAt":""})";

TEST(ConnectedRecords, ScopeReadAndWrite) {
  // The written form that three different inputs below must reach: keys in another order with the
  // options left out, null options with an unknown key, and the positional array.
  const std::string bare =
      R"({"id":"v","scopeId":"g","notebookId":"n","parentId":null,"title":"","contextVersionId":"c",)"
      R"("members":[],"bindings":[],"branchOf":null,"createdAt":""})";
  // Each pair is an input and the text expected back. In the positional form the count must match
  // exactly: ten values are read, while nine or eleven are refused, so an option that an object
  // may leave out has to be written there as null. Null is accepted for the options but not for a
  // required member such as id.
  const std::pair<std::string, std::string> cases[] = {
      {std::string(kScope), std::string(kScope)},
      // Absent options are written back as null; empty title and members read.
      {R"({"createdAt":"","bindings":[],"members":[],"contextVersionId":"c","title":"","notebookId":"n","scopeId":"g","id":"v"})",
       bare},
      // Null options and an extra key holding nested values.
      {R"({"id":"v","scopeId":"g","notebookId":"n","parentId":null,"title":"","contextVersionId":"c","members":[],)"
       R"("bindings":[],"branchOf":null,"createdAt":"","extra":{"k":[1,{"x":null}]}})",
       bare},
      // The positional form: every member in order.
      {R"(["v","g","n",null,"","c",[],[],null,""])", bare},
      {R"(["v","g","n",null,"","c",[],[],null])", "refused"},
      {R"(["v","g","n",null,"","c",[],[],null,"",1])", "refused"},
      // Refusals: missing bindings, case-different key, repeated key, wrong types, trailing text.
      {R"({"id":"v","scopeId":"g","notebookId":"n","title":"","contextVersionId":"c","members":[],"createdAt":""})", "refused"},
      {R"({"id":"v","ScopeId":"g","notebookId":"n","title":"","contextVersionId":"c","members":[],"bindings":[],"createdAt":""})",
       "refused"},
      {R"({"id":"v","id":"v","scopeId":"g","notebookId":"n","title":"","contextVersionId":"c","members":[],"bindings":[],"createdAt":""})",
       "refused"},
      {R"({"id":"v","scopeId":"g","notebookId":"n","title":7,"contextVersionId":"c","members":[],"bindings":[],"createdAt":""})",
       "refused"},
      {R"({"id":null,"scopeId":"g","notebookId":"n","title":"","contextVersionId":"c","members":[],"bindings":[],"createdAt":""})",
       "refused"},
      {R"({"id":"v","scopeId":"g","notebookId":"n","title":"","contextVersionId":"c","members":{},"bindings":[],"createdAt":""})",
       "refused"},
      {R"({"id":"v","scopeId":"g","notebookId":"n","title":"","contextVersionId":"c","members":[],"bindings":[{"symbolId":"a"}],"createdAt":""})",
       "refused"},
      {R"({"id":"v","scopeId":"g","notebookId":"n","title":"","contextVersionId":"c","members":[],"bindings":[],"branchOf":"g0","createdAt":""})",
       "refused"},
      {R"({"id":"v","scopeId":"g","notebookId":"n","title":"","contextVersionId":"c","members":[],"bindings":[],"createdAt":""} x)",
       "refused"},
      {"42", "refused"},
  };
  // The input is printed on a mismatch, since the loop would otherwise not show which case failed.
  for (const auto& [input, written] : cases) EXPECT_EQ(reread<Scope>(input), written) << input;
}

TEST(ConnectedRecords, SystemReadAndWrite) {
  // The positional form nests: the scope and each equation are arrays as well, so ["g1","v2"]
  // reads as scopeId g1 and versionId v2. Unlike a Scope's branchOf, a System's scope is required,
  // and leaving it out or giving null is refused.
  const std::pair<std::string, std::string> cases[] = {
      {std::string(kSystem), std::string(kSystem)},
      {R"(["s2","s","n",null,["g1","v2"],[["i","iv"]],["g1:x"],""])", std::string(kSystem)},
      {R"({"id":"s2","systemId":"s","notebookId":"n","scope":{"scopeId":"g1","versionId":"v2"},"equations":[],"unknowns":[3],"createdAt":""})",
       "refused"},
      {R"({"id":"s2","systemId":"s","notebookId":"n","equations":[],"unknowns":[],"createdAt":""})", "refused"},
      {R"({"id":"s2","systemId":"s","notebookId":"n","scope":null,"equations":[],"unknowns":[],"createdAt":""})", "refused"},
  };
  for (const auto& [input, written] : cases) EXPECT_EQ(reread<System>(input), written) << input;
}

TEST(ConnectedRecords, ValueFormReferencesAndCopies) {
  const Scope scope = *Scope::from_text(kScope);
  // The value form holds the same keys; a repeated key cannot reach it, and
  // it reads back to an equal record.
  const json::Value value = scope.to_value();
  EXPECT_TRUE(value.contains("branchOf") && value.contains("parentId"));
  EXPECT_EQ(Scope::from_value(value).value(), scope);
  // Changing a member of the copy must leave the source alone, which shows that the member list is
  // copied and not shared.
  Scope copy = scope;
  copy.members[0].version_id = "other";
  EXPECT_EQ(scope.members[0].version_id, "iv");
  EXPECT_NE(copy, scope);

  // A reference puts the lasting id first and the version second, the reverse of the record's own
  // key order: id v2 with scopeId g1 gives g1, v2.
  EXPECT_EQ(scope.reference(), (ScopeRef{"g1", "v2"}));
  // A later version gets a different reference but keeps the same scope_id, so versions of one
  // group can still be matched.
  Scope later = scope;
  later.id = "v3";
  EXPECT_NE(later.reference(), scope.reference());
  EXPECT_EQ(later.reference().scope_id, scope.reference().scope_id);
  EXPECT_EQ(System::from_text(kSystem)->reference(), (SystemRef{"s", "s2"}));
  // Keys are matched by name, so their order in the text does not matter; the next check shows
  // that the values are case-sensitive.
  EXPECT_EQ(json::from_text<ScopeRef>(R"({"versionId":"b","scopeId":"a"})").value(), (ScopeRef{"a", "b"}));
  EXPECT_NE(json::from_text<ScopeRef>(R"({"scopeId":"A","versionId":"b"})").value(), (ScopeRef{"a", "b"}));

  // An empty array is the positional form with no values, so it is refused. read turns that
  // refusal into an application error with a fixed code and message.
  const app::Result<Scope> refused = read(Scope::from_text("[]"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "invalid_data");
  EXPECT_EQ(refused.error().message, "The notebook command or stored record is invalid.");
}

}  // namespace
}  // namespace lumaro::foundation::connected
