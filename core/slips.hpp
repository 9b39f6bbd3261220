// The slip finder's shared vocabulary: the kinds of slips, number expressions
// built the way the slip rules write them, and the plain-text spelling of the
// values a slip message shows.
//
// Numbers built here: a rational node never holds a negative value or a
// fraction; a fraction is a quotient of two whole numbers and a negative value
// a negation around one of those.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/rational.hpp"
#include "core/scalar/expr.hpp"
#include "core/scalar/item.hpp"

namespace lumaro::slips {

// n/1.
Rational rat(std::int64_t n);
// 5 -> 5; 3/4 -> 3 ÷ 4; -3/4 -> -(3 ÷ 4).
scalar::Expr num(const Rational& r);

// The kinds of learner slips. The order is the order in which found slips are
// sorted, and each kind's identifier (id) is what the front end keys its slip
// messages by, so neither may change.
enum class Slip : std::uint8_t {
  minus_square,
  add_first,
  fractions_across,
  exponents_multiplied,
  minus_first_term,
  moved_keeps_sign,
  one_member,
  proportion_in_line,
  square_of_sum,
  square_of_difference,
  difference_as_square,
  square_not_offset,
  root_lost,
  factor_signs,
  term_not_multiplied,
  term_inside_fraction,
  one_term_divided,
  term_cancelled,
  minus_a_negative,
  minus_times_minus,
  difference_reversed,
  coefficient_sign,
  quotient_reversed,
  coefficient_in_power,
  part_not_raised,
  power_of_negative,
  unlike_terms,
  product_of_ends,
  decimal_point,
  square_by_its_ends,
  divided_by_unknown,
  product_not_zero,
  minus_lost,
  exponents_divided,
  exponents_added,
  zero_power_zero,
  negative_power_negative,
  square_not_rooted,
  root_of_sum,
  simplified_one_part,
  denominator_kept,
  divisor_not_inverted,
  sign_became_equals,
  sign_not_turned,
  lcm_as_product,
  lcm_gcd_swapped,
  division_as_product,
  percent_as_whole,
  common_factor_left,
  negative_factor_signs,
  cube_by_its_ends,
  power_by_its_ends,
  remainder_dropped,
  formula_minus_b,
  discriminant_sign,
  inside_for_outside,
  one_end_lost,
  excluded_kept,
  absolute_one_case,
  absolute_one_side,
  substitution_sign,
  members_not_alike,
  coordinates_swapped,
  coordinate_sign,
  intercept_on_x,
  slope_upside_down,
  slope_sign,
  parabola_upside_down,
  vertex_sign,
  trig_swapped,
  trig_value_swapped,
  ratio_inverted,
  times_for_divide,
  angles_to_half_turn,
  quotient_zero,
  solution_lost,
  period_not_divided,
  angle_swapped
};
inline constexpr std::size_t kSlipKinds = 78;

// The kebab-case identifier of a kind, such as "angle-swapped".
std::string_view id(Slip slip);

// Named values shown with a slip: a fixed name and a plain text.
using Named = std::vector<std::pair<std::string_view, std::string>>;

// Plain one-line text of an expression, as slip messages show values: "2x+1",
// "x·y", "√3/2", "sen 30°", "π/6+2kπ". `level` is the least binding strength
// the text must have to stand without brackets where it is put: 0 alone, 1 a
// term of a sum, 2 a factor, 3 a power's exponent side, 4 a power's base.
std::string spell(const scalar::Expr& expr, std::uint8_t level = 0);
// spell at level 0.
std::string written(const scalar::Expr& expr);
// Left side, sign and right side with nothing between them: "2x+1=5", "x≤3".
std::string written_relation(std::string_view op, const scalar::Expr& left, const scalar::Expr& right);
// A whole line: an "or" line joins its relations by "∨", an "and" line by "∧".
std::string written_item(const scalar::ScalarItem& item);
// Whether a written LaTeX line shows both a plus-minus sign and a division, as
// a line in the form of the quadratic formula does.
bool written_with_formula(std::string_view line);
// Appends ("place", the spelled place) to the named values.
Named with_place(Named values, const scalar::Expr& place);

}  // namespace lumaro::slips
