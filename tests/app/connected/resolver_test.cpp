/*
 * The tests build a small group of notebook lines in memory, ask Resolver for the meaning of one
 * line and compare the expanded result, or the refusal. Group lays down the lines and bindings,
 * Resolution runs one expansion over them, and text() writes an expected meaning the way outcome()
 * writes the actual one, so both sides compare as plain strings. Beyond the result, the tests read
 * what a run leaves behind: the lines and given values it used, the nonzero conditions, the
 * function arguments and the nodes charged to the budget. Only the test of repeated entry drives
 * the resolver's enter() directly.
 */
#include "app/foundation/connected/operations/resolver.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "tests/app/connected/fixture.hpp"

namespace lumaro::foundation::connected::operations {
namespace {

using namespace connected::testing;

// Runs one expansion while it is constructed and keeps what the tests look at afterwards. The
// resolver charges the budget member itself, which is how a test can read budget.nodes after the
// run, so the budget has to exist before the resolver and stay alive beside it.
struct Resolution {
  algebra::Budget budget = algebra::Budget::default_();
  std::optional<Resolver> resolver;
  // Starts as a blank error, because a result holds either a value or an error; the constructor
  // body then stores the real answer.
  app::Result<algebra::Meaning> result = std::unexpected(model::AppError{});

