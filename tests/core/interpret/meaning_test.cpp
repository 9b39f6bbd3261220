/*
 * Checks Meaning, which holds one read line as an expression, a relation, a scalar definition or a
 * function definition. The first half builds meanings directly from tree helpers and looks at
 * operand order, symbol roles, renaming and the JSON form. The second half goes through parse with
 * the prefixes g and g:bound, by way of the helpers read and refusal, and looks at which kind a
 * text becomes, which ids it carries and how it is refused. The tests share no state and can run
 * in any order.
 */
#include "core/interpret/statement.hpp"

#include <gtest/gtest.h>

#include "core/json/json.hpp"
#include "tests/core/algebra/trees.hpp"

namespace lumaro::algebra {
namespace {

using namespace trees;

using Roles = std::map<std::string, std::string>;

// A relation lists its left side before its right. A scalar definition lists one expression, its
// value, because the defined symbol is held as an id and not as a tree.
TEST(Meaning, ExpressionsInOrder) {
  const Meaning relation = Meaning::Relation{"lt", x(), num(3)};
  const auto list = relation.expressions();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].get(), x());
  EXPECT_EQ(list[1].get(), num(3));
  EXPECT_EQ(Meaning(Meaning::ScalarDefinition{"s:a", num(3)}).expressions().size(), 1u);
}

TEST(Meaning, RolesNoteConflictsAndBoundArguments) {
  // f(x) = x^2 + 1 read with the bound prefix g:bound.
  const Meaning definition =
      Meaning::FunctionDefinition{"g:f", "g:bound:x", add(pow(var("g:bound:x"), 2), num(1))};
  // The body holds g:bound:x as an ordinary symbol, yet its role is boundArgument and not scalar:
  // the definition's own ids take precedence over what the body shows.
  EXPECT_EQ(definition.roles(), (Roles{{"g:bound:x", "boundArgument"}, {"g:f", "function"}}));

  // An id met as a call and as a symbol is a conflict, in either order.
  const Meaning call_first = Meaning::Expression{add(Expr::Call{"s:f", x()}, var("s:f"))};
  const Meaning symbol_first = Meaning::Expression{add(var("s:f"), Expr::Call{"s:f", x()})};
  EXPECT_EQ(call_first.roles().at("s:f"), "conflict");
  EXPECT_EQ(symbol_first.roles().at("s:f"), "conflict");
  // The conflict stays with the id that caused it; x, inside the same call, is still a scalar.
  EXPECT_EQ(call_first.roles().at("s:x"), "scalar");

  // The argument stays bound even when the body calls it.
  const Meaning self_call = Meaning::FunctionDefinition{"s:f", "b:x", Expr::Call{"b:x", var("b:x")}};
  EXPECT_EQ(self_call.roles().at("b:x"), "boundArgument");
  // The defined symbol gets a role as well, although it does not occur in the value.
  EXPECT_EQ(Meaning(Meaning::ScalarDefinition{"s:a", y()}).roles(), (Roles{{"s:a", "scalar"}, {"s:y", "scalar"}}));
}

TEST(Meaning, RemapRenamesIdentifiersAndExpressions) {
  const std::map<std::string, std::string> names{{"s:y", "t:y"}, {"s:f", "t:f"}, {"b:x", "c:x"}};
  const Meaning renamed = Meaning(Meaning::ScalarDefinition{"s:a", y()}).remap(names);
  const auto& s = std::get<Meaning::ScalarDefinition>(renamed);
  // The map has no entry for s:a, and an id without an entry keeps its name.
  EXPECT_EQ(s.symbol, "s:a");
  EXPECT_EQ(s.value, var("t:y"));
  const Meaning f = Meaning(Meaning::FunctionDefinition{"s:f", "b:x", var("b:x")}).remap(names);
  const auto& d = std::get<Meaning::FunctionDefinition>(f);
  EXPECT_EQ(d.function, "t:f");
  EXPECT_EQ(d.argument, "c:x");
  EXPECT_EQ(d.body, var("c:x"));
  // The operator is no identifier and passes through the renaming unchanged.
  EXPECT_EQ(std::get<Meaning::Relation>(Meaning(Meaning::Relation{"ne", y(), num(2)}).remap(names)).operator_, "ne");
}

TEST(Meaning, JsonForm) {
  const Meaning definition = Meaning::ScalarDefinition{"s:a", num(3)};
  std::string text;
  definition.json_text(text);
  EXPECT_EQ(text,
            R"({"kind":"scalarDefinition","symbol":"s:a","value":{"kind":"rational","value":{"denominator":"1","numerator":"3"}}})");
  // The text is produced in two ways, directly by json_text and through json_value, and the two
  // must stay identical down to the order of the keys.
  EXPECT_EQ(json::write(definition.json_value()), text);

  const Meaning relation = Meaning::Relation{"le", x(), num(3)};
  std::string relation_text;
  relation.json_text(relation_text);
  Meaning back;
  ASSERT_TRUE(Meaning::json_read(json::parse(relation_text).value(), back).has_value());
  EXPECT_EQ(std::get<Meaning::Relation>(back).left, x());
  EXPECT_EQ(std::get<Meaning::Relation>(back).operator_, "le");

  // In turn: no kind, a kind that does not exist, and a known kind without its value. The same
  // target is reused for each, and its content after a refusal is not looked at.
  Meaning refused;
  for (const char* bad : {R"({"value":{"id":"s:x","kind":"symbol"}})",
                          R"({"kind":"joined","value":{"id":"s:x","kind":"symbol"}})",
                          R"({"kind":"scalarDefinition","symbol":"s:a"})"}) {
    EXPECT_FALSE(Meaning::json_read(json::parse(bad).value(), refused).has_value()) << bad;
  }
  // Unknown keys are skipped.
  EXPECT_TRUE(Meaning::json_read(json::parse(R"({"kind":"expression","note":1,"value":{"id":"s:x","kind":"symbol"}})").value(),
                                 refused)
                  .has_value());
}

}  // namespace
}  // namespace lumaro::algebra

