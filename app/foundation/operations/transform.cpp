// The same operation on both sides of an equation.
//
// Each side s becomes {"add": [s, operand]} or {"multiply": [s, operand]}, the
// old side first and nothing simplified, so that the learner sees exactly the
// step taken. The new equation stands only when its polynomial form is a
// nonzero constant multiple of the given one's: then the two have the same
// solutions in every domain.
#include <utility>
#include <variant>

#include "app/foundation/calculate.hpp"
#include "app/foundation/operations/operations.hpp"
#include "app/foundation/operations/common.hpp"
#include "app/foundation/versions.hpp"
#include "core/interpret/interpret.hpp"

namespace lumaro::foundation::operations {
namespace {

using detail::invalid_request;

app::Result<scalar::Expr> operand(const Item& item, std::string_view operation_id, const json::Value& arguments) {
  if (operation_id == "multiply_both_sides") {
    const Rational factor = LUMARO_TRY(detail::rational(detail::member(arguments, "value")));
    if (factor == Rational::zero())
      return std::unexpected(model::AppError(
          "prerequisite_missing", "Multiplying both sides as an equivalence requires a nonzero value."));
    return scalar::Expr(scalar::Expr::Rational{factor});
  }
  const std::string_view term = LUMARO_TRY(value(arguments, "term"));
  scalar::Interpretation read = LUMARO_TRY(detail::engine(scalar::interpret(term, item.scope_id)));
  auto* expression = std::get_if<scalar::ScalarItem::Expression>(&read.item);
  if (expression == nullptr) return std::unexpected(invalid_request("Choose an expression to add to both sides."));
  return std::move(expression->value);
}

scalar::Expr applied(scalar::Expr side, const scalar::Expr& by, bool multiply) {
  if (multiply) return scalar::Expr(scalar::Expr::Multiply{{std::move(side), by}});
  return scalar::Expr(scalar::Expr::Add{{std::move(side), by}});
}

json::Value side_value(const std::optional<MathResult>& side) {
  return side ? json::to_value(*side) : json::Value(nullptr);
}

}  // namespace

app::Result<json::Value> transform(const Item& item, const Context& context, const scalar::ScalarResult& item_result,
                                   std::string_view operation_id, const json::Value& arguments,
                                   scalar::Budget& work) {
  scalar::ScalarItem scalar = LUMARO_TRY(item.scalar());
  auto* relation = std::get_if<scalar::ScalarItem::Relation>(&scalar);
  if (relation == nullptr || relation->operator_ != "eq")
    return std::unexpected(invalid_request("This operation requires an equation."));
  const scalar::Expr by = LUMARO_TRY(operand(item, operation_id, arguments));
  const bool multiply = operation_id == "multiply_both_sides";

  scalar::ScalarItem::Relation changed;
  changed.operator_ = relation->operator_;
  changed.left = applied(std::move(relation->left), by, multiply);
  changed.right = applied(std::move(relation->right), by, multiply);
  const scalar::ScalarItem equation(std::move(changed));
  json::Value payload = equation.json_value();

  Item transformed = item;
  transformed.meaning = json::Value{{"family", {{"id", "scalar-v1"}, {"version", 1}}}, {"payload", payload}};
  scalar::ScalarResult calculation = LUMARO_TRY(calculate_with_budget(transformed, context, work));
  if (!LUMARO_TRY(equivalent(item_result, calculation, work)))
    return std::unexpected(model::AppError("check_failed", "The proposed operation changed the solution set."));

  json::Value statement = json::Value::object();
  statement["kind"] = "statement";
  statement["left"] = side_value(calculation.left);
  statement["notation"] = equation.latex();
  statement["payload"] = std::move(payload);
  statement["right"] = side_value(calculation.right);
  return statement;
}

}  // namespace lumaro::foundation::operations
