// The formula parser: precedence, binding, resolution of names, limits and
// every refusal.
#include "core/logic/syntax/parser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/logic/support.hpp"

namespace lumaro::logic::syntax::parser_tests {
namespace {

using testing::example_signature;
using testing::expect_refused;
using testing::symbol;
using testing::tree;

// Feeds formula texts to the parser and compares a compact tree, or the refusal, with an expected
// string. This helper folds both outcomes into one string, code and message joined by a colon, so
// a single table can hold successes and failures. Its defaults are the example signature, no
// parameters, binder prefix t and the Portuguese notation row, in which V and F are the truth
// letters. Tests that need a bare success flag or another prefix call the parser directly.
std::string parsed(std::string_view text, const Signature& sig = example_signature(), const ParameterNames& params = {},
                   const notation::Notation& row = notation::Notation::portuguese()) {
  const auto f = parse_in(text, sig, params, "t", row);
  if (!f) return f.error().code + ": " + f.error().message;
  return tree(*f);
}

// The separator goes between pieces and not after the last one, so repeat("Q", 3, " ∧ ") gives Q ∧
// Q ∧ Q; zero times gives an empty string.
std::string repeat(std::string_view piece, int times, std::string_view between = "") {
  std::string out;
  for (int i = 0; i < times; ++i) {
    if (i) out += between;
    out += piece;
  }
  return out;
}

// In the expected trees, symbols appear by id (sP, sQ), bound variables by binder id with the
// display name kept at the quantifier, and ≠ as a negated equality. A quantifier's body reaches as
// far right as it can, so ¬∀x P(x) ∧ Q negates a quantified conjunction, while ¬Q ∧ Q negates just
// the first Q. Binder numbers run on through sibling scopes and are not reused: three quantifiers
// in one formula give b0, b1 and b2.
TEST(LogicParser, PrecedenceGroupingAndBinding) {
  struct Case {
    std::string text;
    std::string tree;
  };
  const Case cases[] = {
      {"P(c) ∧ Q ∨ Q", "or(and(sP(sc),sQ),sQ)"},
      {"Q ∨ Q ∧ Q", "or(sQ,and(sQ,sQ))"},
      {"Q ∨ Q ∨ Q", "or(or(sQ,sQ),sQ)"},
      {"Q → Q → Q", "implies(sQ,implies(sQ,sQ))"},
      {"(Q ↔ Q) ↔ Q", "iff(iff(sQ,sQ),sQ)"},
      {"Q ↔ (Q ↔ Q)", "iff(sQ,iff(sQ,sQ))"},
      {"Q ↔ Q → Q", "iff(sQ,implies(sQ,sQ))"},
      {"Q ∧ Q → Q ∨ Q", "implies(and(sQ,sQ),or(sQ,sQ))"},
      {"¬Q ∧ Q", "and(not(sQ),sQ)"},
      {"¬¬Q", "not(not(sQ))"},
      {"¬∀x P(x) ∧ Q", "not(forall[t:b0 x](and(sP(t:b0),sQ)))"},
      {"∀x P(x) → Q", "forall[t:b0 x](implies(sP(t:b0),sQ))"},
      {"(∀x P(x)) → Q", "implies(forall[t:b0 x](sP(t:b0)),sQ)"},
      {"∀x ∃y R(x, y)", "forall[t:b0 x](exists[t:b1 y](sR(t:b0,t:b1)))"},
      {"∀x. P(x)", "forall[t:b0 x](sP(t:b0))"},
      {"∀x ∀x P(x)", "forall[t:b0 x](forall[t:b1 x](sP(t:b1)))"},
      {"∀x P(z)", "forall[t:b0 x](sP(sz))"},
      {"∀z P(z)", "forall[t:b0 z](sP(t:b0))"},
      {"∀c P(c)", "forall[t:b0 c](sP(t:b0))"},
      {"(∀x P(x)) ∧ ∀y P(y) ∧ ∃w Q", "and(forall[t:b0 x](sP(t:b0)),forall[t:b1 y](and(sP(t:b1),exists[t:b2 w](sQ))))"},
      {"c = f(c)", "sc=sf(sc)"},
      {"c ≠ f(c)", "not(sc=sf(sc))"},
      {"g(c, z) != c", "not(sg(sc,sz)=sc)"},
      {"V ∧ F", "and(T,F)"},
      {"true ∨ ⊥", "or(T,F)"},
      {"{P(c)} & Q", "and(sP(sc),sQ)"},
      {"forall x (P(x) -> exists y R(x,y))", "forall[t:b0 x](implies(sP(t:b0),exists[t:b1 y](sR(t:b0,t:b1))))"},
      {"$\\forall x\\, P(x)$", "unsupported_notation: The logic profile does not interpret ‘\\’. The original text remains available."},
      {"\\forall x. P(x) \\rightarrow \\neg Q", "forall[t:b0 x](implies(sP(t:b0),not(sQ)))"},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.text), c.tree) << c.text;

