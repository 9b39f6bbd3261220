/*
 * Tests how a prepared edit becomes the next state of a notebook. working_snapshot lays the
 * prepared items, a group version and a context over a snapshot, while publish adds the new group
 * version, the carried systems and the selection to the prepared records and updates the
 * document's reference lists. The tests start from a Group, fill Prepared by hand and compare
 * whole lists, so the order of entries matters as well as their content.
 */
#include "app/foundation/connected/publish.hpp"

#include <gtest/gtest.h>

#include "tests/app/connected/fixture.hpp"

namespace lumaro::foundation::connected {
namespace {

using namespace testing;

// The unknowns and creation time are the same for every system built here, so the checks after
// publish can tell that a carried system keeps them.
System system_over(const std::string& id, const std::string& system_id, ScopeRef scope, std::vector<ItemRef> equations) {
  System system;
  system.id = id;
  system.system_id = system_id;
  system.notebook_id = "n";
  system.scope = std::move(scope);
  system.equations = std::move(equations);
  system.unknowns = {"g:x"};
  system.created_at = "2026-01-01T00:00:00.000Z";
  return system;
}

TEST(ConnectedPublish, WorkingSnapshot) {
  Group group;
  group.line("i1", define("a", num(1)));
  Prepared prepared;
  Item replacement = group.snapshot.items[0];
  replacement.authored_text = "new";
  prepared.items.push_back(replacement);
  // Only the id differs from the stored item, which is enough for this one to be appended, while
  // the replacement above shares the stored id and takes over slot 0.
  Item sibling = group.snapshot.items[0];
  sibling.id = "i1w";
  prepared.items.push_back(sibling);
  const Snapshot working = working_snapshot(group.snapshot, prepared, group.scope(), group.context());
  ASSERT_EQ(working.items.size(), 2u);
  EXPECT_EQ(working.items[0].authored_text, "new");
  EXPECT_EQ(working.items[1].id, "i1w");
  // Added even when a version with the same id is already there.
  EXPECT_EQ(working.contexts.size(), 2u);
  EXPECT_EQ(working.connected.scopes.size(), 2u);
  // The overlay must not reach back into its source: the snapshot passed in keeps its empty text.
  EXPECT_EQ(group.snapshot.items[0].authored_text, "");
}

TEST(ConnectedPublish, DocumentSystemsAndView) {
  Group group;
  const ItemRef old_line = group.line("i1", define("a", num(1)));
  const ScopeRef old_scope = group.scope().reference();
  const ItemRef outsider{"z", "zv"};
  group.snapshot.connected.systems = {
      system_over("s1v1", "s1", old_scope, {old_line, outsider}),  // older version, not listed
      system_over("s1v2", "s1", old_scope, {old_line, outsider}),  // current
      system_over("s2v1", "s2", ScopeRef{"other", "ov"}, {}),      // another group's
      system_over("s3v1", "s3", old_scope, {}),                    // no longer listed
  };
  Document document;
  document.algebra_scopes = {ScopeRef{"other", "ov"}, old_scope};
  document.algebra_systems = {SystemRef{"s2", "s2v1"}, SystemRef{"s1", "s1v2"}};

  Scope next = group.scope();
  next.id = "gv2";
  next.parent_id = "gv";
  next.members = {ItemRef{"i1", "i1v2"}};
  Prepared prepared;
  Context context = group.context();
  context.id = "c2";
  publish(group.snapshot, prepared, document, next, context);

  EXPECT_EQ(document.algebra_scopes, (std::vector<ScopeRef>{ScopeRef{"other", "ov"}, ScopeRef{"g", "gv2"}}));
  // Of the four systems one goes forward: s1v2 alone both names the old group version and is
  // listed in the document.
  ASSERT_EQ(prepared.connected.systems.size(), 1u);
  const System& carried = prepared.connected.systems[0];
  EXPECT_EQ(carried.system_id, "s1");
  EXPECT_EQ(carried.parent_id, std::optional<std::string>("s1v2"));
  // The id is made during publish, so the test can check that it differs from its parent and how
  // long it is, but not its exact text.
  EXPECT_NE(carried.id, "s1v2");
  EXPECT_EQ(carried.id.size(), 36u);
  EXPECT_EQ(carried.scope, (ScopeRef{"g", "gv2"}));
  // Equations are matched to the new members by item id: i1 moves on to version i1v2, while z is
  // not a member and keeps zv.
  EXPECT_EQ(carried.equations, (std::vector<ItemRef>{ItemRef{"i1", "i1v2"}, outsider}));
  EXPECT_EQ(carried.unknowns, (std::vector<std::string>{"g:x"}));
  EXPECT_EQ(carried.created_at, "2026-01-01T00:00:00.000Z");
  EXPECT_EQ(document.algebra_systems, (std::vector<SystemRef>{SystemRef{"s2", "s2v1"}, carried.reference()}));
  // No item was selected, so itemId is null; systemId is null too, even though a system was
  // carried.
  EXPECT_EQ(json::write(*prepared.connected.selection), R"({"itemId":null,"scopeId":"g","systemId":null})");
  ASSERT_EQ(prepared.connected.scopes.size(), 1u);
  EXPECT_EQ(prepared.connected.scopes[0].id, "gv2");
  ASSERT_EQ(prepared.contexts.size(), 1u);
  EXPECT_EQ(prepared.contexts[0].id, "c2");

  // A group new to the document is appended; a selected item is named.
  Document fresh;
  Prepared second;
  second.selected_item_id = "i9";
  Scope other = group.scope();
  other.scope_id = "h";
  publish(group.snapshot, second, fresh, other, std::nullopt);
  EXPECT_EQ(fresh.algebra_scopes, (std::vector<ScopeRef>{ScopeRef{"h", "gv"}}));
  // The fresh document lists no systems, so none is carried, and passing no context leaves the
  // prepared contexts empty.
  EXPECT_TRUE(second.contexts.empty() && second.connected.systems.empty());
  EXPECT_EQ(json::write(*second.connected.selection), R"({"itemId":"i9","scopeId":"h","systemId":null})");
}

}  // namespace
}  // namespace lumaro::foundation::connected
