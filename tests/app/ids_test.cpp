/*
 * Checks the identifiers, command hashes and payload reads of the store. Identifiers are tested
 * from both sides: the rule that accepts or refuses one, and the generator, whose output must
 * satisfy that rule. The hash has to depend on what a command says and not on the order in which
 * its members were written.
 */
#include "app/store/ids.hpp"

#include <gtest/gtest.h>

#include <set>

#include "app/digest/digest.hpp"

namespace lumaro::store {
namespace {

TEST(StoreIds, ValidatesTheIdentifierRule) {
  // The length bound is inclusive: 128 characters pass and 129 fail. Letters, digits, hyphen and
  // underscore appear in the accepted rows; a dot, space, slash or accented letter is refused.
  const std::pair<std::string, bool> cases[] = {
      {std::string(128, 'a'), true},
      {"Ab-9_z", true},
      {std::string(129, 'a'), false},
      {"", false},
      {"a.b", false},
      {"a b", false},
      {"ação", false},
      {"a/b", false},
  };
  for (const auto& [id, ok] : cases) {
    auto r = validate_id(id);
    EXPECT_EQ(r.has_value(), ok) << id;
    if (!ok) {
      EXPECT_EQ(r.error().code, "invalid_request");
      EXPECT_EQ(r.error().message, "The record identifier is invalid.");
    }
  }
}

TEST(StoreIds, NewIdentifiersAreLowerCaseUuidV4) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string made = id();
    ASSERT_EQ(made.size(), 36U);
    EXPECT_TRUE(validate_id(made).has_value());
    // In the 8-4-4-4-12 layout, offset 14 opens the third group and holds the version, and offset
    // 19 opens the fourth and holds the variant, one of 8, 9, a or b.
    EXPECT_EQ(made[14], '4');
    EXPECT_NE(std::string("89ab").find(made[19]), std::string::npos);
    for (char c : made) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-');
    seen.insert(made);
  }
  EXPECT_EQ(seen.size(), 200U);
}

TEST(StoreIds, HashIsCanonical) {
  const auto args = [](const char* text) { return *json::parse(text); };
  const std::string base = *hash("rename_notebook", args(R"({"commandId":"c1","notebookId":"n","expectedRevision":1,"payload":{"title":"x","n":1}})"));
  EXPECT_EQ(base.size(), 64U);
  // Same command with its members reordered, at the top level and inside the payload: the hash
  // must not move.
  EXPECT_EQ(base, *hash("rename_notebook", args(R"({"payload":{"n":1,"title":"x"},"expectedRevision":1,"notebookId":"n","commandId":"c1"})")));
  EXPECT_NE(base, *hash("rename_notebook", args(R"({"commandId":"c1","notebookId":"m","expectedRevision":1,"payload":{"title":"x","n":1}})")));
  EXPECT_NE(base, *hash("rename_notebook", args(R"({"commandId":"c1","notebookId":"n","expectedRevision":2,"payload":{"title":"x","n":1}})")));
  // 1 and 1.0 are equal as numbers but must hash differently.
  EXPECT_NE(base, *hash("rename_notebook", args(R"({"commandId":"c1","notebookId":"n","expectedRevision":1,"payload":{"title":"x","n":1.0}})")));
  EXPECT_NE(base, *hash("create_notebook", args(R"({"commandId":"c1","notebookId":"n","expectedRevision":1,"payload":{"title":"x","n":1}})")));
  // The 25 bytes {"args":{},"command":"k"}.
  EXPECT_EQ(*hash("k", json::Value::object()), digest::sha256_hex(R"({"args":{},"command":"k"})"));
  EXPECT_EQ(digest::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(StoreIds, TextTakesOnlyStringMembers) {
  const json::Value payload = *json::parse(R"({"commandId":"c-1","n":5,"z":null})");
  EXPECT_EQ(*text(payload, "commandId"), "c-1");
  // A number, a null and an absent member are refused alike, with the member named in the message.
  for (const char* member : {"n", "z", "absent"}) {
    auto r = text(payload, member);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().code, "invalid_request");
    EXPECT_EQ(r.error().message, "Missing " + std::string(member) + ".");
  }
  EXPECT_FALSE(text(json::Value::array(), "commandId").has_value());
}

}  // namespace
}  // namespace lumaro::store
