/*
 * Freezes one version of an algebra group into a JSON case, reads the case back, and varies it,
 * checking the exact members and refusals along the way. The path is a round trip: capture turns a
 * snapshot and a request into a case, restore rebuilds a smaller snapshot from it, and capturing
 * that snapshot with the case's own request must give the same case again. preview_context starts
 * from a finished case and answers another one over a new group version. The tests build their own
 * Captured groups, so damage done to one snapshot does not reach another test.
 */
#include "app/foundation/connected/capture.hpp"

#include <gtest/gtest.h>

#include "app/foundation/connected/graph.hpp"
#include "tests/app/connected/fixture.hpp"

namespace lumaro::foundation::connected {
namespace {

using namespace testing;

// Answers a fixed word on success, so a test that expects a refusal fails with a readable
// difference instead of asking a successful answer for its error.
std::string failure(const app::Result<json::Value>& answer) {
  return answer ? "captured" : answer.error().code + ": " + answer.error().message;
}
std::string failure(const app::Result<Snapshot>& answer) {
  return answer ? "restored" : answer.error().code + ": " + answer.error().message;
}

json::Value parse(const char* text) { return json::Value::parse(text); }

// a := 3 provides a; the line a*x + 1 = 0 reads it; x - 2 = 0 stands alone.
// A system of the two lines over the group, and one of another group.
struct Captured : Group {
  ItemRef a, lin, other;
  Captured() {
    a = line("a", define("a", num(3)));
    // Reads two symbols, a and x. Just a is bound to a provider below, so x stays free and adds no
    // entry to the symbol bindings.
    lin = line("lin", M::Relation{"eq", Expr::Add{{Expr::Multiply{{sym("a"), sym("x")}}, num(1)}}, num(0)});
    other = line("other", M::Relation{"eq", add({sym("x"), num(-2)}), num(0)});
    // The first argument becomes the symbol g:a, the second is the item id of the providing line.
    // The line's version id, av, plays no part in a binding.
    bind("a", "a");
    snapshot.source_revision_id = "src-1";
    Document document;
    document.id = "doc-1";
    document.notebook_id = "n";
    // Copied after the three lines were added, so the document lists the same members as the
    // group. A line added later would be in the group alone.
    document.items = scope().members;
    document.algebra_scopes = {scope().reference()};
    System system;
    system.id = "sv";
    system.system_id = "s";
    system.notebook_id = "n";
    system.scope = scope().reference();
    system.equations = {lin, other};
    system.unknowns = {"g:x"};
    // Stores a copy, so the same object can be changed below into the second system while the
    // first one keeps s and sv.
    snapshot.connected.systems.push_back(system);
    system.id = "tv";
    system.system_id = "t";
    // The snapshot holds no group h. The reference only has to differ from g, which makes t a
    // system that does not belong to the captured group.
    system.scope = ScopeRef{"h", "hv"};
    snapshot.connected.systems.push_back(system);
    document.algebra_systems = {SystemRef{"s", "sv"}};
    snapshot.document = std::move(document);
  }
};

TEST(ConnectedCapture, WritesTheGroupItsLinesAndTheRequest) {
  Captured group;
  const json::Value whole = capture(group.snapshot, parse(R"({"scope":{"scopeId":"g","versionId":"gv"}})")).value();
  EXPECT_EQ(whole["scope"], group.scope().to_value());
  EXPECT_EQ(whole["context"], group.context().to_value());
  ASSERT_EQ(whole["items"].size(), 3u);
  // Items follow the member order a, lin, other, and a fixture version id is the item id plus v,
  // so index 1 is linv.
  EXPECT_EQ(whole["items"][1]["id"], "linv");
  EXPECT_TRUE(whole["system"].is_null());
  // The request named just a scope, but the stored request spells out the absent item and system
  // as null.
  EXPECT_EQ(whole["request"], parse(R"({"item":null,"scope":{"scopeId":"g","versionId":"gv"},"system":null})"));
  EXPECT_EQ(whole["documentId"], "doc-1");
  EXPECT_EQ(whole["sourceRevisionId"], "src-1");
  EXPECT_FALSE(whole.contains("values"));
  // Without a line or a system the whole group is resolved: every line
  // requested, the provider of a read once in the closure.
  EXPECT_EQ(whole["inputs"]["requested"], json::to_value(group.scope().members));
  EXPECT_EQ(whole["inputs"]["closure"], json::to_value(group.scope().members));
  // One binding although lin and other both read x: x has no provider, so only the read of a is
  // listed.
  EXPECT_EQ(whole["inputs"]["symbolBindings"], parse(R"([{"providerItemId":"a","symbolId":"g:a"}])"));

  // With a line, what that line rests on.
  const json::Value one = capture(group.snapshot, parse(R"({"scope":{"scopeId":"g","versionId":"gv"},
                                                            "item":{"itemId":"other","versionId":"otherv"}})"))
                              .value();
  EXPECT_EQ(one["request"]["item"], parse(R"({"itemId":"other","versionId":"otherv"})"));
  // The line x - 2 = 0 reads no bound symbol, so its closure is the line itself and the provider a
  // is left out.
  EXPECT_EQ(one["inputs"]["closure"], parse(R"([{"itemId":"other","versionId":"otherv"}])"));
  EXPECT_EQ(one["inputs"]["symbolBindings"], json::Value::array());

  // Through a system of the group: the group of the system, and its equations.
  const json::Value posed = capture(group.snapshot, parse(R"({"system":{"systemId":"s","versionId":"sv"}})")).value();
  EXPECT_EQ(posed["system"]["id"], "sv");
  // The request gave no scope. The stored one carries the group found through the system, so the
  // case names its group version when it is captured again.
  EXPECT_EQ(posed["request"]["scope"], parse(R"({"scopeId":"g","versionId":"gv"})"));
  // Here the requested input is a single system reference, not a list of member lines as for a
  // whole group.
  EXPECT_EQ(posed["inputs"]["requested"], parse(R"({"systemId":"s","versionId":"sv"})"));

  // A system of another group is carried beside the requested group.
  const json::Value beside = capture(group.snapshot, parse(R"({"scope":{"scopeId":"g","versionId":"gv"},
                                                               "system":{"systemId":"t","versionId":"tv"}})"))
                                 .value();
  EXPECT_EQ(beside["system"]["id"], "tv");
  EXPECT_EQ(beside["scope"]["id"], "gv");
  // System t does not belong to g, so it does not narrow the inputs: they are still those of the
  // whole group.
  EXPECT_EQ(beside["inputs"]["requested"], json::to_value(group.scope().members));
}

TEST(ConnectedCapture, Refusals) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; they
    // receive the group they damage as their argument.
    void (*damage)(Captured&);
    const char* request;
    const char* expected;
  };
  // Two rows look alike but fail from opposite sides. Erasing the item at index 1 removes the
  // record of lin while the group still lists it, so the recorded member is unavailable. Asking
  // for lin in version old names something the group never listed, so it is not a member at all. A
  // system that cannot be read is invalid data, while a readable reference to an unknown version
  // is an invalid request.
  const Case cases[] = {
      {"no group named", [](Captured&) {}, R"({})", "invalid_request: Choose the exact algebra group version."},
      {"context of another group", [](Captured& g) { g.context().scope_id = "h"; },
       R"({"scope":{"scopeId":"g","versionId":"gv"}})", "invalid_request: The group context is unavailable."},
      {"unknown system", [](Captured&) {},
       R"({"scope":{"scopeId":"g","versionId":"gv"},"system":{"systemId":"s","versionId":"old"}})",
       "invalid_request: Choose the captured system."},
      {"unreadable system", [](Captured&) {}, R"({"scope":{"scopeId":"g","versionId":"gv"},"system":"s"})",
       "invalid_data: The notebook command or stored record is invalid."},
      {"a member missing from the snapshot", [](Captured& g) { g.snapshot.items.edit().erase(g.snapshot.items.edit().begin() + 1); },
       R"({"scope":{"scopeId":"g","versionId":"gv"}})", "invalid_request: The recorded member is unavailable."},
      {"a line of no member", [](Captured&) {},
       R"({"scope":{"scopeId":"g","versionId":"gv"},"item":{"itemId":"lin","versionId":"old"}})",
       "invalid_request: Choose a member of this exact group version."},
  };
  for (const Case& c : cases) {
    // Built anew for each row, since the damage changes the snapshot and would otherwise carry
    // over into the next row.
    Captured group;
    c.damage(group);
    EXPECT_EQ(failure(capture(group.snapshot, parse(c.request))), c.expected) << c.name;
  }
}

