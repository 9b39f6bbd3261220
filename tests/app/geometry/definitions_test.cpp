/*
 * Checks two steps that leave the notebook itself alone: laying a prepared edit over a snapshot,
 * and replacing function calls in an expression by their bound definitions. The expansion tests
 * write definitions and bindings into a notebook, then turn the outcome of an expansion into text,
 * so a result compares as JSON and a refusal as its code and message. Expansions within a test
 * share one budget, which has to be renewed wherever an earlier run must not count.
 */
#include <gtest/gtest.h>

#include "app/foundation/geometry/expand.hpp"
#include "app/foundation/geometry/merge.hpp"
#include "tests/app/geometry/fixture.hpp"

namespace lumaro::foundation::geometry {
namespace {

using namespace testing;
namespace ct = connected::testing;

Item version(const std::string& item_id, const std::string& id, const std::string& text) {
  Item item;
  item.id = id;
  item.item_id = item_id;
  item.authored_text = text;
  return item;
}

// Joining id and text makes a replacement visible that keeps its id, such as b1 going from "b" to
// "replaced".
std::vector<std::string> ids_of(const std::vector<Item>& items) {
  std::vector<std::string> out;
  for (const Item& item : items) out.push_back(item.id + ":" + item.authored_text);
  return out;
}

TEST(GeometryMerge, LaysAnEditOverACopy) {
  Notebook book;
  book.snapshot.items = {version("a", "a1", "old"), version("b", "b1", "b")};
  book.construction("k");
  const Snapshot before = book.snapshot;

  Prepared edit;
  // Items are matched by version id. a2 differs from a1, so both stay; b1 is replaced in place; c1
  // comes twice and the later text wins in a single entry.
  edit.items = {version("a", "a2", "new"), version("b", "b1", "replaced"), version("c", "c1", "first"),
                version("c", "c1", "second")};
  Context again = book.context();
  edit.contexts.push_back(again);
  connected::Scope scope = book.scope();
  scope.title = "Renamed";
  edit.connected.scopes.push_back(scope);
  Construction k = book.find("k");
  k.title = "Changed";
  Construction other = k;
  other.id = "zv";
  // The changed k keeps its id and so takes the old one's place at index 0, while "zv" is new and
  // is added.
  edit.geometry.constructions = {k, other};

  const Snapshot merged = merge(book.snapshot, edit);
  EXPECT_EQ(ids_of(merged.items), (std::vector<std::string>{"a1:old", "a2:new", "b1:replaced", "c1:second"}));
  EXPECT_EQ(merged.contexts.size(), 2u);  // appended even with the same id
  ASSERT_EQ(merged.connected.scopes.size(), 1u);
  EXPECT_EQ(merged.connected.scopes[0].title, "Renamed");
  ASSERT_EQ(merged.geometry.constructions.size(), 2u);
  EXPECT_EQ(merged.geometry.constructions[0].title, "Changed");
  EXPECT_EQ(merged.document->id, "d");  // no document in the edit: the snapshot's stays

  // The inputs are untouched.
  EXPECT_EQ(ids_of(book.snapshot.items), ids_of(before.items));
  EXPECT_EQ(book.snapshot.geometry.constructions, before.geometry.constructions);

  edit.document = Document{.id = "d2"};
  EXPECT_EQ(merge(book.snapshot, edit).document->id, "d2");
  // The edit's document must be used even when the snapshot has none to replace.
  book.snapshot.document.reset();
  EXPECT_EQ(merge(book.snapshot, edit).document->id, "d2");
}

struct Expansion : ::testing::Test {
  Notebook book;
  algebra::Budget budget = testing::budget();

  // name(x) := body, bound in the group; the body's argument is l<name>:bound:x.
  void define(const std::string& name, scalar::Expr body) {
    book.line("l" + name, ct::function("l" + name, name, std::move(body)));
    book.bind(name, "l" + name);
  }
  // The name must be the one given to define, because the bound variable belongs to that
  // definition's line.
  static scalar::Expr arg(const std::string& name) { return ct::bound("l" + name, "x"); }