  Resolution(const Group& group, const ItemRef& line) {
    // Takes the snapshot's first scope and first context, so a group added behind them is not
    // reached through this helper.
    resolver.emplace(group.snapshot, group.snapshot.connected.scopes.front(), group.snapshot.contexts.front(), budget);
    result = resolver->meaning(line);
  }
  // Success and refusal share one string, so a test that expects a value still prints the error
  // code and message when the expansion fails.
  std::string outcome() const {
    return result ? json::write(result->json_value()) : result.error().code + ": " + result.error().message;
  }
};

std::string text(const M& m) { return json::write(m.json_value()); }

TEST(ConnectedResolver, ScalarDefinitionsExpandOnceAndCopy) {
  Group group;
  const ItemRef a = group.line("i1", define("a", add({num(1), num(2)})));
  const ItemRef use = group.line("i2", expression(add({sym("a"), num(1)})));
  group.bind("a", "i1");
  Resolution once(group, use);
  // The definition goes in as one term and is not flattened: with a := 1 + 2, a + 1 becomes (1 +
  // 2) + 1 and not 1 + 2 + 1.
  EXPECT_EQ(once.outcome(), text(expression(add({add({num(1), num(2)}), num(1)}))));
  // Lines are recorded in the order they are entered: the line asked for, then the definition it
  // needs.
  EXPECT_EQ(once.resolver->used_items, (std::vector<ItemRef>{use, a}));
  // One node for the outer sum, one for the symbol a, three for 1 + 2 and one for the last 1 make
  // 6.
  EXPECT_EQ(once.budget.nodes, 6u);

  // A second occurrence is a copy that costs as many nodes as the copy holds.
  Group twice;
  twice.line("i1", define("a", add({num(1), num(2)})));
  const ItemRef both = twice.line("i2", expression(add({sym("a"), sym("a")})));
  twice.bind("a", "i1");
  Resolution copied(twice, both);
  ASSERT_TRUE(copied.result);
  // The outer sum costs 1. Each a costs 1 for the symbol and 3 for the sum put in its place, and
  // the second a pays in full although the definition was already expanded: 9 nodes in all.
  EXPECT_EQ(copied.budget.nodes, 1u + 4u + 1u + 3u);
}

TEST(ConnectedResolver, GivenValues) {
  Group group;
  group.line("i1", define("a", num(5)));
  const ItemRef use = group.line("i2", expression(sym("a")));
  group.bind("a", "i1");
  // The symbol now has both a definition, 5, and a given value, 7, so the result shows which of
  // the two is taken.
  group.give("a", json::Value{{"kind", "rational"}, {"value", rational(7)}});
  Resolution tagged(group, use);
  EXPECT_EQ(tagged.outcome(), text(expression(num(7))));
  // The given value wins: the defining line is never read.
  EXPECT_EQ(tagged.resolver->used_items, (std::vector<ItemRef>{use}));
  // Used given values are recorded under the full symbol key "g:a", while bind() and give() take
  // the bare name.
  EXPECT_EQ(tagged.resolver->used_givens, (std::set<std::string>{"g:a"}));

  // A bare rational without the "kind" tag is accepted like the tagged one.
  group.context().given_values[0]["value"] = rational(8);
  EXPECT_EQ(Resolution(group, use).outcome(), text(expression(num(8))));
  // The tag decides, not the number: a value marked real is refused even though it holds the
  // rational 8.
  group.context().given_values[0]["value"] = json::Value{{"kind", "real"}, {"value", rational(8)}};
  EXPECT_EQ(Resolution(group, use).outcome(),
            "profile_unavailable: This algebra procedure requires rational given values. The exact real value remains saved.");
  // A plain string is neither form of value, so it is reported as bad data and not as an
  // unsupported kind.
  group.context().given_values[0]["value"] = "8";
  EXPECT_EQ(Resolution(group, use).outcome(), "invalid_data: The notebook command or stored record is invalid.");
}

TEST(ConnectedResolver, Refusals) {
  // One refusal: build fills an empty group and returns the line to resolve, and expected is the
  // whole "code: message" text.
  struct Case {
    const char* name;
    std::function<ItemRef(Group&)> build;
    const char* expected;
  };
  const Case cases[] = {
      {"two definitions needing each other",
       [](Group& g) {
         // The expansion goes from a to i1, which needs b, then to i2, which needs a while a is
         // still being expanded.
         g.line("i1", define("a", sym("b")));
         g.line("i2", define("b", sym("a")));
         g.bind("a", "i1");
         g.bind("b", "i2");
         return g.line("i3", expression(sym("a")));
       },
       "definition_cycle: The selected definitions contain a cycle."},
      {"a definition needing itself",
       [](Group& g) {
         // A binding names only an item id, so it can be made before the line it points to exists.
         g.bind("a", "i1");
         return g.line("i1", define("a", add({sym("a"), num(1)})));
       },
       "definition_cycle: The selected definitions contain a cycle."},
      {"an unbound function",
       [](Group& g) { return g.line("i1", expression(call("f", num(1)))); },
       "missing_definition: Choose a definition for f."},
      {"a provider that left the group",
       [](Group& g) {
         g.bind("a", "gone");
         return g.line("i1", expression(sym("a")));
       },
       "missing_dependency: The selected definition of a was removed."},
      {"a provider that no longer defines the symbol",
       [](Group& g) {
         // The item is still in the group, but its meaning is now a plain expression, which gives
         // a different message from an item that is gone.
         g.line("i1", expression(num(3)));
         g.bind("a", "i1");
         return g.line("i2", expression(sym("a")));
       },
       "missing_dependency: The selected provider no longer defines a."},
      {"a function bound to a scalar definition",
       [](Group& g) {
         // A definition of the right name is not enough: applying f needs a function, and f := 3
         // is a scalar.
         g.line("i1", define("f", num(3)));
         g.bind("f", "i1");
         return g.line("i2", expression(call("f", num(1))));
       },
       "missing_dependency: The selected provider no longer defines f."},
      {"a kind outside the resolver's",
       [](Group& g) { return g.line("i1", expression(Expr::Root{sym("a")})); },
       "profile_unavailable: This algebra procedure cannot expand the expression kind \"root\"."},
      {"a line kept uninterpreted",
       [](Group& g) {
         // The line has a readable meaning, 1, yet the diagnostic stored on it wins and comes back
         // unchanged as the error.
         const ItemRef line = g.line("i1", expression(num(1)));
         g.snapshot.items.edit().back().interpretation_diagnostic = model::AppError("syntax_error", "Unreadable.");
         return line;
       },
       "syntax_error: Unreadable."},
  };
  for (const Case& c : cases) {
    Group group;
    const ItemRef line = c.build(group);
    EXPECT_EQ(Resolution(group, line).outcome(), c.expected) << c.name;
  }
}

// A group may list two versions of one item: the later one is read on its own,
// and the binding still names the first member with the item id.
TEST(ConnectedResolver, ALaterMemberOfTheSameItem) {
  Group group;
  const ItemRef first = group.line("i1", define("a", num(1)));
  group.bind("a", "i1");
  // The copy keeps the item id "i1" and changes only the version id and the meaning. It goes into
  // both the items and the scope's members by hand, since group.line() is not used here.
  Item later = group.snapshot.items.back();
  later.id = "i1w";
  later.meaning = envelope(expression(add({sym("a"), num(2)})));
  group.snapshot.items.push_back(later);
  group.scope().members.push_back(group.snapshot.items.back().reference());
  const ItemRef second = group.scope().members.back();
  Resolution resolution(group, second);
  // The a inside the later version resolves to the first member, a := 1. Choosing the later member
  // would have led back to an expression that defines nothing.
  EXPECT_EQ(resolution.outcome(), text(expression(add({num(1), num(2)}))));
  EXPECT_EQ(resolution.resolver->used_items, (std::vector<ItemRef>{second, first}));
  // Read once: asking again adds nothing.
  ASSERT_TRUE(resolution.resolver->meaning(second));
  EXPECT_EQ(resolution.resolver->used_items.size(), 2u);
}

// Entering a definition already being expanded is a cycle, whether or not the
// group binds the symbol.
TEST(ConnectedResolver, EnteringTwice) {
  Group group;
  group.line("i1", define("a", num(1)));
  group.bind("a", "i1");
  algebra::Budget budget = algebra::Budget::default_();
  Resolver resolver(group.snapshot, group.scope(), group.context(), budget);
  for (const char* symbol : {"g:a", "g:free"}) {
    // Nothing leaves a symbol between the two calls, so the second call meets it still open.
    // Having g:a open does not stop g:free from being entered.
    EXPECT_TRUE(resolver.enter(symbol)) << symbol;
    const app::Status again = resolver.enter(symbol);
    ASSERT_FALSE(again) << symbol;
    EXPECT_EQ(again.error().code, "definition_cycle");
  }
}

TEST(ConnectedResolver, ConditionsAndArgumentsOfFunctions) {
  Group group;
  const ItemRef f = group.line("i1", function("i1", "f", divide(num(1), bound("i1", "x"))));
  const ItemRef use = group.line("i2", expression(add({call("f", num(2)), call("f", sym("a"))})));
  group.bind("f", "i1");
  // No definition is bound for a, so it stays a symbol and the second application becomes 1 / a.
  Resolution run(group, use);
  EXPECT_EQ(run.outcome(), text(expression(add({divide(num(1), num(2)), divide(num(1), sym("a"))}))));
  ASSERT_EQ(run.resolver->conditions.size(), 2u);
  // The origin is the division's denominator in the line that defines f, not the line that applies
  // it. In the path [0,1], 0 is the body and 1 its second operand.
  const json::Value origins = json::Value::array({json::Value{{"item", json::to_value(f)}, {"nodePath", {0, 1}}}});
  // There is one condition per application, with the argument already put in for x: 2 for f(2) and
  // a for f(a).
  EXPECT_EQ(run.resolver->conditions[0], (json::Value{{"expression", num(2).json_value()}, {"origins", origins}, {"relation", "nonzero"}}));
  EXPECT_EQ(run.resolver->conditions[1], (json::Value{{"expression", sym("a").json_value()}, {"origins", origins}, {"relation", "nonzero"}}));
  EXPECT_EQ(run.resolver->arguments, (std::vector<Expr>{num(2), sym("a")}));

  // Integer powers: a condition on the base at the power's own path when the
  // exponent is zero or less.
  for (const std::int32_t exponent : {-2, 0, 2}) {
    Group powers;
    const ItemRef line = powers.line("i1", expression(add({num(1), power(sym("x"), exponent)})));
    Resolution p(powers, line);
    ASSERT_TRUE(p.result);
    if (exponent > 0) {
      EXPECT_TRUE(p.resolver->conditions.empty());
    } else {
      ASSERT_EQ(p.resolver->conditions.size(), 1u);
      // Here 0 is the line's expression and 1 the second term of the sum, which is the power as a
      // whole; the path does not go on to the base.
      EXPECT_EQ(json::write(p.resolver->conditions[0]["origins"][0]["nodePath"]), "[0,1]");
      EXPECT_EQ(p.resolver->conditions[0]["expression"], sym("x").json_value());
    }
  }

  // Arguments of nested applications come before the outer one; a relation's
  // right side starts at [1].
  Group nested;
  nested.line("i1", function("i1", "f", divide(num(1), bound("i1", "x"))));
  nested.bind("f", "i1");
  const ItemRef relation = nested.line("i2", M::Relation{"eq", num(0), call("f", call("f", num(3)))});
  Resolution inner(nested, relation);
  ASSERT_TRUE(inner.result) << inner.outcome();
  // f(f(3)) applies f twice, so the divisor condition arises twice, and the inner argument 3 is
  // recorded first.
  EXPECT_EQ(inner.resolver->arguments.front(), num(3));
  EXPECT_EQ(inner.resolver->conditions.size(), 2u);
}

TEST(ConnectedResolver, DepthLimit) {
  // s1 := s2, s2 := s3, ..., sN := 7: N definitions inside one another.
  for (const int depth : {100, 101}) {
    Group group;
    for (int i = 1; i <= depth; ++i) {
      const std::string item = "d" + std::to_string(i);
      // The last symbol in the chain is the number 7, so the chain ends and holds no real cycle.
      group.line(item, define("s" + std::to_string(i), i == depth ? num(7) : sym("s" + std::to_string(i + 1))));
      group.bind("s" + std::to_string(i), item);
    }
    const ItemRef use = group.line("use", expression(sym("s1")));
    Resolution run(group, use);
    // The depth limit shares the cycle's error: 100 nested definitions expand, the 101st is
    // refused. The chain of 101 nodes stays far below the node limit, so depth alone decides.
    if (depth == 100)
      EXPECT_EQ(run.outcome(), text(expression(num(7))));
    else
      EXPECT_EQ(run.outcome(), "definition_cycle: The selected definitions contain a cycle.");
  }
}

TEST(ConnectedResolver, NodeLimit) {
  // A sum of n - 1 rationals is n nodes.
  for (const std::size_t nodes : {std::size_t{1024}, std::size_t{1025}}) {
    Group group;
    // Parentheses pick the constructor that takes a count and a value. For 1,024 nodes this makes
    // 1,023 ones, and the sum itself is the last node.
    std::vector<Expr> terms(nodes - 1, num(1));
    const ItemRef line = group.line("i1", expression(add(std::move(terms))));
    Resolution run(group, line);
    if (nodes == 1024)
      EXPECT_TRUE(run.result) << run.outcome();
    else
      EXPECT_EQ(run.outcome(), "computation_limit: Definition expansion exceeds 1,024 nodes.");
  }
  // Copies count too: a 300-node definition used four times passes the limit.
  Group copies;
  copies.line("i1", define("a", add(std::vector<Expr>(299, num(1)))));
  copies.bind("a", "i1");
  // Each use costs 1 for the symbol and 300 for the copy: three uses and the outer sum come to 904
  // nodes, and the fourth would bring 1,205.
  const ItemRef use = copies.line("i2", expression(add({sym("a"), sym("a"), sym("a"), sym("a")})));
  EXPECT_EQ(Resolution(copies, use).outcome(), "computation_limit: Definition expansion exceeds 1,024 nodes.");
}

}  // namespace
}  // namespace lumaro::foundation::connected::operations