TEST(ConnectedCapture, RestoresTheGroupAlone) {
  Captured group;
  // Differs from the pt expected after restoring, which shows that the notation of the captured
  // snapshot does not survive the round trip.
  group.snapshot.notation = "en";
  const json::Value request = parse(R"({"system":{"systemId":"s","versionId":"sv"}})");
  const json::Value first = capture(group.snapshot, request).value();
  const Snapshot restored = restore(first).value();

  EXPECT_EQ(restored.notebook_id, "n");
  EXPECT_EQ(restored.notation, "pt");
  EXPECT_EQ(restored.source_revision_id, "src-1");
  // The draft comes back blank except for its notebook id: no id, no text, no parent, and a typed
  // origin.
  EXPECT_TRUE(restored.draft.id.empty());
  EXPECT_TRUE(restored.draft.text.empty());
  EXPECT_EQ(restored.draft.notebook_id, "n");
  EXPECT_FALSE(restored.draft.parent_id);
  EXPECT_TRUE(std::holds_alternative<model::InputOrigin::Typed>(restored.draft.origin));
  ASSERT_TRUE(restored.document);
  EXPECT_EQ(restored.document->id, "doc-1");
  EXPECT_EQ(restored.document->items, group.scope().members);
  EXPECT_EQ(restored.document->algebra_scopes, std::vector<ScopeRef>{group.scope().reference()});
  EXPECT_EQ(restored.document->algebra_systems, (std::vector<SystemRef>{SystemRef{"s", "sv"}}));
  EXPECT_FALSE(restored.document->parent_id);
  EXPECT_FALSE(restored.document->review_batch_id);
  EXPECT_TRUE(restored.document->working_step_ids.empty());
  EXPECT_EQ(restored.contexts.size(), 1u);
  EXPECT_TRUE(restored.steps.empty());
  EXPECT_FALSE(restored.batch);
  EXPECT_FALSE(restored.mathematics);
  ASSERT_EQ(restored.connected.scopes.size(), 1u);
  // The captured snapshot held both s and t, but the case carries one system, the one it was posed
  // through, so just s returns.
  ASSERT_EQ(restored.connected.systems.size(), 1u);

  // Captured again with its own request, the case is the same, inputs and all,
  // and so is what the group computes.
  EXPECT_EQ(capture(restored, first["request"]).value(), first);
  EXPECT_EQ(graph(restored, restored.connected.scopes[0]).value(), graph(group.snapshot, group.scope()).value());

  // A case without a system restores to a document without systems.
  const json::Value alone = capture(group.snapshot, parse(R"({"scope":{"scopeId":"g","versionId":"gv"}})")).value();
  const Snapshot bare = restore(alone).value();
  EXPECT_TRUE(bare.document->algebra_systems.empty());
  EXPECT_TRUE(bare.connected.systems.empty());
  EXPECT_EQ(capture(bare, alone["request"]).value(), alone);
}

