// Derivatives and differentials of the learner's scalar items.
//
// An exercise teaches definitions line by line (y = …, f(x) = …); a later line
// that speaks of derivatives (y', f'(2), d/dx …, dz) is computed with them.
// Derivatives are taken up to the third order by the school rules, each one
// brought back to a polynomial normal form where it has one; |x|, angles in
// degrees and the functions the rules do not know are refused with
// "derivative_unavailable" rather than guessed.
//
// The rules can also be run with one of seven typical mistakes built in (the
// slip choice): searching which of them turns the function into the learner's
// wrong derivative names the learner's slip.
//
// Everything is pure and synchronous, and every step is charged to the
// caller's engine-wide budget: its failures ("computation_limit", "canceled")
// come back unchanged, and within one expression the first failure met wins.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/lines/lines.hpp"
#include "core/failures/math_error.hpp"
#include "core/scalar/expr.hpp"
#include "core/scalar/item.hpp"

namespace lumaro::calculus {

using scalar::Expr;
using scalar::ScalarItem;

// What the lines of one exercise have defined so far. A later definition of
// the same letter or function replaces the earlier one; nothing is removed.
struct Definitions {
  // Letter identifier -> its value (y = x² + 1).
  std::map<std::string, Expr> values;
  // Function identifier -> (argument identifier, body) (f(x) = x²).
  std::map<std::string, std::pair<std::string, Expr>> functions;

  // Learns from a function definition, or from y = … whose right side names a
  // letter other than y and holds no derivative; any other line is ignored.
  void learn(const ScalarItem& item);
};

// One of the seven typical mistakes, by index 0 to 6; none is the right rule.
using SlipChoice = std::optional<std::uint8_t>;

bool has_derivative(const Expr& expr);
// dx, dy: the text after the last ":" is two bytes and begins with "d".
bool is_differential(std::string_view id);
// The differential letter of a letter ("s:x" -> "s:dx"), and back.
std::string differential_of(std::string_view id);
std::string letter_of(std::string_view differential);
bool item_has_derivative(const ScalarItem& item);

// Every derivative node of `expr` replaced by its value.
core::Result<Expr> resolve(const Expr& expr, const Definitions& definitions, algebra::Budget& budget);
// The value of one derivative node, given by its fields.
core::Result<Expr> derive_one(const Expr& of, std::string_view by, std::uint8_t order, const Expr* at,
                              const Definitions& definitions, algebra::Budget& budget);
// The derivative of the given order (1 to 3) by `letter`, each step tidied.
core::Result<Expr> derivative(const Expr& expr, std::string_view letter, std::uint8_t order, algebra::Budget& budget);
// One step of the rules, the right ones or those of a slip. Not tidied.
core::Result<Expr> first_as(const Expr& expr, std::string_view letter, SlipChoice slip, algebra::Budget& budget);
// d(e): the sum over e's letters (after one level of learned values) of the
// partial derivative times the letter's differential, tidied.
core::Result<Expr> total_differential(const Expr& expr, const Definitions& definitions, algebra::Budget& budget);
// The identifier of the only letter `expr` mentions.
core::Result<std::string> only_letter(const Expr& expr);
MathError unavailable();

// The polynomial normal form (numerator, or numerator over denominator) when
// the expression has one without surds; otherwise a copy. Never fails.
Expr tidy(const Expr& expr, algebra::Budget& budget);

// Builders that fold only the trivial cases: zeros and ones, nested sums and
// products spliced, a double negation removed.
Expr sum(std::vector<Expr> terms);
Expr product(std::vector<Expr> factors);
Expr negate(Expr e);
Expr divide(Expr numerator, Expr denominator);
Expr squared(Expr e);
Expr real(std::string_view function, Expr argument);
Expr number(std::int64_t n);
// Every symbol `id` replaced by a copy of `value`.
Expr put(const Expr& expr, std::string_view id, const Expr& value);

// --- Derivative slips ---------------------------------------------------------

inline constexpr std::uint8_t kSlipCount = 7;
// "power-exponent-kept", "power-coefficient-lost", "product-of-derivatives",
// "quotient-rule-order" (3 and 4), "chain-factor-lost", "constant-kept".
std::string_view slip_identifier(std::uint8_t index);

// The first slip, in index order, whose wrong derivative of `function` by
// `letter` is the learner's `value` while differing from the `right` one.
// Each trial runs under a fresh budget of its own; failed trials are skipped.
std::optional<std::string> slip(const Expr& function, std::string_view letter, const Expr& value, const Expr& right);

// --- Deciding a differential claim ----------------------------------------------

// Decides a differential claim that the line comparison leaves open for want of
// context (the two sides name different letters, as dz = 2xy·dx does): a
// difference whose polynomial form is zero is the same line; otherwise six
// trial points, the j-th letter of the difference (ascending identifier) worth
// i + j at trial i, look for two defined, unequal values, the witness being
// both sides weighed there, expected first; else "check_unavailable".
core::Result<algebra::lines::Compared> identity(const Expr& expected, const Expr& written, algebra::Budget& budget);

// --- Derivative claims in a line ----------------------------------------------

struct Derived {
  // The line with every derivative computed.
  struct Resolved {
    ScalarItem item;
  };
  // A line that claims a derivative or a differential.
  struct Claimed {
    algebra::lines::Compared compared;
    Expr written;
    Expr function;
    Expr expected;
    Expr value;
    std::optional<std::string> slip;
  };
  std::variant<Resolved, Claimed> outcome;
};

// Absent when the line holds no derivative and no differential letter.
core::Result<std::optional<Derived>> derived(const ScalarItem& item, const Definitions& definitions,
                                             algebra::Budget& budget);

}  // namespace lumaro::calculus
