/*
 * Checks the lookups that turn references into records of a snapshot: the group version a payload
 * means, the context of a group, its members, and the statement stored on a line. The first test
 * runs payload texts through scope_for as a table. The second calls the other lookups on small
 * groups that it alters step by step, so a change made for one check stays in force for the later
 * checks on the same group.
 */
#include "app/foundation/connected/lookups.hpp"

#include <gtest/gtest.h>

#include "tests/app/connected/fixture.hpp"

namespace lumaro::foundation::connected {
namespace {

using namespace testing;

std::string outcome(const app::Result<const Scope*>& found) {
  return found ? (*found)->id : found.error().code + ": " + found.error().message;
}

TEST(ConnectedLookups, ScopeForAPayload) {
  Group group;
  Scope older = group.scope();
  older.id = "gv0";
  group.snapshot.connected.scopes.push_back(older);
  System system;
  system.id = "sv";
  system.system_id = "s";
  // Points at the older version. An answer of gv0 can therefore only come from following the
  // system, not from taking the first group in the snapshot.
  system.scope = ScopeRef{"g", "gv0"};
  group.snapshot.connected.systems.push_back(system);

  // An explicit scope wins over a system: the third row names a system that does not exist and
  // still finds gv. A null counts as absent, and a payload that is not an object counts as naming
  // nothing. A reference must match in both parts and in letter case, so G with version gv is
  // unavailable.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"scope":{"scopeId":"g","versionId":"gv"}})", "gv"},
      {R"({"scope":null,"system":{"systemId":"s","versionId":"sv"}})", "gv0"},
      {R"({"scope":{"scopeId":"g","versionId":"gv"},"system":{"systemId":"none","versionId":"x"}})", "gv"},
      {R"({})", "invalid_request: Choose the exact algebra group version."},
      {R"({"scope":null,"system":null})", "invalid_request: Choose the exact algebra group version."},
      {R"([1])", "invalid_request: Choose the exact algebra group version."},
      {R"({"scope":42})", "invalid_data: The notebook command or stored record is invalid."},
      {R"({"system":{"systemId":"s"}})", "invalid_data: The notebook command or stored record is invalid."},
      {R"({"system":{"systemId":"s","versionId":"old"}})", "invalid_request: Select an existing system version."},
      {R"({"scope":{"scopeId":"g","versionId":"gone"}})", "invalid_request: This algebra group version is unavailable."},
      {R"({"scope":{"scopeId":"G","versionId":"gv"}})", "invalid_request: This algebra group version is unavailable."},
  };
  for (const auto& [payload, expected] : cases)
    EXPECT_EQ(outcome(scope_for(group.snapshot, json::Value::parse(payload))), expected) << payload;
}

TEST(ConnectedLookups, ContextMembersAndMeanings) {
  Group group;
  const ItemRef a = group.line("i1", define("a", num(3)));
  EXPECT_EQ(context_for_scope(group.snapshot, group.scope()).value()->id, "c");
  // The group still names context c, but c now names another group, and that disagreement is
  // enough to refuse it.
  group.context().scope_id = "other";
  EXPECT_EQ(context_for_scope(group.snapshot, group.scope()).error().message, "The group context is unavailable.");

  EXPECT_EQ(member(group.snapshot, group.scope(), a).value()->id, "i1v");
  // Another version of a listed item is not a member, even when the snapshot holds it.
  Item other = group.snapshot.items[0];
  other.id = "i1w";
  // Adds the record to the snapshot without listing its reference among the group's members, and
  // the listing is what counts.
  group.snapshot.items.push_back(other);
  EXPECT_EQ(member(group.snapshot, group.scope(), other.reference()).error().message,
            "Choose a member of this exact group version.");
  // The opposite case: the reference is still listed, but the record behind it now belongs to
  // another group.
  group.snapshot.items.edit()[0].scope_id = "elsewhere";
  EXPECT_EQ(member(group.snapshot, group.scope(), a).error().message, "The recorded member is unavailable.");

  // The member listing stops at the first member that fails.
  Group three;
  three.line("i1", define("a", num(1)));
  three.line("i2", define("b", num(2)));
  three.line("i3", define("c", num(3)));
  EXPECT_EQ(members(three.snapshot, three.scope()).value().size(), 3u);
  // Removes i2, the middle record, while the group goes on listing all three members.
  three.snapshot.items.edit().erase(three.snapshot.items.edit().begin() + 1);
  EXPECT_EQ(members(three.snapshot, three.scope()).error().message, "The recorded member is unavailable.");

  // A meaning reads back from its envelope; other families and shapes do not.
  const M statement = function("i1", "f", divide(num(1), bound("i1", "x")));
  Item line;
  line.meaning = envelope(statement);
  EXPECT_EQ(meaning(line).value().json_value(), statement.json_value());
  // Read back from its stored text, where the version is an unsigned number.
  line.meaning = json::Value::parse(json::write(envelope(statement)));
  EXPECT_EQ(meaning(line).value().json_value(), statement.json_value());
  // The first four rows fail on the family, which must match exactly: version 2.0 is refused
  // although it equals 2 as a number, and so is an additional member. The last two have the right
  // family and fail on a payload that is absent or of unknown kind, hence the other message.
  const std::pair<const char*, const char*> refused[] = {
      {R"({"family":{"id":"scalar-v1","version":1},"payload":{}})", "Choose a connected algebra item."},
      {R"({"family":{"id":"scalar-v1","version":2.0},"payload":{}})", "Choose a connected algebra item."},
      {R"({"family":{"id":"scalar-v1","version":2,"x":1},"payload":{}})", "Choose a connected algebra item."},
      {R"({"payload":{}})", "Choose a connected algebra item."},
      {R"({"family":{"id":"scalar-v1","version":2}})", "The notebook command or stored record is invalid."},
      {R"({"family":{"id":"scalar-v1","version":2},"payload":{"kind":"nothing"}})",
       "The notebook command or stored record is invalid."},
  };
  for (const auto& [stored, message] : refused) {
    line.meaning = json::Value::parse(stored);
    EXPECT_EQ(meaning(line).error().message, message) << stored;
  }
  // A line with no stored meaning gets its own message, apart from one whose meaning belongs to
  // another family.
  line.meaning.reset();
  EXPECT_EQ(meaning(line).error().message, "Interpret this item before connecting it.");
}

}  // namespace
}  // namespace lumaro::foundation::connected
