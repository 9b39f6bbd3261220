/*
 * Prepares resolved statements for calculation by reducing each to a single expression and then to
 * a polynomial form. Statements and assumptions share the same conversion, but an assumption also
 * keeps its operator, while a statement's caller must go back to the meaning for it. Work is
 * charged to the caller's budget, and core errors are translated into app errors on the way out.
 */
#include "app/foundation/connected/operations/forms.hpp"

#include <utility>

#include "core/algebra/rewrite.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::connected::operations {

using algebra::polynomial::Form;

// Moving a relation to one side lets one form stand for it: x = 5 becomes x − 5, to be read
// against zero. The last branch serves both plain expressions and scalar definitions, so y := 3
// gives 3 and the defined symbol is not part of the result.
scalar::Expr statement_expr(const algebra::Meaning& statement) {
  return std::visit(
      [](const auto& kind) -> scalar::Expr {
        using T = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<T, algebra::Meaning::Relation>)
          return algebra::difference(kind.left, kind.right);
        else if constexpr (std::is_same_v<T, algebra::Meaning::FunctionDefinition>)
          return kind.body;
        else
          return kind.value;
      },
      static_cast<const algebra::Meaning::Base&>(statement));
}

namespace {

app::Result<Form> statement_form(const scalar::Expr& expr, algebra::Budget& budget) {
  core::Result<Form> form = Form::from_expr(expr, budget);
  if (!form) return std::unexpected(model::math_error(std::move(form.error())));
  return std::move(*form);
}

}  // namespace

// An empty list of statements gives an empty list of forms and no error; body() turns that case
// into a message.
app::Result<std::vector<Form>> statement_forms(const std::vector<algebra::Meaning>& statements,
                                               algebra::Budget& budget,
                                               const std::vector<algebra::polynomial::Poly>& conditions) {
  std::vector<Form> forms;
  forms.reserve(statements.size());
  for (const algebra::Meaning& statement : statements) {
    Form form = LUMARO_TRY(statement_form(statement_expr(statement), budget));
    for (const algebra::polynomial::Poly& condition : conditions) {
      core::Result<void> required = Form::require(form.conditions, condition);
      if (!required) return std::unexpected(model::math_error(std::move(required.error())));
    }
    forms.push_back(std::move(form));
  }
  return forms;
}

app::Result<std::vector<algebra::solve::Assumption>> assumption_forms(const std::vector<algebra::Meaning>& assumptions,
                                                                       algebra::Budget& budget) {
  std::vector<algebra::solve::Assumption> pairs;
  pairs.reserve(assumptions.size());
  for (const algebra::Meaning& assumption : assumptions) {
    const auto* relation = std::get_if<algebra::Meaning::Relation>(&assumption);
    if (relation == nullptr)
      return std::unexpected(model::AppError("invalid_request", "Assumptions must be relations."));
    // The operator now relates the form to zero: x < 3 is stored as x − 3 with "lt". The sides
    // must not be swapped, or the order operators would state the opposite.
    Form form = LUMARO_TRY(statement_form(algebra::difference(relation->left, relation->right), budget));
    pairs.push_back(algebra::solve::Assumption{std::move(form), relation->operator_});
  }
  return pairs;
}

bool order_relations(const std::vector<algebra::Meaning>& first, const std::vector<algebra::Meaning>& second) {
  auto ordered = [](const std::vector<algebra::Meaning>& list) {
    for (const algebra::Meaning& statement : list) {
      const auto* relation = std::get_if<algebra::Meaning::Relation>(&statement);
      // Any operator other than "eq" and "ne" counts as an order, and statements that are not
      // relations are ignored.
      if (relation != nullptr && relation->operator_ != "eq" && relation->operator_ != "ne") return true;
    }
    return false;
  };
  return ordered(first) || ordered(second);
}

app::Result<std::vector<algebra::Meaning>> member_meanings(const std::vector<ItemRef>& members, Resolver& resolver) {
  std::vector<algebra::Meaning> meanings;
  meanings.reserve(members.size());
  // Keeps positions aligned, so entry i is the meaning of member i, and a member listed twice
  // appears twice.
  for (const ItemRef& member : members) meanings.push_back(LUMARO_TRY(resolver.meaning(member)));
  return meanings;
}

}  // namespace lumaro::foundation::connected::operations
