// The display printer, alpha-equivalence, substitution and the term queries,
// on the examples of the formula language.
#include "core/logic/syntax/display.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/logic/syntax/alpha.hpp"
#include "core/logic/syntax/parser.hpp"
#include "tests/core/logic/support.hpp"

namespace lumaro::logic::syntax::display_tests {
namespace {

using namespace testing;
using testing::example_signature;
using testing::tree;

// Builds formulas by hand from short helpers, prints them against the example signature and
// compares the exact text, then checks alpha_eq, substitution, map_terms, terms and
// contains_parameter on the same vocabulary. The helpers take symbol ids such as sP, while the
// printer writes the signature's names such as P, so expected texts depend on which of the two
// views a test uses. Display tests go through shown; tests of structure go through tree, which
// keeps ids and binders visible.
Formula P(Term t) { return Formula::Predicate{"sP", {std::move(t)}}; }
Formula R(Term a, Term b) { return Formula::Predicate{"sR", {std::move(a), std::move(b)}}; }
Formula Q() { return Formula::Predicate{"sQ", {}}; }
Term v(std::string id) { return Term::variable(std::move(id)); }
const Term c = Term::constant("sc");
Term f(Term t) { return Term::apply("sf", {std::move(t)}); }

// A parameter without an entry in params prints as its own id, so the empty default suits formulas
// without named parameters.
std::string shown(const Formula& formula, const ParameterDisplay& params = {}) {
  return display(formula, example_signature(), params);
}

// The binder id ties a variable to its quantifier; the second argument is only a preferred name.
// The printer adds a number when that name is a symbol of the signature or is held by an enclosing
// quantifier, even an unused one: c gives c_1, and three nested x give x, x_1 and x_2. Quantifiers
// side by side may both keep x.
TEST(LogicDisplay, TheDisplayNotation) {
  struct Case {
    Formula formula;
    const char* text;
  };
  // A quantifier gets parentheses of its own as left operand but not as right operand. Ids that
  // the signature does not know, such as nobody, print unchanged.
  const Case cases[] = {
      {and_(Q(), not_(Q())), "(Q ∧ ¬(Q))"},
      {not_(equal(c, f(c))), "¬(c = f(c))"},
      {forall("b", "x", P(v("b"))), "∀x (P(x))"},
      {forall("b", "x", implies(P(v("b")), Q())), "∀x ((P(x) → Q))"},
      {forall("b", "c", P(v("b"))), "∀c_1 (P(c_1))"},
      {forall("b", "z", P(v("b"))), "∀z_1 (P(z_1))"},
      {forall("b0", "x", forall("b1", "x", P(v("b1")))), "∀x (∀x_1 (P(x_1)))"},
      {forall("b0", "x", forall("b1", "x", P(v("b0")))), "∀x (∀x_1 (P(x)))"},
      {forall("b0", "x", exists("b1", "x", forall("b2", "x", R(v("b0"), v("b2"))))),
       "∀x (∃x_1 (∀x_2 (R(x, x_2))))"},
      {and_(forall("b0", "x", P(v("b0"))), exists("b1", "x", P(v("b1")))),
       "((∀x (P(x))) ∧ ∃x (P(x)))"},
      {iff(exists("b0", "x", P(v("b0"))), forall("b1", "y", Q())), "((∃x (P(x))) ↔ ∀y (Q))"},
      {not_(forall("b0", "x", or_(forall("b1", "y", Q()), Q()))), "¬(∀x (((∀y (Q)) ∨ Q)))"},
      {or_(Formula::Truth{}, iff(Formula::Falsity{}, P(v("sz")))), "(⊤ ∨ (⊥ ↔ P(z)))"},
      {P(Term::apply("sg", {c, f(v("sz"))})), "P(g(c, f(z)))"},
      {P(v("nobody")), "P(nobody)"},
      {Formula::Predicate{"unknown", {Term::constant("k")}}, "unknown(k)"},
  };
  for (const Case& x : cases) EXPECT_EQ(shown(x.formula), x.text) << x.text;

  const ParameterDisplay params{{"a7", "a"}, {"p2", "x"}};
  EXPECT_EQ(shown(P(Term::parameter("a7")), params), "P(a)");
  // a8 has no entry in params, so the id itself appears.
  EXPECT_EQ(shown(P(Term::parameter("a8")), params), "P(a8)");
  // A parameter's name is avoided like a symbol's.
  EXPECT_EQ(shown(forall("b", "x", R(v("b"), Term::parameter("p2"))), params), "∀x_1 (R(x_1, x))");
  EXPECT_EQ(display(f(Term::parameter("a7")), example_signature(), params), "f(a)");
}

// The prefix goes into the binder ids: with t they are t:b0, t:b1 and so on. A failed parse is
// recorded with EXPECT, since ASSERT cannot be used in a function that returns a value, and
// Falsity stands in for the result.
Formula parsed(std::string_view text, std::string_view prefix = "t") {
  auto formula = parse(text, example_signature(), {}, prefix);
  EXPECT_TRUE(formula.has_value()) << text;
  return formula ? *formula : Formula(Formula::Falsity{});
}

TEST(LogicDisplay, APrintedQuantifierBeforeAConnectiveReadsBackAsItself) {
  // Without its own parentheses, the printed (∀x (P(x)) → Q) would read back
  // as ∀x ((P(x) → Q)).
  const char* const texts[] = {"(∀x P(x)) → Q", "(∃x ∀y R(x, y)) ∧ (∀z P(z)) ∨ Q", "¬(∀x P(x)) ↔ Q"};
  for (const char* text : texts) {
    // This f hides the helper f inside the loop. The prefixes a and b give the two parses
    // different binder ids, hence the comparison by alpha_eq.
    const auto f = parse(text, example_signature(), {}, "a");
    ASSERT_TRUE(f.has_value()) << text;
    const std::string printed = shown(*f);
    const auto back = parse(printed, example_signature(), {}, "b");
    ASSERT_TRUE(back.has_value()) << printed;
    EXPECT_TRUE(alpha_eq(*f, *back)) << text << " printed " << printed;
  }
  // The round trip alone would accept superfluous parentheses, so one printed text is fixed
  // exactly.
  EXPECT_EQ(shown(*parse("(∀x P(x)) → Q", example_signature(), {}, "a")), "((∀x (P(x))) → Q)");
}

TEST(LogicAlpha, EquivalenceUpToBoundIdentities) {
  EXPECT_TRUE(alpha_eq(forall("b0", "x", P(v("b0"))), forall("b9", "y", P(v("b9")))));
  EXPECT_FALSE(alpha_eq(forall("b0", "x", P(v("b0"))), exists("b0", "x", P(v("b0")))));
  // Binder a is outer on the left and inner on the right, so equal ids stand for different
  // positions. The next check swaps the arguments instead, and the formulas agree although the ids
  // differ.
  EXPECT_FALSE(alpha_eq(forall("a", "x", forall("b", "y", R(v("a"), v("b")))),
                        forall("b", "y", forall("a", "x", R(v("a"), v("b"))))));
  EXPECT_TRUE(alpha_eq(forall("a", "x", forall("b", "y", R(v("a"), v("b")))),
                       forall("b", "y", forall("a", "x", R(v("b"), v("a"))))));
  EXPECT_TRUE(alpha_eq(P(v("v")), P(v("v"))));
  // Here v is bound on one side and free on the other. The mirrored check below needs the
  // comparison to look at the binders of both sides.
  EXPECT_FALSE(alpha_eq(forall("v", "x", P(v("v"))), forall("w", "x", P(v("v")))));
  EXPECT_FALSE(alpha_eq(forall("w", "x", P(v("v"))), forall("v", "x", P(v("v")))));
  EXPECT_FALSE(alpha_eq(P(Term::parameter("a")), P(Term::parameter("b"))));
  EXPECT_FALSE(alpha_eq(P(Term::parameter("a")), P(v("a"))));
  EXPECT_FALSE(alpha_eq(P(f(c)), P(Term::apply("sg", {c}))));
  EXPECT_FALSE(alpha_eq(and_(Q(), Q()), or_(Q(), Q())));
  EXPECT_TRUE(alpha_eq(Formula::Truth{}, Formula::Truth{}));
  EXPECT_FALSE(alpha_eq(Formula::Truth{}, Formula::Falsity{}));
  // Two parses of one text, and a text with other bound names.
  EXPECT_TRUE(alpha_eq(parsed("∀x ∃y (R(x, y) ∧ x = f(y))", "a"), parsed("∀u ∃w (R(u, w) ∧ u = f(w))", "b")));
  EXPECT_FALSE(alpha_eq(parsed("∀x ∃y (R(x, y) ∧ x = f(y))", "a"), parsed("∀u ∃w (R(u, w) ∧ w = f(u))", "b")));
  // An unparenthesised quantifier reaches to the end, so P(z) is free under ∀x but captured under
  // ∀z.
  EXPECT_FALSE(alpha_eq(parsed("∀x P(x) ∧ P(z)"), parsed("∀z P(z) ∧ P(z)")));
}

TEST(LogicSubstitution, SubstituteMapTermsAndTermQueries) {
  const Formula bound = forall("v", "x", P(v("v")));
  // Substitution goes by variable id and does not stop at a quantifier with that same id. It
  // returns a new formula; the next check finds the source unchanged.
  EXPECT_EQ(tree(bound.substitute("v", c)), "forall[v x](sP(sc))");
  EXPECT_EQ(tree(bound), "forall[v x](sP(v))");
  const Term fz = f(v("sz"));
  EXPECT_EQ(tree(P(f(v("v"))).substitute("v", fz)), "sP(sf(sf(sz)))");
  EXPECT_EQ(tree(f(v("v")).substitute("v", fz)), "sf(sf(sz))");
  // Parameters and variables are separate kinds, so a parameter with the id v stays as it is.
  EXPECT_EQ(tree(Term::parameter("v").substitute("v", fz)), "@v");
  const Formula every = parsed("(∀x (P(x) → ∃y R(x, y))) ∨ (c = z ↔ ⊤) ∨ ¬Q");
  EXPECT_EQ(tree(every.substitute("sz", f(c))),
            "or(or(forall[t:b0 x](implies(sP(t:b0),exists[t:b1 y](sR(t:b0,t:b1)))),iff(sc=sf(sc),T)),not(sQ))");
  // The callback's result replaces predicate arguments and both sides of an equation, bound
  // variables included, while the quantifiers stay.
  EXPECT_EQ(tree(every.map_terms([](const Term&) { return Term::constant("k"); })),
            "or(or(forall[t:b0 x](implies(sP(k),exists[t:b1 y](sR(k,k)))),iff(k=k,T)),not(sQ))");

  const Formula mixed = and_(P(c), equal(c, f(v("sz"))));
  std::vector<std::string> terms;
  for (const Term& t : mixed.terms()) terms.push_back(tree(t));
  // Terms come in reading order with duplicates kept, and f(z) counts as one term without listing
  // its inner z.
  EXPECT_EQ(terms, (std::vector<std::string>{"sc", "sc", "sf(sz)"}));
  EXPECT_TRUE(Formula(Formula::Truth{}).terms().empty());

  const Formula withA = P(f(Term::parameter("a")));
  EXPECT_TRUE(withA.contains_parameter("a"));
  EXPECT_FALSE(withA.contains_parameter("b"));
  EXPECT_FALSE(Formula(Formula::Truth{}).contains_parameter("a"));
  EXPECT_FALSE(P(v("a")).contains_parameter("a"));
  // The search has to descend through the quantifier and the negation to reach the argument.
  EXPECT_TRUE(Formula(exists("b", "x", not_(R(v("b"), Term::parameter("a"))))).contains_parameter("a"));
}

}  // namespace
}  // namespace lumaro::logic::syntax::display_tests
