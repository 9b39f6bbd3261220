// The one generic rewrite of expression trees, and the small builders the
// kernel shares.
//
// map_expr rebuilds a tree depth-first in pre-order: each node is first offered
// to the rewrite; a replacement is taken as it is (its insides are never
// offered), otherwise the node is rebuilt from its rebuilt sub-expressions. The
// result shares nothing with the input. A rewrite that can fail keeps its first
// failure in its own state; the traversal itself never fails.
//
// Trees come from learner notation or from JSON, whose reader bounds nesting,
// so the plain recursion here stays shallow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/numbers/rational.hpp"
#include "core/scalar/expr.hpp"

namespace lumaro::algebra {

using scalar::Expr;

// Rebuilds `expr`, letting `rewrite` (const Expr& -> std::optional<Expr>)
// replace any node before its sub-expressions are visited.
template <class Rewrite>
Expr map_expr(const Expr& expr, Rewrite&& rewrite) {
  if (std::optional<Expr> replaced = rewrite(expr)) return std::move(*replaced);
  auto map = [&rewrite](const Expr& child) { return map_expr(child, rewrite); };
  auto map_list = [&map](const std::vector<Expr>& list) {
    std::vector<Expr> out;
    out.reserve(list.size());
    for (const Expr& e : list) out.push_back(map(e));
    return out;
  };
  return std::visit(
      [&](const auto& node) -> Expr {
        using T = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<T, Expr::Rational> || std::is_same_v<T, Expr::Symbol> ||
                      std::is_same_v<T, Expr::Constant>) {
          return node;
        } else if constexpr (std::is_same_v<T, Expr::Negate>) {
          return Expr::Negate{map(*node.value)};
        } else if constexpr (std::is_same_v<T, Expr::Absolute>) {
          return Expr::Absolute{map(*node.value)};
        } else if constexpr (std::is_same_v<T, Expr::Factorial>) {
          return Expr::Factorial{map(*node.value)};
        } else if constexpr (std::is_same_v<T, Expr::Root>) {
          return Expr::Root{map(*node.radicand)};
        } else if constexpr (std::is_same_v<T, Expr::NthRoot>) {
          return Expr::NthRoot{node.index, map(*node.radicand)};
        } else if constexpr (std::is_same_v<T, Expr::IntegerPower>) {
          return Expr::IntegerPower{map(*node.base), node.exponent};
        } else if constexpr (std::is_same_v<T, Expr::Call>) {
          return Expr::Call{node.function, map(*node.argument)};
        } else if constexpr (std::is_same_v<T, Expr::Real>) {
          return Expr::Real{node.function, map(*node.argument)};
        } else if constexpr (std::is_same_v<T, Expr::Trig>) {
          return Expr::Trig{node.function, map(*node.angle)};
        } else if constexpr (std::is_same_v<T, Expr::Divide>) {
          Expr numerator = map(*node.numerator);
          return Expr::Divide{std::move(numerator), map(*node.denominator)};
        } else if constexpr (std::is_same_v<T, Expr::Power>) {
          Expr base = map(*node.base);
          return Expr::Power{std::move(base), map(*node.exponent)};
        } else if constexpr (std::is_same_v<T, Expr::Count>) {
          Expr n = map(*node.n);
          return Expr::Count{node.which, std::move(n), map(*node.k)};
        } else if constexpr (std::is_same_v<T, Expr::Add>) {
          return Expr::Add{map_list(node.terms)};
        } else if constexpr (std::is_same_v<T, Expr::Multiply>) {
          return Expr::Multiply{map_list(node.factors)};
        } else if constexpr (std::is_same_v<T, Expr::Common>) {
          return Expr::Common{node.greatest, map_list(node.of)};
        } else {
          static_assert(std::is_same_v<T, Expr::Derivative>);
          Expr of = map(*node.of);
          std::optional<json::Box<Expr>> at;
          if (node.at) at.emplace(map(**node.at));
          return Expr::Derivative{std::move(of), node.by, node.order, std::move(at)};
        }
      },
      static_cast<const Expr::Base&>(expr));
}

// The direct sub-expressions of a node, in the order map_expr visits them; a
// derivative lists none. A view into the node, which must outlive it: walking
// a tree this way allocates nothing.
class Children {
 public:
  class iterator {
   public:
    const Expr& operator*() const { return (*of_)[at_]; }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    friend class Children;
    iterator(const Children* of, std::size_t at) : of_(of), at_(at) {}
    const Children* of_;
    std::size_t at_;
  };

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Expr& operator[](std::size_t i) const { return list_ != nullptr ? list_[i] : *boxed_[i]; }
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size_); }

 private:
  friend Children children(const Expr& expr);
  const Expr* list_ = nullptr;  // a list node's elements
  const Expr* boxed_[2] = {nullptr, nullptr};
  std::size_t size_ = 0;
};
Children children(const Expr& expr);

// Symbols with a value become rational nodes; the others stay symbols.
Expr substitute(const Expr& expr, const std::map<std::string, Rational>& values);

// Symbol ids and called function names mapped through `names` in one pass; the
// names of trigonometric and real functions, derivative variables, counts and
// constants are never looked up.
Expr remap(const Expr& expr, const std::map<std::string, std::string>& names);

// left + (-(right)), nothing folded.
Expr difference(const Expr& left, const Expr& right);

// The text after the last ":" of a symbol id, or the whole id.
std::string_view name(std::string_view id);

// n/1. `constant` is the same operation under a second name.
Rational rational(std::int64_t n);
Rational constant(std::int64_t n);

}  // namespace lumaro::algebra