  // The path is checked before the outcome is read, so a refused expansion must leave it empty
  // too.
  std::string expanded(const FExpr& expression) {
    CallPath path;
    auto out = expand(expression, book.snapshot, book.scope(), path, budget);
    EXPECT_TRUE(path.empty());
    return out ? json::to_text(*out) : out.error().code + " " + out.error().message;
  }
};

// A call f(u) becomes 0·u plus the body with u put in for x. The zero term keeps the argument in
// the result even where the body drops it: g(1/x) with g = 5 gives 0·(1/x) + 5.
TEST_F(Expansion, CallsBecomeTheirDefinitions) {
  define("f", ct::power(arg("f"), 2));
  define("g", ct::num(5));
  define("h", ct::call("f", arg("h")));
  const FExpr zero = FExpr::zero();
  struct Case {
    FExpr in;
    FExpr out;
  } cases[] = {
      {FExpr::plus(s("y"), n(2)), FExpr::plus(s("y"), n(2))},
      {fcall("g:f", n(3)), FExpr::plus(FExpr::times(zero, n(3)), FExpr::pow(n(3), 2))},
      {fcall("g:g", FExpr::over(n(1), s("x"))), FExpr::plus(FExpr::times(zero, FExpr::over(n(1), s("x"))), n(5))},
      // An argument equal to one: 0·1 is zero, and zero vanishes from the sum.
      {fcall("g:f", n(1)), FExpr::pow(n(1), 2)},
      // f(f(2)): the inner call is expanded before f goes on the path.
      {fcall("g:f", fcall("g:f", n(2))),
       [&] {
         // The inner call f(2) gives 0·2 + 2². The outer call takes that whole sum as its
         // argument, so it appears twice, once in the zero term and once under the square.
         FExpr inner = FExpr::plus(FExpr::times(zero, n(2)), FExpr::pow(n(2), 2));
         return FExpr::plus(FExpr::times(zero, inner), FExpr::pow(inner, 2));
       }()},
      // h(x) = f(x): the call inside the body is expanded too.
      {fcall("g:h", n(2)),
       FExpr::plus(FExpr::times(zero, n(2)), FExpr::plus(FExpr::times(zero, n(2)), FExpr::pow(n(2), 2)))},
  };
  // Comparing JSON text checks the shape of the tree, so an equal value in another form would
  // fail.
  for (const Case& c : cases) {
    EXPECT_EQ(expanded(c.in), json::to_text(c.out));
  }
}

TEST_F(Expansion, Refusals) {
  define("f", ct::call("g", arg("f")));
  define("g", ct::call("f", arg("g")));
  define("r", scalar::Expr::Root{arg("r")});
  book.line("la", ct::define("a", ct::num(3)));
  book.bind("a", "la");
  // This name is bound, but to a line that does not exist. That gets a different refusal from
  // g:zz, which has no binding.
  book.bind("gone", "nobody");
  EXPECT_EQ(expanded(fcall("g:f", n(1))), "definition_cycle Function cycle: g:f \u2192 g:g.");
  EXPECT_EQ(expanded(fcall("g:a", n(1))), "invalid_request This binding must name a function.");
  EXPECT_EQ(expanded(fcall("g:zz", n(1))), "invalid_request Confirm the function binding in the shared group.");
  EXPECT_EQ(expanded(fcall("g:gone", n(1))), "missing_dependency The chosen function definition was removed.");
  EXPECT_EQ(expanded(fcall("g:r", n(1))), "invalid_request A square root is read by the step checker only.");
}

TEST_F(Expansion, NodeLimitAndCancellation) {
  // A sum of 1,025 nodes: 512 additions over 513 leaves.
  FExpr big = n(1);
  // The Add nodes are built directly, so the count does not depend on what FExpr::plus simplifies.
  for (int i = 0; i < 512; ++i) big = FExpr(FExpr::Add{std::move(big), n(1)});
  EXPECT_EQ(expanded(big), "computation_limit Definition expansion exceeds 1,024 nodes.");
  // A new budget, so nothing spent on the refused sum can count against the next one.
  budget = testing::budget();
  FExpr fits = n(1);
  for (int i = 0; i < 511; ++i) fits = FExpr(FExpr::Add{std::move(fits), n(1)});
  EXPECT_EQ(expanded(fits), json::to_text(fits));  // 1,023 nodes
  budget = testing::budget();
  // Even a single leaf is refused once the cancel flag is set.
  budget.cancel->store(true);
  EXPECT_EQ(expanded(n(1)), "canceled The calculation was canceled.");
}

}  // namespace
}  // namespace lumaro::foundation::geometry
