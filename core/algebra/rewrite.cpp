/*
 * Gives uniform access to the operands of an expression and builds changed or combined expressions
 * from existing ones. The operand view borrows: it holds pointers into the expression it was made
 * from, which must outlive it and stay unmodified. Replacement of symbols and names goes through
 * map_expr with a callback that returns either a new node or nothing, and leaves its input
 * untouched. The small helpers at the end build a difference, shorten an identifier and turn
 * machine integers into Rational.
 */
#include "core/algebra/rewrite.hpp"

namespace lumaro::algebra {

Children children(const Expr& expr) {
  Children out;
  auto list = [&out](const std::vector<Expr>& items) {
    out.list_ = items.data();
    out.size_ = items.size();
  };
  // One or two separately owned operands; a null second means there is just one, and size_ records
  // which.
  auto boxed = [&out](const Expr& first, const Expr* second = nullptr) {
    out.boxed_[0] = &first;
    out.boxed_[1] = second;
    out.size_ = second != nullptr ? 2 : 1;
  };
  std::visit(
      [&](const auto& node) {
        using T = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<T, Expr::Negate> || std::is_same_v<T, Expr::Absolute> ||
                      std::is_same_v<T, Expr::Factorial>) {
          boxed(*node.value);
        } else if constexpr (std::is_same_v<T, Expr::Root> || std::is_same_v<T, Expr::NthRoot>) {
          boxed(*node.radicand);
        } else if constexpr (std::is_same_v<T, Expr::IntegerPower>) {
          boxed(*node.base);
        } else if constexpr (std::is_same_v<T, Expr::Call> || std::is_same_v<T, Expr::Real>) {
          boxed(*node.argument);
        } else if constexpr (std::is_same_v<T, Expr::Trig>) {
          boxed(*node.angle);
        } else if constexpr (std::is_same_v<T, Expr::Divide>) {
          // The order is part of the result: numerator before denominator, as base before exponent
          // and n before k below.
          boxed(*node.numerator, &*node.denominator);
        } else if constexpr (std::is_same_v<T, Expr::Power>) {
          boxed(*node.base, &*node.exponent);
        } else if constexpr (std::is_same_v<T, Expr::Count>) {
          boxed(*node.n, &*node.k);
        } else if constexpr (std::is_same_v<T, Expr::Add>) {
          list(node.terms);
        } else if constexpr (std::is_same_v<T, Expr::Multiply>) {
          list(node.factors);
        } else if constexpr (std::is_same_v<T, Expr::Common>) {
          list(node.of);
        }
        // Rational, Symbol, Constant and Derivative have none.
      },
      static_cast<const Expr::Base&>(expr));
  return out;
}

// Looks up the full id of each symbol, prefix included, and offers no replacement for ids missing
// from the map. Function names of calls are not looked up.
Expr substitute(const Expr& expr, const std::map<std::string, Rational>& values) {
  return map_expr(expr, [&values](const Expr& node) -> std::optional<Expr> {
    if (const auto* symbol = std::get_if<Expr::Symbol>(&node)) {
      if (auto it = values.find(symbol->id); it != values.end()) return Expr::Rational{it->second};
    }
    return std::nullopt;
  });
}

Expr remap(const Expr& expr, const std::map<std::string, std::string>& names) {
  // A single lookup that does not follow chains: with x to y and y to z, x becomes y.
  auto mapped = [&names](const std::string& text) {
    auto it = names.find(text);
    return it == names.end() ? text : it->second;
  };
  return map_expr(expr, [&](const Expr& node) -> std::optional<Expr> {
    if (const auto* symbol = std::get_if<Expr::Symbol>(&node)) return Expr::Symbol{mapped(symbol->id)};
    // The callback supplies the whole new call, so the argument is remapped here by recursion:
    // with f to g and x to y, f(x) becomes g(y).
    if (const auto* call = std::get_if<Expr::Call>(&node))
      return Expr::Call{mapped(call->function), remap(*call->argument, names)};
    return std::nullopt;
  });
}

// Builds left + (-right) without simplifying, so equal sides still give a sum of two terms and not
// zero.
Expr difference(const Expr& left, const Expr& right) {
  std::vector<Expr> terms;
  terms.reserve(2);
  terms.push_back(left);
  terms.push_back(Expr::Negate{right});
  return Expr::Add{std::move(terms)};
}

// Keeps what follows the last colon: "a:b:x" gives "x", and an id without a colon comes back
// whole. The result views the caller's characters and must not outlive them.
std::string_view name(std::string_view id) {
  const std::size_t colon = id.rfind(':');
  return colon == std::string_view::npos ? id : id.substr(colon + 1);
}

Rational rational(std::int64_t n) {
  // The decimal text of any 64-bit integer is within the reader's bounds.
  return Rational::make(std::to_string(n), "1").value();
}

Rational constant(std::int64_t n) { return rational(n); }

}  // namespace lumaro::algebra
