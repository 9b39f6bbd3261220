/*
 * Pins what graph derives from the lines and bindings of a group: edges from a reading line to its
 * provider, reads that no fitting provider answers, and the symbols with their roles. Groups are
 * assembled with the fixture's line, bind and give, then passed to outcome, which flattens the
 * JSON or the error into one string. Success and refusal can therefore be compared in the same
 * way. The last test calls graph directly, since it counts edges at the limit.
 */
#include "app/foundation/connected/graph.hpp"

#include <gtest/gtest.h>

#include "tests/app/connected/fixture.hpp"

namespace lumaro::foundation::connected {
namespace {

using namespace testing;

std::string outcome(const Group& group) {
  // Reaches for the scope directly because the fixture's scope() is not const and the group here
  // is.
  const app::Result<json::Value> result = graph(group.snapshot, group.snapshot.connected.scopes.front());
  return result ? json::write(*result) : result.error().code + ": " + result.error().message;
}

// f(x) := x^2 on A and y := f(2) on B.
Group square_and_use() {
  // Leaves f unbound on purpose, so that one caller can bind it to A and another can see the call
  // reported as missing.
  Group group;
  group.line("A", function("A", "f", power(bound("A", "x"), 2)));
  group.line("B", define("y", call("f", num(2))));
  return group;
}

TEST(ConnectedGraph, EdgesMissingUsesAndSymbols) {
  Group single;
  single.line("i1", define("a", num(3)));
  single.bind("a", "i1");
  // The line defines a and nothing reads it, so the binding alone produces no edge.
  EXPECT_EQ(outcome(single), R"({"edges":[],"missing":[],"symbols":[{"id":"g:a","name":"a","role":"scalar"}]})");

  Group used = square_and_use();
  used.bind("f", "A");
  EXPECT_EQ(outcome(used), R"({"edges":[{"itemId":"B","providerItemId":"A"}],"missing":[],)"
                           R"("symbols":[{"id":"g:f","name":"f","role":"function"},{"id":"g:y","name":"y","role":"scalar"}]})");

  Group unbound = square_and_use();
  // A called function needs a provider. Without a binding there is no edge, and the missing entry
  // has no providerItemId because none was ever named.
  EXPECT_EQ(outcome(unbound), R"({"edges":[],"missing":[{"item":{"itemId":"B","versionId":"Bv"},"symbolId":"g:f"}],)"
                              R"("symbols":[{"id":"g:f","name":"f","role":"function"},{"id":"g:y","name":"y","role":"scalar"}]})");

  // A provider outside the group is unresolved but still a dependency; a
  // free scalar without a binding stays free.
  Group outside;
  outside.line("B", expression(add({sym("a"), sym("b")})));
  outside.bind("a", "Z");
  // Of the two symbols read on B, a is bound to the absent Z and gives both an edge and a missing
  // entry that names Z. The unbound b shows up among the symbols only.
  EXPECT_EQ(outcome(outside),
            R"({"edges":[{"itemId":"B","providerItemId":"Z"}],)"
            R"("missing":[{"item":{"itemId":"B","versionId":"Bv"},"providerItemId":"Z","symbolId":"g:a"}],)"
            R"("symbols":[{"id":"g:a","name":"a","role":"scalar"},{"id":"g:b","name":"b","role":"scalar"}]})");

  // A binding to a member that defines another symbol is unresolved too.
  Group wrong;
  wrong.line("A", define("c", num(1)));
  wrong.line("B", expression(sym("a")));
  wrong.bind("a", "A");
  EXPECT_NE(outcome(wrong).find(R"("missing":[{"item":{"itemId":"B","versionId":"Bv"},"providerItemId":"A","symbolId":"g:a"}])"),
            std::string::npos);
}

TEST(ConnectedGraph, Refusals) {
  // The conflict over f is spread across two lines here and sits inside a single expression in the
  // next group. Both must give the same message.
  Group roles;
  roles.line("A", expression(call("f", num(1))));
  roles.line("B", expression(sym("f")));
  Group mixed;
  mixed.line("A", expression(add({call("f", num(1)), sym("f")})));
  Group twice;
  twice.line("A", define("a", num(1)));
  twice.line("B", define("a", num(2)));
  Group given_defined;
  given_defined.line("A", define("a", num(1)));
  given_defined.give("a", rational(2));
  Group given_function = square_and_use();
  given_function.bind("f", "A");
  given_function.give("f", rational(2));
  // The accepted counterpart of the two groups before it: a given value for a symbol that is
  // merely read, neither defined nor used as a function.
  Group given_free;
  given_free.line("A", expression(sym("a")));
  given_free.give("a", rational(2));
  Group nameless;
  nameless.line("A", expression(sym("a")));
  nameless.context().given_values.push_back(json::Value{{"value", rational(2)}});
  Group cycle;
  cycle.line("i1", define("a", sym("b")));
  cycle.line("i2", define("b", sym("a")));
  cycle.bind("a", "i1");
  cycle.bind("b", "i2");
  Group self;
  self.line("i1", define("a", add({sym("a"), num(1)})));
  self.bind("a", "i1");
  // A plain line reached through the walk keeps its identity in the message.
  Group through;
  // This line defines no symbol, so the message shows it by its item id i0, while the two
  // definitions appear as a and b.
  through.line("i0", expression(sym("a")));
  through.line("i1", define("a", sym("b")));
  through.line("i2", define("b", sym("a")));
  through.bind("a", "i1");
  through.bind("b", "i2");
  // Item identities that are letters of the message itself change nothing else in it.
  Group lettered;
  // The expected circle starts at q, defined on e, although r was added first. The order of adding
  // lines does not decide where the circle begins.
  lettered.line("r", define("p", sym("q")));
  lettered.line("e", define("q", sym("p")));
  lettered.bind("p", "r");
  lettered.bind("q", "e");

  const std::pair<Group*, const char*> cases[] = {
      {&roles, "symbol_role_conflict: f is used as both a scalar and a function."},
      {&mixed, "symbol_role_conflict: f is used as both a scalar and a function."},
      {&twice, "duplicate_definition: Choose one definition for a."},
      {&given_defined, "conflicting_binding: A symbol cannot have both a given value and a definition or function role."},
      {&given_function, "conflicting_binding: A symbol cannot have both a given value and a definition or function role."},
      {&nameless, "invalid_request: Missing symbolId."},
      {&cycle, "definition_cycle: Circular definitions: a \u2192 b."},
      {&self, "definition_cycle: Circular definitions: a."},
      {&through, "definition_cycle: Circular definitions: i0 \u2192 a \u2192 b."},
      {&lettered, "definition_cycle: Circular definitions: q \u2192 p."},
  };
  for (const auto& [group, expected] : cases) EXPECT_EQ(outcome(*group), expected);
  // The first ten characters are enough to tell a graph from an error text, which would begin with
  // its code.
  EXPECT_EQ(outcome(given_free).substr(0, 10), R"({"edges":[)");
}

TEST(ConnectedGraph, EdgeLimitBeforeCircles) {
  // Tests both sides of the limit: 1,600 edges are accepted and one more is refused.
  for (const std::size_t edges : {std::size_t{1600}, std::size_t{1601}}) {
    Group group;
    std::vector<Expr> terms;
    for (std::size_t i = 0; i < edges; ++i) {
      terms.push_back(sym("s" + std::to_string(i)));
      // Past the limit the line also depends on itself: the limit is tested first.
      const bool circle = edges == 1601 && i == 0;
      // Every term is a different symbol with its own provider, so the number of terms is the
      // number of edges. The providers p0, p1 and so on do not exist in the group, yet their edges
      // count. With 1,601 terms, s0 is bound to i1, the very line that reads it.
      group.bind("s" + std::to_string(i), circle ? "i1" : "p" + std::to_string(i));
    }
    group.line("i1", define("a", add(std::move(terms))));
    const app::Result<json::Value> result = graph(group.snapshot, group.scope());
    if (edges == 1600) {
      EXPECT_TRUE(result) << result.error().message;
      EXPECT_EQ((*result)["edges"].size(), 1600u);
    } else {
      // Stops here on an unexpected success, because the next lines read the error.
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().code, "graph_limit");
      EXPECT_EQ(result.error().message, "The dependency graph exceeds 1,600 edges.");
    }
  }
}

}  // namespace
}  // namespace lumaro::foundation::connected
