/*
 * Walks an expression tree from the root and stops at the first node that breaks a limit. Each
 * node taken from the stack is held against the node cap and depth limit, then against the rules
 * of its own kind, and only then are its children pushed. The tree is only read, and no state
 * outlives a call.
 */
#include "core/functions/validate.hpp"

#include <array>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

namespace lumaro::functions::expression {
namespace {

std::unexpected<MathError> refuse(std::string_view code, std::string_view message) {
  return std::unexpected(MathError{code, std::string(message)});
}

constexpr std::string_view kExpressionLimit = "expression_limit";

// Judges one node by itself; a kind with no branch here passes, and children are left to the walk
// in `validate`.
core::Result<void> check_node(const Expr& e) {
  if (const auto* a = std::get_if<Expr::Approximate>(&e)) {
    // Three tests in this order; a zero or negative precision is judged
    // exactly, not through its double.
    if (!std::isfinite(a->value.approximate()) || a->precision.sign() <= 0 ||
        !std::isfinite(a->precision.approximate()))
      return refuse("invalid_measurement",
                    "An approximate measurement needs a finite value and positive absolute precision.");
  } else if (const auto* p = std::get_if<Expr::IntegerPower>(&e)) {
    // Both ends are allowed: -1,024 and 1,024 pass, 1,025 is refused.
    if (p->exponent < -kMaxExponent || p->exponent > kMaxExponent)
      return refuse(kExpressionLimit, "Integer exponents are limited to 1,024.");
  } else if (const auto* c = std::get_if<Expr::ElementaryCall>(&e)) {
    if (!is_elementary(c->function)) return refuse("invalid_function", "Unknown elementary function.");
  } else if (const auto* w = std::get_if<Expr::Piecewise>(&e)) {
    if (w->cases.size() > kMaxCases) return refuse("domain_limit", "A piecewise function admits at most 16 cases.");
  }
  return {};
}

}  // namespace

bool is_elementary(std::string_view name) {
  static constexpr std::array<std::string_view, 10> kNames = {"sqrt", "asin", "acos", "atan", "abs",
                                                              "exp",  "log",  "sin",  "cos",  "tan"};
  for (std::string_view known : kNames)
    if (known == name) return true;
  return false;
}

core::Result<void> validate(const Expr& expression, std::size_t node_cap) {
  // An explicit stack: a tree from outside may be far deeper than the call
  // stack allows, and must be refused, not crash.
  std::vector<std::pair<const Expr*, std::size_t>> stack{{&expression, 0}};
  // Starts at 1 so that it reads n while the nth node is examined.
  std::size_t count = 1;
  while (!stack.empty()) {
    // Copied, not bound by reference, because pop_back destroys the entry.
    const auto [node, depth] = stack.back();
    stack.pop_back();
    // With a cap of 1 the root passes (1 > 1 is false) and its first visited child is refused at
    // count 2, before its own content is judged.
    if (count > node_cap || depth > kMaxDepth)
      return refuse(kExpressionLimit, "The expression exceeds its node or depth limit.");
    LUMARO_CHECK(check_node(*node));
    for (const Expr* child : node->children()) stack.emplace_back(child, depth + 1);
    ++count;
  }
  return {};
}

}  // namespace lumaro::functions::expression