  // Binder ids follow the textual order from 0 with the caller's prefix.
  const auto f = parse("∀x ∃y R(x, y) ∧ ∀z P(z)", example_signature(), {}, "p7");
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(tree(*f), "forall[p7:b0 x](exists[p7:b1 y](and(sR(p7:b0,p7:b1),forall[p7:b2 z](sP(p7:b2)))))");
}

TEST(LogicParser, TruthLettersFollowTheRowAndGiveWayToNames) {
  // The English row reads T and F as truth letters, which leaves V an ordinary undeclared name;
  // under the default row the same happens to T.
  const auto& en = *notation::Notation::row("en");
  EXPECT_EQ(parsed("T ∧ F", example_signature(), {}, en), "and(T,F)");
  EXPECT_EQ(parsed("V", example_signature(), {}, en),
            "symbol_needs_declaration: Declare the role and arity of V.");
  EXPECT_EQ(parsed("T", example_signature()), "symbol_needs_declaration: Declare the role and arity of T.");
  Signature sig = example_signature();
  // Once F is declared as a predicate without arguments, it stands for that symbol, while V, still
  // undeclared, remains truth.
  sig.push_back(symbol("sF", "F", Role::Predicate, 0));
  EXPECT_EQ(parsed("F ∧ V", sig), "and(sF,T)");
  // With an argument list after it, F is looked up as a predicate and no longer read as falsity.
  EXPECT_EQ(parsed("F(c)"), "symbol_needs_declaration: Declare the role and arity of F.");
  // A bound name or a parameter named like a truth letter is no truth letter.
  EXPECT_EQ(parsed("∀V V = c"), "forall[t:b0 V](t:b0=sc)");
  // The parameter map goes from display name to id, and the tree prints a parameter as @ followed
  // by its id.
  EXPECT_EQ(parsed("F = c", example_signature(), {{"F", "a1"}}), "@a1=sc");
}

TEST(LogicParser, NamesResolveByPosition) {
  // The names P and c are chosen to clash with a declared predicate and a declared constant, so
  // that the cases below show which meaning wins.
  const ParameterNames params{{"a", "par1"}, {"P", "par2"}, {"c", "par3"}};
  // In a term: bound variables, then parameters, then symbols.
  EXPECT_EQ(parsed("P(a)", example_signature(), params), "sP(@par1)");
  // The parameter c hides the constant c, hence @par3 and not sc.
  EXPECT_EQ(parsed("P(c)", example_signature(), params), "sP(@par3)");
  EXPECT_EQ(parsed("∀a P(a)", example_signature(), params), "forall[t:b0 a](sP(t:b0))");
  // Where a formula stands, a predicate's name wins over a bound name or a parameter.
  EXPECT_EQ(parsed("∀P P(P)", example_signature()), "forall[t:b0 P](sP(t:b0))");
  // P opens a formula here, so it is taken as the predicate, and the missing argument list is
  // reported although a parameter P exists that could have been the left side of the equality.
  EXPECT_EQ(parsed("P = c", example_signature(), params), "arity_mismatch: Supply arguments in parentheses.");
}

// Each case pins the code as well as the message, so the order in which the parser notices
// problems matters. In ∀ P(c), P is consumed as the bound name, and what is left, (c), is a term
// without an equality. Q() fails as leftover notation because Q takes no arguments and its formula
// ends before the parenthesis, whereas P() fails for want of an identifier. An unclosed R(c, c is
// reported as an arity mismatch.
TEST(LogicParser, Refusals) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"Q ↔ Q ↔ Q", "ambiguous_formula: Parenthesise a chain of biconditionals."},
      {"Q ↔ Q → Q ↔ Q", "ambiguous_formula: Parenthesise a chain of biconditionals."},
      {"c", "invalid_formula: Use a declared predicate or an equality between terms."},
      {"c = c = c", "invalid_formula: There is notation after the formula; review its grouping."},
      {"Q()", "invalid_formula: There is notation after the formula; review its grouping."},
      {"P", "arity_mismatch: Supply arguments in parentheses."},
      {"P(c, c)", "arity_mismatch: Expected 1 arguments."},
      {"R(c)", "arity_mismatch: Expected 2 arguments."},
      {"R(c, c", "arity_mismatch: Expected 2 arguments."},
      {"R(c, c, c)", "arity_mismatch: This profile admits at most two arguments."},
      {"P(P(c))", "invalid_term: A predicate is a formula, not an object term."},
      {"P(g(c))", "arity_mismatch: The function's arity differs from its declaration."},
      {"P(f(c, c))", "arity_mismatch: The function's arity differs from its declaration."},
      {"P(g(c, c, c, c))", "arity_mismatch: The function's arity differs from its declaration."},
      {"P(f)", "arity_mismatch: Supply the function arguments."},
      {"P(d)", "symbol_needs_declaration: Declare the role and arity of d."},
      {"(P(c)", "invalid_formula: Close the formula's parentheses."},
      {"", "invalid_formula: Expected a declared identifier."},
      {"∀(P(c))", "invalid_formula: Expected a declared identifier."},
      {"∀", "invalid_formula: Expected a declared identifier."},
      {"∀ P(c)", "invalid_formula: Use a declared predicate or an equality between terms."},
      {"Q ∧", "invalid_formula: Expected a declared identifier."},
      {"P()", "invalid_formula: Expected a declared identifier."},
      {"c = ", "invalid_formula: Expected a declared identifier."},
      {"Q ∧ p + q", "unsupported_notation: The logic profile does not interpret ‘+’. The original text remains available."},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.text), c.error) << c.text;

  // The added symbol has a fresh name but repeats the id sQ. The text Q would parse under the
  // example signature, so the refusal comes from the signature itself.
  Signature bad = example_signature();
  bad.push_back(symbol("sQ", "Q2", Role::Predicate, 0));
  expect_refused(parse("Q", bad, {}, "t"), "invalid_signature",
                 "Symbols need unique identities and distinct identifiers of at most 32 characters.");
}

