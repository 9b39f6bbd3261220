// Numerical evaluation: one recursive walk that allocates nothing on the way
// to a value except the copy of the inputs that a composition binds its
// variable in. Messages are built only when a step fails.
#include "core/functions/numerical.hpp"

#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

namespace lumaro::functions::expression::numerical {
// Named apart from the helpers of other sources compiled in the same unity
// batch.
namespace numeric_steps {

constexpr double kPi = 3.141592653589793;
constexpr double kE = 2.718281828459045;

[[gnu::cold]] std::unexpected<MathError> refuse(std::string_view code, std::string_view message) {
  return std::unexpected(MathError{code, std::string(message)});
}

// A separate code for points where the function has no value, so that callers can tell them from a
// missing input or a spent budget.
[[gnu::cold]] std::unexpected<MathError> undefined(std::string_view message) {
  return refuse("undefined_expression", message);
}

// Makes no domain test: std::sqrt(-1) gives NaN and std::log(0) gives minus infinity, and go turns
// both into a failure. An empty result means only that the name is unknown.
std::optional<double> elementary(std::string_view name, double x) {
  if (name == "sin") return std::sin(x);
  if (name == "cos") return std::cos(x);
  if (name == "tan") return std::tan(x);
  if (name == "sqrt") return std::sqrt(x);
  if (name == "exp") return std::exp(x);
  if (name == "log") return std::log(x);
  if (name == "abs") return std::fabs(x);
  if (name == "asin") return std::asin(x);
  if (name == "acos") return std::acos(x);
  if (name == "atan") return std::atan(x);
  return std::nullopt;
}

// Computes one node and calls go for its children, so that each child is counted, limited and
// tested for a finite value before its parent uses it.
core::Result<double> node_value(const Expr& e, const Inputs& inputs, std::uint64_t& visits, std::size_t depth) {
  const std::size_t below = depth + 1;
  const auto sub = [&](const Box<Expr>& child) { return go(*child, inputs, visits, below); };

  // The numbers are the positions of the alternatives in the Expr variant. Reordering or inserting
  // an alternative means renumbering here, as std::get throws when the index and the type do not
  // match.
  switch (e.index()) {
    case 0: return std::get<Expr::Rational>(e).value.approximate();
    case 1: return std::get<Expr::Approximate>(e).value.approximate();
    case 2: return kPi;
    case 3: return kE;
    case 4: {
      const auto found = inputs.find(std::get<Expr::Symbol>(e).id);
      if (found == inputs.end()) return refuse("missing_input", "Supply every numerical input.");
      return found->second;
    }
    case 5: return -LUMARO_TRY(sub(std::get<Expr::Negate>(e).value));
    case 6: {
      const auto& n = std::get<Expr::Add>(e);
      // The left value is taken in a statement of its own, which fixes the order of the walk: the
      // visits and the failure reported first do not depend on the compiler.
      const double left = LUMARO_TRY(sub(n.left));
      return left + LUMARO_TRY(sub(n.right));
    }
    case 7: {
      const auto& n = std::get<Expr::Multiply>(e);
      const double left = LUMARO_TRY(sub(n.left));
      return left * LUMARO_TRY(sub(n.right));
    }
    case 8: {
      const auto& n = std::get<Expr::Divide>(e);
      const double left = LUMARO_TRY(sub(n.left));
      const double right = LUMARO_TRY(sub(n.right));
      // Also true for -0.0. Tested here so that the failure says the point is undefined and not
      // merely that the result was not finite.
      if (right == 0.0) return undefined("The divisor is zero.");
      return left / right;
    }
    case 9: {
      const auto& n = std::get<Expr::IntegerPower>(e);
      const double base = LUMARO_TRY(sub(n.base));
      // 0^0 counts as undefined along with negative powers of zero; 0^3 goes on and gives 0.
      // integer_power makes no such test itself.
      if (base == 0.0 && n.exponent <= 0) return undefined("This power is undefined.");
      return integer_power(base, n.exponent);
    }
    case 10: {
      const auto& n = std::get<Expr::PositiveRealPower>(e);
      const double base = LUMARO_TRY(sub(n.base));
      // Zero is refused as well, even for an exponent such as 1/2. The exponent is evaluated only
      // once the base has passed.
      if (!(base > 0.0)) return undefined("Real powers require a positive base.");
      return std::pow(base, LUMARO_TRY(sub(n.exponent)));
    }
    case 11: {
      const auto& n = std::get<Expr::ElementaryCall>(e);
      const double argument = LUMARO_TRY(sub(n.argument));
      if (const auto value = elementary(n.function, argument)) return *value;
      return refuse("invalid_function", "Unknown function.");
    }
    case 12: return refuse("missing_definition", "Resolve the function's captured definition.");
    case 13: {
      const auto& n = std::get<Expr::Piecewise>(e);
      if (n.cases.empty()) return undefined("No piece defines this input.");
      if (inputs.empty()) return refuse("missing_input", "Supply the piecewise input.");
      // Every case is tested, also after one was chosen, so that overlapping
      // cases are reported rather than settled by their order.
      const Piece* chosen = nullptr;
      for (const Piece& piece : n.cases) {
        const auto found = inputs.find(piece.argument);
        if (found == inputs.end()) return refuse("missing_input", "Supply the piecewise input.");
        // Domain tests draw on the same visit counter, so a function of many pieces cannot escape
        // the budget.
        if (!piece.domain.contains_approximate_counted(visits, found->second)) continue;
        if (chosen != nullptr) return refuse("overlapping_pieces", "Piecewise domains overlap.");
        chosen = &piece;
      }
      if (chosen == nullptr) return undefined("No piece defines this input.");
      // Only the chosen value is evaluated; the others may well be undefined at this input.
      return sub(chosen->value);
    }
    case 14: {
      const auto& n = std::get<Expr::Applied>(e);
      const double inner = LUMARO_TRY(sub(n.input));
      // Tested before the body is evaluated, since the body may have a value at points the outer
      // function does not admit.
      if (!n.domain.contains_approximate_counted(visits, inner))
        return undefined("The inner output is outside the outer function domain.");
      // The copy keeps the binding local: an input of the same name is hidden inside the body and
      // unchanged outside it. The other inputs stay visible to the body.
      Inputs bound = inputs;
      bound.insert_or_assign(n.binding, inner);
      return go(*n.body, bound, visits, below);
    }
    // Stands for Restricted, the one kind left. Its input is evaluated only for the domain test;
    // the result comes from the value, with the same inputs.
    default: {
      const auto& n = std::get<Expr::Restricted>(e);
      const double inner = LUMARO_TRY(sub(n.input));
      if (!n.domain.contains_approximate_counted(visits, inner))
        return undefined("A defining input is outside its required domain.");
      return sub(n.value);
    }
  }
}

}  // namespace numeric_steps

double integer_power(double x, std::int32_t n) {
  // The magnitude in unsigned arithmetic, so that the most negative exponent
  // does not overflow.
  std::uint32_t bits = n < 0 ? 0U - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
  // For 3^5 the bits are 101: the result becomes 3, the square goes from 3 to 9 to 81, and the
  // last bit gives 3 * 81 = 243.
  double result = 1.0;
  double square = x;
  while (bits != 0) {
    if ((bits & 1U) != 0) result *= square;
    bits >>= 1U;
    // Skipped after the highest bit, whose square would not be used.
    if (bits != 0) square *= square;
  }
  // If x^|n| overflows to infinity the quotient is 0, which go accepts as a finite value.
  return n < 0 ? 1.0 / result : result;
}

// One shared empty map that lives until the program ends, so callers may hold the reference.
const Inputs& no_inputs() {
  static const Inputs empty;
  return empty;
}

// Counts the visit before anything else, so a refused node is counted too, and tests both limits
// before descending, which bounds the recursion.
core::Result<double> go(const Expr& expression, const Inputs& inputs, std::uint64_t& visits, std::size_t depth) {
  ++visits;
  if (visits > kVisitBudget || depth > kMaxDepth) [[unlikely]]
    return numeric_steps::refuse("computation_limit", "Numerical sampling reached its node budget.");
  const double value = LUMARO_TRY(numeric_steps::node_value(expression, inputs, visits, depth));
  // Applied at every node, not just at the root: in 1 / exp(1000) the inner overflow fails the
  // whole evaluation, although the quotient would have come out as 0.
  if (!std::isfinite(value)) [[unlikely]]
    return numeric_steps::refuse("numerical_unavailable",
                                 "The numerical value is undefined or outside finite machine range.");
  return value;
}

// Does not reset visits: a caller that evaluates many points with one counter gives them one
// common budget.
core::Result<double> evaluate(const Expr& expression, const Inputs& inputs, std::uint64_t& visits) {
  return go(expression, inputs, visits, 0);
}

}  // namespace lumaro::functions::expression::numerical