namespace lumaro::algebra {
namespace {

// A refusal is recorded as a failure without stopping the test, and an empty expression is
// returned so that the caller never takes a value out of an error.
Meaning read(std::string_view text, bool definition = false) {
  auto r = parse(text, "g", "g:bound", definition);
  EXPECT_TRUE(r.has_value()) << text << ": " << (r ? "" : r.error().debug());
  return r ? std::move(*r) : Meaning(meaning::Expression{});
}

// The counterpart of read: a text that is accepted after all gives an empty string, which equals
// none of the codes the tests expect.
std::string refusal(std::string_view text, bool definition = false) {
  auto r = parse(text, "g", "g:bound", definition);
  EXPECT_FALSE(r.has_value()) << text;
  return r ? std::string() : std::string(r.error().code);
}

TEST(Meaning, ParseReadsDefinitionsAndRelations) {
  // The two definition signs define by themselves, while a plain = does so only when the caller
  // asks for a definition. Without the flag the same "a = 3" is a relation, as checked below.
  for (auto [text, flag] : {std::pair{"a := 3", false}, {"a \\coloneqq 3", false}, {"a = 3", true}}) {
    const Meaning m = read(text, flag);
    const auto* d = std::get_if<meaning::ScalarDefinition>(&m);
    ASSERT_NE(d, nullptr) << text;
    EXPECT_EQ(d->symbol, "g:a");
    EXPECT_EQ(d->value.render(0), "3");
  }
  const Meaning relation = read("a = 3");
  ASSERT_NE(std::get_if<meaning::Relation>(&relation), nullptr);
  EXPECT_EQ(std::get<meaning::Relation>(relation).operator_, "eq");
  EXPECT_EQ(std::get<meaning::Relation>(read("x != 2")).operator_, "ne");
  EXPECT_TRUE(std::holds_alternative<meaning::Expression>(read("x + 1")));

  // Both refusals carry one code for different causes: the first has a sum on the left instead of
  // a symbol, the second has a proper symbol but a sign that cannot define.
  EXPECT_EQ(refusal("a + 1 := 3"), "definition_required");
  EXPECT_EQ(refusal("a < 3", true), "definition_required");
  EXPECT_EQ(parse("a < 3", "g", "g:bound", true).error().message,
            "A scalar definition needs one named symbol on the left.");
  EXPECT_EQ(refusal("x > 0 \\land x < 1"), "relation_unavailable");
  EXPECT_EQ(parse("x > 0 \\land x < 1", "g", "g:bound", false).error().message,
            "Relations joined by ∧ or ∨ are read by the step checker only.");
  // An unreadable line keeps the interpreter's refusal.
  EXPECT_FALSE(parse("x + ", "g", "g:bound", false).has_value());
}

TEST(Meaning, ParseMovesAFunctionArgumentIntoTheBoundNamespace) {
  const Meaning m = read("f(x) = x^2 + 1");
  const auto* f = std::get_if<meaning::FunctionDefinition>(&m);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->function, "g:f");
  EXPECT_EQ(f->argument, "g:bound:x");
  std::set<std::string> body;
  f->body.symbols(body);
  // Only the bound id may be left here. A g:x still in the body would be a free symbol with no tie
  // to the argument.
  EXPECT_EQ(body, std::set<std::string>{"g:bound:x"});
  EXPECT_TRUE(m.free_symbols().empty());
  EXPECT_EQ(m.roles(), (std::map<std::string, std::string>{{"g:f", "function"}, {"g:bound:x", "boundArgument"}}));
  // The bound prefix belongs to the id alone; the rendered line shows the plain x.
  EXPECT_TRUE(m.latex().starts_with("f(x) = ")) << m.latex();
}

TEST(Meaning, FreeSymbolsAndLatex) {
  EXPECT_EQ(read("a + b = c").free_symbols(), (std::set<std::string>{"g:a", "g:b", "g:c"}));
  // A definition's own symbol is free only when its value mentions it.
  EXPECT_EQ(read("a := b + 1").free_symbols(), std::set<std::string>{"g:b"});
  EXPECT_EQ(read("a := b + 1").latex(), "a \\coloneqq b + 1");
  EXPECT_EQ(read("x + 1").latex(), "x + 1");
  EXPECT_EQ(read("x != 2").latex(), "x \\ne 2");
  // Both f, which is being defined, and t, which is bound, are left out, so only a remains.
  EXPECT_EQ(read("f(t) = t - a").free_symbols(), std::set<std::string>{"g:a"});
}

}  // namespace
}  // namespace lumaro::algebra