TEST(LogicParser, NestingNodeAndTermLimits) {
  const std::string depth = "logic_limit: Formula nesting exceeds 32 levels.";
  // The operand is a level too: 31 negations and Q make 32 levels and pass, and one more negation
  // is refused.
  EXPECT_EQ(parsed(repeat("¬", 31) + "Q"), repeat("not(", 31) + "sQ" + repeat(")", 31));
  EXPECT_EQ(parsed(repeat("¬", 32) + "Q"), depth);
  // Implication groups to the right, so each further Q lies one level deeper: 32 of them just fit
  // and 33 do not.
  EXPECT_TRUE(parse(repeat("Q", 32, " → "), example_signature(), {}, "t").has_value());
  EXPECT_EQ(parsed(repeat("Q", 33, " → ")), depth);
  // Parentheses count towards nesting even though they leave no node in the tree.
  EXPECT_TRUE(parse(repeat("(", 31) + "Q" + repeat(")", 31), example_signature(), {}, "t").has_value());
  EXPECT_EQ(parsed(repeat("(", 32) + "Q" + repeat(")", 32)), depth);
  // A left-grouped chain stays at two levels.
  EXPECT_TRUE(parse(repeat("Q", 60, " ∧ "), example_signature(), {}, "t").has_value());

  // Term nesting has its own count, in which 32 applications of f around c are accepted. The
  // formula has 34 nodes, P, the 32 f and c, so the node limit plays no part here.
  EXPECT_EQ(parsed("P(" + repeat("f(", 32) + "c" + repeat(")", 32) + ")"),
            "sP(" + repeat("sf(", 32) + "sc" + repeat(")", 32) + ")");
  EXPECT_EQ(parsed("P(" + repeat("f(", 33) + "c" + repeat(")", 33) + ")"), "logic_limit: Term nesting exceeds 32 levels.");

  // A chain of n letters has n leaves and n - 1 connectives: 64 give 127 nodes, within the limit,
  // and 65 give 129.
  EXPECT_TRUE(parse(repeat("Q", 64, " ∧ "), example_signature(), {}, "t").has_value());
  EXPECT_EQ(parsed(repeat("Q", 65, " ∧ ")), "logic_limit: A formula admits at most 128 syntax nodes.");
  // Terms count too: P(c) is two nodes.
  EXPECT_TRUE(parse(repeat("P(c)", 43, " ∧ "), example_signature(), {}, "t").has_value());  // 86 + 42 = 128
  // 88 nodes for the predicates and their constants plus 43 connectives make 131.
  EXPECT_EQ(parsed(repeat("P(c)", 44, " ∧ ")), "logic_limit: A formula admits at most 128 syntax nodes.");
}

// A term binds nothing, so parse_term takes no binder prefix. It must use up the whole text: in c
// c the second c is refused. Empty text yields the code invalid_formula even though a term was
// asked for, while a predicate in term position yields invalid_term.
TEST(LogicParser, Terms) {
  const Signature sig = example_signature();
  const auto t = parse_term("g(c, f(z))", sig, {});
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(tree(*t), "sg(sc,sf(sz))");
  const auto a = parse_term("f(a)", sig, {{"a", "p9"}});
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(tree(*a), "sf(@p9)");
  expect_refused(parse_term("c c", sig, {}), "invalid_term", "Expected a single object term.");
  expect_refused(parse_term("P", sig, {}), "invalid_term", "A predicate is a formula, not an object term.");
  expect_refused(parse_term("", sig, {}), "invalid_formula", "Expected a declared identifier.");
  expect_refused(parse_term("e", sig, {}), "symbol_needs_declaration", "Declare the role and arity of e.");
}

}  // namespace
}  // namespace lumaro::logic::syntax::parser_tests
