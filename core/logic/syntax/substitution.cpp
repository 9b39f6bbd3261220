// Substitution of terms for variables and the term queries of formulas.
#include <utility>

#include "core/logic/syntax/formula.hpp"
#include "core/logic/syntax/term.hpp"

namespace lumaro::logic::syntax {
namespace {

// Rebuilds formulas with their terms replaced, and gathers those terms for queries. mapped()
// carries map_terms() and substitute(), collect() carries terms() and contains_parameter(); both
// recurse through the connectives and stop at the atomic formulas, while the Term methods go on
// inside applications. Nothing is changed in place: mapped() returns a new tree, whereas collect()
// hands out references into the formula it was given.
Formula mapped(const Formula& f, const std::function<Term(const Term&)>& map) {
  return std::visit(
      [&](const auto& node) -> Formula {
        using Node = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<Node, Formula::Predicate>) {
          std::vector<Term> arguments;
          arguments.reserve(node.arguments.size());
          for (const Term& t : node.arguments) arguments.push_back(map(t));
          return Formula::Predicate{node.symbolId, std::move(arguments)};
        } else if constexpr (std::is_same_v<Node, Formula::Equal>) {
          Term left = map(node.left);
          return Formula::Equal{std::move(left), map(node.right)};
        } else if constexpr (std::is_same_v<Node, Formula::Truth> || std::is_same_v<Node, Formula::Falsity>) {
          return node;
        } else if constexpr (std::is_same_v<Node, Formula::Not>) {
          return Formula::Not{mapped(*node.body, map)};
        } else if constexpr (requires { node.binderId; }) {
          // Serves Forall and Exists alike by filling the members in declaration order; the id and
          // the name are both strings, so swapping them in the struct would still compile.
          return Node{node.binderId, node.displayName, mapped(*node.body, map)};
        } else {
          // The left side is finished before the right, so a map that keeps state meets the terms
          // in the order terms() lists them.
          Formula left = mapped(*node.left, map);
          return Node{std::move(left), mapped(*node.right, map)};
        }
      },
      static_cast<const Formula::Base&>(f));
}

void collect(const Formula& f, std::vector<std::reference_wrapper<const Term>>& out) {
  std::visit(
      [&](const auto& node) {
        using Node = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<Node, Formula::Predicate>) {
          for (const Term& t : node.arguments) out.emplace_back(t);
        } else if constexpr (std::is_same_v<Node, Formula::Equal>) {
          // Equal has left and right members too, but they are terms, so it must be tested before
          // the branch for binary connectives.
          out.emplace_back(node.left);
          out.emplace_back(node.right);
        } else if constexpr (requires { node.body; }) {
          collect(*node.body, out);
        } else if constexpr (requires { node.left; }) {
          collect(*node.left, out);
          collect(*node.right, out);
        }
      },
      static_cast<const Formula::Base&>(f));
}

}  // namespace

Term Term::substitute(std::string_view variable, const Term& replacement) const {
  // The replacement is not searched again, so putting f(x) for x in g(x, c) gives g(f(x), c) and
  // ends there.
  if (const auto* v = std::get_if<Variable>(this); v != nullptr && v->id == variable) return replacement;
  if (const auto* a = std::get_if<Apply>(this)) {
    std::vector<Term> arguments;
    arguments.reserve(a->arguments.size());
    for (const Term& t : a->arguments) arguments.push_back(t.substitute(variable, replacement));
    return Term::apply(a->symbolId, std::move(arguments));
  }
  return *this;
}

bool Term::contains_parameter(std::string_view parameter) const {
  // Only parameters count; a variable or constant with the same id does not match.
  if (const auto* p = std::get_if<Parameter>(this)) return p->id == parameter;
  if (const auto* a = std::get_if<Apply>(this)) {
    for (const Term& t : a->arguments)
      if (t.contains_parameter(parameter)) return true;
  }
  return false;
}

Formula Formula::map_terms(const std::function<Term(const Term&)>& f) const { return mapped(*this, f); }

Formula Formula::substitute(std::string_view variable, const Term& replacement) const {
  return map_terms([&](const Term& t) { return t.substitute(variable, replacement); });
}

std::vector<std::reference_wrapper<const Term>> Formula::terms() const {
  // The references point into this formula and are valid only while it lives unchanged.
  std::vector<std::reference_wrapper<const Term>> out;
  collect(*this, out);
  return out;
}

bool Formula::contains_parameter(std::string_view parameter) const {
  for (const Term& t : terms())
    if (t.contains_parameter(parameter)) return true;
  return false;
}

}  // namespace lumaro::logic::syntax
