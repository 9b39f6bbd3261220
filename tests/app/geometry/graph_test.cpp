#include "app/foundation/geometry/graph.hpp"

#include <gtest/gtest.h>

#include "tests/app/geometry/fixture.hpp"

namespace lumaro::foundation::geometry {
namespace {

using namespace testing;
namespace ct = connected::testing;

std::string checked(const Snapshot& snapshot, algebra::Budget& budget) {
  auto graph = check_graph(snapshot, budget);
  return graph ? json::to_text(*graph) : graph.error().code + " " + graph.error().message;
}

std::string checked(const Snapshot& snapshot) {
  auto budget = testing::budget();
  return checked(snapshot, budget);
}

TEST(GeometryGraph, ThreeLineCycleNamedByTheLines) {
  Notebook book;
  const auto line = [&](const std::string& id, const std::string& defines, const std::string& uses,
                        const std::string& text) {
    book.listed_line(id, ct::define(defines, ct::add({ct::sym(uses), ct::num(1)})));
    book.bind(defines, id);
    book.item(id).authored_text = text;
  };
  line("i1", "a", "b", "a = b + 1");
  line("i2", "b", "c", "b = c + 1");
  line("i3", "c", "a", "c = a + 1");
  EXPECT_EQ(checked(book.snapshot),
            "definition_cycle Dependency cycle: a = b + 1 \u2192 b = c + 1 \u2192 c = a + 1 \u2192 a = b + 1.");

  // Without the closing binding the graph is answered, edges in the order found.
  book.scope().bindings.pop_back();
  EXPECT_EQ(checked(book.snapshot),
            R"({"edges":{"i1":["i2"],"i2":[],"i3":["i1"]},"labels":{"i1":"a = b + 1","i2":"b = c + 1","i3":"c = a + 1"}})");
}

TEST(GeometryGraph, ConstructionsAndFunctions) {
  Notebook book;
  book.listed_line("la", ct::define("a", ct::num(2)));
  book.bind("a", "la");
  book.item("la").authored_text = "a = 2";
  book.construction("k");
  const ItemRef p = book.object("k", "P", point(s("g:a"), n(1)));
  book.object("k", "Q", point(n(0), n(0)));
  book.object("k", "S", Constructor::Segment{"P", "Q"});
  book.object("k", "T", Constructor::Segment{"P", "P"});  // two equal edges
  book.function("f", "f", FExpr::plus(s("g:a"), fcall("g:h", s("f:argument:x"))),
                Measurement{book.find("k").reference(), p, "x", "k:parameter:t", std::nullopt}, "f(x) = a + h(x)");
  // An older version of the construction with a broken member is not gathered.
  Construction old = book.find("k");
  old.id = "old";
  old.members.push_back(ItemRef{"missing", "missing"});
  book.snapshot.geometry.constructions.push_back(old);
  // An older version of the function is not gathered either.
  Item older = book.item("f");
  older.id = "fold";
  older.meaning.reset();
  book.snapshot.items.push_back(older);

  EXPECT_EQ(checked(book.snapshot),
            R"j({"edges":{"P":["la"],"Q":[],"S":["P","Q"],"T":["P","P"],"f":["la","P"],"la":[]},)j"
            R"j("labels":{"P":"P","Q":"Q","S":"S","T":"T","f":"f(x) = a + h(x)","la":"a = 2"}})j");

  // A point on the graph of the function measured from it: a cycle across kinds.
  book.object("k", "R", Constructor::PointOnFunction{"f", n(1)});
  Item& f = book.item("f");
  (*f.meaning)["payload"]["measurement"]["objectRef"] = json::to_value(ItemRef{"R", "Rv"});
  EXPECT_EQ(checked(book.snapshot), "definition_cycle Dependency cycle: R \u2192 f(x) = a + h(x) \u2192 R.");
}

// Ids are often single letters that also occur inside the message's words and
// inside other labels: only the names between the arrows are replaced.
TEST(GeometryGraph, ShortIdsReplacedOnlyWhereTheMessageNamesThem) {
  Notebook book;
  book.construction("k");
  const ItemRef e = book.object("k", "e", Constructor::PointOnFunction{"c", n(1)});
  (*book.item("e").meaning)["payload"]["label"] = "Point P";
  book.function("c", "f", s("c:argument:x"), Measurement{book.find("k").reference(), e, "x", "k:parameter:t", std::nullopt},
                "f(x) = e + c");
  EXPECT_EQ(checked(book.snapshot), "definition_cycle Dependency cycle: f(x) = e + c \u2192 Point P \u2192 f(x) = e + c.");
}

TEST(GeometryGraph, RefusalsAndLimits) {
  Notebook none;
  none.snapshot.document.reset();
  EXPECT_EQ(checked(none.snapshot), R"({"edges":{},"labels":{}})");

  // A cycle inside one construction keeps the engine's own message.
  Notebook book;
  book.construction("k");
  book.object("k", "A", Constructor::Midpoint{"B", "B"});
  book.object("k", "B", Constructor::Midpoint{"A", "A"});
  const std::string inner = checked(book.snapshot);
  EXPECT_EQ(inner.rfind("definition_cycle Construction cycle: ", 0), 0u) << inner;

  // A function without a group reference.
  Notebook broken;
  broken.function("f", "f", n(1));
  (*broken.item("f").meaning)["payload"].erase("scopeRef");
  EXPECT_EQ(checked(broken.snapshot), "invalid_data The notebook command or stored record is invalid.");

  // The traversal stops at the budget, never with a partial graph.
  Notebook wide;
  for (int i = 0; i < 40; ++i) {
    const std::string id = "i" + std::to_string(i);
    wide.listed_line(id, ct::define("v" + std::to_string(i), ct::num(1)));
  }
  auto budget = testing::budget();
  budget.work = algebra::Budget::kWorkLimit - 10;
  EXPECT_EQ(checked(wide.snapshot, budget),
            "computation_limit The exact calculation reached its work or time limit.");
}

TEST(GeometryGraph, GroupsListedLaterWinAndFirstBindingsProvide) {
  Notebook book;
  book.listed_line("i1", ct::define("a", ct::add({ct::sym("b"), ct::sym("c")})));
  book.listed_line("i2", ct::define("b", ct::num(1)));
  book.listed_line("i3", ct::define("c", ct::num(2)));
  book.bind("b", "i2");
  book.bind("b", "i3");  // a second binding of b is not followed
  // A second group lists i1 too, with c bound to nothing it holds.
  connected::Scope second = book.scope();
  second.id = "gv2";
  second.members = {ItemRef{"i1", "i1v"}};
  second.bindings = {connected::Binding{"g:c", "elsewhere"}};
  book.snapshot.connected.scopes.push_back(second);
  book.document().algebra_scopes.push_back(second.reference());
  EXPECT_EQ(checked(book.snapshot),
            R"({"edges":{"i1":["elsewhere"],"i2":[],"i3":[]},"labels":{"i1":"","i2":"","i3":""}})");
}

TEST(GeometryGraph, CallsAreCollected) {
  std::set<std::string> names;
  check::calls(FExpr::plus(fcall("f", fcall("g", n(1))), FExpr::call("sin", fcall("h", n(2)))), names);
  EXPECT_EQ(names, (std::set<std::string>{"f", "g", "h"}));
}

}  // namespace
}  // namespace lumaro::foundation::geometry