TEST(ConnectedCapture, RestoreRefusesDamagedCases) {
  Captured group;
  const json::Value good = capture(group.snapshot, parse(R"({"system":{"systemId":"s","versionId":"sv"}})")).value();
  const char* invalid = "invalid_data: The notebook command or stored record is invalid.";
  // Each entry replaces one member of a good case. The items member is damaged twice, once with
  // the wrong kind of container and once with an array whose entry lacks nearly everything an item
  // needs.
  const std::pair<const char*, json::Value> damages[] = {
      {"scope", json::Value("g")},
      {"context", json::Value::array()},
      {"system", json::Value(7)},
      {"items", json::Value::object()},
      {"items", parse(R"([{"id":"x"}])")},
      {"documentId", json::Value(nullptr)},
      {"sourceRevisionId", json::Value(1)},
  };
  // Matched to the damages by position, so a new damage needs its expected text at the same index.
  // The loop is bounded by damages, and a shorter list here would be read past its end.
  const char* expected[] = {invalid,
                            invalid,
                            invalid,
                            invalid,
                            invalid,
                            "invalid_request: Missing documentId.",
                            "invalid_request: Missing sourceRevisionId."};
  for (std::size_t i = 0; i < std::size(damages); ++i) {
    // Copied from the good case on every pass, so one damage is tested at a time.
    json::Value damaged = good;
    damaged[damages[i].first] = damages[i].second;
    EXPECT_EQ(failure(restore(damaged)), expected[i]) << damages[i].first << " " << damages[i].second.dump();
  }
  // A null system is none, and the request, inputs and values are not read.
  json::Value loose = good;
  loose["system"] = nullptr;
  loose["request"] = 5;
  loose["inputs"] = "anything";
  loose.erase("values");
  EXPECT_EQ(failure(restore(loose)), "restored");
  EXPECT_EQ(failure(restore(json::Value("case"))), invalid);

  // A snapshot without a document captures with "documentId": null, which
  // does not restore.
  Captured undocumented;
  undocumented.snapshot.document.reset();
  const json::Value orphan =
      capture(undocumented.snapshot, parse(R"({"scope":{"scopeId":"g","versionId":"gv"}})")).value();
  EXPECT_TRUE(orphan["documentId"].is_null());
  EXPECT_EQ(failure(restore(orphan)), "invalid_request: Missing documentId.");
}

