/*
 * Replaces calls of a group's functions by the bodies of their definitions. go walks the tree and
 * hands each call to call, which looks up the definition, puts the expanded argument into its body
 * and sends that through go again, so calls inside bodies are replaced too. The shared path holds
 * the functions being expanded and stops cycles; the shared budget is charged for every node
 * visited, bodies included. The first failure ends the whole expansion.
 */
#include "app/foundation/geometry/expand.hpp"

#include <algorithm>
#include <type_traits>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/geometry/items.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::geometry {
namespace {

using connected::invalid_request;
using connected::refusal;

struct Expansion {
  const Snapshot& snapshot;
  const connected::Scope& scope;
  // Belongs to the caller, whose names already in it count for the cycle check too.
  CallPath& path;
  algebra::Budget& budget;

  app::Result<Expr> go(const Expr& expression);
  app::Result<Expr> call(const Expr::FunctionCall& call);
  app::Status child(json::Box<Expr>& held) {
    *held = LUMARO_TRY(go(*held));
    return {};
  }
};

app::Result<Expr> Expansion::go(const Expr& expression) {
  if (core::Result<void> counted = budget.node(); !counted)
    return std::unexpected(model::math_error(std::move(counted.error())));
  if (const auto* called = std::get_if<Expr::FunctionCall>(&expression)) return call(*called);
  // The changes go into a copy; on a failure the half-changed copy is dropped and the input stays
  // as it was.
  Expr out = expression;
  // The children in the order of their members: value, left, right, base,
  // exponent, argument, input, body. Pieces keep their arguments and domains;
  // domains are never looked into.
  app::Status done = std::visit(
      [&](auto& node) -> app::Status {
        using N = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<N, Expr::Negate>) {
          return child(node.value);
        } else if constexpr (std::is_same_v<N, Expr::Add> || std::is_same_v<N, Expr::Multiply> ||
                             std::is_same_v<N, Expr::Divide>) {
          LUMARO_CHECK(child(node.left));
          return child(node.right);
        } else if constexpr (std::is_same_v<N, Expr::IntegerPower>) {
          return child(node.base);
        } else if constexpr (std::is_same_v<N, Expr::PositiveRealPower>) {
          LUMARO_CHECK(child(node.base));
          return child(node.exponent);
        } else if constexpr (std::is_same_v<N, Expr::ElementaryCall>) {
          return child(node.argument);
        } else if constexpr (std::is_same_v<N, Expr::Piecewise>) {
          for (functions::expression::Piece& piece : node.cases) LUMARO_CHECK(child(piece.value));
          return {};
        } else if constexpr (std::is_same_v<N, Expr::Applied>) {
          LUMARO_CHECK(child(node.input));
          return child(node.body);
        } else if constexpr (std::is_same_v<N, Expr::Restricted>) {
          LUMARO_CHECK(child(node.value));
          return child(node.input);
        } else {
          return {};  // leaves: rationals, measured values, constants, symbols
        }
      },
      static_cast<Expr::Base&>(out));
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

app::Result<Expr> Expansion::call(const Expr::FunctionCall& called) {
  const std::string& name = called.function;
  // With f and g in the path, a call of f gives "Function cycle: f → g."; the repeated name is not
  // written again.
  if (std::find(path.begin(), path.end(), name) != path.end()) {
    std::string message = "Function cycle: ";
    for (std::size_t i = 0; i < path.size(); ++i) {
      if (i) message += " \u2192 ";
      message += path[i];
    }
    message += ".";
    return refusal("definition_cycle", std::move(message));
  }
  // The called name is a symbol id. Its binding names the provider item, and the group's member
  // list gives the version of that item to use.
  const auto binding = std::find_if(scope.bindings.begin(), scope.bindings.end(),
                                    [&](const connected::Binding& b) { return b.symbol_id == name; });
  if (binding == scope.bindings.end()) return invalid_request("Confirm the function binding in the shared group.");
  const auto provider = std::find_if(scope.members.begin(), scope.members.end(),
                                     [&](const ItemRef& m) { return m.item_id == binding->provider_item_id; });
  if (provider == scope.members.end())
    return refusal("missing_dependency", "The chosen function definition was removed.");
  const Item* item = LUMARO_TRY(connected::member(snapshot, scope, *provider));
  const algebra::Meaning meaning = LUMARO_TRY(connected::meaning(*item));
  const auto* definition = std::get_if<algebra::Meaning::FunctionDefinition>(&meaning);
  if (definition == nullptr) return invalid_request("This binding must name a function.");

  // The argument is expanded before the name enters the path, so f(f(x)) is no cycle: the inner f
  // is done when the outer one is entered.
  Expr argument = LUMARO_TRY(go(*called.argument));
  path.push_back(name);
  // Takes the name off on each way out, the early returns of LUMARO_TRY included, so that f(x) +
  // f(y) can expand f twice.
  struct Pop {
    CallPath& path;
    ~Pop() { path.pop_back(); }
  } pop{path};
  const Expr body = LUMARO_TRY(from_scalar(definition->body));
  const Expr at = body.substitute(functions::expression::Bindings{{definition->argument, argument}});
  Expr expanded = LUMARO_TRY(go(at));
  // The term 0 times argument keeps the argument in the result even if the body does not use it.
  // With f(x) = 2, f(1/t) becomes 0 * (1/t) + 2, which still shows that t must not be 0.
  return Expr::plus(Expr::times(Expr::zero(), std::move(argument)), std::move(expanded));
}

}  // namespace

app::Result<Expr> expand(const Expr& expression, const Snapshot& snapshot, const connected::Scope& scope,
                         CallPath& path, algebra::Budget& budget) {
  Expansion expansion{snapshot, scope, path, budget};
  return expansion.go(expression);
}

}  // namespace lumaro::foundation::geometry
