/*
 * Reads the parts that the function and construction edits share: written bodies and declared
 * domains. For a body, control runs one way through raw_body: the value is read, names are
 * substituted, map_calls renames the functions it calls, and the finished tree is validated. The
 * binding table serves both middle steps, so an expression and the calls inside it end up speaking
 * in the same ids.
 */
#include "app/foundation/geometry/review.hpp"

#include <type_traits>
#include <utility>

#include "app/foundation/geometry/operations/inputs.hpp"
#include "core/functions/validate.hpp"
#include "core/json/record.hpp"

namespace lumaro::foundation::geometry::review {

using operations::engine;

app::Result<Expr> raw_body(const json::Value& value, const Bindings& names) {
  // Substitution comes before the check because a name may stand for a larger expression, so the
  // node cap has to measure the tree that results and not the one written.
  Expr expression = LUMARO_TRY(operations::expression_of(value)).substitute(names);
  map_calls(expression, names);
  LUMARO_CHECK(engine(functions::expression::validate(expression, kBodyNodes)));
  return expression;
}

// Domain notation is validated as it is parsed; a domain in its JSON form is
// validated after reading.
app::Result<functions::domain::RealDomain> domain(const json::Value& value, algebra::Budget& budget) {
  return operations::real_domain(value, budget);
}

void map_calls(Expr& expression, const Bindings& names) {
  // The node's own name is settled before its children are entered. A name that is unbound, or
  // bound to something other than a symbol, stays as it was.
  if (auto* called = std::get_if<Expr::FunctionCall>(&expression)) {
    const auto found = names.find(called->function);
    if (found != names.end()) {
      if (const auto* symbol = std::get_if<Expr::Symbol>(&found->second)) called->function = symbol->id;
    }
  }
  std::visit(
      [&](auto& node) {
        using N = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<N, Expr::Negate>) {
          map_calls(*node.value, names);
        } else if constexpr (std::is_same_v<N, Expr::Add> || std::is_same_v<N, Expr::Multiply> ||
                             std::is_same_v<N, Expr::Divide>) {
          map_calls(*node.left, names);
          map_calls(*node.right, names);
        } else if constexpr (std::is_same_v<N, Expr::IntegerPower>) {
          map_calls(*node.base, names);
        } else if constexpr (std::is_same_v<N, Expr::PositiveRealPower>) {
          map_calls(*node.base, names);
          map_calls(*node.exponent, names);
        } else if constexpr (std::is_same_v<N, Expr::ElementaryCall> || std::is_same_v<N, Expr::FunctionCall>) {
          // For a function call only the argument is left to walk here; in g(f(x)) the outer name
          // was handled above and f is reached by this step.
          map_calls(*node.argument, names);
        } else if constexpr (std::is_same_v<N, Expr::Applied>) {
          map_calls(*node.input, names);
          map_calls(*node.body, names);
        } else if constexpr (std::is_same_v<N, Expr::Restricted>) {
          map_calls(*node.value, names);
          map_calls(*node.input, names);
        }
      },
      static_cast<Expr::Base&>(expression));
}

}  // namespace lumaro::foundation::geometry::review
