/*
 * Computes values by recursion over the syntax tree: eval handles formulas and calls term for the
 * arguments of predicates and equations. Both read the interpretation without changing it and draw
 * on the same budget. The assignment is the one piece of state that changes: quantifiers in eval
 * write to it, while term can only read it. Failures are returned as soon as they appear, so a
 * missing denotation matters only if evaluation actually reaches it.
 */
#include "core/logic/model/evaluate.hpp"

#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace lumaro::logic::model {

using syntax::Formula;
using syntax::Term;

Result<std::size_t> term(const Term& t, const Interpretation& model, const Assignment& assignment, Budget& budget) {
  if (auto st = budget.charge(); !st) return std::unexpected(std::move(st.error()));
  if (const auto* v = std::get_if<Term::Variable>(&t)) {
    if (auto it = assignment.find(v->id); it != assignment.end()) return it->second;
    if (auto it = model.variables.find(v->id); it != model.variables.end()) return it->second;
    return fail("needs_interpretation", "Assign every free variable.");
  }
  // A parameter has no entry in the interpretation or the assignment, so there is nothing to look
  // up and the term is refused.
  if (std::holds_alternative<Term::Parameter>(t))
    return fail("scope_mismatch", "Close local proof objects before evaluating a model.");
  if (const auto* c = std::get_if<Term::Constant>(&t)) {
    if (auto it = model.constants.find(c->symbolId); it != model.constants.end()) return it->second;
    return fail("needs_interpretation", "Interpret every constant.");
  }
  const auto& apply = std::get<Term::Apply>(t);
  const std::size_t n = model.domain.size();
  std::size_t position = 0;
  for (const Term& argument : apply.arguments) {
    auto value = term(argument, model, assignment, budget);
    if (!value) return value;
    // Builds the table index in base n, first argument most significant. With three objects and
    // arguments 2 and 1, position goes 0, then 2, then 2 * 3 + 1 = 7. With no arguments it stays
    // 0, the single cell.
    position = position * n + *value;
  }
  auto table = model.functions.find(apply.symbolId);
  // The size test keeps a table that is too short from being read past its end.
  if (table == model.functions.end() || position >= table->second.size())
    return fail("needs_interpretation", "Supply every function cell.");
  return table->second[position];
}

Result<bool> eval(const Formula& formula, const Interpretation& model, Assignment& assignment, Budget& budget) {
  if (auto st = budget.charge(); !st) return std::unexpected(std::move(st.error()));
  return std::visit(
      [&](const auto& node) -> Result<bool> {
        using Node = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<Node, Formula::Predicate>) {
          // The arguments are evaluated before the predicate is looked up, so a failing term is
          // reported ahead of a missing extension. The match below is a linear scan for an equal
          // tuple, which makes the order of the extension irrelevant.
          Tuple tuple;
          tuple.reserve(node.arguments.size());
          for (const Term& argument : node.arguments) {
            auto value = term(argument, model, assignment, budget);
            if (!value) return std::unexpected(std::move(value.error()));
            tuple.push_back(*value);
          }
          auto extension = model.predicates.find(node.symbolId);
          if (extension == model.predicates.end())
            return fail("needs_interpretation", "Supply every predicate extension.");
          for (const Tuple& held : extension->second)
            if (held == tuple) return true;
          return false;
        } else if constexpr (std::is_same_v<Node, Formula::Equal>) {
          auto left = term(node.left, model, assignment, budget);
          if (!left) return std::unexpected(std::move(left.error()));
          auto right = term(node.right, model, assignment, budget);
          if (!right) return std::unexpected(std::move(right.error()));
          return *left == *right;
        } else if constexpr (std::is_same_v<Node, Formula::Truth>) {
          return true;
        } else if constexpr (std::is_same_v<Node, Formula::Falsity>) {
          return false;
        } else if constexpr (std::is_same_v<Node, Formula::Not>) {
          auto body = eval(*node.body, model, assignment, budget);
          if (!body) return body;
          return !*body;
        } else if constexpr (std::is_same_v<Node, Formula::And> || std::is_same_v<Node, Formula::Or> ||
                             std::is_same_v<Node, Formula::Implies>) {
          auto left = eval(*node.left, model, assignment, budget);
          if (!left) return left;
          // When the left side settles the result, the right side is not visited: it costs no
          // budget and cannot fail. Otherwise the value is that of the right side, which holds for
          // all three connectives.
          if constexpr (std::is_same_v<Node, Formula::And>) {
            if (!*left) return false;
          } else if constexpr (std::is_same_v<Node, Formula::Or>) {
            if (*left) return true;
          } else {
            if (!*left) return true;
          }
          return eval(*node.right, model, assignment, budget);
        } else if constexpr (std::is_same_v<Node, Formula::Iff>) {
          auto left = eval(*node.left, model, assignment, budget);
          if (!left) return left;
          auto right = eval(*node.right, model, assignment, budget);
          if (!right) return right;
          return *left == *right;
        } else {
          // One loop serves both quantifiers. The value starts as what an unbroken run would
          // prove, true for Forall and false for the other, and the first body that differs flips
          // it and ends the loop. For an existential over three objects whose body is false, then
          // true, the loop stops at object 1 with true.
          constexpr bool universal = std::is_same_v<Node, Formula::Forall>;
          // Keeps the binding of an enclosing quantifier with the same binder id, since the loop
          // overwrites that entry. Without a restore, the rest of the outer body would see the
          // inner quantifier's last object.
          std::optional<std::size_t> outer;
          if (auto it = assignment.find(node.binderId); it != assignment.end()) outer = it->second;
          bool value = universal;
          for (std::size_t i = 0; i < model.domain.size(); ++i) {
            if (auto st = budget.charge(); !st) return std::unexpected(std::move(st.error()));
            assignment[node.binderId] = i;
            auto body = eval(*node.body, model, assignment, budget);
            if (!body) return body;
            if (*body != universal) {
              value = !universal;
              break;
            }
          }
          if (outer)
            assignment[node.binderId] = *outer;
          else
            assignment.erase(node.binderId);
          return value;
        }
      },
      static_cast<const Formula::Base&>(formula));
}

}  // namespace lumaro::logic::model
