// The slip finder's vocabulary: the kinds of learner slips and the records in
// which its rules report a wrong line.
//
// A rule that works at one place of an expression reports a Local; a rule that
// works on a whole line reports a Found; the candidate search hands its callers
// Candidates. Each carries named values, the plain texts a slip message shows,
// in the order the rule added them; "place" comes last where a rule adds it.
// Every record owns its expressions, items and texts; value names are static.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/json.hpp"
#include "core/scalar/expr.hpp"
#include "core/scalar/item.hpp"

namespace lumaro::slips {

using scalar::Expr;
using scalar::ScalarItem;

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
// The kind with that identifier; none for any other text.
std::optional<Slip> slip_of(std::string_view id);

// Named values shown with a slip: a fixed name and a plain text.
using Named = std::vector<std::pair<std::string_view, std::string>>;

// Wrong pieces as the slip writes them, and the right pieces that belong in
// their place, in corresponding order.
using Parts = std::pair<std::vector<Expr>, std::vector<Expr>>;

// A wrong rewrite found by one rule at one place. The place walk rebuilds
// `wrong` and `right` into the whole expression it started from; the values,
// parts and kind stay as the rule made them.
struct Local {
  Expr wrong;
  Expr right;
  std::optional<Parts> parts;
  Named values;
  Slip slip = Slip::minus_square;
};

// A wrong line found by a rule on a whole item; `text` is the right line as the
// rule writes it, when it writes it itself.
struct Found {
  ScalarItem wrong;
  ScalarItem right;
  std::optional<std::string> text;
  Named values;
  Slip slip = Slip::minus_square;
};

// A finished result of the candidate search: a wrong line with the right line,
// the right line's text as shown to the learner, and the named values.
struct Candidate {
  ScalarItem wrong;
  ScalarItem right;
  std::string text;
  Named values;
  std::optional<Parts> parts;
  Slip slip = Slip::minus_square;

  // The named values as one JSON object, keys in ascending byte order; of a
  // name given more than once the last value stands.
  json::Value values_json() const;
};

}  // namespace lumaro::slips
