// Helpers of the logic engine's tests: JSON from text, failure checks and the
// signature the formula language's examples share.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "core/logic/error.hpp"
#include "core/logic/syntax/term.hpp"

namespace lumaro::logic::testing {

// Supplies the pieces the logic tests share: parsed JSON, a check for refused results, a sample
// signature, a plain printer for terms and formulas, and builders for formula nodes. The builders
// and the printer complement each other, since a test can put a formula together by hand and
// compare trees by identity without going through the display syntax. The sample signature gives
// symbols ids that differ from their names, so output built from ids cannot be mistaken for output
// built from names. The functions and constants are inline because several test files include this
// header.
inline json::Value J(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? *value : json::Value();
}

// Works for any Result, whatever value it would have held. If the result is a success the ASSERT
// returns before error() is read, and the label then shows which case it was.
template <class T>
void expect_refused(const Result<T>& r, std::string_view code, std::string_view message, std::string_view label = {}) {
  ASSERT_FALSE(r.has_value()) << label;
  EXPECT_EQ(r.error().code, code) << label;
  EXPECT_EQ(r.error().message, message) << label;
}

// The identity comes before the display name. Both are strings, so a swapped pair compiles and
// shows up only as a lookup that fails.
inline syntax::Symbol symbol(std::string id, std::string name, syntax::Role role, std::size_t arity) {
  return syntax::Symbol{std::move(id), std::move(name), role, arity};
}

// P (predicate, 1), R (predicate, 2), Q (predicate, 0), c (constant),
// f (function, 1), g (function, 2), z (free variable); ids are "s" + name.
inline syntax::Signature example_signature() {
  using syntax::Role;
  // Between them these symbols cover each arity that validate_signature admits for predicates and
  // functions, so tests can pick a symbol that misses in role or arity alone.
  return {symbol("sP", "P", Role::Predicate, 1), symbol("sR", "R", Role::Predicate, 2),
          symbol("sQ", "Q", Role::Predicate, 0), symbol("sc", "c", Role::Constant, 0),
          symbol("sf", "f", Role::Function, 1),  symbol("sg", "g", Role::Function, 2),
          symbol("sz", "z", Role::FreeVariable, 0)};
}

}  // namespace lumaro::logic::testing

#include "core/logic/syntax/formula.hpp"

namespace lumaro::logic::testing {

// A formula as a compact tree of identities, independent of the display
// printer: and(sP(sc),sQ), forall[t:b0 x](...), var ids as they are, a
// parameter as @id.
inline std::string tree(const syntax::Term& t) {
  using syntax::Term;
  // A variable prints its bare id and a parameter gets an @, so the two stay distinct even when
  // their ids are equal.
  if (const auto* v = std::get_if<Term::Variable>(&t)) return v->id;
  if (const auto* p = std::get_if<Term::Parameter>(&t)) return "@" + p->id;
  if (const auto* c = std::get_if<Term::Constant>(&t)) return c->symbolId;
  // Apply is what remains after the three checks above. A further kind of term would make std::get
  // throw here until it has a branch of its own.
  const auto& a = std::get<Term::Apply>(t);
  std::string out = a.symbolId + "(";
  // The comma goes before each argument but the first. Applying sg to the constant sc and the
  // parameter a7 gives sg(sc,@a7).
  for (std::size_t i = 0; i < a.arguments.size(); ++i) out += (i ? "," : "") + tree(a.arguments[i]);
  return out + ")";
}

// Recurses through subformulas and hands terms to the overload above. A universal formula with
// binder b, name x and body sP applied to b prints as forall[b x](sP(b)).
inline std::string tree(const syntax::Formula& f) {
  using syntax::Formula;
  return std::visit(
      [](const auto& node) -> std::string {
        using Node = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<Node, Formula::Predicate>) {
          std::string out = node.symbolId;
          // A predicate without arguments prints as its bare id, so sQ and not sQ().
          if (node.arguments.empty()) return out;
          out += "(";
          for (std::size_t i = 0; i < node.arguments.size(); ++i) out += (i ? "," : "") + tree(node.arguments[i]);
          return out + ")";
        } else if constexpr (std::is_same_v<Node, Formula::Equal>) {
          return tree(node.left) + "=" + tree(node.right);
        } else if constexpr (std::is_same_v<Node, Formula::Truth>) {
          return "T";
        } else if constexpr (std::is_same_v<Node, Formula::Falsity>) {
          return "F";
        } else if constexpr (std::is_same_v<Node, Formula::Not>) {
          return "not(" + tree(*node.body) + ")";
        } else if constexpr (std::is_same_v<Node, Formula::Forall>) {
          // Both the binder's identity and its display name are printed, so renaming a bound
          // variable changes the tree although the variables in the body print only the id.
          return "forall[" + node.binderId + " " + node.displayName + "](" + tree(*node.body) + ")";
        } else if constexpr (std::is_same_v<Node, Formula::Exists>) {
          return "exists[" + node.binderId + " " + node.displayName + "](" + tree(*node.body) + ")";
        } else {
          // The last name is the fallback. A new node type with a left and a right side would
          // compile and print as iff unless it is added to this chain.
          const char* name = std::is_same_v<Node, Formula::And>       ? "and"
                             : std::is_same_v<Node, Formula::Or>      ? "or"
                             : std::is_same_v<Node, Formula::Implies> ? "implies"
                                                                      : "iff";
          return std::string(name) + "(" + tree(*node.left) + "," + tree(*node.right) + ")";
        }
      },
      static_cast<const Formula::Base&>(f));
}

}  // namespace lumaro::logic::testing

namespace lumaro::logic::testing {

// Builders of formula nodes, each answering a whole Formula (a node nested
// directly in another would need two conversions).
inline syntax::Formula not_(syntax::Formula f) { return syntax::Formula::Not{std::move(f)}; }
// The trailing underscore is needed because and, or and not are operator tokens in C++ and cannot
// be function names.
inline syntax::Formula and_(syntax::Formula l, syntax::Formula r) { return syntax::Formula::And{std::move(l), std::move(r)}; }
inline syntax::Formula or_(syntax::Formula l, syntax::Formula r) { return syntax::Formula::Or{std::move(l), std::move(r)}; }
inline syntax::Formula implies(syntax::Formula l, syntax::Formula r) {
  return syntax::Formula::Implies{std::move(l), std::move(r)};
}
inline syntax::Formula iff(syntax::Formula l, syntax::Formula r) { return syntax::Formula::Iff{std::move(l), std::move(r)}; }
// The binder's identity comes first and the display name second. Variables in the body must refer
// to the identity, as in forall("b", "x", ...) around a variable with id b.
inline syntax::Formula forall(std::string binder, std::string name, syntax::Formula body) {
  return syntax::Formula::Forall{std::move(binder), std::move(name), std::move(body)};
}
inline syntax::Formula exists(std::string binder, std::string name, syntax::Formula body) {
  return syntax::Formula::Exists{std::move(binder), std::move(name), std::move(body)};
}
// Takes terms, unlike the other builders for two-sided nodes, which take formulas.
inline syntax::Formula equal(syntax::Term l, syntax::Term r) { return syntax::Formula::Equal{std::move(l), std::move(r)}; }
// These are inline variables, so test files that include the header share one object of each.
inline const syntax::Formula kTruth = syntax::Formula::Truth{};
inline const syntax::Formula kFalsity = syntax::Formula::Falsity{};

}  // namespace lumaro::logic::testing