TEST(ConnectedCapture, PreviewsContextChanges) {
  Captured group;
  const json::Value alone = capture(group.snapshot, parse(R"({"scope":{"scopeId":"g","versionId":"gv"}})")).value();
  // An empty set of changes answers the case as it was: same group version and no values member.
  EXPECT_EQ(preview_context(alone, json::Value::object()).value(), alone);

  const json::Value complex = preview_context(alone, parse(R"({"domain":"complex"})")).value();
  // The changes are recorded under values, a member that a plain capture leaves out.
  EXPECT_EQ(complex["values"], parse(R"({"domain":"complex"})"));
  EXPECT_EQ(complex["scope"]["scopeId"], "g");
  EXPECT_NE(complex["scope"]["id"], "gv");
  // The group keeps its identity g but gets a new version, and the stored request has to follow
  // it. A request still naming gv would point at a group version the new case does not hold.
  EXPECT_EQ(complex["request"]["scope"]["versionId"], complex["scope"]["id"]);
  EXPECT_EQ(complex["context"]["domain"], "complex");
  EXPECT_TRUE(complex["system"].is_null());
  EXPECT_TRUE(complex["request"]["system"].is_null());
  // The new case restores like any other, and the captured one is untouched.
  EXPECT_TRUE(restore(complex).has_value());
  EXPECT_EQ(alone["context"]["domain"], group.context().to_value()["domain"]);

  // A case over a system previews to the system version the new group carries.
  const json::Value posed = capture(group.snapshot, parse(R"({"system":{"systemId":"s","versionId":"sv"}})")).value();
  const json::Value moved = preview_context(posed, parse(R"({"domain":"complex"})")).value();
  EXPECT_EQ(moved["system"]["systemId"], "s");
  EXPECT_NE(moved["system"]["id"], "sv");
  // Three references move together: the system gets a new version, its scope names the new group
  // version, and the request names the new system version.
  EXPECT_EQ(moved["system"]["scope"], json::to_value(ScopeRef{"g", moved["scope"]["id"].get<std::string>()}));
  EXPECT_EQ(moved["request"]["system"]["versionId"], moved["system"]["id"]);

  const char* changes = "invalid_request: A connected case changes explicit domain, shared values or assumptions.";
  EXPECT_EQ(failure(preview_context(alone, parse(R"({"title":"other"})"))), changes);
  // One key outside the permitted ones refuses the whole change, even beside a valid domain.
  // Nothing is applied in part.
  EXPECT_EQ(failure(preview_context(alone, parse(R"({"domain":"complex","title":"other"})"))), changes);
  EXPECT_EQ(failure(preview_context(alone, json::Value("complex"))), changes);
  // Keys are checked before the case is read: a damaged case with a wrong key
  // is refused for the key.
  json::Value damaged = alone;
  damaged["scope"] = "g";
  EXPECT_EQ(failure(preview_context(damaged, parse(R"({"title":"other"})"))), changes);
  EXPECT_EQ(failure(preview_context(damaged, parse(R"({"domain":"complex"})"))),
            "invalid_data: The notebook command or stored record is invalid.");
  // restore ignores the request, but preview_context reads it, so the damage that restored without
  // complaint above is refused here.
  json::Value odd = alone;
  odd["request"] = 5;
  EXPECT_EQ(failure(preview_context(odd, parse(R"({"domain":"complex"})"))),
            "invalid_data: The notebook command or stored record is invalid.");
}

}  // namespace
}  // namespace lumaro::foundation::connected
