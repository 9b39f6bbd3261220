// Identifiers, signatures, terms and formulas judged admissible or refused.
#include "core/logic/syntax/validate.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/logic/support.hpp"

namespace lumaro::logic::syntax::validate_tests {
namespace {

using namespace testing;
using testing::example_signature;
using testing::expect_refused;
using testing::symbol;

// Checks which identifiers, signatures, terms and formulas the validators accept, and with which
// code and message they refuse the rest. Most cases share the sample signature and differ from a
// valid input in one respect, so the refusal points to a single rule. Size limits are tested as
// pairs, the largest accepted input followed by one step more. The messages are kept as constants
// because the wording is compared exactly, and for scope errors it is the only thing that tells
// the term check from the formula check.
constexpr std::string_view kIdentities =
    "Symbols need unique identities and distinct identifiers of at most 32 characters.";
constexpr std::string_view kArities = "Predicates admit arity 0–2, functions 1–2, and constants or variables arity 0.";
constexpr std::string_view kTermScope = "The term is outside the current signature or object scope.";
constexpr std::string_view kFormulaScope = "A term uses an undeclared symbol or an object outside its scope.";
constexpr std::string_view kSyntaxBudget = "The syntax budget was reached.";

TEST(LogicValidate, Identifiers) {
  // The word forall is a well-formed identifier here. It is validate_signature that refuses it as
  // a symbol name, as one of the cases below shows.
  const std::string good[] = {"x", "Ab_1", std::string(32, 'a'), "forall"};
  for (const std::string& text : good) EXPECT_TRUE(identifier(text)) << text;
  // The accented letter shows that only ASCII letters count, and the last entry is one character
  // over the limit of 32.
  const std::string bad[] = {"", "1x", "_x", "x-y", "é", std::string(33, 'a')};
  for (const std::string& text : bad) EXPECT_FALSE(identifier(text)) << text;
}

TEST(LogicValidate, SignaturesTableOfRefusals) {
  EXPECT_TRUE(validate_signature({}).has_value());
  EXPECT_TRUE(validate_signature(example_signature()).has_value());
  Signature sixteen;
  // Ids and names are distinct throughout, so the seventeenth symbol added below can fail only by
  // number.
  for (int i = 0; i < 16; ++i) sixteen.push_back(symbol("i" + std::to_string(i), "n" + std::to_string(i), Role::Constant, 0));
  EXPECT_TRUE(validate_signature(sixteen).has_value());
  sixteen.push_back(symbol("i16", "n16", Role::Constant, 0));
  expect_refused(validate_signature(sixteen), "logic_limit", "Use at most 16 declared symbols.");

  struct Case {
    Signature signature;
    std::string_view message;  // empty: valid
  };
  // The pairs of cases mark the boundaries. An id may have 128 characters but not 129, a name 32
  // but not 33, and reserved words are compared with case, so Forall passes where forall does not.
  const Case cases[] = {
      {{symbol("a", "P", Role::Predicate, 0), symbol("a", "Q", Role::Predicate, 0)}, kIdentities},
      {{symbol("a", "P", Role::Predicate, 0), symbol("b", "P", Role::Constant, 0)}, kIdentities},
      {{symbol("a", std::string(33, 'P'), Role::Predicate, 0)}, kIdentities},
      {{symbol("a", "x1-", Role::Constant, 0)}, kIdentities},
      {{symbol("a", "forall", Role::Constant, 0)}, kIdentities},
      {{symbol("a", "Forall", Role::Constant, 0)}, {}},
      {{symbol(std::string(128, 'i'), "c", Role::Constant, 0)}, {}},
      {{symbol(std::string(129, 'i'), "c", Role::Constant, 0)}, kIdentities},
      {{symbol("", "c", Role::Constant, 0)}, kIdentities},
      {{symbol("a", "P", Role::Predicate, 3)}, kArities},
      {{symbol("a", "f", Role::Function, 0)}, kArities},
      {{symbol("a", "f", Role::Function, 3)}, kArities},
      {{symbol("a", "c", Role::Constant, 1)}, kArities},
      {{symbol("a", "z", Role::FreeVariable, 1)}, kArities},
      {{symbol("a", "P", Role::Predicate, 0)}, {}},
      // The first symbol fails first: its arity before the second's repeated name.
      {{symbol("a", "P", Role::Predicate, 5), symbol("b", "P", Role::Predicate, 0)}, kArities},
      // Identities and names are separate namespaces.
      {{symbol("c", "d", Role::Constant, 0), symbol("d", "c", Role::Constant, 0)}, {}},
  };
  // Refusals in this table share one code, so the message decides which rule was hit. Each
  // signature has at least one symbol, which front() relies on for the label.
  for (const Case& c : cases) {
    const auto r = validate_signature(c.signature);
    if (c.message.empty()) {
      EXPECT_TRUE(r.has_value()) << c.signature.front().name;
    } else {
      expect_refused(r, "invalid_signature", c.message, c.signature.front().name);
    }
  }
}

TEST(LogicValidate, Terms) {
  const Signature sig = example_signature();
  // Only a7 is in scope, so a8 below stands for a local object that the surrounding proof has not
  // introduced.
  const ParameterIds params{"a7"};
  EXPECT_TRUE(validate_term(Term::variable("sz"), sig, params).has_value());
  // The symbol sc is declared, but as a constant. Being declared is not enough: the kind of term
  // must match the symbol's role, and the mirrored case with sz fails in the same way.
  expect_refused(validate_term(Term::variable("sc"), sig, params), "scope_mismatch", kTermScope);
  EXPECT_TRUE(validate_term(Term::parameter("a7"), sig, params).has_value());
  expect_refused(validate_term(Term::parameter("a8"), sig, params), "scope_mismatch", kTermScope);
  EXPECT_TRUE(validate_term(Term::constant("sc"), sig, params).has_value());
  expect_refused(validate_term(Term::constant("sz"), sig, params), "scope_mismatch", kTermScope);
  EXPECT_TRUE(validate_term(Term::apply("sg", {Term::constant("sc"), Term::parameter("a7")}), sig, params).has_value());
  // One argument for a function of arity 2. The case after it has the right arity but an
  // undeclared constant inside, so arguments are checked as well.
  expect_refused(validate_term(Term::apply("sg", {Term::constant("sc")}), sig, params), "scope_mismatch", kTermScope);
  expect_refused(validate_term(Term::apply("sf", {Term::constant("nope")}), sig, params), "scope_mismatch", kTermScope);

  // Thirty-two applications around a constant are accepted and the thirty-third is refused. That
  // is reported as a limit, not as a scope error, although the symbols are the same.
  Term deep = Term::constant("sc");
  for (int i = 0; i < 32; ++i) deep = Term::apply("sf", {deep});
  EXPECT_TRUE(validate_term(deep, sig, params).has_value());
  deep = Term::apply("sf", {deep});
  expect_refused(validate_term(deep, sig, params), "logic_limit", "The term budget was reached.");
}

Formula P(Term t) { return Formula::Predicate{"sP", {std::move(t)}}; }
Formula Q() { return Formula::Predicate{"sQ", {}}; }

// Splits the leaves in halves to keep the tree shallow, so that size can be tested apart from
// depth. A tree with n leaves has 2n - 1 nodes; 65 leaves split into 32 and 33. The argument must
// be at least 1, because 0 would recurse without end.
Formula balanced(int leaves) {
  if (leaves == 1) return Q();
  return and_(balanced(leaves / 2), balanced(leaves - leaves / 2));
}

TEST(LogicValidate, Formulas) {
  const Signature sig = example_signature();
  const ParameterIds none;
  // The variable refers to the binder's identity b, not to its display name x. Without the
  // quantifier the same variable is out of scope, as the next check shows.
  EXPECT_TRUE(validate_formula(forall("b", "x", P(Term::variable("b"))), sig, none).has_value());
  expect_refused(validate_formula(P(Term::variable("b")), sig, none), "scope_mismatch", kFormulaScope);
  // A fault inside an application is the term check's.
  expect_refused(validate_formula(P(Term::apply("sf", {Term::variable("x")})), sig, none), "scope_mismatch", kTermScope);
  expect_refused(validate_formula(P(Term::variable("x")), sig, none), "scope_mismatch", kFormulaScope);
  // The set of parameters is empty here, so any parameter is out of scope, and one standing
  // directly in an equation is reported by the formula check.
  expect_refused(validate_formula(equal(Term::constant("sc"), Term::parameter("p")), sig, none),
                 "scope_mismatch", kFormulaScope);

  // A binder may not reuse the id of a declared symbol, and it may not be empty.
  const char* binders[] = {"sc", ""};
  for (const char* b : binders)
    expect_refused(validate_formula(exists(b, "x", Q()), sig, none), "invalid_binding",
                   "A binder needs a distinct identity.", b);
  // Reusing an id inside its own scope is refused even though the body mentions no variable.
  expect_refused(validate_formula(forall("b", "x", exists("b", "y", Q())), sig, none),
                 "invalid_binding", "A binder needs a distinct identity.");
  // Sibling quantifiers may share a binder id.
  EXPECT_TRUE(validate_formula(and_(forall("b", "x", P(Term::variable("b"))),
                                            forall("b", "x", P(Term::variable("b")))),
                               sig, none)
                  .has_value());

  // The function symbol has the right arity for one argument, so its role is the only mismatch.
  // The case below has the right role and one argument too many.
  expect_refused(validate_formula(Formula::Predicate{"sf", {Term::constant("sc")}}, sig, none), "invalid_signature",
                 "A predicate does not match its declaration.");
  expect_refused(validate_formula(Formula::Predicate{"sP", {Term::constant("sc"), Term::constant("sc")}}, sig, none),
                 "invalid_signature", "A predicate does not match its declaration.");

  // 64 leaves make 127 nodes and 65 make 129. The larger tree is only seven connectives deep, so
  // it is refused for its size.
  EXPECT_TRUE(validate_formula(balanced(64), sig, none).has_value());
  expect_refused(validate_formula(balanced(65), sig, none), "logic_limit", kSyntaxBudget);
  // A chain leaning to the left tests depth instead. It passes with 32 nested connectives and 65
  // nodes, and one more level is refused at 67 nodes, far below the size accepted above.
  Formula left = Q();
  for (int i = 1; i < 33; ++i) left = and_(std::move(left), Q());
  EXPECT_TRUE(validate_formula(left, sig, none).has_value());
  left = and_(std::move(left), Q());
  expect_refused(validate_formula(left, sig, none), "logic_limit", kSyntaxBudget);

  // Depth counts one-sided nodes too: 32 negations around a letter pass and the thirty-third
  // fails, with only 34 nodes in the formula.
  Formula negations = Q();
  for (int i = 0; i < 32; ++i) negations = not_(std::move(negations));
  EXPECT_TRUE(validate_formula(negations, sig, none).has_value());
  negations = not_(std::move(negations));
  expect_refused(validate_formula(negations, sig, none), "logic_limit", kSyntaxBudget);
}

}  // namespace
}  // namespace lumaro::logic::syntax::validate_tests
