// Exact values of the school functions the scalar notation knows: sen, cos and
// tg at the notable angles, mmc and mdc of whole numbers, n! and the counts of
// selections, and the reader of the indices written in count notation.
//
// Angles are numbers of degrees held as rationals (minutes and seconds are
// already fractions of a degree). Nothing here charges a work counter; the
// callers bound the work (counts stop at 1,000, mmc and mdc at 256 bits).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/failures/math_error.hpp"
#include "core/numbers/rational.hpp"
#include "core/scalar/expr.hpp"

namespace lumaro::scalar {

// The exact number of degrees of an angle: a number, the negation of an angle,
// or a sum of angles (an empty sum is 0); none for anything else.
std::optional<Rational> trig_degrees(const Expr& angle);

// What sen, cos or tg is worth at a number of degrees.
struct TrigValue {
  enum class Outcome { exact, undefined, not_notable };
  Outcome outcome = Outcome::not_notable;
  Expr value;  // set when exact: rationals and √2, √3 quotients, maybe negated
};
TrigValue trig_value(std::string_view name, const Rational& degrees);

// mdc (greatest) or mmc of whole numbers greater than zero.
core::Result<Rational> common_value(bool greatest, std::span<const Rational> values);

// "fact": n!; "arr": arrangements; "arr_rep": n^k; any other kind: combinations.
// Arguments are whole numbers from 0 to 1,000. A result is an exact integer; one
// beyond the 256-bit bound of Rational is refused ("computation_limit") in
// words about counts.
core::Result<Rational> count(std::string_view kind, const Rational& n, const std::optional<Rational>& k);

MathError whole_numbers_only();
MathError counts_of_whole_numbers();

// The count-notation argument reader: skips white space, then reads "{...}"
// (up to the first "}", no nesting) or one character. Gives the argument and
// the position after it, or none at the end of the text or when no "}" closes.
std::optional<std::pair<std::u32string, std::size_t>> count_argument(std::u32string_view chars, std::size_t start);

}  // namespace lumaro::scalar
