/*
 * Evaluates a tree by two functions that call each other: go charges the budget, checks the depth
 * and follows symbols and piecewise cases in a loop, then hands any other node to step, which
 * evaluates the operands through go one level deeper and combines them with the exact arithmetic.
 * An Applied or Restricted node tests its domain before the guarded expression is evaluated. A
 * failing operand ends the walk and its error is passed up unchanged. One budget is shared by the
 * whole walk, while bindings go down by reference and are copied only where an Applied node adds
 * its own.
 */
#include "core/functions/evaluate.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/functions/arithmetic.hpp"
#include "core/functions/compare.hpp"
#include "core/functions/elementary.hpp"

namespace lumaro::functions::expression {
namespace evaluation {

using arithmetic::power;

std::unexpected<MathError> refuse(std::string_view code, std::string message) {
  return std::unexpected(MathError{code, std::move(message)});
}

// The part after the last colon, for messages: f:x gives x, a:b:c gives c, and an id without a
// colon comes back whole. The view points into id, so the callers here copy it into a string at
// once.
std::string_view tail(std::string_view id) {
  const auto colon = id.rfind(':');
  return colon == std::string_view::npos ? id : id.substr(colon + 1);
}

// Whether log a / log b is an integer k, |k| <= 64, for rationals a and b:
// the k with b^k == a, tried in the order 0, 1, -1, 2, -2, ...
core::Result<std::optional<Expr>> log_ratio(const Expr& n, const Expr& q, algebra::Budget& budget) {
  // The match is by shape: both operands must be log calls on plain rationals, so 2 * log 2 over
  // log 2 finds nothing here and goes on to div.
  const auto* ln = std::get_if<Expr::ElementaryCall>(&n);
  const auto* lq = std::get_if<Expr::ElementaryCall>(&q);
  if (ln == nullptr || lq == nullptr || ln->function != "log" || lq->function != "log") return std::nullopt;
  const auto* a = std::get_if<Expr::Rational>(&*ln->argument);
  const auto* b = std::get_if<Expr::Rational>(&*lq->argument);
  // Base 1 is left to div, since log 1 is zero and no power of 1 singles out a k. For other bases
  // log b is not zero, so a k found below needs no divisor check.
  if (a == nullptr || b == nullptr || b->value.is_one()) return std::nullopt;
  // For log 8 / log 2 the steps 0 to 5 try k = 0, 1, -1, 2, -2, 3 and stop at 2^3 = 8; step 127
  // tries 64 and step 128 tries -64. A power that fails is passed over, not reported.
  for (int step = 0; step <= 128; ++step) {
    const int k = (step % 2 == 1) ? (step + 1) / 2 : -(step / 2);
    LUMARO_CHECK(budget.charge(1));
    auto raised = power(Expr(*b), k, budget);
    if (!raised) continue;
    if (const auto* r = std::get_if<Expr::Rational>(&*raised); r != nullptr && r->value == a->value)
      return Expr::rational(k, 1);
  }
  return std::nullopt;
}

}  // namespace evaluation

namespace evaluate_detail {

using evaluation::log_ratio;
using evaluation::refuse;
using evaluation::tail;
using arithmetic::add;
using arithmetic::div;
using arithmetic::mul;
using arithmetic::neg;
using arithmetic::power;

// Depths 0 to 64 pass, so one path may visit 65 nodes, with followed symbols and chosen cases
// counted.
constexpr std::size_t kMaxDepth = 64;

// The case of a piecewise function that holds its input. Every case is asked,
// so that two cases holding the input are reported rather than the first
// silently winning.
core::Result<const Expr*> chosen_case(const Expr::Piecewise& n, const Bindings& bindings, algebra::Budget& budget) {
  if (n.cases.empty()) return refuse("undefined_expression", "No piece defines this input.");
  if (bindings.empty()) return refuse("missing_input", "Supply the piecewise input.");
  const Expr* chosen = nullptr;
  for (const Piece& piece : n.cases) {
    const auto bound = bindings.find(piece.argument);
    if (bound == bindings.end()) return refuse("missing_input", "Supply the piecewise input.");
    const std::optional<bool> inside = LUMARO_TRY(piece.domain.contains(bound->second, budget));
    // One undecided case fails the choice even if another holds the input, because the two might
    // overlap.
    if (!inside) return refuse("membership_unavailable", "Piece membership is unresolved.");
    if (!*inside) continue;
    // Closed pieces [0, 1] and [1, 2] both hold 1, so that input is refused at the second piece.
    if (chosen != nullptr) return refuse("overlapping_pieces", "Piecewise domains overlap.");
    chosen = &*piece.value;
  }
  if (chosen == nullptr) return refuse("undefined_expression", "No piece defines this input.");
  return chosen;
}

// One node whose operands are evaluated at `depth` + 1; symbols and piecewise
// functions are followed by `go` itself.
core::Result<Expr> step(const Expr& e, const Bindings& bindings, algebra::Budget& budget, std::size_t depth) {
  const std::size_t below = depth + 1;
  const auto sub = [&](const Box<Expr>& child) { return go(*child, bindings, budget, below); };

  if (std::holds_alternative<Expr::Rational>(e) || std::holds_alternative<Expr::Pi>(e) ||
      std::holds_alternative<Expr::E>(e))
    return e;
  if (std::holds_alternative<Expr::Approximate>(e))
    return refuse("approximate_input",
                  "This measured input supports numerical evaluation; an exact premise is unavailable.");
  if (const auto* n = std::get_if<Expr::Negate>(&e)) return neg(LUMARO_TRY(sub(n->value)));
  if (const auto* n = std::get_if<Expr::Add>(&e)) {
    // C++ leaves the order of call arguments open; a statement of its own makes the left operand
    // spend budget and report its error first.
    Expr left = LUMARO_TRY(sub(n->left));
    return add(std::move(left), LUMARO_TRY(sub(n->right)));
  }
  if (const auto* n = std::get_if<Expr::Multiply>(&e)) {
    Expr left = LUMARO_TRY(sub(n->left));
    return mul(std::move(left), LUMARO_TRY(sub(n->right)));
  }
  if (const auto* n = std::get_if<Expr::Divide>(&e)) {
    Expr left = LUMARO_TRY(sub(n->left));
    Expr right = LUMARO_TRY(sub(n->right));
    // This has to come before div, which takes both operands over.
    if (auto k = LUMARO_TRY(log_ratio(left, right, budget))) return std::move(*k);
    return div(std::move(left), std::move(right), budget);
  }
  if (const auto* n = std::get_if<Expr::IntegerPower>(&e)) return power(LUMARO_TRY(sub(n->base)), n->exponent, budget);
  if (const auto* n = std::get_if<Expr::PositiveRealPower>(&e)) {
    Expr base = LUMARO_TRY(sub(n->base));
    Expr exponent = LUMARO_TRY(sub(n->exponent));
    // An undecided sign counts as not positive: the power has no meaning to
    // fall back on.
    if (LUMARO_TRY(compare(base, Expr::zero(), budget)) != Order::greater)
      return refuse("undefined_expression", "Real exponentiation requires a positive base.");
    // An exponent that evaluates to a whole number, such as 6/2, becomes an integer power. One too
    // large for an int, such as 3000000000, stays a real power.
    if (const auto* r = std::get_if<Expr::Rational>(&exponent); r != nullptr && r->value.is_integer()) {
      const mpz_class whole = r->value.gmp_numerator();
      if (whole.fits_sint_p()) return power(std::move(base), static_cast<std::int32_t>(whole.get_si()), budget);
    }
    return Expr::PositiveRealPower{std::move(base), std::move(exponent)};
  }
  if (const auto* n = std::get_if<Expr::ElementaryCall>(&e))
    return elementary(n->function, LUMARO_TRY(sub(n->argument)), budget);
  if (const auto* n = std::get_if<Expr::FunctionCall>(&e))
    return refuse("missing_definition", "Resolve the captured definition of " + std::string(tail(n->function)) + ".");
  if (const auto* n = std::get_if<Expr::Applied>(&e)) {
    Expr v = LUMARO_TRY(sub(n->input));
    const std::optional<bool> inside = LUMARO_TRY(n->domain.contains(v, budget));
    if (!inside) return refuse("membership_unavailable", "The composition domain condition is unresolved.");
    if (!*inside) return refuse("undefined_expression", "The inner output is outside the outer function domain.");
    // The input was evaluated under the outer bindings. With x bound to 2, binding x, input x + 1
    // and body x * x, the body sees 3 and gives 9, while the caller's x stays 2.
    Bindings inner = bindings;
    inner.insert_or_assign(n->binding, std::move(v));
    return go(*n->body, inner, budget, below);
  }
  // Restricted is the one kind left; a Symbol or Piecewise passed straight to step would make
  // std::get throw, so calls must come through go.
  const auto& r = std::get<Expr::Restricted>(e);
  const Expr v = LUMARO_TRY(sub(r.input));
  const std::optional<bool> inside = LUMARO_TRY(r.domain.contains(v, budget));
  if (!inside) return refuse("membership_unavailable", "The defining domain condition is unresolved.");
  if (!*inside) return refuse("undefined_expression", "A defining input is outside its required domain.");
  return sub(r.value);
}

core::Result<Expr> go(const Expr& expression, const Bindings& bindings, algebra::Budget& budget, std::size_t depth) {
  // A symbol's value and a piecewise function's chosen case are followed here,
  // one level deeper each time, so that long chains of bindings do not deepen
  // the call stack.
  for (const Expr* e = &expression;; ++depth) {
    LUMARO_CHECK(budget.charge(1));
    // A symbol bound to itself loops through depths 0 to 64 and is refused at 65.
    if (depth > kMaxDepth) return refuse("computation_limit", "The expression exceeds its depth limit.");
    if (const auto* s = std::get_if<Expr::Symbol>(e)) {
      const auto bound = bindings.find(s->id);
      if (bound == bindings.end())
        return refuse("missing_input", "Supply a value for " + std::string(tail(s->id)) + ".");
      // The value is evaluated under the same bindings, so it may name other inputs. The pointer
      // stays good because the map is not changed during the loop.
      e = &bound->second;
      continue;
    }
    if (const auto* n = std::get_if<Expr::Piecewise>(e)) {
      e = LUMARO_TRY(chosen_case(*n, bindings, budget));
      continue;
    }
    return step(*e, bindings, budget, depth);
  }
}

}  // namespace evaluate_detail

core::Result<Expr> evaluate(const Expr& expression, const Bindings& bindings, algebra::Budget& budget) {
  return evaluate_detail::go(expression, bindings, budget, 0);
}

}  // namespace lumaro::functions::expression
